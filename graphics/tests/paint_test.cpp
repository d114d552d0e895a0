// Painting: fills and strokes with alpha, gradients and image sources fixed to the
// user coordinates they were set in, dashes, clips, groups, the shared checkerboard,
// and the fast whole-pixel operations; read back from small surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ruv/sysservices.h"
#include "surface_pixels.h"

namespace {

using namespace ruvtest;

TEST(Fill, AlphaAppliesToOneFillOnly)
{
    Canvas c;
    jgraphics_set_source_rgba(c.g, 1, 0, 0, 1);
    jgraphics_rectangle(c.g, 0, 0, 5, 5);
    jgraphics_fill_with_alpha(c.g, 0.5);
    jgraphics_rectangle(c.g, 10, 0, 5, 5);
    jgraphics_fill(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 2, 2, {128, 255, 0, 0}));
    EXPECT_TRUE(pixel_near(c.surface, 12, 2, kRed));
    // fill cleared the path; the preserve form keeps it.
    jgraphics_set_source_rgb(c.g, 0, 0, 1);
    jgraphics_rectangle(c.g, 0, 10, 5, 5);
    jgraphics_fill_preserve(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 12, 2, kRed));
    jgraphics_translate(c.g, 10, 0);
    jgraphics_fill(c.g);  // the kept path does not move with the matrix
    EXPECT_TRUE(pixel_near(c.surface, 12, 12, kClear));
    EXPECT_TRUE(pixel_near(c.surface, 2, 12, kBlue));
}

TEST(Fill, PaintCoversTheClip)
{
    Canvas c;
    jgraphics_set_source_rgb(c.g, 0, 1, 0);
    jgraphics_save(c.g);
    // The two corners map to (0.7, 0.7) and (11.3, 11.3): the clip is (0, 0, 10, 10).
    jgraphics_clip(c.g, 0.7, 0.7, 10.6, 10.6);
    jgraphics_paint_with_alpha(c.g, 0.5);
    EXPECT_TRUE(pixel_near(c.surface, 0, 0, {128, 0, 255, 0}));
    EXPECT_TRUE(pixel_near(c.surface, 9, 9, {128, 0, 255, 0}));
    EXPECT_TRUE(pixel_near(c.surface, 10, 10, kClear));
    EXPECT_TRUE(pixel_near(c.surface, 10, 0, kClear));
    jgraphics_restore(c.g);
    jgraphics_paint(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 15, 15, kGreen));
}

// Upright rectangles are filled as rectangles, other shapes as paths: a rectangle must
// come out as the same rectangle laid out as a general path (one more point on its top
// edge) does, at fractions of pixels, scaled, mirrored and with the corners given in
// any order.
TEST(Fill, RectanglesComeOutAsTheSameShapeFilledAsAPath)
{
    struct Case {
        const char *name;
        double x, y, w, h, sx, sy;
    };
    const Case cases[] = {
        {"whole pixels", 2, 3, 10, 6, 1, 1},
        {"fractions", 2.3, 3.6, 10.2, 5.7, 1, 1},
        {"negative size", 14.4, 11.2, -9.3, -6.1, 1, 1},
        {"zoomed out", 9.3, 13.8, 41.1, 22.7, 0.25, 0.25},
        {"zoomed in", 1.1, 2.3, 7.4, 4.9, 2.5, 1.5},
        {"mirrored", -18.2, 3.1, 11.5, 6.4, -1, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Canvas rectangle(30, 30), path(30, 30);
        for (Canvas *c : {&rectangle, &path}) {
            jgraphics_set_source_rgba(c->g, 0.2, 0.6, 0.9, 0.8);
            jgraphics_scale(c->g, k.sx, k.sy);
        }
        jgraphics_rectangle(rectangle.g, k.x, k.y, k.w, k.h);
        jgraphics_fill(rectangle.g);
        const double left = std::min(k.x, k.x + k.w), right = std::max(k.x, k.x + k.w);
        const double top = std::min(k.y, k.y + k.h), bottom = std::max(k.y, k.y + k.h);
        jgraphics_move_to(path.g, left, top);
        jgraphics_line_to(path.g, (left + right) / 2, top);
        jgraphics_line_to(path.g, right, top);
        jgraphics_line_to(path.g, right, bottom);
        jgraphics_line_to(path.g, left, bottom);
        jgraphics_close_path(path.g);
        jgraphics_fill(path.g);
        // Edge pixels may round a level apart: compared as stored, premultiplied.
        const juce::Image::BitmapData got(rectangle.surface->image, juce::Image::BitmapData::readOnly),
            want(path.surface->image, juce::Image::BitmapData::readOnly);
        int inked = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const auto *p = reinterpret_cast<const juce::PixelARGB *>(got.getPixelPointer(x, y));
                const auto *q = reinterpret_cast<const juce::PixelARGB *>(want.getPixelPointer(x, y));
                if (q->getAlpha() > 0) ++inked;
                EXPECT_TRUE(std::abs(p->getAlpha() - q->getAlpha()) <= 2 &&
                            std::abs(p->getRed() - q->getRed()) <= 2 &&
                            std::abs(p->getGreen() - q->getGreen()) <= 2 &&
                            std::abs(p->getBlue() - q->getBlue()) <= 2)
                    << "at (" << x << ", " << y << ")";
            }
        EXPECT_GT(inked, 0) << "the shape is in sight";
    }
}

