// Patchers showing themselves under the launcher's private X server: documents the
// loader opens to be seen get a view and hidden loads none, a subpatcher saved open
// shows itself, "vis", "front", "makeview" and "select", the view lookups, and the
// size rules boxes read before the first showing take once shown.
#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/loader.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// A null view counts as not shown, so lookup results can be passed in directly. For the same
// reason EXPECT_FALSE(shown(v)) proves nothing about a null v, so assert that v is non-null first.
bool shown(object *view)
{
    return view && object_attr_getlong(view, S("visible")) != 0;
}

class GuiPatcherShow : public PatcherTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from here, so neither the base SetUp nor the test body runs without a
        // display. GoogleTest still calls TearDown after a skip.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
    }
    // Opens a fixture the way the loader does, shown or hidden.
    jpatcher *open(const char *file, bool hidden)
    {
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        const std::string full = std::string(RUV_FIXTURES_DIR "/view/") + file;
        if (path_frompathname(full.c_str(), &path, name) != 0) return nullptr;
        // The hidden case needs the lower-level call because that is where LOWLOAD_INVISIBLE can
        // be passed. Either way the result is an untyped pointer, and the cast below checks
        // nothing, so a fixture must hold a patcher document.
        void *doc =
            hidden ? lowload_type(name, path, RUV_FOURCC('J', 'S', 'O', 'N'), 0, nullptr, LOWLOAD_INVISIBLE)
                   : fileload(name, path);
        return static_cast<jpatcher *>(doc);
    }
};

}  // namespace

TEST_F(GuiPatcherShow, DocumentsOpenedToBeSeenGetAViewAndHiddenLoadsNone)
{
    jpatcher *seen = open("layers.json", false);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(jpatcher_getviewcount(seen), 1);
    EXPECT_TRUE(shown(jpatcher_getnthview(seen, 0)));
    // Flag 1 limits the lookup to a visible view, so here it must find the same view as index 0.
    EXPECT_EQ(jpatcher_getview(seen, 1), jpatcher_getnthview(seen, 0));

    jpatcher *hidden = open("layers.json", true);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(jpatcher_getviewcount(hidden), 0);
    EXPECT_EQ(jpatcher_getview(hidden, 0), nullptr);
    object_free(seen);
    object_free(hidden);
}

TEST_F(GuiPatcherShow, BoxesReadBeforeTheFirstShowingTakeTheirSizeRulesOnceShown)
{
    // Dragging an edge past the opposite one asks for a negative width: a shown box
    // keeps its least size instead, whether its document opened seen or was shown later.
    for (const bool hidden : {false, true}) {
        // Each pass loads a fresh copy, so the rectangle set in the first pass can't affect the
        // second.
        jpatcher *p = open("layers.json", hidden);
        ASSERT_NE(p, nullptr);
        if (hidden) {
            ASSERT_NE(jpatcher_vis(p), nullptr);
        }
        object *box = jpatcher_getboxfromid(p, S("obj-2"));
        ASSERT_NE(box, nullptr);
        // The left edge is at 182 and the width is -102, so the right edge is asked to be at 182 -
        // 102 = 80. The box should come back with x still 182 and width 10, which puts its right
        // edge at 192.
        rect asked{182, 40, -102, 20};
        jbox_set_patching_rect(box, &asked);
        rect r{};
        jbox_get_patching_rect(box, &r);
        EXPECT_DOUBLE_EQ(r.width, 10) << (hidden ? "shown after a hidden load" : "opened seen");
        EXPECT_DOUBLE_EQ(r.x, 182);
        object_free(p);
    }
}

TEST_F(GuiPatcherShow, ASubpatcherSavedOpenShowsItselfAndLookupsClimbToItsParent)
{
    jpatcher *p = open("open_sub.json", true);
    ASSERT_NE(p, nullptr);
    object *holder = jpatcher_getboxfromid(p, S("obj-1"));
    // The number selects which of the holder's subpatchers is returned: 0 is the one saved open, 1
    // the one saved closed. The checks below depend on that order in the fixture.
    auto *open_sub = static_cast<jpatcher *>(object_method(holder, S("subpatcher"), 0L, nullptr));
    auto *closed_sub = static_cast<jpatcher *>(object_method(holder, S("subpatcher"), 1L, nullptr));
    ASSERT_TRUE(open_sub && closed_sub);
    EXPECT_EQ(jpatcher_getviewcount(open_sub), 1) << "saved visible";
    EXPECT_TRUE(shown(jpatcher_getnthview(open_sub, 0)));
    EXPECT_EQ(jpatcher_getviewcount(closed_sub), 0);
    EXPECT_EQ(jpatcher_getviewcount(p), 0) << "the hidden document itself stays hidden";

    // A hidden subpatcher asks its parent for a visible view only with flag 4.
    EXPECT_EQ(jpatcher_getview(closed_sub, 1 | 4), nullptr);
    object *top = jpatcher_vis(p);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(shown(top));
    EXPECT_EQ(jpatcher_getview(closed_sub, 1), nullptr);
    EXPECT_EQ(jpatcher_getview(closed_sub, 1 | 4), top);
    EXPECT_EQ(jpatcher_getview(p, 2), top) << "a window view has a frame";
    // This gives the closed subpatcher a view of its own. It counts as view 0, yet flag 2, which
    // asks for a view with a frame, passes over it.
    object *boxview = jpatcher_getboxview(closed_sub);
    ASSERT_NE(boxview, nullptr);
    EXPECT_EQ(jpatcher_getview(closed_sub, 2), nullptr) << "a box's view has none";
    EXPECT_EQ(jpatcher_getnthview(closed_sub, 0), boxview);
    // The box view goes first, while the patcher it belongs to still exists.
    object_free(boxview);
    object_free(p);
}

