// The name-and-password dialog: a heading, a name and a password field, an optional
// "Remember Me" toggle and the buttons "Cancel" and "Connect", run modally in a
// window with the platform's title bar. The password stays in this dialog's own
// buffers, which are wiped when it closes; it is never posted or logged.
#include <strings.h>

#include <cstring>
#include <string>

#include "editor/dialogs/nativedialogwindow.h"
#include "ruv/jdialog_ask.h"

namespace {

// Runs a modal form over two strings and a flag held by run_dialog. The content component writes
// each edit straight into the strings through pointers, and Return, Escape or a button ends the
// modal loop with 1 or 0. Only after a confirmed result does run_dialog copy the strings back into
// the caller's buffers, and it wipes them in either case.
constexpr int kWidth = 430;
constexpr int kHeight = 220;

// Wipes a buffer's bytes before the memory is given back.
void wipe(std::string &s)
{
    // explicit_bzero is used because a compiler may drop a plain memset on memory that is not read
    // again. It has to run before clear, which sets the size to 0.
    if (!s.empty()) explicit_bzero(s.data(), s.size());
    s.clear();
}

// At most size - 1 bytes of the UTF-8 text, ending at a character boundary, and a
// terminating zero.
void copy_bounded(char *out, const std::string &text, size_t size)
{
    // size must be at least 1. For the four bytes of "abé" and size 4, n starts at 3; byte 3 is a
    // continuation byte, so n drops to 2 and the result is "ab".
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    // A continuation byte (10xxxxxx) at the cut belongs to the character before it.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

std::string initial_text(const char *buffer)
{
    // Reads at most JDIALOG_NAMEPASSWORD_SIZE - 1 bytes, so a buffer without a terminating zero is
    // not overrun.
    return buffer ? std::string(buffer, strnlen(buffer, JDIALOG_NAMEPASSWORD_SIZE - 1)) : std::string();
}

// Owns its widgets but not the strings and flag it edits, which must outlive it.
class NameAndPasswordContentComponent : public juce::Component,
                                        private juce::TextEditor::Listener,
                                        private juce::Button::Listener {
public:
    NameAndPasswordContentComponent(const juce::String &heading, const juce::String &nameLabel,
                                    const juce::String &passwordLabel, std::string *name,
                                    std::string *password, const juce::String &rememberLabel, bool *remember,
                                    const juce::String &cancelLabel, const juce::String &connectLabel)
        : name_(name), password_(password), remember_(remember)
    {
        heading_.setText(heading, juce::dontSendNotification);
        heading_.setJustificationType(juce::Justification::centred);
        heading_.setFont(juce::Font(16.0f, juce::Font::bold));
        nameLabel_.setText(nameLabel, juce::dontSendNotification);
        passwordLabel_.setText(passwordLabel, juce::dontSendNotification);
        for (juce::Label *l : {&nameLabel_, &passwordLabel_})
            l->setJustificationType(juce::Justification::right);
        addAndMakeVisible(heading_);
        addAndMakeVisible(nameLabel_);
        addAndMakeVisible(passwordLabel_);

        // Filled in without a change message and before the listener is attached, so the initial
        // texts are not written back.
        nameEditor_.setText(juce::String::fromUTF8(name_->c_str()), false);
        passwordEditor_.setText(juce::String::fromUTF8(password_->c_str()), false);
        int order = 1;
        for (juce::TextEditor *e : {&nameEditor_, &passwordEditor_}) {
            e->addListener(this);
            e->setExplicitFocusOrder(order++);
            addAndMakeVisible(*e);
        }
        // An empty label means no toggle: it is never added to the component, though resized still
        // gives it bounds.
        if (rememberLabel.isNotEmpty()) {
            toggle_.setButtonText(rememberLabel);
            toggle_.setToggleState(remember_ && *remember_, juce::dontSendNotification);
            toggle_.addListener(this);
            addAndMakeVisible(toggle_);
        }
        cancel_.setButtonText(cancelLabel);
        connect_.setButtonText(connectLabel);
        for (juce::Button *b :
             {static_cast<juce::Button *>(&cancel_), static_cast<juce::Button *>(&connect_)}) {
            b->addListener(this);
            addAndMakeVisible(*b);
        }
        // Comes last because it triggers resized, which measures the label texts set above.
        setSize(kWidth, kHeight);
    }

    ~NameAndPasswordContentComponent() override
    {
        // The editors' own copies go first.
        passwordEditor_.clear();
        nameEditor_.removeListener(this);
        passwordEditor_.removeListener(this);
    }

    bool rememberState() const { return toggle_.getToggleState(); }

    void resized() override
    {
        heading_.setBounds(50, 24, getWidth() - 100, 46);
        place_label(nameLabel_, 75);
        place_label(passwordLabel_, 105);
        nameEditor_.setBounds(180, 75, 230, 25);
        passwordEditor_.setBounds(180, 105, 230, 25);
        toggle_.setBounds(108, 140, 300, 18);
        cancel_.setBounds(237, 180, 79, 23);
        connect_.setBounds(330, 180, 79, 23);
    }

private:
    // Right-aligned to x 175.
    static void place_label(juce::Label &l, int y)
    {
        // For a text 40 wide the label starts at 130 and is 45 wide, ending at 175, 5 pixels
        // before the fields at 180.
        const int w = l.getFont().getStringWidth(l.getText());
        l.setBounds(170 - w, y, w + 5, 25);
    }

    // The result becomes the return value of showModalDialog. Outside a dialog window nothing
    // happens.
    void finish(int result)
    {
        if (auto *window = findParentComponentOfClass<juce::DialogWindow>()) window->exitModalState(result);
    }

    void textEditorTextChanged(juce::TextEditor &e) override
    {
        // The editors are told apart by the component names given in their member initialisers, so
        // renaming the password editor there would send its text into the name.
        std::string *target = e.getName() == "password" ? password_ : name_;
        const juce::String text = e.getText();
        // The old bytes are zeroed first, since a shorter new text would otherwise leave the tail
        // of the old one in the buffer.
        wipe(*target);
        target->append(text.toRawUTF8());
    }
    void textEditorReturnKeyPressed(juce::TextEditor &) override { finish(1); }
    void textEditorEscapeKeyPressed(juce::TextEditor &) override { finish(0); }

    void buttonClicked(juce::Button *b) override
    {
        if (b == &toggle_) {
            // Changes run_dialog's local flag at once; the caller's flag changes only if the
            // dialog is confirmed.
            if (remember_) *remember_ = toggle_.getToggleState();
        } else {
            finish(b == &connect_ ? 1 : 0);
        }
    }

    juce::Label heading_, nameLabel_, passwordLabel_;
    juce::TextEditor nameEditor_{"name"};
    juce::TextEditor passwordEditor_{"password", static_cast<juce::juce_wchar>(0x2022)};
    juce::ToggleButton toggle_;
    juce::TextButton cancel_, connect_;
    std::string *name_;
    std::string *password_;
    bool *remember_;
};

// Returns false without showing anything if a buffer is null or no message manager exists yet; it
// does not create one. Both buffers must hold JDIALOG_NAMEPASSWORD_SIZE bytes.
bool run_dialog(char *name, char *password, bool *remember)
{
    if (!name || !password || !juce::MessageManager::getInstanceWithoutCreating()) return false;
    // Room for any text the fields may take, so that no copy is left behind unwiped
    // by a reallocation.
    std::string nameText, passwordText;
    nameText.reserve(4 * JDIALOG_NAMEPASSWORD_SIZE);
    passwordText.reserve(4 * JDIALOG_NAMEPASSWORD_SIZE);
    nameText = initial_text(name);
    passwordText = initial_text(password);
    bool rememberState = remember && *remember;
    bool confirmed = false;
    {
        // The inner block destroys the component, which points into the strings, before they are
        // copied out and wiped.
        NameAndPasswordContentComponent content("enter name and password", "Name:", "Password:", &nameText,
                                                &passwordText, remember ? "Remember Me" : "", &rememberState,
                                                "Cancel", "Connect");
        const int result = NativeDialogWindow::showModalDialog("", &content, nullptr, juce::Colours::white,
                                                               false, false, false);
        confirmed = result != 0;
    }
    if (confirmed) {
        // After a cancel the caller's buffers and flag keep what they held.
        copy_bounded(name, nameText, JDIALOG_NAMEPASSWORD_SIZE);
        copy_bounded(password, passwordText, JDIALOG_NAMEPASSWORD_SIZE);
        if (remember) *remember = rememberState;
    }
    wipe(passwordText);
    wipe(nameText);
    return confirmed;
}

}  // namespace

bool jdialog_getnameandpassword(char *name, char *password)
{
    // The null flag leaves the toggle's label empty, so no toggle is shown.
    return run_dialog(name, password, nullptr);
}

bool jdialog_getnameandpasswordandremember(char *name, char *password, bool *remember)
{
    return run_dialog(name, password, remember);
}
