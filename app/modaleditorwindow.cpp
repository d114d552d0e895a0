// The modal text editor window (see modaleditorwindow.h).
#include "app/modaleditorwindow.h"

#include <cmath>
#include <cstring>

#include "graphics/jgraphics/desktop.h"
#include "graphics/jgraphics/jcolor_juce.h"
#include "ruv/jmouse.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"

namespace {

// Shows a modal text editor and hands the edited text back as a new C string. A button click ends
// the window's modal state with 1 or 0, which modal_editor_run receives from its modal loop;
// Return and Escape are turned into button clicks so that they take the same path. The text is
// read after the loop, while the window still exists. A static initialiser installs the runner in
// the desktop hooks, so code holding only a void pointer to the component can open the dialogue.
juce::Colour theme_colour(const char *name, juce::Colour fallback)
{
    // The fallback is loaded first so that it stands if the lookup writes no colour.
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), c);
    return c;
}

juce::String translated(const char *text)
{
    return juce::String::fromUTF8(str_tr(text));
}

}  // namespace

class ModalEditorComponent : public juce::Component,
                             private juce::TextEditor::Listener,
                             private juce::Button::Listener {
public:
    ModalEditorComponent(ModalEditorWindow &window, const juce::String &text, const juce::String &prompt,
                         bool returnConfirms)
        : okButton(translated("OK")), cancelButton(translated("Cancel")), window_(window),
          returnConfirms_(returnConfirms)
    {
        symbol *font = preferences_getsystemfontname();
        editor.setMultiLine(true, true);
        // Return either breaks the line or confirms. With returnConfirms set, the editor reports
        // the key to textEditorReturnKeyPressed instead of inserting a new line.
        editor.setReturnKeyStartsNewLine(!returnConfirms);
        // withPointHeight sets the final size in points, replacing the JUCE height given to the
        // constructor.
        editor.setFont(juce::Font(juce::String::fromUTF8(font ? font->name : ""), 14.0f, juce::Font::plain)
                           .withPointHeight(14.0f));
        editor.setIndents(1, 1);
        editor.setBorder(juce::BorderSize<int>(1));
        editor.setScrollbarsShown(true);
        const juce::Colour text_colour = theme_colour("jed_defaulttext", juce::Colours::black);
        editor.setColour(juce::TextEditor::backgroundColourId,
                         theme_colour("jed_background", juce::Colours::white));
        editor.setColour(juce::TextEditor::textColourId, text_colour);
        editor.setColour(juce::TextEditor::highlightedTextColourId, text_colour);
        editor.setColour(juce::TextEditor::highlightColourId,
                         theme_colour("jed_hilite", juce::Colour(0xffb4d5fe)));
        // On the editor, which its caret asks first, so that other text fields keep theirs.
        editor.setColour(juce::CaretComponent::caretColourId, text_colour);
        // Passing false sets the initial text without a change message.
        editor.setText(text, false);
        editor.addListener(this);
        addAndMakeVisible(editor);

        // buttonClicked tells the buttons apart by name, so each name must equal the translated
        // label.
        okButton.setName(okButton.getButtonText());
        cancelButton.setName(cancelButton.getButtonText());
        okButton.addListener(this);
        cancelButton.addListener(this);
        addAndMakeVisible(okButton);
        addAndMakeVisible(cancelButton);

        promptLabel.setText(prompt, juce::dontSendNotification);
        promptLabel.setColour(juce::Label::textColourId,
                              theme_colour("toolbar_enabled_off", juce::Colours::black));
        addAndMakeVisible(promptLabel);
    }

    ~ModalEditorComponent() override
    {
        editor.removeListener(this);
        okButton.removeListener(this);
        cancelButton.removeListener(this);
    }

    void mouseDown(const juce::MouseEvent &) override { dragStart_ = window_.getPosition(); }
    void mouseDrag(const juce::MouseEvent &e) override
    {
        // Screen positions are used because the component moves along with the window, which would
        // distort local coordinates. From a start of 100, 100, a drag 20 right and 10 up gives
        // 120, 90.
        window_.setTopLeftPosition(dragStart_ + (e.getScreenPosition() - e.getMouseDownScreenPosition()));
    }

    void paint(juce::Graphics &g) override
    {
        g.fillAll(theme_colour("projectwindow_background", juce::Colours::white));
    }

    void resized() override
    {
        const int w = getWidth(), h = getHeight();
        // At 418 by 260 the editor is 375 by 169 and ends at y 213, 11 above the buttons at 224.
        // Cancel spans x 285 to 336 and OK 344 to 395, so both stay at the lower right when the
        // window is resized.
        editor.setBounds(21, 44, w - 43, h - 91);
        okButton.setBounds(w - 74, h - 36, 51, 18);
        cancelButton.setBounds(w - 133, h - 36, 51, 18);
        // The label follows the measured text, rounded up with 7 pixels to spare, and not the
        // window's width.
        const int promptWidth =
            juce::roundToInt(std::ceil(promptLabel.getFont().getStringWidthFloat(promptLabel.getText())));
        promptLabel.setBounds(21, 17, promptWidth + 7, 18);
    }

    juce::TextEditor editor;
    juce::TextButton okButton;
    juce::TextButton cancelButton;
    juce::Label promptLabel;

private:
    void textEditorReturnKeyPressed(juce::TextEditor &) override
    {
        // triggerClick posts the click asynchronously, so the editor finishes handling the key
        // before the dialogue closes.
        if (returnConfirms_) okButton.triggerClick();
    }
    void textEditorEscapeKeyPressed(juce::TextEditor &) override { cancelButton.triggerClick(); }
    void textEditorTextChanged(juce::TextEditor &) override {}
    void textEditorFocusLost(juce::TextEditor &) override {}

    void buttonClicked(juce::Button *button) override
    {
        // The value passed here becomes the result of runModalLoop: 1 confirms, 0 cancels.
        if (button->getName() == translated("OK")) window_.exitModalState(1);
        else if (button->getName() == translated("Cancel")) window_.exitModalState(0);
    }

    // The window owns this component, so the reference holds for the component's working life.
    ModalEditorWindow &window_;
    bool returnConfirms_;
    juce::Point<int> dragStart_;
};

