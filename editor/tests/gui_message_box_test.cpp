// The message box in a patcher view under the launcher's private X server: its face
// (background, text colour and font; darker while lit) written as pictures in the
// build tree, a click in the locked window sending its contents and lighting it for
// at least the lit time, typing into it in an unlocked window as one undo step (as
// into a comment), and one inserted by its key command open for typing.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "box_view_support.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/textfield_component.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "ruv/undomanager.h"

using namespace editortest;
using K = juce::KeyPress;

namespace {

// Interned symbols are unique per name, which is why the last test can compare a class name with
// S("message") by pointer.
symbol *S(const char *s)
{
    return gensym(s);
}

// Global because the listener's handler is a plain function with no fixture to reach. It outlives
// a test, so SetUp empties it.
std::vector<std::string> g_heard;

// Records one message as a line: the selector, then the arguments parted by spaces. A list of 1
// and 2 becomes "list 1 2", while contents that start with a word, such as hello 1, become "hello
// 1".
void heard_anything(object *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i) {
        char *text = nullptr;
        long size = 0;
        // Starting from a null pointer and a zero size makes the call allocate the text, so each
        // turn of the loop has to free its own.
        atom_gettext(1, argv + i, &size, &text, 0);
        line += std::string(" ") + (text ? text : "?");
        sysmem_freeptr(text);
    }
    g_heard.push_back(line);
}

// The class is made and registered once, in the static initialiser, however many tests run. Every
// call allocates a new object, which the caller has to free.
object *new_listener()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("messageboxtest_listener", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(heard_anything), "anything", atomtype_gimme, 0);
        class_addmethod(k, reinterpret_cast<method>(heard_anything), "list", atomtype_gimme, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

using Mods = juce::ModifierKeys;

class GuiMessageBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip returns from here before anything is made, yet TearDown still runs. Hence its
        // null checks on the canvas and the listener.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        internals_initclass();
        g_heard.clear();
        listener_ = new_listener();
        // The view writes its component into canvas_ through the pointer passed. The fixture shows
        // it in host_ but does not delete it.
        object_method(shown_.view(), S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
        host_.setBounds(0, 0, 400, 300);
        host_.addAndMakeVisible(canvas_);
        canvas_->setBounds(host_.getLocalBounds());
        host_.addToDesktop(0);
        host_.setVisible(true);
        // Clicks and keys go in through the window's peer and need a window on screen, so no test
        // starts before it shows.
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return host_.isShowing(); }));
    }
    void TearDown() override
    {
        // The modifiers are a JUCE static, so a button left down by a failed test would otherwise
        // carry over into the next one.
        juce::ModifierKeys::currentModifiers = {};
        if (canvas_) host_.removeChildComponent(canvas_);
        host_.removeFromDesktop();
        if (listener_) object_free(listener_);
    }
    // Makes a message box with its first outlet wired to the listener. It returns a value and so
    // cannot use ASSERT; callers check for null themselves.
    object *message(const char *attributes)
    {
        object *b = shown_.box((std::string("@ruvclass message ") + attributes).c_str());
        EXPECT_NE(b, nullptr);
        if (b) outlet_add(outlet_nth(b, 0), listener_);
        return b;
    }
    void lock(bool on) { object_attr_setlong(shown_.view(), S("locked"), on ? 1 : 0); }
    // A press and release through the window at a point of the box.
    void click(BoxComponent *c, int bx, int by)
    {
        // bx and by count from the box's own corner, but the component has a margin around the
        // box. The point is shifted by it, then turned into window coordinates, which the peer
        // expects.
        const int m = c->getMarginForScreen();
        const juce::Point<float> at = host_.getLocalPoint(c, juce::Point<int>(m + bx, m + by)).toFloat();
        // JUCE tells a press from a release by the change in button state: first the left button
        // held, then nothing held.
        for (int mods : {static_cast<int>(Mods::leftButtonModifier), 0}) {
            // Event times are made up and apart from the scheduler's. Presses of successive clicks
            // lie 2000 ms apart here, too far to count as a double click.
            time_ += 1000;
            juce::ModifierKeys::currentModifiers = Mods(mods);
            host_.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, Mods(mods),
                                              0.0f, 0.0f, time_);
        }
    }
    // Keys go to whatever holds the focus, so wait for typing_into first. A letter's key code is
    // its capital while the character stays as given: 's' is sent as code 'S' with text 's'.
    void type(const std::string &text)
    {
        for (char c : text)
            host_.getPeer()->handleKeyPress(
                K(c == ' ' ? K::spaceKey : juce::CharacterFunctions::toUpperCase(c), 0, c));
    }
    // Whether the box's editor takes the keys, once the window has handed it the focus.
    static bool typing_into(BoxComponent *c)
    {
        return ruvtest::run_loop_until([&] {
            return c->getTextfield() && c->getTextfield()->getEditor() &&
                   c->getTextfield()->getEditor()->hasKeyboardFocus(false);
        });
    }
    undomanager *undo()
    {
        auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(shown_.patcher()));
        return jpatchercontroller_getundomanager(c);
    }
    static std::string text_of(object *box)
    {
        symbol *s = object_attr_getsym(box, S("text"));
        return s ? s->name : "";
    }

    // Declared before host_ and so destroyed after it: the view outlives the window that showed
    // its component.
    ShownPatcher shown_{true};
    juce::Component host_;
    PatcherComponent *canvas_ = nullptr;
    object *listener_ = nullptr;
    juce::int64 time_ = 1000000;
};

}  // namespace