// A kept path filled where it is comes out as appending it and filling does: under the
// user matrix (translated, scaled, mirrored) and with either fill rule; the context's
// own path is left for its next fill.
TEST(Fill, AKeptPathFillsAsAppendingItAndFillingDoes)
{
    struct Case {
        const char *name;
        double tx, ty, sx, sy;
        long rule;
    };
    const Case cases[] = {
        {"as made", 0, 0, 1, 1, JGRAPHICS_FILL_RULE_WINDING},
        {"moved and zoomed", 3.5, 1.25, 1.5, 2, JGRAPHICS_FILL_RULE_WINDING},
        {"mirrored", 30, 0, -1, 1, JGRAPHICS_FILL_RULE_WINDING},
        {"even-odd", 0.5, 0.5, 1, 1, JGRAPHICS_FILL_RULE_EVEN_ODD},
    };
    // Two overlapping squares with a curve: the overlap is a hole under the even-odd rule.
    Canvas maker;
    jgraphics_rectangle(maker.g, 2.3, 2.6, 12, 10);
    jgraphics_rectangle(maker.g, 8.1, 6.4, 12, 10);
    jgraphics_move_to(maker.g, 1, 20);
    jgraphics_curve_to(maker.g, 6, 12, 12, 28, 20, 19);
    jgraphics_close_path(maker.g);
    t_jpath *kept = jgraphics_copy_path(maker.g);
    ASSERT_NE(kept, nullptr);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Canvas appended(30, 30), direct(30, 30);
        for (Canvas *c : {&appended, &direct}) {
            jgraphics_set_source_rgba(c->g, 0.2, 0.6, 0.9, 0.8);
            jgraphics_translate(c->g, k.tx, k.ty);
            jgraphics_scale(c->g, k.sx, k.sy);
            jgraphics_set_fill_rule(c->g, k.rule);
        }
        jgraphics_append_path(appended.g, kept);
        jgraphics_fill(appended.g);
        jgraphics_rectangle(direct.g, 0, 0, 2, 2);  // the context's own path, pending
        jgraphics_fill_stored_path(direct.g, kept);
        int inked = 0;
        testing::AssertionResult same = testing::AssertionSuccess();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const Argb want = pixel_at(appended.surface, x, y);
                if (want.a > 0) ++inked;
                if (same) same = pixel_near(direct.surface, x, y, want, 0);
            }
        EXPECT_TRUE(same);
        EXPECT_GT(inked, 100) << "the shape is in sight";
        jgraphics_set_source_rgb(direct.g, 0, 0, 0);
        jgraphics_fill(direct.g);
        const int ux = static_cast<int>(std::floor(k.tx + k.sx)),
                  uy = static_cast<int>(std::floor(k.ty + k.sy));
        EXPECT_TRUE(pixel_near(direct.surface, ux, uy, kBlack)) << "the context's own path was kept";
    }
    jgraphics_path_destroy(kept);
}

TEST(Gradient, StaysWhereItWasSet)
{
    Canvas c(100, 4);
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 50, 0);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 1);
    EXPECT_EQ(jgraphics_pattern_get_type(p), JGRAPHICS_PATTERN_TYPE_LINEAR);
    EXPECT_EQ(jgraphics_pattern_get_extend(p), JGRAPHICS_EXTEND_PAD);
    jgraphics_set_source(c.g, p);
    jgraphics_translate(c.g, 50, 0);
    jgraphics_rectangle(c.g, -50, 0, 100, 4);
    jgraphics_fill(c.g);
    // Fixed to the coordinates in force when set: red at 0, blue from 50 on (padded).
    EXPECT_TRUE(pixel_near(c.surface, 0, 1, kRed, 6));
    EXPECT_TRUE(pixel_near(c.surface, 25, 1, {255, 128, 0, 128}, 6));
    EXPECT_TRUE(pixel_near(c.surface, 75, 1, kBlue, 2));

    // Set again, it moves with the translation.
    jgraphics_set_source_rgb(c.g, 0, 0, 0);
    jgraphics_set_source(c.g, p);
    jgraphics_rectangle(c.g, -50, 0, 100, 4);
    jgraphics_fill(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 25, 1, kRed, 2));
    EXPECT_TRUE(pixel_near(c.surface, 51, 1, kRed, 6));
    EXPECT_TRUE(pixel_near(c.surface, 75, 1, {255, 128, 0, 128}, 6));
    jgraphics_pattern_destroy(p);
}

