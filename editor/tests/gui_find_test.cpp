// The search field, the find bar and finding text in the text editor window: the
// field's layout and clear button, the bar's field widths by bar width and the
// messages its gestures send to a find master, find next, previous and wrapping over a
// table of texts and carets, and the find commands showing and hiding the bar.
#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_support.h"
#include "editor/components/clearabletexteditor.h"
#include "editor/components/findcomponent.h"
#include "editor/texteditor/jed.h"
#include "editor/texteditor/jed_internal.h"
#include "editor/texteditor/jedframe.h"
#include "gui_display.h"
#include "jed_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/systemclip.h"
#include "ruv/typedcall.h"

namespace {

using jedtest::M;
using jedtest::S;

// Builds a single click without movement: the same point serves as the current and the press
// position, relative to c, and c is both the event's component and its originator. Tests call
// mouseDown and mouseUp with it directly, so the real pointer plays no part.
juce::MouseEvent mouse_at(juce::Component &c, int x, int y)
{
    const juce::Point<float> p((float)x, (float)y);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0, 0, 0, 0, &c,
                            &c, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
}

// ---- a find master that writes down what it hears ----------------------------------------

std::vector<std::string> g_heard;
// Written by heard_results1 and set back to -1 in SetUp, so a position from an earlier test can't
// pass for a new one.
double g_result_x = -1, g_result_y = -1;

void master_heard(jedtest::Owner *, symbol *s)
{
    g_heard.push_back(s->name);
}

// Makes one handler for each message and logs the message's own name through #name, so the
// function and the logged text can't drift apart.
#define HEARD(name)                      \
    void heard_##name(jedtest::Owner *x) \
    {                                    \
        master_heard(x, S(#name));       \
    }
HEARD(findtextchanged)
HEARD(findreturnkeypressed)
HEARD(finddoneclicked)
HEARD(findselectallclicked)
HEARD(findnextclicked)
HEARD(findprevclicked)
#undef HEARD

void heard_results1(jedtest::Owner *, double x, double y)
{
    g_heard.push_back("findresults1clicked");
    g_result_x = x;
    g_result_y = y;
}

// Each variant is created once and cached, since c is a reference to the matching static pointer
// and assigning it fills the cache. The plain variant lacks "findresults1clicked", which lets a
// test see what the bar does with a master that doesn't know the message.
ruvclass *master_class(bool withResults)
{
    static ruvclass *full = nullptr, *plain = nullptr;
    ruvclass *&c = withResults ? full : plain;
    if (c) return c;
    std::initializer_list<jedtest::OwnerMessage> common = {
        {M(heard_findtextchanged), "findtextchanged", atomtype_cant},
        {M(heard_findreturnkeypressed), "findreturnkeypressed", atomtype_cant},
        {M(heard_finddoneclicked), "finddoneclicked", atomtype_cant},
        {M(heard_findselectallclicked), "findselectallclicked", atomtype_cant},
        {M(heard_findnextclicked), "findnextclicked", atomtype_cant},
        {M(heard_findprevclicked), "findprevclicked", atomtype_cant}};
    c = jedtest::owner_class_new(withResults ? "guifindtest_master" : "guifindtest_plainmaster", common);
    if (withResults) class_addmethod(c, M(heard_results1), "findresults1clicked", atomtype_cant, 0);
    return c;
}

class GuiFind : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        g_heard.clear();
        g_result_x = g_result_y = -1;
    }
    void TearDown() override
    {
        for (object *o : objects_) object_free(o);
    }
    // The fixture owns the master and frees it in TearDown. A FindComponent local to the test body
    // is gone by then, so it never outlives the master it points to.
    object *master(bool withResults)
    {
        objects_.push_back(static_cast<object *>(object_alloc(master_class(withResults))));
        return objects_.back();
    }
    // Runs the message loop until the name turns up, because button clicks and editor notices
    // arrive later than the call that caused them. The log is searched from its start and not
    // consumed, so waiting for a second message of the same name needs g_heard cleared first.
    bool heard(const std::string &what)
    {
        return ruvtest::run_loop_until([&] {
            for (const std::string &h : g_heard)
                if (h == what) return true;
            return false;
        });
    }
    std::vector<object *> objects_;
};

// ---- the search field -------------------------------------------------------------------

TEST_F(GuiFind, TheFieldLeavesRoomForItsIconsAndItsClearButtonEmptiesTheText)
{
    ClearableTextEditor narrow(false);
    narrow.setHasMagnifyingGlass(true);
    // An icon takes 18 pixels of width, so a field of 10 would leave the editor -8; the width must
    // stop at 0.
    narrow.setSize(10, 24);
    EXPECT_EQ(narrow.getEditor().getWidth(), 0) << "the glass takes all ten pixels";

    ClearableTextEditor field(true);
    field.setHasClearButton(true);
    field.setHasMagnifyingGlass(true);
    field.setSize(200, 24);
    EXPECT_EQ(field.getEditor().getBounds(), juce::Rectangle<int>(18, 0, 200 - 36, 24));
    EXPECT_FALSE(field.isClearButtonShown()) << "no button over empty text";
    EXPECT_FALSE(field.getEditor().getWantsKeyboardFocus()) << "an unfocused editor waits for a click";

    int changes = 0;
    struct Counter : juce::TextEditor::Listener {
        int &n;
        explicit Counter(int &count) : n(count) {}
        void textEditorTextChanged(juce::TextEditor &) override { ++n; }
    } counter(changes);
    // From here the editor holds a pointer to counter, which is destroyed before field; the
    // listener has to be removed before the test ends.
    field.getEditor().addListener(&counter);
    field.getEditor().setText("abc", true);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return field.isClearButtonShown(); }));

    // A release off the button after a press on it changes nothing.
    field.mouseDown(mouse_at(field, 190, 12));
    // The button's zone starts at x 182, so the press at 190 is inside and the release at 150 is
    // outside. Both ends of the click must hit the zone for the text to go.
    field.mouseUp(mouse_at(field, 150, 12));
    EXPECT_EQ(field.getEditor().getText(), "abc");
    // Inside, at the zone's last pixels: the text goes, and listeners hear of it.
    changes = 0;
    // The two points are opposite corners of the zone: x 182 to 193 and y 6 to 17, a square of 12
    // pixels centred in the height of 24. The count was reset because setText had already raised
    // it.
    field.mouseDown(mouse_at(field, 193, 17));
    field.mouseUp(mouse_at(field, 182, 6));
    EXPECT_EQ(field.getEditor().getText(), "");
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return changes > 0 && !field.isClearButtonShown(); }));
    field.getEditor().removeListener(&counter);
}

