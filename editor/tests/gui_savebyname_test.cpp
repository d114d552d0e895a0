// The save-by-name overlay of a patcher window's frame and its snippet owner: the
// overlay's phases (asking, saved or cancelled, shown for 3 s or 1 s, held while the
// pointer rests on it, fading with "cleanup" to its owner) driven by calling its timer
// ourselves, its place next to the command's toolbar button, and the snippet owner's
// proposed names, its one-second rule, its result text and its cleanup.
#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "box_view_support.h"
#include "editor/components/findcomponent.h"
#include "editor/components/savebyname.h"
#include "editor/texteditor/codebox.h"
#include "gui_display.h"
#include "jed_support.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/charset.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using jedtest::M;
using jedtest::S;

// ---- an owner that answers the protocol and writes down what it hears -------------------

struct Heard {
    // The messages in the order they came, so a test can ask for the last one as well as for
    // whether one came at all.
    std::vector<std::string> messages;
    std::string name;  // the last name handed over
    // What getcount answers. show() sets it, and the overlay offers its link only for a count
    // above 1.
    long count = 1;
};
// The handlers below are plain functions that ignore their owner, so what they hear is kept here.
// SetUp resets it for each test.
Heard g;

void o_getcount(jedtest::Owner *, long *out)
{
    *out = g.count;
}
// Hands out a string literal, which the receiver may neither change nor free. Its 8 characters are
// the range the first test expects to be selected.
void o_gettext(jedtest::Owner *, char **out)
{
    *out = const_cast<char *>("proposed");
}
// Ties the owner to the toolbar: OneItemToolbar answers this same symbol with its item, and the
// overlay takes its place from there.
void o_getcmd(jedtest::Owner *, symbol **out)
{
    *out = S("guisavebyname_cmd");
}
const char *o_description(jedtest::Owner *)
{
    return "Describe";
}
const char *o_success(jedtest::Owner *)
{
    return "Done it";
}
void o_returnkey(jedtest::Owner *, const char *name)
{
    g.messages.push_back("savebynamereturnkey");
    g.name = name;
}
// The name that comes along is dropped, so g.name changes only when the name was confirmed with
// Return.
void o_focuslost(jedtest::Owner *, const char *)
{
    g.messages.push_back("savebynamefocuslost");
}
void o_editclicked(jedtest::Owner *)
{
    g.messages.push_back("editclicked");
}
void o_disappeartime(jedtest::Owner *, void *)
{
    g.messages.push_back("disappeartime");
}
// Only notes the message. This owner stays alive after it, unlike the snippet owner, so one object
// can be shown several times in a test and TearDown frees it.
void o_cleanup(jedtest::Owner *)
{
    g.messages.push_back("cleanup");
}

ruvclass *owner_class()
{
    // Made at the first call and kept for the rest of the process, so the class is registered once
    // while each test allocates its own owner from it.
    static ruvclass *c = jedtest::owner_class_new(
        "guisavebyname_owner", {{M(o_getcount), "getcount", atomtype_cant},
                                {M(o_gettext), "gettext", atomtype_cant},
                                {M(o_getcmd), "getcmd", atomtype_cant},
                                {M(o_description), "savebynamedescriptionstring", atomtype_cant},
                                {M(o_success), "savebynamesuccessstring", atomtype_cant},
                                {M(o_returnkey), "savebynamereturnkey", atomtype_cant},
                                {M(o_focuslost), "savebynamefocuslost", atomtype_cant},
                                {M(o_editclicked), "editclicked", atomtype_cant},
                                {M(o_disappeartime), "disappeartime", atomtype_cant},
                                {M(o_cleanup), "cleanup", atomtype_cant}});
    return c;
}

