// The dialogs under the private X server, answered through X input from a second
// thread while the main thread waits in the dialog's modal loop: the name-and-password
// dialog's fields and buttons at their places, Return, Escape, the "Remember Me"
// toggle (absent without a flag) and the window system's close request; names cut at 511
// bytes on a character boundary; the text prompt; the file dialogs while dialogs are
// suppressed, and the dialogs that are never suppressed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "editor/dialogs/dialog_panels.h"
#include "gui_display.h"
#include "ruv/atom.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/jdialog_ask.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "x_input.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

constexpr unsigned long kReturn = 0xff0d, kEscape = 0xff1b, kHome = 0xff50;

// What the main thread sees of the modal window while it runs: its screen bounds, its X
// window and whether it holds a toggle button.
class ModalWatch : private juce::Timer {
public:
    ModalWatch() : started_(juce::Time::getMillisecondCounter()) { startTimer(20); }
    ~ModalWatch() override { stopTimer(); }

    // Waits on the test's thread until the window is known (empty after 10 s).
    juce::Rectangle<int> wait() const
    {
        for (int i = 0; i < 1000 && !known_.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard<std::mutex> hold(lock_);
        return bounds_;
    }
    bool hasToggle() const { return toggle_.load(); }
    // The window system's close request (the window manager's close button), handed
    // to the window's peer on the main thread as the window system hands it.
    void requestClose() { close_ = true; }

private:
    void timerCallback() override
    {
        auto *modal = juce::ModalComponentManager::getInstance();
        // A dialog that misses its answer fails the test rather than hanging it.
        if (modal->getNumModalComponents() > 0 && juce::Time::getMillisecondCounter() - started_ > 15000) {
            modal->getModalComponent(0)->exitModalState(-1);
            return;
        }
        if (modal->getNumModalComponents() == 0) return;
        juce::Component *c = modal->getModalComponent(0);
        if (close_.exchange(false) && c->getPeer()) {
            c->getPeer()->handleUserClosingWindow();
            return;
        }
        if (known_.load()) return;
        if (!c->isShowing() || !c->getPeer()) return;
        std::function<bool(juce::Component *)> has = [&](juce::Component *p) {
            for (auto *child : p->getChildren())
                if (dynamic_cast<juce::ToggleButton *>(child) || has(child)) return true;
            return false;
        };
        toggle_ = has(c);
        {
            std::lock_guard<std::mutex> hold(lock_);
            bounds_ = c->getScreenBounds();
        }
        known_ = true;
    }

    const juce::uint32 started_;
    mutable std::mutex lock_;
    juce::Rectangle<int> bounds_;
    std::atomic<bool> toggle_{false}, known_{false}, close_{false};
};

// Places of the dialog's parts, from its top-left corner.
const juce::Point<int> kName{190, 87}, kPassword{190, 117}, kToggle{116, 149}, kCancel{276, 191},
    kConnect{369, 191};

void type(ruvtest::XInput &in, const std::string &text)
{
    for (char ch : text) {
        in.key((unsigned char)ch, true);
        in.key((unsigned char)ch, false);
    }
}

void press(ruvtest::XInput &in, unsigned long key)
{
    in.key(key, true);
    in.key(key, false);
}

// Runs the dialog on this thread while the steps run on another, once its window shows.
struct Answer {
    bool result = false;
    bool toggle = false;
};

Answer run(char *name, char *password, bool *remember,
           std::function<void(ruvtest::XInput &, juce::Point<int>, ModalWatch &)> steps)
{
    ModalWatch watch;
    ruvtest::XInput input;
    std::thread user([&] {
        const juce::Rectangle<int> b = watch.wait();
        if (b.isEmpty()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        steps(input, b.getPosition(), watch);
    });
    Answer a;
    a.result = remember ? jdialog_getnameandpasswordandremember(name, password, remember)
                        : jdialog_getnameandpassword(name, password);
    user.join();
    a.toggle = watch.hasToggle();
    return a;
}

void click(ruvtest::XInput &in, juce::Point<int> at)
{
    in.clicks(at.x, at.y, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

class GuiDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        if (!ruvtest::XInput().ok()) GTEST_SKIP() << "no XTEST";
    }
};

}  // namespace

TEST_F(GuiDialogs, TheNameAndPasswordDialogEndsAsItsKeysButtonsAndCloseRequestSay)
{
    using Steps = std::function<void(ruvtest::XInput &, juce::Point<int>, ModalWatch &)>;
    struct Case {
        const char *what;
        Steps steps;
        bool confirmed;
        bool remembered;
    };
    const Case cases[] = {
        {"Return in the password field",
         [](ruvtest::XInput &in, juce::Point<int> o, ModalWatch &) {
             click(in, o + kName);
             type(in, "ann");
             click(in, o + kPassword);
             type(in, "pw");
             press(in, kReturn);
         },
         true, false},
        {"Escape",
         [](ruvtest::XInput &in, juce::Point<int> o, ModalWatch &) {
             click(in, o + kName);
             type(in, "ann");
             press(in, kEscape);
         },
         false, false},
        {"Connect after the toggle",
         [](ruvtest::XInput &in, juce::Point<int> o, ModalWatch &) {
             click(in, o + kName);
             type(in, "ann");
             click(in, o + kPassword);
             type(in, "pw");
             click(in, o + kToggle);
             click(in, o + kConnect);
         },
         true, true},
        {"Cancel",
         [](ruvtest::XInput &in, juce::Point<int> o, ModalWatch &) {
             click(in, o + kName);
             type(in, "ann");
             click(in, o + kCancel);
         },
         false, false},
        {"the close request",
         [](ruvtest::XInput &in, juce::Point<int> o, ModalWatch &window) {
             click(in, o + kName);
             type(in, "ann");
             window.requestClose();
         },
         false, false},
    };
    for (const Case &c : cases) {
        char name[JDIALOG_NAMEPASSWORD_SIZE] = "", password[JDIALOG_NAMEPASSWORD_SIZE] = "";
        std::strcpy(password, "");
        bool remember = false;
        const bool cancelling = !c.confirmed;
        if (cancelling) {
            std::strcpy(name, "keep");
            std::strcpy(password, "secret");
        }
        const Answer a = run(name, password, &remember, c.steps);
        EXPECT_EQ(a.result, c.confirmed) << c.what;
        EXPECT_TRUE(a.toggle) << c.what << ": a remember flag shows the toggle";
        if (c.confirmed) {
            EXPECT_STREQ(name, "ann") << c.what;
            EXPECT_STREQ(password, "pw") << c.what;
        } else {
            EXPECT_STREQ(name, "keep") << c.what << ": the buffers are left alone";
            EXPECT_STREQ(password, "secret") << c.what;
        }
        EXPECT_EQ(remember, c.remembered) << c.what;
    }
}

TEST_F(GuiDialogs, WithoutARememberFlagThereIsNoToggleAndTheDialogIsNeverSuppressed)
{
    object *app = static_cast<object *>(S("ruv")->thing);
    ASSERT_NE(app, nullptr);
    atom on;
    atom_setlong(&on, 1);
    object_method_typed(app, S("testing_dialogsuppress"), 1, &on, nullptr);
    char name[JDIALOG_NAMEPASSWORD_SIZE] = "", password[JDIALOG_NAMEPASSWORD_SIZE] = "";
    const Answer a = run(name, password, nullptr, [](ruvtest::XInput &in, juce::Point<int> o, ModalWatch &) {
        click(in, o + kToggle);
        click(in, o + kName);
        type(in, "bo");
        click(in, o + kConnect);
    });
    atom off;
    atom_setlong(&off, 0);
    object_method_typed(app, S("testing_dialogsuppress"), 1, &off, nullptr);
    EXPECT_TRUE(a.result);
    EXPECT_FALSE(a.toggle);
    EXPECT_STREQ(name, "bo");
    // Other code finds the two dialogs by name.
    EXPECT_EQ(static_cast<void *>(S("name+password")->thing),
              reinterpret_cast<void *>(jdialog_getnameandpassword));
    EXPECT_EQ(static_cast<void *>(S("name+password+remember")->thing),
              reinterpret_cast<void *>(jdialog_getnameandpasswordandremember));
}

TEST_F(GuiDialogs, ANameLongerThan511BytesIsCutOnACharacterBoundary)
{
    std::string accented;
    for (int i = 0; i < 255; ++i) accented += "\xc3\xa9";  // é
    struct Case {
        std::string initial, expected;
    };
    const Case cases[] = {
        {std::string(511, 'a'), "b" + std::string(510, 'a')},
        {"a" + accented, "ba" + accented.substr(0, 508)},
    };
    for (const Case &c : cases) {
        char name[JDIALOG_NAMEPASSWORD_SIZE], password[JDIALOG_NAMEPASSWORD_SIZE] = "";
        std::memcpy(name, c.initial.c_str(), c.initial.size() + 1);
        const Answer a =
            run(name, password, nullptr, [](ruvtest::XInput &in, juce::Point<int> o, ModalWatch &) {
                click(in, o + kName);
                press(in, kHome);
                type(in, "b");
                press(in, kReturn);
            });
        ASSERT_TRUE(a.result);
        EXPECT_EQ(std::string(name), c.expected);
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(name, JDIALOG_NAMEPASSWORD_SIZE));
    }
}