TEST(Gradient, StopsRadialAndProportion)
{
    t_jpattern *p = jgraphics_pattern_create_radial(10, 10, 0, 20, 10, 10);
    EXPECT_EQ(jgraphics_pattern_get_type(p), JGRAPHICS_PATTERN_TYPE_RADIAL);
    {
        // Without stops nothing is painted.
        Canvas c;
        jgraphics_set_source(c.g, p);
        jgraphics_paint(c.g);
        EXPECT_TRUE(pixel_near(c.surface, 10, 10, kClear));
    }
    jgraphics_pattern_add_color_stop_rgba(p, -1, 1, 1, 1, 1);  // 0 or less: the first stop
    jgraphics_pattern_add_color_stop_rgba(p, 5, 0, 0, 0, 1);   // above 1: at 1
    auto *gp = static_cast<t_jpattern_gradient *>(p);
    ASSERT_EQ(gp->gradient.getNumColours(), 2);
    EXPECT_EQ(gp->gradient.getColourPosition(1), 1.0);
    EXPECT_EQ(gp->radius1, 10.0f);
    // The colour at the middle moves to the proportion.
    jgraphics_pattern_add_color_for_proportion(p, 0.25);
    ASSERT_EQ(gp->gradient.getNumColours(), 3);
    EXPECT_EQ(gp->gradient.getColourPosition(1), 0.25);
    EXPECT_NEAR(gp->gradient.getColour(1).getRed(), 128, 1);
    {
        Canvas c;
        jgraphics_set_source(c.g, p);
        jgraphics_paint(c.g);
        // 0.07 of the way out: between white and the grey moved to 0.25.
        EXPECT_TRUE(pixel_near(c.surface, 10, 10, {255, 219, 219, 219}, 3));
        EXPECT_TRUE(pixel_near(c.surface, 19, 10, kBlack, 12));
        EXPECT_TRUE(pixel_near(c.surface, 0, 0, kBlack));  // padded beyond the end
    }
    jgraphics_pattern_destroy(p);

    // Stops on other kinds are ignored; operations on null do nothing.
    t_jpattern *solid = jgraphics_pattern_create_rgba(0, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(solid, 0.5, 1, 1, 1, 1);
    jgraphics_pattern_add_color_for_proportion(solid, 0.5);
    EXPECT_EQ(jgraphics_pattern_get_surface(solid), nullptr);
    jgraphics_pattern_destroy(solid);
    jgraphics_pattern_add_color_stop_rgba(nullptr, 0.5, 1, 1, 1, 1);
    jgraphics_pattern_set_extend(nullptr, 1);
    jgraphics_pattern_translate(nullptr, 1, 1);
}

TEST(Pattern, MatrixOperationsAppend)
{
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 1, 0);
    jgraphics_pattern_scale(p, 2, 2);
    jgraphics_pattern_translate(p, 1, 1);
    t_jmatrix m;
    jgraphics_pattern_get_matrix(p, &m);
    EXPECT_EQ(m.xx, 2);
    EXPECT_EQ(m.x0, 1);
    jgraphics_pattern_rotate(p, 0);
    jgraphics_pattern_identity_matrix(p);
    jgraphics_pattern_get_matrix(p, &m);
    EXPECT_EQ(m.xx, 1);
    EXPECT_EQ(m.x0, 0);
    t_jmatrix set = {1, 0, 0, 1, 7, 8};
    jgraphics_pattern_set_matrix(p, &set);
    jgraphics_pattern_get_matrix(p, &m);
    EXPECT_EQ(m.y0, 8);
    jgraphics_pattern_set_extend(p, JGRAPHICS_EXTEND_REFLECT);
    EXPECT_EQ(jgraphics_pattern_get_extend(p), JGRAPHICS_EXTEND_REFLECT);
    jgraphics_pattern_destroy(p);
}

TEST(ImageSource, TopLeftAtTheGivenPointAndRepeats)
{
    t_jsurface *tile = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 2, 2);
    tile->image.setPixelAt(0, 0, juce::Colours::red);
    tile->image.setPixelAt(1, 0, juce::Colour(0xff00ff00));
    tile->image.setPixelAt(0, 1, juce::Colours::blue);
    tile->image.setPixelAt(1, 1, juce::Colours::white);
    Canvas c;
    jgraphics_set_source_surface(c.g, tile, 10, 5);
    jgraphics_paint(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 10, 5, kRed));
    EXPECT_TRUE(pixel_near(c.surface, 11, 5, kGreen));
    EXPECT_TRUE(pixel_near(c.surface, 10, 6, kBlue));
    EXPECT_TRUE(pixel_near(c.surface, 12, 7, kRed));  // repeated
    EXPECT_TRUE(pixel_near(c.surface, 9, 5, kGreen));
    jgraphics_pattern_destroy(nullptr);

    // The pattern holds the surface.
    t_jpattern *p = jgraphics_pattern_create_for_surface(tile);
    EXPECT_EQ(jgraphics_pattern_get_type(p), JGRAPHICS_PATTERN_TYPE_SURFACE);
    EXPECT_EQ(jgraphics_pattern_get_surface(p), tile);
    jgraphics_surface_destroy(tile);
    EXPECT_EQ(jgraphics_image_surface_get_width(jgraphics_pattern_get_surface(p)), 2);
    // With alpha, the image is painted that much transparent.
    Canvas d(4, 4);
    jgraphics_set_source(d.g, p);
    jgraphics_paint_with_alpha(d.g, 0.5);
    EXPECT_TRUE(pixel_near(d.surface, 0, 0, {128, 255, 0, 0}));
    jgraphics_pattern_destroy(p);
}