// ---- the find bar -----------------------------------------------------------------------

TEST_F(GuiFind, TheSearchFieldWidthFollowsTheRoomLeftByTheButtons)
{
    FindComponent bar(true);
    // The buttons' widths are read after a first layout, as the table below builds its bar widths
    // from them.
    bar.setSize(1000, FindComponent::kHeight);
    const int buttons = bar.getSelectAllButton().getWidth() + bar.getNextButton().getWidth() +
                        bar.getPrevButton().getWidth() + bar.getDoneButton().getWidth();
    ASSERT_GT(bar.getSelectAllButton().getWidth(), 0);
    // f is the bar's width less the buttons and 40 pixels of gaps. The field gets a third of it,
    // held between 100 and 250: 600 gives 200, 753 gives 251 and is cut to 250, and 299 gives 99
    // and is raised to 100.
    struct Case {
        int f, width;
    } const cases[] = {{2000, 250}, {1000, 250}, {753, 250}, {752, 250},
                       {600, 200},  {300, 100},  {299, 100}, {0, 100}};
    for (const Case &c : cases) {
        bar.setSize(c.f + buttons + 40, FindComponent::kHeight);
        EXPECT_EQ(bar.getSearchField().getWidth(), c.width) << "f = " << c.f;
        EXPECT_EQ(bar.getSearchField().getBounds().getTopLeft(), juce::Point<int>(5, 3));
        EXPECT_EQ(bar.getSearchField().getHeight(), FindComponent::kHeight - 6);
    }
    // Buttons follow the field; the hidden select-all still counts in their places.
    bar.setSize(600 + buttons + 40, FindComponent::kHeight);
    const int sa = bar.getSelectAllButton().getWidth();
    bar.setSelectAllVisible(false);
    bar.setSelectAllVisible(false);
    EXPECT_EQ(bar.getSelectAllButton().getParentComponent(), nullptr) << "hidden twice, removed once";
    // The field starts at 5 and is 200 wide; a gap of 5, the select-all width and another gap of 5
    // follow, which makes 200 + sa + 15. Hiding select-all therefore doesn't shift the other
    // buttons.
    EXPECT_EQ(bar.getPrevButton().getX(), 200 + sa + 15);
    EXPECT_EQ(bar.getNextButton().getX(), 200 + sa + bar.getPrevButton().getWidth() + 20);
    EXPECT_EQ(bar.getDoneButton().getBounds(), juce::Rectangle<int>(bar.getWidth() - 18, 6, 13, 13));
    bar.setSelectAllVisible(true);
    bar.setSelectAllVisible(true);
    int shown = 0;
    for (juce::Component *child : bar.getChildren()) shown += child == &bar.getSelectAllButton();
    EXPECT_EQ(shown, 1) << "shown twice, added once";

    bar.setFindResult1Text("3 matches");
    bar.setFindResult2Text("(2 in a subpatcher)");
    // The labels are placed from the right: the second ends 5 pixels before the bar's edge, and
    // the first ends where the second begins. A longer second text thus pushes the first one left.
    EXPECT_EQ(bar.getResult2Label().getRight(), bar.getWidth() - 5);
    EXPECT_EQ(bar.getResult1Label().getRight(), bar.getResult2Label().getX());
}