// A bottom toolbar with one item bound to the owner's command.
class OneItemToolbar : public juce::Component, public PatcherFrameToolbar {
public:
    OneItemToolbar()
    {
        // The item ends 40 + 30 = 70 pixels into the toolbar, and the overlay starts at that edge.
        // An offset from 0 lets the test tell the item's right edge from its width.
        item_.setBounds(40, 0, 30, kThickness);
        addAndMakeVisible(item_);
    }
    juce::Component &getComponent() override { return *this; }
    bool hasItems() const override { return true; }
    juce::Component *getToolbarItemComponent(symbol *command) override
    {
        // Symbols are unique for their text, so comparing pointers is enough. Any other command
        // gets null, meaning no button here.
        return command == S("guisavebyname_cmd") ? &item_ : nullptr;
    }
    // A plain member: being added as a child does not hand over ownership, and it goes with the
    // toolbar.
    juce::Component item_;
};

// Builds a mouse event for a point given on the screen. The point is turned into the component's
// own coordinates, which is what handlers expect, so a point outside the component gives a
// position outside its bounds.
juce::MouseEvent mouse_at(juce::Component &c, juce::Point<int> screen)
{
    const juce::Point<float> p = c.getLocalPoint(nullptr, screen).toFloat();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0, 0, 0, 0, &c,
                            &c, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
}

// Looks through everything noted since the log was last cleared. A test that repeats its steps has
// to clear it in between, or it finds an old message.
bool heard(const char *message)
{
    for (const std::string &m : g.messages)
        if (m == message) return true;
    return false;
}

class GuiSaveByName : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp here with the pointers still null, and TearDown runs all the same,
        // hence its checks.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        g = Heard{};
        jpatcher_api_init();
        patcher_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        view_ = jpatcher_vis(patcher_);
        ASSERT_NE(view_, nullptr);
        // The frame comes back through the pointer argument, so frame_ stays null if the view does
        // not answer.
        object_method(view_, S("getframecomponent"), &frame_);
        ASSERT_NE(frame_, nullptr);
        auto toolbar = std::make_unique<OneItemToolbar>();
        // The plain pointer is taken before the frame becomes the owner in the next line. It is
        // good only as long as the frame keeps this toolbar.
        toolbar_ = toolbar.get();
        frame_->setToolbar(PatcherFrameToolbar::bottom, std::move(toolbar));
        frame_->setSize(500, 400);
        // The window appears only once the message loop has run. The tests use screen positions
        // and the item's bounds, so they wait until both parts are showing.
        ASSERT_TRUE(
            ruvtest::run_loop_until([&] { return frame_->isShowing() && toolbar_->item_.isShowing(); }));
        owner_ = static_cast<object *>(object_alloc(owner_class()));
    }
    void TearDown() override
    {
        // The window goes first, since a test may end with the overlay still up and pointing to
        // the owner.
        if (patcher_) object_free(patcher_);
        if (owner_) object_free(owner_);
    }
    SaveByNameComponent &overlay()
    {
        // The result is used without a check, so this may be called only while the frame has an
        // overlay.
        return *dynamic_cast<SaveByNameComponent *>(frame_->getSaveByNameComponent());
    }
    void show(long count)
    {
        // The count is set before the overlay is shown, so it is right at whatever moment the
        // overlay asks for it.
        g.count = count;
        frame_->showSaveByName(owner_);
    }
    jpatcher *patcher_ = nullptr;
    object *view_ = nullptr;
    PatcherFrameComponent *frame_ = nullptr;
    OneItemToolbar *toolbar_ = nullptr;
    object *owner_ = nullptr;
};

