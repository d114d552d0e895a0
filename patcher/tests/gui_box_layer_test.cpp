// Box layers in image surfaces under the launcher's private X server: a layer is
// drawn only when invalid or resized, its image size follows the zoom (at most 4),
// it paints unscaled or scaled into the view's current drawing context, each view
// keeps its own, and missing arguments change nothing.
#include <cmath>

#include "gui_display.h"
#include "patcher/boxes/box_layer.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jboxlayer.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// The caller owns the returned view and must free it with object_free. These tests free each view
// before the patcher it shows.
object *new_view(jpatcher *p)
{
    atom av[2];
    atom_setobj(av, p);
    atom_setsym(av + 1, S(""));
    return static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
}

// Draws the layer red if start asks for it; answers whether it did.
bool draw_red(object *box, object *view, double w, double h)
{
    // jbox_start_layer answers null both when the cached image is still good and when it refuses
    // its arguments, so false here means no drawing happened, not why. jbox_end_layer must follow
    // a start that gave a context; without one it answers -1.
    t_jgraphics *g = jbox_start_layer(box, view, S("test"), w, h);
    if (!g) return false;
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_paint(g);
    jbox_end_layer(box, view, S("test"));
    return true;
}

// Reads the width in pixels of the cached image, which grows with the zoom, not the width in
// canvas units. A result of 0 stands both for no layer of this name and for a layer that has no
// image yet.
long image_width(object *box, object *view)
{
    auto *layer = reinterpret_cast<boxlayer *>(jbox_get_layer(box, view, S("test")));
    return layer && layer->image ? jgraphics_image_surface_get_width(layer->image) : 0;
}

class GuiBoxLayer : public PatcherTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, before the objects are made. GoogleTest still
        // calls TearDown, which is why the members start as null and are tested before they are
        // freed.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        box = make_box(p, R"({"ruvclass": "testbox", "inner": "tracker", "patching_rect": [0, 0, 100, 20]})");
        view = new_view(p);
    }
    void TearDown() override
    {
        if (view) object_free(view);
        if (p) object_free(p);
        PatcherTest::TearDown();
    }
    jpatcher *p = nullptr;
    object *box = nullptr;
    object *view = nullptr;
};

}  // namespace

TEST_F(GuiBoxLayer, ALayerIsDrawnOnlyWhenInvalidOrResized)
{
    ASSERT_TRUE(box && view);
    EXPECT_TRUE(draw_red(box, view, 0, 0)) << "a new layer is invalid";
    EXPECT_EQ(image_width(box, view), 100) << "width 0 is the box's own";
    // The layer was made with 0 by 0, which took the box's own 100 by 20. Asking for 100 by 20
    // outright is therefore the same size and must not redraw.
    EXPECT_FALSE(draw_red(box, view, 100, 20)) << "the cached image is still good";
    EXPECT_TRUE(draw_red(box, view, 50, 20)) << "a new size redraws";
    EXPECT_EQ(jbox_invalidate_layer(box, view, S("test")), 0);
    EXPECT_TRUE(draw_red(box, view, 50, 20));
    EXPECT_EQ(jbox_invalidate_layer(box, view, S("absent")), -1);

    // Painting blits the cached image into the view's current context.
    t_jsurface *target = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 80, 40);
    t_jgraphics *g = jgraphics_create(target);
    EXPECT_EQ(jbox_paint_layer(box, view, S("test"), 10, 5), -1) << "no current context outside a paint";
    patcherview_set_jgraphics(view, g);
    EXPECT_EQ(jbox_paint_layer(box, view, S("test"), 10, 5), 0);
    patcherview_set_jgraphics(view, nullptr);
    jgraphics_destroy(g);
    jrgba in{}, out{};
    // The layer was last drawn 50 by 20 and is painted at (10, 5), so it covers x from 10 to 59
    // and y from 5 to 24. Pixel (12, 8) lies inside it and pixel (5, 8) lies to its left.
    jgraphics_image_surface_get_pixel(target, 12, 8, &in);
    jgraphics_image_surface_get_pixel(target, 5, 8, &out);
    EXPECT_GT(in.red, 0.9);
    EXPECT_LT(out.alpha, 0.1);
    jgraphics_surface_destroy(target);
}