TEST_F(GuiFind, EveryGestureGoesToTheFindMaster)
{
    FindComponent bar(true);
    bar.setSize(800, FindComponent::kHeight);
    // With no master, a result label press sends nothing anywhere.
    bar.getResult1Label().mouseDown(mouse_at(bar.getResult1Label(), 2, 2));

    object *m = master(true);
    bar.setFindMaster(m);
    bar.getSearchField().getEditor().insertTextAtCaret("x");
    EXPECT_TRUE(heard("findtextchanged"));
    bar.getSearchField().getEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_TRUE(heard("findreturnkeypressed"));
    bar.getSearchField().getEditor().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(heard("finddoneclicked"));
    struct Press {
        juce::Button *button;
        const char *message;
    } const presses[] = {{&bar.getSelectAllButton(), "findselectallclicked"},
                         {&bar.getNextButton(), "findnextclicked"},
                         {&bar.getPrevButton(), "findprevclicked"}};
    for (const Press &p : presses) {
        p.button->triggerClick();
        EXPECT_TRUE(heard(p.message)) << p.message;
    }
    // Escape has already logged "finddoneclicked", so without clearing the log the wait for the
    // Done button would succeed at once.
    g_heard.clear();
    bar.getDoneButton().triggerClick();
    EXPECT_TRUE(heard("finddoneclicked")) << "the Done button";

    bar.getResult1Label().mouseDown(mouse_at(bar.getResult1Label(), 2, 2));
    ASSERT_TRUE(heard("findresults1clicked"));
    // The master gets screen coordinates, the label's bottom left corner, not a position inside
    // the bar.
    const juce::Rectangle<int> r = bar.getResult1Label().getScreenBounds();
    EXPECT_EQ(g_result_x, r.getX());
    EXPECT_EQ(g_result_y, r.getBottom());

    // A master without the result methods hears nothing of the labels.
    bar.setFindMaster(master(false));
    g_heard.clear();
    bar.getResult2Label().mouseDown(mouse_at(bar.getResult2Label(), 2, 2));
    bar.getResult1Label().mouseDown(mouse_at(bar.getResult1Label(), 2, 2));
    EXPECT_TRUE(g_heard.empty());

    // activateFind(false) neither selects nor focuses.
    bar.setFindText("abc");
    bar.activateFind(false);
    EXPECT_TRUE(bar.getSearchField().getEditor().getHighlightedRegion().isEmpty());
    EXPECT_EQ(bar.getFindFlags(), 0xffffUL);
}

