// What the widgets paint alike, drawn into image surfaces: the border and focus frame
// of square corners give, pixel for pixel, what stroking their rectangles gives, at
// the sizes of the widgets and under the zooms of a view (where the box lies across
// pixel edges, a corner pixel may differ by one level of 255), opaque or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bundles/vellwidgets/vellutils.h"
#include "ruv/jgraphics.h"
#include "vellboxes_support.h"

namespace {

using namespace velltest;
using paintborders_fn = void (*)(vellutils_common *, t_jgraphics *, rect *, jrgba *, double);

struct Frame {
    double width, height;
    double scale, shift;  // the view's zoom and where the box lies within a pixel
    char focus;
    bool exact;  // on whole or half pixels: every pixel the same
};

// The bundle is loaded by making one of its boxes; its border routine is then found
// among its exports.
class VellBorders : public VellBoxes, public ::testing::WithParamInterface<Frame> {
protected:
    paintborders_fn borders()
    {
        EXPECT_NE(make("vell.toggle", "0 0 15 15"), nullptr);
        return vell_exported<paintborders_fn>("vellutils_common_paintborders");
    }
};

// A surface a little larger than the zoomed box, white, with the box's drawing set up.
t_jsurface *surface_for(const Frame &f)
{
    const long w = static_cast<long>(f.width * f.scale) + 4, h = static_cast<long>(f.height * f.scale) + 4;
    return jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
}

void prepare(t_jgraphics *g, const Frame &f)
{
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_paint(g);
    jgraphics_translate(g, f.shift, f.shift);
    jgraphics_scale(g, f.scale, f.scale);
}

void stroke(t_jgraphics *g, double x, double y, double w, double h, const jrgba &c)
{
    jgraphics_set_source_jrgba(g, const_cast<jrgba *>(&c));
    jgraphics_set_line_width(g, 1);
    jgraphics_rectangle_rounded(g, x, y, w, h, 0, 0);
    jgraphics_stroke(g);
}

std::vector<jrgba> pixels(t_jsurface *s)
{
    std::vector<jrgba> out;
    const long w = jgraphics_image_surface_get_width(s), h = jgraphics_image_surface_get_height(s);
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) {
            jrgba c{};
            jgraphics_image_surface_get_pixel(s, x, y, &c);
            out.push_back(c);
        }
    return out;
}

TEST_P(VellBorders, SquareCornersGiveTheStrokedPixels)
{
    const Frame f = GetParam();
    const paintborders_fn paintborders = borders();
    ASSERT_NE(paintborders, nullptr);
    vellutils_common c{};
    c.hasfocus = f.focus;
    c.focusbordercolor = jrgba{0.2, 0.4, 0.9, 0.6};  // a translucent frame blends alike
    jrgba border{0.1, 0.1, 0.1, 1};
    rect r{0, 0, f.width, f.height};

    t_jsurface *ours = surface_for(f);
    t_jgraphics *g = jgraphics_create(ours);
    prepare(g, f);
    paintborders(&c, g, &r, &border, 0);
    jgraphics_destroy(g);

    t_jsurface *stroked = surface_for(f);
    g = jgraphics_create(stroked);
    prepare(g, f);
    if (f.focus) stroke(g, 0.5, 0.5, f.width - 1, f.height - 1, c.focusbordercolor);
    stroke(g, 1.5, 1.5, f.width - 3, f.height - 3, border);
    jgraphics_destroy(g);

    const std::vector<jrgba> a = pixels(ours), b = pixels(stroked);
    ASSERT_EQ(a.size(), b.size());
    const long w = jgraphics_image_surface_get_width(ours);
    long differing = 0, off_by_more = 0;
    std::string first;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = std::max({std::fabs(a[i].red - b[i].red), std::fabs(a[i].green - b[i].green),
                                   std::fabs(a[i].blue - b[i].blue), std::fabs(a[i].alpha - b[i].alpha)});
        if (d == 0) continue;
        if (d > 1.5 / 255) ++off_by_more;
        if (!differing++) first = std::to_string(i % w) + ", " + std::to_string(i / w);
    }
    const std::string where = std::to_string(f.width) + " x " + std::to_string(f.height) + " at zoom " +
                              std::to_string(f.scale) + ", first at " + first;
    if (f.exact) {
        EXPECT_EQ(differing, 0) << where;
    }
    EXPECT_LE(differing, 2) << where;
    EXPECT_EQ(off_by_more, 0) << where;
    // The border is there at all (boxes too small for it have none): its left edge is
    // dark.
    if (f.width < 6) {
        jgraphics_surface_destroy(ours);
        jgraphics_surface_destroy(stroked);
        return;
    }
    jrgba edge{};
    jgraphics_image_surface_get_pixel(ours, static_cast<long>(f.shift + 1.5 * f.scale),
                                      static_cast<long>(f.shift + f.height * f.scale / 2), &edge);
    EXPECT_LT(edge.red, 0.9);
    jgraphics_surface_destroy(ours);
    jgraphics_surface_destroy(stroked);
}

INSTANTIATE_TEST_SUITE_P(
    SizesZoomsAndFocus, VellBorders,
    ::testing::Values(Frame{15, 15, 1, 0, 0, true}, Frame{15, 15, 1, 0, 1, true},
                      Frame{44, 15, 1, 0, 1, true}, Frame{39, 95, 1, 0, 1, true}, Frame{6, 6, 1, 0, 1, true},
                      Frame{4, 4, 1, 0, 0, true}, Frame{3, 3, 1, 0, 1, true}, Frame{15, 15, 1.5, 0, 1, true},
                      Frame{44, 15, 2, 0, 1, true}, Frame{15, 15, 1, 0.5, 1, true},
                      Frame{17.5, 15.25, 1, 0, 1, true}, Frame{15, 15, 1.25, 0.3, 1, false},
                      Frame{44, 15, 0.75, 0.6, 0, false}, Frame{39, 95, 1.1, 0.37, 1, false}));

// A context stretched more one way than the other strokes as before.
TEST_F(VellBorders, AnUnevenZoomStillGivesTheStrokedPixels)
{
    const paintborders_fn paintborders = borders();
    ASSERT_NE(paintborders, nullptr);
    vellutils_common c{};
    jrgba border{0.1, 0.1, 0.1, 1};
    rect r{0, 0, 15, 15};
    t_jsurface *ours = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 40, 30);
    t_jsurface *stroked = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 40, 30);
    for (t_jsurface *s : {ours, stroked}) {
        t_jgraphics *g = jgraphics_create(s);
        jgraphics_scale(g, 2, 1.3);
        if (s == ours)
            paintborders(&c, g, &r, &border, 0);
        else
            stroke(g, 1.5, 1.5, 12, 12, border);
        jgraphics_destroy(g);
    }
    const std::vector<jrgba> a = pixels(ours), b = pixels(stroked);
    long differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].red != b[i].red || a[i].alpha != b[i].alpha) ++differing;
    EXPECT_EQ(differing, 0);
    jgraphics_surface_destroy(ours);
    jgraphics_surface_destroy(stroked);
}

}  // namespace