TEST(ImageSource, SharedCheckerboard)
{
    Canvas c(4, 4);
    jgraphics_set_source_shared(c.g);
    jgraphics_paint(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 0, 0, kBlack));
    EXPECT_TRUE(pixel_near(c.surface, 1, 0, kWhite));
    EXPECT_TRUE(pixel_near(c.surface, 1, 1, kBlack));
    // Freed by the quit task and made again on use.
    jgraphics_cleanup();
    jgraphics_set_source_rgb(c.g, 1, 0, 0);
    jgraphics_set_source_shared(c.g);
    jgraphics_paint(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 3, 0, kWhite));
}

TEST(Stroke, WidthFollowsTheMatrix)
{
    const struct {
        float sx, sy;
        double want;
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 1, std::sqrt(5.0)}, {0.5f, 0.5f, 0.5}};
    for (const auto &k : cases)
        EXPECT_NEAR(jgraphics_scale_factor_from_transform(juce::AffineTransform::scale(k.sx, k.sy)), k.want,
                    1e-6);

    // Width 1 under a scale of 2 covers two device pixels.
    Canvas c;
    jgraphics_scale(c.g, 2, 2);
    jgraphics_move_to(c.g, 0, 3);
    jgraphics_line_to(c.g, 10, 3);
    jgraphics_stroke(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 5, 5, kBlack));
    EXPECT_TRUE(pixel_near(c.surface, 5, 6, kBlack));
    EXPECT_TRUE(pixel_near(c.surface, 5, 4, kClear));
    EXPECT_TRUE(pixel_near(c.surface, 5, 7, kClear));

    // The zoom of the context counts too.
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 20, 20);
    t_jgraphics *z = jgraphics_create_zoomed(s, 4);
    jgraphics_move_to(z, 0, 2);
    jgraphics_line_to(z, 5, 2);
    jgraphics_stroke_with_alpha(z, 0.5);
    EXPECT_TRUE(pixel_near(s, 10, 6, {128, 0, 0, 0}));
    EXPECT_TRUE(pixel_near(s, 10, 9, {128, 0, 0, 0}));
    EXPECT_TRUE(pixel_near(s, 10, 10, kClear));
    jgraphics_destroy(z);
    jgraphics_surface_destroy(s);
}

TEST(Stroke, CapsJoinsAndSettings)
{
    Canvas c;
    jgraphics_set_line_width(c.g, 4);
    jgraphics_set_line_cap(c.g, JGRAPHICS_LINE_CAP_SQUARE);
    EXPECT_EQ(jgraphics_get_line_cap(c.g), JGRAPHICS_LINE_CAP_SQUARE);
    jgraphics_set_line_join(c.g, JGRAPHICS_LINE_JOIN_BEVEL);
    EXPECT_EQ(jgraphics_get_line_join(c.g), JGRAPHICS_LINE_JOIN_BEVEL);
    jgraphics_set_fill_rule(c.g, 7);  // stored as given
    EXPECT_EQ(jgraphics_get_fill_rule(c.g), 7);
    jgraphics_move_to(c.g, 5, 10);
    jgraphics_line_to(c.g, 15, 10);
    jgraphics_stroke_preserve(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 3, 10, kBlack));  // the square cap reaches past the end
    jgraphics_set_line_cap(c.g, JGRAPHICS_LINE_CAP_BUTT);
    jgraphics_set_source_rgb(c.g, 1, 0, 0);
    jgraphics_stroke(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 3, 10, kBlack));
    EXPECT_TRUE(pixel_near(c.surface, 6, 10, kRed));
}