TEST_F(GuiSaveByName, TheOverlaySitsRightOfTheCommandsButtonOnTheBottomRow)
{
    show(1);
    SaveByNameComponent &o = overlay();
    EXPECT_EQ(o.getParentComponent(), frame_);
    // The item's bounds are relative to the toolbar, while the overlay is a child of the frame.
    // Both have to be in the frame's coordinates to be compared.
    const juce::Rectangle<int> item =
        frame_->getLocalArea(&toolbar_->item_, toolbar_->item_.getLocalBounds());
    EXPECT_EQ(o.getBounds(), juce::Rectangle<int>(item.getRight(), frame_->getHeight() - item.getHeight(),
                                                  310, item.getHeight()));
    EXPECT_EQ(o.getNameField().getEditor().getText(), "proposed");
    EXPECT_EQ(o.getNameField().getEditor().getHighlightedRegion(), juce::Range<int>(0, 8)) << "all selected";
    EXPECT_EQ(o.getPhaseText(), "Describe");
    // Whole-number division: 310 / 3 is 103, so the name field starts at 103 and is 310 - 103 - 18
    // = 189 wide. The 6 pixels above and below account for the 12 taken from the height.
    const int c = 310 / 3;
    EXPECT_EQ(o.getNameField().getBounds(), juce::Rectangle<int>(c, 6, 310 - c - 18, item.getHeight() - 12));

    // A frame too narrow keeps the width and starts left of its edge.
    frame_->setSize(300, 400);
    // The overlay ends at the frame's right edge, so in 300 pixels it begins at -10. The width is
    // not reduced to fit.
    EXPECT_EQ(o.getX(), 300 - 310);
    EXPECT_EQ(o.getWidth(), 310);
}

TEST_F(GuiSaveByName, ReturnSavesAndShowsTheResultForThreeSecondsThenFades)
{
    show(2);
    SaveByNameComponent &o = overlay();
    // The second argument keeps the editor from reporting the change, so the next step is the only
    // thing the overlay hears.
    o.getNameField().getEditor().setText("my name", false);
    // The overlay listens to its editor, and calling the listener method directly needs neither a
    // real key nor the keyboard focus.
    o.textEditorReturnKeyPressed(o.getNameField().getEditor());
    EXPECT_EQ(g.name, "my name");
    EXPECT_TRUE(o.isDone());
    EXPECT_FALSE(o.wasCancelled());
    EXPECT_TRUE(heard("disappeartime"));
    EXPECT_FALSE(o.getNameField().isVisible());
    EXPECT_TRUE(o.getLink().isVisible()) << "a count above 1 shows the link";
    EXPECT_EQ(o.getPhaseText(), "Done it");
    EXPECT_TRUE(o.isTimerRunning());
    EXPECT_EQ(o.getTimerInterval(), SaveByNameComponent::kShownMs);
    // Losing the focus afterwards does not make it a cancelled save.
    o.textEditorFocusLost(o.getNameField().getEditor());
    EXPECT_FALSE(o.wasCancelled());
    EXPECT_FALSE(heard("cleanup"));

    // Stands for the timer running out, without waiting the three seconds.
    o.timerCallback();
    EXPECT_TRUE(heard("cleanup")) << "the fade hands the owner back";
    EXPECT_EQ(o.getOwner(), nullptr);
    EXPECT_FALSE(o.isTimerRunning());
    // The fade is an animation that goes on after the owner was let go. Depending on how far it
    // has come, the overlay is still being animated or already hidden, and both are right.
    EXPECT_TRUE(juce::Desktop::getInstance().getAnimator().isAnimating(&o) || !o.isVisible());
}

TEST_F(GuiSaveByName, EscapeOrAClickElsewhereCancelsForOneSecondAndAPointerHoldsIt)
{
    struct Case {
        const char *how;
        bool escape;
    } const cases[] = {{"Escape", true}, {"focus elsewhere", false}};
    for (const Case &k : cases) {
        // Without this the second round would find the messages of the first and pass for the
        // wrong reason.
        g.messages.clear();
        show(2);
        SaveByNameComponent &o = overlay();
        if (k.escape)
            o.textEditorEscapeKeyPressed(o.getNameField().getEditor());
        else
            o.textEditorFocusLost(o.getNameField().getEditor());
        // Both ways of cancelling reach the owner as the same message, so the owner need not tell
        // Escape from a click elsewhere.
        EXPECT_TRUE(heard("savebynamefocuslost")) << k.how;
        EXPECT_FALSE(heard("savebynamereturnkey")) << k.how;
        EXPECT_TRUE(o.wasCancelled()) << k.how;
        EXPECT_EQ(o.getPhaseText(), "Save cancelled") << k.how;
        EXPECT_FALSE(o.getLink().isVisible()) << "no link after a cancelled save";
        EXPECT_EQ(o.getTimerInterval(), SaveByNameComponent::kCancelledMs) << k.how;

        // The pointer rests on it: the time runs out, but the fade waits.
        o.mouseEnter(mouse_at(o, o.getScreenBounds().getCentre()));
        o.timerCallback();
        // The timer has fired once and does not fade by itself now. The fade is remembered and
        // left for the pointer's departure.
        EXPECT_TRUE(o.isFadePending());
        EXPECT_FALSE(heard("cleanup"));
        // An exit is also reported when the pointer moves onto a child. The position decides: the
        // centre is still inside, so the overlay stays.
        o.mouseExit(mouse_at(o, o.getScreenBounds().getCentre()));
        EXPECT_FALSE(heard("cleanup")) << "onto a child is not away";
        // 20 pixels beyond the bottom right corner lies outside, so the waiting fade runs at once,
        // with no further timer call.
        o.mouseExit(mouse_at(o, o.getScreenBounds().getBottomRight() + juce::Point<int>(20, 20)));
        EXPECT_TRUE(heard("cleanup")) << k.how;
    }
}