TEST_F(GuiMessageBox, AClickInALockedWindowSendsTheContentsAndLightsTheFace)
{
    object *box = message(
        "@patching_rect 10. 10. 120. 24. @bgcolor 0.2 0.5 0.8 1 @textcolor 1 1 1 1 @fontname Arial "
        "@fontsize 14 @fontface 1 @text \"hello 1\"");
    ASSERT_NE(box, nullptr);
    BoxComponent *c = shown_.component(box);
    ASSERT_NE(c, nullptr);
    const juce::Image face = snapshot(c, "message_box");
    const juce::Colour ground = juce::Colour::fromFloatRGBA(0.2f, 0.5f, 0.8f, 1.0f);
    // This point lies to the right of the short text and near the top edge, so it shows bare
    // background.
    EXPECT_EQ(box_pixel(face, c, 110, 3), ground);
    int light = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x)
            if (box_pixel(face, c, x, y).getBrightness() > 0.9f) ++light;
    EXPECT_GT(light, 30) << "the text in its colour";

    // The light goes out on the box's scheduler, which the test runs.
    scheduler *s = scheduler_fromobject(box);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(scheduler_chaintoglobal(s, 0), RUV_ERR_NONE);
    // The time just before the press: the light is due out 100 ms after the press.
    double pressed = 0;
    scheduler_gettime_nocache(s, &pressed);
    click(c, 60, 12);
    EXPECT_EQ(g_heard, std::vector<std::string>{"hello 1"});
    // Each call takes a fresh picture and reads the same background point as above.
    auto shade = [&](const char *name) {
        const int m = c->getMarginForScreen();
        return snapshot(c, name).getPixelAt(110 + m, 3 + m);
    };
    EXPECT_LT(shade("message_box_lit").getBrightness(), ground.getBrightness() * 0.8f) << "lit: darker";
    // The time was read before the click, so the light is due at pressed + 100 or later, and 99
    // falls short of it however slow the click was.
    scheduler_run(s, pressed + 99);
    // The condition is never met, so the loop runs its full time. A light that went out too soon
    // would then be seen in the next picture.
    ruvtest::run_loop_until([] { return false; }, 100);  // any redraw it asked for is done
    EXPECT_NE(shade("message_box_lit"), ground) << "still lit";
    scheduler_run(s, pressed + 1000);
    // The box repaints once the redraw queue runs.
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return shade("message_box_unlit") == ground; }))
        << "the light went out";

    // Clicks in quick succession: lit until 100 ms after the last.
    double first = 0;
    scheduler_gettime_nocache(s, &first);
    click(c, 60, 12);
    scheduler_run(s, first + 60);
    click(c, 60, 12);
    // By 150 the first click's light would have ended, at about 100, but the second click at 60
    // moves the end to about 160. This fails if a second click does not extend the light.
    scheduler_run(s, first + 150);
    ruvtest::run_loop_until([] { return false; }, 100);
    EXPECT_NE(shade("message_box_lit_again"), ground) << "still lit after the second click";
    scheduler_run(s, first + 2000);
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return shade("message_box_unlit_again") == ground; }))
        << "the light went out after the second click";
    EXPECT_EQ(g_heard, (std::vector<std::string>{"hello 1", "hello 1", "hello 1"}));
}