// ---- finding in a text window -------------------------------------------------------------

class GuiJedFind : public GuiFind {
protected:
    // The text object goes first, unless it was already freed along with its window, then the
    // window, and last the masters held by the base class. This runs after a skipped test too,
    // hence the null and display checks.
    void TearDown() override
    {
        if (x_ && !object_isnogood(x_)) object_free(x_);
        if (shown_ && ruvtest::has_display()) consoletest::close_standalone();
        GuiFind::TearDown();
    }
    // Without show no window appears, so the frame gets its size by hand to have a layout. The
    // helpers below reach through x_ and are valid only after this has run.
    void make(const char *text, bool show)
    {
        shown_ = show;
        x_ = jed_new(nullptr, show ? 0 : 1);
        ASSERT_NE(x_, nullptr);
        ASSERT_EQ((long)(intptr_t)object_method(x_, S("settext"), text, S("utf-8")), 0);
        if (!show) x_->frame->setSize(600, 400);
    }
    FindComponent &bar() { return *x_->frame->getFindComponent(); }
    JedCodeEditorComponent &editor() { return x_->frame->getTextEditor()->getEditor(); }
    juce::Range<int> selection() { return editor().getHighlightedRegion(); }
    // Sends the message with typed arguments, none here, and a place for a result. The find table
    // calls object_method instead, as the bar's own messages are sent.
    void command(const char *name)
    {
        atom result;
        object_method_typed(x_, S(name), 0, nullptr, &result);
    }
    t_jed *x_ = nullptr;
    bool shown_ = false;
};

TEST_F(GuiJedFind, NextAndPreviousFindFromTheCaretIgnoringCaseAndWrap)
{
    // Searching forward starts at the caret and wraps: from 13 the last "two", at 12, is already
    // behind, so the one at 4 is found. Searching backward passes over a match that ends at the
    // caret: from 15 it finds 4 to 7 instead of 12 to 15, and from 7 it wraps to 12.
    struct Case {
        const char *text;
        int caret;
        const char *find;
        const char *message;
        int start, end;  // the selection afterwards; an empty one at the caret for no match
    } const cases[] = {
        {"one two one two", 0, "two", "findnextclicked", 4, 7},
        {"one two one two", 5, "two", "findnextclicked", 12, 15},
        {"one two one two", 13, "two", "findnextclicked", 4, 7},
        {"ABC abc", 1, "abc", "findnextclicked", 4, 7},
        {"ABC abc", 0, "aBc", "findreturnkeypressed", 0, 3},
        {"abc", 1, "abcdefgh", "findnextclicked", 1, 1},
        {"abc", 2, "xyz", "findnextclicked", 2, 2},
        {"one two one two", 15, "two", "findprevclicked", 4, 7},
        {"one two one two", 7, "two", "findprevclicked", 12, 15},
        {"one two one two", 0, "two", "findprevclicked", 12, 15},
        {"Two two", 7, "TWO", "findprevclicked", 0, 3},
        {"abc", 3, "abcd", "findprevclicked", 3, 3},
    };
    for (const Case &c : cases) {
        make(c.text, false);
        bar().setFindText(c.find);
        x_->editor->setCaretPosition(c.caret);
        object_method(x_, S(c.message));
        EXPECT_EQ(selection(), juce::Range<int>(c.start, c.end))
            << c.message << " \"" << c.find << "\" in \"" << c.text << "\" from " << c.caret;
        if (c.start != c.end) {
            // The caret ends up behind the match. Repeated searches depend on this: forward goes
            // on after the match, and backward skips it instead of finding it again.
            EXPECT_EQ(editor().getCaretPos().getPosition(), c.end);
        }
        object_free(x_);
        // Each row has its own text object; clearing the pointer keeps TearDown from freeing the
        // last one twice.
        x_ = nullptr;
    }
}

