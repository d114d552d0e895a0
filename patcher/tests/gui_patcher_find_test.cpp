// Finding boxes in a patcher window under the launcher's private X server: the find
// command showing the bar with its field focused, the result labels for a table of
// texts, one search for many changes in one turn, stepping through the matches with
// wrapping, a match deleted before the next step, the text handed out for the
// kernel's allocator, and the jump into the one subpatcher holding matches.
#include <string>
#include <vector>

#include "editor/components/findcomponent.h"
#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using patcher_test::PatcherTest;
using ruvtest::S;

namespace {

// Top: three tracker boxes (A, B, C) and a holder of a subpatcher with two more.
const char *kDoc = R"({"patcher": {"boxes": [
    {"box": {"ruvclass": "testbox", "id": "A", "inner": "tracker"}},
    {"box": {"ruvclass": "testbox", "id": "B", "inner": "tracker"}},
    {"box": {"ruvclass": "testbox", "id": "C", "inner": "tracker"}},
    {"box": {"ruvclass": "testbox", "id": "L", "inner": "loadbang"}},
    {"box": {"ruvclass": "testsub", "id": "S1", "patchers": [
        {"patcher": {"boxes": [
            {"box": {"ruvclass": "testbox", "id": "D", "inner": "tracker"}},
            {"box": {"ruvclass": "testbox", "id": "E", "inner": "tracker"}}
        ]}}]}}
]}})";

// Opens the document above in an unlocked window of 500 by 400 and keeps pointers to its view,
// frame and find bar; the tests work through messages to the view and read the results from the
// bar.
class GuiPatcherFind : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        p = patcher_test::open_document(kDoc);
        ASSERT_NE(p, nullptr);
        view = jpatcher_vis(p);
        ASSERT_NE(view, nullptr);
        object_attr_setlong(view, S("locked"), 0);
        // The frame comes back through the pointer passed in, so it is that pointer and not the
        // return value that is checked.
        object_method(view, S("getframecomponent"), &frame);
        ASSERT_NE(frame, nullptr);
        frame->setSize(500, 400);
        // A component must be showing before it can take the keyboard focus, which the first test
        // waits for.
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return frame->isShowing(); }));
        bar = dynamic_cast<FindComponent *>(frame->getFindComponent());
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override
    {
        // The pointer is still null when SetUp skipped or failed before the document opened.
        if (p) object_free(p);
        PatcherTest::TearDown();
    }
    // Runs what the queue holds for the main thread.
    static void settle() { ruvtest::run_loop(30); }
    // The search is queued and not run in the call, so without settle the labels would still show
    // the results of the search before.
    void search(const char *text)
    {
        object_method(view, S("executefind"), const_cast<char *>(text));
        settle();
    }
    std::string label1() { return bar->getResult1Label().getText().toStdString(); }
    std::string label2() { return bar->getResult2Label().getText().toStdString(); }
    std::vector<std::string> selected()
    {
        std::vector<std::string> out;
        long ac = 0;
        atom *av = nullptr;
        // With a count of 0 and a null pointer the attribute allocates the array itself, and the
        // caller frees it with sysmem_freeptr below.
        object_attr_getvalueof(view, S("selectedboxes"), &ac, &av);
        for (long i = 0; i < ac; ++i)
            if (auto *b = static_cast<object *>(atom_getobj(av + i))) out.push_back(jbox_get_id(b)->name);
        if (av) sysmem_freeptr(av);
        return out;
    }
    // The number travels in the pointer that object_method returns, hence the two casts.
    long active() { return static_cast<long>(reinterpret_cast<intptr_t>(object_method(view, S("find_active")))); }

    jpatcher *p = nullptr;
    object *view = nullptr;
    // The frame and the bar are borrowed from the window and must not be used once the document is
    // freed.
    PatcherFrameComponent *frame = nullptr;
    FindComponent *bar = nullptr;
};

}  // namespace

TEST_F(GuiPatcherFind, TheFindCommandShowsTheBarWithItsFieldFocusedAndDoneHidesIt)
{
    EXPECT_FALSE(frame->isFindVisible());
    EXPECT_EQ(active(), 0);
    object_method(view, S("find"));
    EXPECT_TRUE(frame->isFindVisible());
    EXPECT_EQ(active(), 1);
    EXPECT_EQ(bar->getFindMaster(), view);
    // The focus arrives through the event loop, so the test waits for it and does not check right
    // after the message.
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return bar->getSearchField().getEditor().hasKeyboardFocus(false); }));
    object_method(view, S("finddoneclicked"));
    EXPECT_EQ(active(), 0);
}