TEST_F(GuiSaveByName, TheLinkEndsTheDisplayAtOnceAndACountOfOneShowsNone)
{
    show(1);
    SaveByNameComponent &o = overlay();
    o.textEditorReturnKeyPressed(o.getNameField().getEditor());
    EXPECT_FALSE(o.getLink().isVisible());
    // Ends the first overlay, which hands the owner back before it is shown again. Clearing the
    // log then drops that first cleanup.
    o.timerCallback();
    g.messages.clear();
    show(3);
    o.textEditorReturnKeyPressed(o.getNameField().getEditor());
    ASSERT_TRUE(o.getLink().isVisible());
    o.buttonClicked(&o.getLink());
    // Cleanup has to be the last message: an owner may free itself there, as the snippet owner
    // does, so "editclicked" must reach it before.
    EXPECT_EQ(g.messages.back(), "cleanup");
    EXPECT_TRUE(heard("editclicked"));
}

TEST_F(GuiSaveByName, TheFramesFindBarSearchesThroughItsViewAndShowsSelectAllOnRequest)
{
    auto *bar = dynamic_cast<FindComponent *>(frame_->getFindComponent());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(frame_->getFindSlot().getBarComponent(), bar);
    EXPECT_EQ(bar->getFindMaster(), view_);
    EXPECT_FALSE(frame_->isFindVisible());
    frame_->setFindVisible(true, false);
    EXPECT_FALSE(bar->isSelectAllVisible());
    // The bar is already visible here, so the second argument must take effect on a shown bar too.
    frame_->setFindVisible(true, true);
    EXPECT_TRUE(bar->isSelectAllVisible());
    frame_->setFindVisible(false, true);
}

// ---- the snippet owner --------------------------------------------------------------------

struct Named {
    // Nothing but the object header. It exists to give an object whose class has a very long name.
    object ob;
};