TEST_F(GuiBoxLayer, ImagesFollowTheZoomUpToFourAndEachViewKeepsItsOwn)
{
    ASSERT_TRUE(box && view);
    object *other = new_view(p);
    struct Case {
        double zoom;
        long width;
    };
    // Zooms 4 and 8 both give an image 400 pixels wide, yet the step to 8 must redraw too. The
    // width of the image is thus not enough to decide whether a layer is still good.
    for (const Case &k : {Case{1, 100}, Case{2, 200}, Case{4, 400}, Case{8, 400}}) {
        object_attr_setfloat(view, S("zoomfactor"), k.zoom);
        EXPECT_TRUE(draw_red(box, view, 100, 20)) << k.zoom << ": a new size";
        EXPECT_EQ(image_width(box, view), k.width) << k.zoom;
    }
    EXPECT_TRUE(draw_red(box, other, 100, 20)) << "the other view draws its own";
    EXPECT_EQ(image_width(box, other), 100);

    // At zoom 8 the 400-pixel image is painted into 100 canvas units.
    t_jsurface *target = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 300, 40);
    t_jgraphics *g = jgraphics_create(target);
    jgraphics_scale(g, 2, 2);
    patcherview_set_jgraphics(view, g);
    EXPECT_EQ(jbox_paint_layer(box, view, S("test"), 0, 0), 0);
    patcherview_set_jgraphics(view, nullptr);
    jgraphics_destroy(g);
    jrgba inside{}, beyond{};
    jgraphics_image_surface_get_pixel(target, 190, 10, &inside);
    jgraphics_image_surface_get_pixel(target, 210, 10, &beyond);
    EXPECT_GT(inside.red, 0.9);
    EXPECT_LT(beyond.alpha, 0.1) << "100 units at a scale of 2 end at pixel 200";
    jgraphics_surface_destroy(target);

    // Without a view every view of the patcher hears it.
    EXPECT_EQ(jbox_invalidate_layer(box, nullptr, S("test")), 0);
    // Both calls ask for the sizes these layers were last drawn at, so they would answer false had
    // the invalidation not reached both views.
    EXPECT_TRUE(draw_red(box, other, 100, 20));
    EXPECT_TRUE(draw_red(box, view, 100, 20));
    EXPECT_EQ(jbox_remove_layer(box, other, S("test")), 0);
    EXPECT_EQ(jbox_remove_layer(box, other, S("test")), -1);
    object_free(other);
}

TEST_F(GuiBoxLayer, MissingArgumentsAndSizesThatAreNotPositiveChangeNothing)
{
    ASSERT_TRUE(box && view);
    EXPECT_EQ(jbox_get_layer(nullptr, view, S("test")), nullptr);
    EXPECT_EQ(jbox_get_layer(box, nullptr, S("test")), nullptr);
    EXPECT_EQ(jbox_get_layer(box, view, nullptr), nullptr);
    // A negative size is refused, whereas 0 stands for the box's own size. NaN needs a check of
    // its own kind, because it compares false with every number and slips through a plain test for
    // less than zero.
    EXPECT_EQ(jbox_start_layer(box, view, S("test"), -5, 20), nullptr);
    EXPECT_EQ(jbox_start_layer(box, view, S("test"), std::nan(""), 20), nullptr);
    EXPECT_EQ(jbox_end_layer(box, view, S("test")), -1) << "nothing was started";
    EXPECT_EQ(jbox_end_layer(nullptr, view, S("test")), -1);
    EXPECT_EQ(jbox_paint_layer(box, view, S("test"), 0, 0), -1) << "no image yet";
    EXPECT_EQ(jbox_invalidate_layer(nullptr, view, S("test")), -1);
    EXPECT_EQ(jbox_remove_layer(box, view, nullptr), -1);
}