ModalEditorWindow::ModalEditorWindow(juce::Component *relatedComponent, const juce::String &text,
                                     const juce::String &prompt, bool returnConfirms)
    : juce::ResizableWindow(juce::String(), juce::Colours::white, true),
      juce::ComponentMovementWatcher(relatedComponent), relatedComponent_(relatedComponent)
{
    setResizable(true, true);
    // Focus belongs to the editor inside, which modal_editor_run focuses explicitly.
    setWantsKeyboardFocus(false);
    editorComponent_ = std::make_unique<ModalEditorComponent>(*this, text, prompt, returnConfirms);
    // The unique_ptr remains the owner; false keeps the window from taking its size from the
    // content.
    setContentNonOwned(editorComponent_.get(), false);

    // Beside the component, pulled back inside its display.
    const juce::Point<int> p = relatedComponent ? relatedComponent->getScreenPosition() : juce::Point<int>();
    // Left at zero if no display is found, in which case the checks below skip the adjustment.
    rect area{};
    jmonitor_getdisplayrect_forpoint(1, &area, p.x, p.y);
    int x = p.x + kOffset, y = p.y + kOffset;
    // On a display from 0 to 1440, a component at x 1200 gives 1225; since 1225 + 418 passes 1440,
    // the window moves to 1022. Only the right and bottom edges are checked.
    if (area.width > 0 && x + kWidth > area.x + area.width) x = int(area.x + area.width) - kWidth;
    if (area.height > 0 && y + kHeight > area.y + area.height) y = int(area.y + area.height) - kHeight;
    setBounds(x, y, kWidth, kHeight);
}

ModalEditorWindow::~ModalEditorWindow()
{
    // Detaches the content before the unique_ptr member deletes it.
    clearContentComponent();
}

void ModalEditorWindow::getEditorText(juce::String &text) const
{
    text = editorComponent_->editor.getText();
}

juce::TextEditor &ModalEditorWindow::editor()
{
    return editorComponent_->editor;
}

juce::Button &ModalEditorWindow::okButton()
{
    return editorComponent_->okButton;
}

juce::Button &ModalEditorWindow::cancelButton()
{
    return editorComponent_->cancelButton;
}

juce::Label &ModalEditorWindow::promptLabel()
{
    return editorComponent_->promptLabel;
}

void ModalEditorWindow::paint(juce::Graphics &g)
{
    g.fillAll(theme_colour("projectwindow_background", juce::Colours::white));
}

void ModalEditorWindow::componentMovedOrResized(bool, bool)
{
    // The SafePointer turns null once the component is deleted; the window then stays where it is.
    if (!relatedComponent_) return;
    // Returns the window to the fixed offset even if the user has dragged it elsewhere.
    setTopLeftPosition(relatedComponent_->getScreenPosition() + juce::Point<int>(kOffset, kOffset));
    // Raises the window without taking keyboard focus from the editor.
    toFront(false);
}

long modal_editor_run(juce::Component *relatedComponent, const char *text, const char *prompt,
                      bool returnConfirms, char **out)
{
    // Without a component, a display or a message manager the result is 0, as for a cancel, and
    // *out is left untouched.
    if (!relatedComponent || !ruv_platform_hasdisplay() || !juce::MessageManager::getInstanceWithoutCreating())
        return 0;
    ModalEditorWindow window(relatedComponent, juce::String::fromUTF8(text ? text : ""),
                             juce::String::fromUTF8(prompt ? prompt : ""), returnConfirms);
    window.setVisible(true);
    // A component must be showing to take focus, so this follows setVisible.
    window.editor().grabKeyboardFocus();
    const int result = window.runModalLoop();
    if (!result) return 0;
    // A null out still reports the confirmation but drops the text.
    if (out) {
        juce::String edited;
        window.getEditorText(edited);
        const char *bytes = edited.toRawUTF8();
        // Counts UTF-8 bytes plus the terminator: "abc" needs 4. The bytes belong to the local
        // string, so they are copied before it goes out of scope.
        const size_t size = std::strlen(bytes) + 1;
        *out = static_cast<char *>(sysmem_newptr(static_cast<long>(size)));
        // If the allocation fails, *out is null although the result is still 1, so callers have to
        // test the pointer.
        if (*out) std::memcpy(*out, bytes, size);
    }
    return 1;
}

namespace {

// Exists for its side effect: the lambda runs during static initialisation, and the value is never
// read.
[[maybe_unused]] const bool g_hook_installed = [] {
    desktop_hooks().modal_text_edit = [](void *component, const char *text, const char *prompt,
                                         long returnConfirms, char **out) {
        // A static_cast from void * adjusts nothing, so callers must pass a pointer that was a
        // juce::Component * when it was converted.
        return modal_editor_run(static_cast<juce::Component *>(component), text, prompt, returnConfirms != 0,
                                out);
    };
    return true;
}();

}  // namespace