TEST_F(GuiSaveByName, TheSnippetOwnerProposesCountedNamesAndReportsWhatTheStoreDid)
{
    // The class has to exist before the box text below can name it.
    codebox_initclass();
    object *toggle = newobject_sprintf(reinterpret_cast<object *>(patcher_),
                                       "@ruvclass codebox @patching_rect 10 10 200 200");
    ASSERT_NE(toggle, nullptr);
    atom selection;
    atom_setobj(&selection, toggle);
    // Without a frame no overlay is shown, so the test can send the owner the overlay's messages
    // itself.
    object *fs = favoritesave_new(view_, nullptr, S("savesnippet"), 1, &selection);
    ASSERT_NE(fs, nullptr);
    char *text = nullptr;
    object_method(fs, S("gettext"), &text);
    ASSERT_NE(text, nullptr);
    // Copied, because the owner gives out a pointer and the later gettext may change what it
    // points to.
    const std::string first = text;
    EXPECT_EQ(first.substr(0, 15), "snippet-codebox");
    // The number is read and not assumed, since it need not start at a fixed value. The prefix
    // "snippet-codebox" is 15 characters, and with three digits, such as 007, the name has 18.
    const int serial = std::stoi(first.substr(15));
    EXPECT_EQ(first.size(), 18u) << "three digits at least";
    // The name handed over plays no part in the next proposal, which is simply one number higher.
    object_method(fs, S("savebynamereturnkey"), const_cast<char *>("anything"));
    object_method(fs, S("gettext"), &text);
    char expected[32];
    std::snprintf(expected, sizeof expected, "snippet-codebox%.3d", serial + 1);
    EXPECT_STREQ(text, expected);
    // The store keeps nothing here: the overlay must not say the snippet was saved.
    EXPECT_STREQ(static_cast<const char *>(object_method(fs, S("savebynamesuccessstring"))),
                 "Snippet not saved");
    EXPECT_STREQ(static_cast<const char *>(object_method(fs, S("savebynamedescriptionstring"))),
                 "Save Snippet");

    // Within a second after an overlay began to disappear, no owner is made.
    object_method(fs, S("disappeartime"),
                  reinterpret_cast<void *>((intptr_t)juce::Time::currentTimeMillis()));
    // The time was told to one owner but holds back the making of another, so it is shared between
    // them. It travels as milliseconds inside the pointer argument.
    EXPECT_EQ(favoritesave_new(view_, nullptr, S("savesnippet"), 1, &selection), nullptr);
    object_method(fs, S("disappeartime"),
                  reinterpret_cast<void *>((intptr_t)(juce::Time::currentTimeMillis() - 5000)));
    // Five seconds back is past the one-second limit, so the same call now gives an owner.
    object *second = favoritesave_new(view_, nullptr, S("savesnippet"), 1, &selection);
    EXPECT_NE(second, nullptr);
    object_method(fs, S("cleanup"));  // frees it: the leak check at exit would find it otherwise

    // Given the frame, the new owner shows the frame's overlay at once.
    object_method(second, S("disappeartime"), reinterpret_cast<void *>((intptr_t)0));
    // The command is the one the toolbar's item answers to, so the overlay finds its place just as
    // it does for the test's own owner.
    object *shownOwner = favoritesave_new(view_, frame_, S("guisavebyname_cmd"), 2, &selection);
    ASSERT_NE(shownOwner, nullptr);
    EXPECT_EQ(overlay().getOwner(), shownOwner);
    EXPECT_EQ(overlay().getNameField().getEditor().getText().toStdString().rfind("snippet-codebox", 0), 0u);
    EXPECT_EQ(overlay().getPhaseText(), "Save Snippet");
    overlay().textEditorReturnKeyPressed(overlay().getNameField().getEditor());
    EXPECT_EQ(overlay().getPhaseText(), "Snippet not saved");
    // The fade sends cleanup, which frees this owner. That is why the test sends it none itself,
    // and shownOwner must not be used from here on.
    overlay().timerCallback();
    EXPECT_EQ(overlay().getOwner(), nullptr) << "the fade handed the owner its cleanup";

    // A class name of any length stays inside the name, cut between characters.
    std::string longname = "guisavebyname_";
    while (longname.size() < 300) longname += "\xc3\xa9";  // é
    ruvclass *k = class_new(longname.c_str(), nullptr, nullptr, sizeof(Named), nullptr, 0);
    ASSERT_NE(k, nullptr);
    class_register(S("nobox"), k);
    object *named = static_cast<object *>(object_alloc(k));
    atom_setobj(&selection, named);
    // Return in the overlay above reported a new time of disappearing, so it is set back to 0.
    // Otherwise the one-second rule could refuse the third owner.
    object_method(second, S("disappeartime"), reinterpret_cast<void *>((intptr_t)0));
    object *third = favoritesave_new(view_, nullptr, S("savesnippet"), 1, &selection);
    ASSERT_NE(third, nullptr);
    object_method(third, S("gettext"), &text);
    EXPECT_LE(std::strlen(text), 255u);
    EXPECT_TRUE(charset_isvalidutf8(text, -1, nullptr)) << "no half character at the end";
    object_method(second, S("cleanup"));
    object_method(third, S("cleanup"));
    // Freed after the owner whose name was made from it.
    object_free(named);
}

}  // namespace