TEST_F(GuiPatcherShow, FrontShowsLaterAndMakeviewAddsAView)
{
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(p, nullptr);
    object_method(p, S("front"));
    EXPECT_EQ(jpatcher_getviewcount(p), 0) << "front waits for the low-priority queue";
    // Runs the event loop for at most 50 turns and stops at the first view. If "front" never shows
    // anything, the assertion below fails instead of the test hanging.
    for (int i = 0; i < 50 && jpatcher_getviewcount(p) == 0; ++i) ruvapplication_runfor(10);
    ASSERT_EQ(jpatcher_getviewcount(p), 1);
    EXPECT_TRUE(shown(jpatcher_getnthview(p, 0)));

    auto *made = static_cast<object *>(object_method(p, S("makeview"), nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(jpatcher_getviewcount(p), 2);
    EXPECT_FALSE(shown(made)) << "a view is made hidden";
    EXPECT_EQ(jpatcher_getnthview(p, 1), made);
    object_free(p);
    // The pointer is stale by now, so it may only be handed to object_isnogood and must not be
    // sent messages.
    EXPECT_TRUE(object_isnogood(made)) << "a patcher frees its views";
}

TEST_F(GuiPatcherShow, OneWindowViewPerShowingAndClosingTheLastViewFreesThePatcher)
{
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(p, nullptr);
    object *first = jpatcher_vis(p);
    EXPECT_EQ(jpatcher_vis(p), first) << "showing twice makes no second window view";
    EXPECT_EQ(jpatcher_getviewcount(p), 1);
    EXPECT_EQ(object_attr_getlong(first, S("viewownswindow")), 1);
    object *holder = nullptr;
    object_method(first, S("getholder"), &holder);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(object_classname(holder), S("jwind"));

    // Starts at -1 so that an "okclose" that writes nothing can't pass for 0. The second call
    // starts from that 0, so it has to write the 3 itself.
    short answer = -1;
    object_method(first, S("okclose"), nullptr, &answer);
    EXPECT_EQ(answer, 0) << "the only window view asks";
    auto *second = static_cast<object *>(object_method(p, S("makeview"), nullptr));
    ASSERT_NE(second, nullptr);
    // The count includes the second view although nothing has shown it.
    EXPECT_EQ(object_attr_getlong(p, S("numwindowviews")), 2);
    object_method(first, S("okclose"), nullptr, &answer);
    EXPECT_EQ(answer, 3) << "with two window views one may close without asking";

    object_method(second, S("close"));
    EXPECT_TRUE(object_isnogood(second));
    EXPECT_FALSE(object_isnogood(p)) << "another view is left";
    // This close also frees the patcher, so the test ends without object_free(p); calling it would
    // free p twice.
    object_method(first, S("close"));
    EXPECT_TRUE(object_isnogood(p)) << "closing the last view frees the patcher";
}

TEST_F(GuiPatcherShow, SelectGivesTheShownCanvasTheKeyboardFocus)
{
    jpatcher *patchers[2] = {};
    PatcherComponent *canvases[2] = {};
    for (int i = 0; i < 2; ++i) {
        patchers[i] = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patchers[i], nullptr);
        object *view = jpatcher_vis(patchers[i]);
        ASSERT_TRUE(shown(view));
        // The view writes its canvas through the pointer argument. The test only borrows the
        // canvas and doesn't use it after the patchers are freed.
        object_method(view, S("patchercomponent"), &canvases[i]);
        ASSERT_NE(canvases[i], nullptr);
        // Windows appear asynchronously under X, so each canvas is waited for before any focus is
        // asked for.
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return canvases[i]->isShowing(); }));
    }
    // The other window has the focus; "select" takes it to this patcher's canvas.
    canvases[1]->grabKeyboardFocus();
    // Waiting here proves the focus really is in the second window, so the last check can't pass
    // just because the first canvas had it from the start.
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return canvases[1]->hasKeyboardFocus(true); }));
    object_method(patchers[0], S("select"));
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return canvases[0]->hasKeyboardFocus(true); }));
    for (jpatcher *p : patchers) object_free(p);
}