TEST(Stroke, DashesStartWithTheFirstLength)
{
    Canvas c(30, 4);
    const double dashes[] = {4, 2};
    jgraphics_set_dash(c.g, dashes, 2, 3);
    jgraphics_set_line_width(c.g, 2);
    jgraphics_move_to(c.g, 0, 2);
    jgraphics_line_to(c.g, 30, 2);
    jgraphics_stroke(c.g);
    // On 0-4, off 4-6, on 6-10...: the offset is not used.
    for (int x : {0, 3, 6, 9, 12, 15}) EXPECT_TRUE(pixel_near(c.surface, x, 2, kBlack)) << x;
    for (int x : {4, 5, 10, 11, 16}) EXPECT_TRUE(pixel_near(c.surface, x, 2, kClear)) << x;

    // Lengths are scaled with the matrix.
    Canvas d(30, 8);
    jgraphics_set_dash(d.g, dashes, 2, 0);
    jgraphics_scale(d.g, 2, 2);
    jgraphics_move_to(d.g, 0, 2);
    jgraphics_line_to(d.g, 15, 2);
    jgraphics_stroke(d.g);
    EXPECT_TRUE(pixel_near(d.surface, 7, 4, kBlack));
    EXPECT_TRUE(pixel_near(d.surface, 9, 4, kClear));
}

TEST(Stroke, DashesThatCannotAdvanceStrokeSolid)
{
    const double cases[][2] = {{0, 0}, {-1, 4}, {NAN, 2}, {1e-12, 1e-12}};
    for (const auto &dashes : cases) {
        Canvas c(20, 4);
        jgraphics_set_dash(c.g, dashes, 2, 0);
        jgraphics_move_to(c.g, 0, 2);
        jgraphics_line_to(c.g, 20, 2);
        jgraphics_stroke(c.g);
        EXPECT_TRUE(pixel_near(c.surface, 10, 2, {128, 0, 0, 0}, 130));
    }
    // No count: solid.
    Canvas c(20, 4);
    const double one[] = {2};
    jgraphics_set_dash(c.g, one, 0, 0);
    EXPECT_EQ(c.g->state->dashes, nullptr);
}

TEST(Group, DrawsApartAndComesBackAsAPattern)
{
    Canvas c;
    jgraphics_set_source_rgb(c.g, 0, 0, 1);
    jgraphics_rectangle(c.g, 0, 0, 20, 20);
    jgraphics_fill(c.g);
    t_jsurface *before = jgraphics_get_group_target(c.g);
    EXPECT_EQ(before, c.surface);
    jgraphics_push_group(c.g);
    t_jsurface *group = jgraphics_get_group_target(c.g);
    EXPECT_NE(group, c.surface);
    // An image surface has no nominal size: the group is 1 × 1.
    EXPECT_EQ(jgraphics_image_surface_get_width(group), 1);
    jgraphics_set_source_rgb(c.g, 1, 0, 0);
    jgraphics_paint(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 0, 0, kBlue));
    jgraphics_pop_group_to_source(c.g);
    EXPECT_EQ(jgraphics_get_group_target(c.g), c.surface);
    jgraphics_rectangle(c.g, 0, 0, 1, 1);
    jgraphics_fill(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 0, 0, kRed));

    // Without a push, a pop restores nothing, not even an earlier save.
    jgraphics_save(c.g);
    jgraphics_set_line_width(c.g, 9);
    t_jpattern *p = jgraphics_pop_group(c.g);
    EXPECT_EQ(jgraphics_pattern_get_surface(p), c.surface);
    EXPECT_EQ(jgraphics_get_line_width(c.g), 9);
    jgraphics_pattern_destroy(p);
    jgraphics_restore(c.g);
    EXPECT_EQ(jgraphics_get_line_width(c.g), 1);
}

TEST(Group, SizedFromTheBoxAndItsTransform)
{
    juce::Image image(juce::Image::ARGB, 200, 80, true);
    juce::Graphics toolkit(image);
    t_jgraphics *g = jgraphics_create_internal(toolkit, juce::AffineTransform::scale(2), 100, 40);
    jgraphics_push_group(g);
    t_jsurface *group = jgraphics_get_group_target(g);
    EXPECT_EQ(jgraphics_image_surface_get_width(group), 200);
    EXPECT_EQ(jgraphics_image_surface_get_height(group), 80);
    jgraphics_set_source_rgb(g, 0, 1, 0);
    jgraphics_rectangle(g, 0, 0, 10, 10);
    jgraphics_fill(g);
    t_jsurface *s = jgraphics_pop_group_surface(g);
    EXPECT_EQ(s, group);
    EXPECT_TRUE(pixel_near(s, 19, 19, kGreen));
    EXPECT_EQ(image.getPixelAt(5, 5).getARGB(), 0u);
    jgraphics_set_source_surface(g, s, 0, 0);
    jgraphics_surface_destroy(s);
    jgraphics_paint(g);
    // The group's pixels were already device pixels; painted again through the scale.
    EXPECT_EQ(image.getPixelAt(30, 30).getARGB(), 0xff00ff00u);
    jgraphics_destroy(g);
}