TEST_F(GuiDialogs, TheTextPromptGivesTheTypedText)
{
    ModalWatch watch;
    ruvtest::XInput input;
    std::thread user([&] {
        if (watch.wait().isEmpty()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        type(input, "hello");
        press(input, kReturn);
    });
    char *text = nullptr;
    const long result = jdialog_showtext("Color Filename", "untitled", 0, &text);
    user.join();
    ASSERT_EQ(result, 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello") << "the initial text is selected, so typing replaces it";
    sysmem_freeptr(text);
}

TEST_F(GuiDialogs, SuppressedDialogsAnswerTheirCancelValueWithoutShowing)
{
    dialog_setsuppress(1);
    char name[MAX_FILENAME_CHARS] = "x";
    short path = 0;
    long type = 0;
    char *text = nullptr;
    EXPECT_EQ(jdialog_getfile(name, &path, &type, nullptr, -1, 0, "", "Open"), -1);
    EXPECT_EQ(jdialog_choosefolder(&path, 0), -1);
    EXPECT_EQ(jdialog_savefile(name, &path, &type, nullptr, 0, 0, name), -1);
    EXPECT_EQ(jdialog_showtext("m", "i", 0, &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    // The kernel's own dialogs answer cancelled, through the same entry points.
    EXPECT_NE(open_dialog(name, &path, &type, nullptr, 0), 0);
    dialog_setsuppress(0);
}