TEST_F(GuiPatcherFind, TheLabelsCountTheMatchesHereAndInSubpatchers)
{
    struct Case {
        const char *text;
        const char *one;
        const char *two;
    } cases[] = {
        {"tracker", "3 matches", "(2 in a subpatcher)"},
        {"loadbang", "1 match", ""},
        {"nothing like it", "0 matches", ""},
    };
    // A, B and C match "tracker" at the top and D and E inside S1, hence 3 and 2; "loadbang"
    // matches L alone, which gives the singular and an empty second label.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        search(k.text);
        EXPECT_EQ(label1(), k.one);
        EXPECT_EQ(label2(), k.two);
    }
    // A null text is an empty one.
    object_method(view, S("executefind"), nullptr);
    settle();
    EXPECT_EQ(label1(), "0 matches");
}

TEST_F(GuiPatcherFind, StepsWrapAndADeletedMatchSelectsNothing)
{
    search("tracker");
    ASSERT_EQ(label1(), "3 matches");
    // The first step after a search selects a single match; three more go through the second and
    // the third and back to the first.
    object_method(view, S("findnextclicked"));
    const std::vector<std::string> first = selected();
    ASSERT_EQ(first.size(), 1u);
    object_method(view, S("findnextclicked"));
    object_method(view, S("findnextclicked"));
    object_method(view, S("findnextclicked"));
    EXPECT_EQ(selected(), first) << "the fourth step wraps to the first match";
    // Going back from the first match wraps the other way, to the third.
    object_method(view, S("findprevclicked"));
    const std::vector<std::string> last = selected();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_NE(last, first);
    object_method(view, S("findselectallclicked"));
    EXPECT_EQ(selected().size(), 3u);
    // The last match goes; the next search has not run yet.
    object_free(jpatcher_getboxfromid(p, S(last[0].c_str())));
    // No settle comes before these two steps, as it would run the new search. Next wraps from the
    // third match to the first, and previous returns to the third, the freed one, so the selection
    // must end up empty.
    object_method(view, S("findnextclicked"));
    object_method(view, S("findprevclicked"));
    EXPECT_TRUE(selected().empty());
    // The queued search now runs and counts 3 - 1 = 2.
    settle();
    EXPECT_EQ(label1(), "2 matches") << "a box going while the bar shows searches again";
}

TEST_F(GuiPatcherFind, TheTextAndFlagsPassThroughTheView)
{
    search("track");
    char *text = nullptr;
    // The view allocates the text and hands it over; it has to go back through sysmem_freeptr, not
    // through free or delete.
    object_method(view, S("getfindtext"), &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "track");
    sysmem_freeptr(text);
    // The flags go in as a pointer-sized argument but come out through an unsigned long, so both
    // directions are checked with the same value.
    object_method(view, S("setfindflags"), reinterpret_cast<void *>(static_cast<uintptr_t>(0x2)));
    unsigned long flags = 0;
    object_method(view, S("getfindflags"), &flags);
    EXPECT_EQ(flags, 0x2ul);
}

TEST_F(GuiPatcherFind, TheOneSubpatcherWithMatchesOpensSearchingTheSameText)
{
    search("tracker");
    ASSERT_EQ(label2(), "(2 in a subpatcher)");
    method m = object_method_direct_getmethod(view, S("findresults2clicked"));
    ASSERT_NE(m, nullptr);
    // The two doubles need the method's exact signature, so it is looked up and called directly;
    // object_method would not pass them as doubles.
    reinterpret_cast<void (*)(object *, double, double)>(m)(view, 10.0, 10.0);
    long index = 0;
    jpatcher *sub = object_subpatcher(jpatcher_getboxfromid(p, S("S1")), &index, nullptr);
    ASSERT_NE(sub, nullptr);
    // The jump must already have opened the window, since the first view is asked for here and
    // none is created by the test.
    object *subview = jpatcher_get_firstview(reinterpret_cast<object *>(sub));
    ASSERT_NE(subview, nullptr);
    EXPECT_EQ(object_attr_getlong(subview, S("locked")), 0);
    EXPECT_EQ(static_cast<long>(reinterpret_cast<intptr_t>(object_method(subview, S("find_active")))), 1);
}