TEST(Fast, WholePixelRectanglesAndLines)
{
    Canvas c;
    jgraphics_set_source_rgb(c.g, 1, 0, 0);
    jgraphics_rectangle_fill_fast(c.g, 0.5, 0.5, 10, 10);
    EXPECT_TRUE(pixel_near(c.surface, 0, 0, kClear));
    EXPECT_TRUE(pixel_near(c.surface, 1, 1, kRed));
    EXPECT_TRUE(pixel_near(c.surface, 10, 10, kRed));
    EXPECT_TRUE(pixel_near(c.surface, 11, 11, kClear));
    jgraphics_set_source_rgb(c.g, 0, 0, 1);
    jgraphics_rectangle_fill_fast(c.g, 12, 12, 0, 5);
    EXPECT_TRUE(pixel_near(c.surface, 12, 12, kClear));

    // The fast forms paint with the last solid colour, not with the source.
    t_jpattern *p = jgraphics_pattern_create_rgba(0, 1, 0, 1);
    jgraphics_set_source(c.g, p);
    jgraphics_pattern_destroy(p);
    jgraphics_rectangle_draw_fast(c.g, 14, 2, 5, 5, 1);
    EXPECT_TRUE(pixel_near(c.surface, 14, 2, kBlue));
    EXPECT_TRUE(pixel_near(c.surface, 18, 6, kBlue));
    EXPECT_TRUE(pixel_near(c.surface, 16, 4, kClear));

    jgraphics_line_draw_fast(c.g, 0, 18.5, 20, 18.5, 1);
    EXPECT_TRUE(pixel_near(c.surface, 5, 18, kBlue));

    // Under a transform the corners are mapped, then rounded.
    Canvas d;
    jgraphics_scale(d.g, 2, 2);
    jgraphics_rectangle_fill_fast(d.g, 1, 1, 2.2, 2.2);
    EXPECT_TRUE(pixel_near(d.surface, 2, 2, kBlack));
    // (2, 2) to (6.4, 6.4): four pixels wide.
    EXPECT_TRUE(pixel_near(d.surface, 5, 5, kBlack));
    EXPECT_TRUE(pixel_near(d.surface, 6, 6, kClear));
}

