// Box components on a canvas under the launcher's private X server: size and margin
// by zoom, opacity and image buffering with their bounds, focus by lock state,
// contained components, selection as the view reports it, and rectangles that are
// not numbers.
#include <cmath>
#include <limits>

#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Checks how a box's component follows its box and its view, with a fresh unlocked patcher, one
// view and that view's canvas for each test. A box is made from JSON in the patcher, and the
// canvas then hands back the component it keeps for it. The tests change the box, the view or the
// zoom and read the result from the component, so they rely on changes reaching a live component.
// The view is freed before the patcher it shows.
class GuiBoxComponent : public PatcherTest {
protected:
    void SetUp() override
    {
        // The skip returns from here before anything is made, yet GoogleTest still runs TearDown,
        // so the pointers must keep their null defaults.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        object_attr_setlong(p, S("locked"), 0);
        atom av[2];
        atom_setobj(av, p);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        object_method(view, S("patchercomponent"), &canvas);
    }
    void TearDown() override
    {
        if (view) object_free(view);
        if (p) object_free(p);
        PatcherTest::TearDown();
    }
    // Returns null when the box was not made or there is no canvas, so callers assert on the
    // result before using it.
    BoxComponent *add(const char *json)
    {
        object *b = make_box(p, json);
        return b && canvas ? canvas->boxComponentFromBox(b) : nullptr;
    }
    jpatcher *p = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
};

}  // namespace

TEST_F(GuiBoxComponent, TheComponentIsTheBoxAndItsMarginAtEveryZoom)
{
    BoxComponent *c =
        add(R"({"ruvclass": "testbox", "inner": "tracker", "patching_rect": [10, 20, 100, 20]})");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getType(), S("box"));
    EXPECT_TRUE(static_cast<bool>(c->getProperties()["BoxComponent"]));
    struct Case {
        double zoom;
        int margin, width, height;
    };
    // The 7 unit margin is scaled and rounded up for the screen, 3.5 to 4 at zoom 0.5. The size
    // scales the unrounded sum instead: (100 + 2 * 7) * 0.5 is 57, where adding two rounded
    // margins would give 58.
    for (const Case &k :
         {Case{1, 7, 114, 34}, Case{2, 14, 228, 68}, Case{0.5, 4, 57, 17}, Case{1.5, 11, 171, 51}}) {
        ASSERT_TRUE(canvas->ZoomTo(k.zoom));
        EXPECT_EQ(c->getMarginForScreen(), k.margin) << k.zoom;
        EXPECT_EQ(c->getWidth(), k.width) << k.zoom;
        EXPECT_EQ(c->getHeight(), k.height) << k.zoom;
    }
}

TEST_F(GuiBoxComponent, OpaqueAndBufferedAsTheBoxAsksWithinTheirBounds)
{
    BoxComponent *plain =
        add(R"({"ruvclass": "testbox", "inner": "tracker", "patching_rect": [0, 0, 100, 20]})");
    BoxComponent *opaque =
        add(R"({"ruvclass": "testbox", "inner": "tracker", "patching_rect": [0, 40, 100, 20]})");
    BoxComponent *panel =
        add(R"({"ruvclass": "testbox", "inner": "tracker", "patching_rect": [0, 80, 5000, 5000]})");
    ASSERT_TRUE(plain && opaque && panel);
    // Set after the component exists, so the change has to travel from the box to a component
    // already on the canvas.
    object_attr_setlong(opaque->getBox(), S("opaque"), 1);
    EXPECT_FALSE(plain->isOpaque());
    EXPECT_TRUE(opaque->isOpaque());
    struct Case {
        double zoom;
        bool plain_buffered, panel_buffered;
    };
    // The panel at zoom 4 would need a 20,000 by 20,000 image: it paints directly.
    for (const Case &k : {Case{1, true, false}, Case{0.5, true, true}, Case{4, true, false},
                          Case{5, false, false}, Case{1, true, false}}) {
        // The zooms run in this order on the same components, so the last step back to 1 shows
        // that a buffer dropped at zoom 5 is made again.
        ASSERT_TRUE(canvas->ZoomTo(k.zoom));
        EXPECT_EQ(plain->getCachedComponentImage() != nullptr, k.plain_buffered) << k.zoom;
        EXPECT_EQ(panel->getCachedComponentImage() != nullptr, k.panel_buffered) << k.zoom;
    }
    // The zoom is 1 again, where this box was buffered a moment ago, so a missing image can only
    // come from the attribute.
    object_attr_setlong(plain->getBox(), S("useimagebuffer"), 0);
    EXPECT_EQ(plain->getCachedComponentImage(), nullptr);

    // A view made later reads the box's bytes when it makes the components.
    atom av[2];
    atom_setobj(av, p);
    atom_setsym(av + 1, S(""));
    auto *second = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    PatcherComponent *other = nullptr;
    object_method(second, S("patchercomponent"), &other);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->boxComponentFromBox(opaque->getBox())->isOpaque());
    EXPECT_EQ(other->boxComponentFromBox(plain->getBox())->getCachedComponentImage(), nullptr);
    // No fixture member holds this view, so it is freed here, while the patcher is still alive.
    object_free(second);
}