TEST_F(GuiMessageBox, TypingIntoItInAnUnlockedWindowIsOneUndoStep)
{
    lock(false);
    object *box = message("@patching_rect 10. 10. 120. 22. @text \"1 2\"");
    ASSERT_NE(box, nullptr);
    canvas_->grabKeyboardFocus();
    atom a;
    atom_setobj(&a, box);
    object_method_typed(shown_.view(), S("begineditbox"), 1, &a, nullptr);
    BoxComponent *c = canvas_->getCurrentEditBox();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(typing_into(c));
    type("set $1 3");
    // The box still holds "1 2" while the editor shows the new text. Contents that start with a
    // number go out as a list.
    typedmess(box, S("bang"), 0, nullptr);
    EXPECT_EQ(g_heard, std::vector<std::string>{"list 1 2"}) << "what is being typed is not sent yet";
    // Counted after the typing, so the difference below is what Return alone adds.
    const long before = undomanager_undocount(undo());
    host_.getPeer()->handleKeyPress(K(K::returnKey));
    EXPECT_EQ(canvas_->getCurrentEditBox(), nullptr);
    EXPECT_EQ(text_of(box), "set $1 3");
    EXPECT_EQ(undomanager_undocount(undo()), before + 1);
    g_heard.clear();
    atom n;
    atom_setlong(&n, 7);
    // The 7 takes the place of $1, and "set" goes out as the first word of the contents.
    typedmess(box, S("int"), 1, &n);
    EXPECT_EQ(g_heard, std::vector<std::string>{"set 7 3"});
    undomanager_undo(undo());
    EXPECT_EQ(text_of(box), "1 2");
    g_heard.clear();
    // The bang shows that undo brought back what the box sends as well as its text attribute.
    typedmess(box, S("bang"), 0, nullptr);
    EXPECT_EQ(g_heard, std::vector<std::string>{"list 1 2"});
}

TEST_F(GuiMessageBox, ACommentIsTypedTheSameWay)
{
    // Called before the comment box is made; SetUp initialises only the internals.
    editorboxes_initclass();
    lock(false);
    object *label = shown_.box("@ruvclass comment @patching_rect 10. 60. 120. 20. @text \"a label\"");
    ASSERT_NE(label, nullptr);
    rect before_rect{};
    // Taken before the edit, so the comparison at the end covers typing, undo and the set message
    // together.
    jbox_get_patching_rect(label, &before_rect);
    canvas_->grabKeyboardFocus();
    atom a;
    atom_setobj(&a, label);
    object_method_typed(shown_.view(), S("begineditbox"), 1, &a, nullptr);
    BoxComponent *c = canvas_->getCurrentEditBox();
    ASSERT_NE(c, nullptr) << "a comment opens for typing";
    ASSERT_TRUE(typing_into(c));
    EXPECT_EQ(c->getTextfield()->getEditor()->getText(), "a label") << "the edit starts from its text";
    type("new words");
    const long before = undomanager_undocount(undo());
    host_.getPeer()->handleKeyPress(K(K::returnKey));
    EXPECT_EQ(canvas_->getCurrentEditBox(), nullptr);
    EXPECT_EQ(text_of(label), "new words");
    EXPECT_EQ(undomanager_undocount(undo()), before + 1);
    undomanager_undo(undo());
    EXPECT_EQ(text_of(label), "a label");
    // A text set by a message keeps the label's size.
    atom words[2];
    atom_setsym(words, S("much"));
    atom_setsym(words + 1, S("longer words than the label was made for"));
    // The new text is far longer than "a label", so a box that fitted itself to its text would
    // change size here.
    object_method_typed(label, S("set"), 2, words, nullptr);
    rect after_rect{};
    jbox_get_patching_rect(label, &after_rect);
    EXPECT_EQ(after_rect.width, before_rect.width);
    EXPECT_EQ(after_rect.height, before_rect.height);
}

TEST_F(GuiMessageBox, TheInsertKeyMakesOneOpenForTyping)
{
    lock(false);
    canvas_->grabKeyboardFocus();
    atom where[3];
    // The arguments are the class to insert, then where to put it.
    atom_setsym(where, S("message"));
    atom_setfloat(where + 1, 40);
    atom_setfloat(where + 2, 120);
    object_method_typed(shown_.view(), S("insertobj"), 3, where, nullptr);
    BoxComponent *c = canvas_->getCurrentEditBox();
    ASSERT_NE(c, nullptr) << "open for typing";
    EXPECT_EQ(object_classname(c->getBox()), S("message"));
    ASSERT_TRUE(typing_into(c));
    object *box = c->getBox();
    // This box was not made by message(), so its outlet has to be wired to the listener here.
    outlet_add(outlet_nth(box, 0), listener_);
    type("go 1");
    host_.getPeer()->handleKeyPress(K(K::returnKey));
    // Contents that begin with a word are heard without "list" in front, unlike "1 2" above.
    typedmess(box, S("bang"), 0, nullptr);
    EXPECT_EQ(g_heard, std::vector<std::string>{"go 1"});
}