// Shapes of upright and level sides only (a rectangle's outline as a ring, rectangles
// side by side) are filled without the toolkit's path fill: pixel for pixel they must
// come out as that fill gives them, at fractions of pixels, zoomed, with either fill
// rule, translucent or not, into images with and without alpha, shifted by the
// context's origin, and against the clip's edges.
TEST(Fill, UprightSidedShapesComeOutAsTheToolkitFillsThem)
{
    using Shape = std::vector<std::vector<juce::Point<float>>>;
    auto ring = [](float l, float t, float r, float b) {
        return Shape{{{l, t}, {r, t}, {r, b}, {l, b}},
                     {{l + 1, t + 1}, {l + 1, b - 1}, {r - 1, b - 1}, {r - 1, t + 1}}};
    };
    struct Case {
        const char *name;
        Shape shape;
        float scale;
        juce::Point<int> origin;
        juce::Rectangle<int> clip;  // empty: the whole image
        bool evenodd, rgb;
        juce::Colour colour;
    };
    const juce::Colour dark(0xff1a1f2c), glass(0x9933aaff), grey(0xff808080);
    const Case cases[] = {
        {"ring on half pixels", ring(1.5f, 1.5f, 33.33f, 18.5f), 1, {}, {}, false, false, dark},
        {"ring at thirds", ring(34.83f, 2.0f, 67.17f, 18.5f), 1, {}, {}, false, false, glass},
        {"ring zoomed", ring(1.5f, 1.5f, 20.25f, 12.75f), 1.37f, {}, {}, false, false, dark},
        {"ring shifted by the origin", ring(2.3f, 3.6f, 25.1f, 14.9f), 1, {7, 3}, {}, false, false, glass},
        {"ring into an image without alpha", ring(1.5f, 2.5f, 30.7f, 17.2f), 1, {}, {}, false, true, grey},
        {"translucent ring without alpha", ring(1.2f, 2.5f, 30.7f, 17.2f), 1, {}, {}, false, true, glass},
        {"even-odd overlapping rectangles",
         Shape{{{2.2f, 2.2f}, {20.6f, 2.2f}, {20.6f, 12.4f}, {2.2f, 12.4f}},
               {{10.5f, 6.3f}, {30.1f, 6.3f}, {30.1f, 18.8f}, {10.5f, 18.8f}}},
         1,
         {},
         {},
         true,
         false,
         glass},
        {"non-zero overlapping rectangles",
         Shape{{{2.2f, 2.2f}, {20.6f, 2.2f}, {20.6f, 12.4f}, {2.2f, 12.4f}},
               {{10.5f, 6.3f}, {30.1f, 6.3f}, {30.1f, 18.8f}, {10.5f, 18.8f}}},
         1,
         {},
         {},
         false,
         false,
         glass},
        {"an L with a point halfway along a side",
         Shape{{{3.4f, 2.7f},
                {9.9f, 2.7f},
                {9.9f, 9.1f},
                {9.9f, 14.6f},
                {22.3f, 14.6f},
                {22.3f, 19.2f},
                {3.4f, 19.2f}}},
         1,
         {},
         {},
         false,
         false,
         dark},
        {"reaching the clip's right edge",
         ring(4.5f, 3.5f, 30.0f, 15.5f),
         1,
         {},
         {2, 2, 28, 16},
         false,
         false,
         dark},
        {"crossing the clip", ring(4.5f, 3.5f, 30.5f, 15.5f), 1, {}, {2, 2, 10, 10}, false, false, glass},
        {"partly outside the image", ring(-3.5f, -2.25f, 20.5f, 10.5f), 1, {}, {}, false, false, dark},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const juce::Image::PixelFormat format = k.rgb ? juce::Image::RGB : juce::Image::ARGB;
        juce::Image ours(format, 48, 32, true), toolkit(format, 48, 32, true);
        for (juce::Image *im : {&ours, &toolkit}) {
            juce::Graphics back(*im);
            back.fillAll(juce::Colour(0xffd0d8e0));
        }
        const juce::AffineTransform zoom = juce::AffineTransform::scale(k.scale);
        {
            juce::Graphics g(ours);
            g.setOrigin(k.origin);
            if (!k.clip.isEmpty()) g.reduceClipRegion(k.clip - k.origin);
            t_jgraphics *jg = jgraphics_create_internal(g, zoom, 48, 32);
            jgraphics_set_source_rgba(jg, k.colour.getFloatRed(), k.colour.getFloatGreen(),
                                      k.colour.getFloatBlue(), k.colour.getFloatAlpha());
            jgraphics_set_fill_rule(jg,
                                    k.evenodd ? JGRAPHICS_FILL_RULE_EVEN_ODD : JGRAPHICS_FILL_RULE_WINDING);
            for (const auto &sub : k.shape) {
                jgraphics_move_to(jg, sub[0].x, sub[0].y);
                for (size_t i = 1; i < sub.size(); ++i) jgraphics_line_to(jg, sub[i].x, sub[i].y);
                jgraphics_close_path(jg);
            }
            jgraphics_fill(jg);
            jgraphics_destroy(jg);
        }
        {
            juce::Graphics g(toolkit);
            g.setOrigin(k.origin);
            if (!k.clip.isEmpty()) g.reduceClipRegion(k.clip - k.origin);
            juce::Path p;
            p.setUsingNonZeroWinding(!k.evenodd);
            for (const auto &sub : k.shape) {
                p.startNewSubPath(sub[0]);
                for (size_t i = 1; i < sub.size(); ++i) p.lineTo(sub[i]);
                p.closeSubPath();
            }
            // The colour as the context makes it from its doubles.
            g.setColour(juce_color_from_doubles(k.colour.getFloatRed(), k.colour.getFloatGreen(),
                                                k.colour.getFloatBlue(), k.colour.getFloatAlpha()));
            g.fillPath(p, zoom);
        }
        int differing = 0, inked = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x) {
                const juce::Colour a = ours.getPixelAt(x, y), b = toolkit.getPixelAt(x, y);
                if (b != juce::Colour(0xffd0d8e0)) ++inked;
                if (a != b && differing++ < 3)
                    ADD_FAILURE() << "at (" << x << ", " << y << "): " << a.toString() << " against "
                                  << b.toString();
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inked, 20) << "the shape is in sight";
    }
}

TEST(Fast, DiagonalHatch)
{
    Canvas c;
    jgraphics_diagonal_line_fill(c.g, 2, 0, 0, 20, 20);
    // Lines 2 pixels wide from (0, 0), (5, 0), (10, 0)... down to the left: the
    // top row is covered just left of each start and clear between.
    EXPECT_TRUE(pixel_near(c.surface, 1, 0, kClear));
    EXPECT_TRUE(pixel_near(c.surface, 4, 0, kBlack));
    EXPECT_TRUE(pixel_near(c.surface, 6, 0, kClear));
    EXPECT_TRUE(pixel_near(c.surface, 9, 0, kBlack));
    // Further down, the same lines have moved left by as much.
    EXPECT_TRUE(pixel_near(c.surface, 1, 3, kBlack));
    EXPECT_TRUE(pixel_near(c.surface, 6, 3, kBlack));
    EXPECT_TRUE(pixel_near(c.surface, 9, 0, kBlack));
    // The state is restored.
    EXPECT_EQ(jgraphics_get_line_width(c.g), 1.0);
    // Sizes that could never finish draw nothing.
    const double hopeless[][3] = {{0, 20, 20}, {2, 0, 20}, {2, 20, 0}, {-1, 20, 20}, {1e-9, 20, 20}};
    for (const auto &k : hopeless) {
        Canvas d;
        jgraphics_diagonal_line_fill(d.g, k[0], 0, 0, k[1], k[2]);
        EXPECT_TRUE(pixel_near(d.surface, 0, 0, kClear));
    }
}

}  // namespace