TEST_F(GuiJedFind, TheFindCommandsShowTheBarAboveTheTextAndEscapeOrDoneHideIt)
{
    make("alpha beta alpha", true);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return editor().isShowing(); }));
    JedCodeAnnotationComponent &container = x_->frame->getTextEditor()->getContainer();
    EXPECT_FALSE(bar().isVisible());
    EXPECT_EQ(container.getY(), 0);
    bar().setFindText("alpha");
    command("find");
    EXPECT_TRUE(bar().isVisible());
    EXPECT_EQ(container.getY(), JedFrameComponent::kFindHeight) << "the text moves down";
    EXPECT_EQ(bar().getBounds(), juce::Rectangle<int>(0, 0, x_->frame->getWidth(), 26));
    EXPECT_TRUE(
        ruvtest::run_loop_until([&] { return bar().getSearchField().getEditor().hasKeyboardFocus(true); }));
    // The five letters of "alpha" are selected along with the focus, so typing replaces the old
    // search text.
    EXPECT_EQ(bar().getSearchField().getEditor().getHighlightedRegion(), juce::Range<int>(0, 5));

    command("findnext");
    EXPECT_EQ(selection(), juce::Range<int>(0, 5)) << "from the caret at the start";
    command("findnext");
    EXPECT_EQ(selection(), juce::Range<int>(11, 16));
    // The caret is at 16, the end of the second "alpha", so that match is passed over and the
    // first one is selected.
    command("findprev");
    EXPECT_EQ(selection(), juce::Range<int>(0, 5));

    bar().getSearchField().getEditor().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    // Escape in the field and the Done button take effect through the message loop, so the test
    // waits. Escape in the editor, further down, is checked right after the key.
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return !bar().isVisible(); })) << "Escape in the field";
    EXPECT_EQ(container.getY(), 0);

    command("find");
    ASSERT_TRUE(bar().isVisible());
    bar().getDoneButton().triggerClick();
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return !bar().isVisible(); })) << "the Done button";

    command("find");
    editor().grabKeyboardFocus();
    editor().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(bar().isVisible()) << "Escape in the editor";
    EXPECT_EQ(container.getHeight(), x_->frame->getHeight() - 20);
}

TEST_F(GuiJedFind, NewFromClipboardOpensPlainTextInAnUntitledTextWindow)
{
    jpatcher_api_init();
    const char *text = "plain words, no patcher";
    // The length is passed in bytes without the closing zero.
    ASSERT_EQ(systemclip_puttext(text, (long)std::strlen(text)), 0);
    object *clip = static_cast<object *>(object_new(S("nobox"), S("clipboard")));
    ASSERT_NE(clip, nullptr);
    object_method(clip, S("newfrom"));
    object_free(clip);
    // Set before the wait, so that TearDown closes the window even if the search for it fails.
    shown_ = true;
    JedFrameComponent *frame = nullptr;
    ASSERT_TRUE(ruvtest::run_loop_until([&] {
        // "newfrom" gives the test no handle to the window, so the desktop's windows are searched
        // for one whose content is a text frame.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto *w = dynamic_cast<juce::ResizableWindow *>(juce::Desktop::getInstance().getComponent(i)))
                if (auto *f = dynamic_cast<JedFrameComponent *>(w->getContentComponent())) frame = f;
        return frame != nullptr;
    }));
    // Taking over the pointer lets TearDown free the text object like one created by make.
    x_ = reinterpret_cast<t_jed *>(frame->getJed());
    EXPECT_EQ(frame->getTextEditor()->getDocument().getAllContent(), text);
    EXPECT_EQ(x_->owner, nullptr);
    // rfind with position 0 matches only at the start, so this tests for a prefix and allows
    // further text after "Untitled".
    EXPECT_EQ(std::string(object_attr_getsym(x_, S("title"))->name).rfind("Untitled", 0), 0u)
        << object_attr_getsym(x_, S("title"))->name;
}

}  // namespace