TEST_F(GuiBoxComponent, FocusAndContainedClicksFollowTheLock)
{
    BoxComponent *c = add(R"({"ruvclass": "testbox", "inner": "tracker", "patching_rect": [0, 0, 100, 20]})");
    ASSERT_NE(c, nullptr);
    juce::Component inside;
    inside.setInterceptsMouseClicks(true, true);
    c->setContainedComponent(&inside);
    EXPECT_EQ(inside.getParentComponent(), c);
    // At zoom 1 the component is 114 by 34, which leaves 100 by 20 at (7, 7), the box's own size.
    EXPECT_EQ(inside.getBounds(), c->getLocalBounds().reduced(7)) << "inside the margin";
    // Both start as true, so a false below must have been written by the call.
    bool self = true, children = true;
    inside.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children) << "an unlocked view edits the box, not what it holds";
    EXPECT_TRUE(c->getWantsKeyboardFocus());

    object_attr_setlong(view, S("locked"), 1);
    inside.getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self && children) << "locked, the contained component takes its clicks again";
    EXPECT_EQ(c->getWantsKeyboardFocus(), reinterpret_cast<jbox *>(c->getBox())->canhilite != 0);
    c->forgetContainedComponent();
    EXPECT_EQ(c->getContainedComponent(), nullptr);
    // The contained component lives on the stack, so it is taken out of its parent before it goes
    // out of scope.
    c->removeChildComponent(&inside);
}

TEST_F(GuiBoxComponent, SelectionAsTheViewReportsIt)
{
    BoxComponent *c = add(R"({"ruvclass": "testbox", "inner": "tracker", "patching_rect": [0, 0, 100, 20]})");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(jbox_is_selected_in_view(c->getBox(), view), 0);
    atom a;
    atom_setobj(&a, c->getBox());
    object_attr_setvalueof(view, S("selectedboxes"), 1, &a);
    EXPECT_EQ(jbox_is_selected_in_view(c->getBox(), view), 1);
    // The box is still selected in the view here; without a view to ask about, the answer is 0.
    EXPECT_EQ(jbox_is_selected_in_view(c->getBox(), nullptr), 0);
    object_attr_setlong(view, S("locked"), 1);
    EXPECT_EQ(jbox_is_selected_in_view(c->getBox(), view), 0) << "a locked view selects nothing";
}

TEST_F(GuiBoxComponent, RectanglesThatAreNotNumbersNeverReachTheToolkit)
{
    BoxComponent *c = add(R"({"ruvclass": "testbox", "inner": "tracker", "patching_rect": [0, 0, 100, 20]})");
    ASSERT_NE(c, nullptr);
    auto *b = reinterpret_cast<jbox *>(c->getBox());
    b->patching_rect.x = std::numeric_limits<double>::quiet_NaN();
    b->patching_rect.width = std::numeric_limits<double>::infinity();
    c->notify_rect();
    // One bad field replaces the whole rectangle: y and height were valid, yet they change too.
    // The position becomes 32768 and the size 0, and the margin of 7 on each side then gives 32768
    // - 7 and 14.
    EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(32768 - 7, 32768 - 7, 14, 14));
    b->patching_rect = {0, 0, 100, 20};
    c->notify_rect();
    // A good rectangle afterwards takes effect as usual, 100 + 2 * 7, so the fallback leaves
    // nothing behind.
    EXPECT_EQ(c->getWidth(), 114);
}