namespace {

using namespace ruvtest;

TEST(BadInput, DegenerateSourcesAndSizesPaintNothingAndDoNotCrash)
{
    Canvas c;
    jgraphics_set_source_surface(c.g, nullptr, 0, 0);
    jgraphics_paint(c.g);
    EXPECT_EQ(jgraphics_pattern_get_surface(nullptr), nullptr);

    t_jpattern *dot = jgraphics_pattern_create_radial(5, 5, 0, 5, 5, 0);
    jgraphics_pattern_add_color_stop_rgba(dot, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(dot, 1, 0, 0, 1, 1);
    jgraphics_set_source(c.g, dot);
    jgraphics_paint(c.g);
    jgraphics_pattern_destroy(dot);

    // Far outside any pixel: the clip and the fast forms stay within whole numbers.
    jgraphics_set_source_rgb(c.g, 1, 0, 0);
    jgraphics_save(c.g);
    jgraphics_clip(c.g, -1e20, -1e20, 2e20, 2e20);
    jgraphics_rectangle_fill_fast(c.g, 2, 2, 1e20, 1e20);
    jgraphics_rectangle_draw_fast(c.g, 0, 0, NAN, 3, 1);
    jgraphics_line_draw_fast(c.g, 0, 0, 1e30, 1e30, 1);
    jgraphics_restore(c.g);
    jgraphics_save(c.g);
    jgraphics_clip(c.g, NAN, 0, 5, 5);
    jgraphics_restore(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 5, 5, kRed));
}

// A shape reaching absurdly far out (a box a document made 1e308 wide) still paints
// the part of it that shows, filled or stroked, solid or dashed, under a scale.
TEST(BadInput, ShapesReachingFarOutsideAnyPixelPaintWhatShows)
{
    const double dashes[] = {400, 200};
    struct Case {
        const char *name;
        double scale;
        bool stroked, dashed, rounded;
        double x1, y1;
    };
    const Case cases[] = {
        {"a fill to 1e308", 1, false, false, false, 1e308, 1e308},
        {"a fill to 1e308 at twice the size", 2, false, false, false, 1e308, 1e308},
        {"a fill from -1e308", 1, false, false, false, -1e308, -1e308},
        {"a fill to 1e30", 1, false, false, false, 1e30, 1e30},
        {"a fill to 3e6, near the limit but within it", 1, false, false, false, 3e6, 3e6},
        {"a rounded fill to 1e308", 1, false, false, true, 1e308, 1e308},
        {"a stroke to 1e308", 1, true, false, false, 1e308, 10},
        {"a dashed stroke to 1e30", 1, true, true, false, 1e30, 10},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c;
        jgraphics_set_source_rgb(c.g, 1, 0, 0);
        jgraphics_scale(c.g, k.scale, k.scale);
        if (k.dashed) jgraphics_set_dash(c.g, dashes, 2, 0);
        if (k.stroked) {
            jgraphics_set_line_width(c.g, 4);
            jgraphics_move_to(c.g, 1, 10);
            jgraphics_line_to(c.g, k.x1, k.y1);
            jgraphics_stroke(c.g);
            EXPECT_TRUE(pixel_near(c.surface, 2, 10, kRed));
            EXPECT_TRUE(pixel_near(c.surface, 2, 2, kClear));
        } else {
            if (k.rounded)
                jgraphics_rectangle_rounded(c.g, 5, 5, k.x1, k.y1, 4, 4);
            else
                jgraphics_rectangle(c.g, 5, 5, k.x1, k.y1);
            jgraphics_fill(c.g);
            const bool ahead = k.x1 > 0;
            EXPECT_TRUE(pixel_near(c.surface, ahead ? 15 : 2, ahead ? 15 : 2, kRed));
            EXPECT_TRUE(pixel_near(c.surface, ahead ? 2 : 15, ahead ? 2 : 15, kClear));
        }
    }
    Canvas c;
    jgraphics_set_source_rgb(c.g, 0, 0, 1);
    jgraphics_rectangle(c.g, 5, 5, 1e308, 1e308);
    t_jpath *stored = jgraphics_copy_path(c.g);
    jgraphics_new_path(c.g);
    jgraphics_fill_stored_path(c.g, stored);
    jgraphics_path_destroy(stored);
    EXPECT_TRUE(pixel_near(c.surface, 15, 15, kBlue));
    EXPECT_TRUE(pixel_near(c.surface, 2, 2, kClear));
}

}  // namespace

// Starting the drawing layer installs its own quit task: the shared pattern is let go
// at shutdown (made anew on the next use), while a holder keeps its reference.
TEST(ImageSource, SharedPatternGoesWithTheQuitTasks)
{
    jgraphics_init();
    t_jpattern *held = jgraphics_pattern_reference(jgraphics_shared_pattern());
    quittask_exec();
    t_jpattern *after = jgraphics_shared_pattern();
    EXPECT_NE(after, held);
    jgraphics_pattern_destroy(held);
}
