// Drawing contexts: making and freeing them, the state stack, the user matrix and the
// matrix record, rounding to pixels, solid sources with their colour factors and
// addends, and the toolkit graphics that contexts on one surface share.
#include <gtest/gtest.h>

#include <cmath>

#include "surface_pixels.h"

namespace {

using namespace ruvtest;

constexpr double kPi = 3.14159265358979323846;

// Values run in the order xx, yx, xy, yy, x0, y0, the same order that jgraphics_matrix_init takes,
// so a failure at "value 4" means x0. The tolerance is needed because the cosine of kPi / 2 does
// not come out as exactly zero.
void expect_matrix(const t_jmatrix &m, const double (&want)[6])
{
    const double got[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "value " << i;
}

// These operations append: each new step acts on the result of the earlier ones. The context's own
// translate and scale work the other way round, so the two sets of expected values cannot be
// swapped.
TEST(Matrix, Operations)
{
    struct Case {
        const char *what;
        // A plain function pointer is enough because the lambdas capture nothing; each must fill
        // the whole matrix it is given.
        void (*run)(t_jmatrix *);
        double want[6];  // xx, yx, xy, yy, x0, y0
    };
    const Case cases[] = {
        {"translate after scale is not scaled",
         [](t_jmatrix *m) {
             // The offset is added after the scale, so x0 and y0 are 1 and 1. If the translation
             // were prepended they would be 2 and 2.
             jgraphics_matrix_init_scale(m, 2, 2);
             jgraphics_matrix_translate(m, 1, 1);
         },
         {2, 0, 0, 2, 1, 1}},
        {"scale after translate scales the offset",
         [](t_jmatrix *m) {
             // The scale acts on the offset already there: 3 * 2 = 6 and 4 * 10 = 40.
             jgraphics_matrix_init_translate(m, 3, 4);
             jgraphics_matrix_scale(m, 2, 10);
         },
         {2, 0, 0, 10, 6, 40}},
        {"rotation by a quarter turn",
         [](t_jmatrix *m) { jgraphics_matrix_init_rotate(m, kPi / 2); },
         {0, 1, -1, 0, 0, 0}},
        {"rotate appends",
         [](t_jmatrix *m) {
             // The quarter turn carries the offset (1, 0) to (0, 1), which is why y0 is 1 and x0
             // is 0.
             jgraphics_matrix_init_translate(m, 1, 0);
             jgraphics_matrix_rotate(m, kPi / 2);
         },
         {0, 1, -1, 0, 0, 1}},
        {"invert",
         [](t_jmatrix *m) {
             // This maps x to 2x + 2 and y to 4y + 8. Solved for the inputs that is x / 2 - 1 and
             // y / 4 - 2, hence the offsets -1 and -2.
             jgraphics_matrix_init(m, 2, 0, 0, 4, 2, 8);
             jgraphics_matrix_invert(m);
         },
         {0.5, 0, 0, 0.25, -1, -2}},
        {"a singular matrix is not inverted",
         [](t_jmatrix *m) {
             // The determinant is 1 * 4 - 2 * 2 = 0. The call has to leave all six values as they
             // were, the offsets included.
             jgraphics_matrix_init(m, 1, 2, 2, 4, 5, 6);
             jgraphics_matrix_invert(m);
         },
         {1, 2, 2, 4, 5, 6}},
        {"multiply applies a then b",
         [](t_jmatrix *m) {
             // Moving by 1 and then doubling gives x0 = 2; the other order would leave x0 at 1, so
             // this offset tells the two orders apart.
             t_jmatrix a, b;
             jgraphics_matrix_init_translate(&a, 1, 0);
             jgraphics_matrix_init_scale(&b, 2, 2);
             jgraphics_matrix_multiply(m, &a, &b);
         },
         {2, 0, 0, 2, 2, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Left uninitialised on purpose of the cases: each one starts with an init call or has
        // multiply write the result.
        t_jmatrix m;
        c.run(&m);
        expect_matrix(m, c.want);
    }

    // The same product again, now checked through a point: the origin goes to (1, 0) under a and
    // to (2, 0) under b.
    t_jmatrix a, b, r;
    jgraphics_matrix_init_translate(&a, 1, 0);
    jgraphics_matrix_init_scale(&b, 2, 2);
    jgraphics_matrix_multiply(&r, &a, &b);
    double x = 0, y = 0;
    jgraphics_matrix_transform_point(&r, &x, &y);
    EXPECT_DOUBLE_EQ(x, 2);
    EXPECT_DOUBLE_EQ(y, 0);
}

TEST(Matrix, InitKeepsDoublesOperationsRoundToSingle)
{
    t_jmatrix m;
    jgraphics_matrix_init(&m, 0.1, 0, 0, 1, 0, 0);
    // Exact comparison is meant here, since init has to store the double without rounding it.
    EXPECT_EQ(m.xx, 0.1);
    // A translation by zero changes no value mathematically, yet it still passes the matrix
    // through single precision, so xx becomes the float nearest to 0.1.
    jgraphics_matrix_translate(&m, 0, 0);
    EXPECT_EQ(m.xx, static_cast<double>(0.1f));
    // Guards the check above: it would prove nothing if 0.1 were the same number in both
    // precisions.
    EXPECT_NE(m.xx, 0.1);
}

// Ties go towards positive infinity, not away from zero: -2.5 gives -2 and -0.5 gives 0, while
// -2.6 is past the tie and gives -3. The halves used here are exact in binary, so they are true
// ties.
TEST(Round, HalvesRoundUp)
{
    const struct {
        double x;
        long want;
    } cases[] = {{0.5, 1},   {1.5, 2},   {2.5, 3},  {-0.5, 0},
                 {-2.5, -2}, {-2.6, -3}, {0.49, 0}, {1e6 + 0.5, 1000001}};
    for (const auto &c : cases) EXPECT_EQ(jgraphics_round(c.x), c.want) << c.x;
}

TEST(Context, WithoutTargetDrawsOnItsOwnSurface)
{
    t_jgraphics *g = jgraphics_create(nullptr);
    // The surface is borrowed from the context. It must not be destroyed here, and s is dangling
    // once the context is gone.
    t_jsurface *s = jgraphics_get_target(g);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 1);
    jgraphics_set_source_rgba(g, 0, 0, 1, 1);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_fill(g);
    EXPECT_TRUE(pixel_near(s, 0, 0, kBlue));
    // The surface goes with the context (LeakSanitizer sees it otherwise).
    jgraphics_destroy(g);
}

TEST(Context, ReferencesAndTargetReferences)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    t_jgraphics *g = jgraphics_create(s);
    EXPECT_EQ(s->refcount, 3);  // ours, the context's, its state's
    EXPECT_EQ(jgraphics_get_target(g), s);
    // A second reference counts on the context alone, so the destroy that follows only takes it
    // back and the surface count stays at 3.
    EXPECT_EQ(jgraphics_reference(g), g);
    jgraphics_destroy(g);
    EXPECT_EQ(s->refcount, 3);
    jgraphics_save(g);  // unbalanced saves go with the context
    jgraphics_save(g);
    // Each saved state holds the target too: 3 + 2 = 5.
    EXPECT_EQ(s->refcount, 5);
    // The last reference goes, and with it the context's hold, the current state's and those of
    // both saved states, leaving only ours.
    jgraphics_destroy(g);
    EXPECT_EQ(s->refcount, 1);
    // Null is accepted and ignored.
    jgraphics_destroy(nullptr);
    jgraphics_surface_destroy(s);
}

// Each new operation is put in front of the matrix, so points meet the latest one first. The
// results are checked in both directions, with a tolerance that leaves room for single precision.
TEST(Context, UserMatrixMapsPointsAndLaterOperationsApplyFirst)
{
    Canvas c;
    struct Case {
        const char *what;
        void (*setup)(t_jgraphics *);
        double x, y, want_x, want_y;
    };
    const Case cases[] = {
        {"translate", [](t_jgraphics *g) { jgraphics_translate(g, 10, 20); }, 0, 0, 10, 20},
        {"scale then translate",
         [](t_jgraphics *g) {
             // The point (0, 0) is moved to (5, 0) first and then doubled to (10, 0).
             jgraphics_scale(g, 2, 2);
             jgraphics_translate(g, 5, 0);
         },
         0, 0, 10, 0},
        {"translate then scale",
         [](t_jgraphics *g) {
             // The point (1, 1) is doubled to (2, 2) first and then moved to (7, 2).
             jgraphics_translate(g, 5, 0);
             jgraphics_scale(g, 2, 2);
         },
         1, 1, 7, 2},
        {"rotate a quarter turn", [](t_jgraphics *g) { jgraphics_rotate(g, kPi / 2); }, 1, 0, 0, 1},
        {"transform prepends",
         [](t_jgraphics *g) {
             // The matrix passed to transform acts before the translation: (1, 1) becomes (3, 3),
             // then (4, 3).
             jgraphics_translate(g, 1, 0);
             t_jmatrix m;
             jgraphics_matrix_init_scale(&m, 3, 3);
             jgraphics_transform(g, &m);
         },
         1, 1, 4, 3},
        {"set matrix replaces",
         [](t_jgraphics *g) {
             // If set_matrix combined with the current matrix instead of replacing it, this large
             // offset would show in the result.
             jgraphics_translate(g, 100, 100);
             t_jmatrix m;
             jgraphics_matrix_init(&m, 1, 0, 0, 1, 2, 3);
             jgraphics_set_matrix(g, &m);
         },
         0, 0, 2, 3},
        {"identity", [](t_jgraphics *g) { jgraphics_identity_matrix(g); }, 7, 8, 7, 8},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // One canvas serves all the cases, so the matrix left by the previous case has to be
        // cleared first.
        jgraphics_identity_matrix(c.g);
        k.setup(c.g);
        double x = k.x, y = k.y;
        jgraphics_user_to_device(c.g, &x, &y);
        EXPECT_NEAR(x, k.want_x, 1e-5);
        EXPECT_NEAR(y, k.want_y, 1e-5);
        // Takes the mapped point back through the inverse, which must follow every change of the
        // matrix; a stale inverse would not return to k.x and k.y.
        jgraphics_device_to_user(c.g, &x, &y);
        EXPECT_NEAR(x, k.x, 1e-5);
        EXPECT_NEAR(y, k.y, 1e-5);
    }
}

TEST(Context, ZoomIsNotPartOfTheUserMatrix)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 8, 8);
    t_jgraphics *g = jgraphics_create_zoomed(s, 4);
    jgraphics_translate(g, 1, 1);
    double x = 0, y = 0;
    // The mapped origin is (1, 1) and not (4, 4): callers see coordinates without the zoom.
    jgraphics_user_to_device(g, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    // But it is applied when painting: a unit square at (1, 1) covers (4, 4)-(8, 8).
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_fill(g);
    // The pixel just outside the square's corner, so a square that is placed too early or drawn
    // too large is caught.
    EXPECT_TRUE(pixel_near(s, 3, 3, kClear));
    EXPECT_TRUE(pixel_near(s, 4, 4, kBlack));
    EXPECT_TRUE(pixel_near(s, 7, 7, kBlack));
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
}

TEST(Context, MatrixValuesComeBackInSinglePrecision)
{
    Canvas c;
    t_jmatrix m;
    jgraphics_matrix_init(&m, 0.1, 0, 0, 1, 0, 0);
    jgraphics_set_matrix(c.g, &m);
    t_jmatrix out;
    jgraphics_get_matrix(c.g, &out);
    // The context keeps its matrix in single precision, so a caller must not expect to get back
    // the exact double it set.
    EXPECT_EQ(out.xx, static_cast<double>(0.1f));
    // A singular matrix leaves its inverse equal to itself: wrong, but finite.
    jgraphics_matrix_init(&m, 0, 0, 0, 0, 5, 5);
    jgraphics_set_matrix(c.g, &m);
    // With the inverse equal to the matrix itself, any point gives 0 * x + 0 * y + 5, so (1, 1)
    // lands on (5, 5).
    double x = 1, y = 1;
    jgraphics_device_to_user(c.g, &x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
}

TEST(Context, RestoreBringsBackWidthSourceAndMatrix)
{
    Canvas c;
    jgraphics_set_source_rgba(c.g, 1, 0, 0, 1);
    // Set before the save so that the saved state has a dash list of its own to bring back after
    // the inner state clears it.
    const double dashes[] = {4, 2};
    jgraphics_set_dash(c.g, dashes, 2, 0);
    jgraphics_save(c.g);
    jgraphics_set_line_width(c.g, 5);
    jgraphics_set_source_rgba(c.g, 0, 1, 0, 1);
    jgraphics_translate(c.g, 10, 0);
    jgraphics_set_dash(c.g, nullptr, 0, 0);
    jgraphics_restore(c.g);
    EXPECT_EQ(jgraphics_get_line_width(c.g), 1.0);
    // Both the count and the values must return; the lengths are held as floats.
    EXPECT_EQ(c.g->state->dash_count, 2);
    EXPECT_EQ(c.g->state->dashes[1], 2.0f);
    // Tests source and matrix together: a source left from the inner state would paint green, and
    // a translation left over would put the square at x = 10 and colour pixel (11, 1).
    jgraphics_rectangle(c.g, 0, 0, 4, 4);
    jgraphics_fill(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 1, 1, kRed));
    EXPECT_TRUE(pixel_near(c.surface, 11, 1, kClear));
    // An unbalanced restore does nothing.
    jgraphics_restore(c.g);
    EXPECT_EQ(jgraphics_get_line_width(c.g), 1.0);
}

TEST(Context, ContextsOnOneSurfaceShareItsClip)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 20, 20);
    t_jgraphics *a = jgraphics_create(s);
    t_jgraphics *b = jgraphics_create(s);
    jgraphics_save(a);
    // The clip belongs to the surface and is set through a alone, yet it limits what b paints
    // until a restores.
    jgraphics_clip(a, 0, 0, 10, 10);
    jgraphics_paint(b);
    EXPECT_TRUE(pixel_near(s, 5, 5, kBlack));
    EXPECT_TRUE(pixel_near(s, 15, 15, kClear));
    // Restoring a lifts the clip for b as well; the same paint now reaches (15, 15).
    jgraphics_restore(a);
    jgraphics_paint(b);
    EXPECT_TRUE(pixel_near(s, 15, 15, kBlack));
    jgraphics_destroy(a);
    jgraphics_destroy(b);
    jgraphics_surface_destroy(s);
}

TEST(Context, AroundComponentGraphics)
{
    juce::Image image(juce::Image::ARGB, 40, 20, true);
    {
        // The context borrows these graphics, so it is destroyed before they are, and the inner
        // scope ends both before the pixels are read.
        juce::Graphics toolkit(image);
        t_jgraphics *g =
            jgraphics_create_internal(toolkit, juce::AffineTransform::translation(10, 5), 30, 15);
        t_jsurface *s = jgraphics_get_target(g);
        // There is no image behind this target. The size passed in is kept only as the nominal
        // size, while the image width reads as 0.
        EXPECT_FALSE(s->image.isValid());
        EXPECT_FALSE(s->owns_graphics);
        EXPECT_EQ(s->nominal_width, 30);
        EXPECT_EQ(jgraphics_image_surface_get_width(s), 0);
        jgraphics_set_source_rgb(g, 0, 1, 0);
        jgraphics_rectangle(g, 0, 0, 2, 2);
        jgraphics_fill(g);
        jgraphics_destroy(g);
    }
    // The transform given at creation puts the user origin at (10, 5); the pixel to its left must
    // stay clear.
    EXPECT_EQ(image.getPixelAt(10, 5).getARGB(), 0xff00ff00u);
    EXPECT_EQ(image.getPixelAt(9, 5).getARGB(), 0u);
}

// Contexts around component graphics are kept for the next one once freed: each starts
// as a new one would, on its own graphics, and one whose target is still held by someone
// is not taken again.
TEST(Context, AContextAroundGraphicsStartsAsNewAfterAnotherWasFreed)
{
    juce::Image first(juce::Image::ARGB, 20, 20, true), second(juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics toolkit(first);
        t_jgraphics *g = jgraphics_create_internal(toolkit, juce::AffineTransform::translation(4, 4), 16, 16);
        // From here to the destroy, every setting is moved off its default so that anything
        // carried over to the next context shows. Nothing is painted, which is why the first image
        // must end up blank.
        jgraphics_set_source_rgba(g, 1, 0, 0, 1);
        jgraphics_set_line_width(g, 5);
        const double dashes[] = {3, 1};
        jgraphics_set_dash(g, dashes, 2, 0);
        jgraphics_translate(g, 2, 3);
        jgraphics_save(g);  // left open
        jgraphics_set_line_width(g, 7);
        jgraphics_destroy(g);
    }
    {
        juce::Graphics toolkit(second);
        t_jgraphics *g = jgraphics_create_internal(toolkit, juce::AffineTransform(), 10, 12);
        // Neither 5 from the saved state nor 7 from the current one may survive, and the open save
        // must be gone as well.
        EXPECT_EQ(jgraphics_get_line_width(g), 1.0);
        EXPECT_EQ(g->state->dash_count, 0);
        EXPECT_TRUE(g->saved.empty());
        t_jmatrix m{};
        jgraphics_get_matrix(g, &m);
        expect_matrix(m, {1, 0, 0, 1, 0, 0});
        t_jsurface *s = jgraphics_get_target(g);
        EXPECT_EQ(s->nominal_width, 10);
        EXPECT_EQ(s->nominal_height, 12);
        EXPECT_EQ(jgraphics_image_surface_get_width(s), 0);
        // Saves after restores start from the state saved, not from the one restored.
        jgraphics_save(g);
        // The width 3 is dropped by the restore. The next save must copy the current width of 1
        // and not reuse values left in a freed slot.
        jgraphics_set_line_width(g, 3);
        jgraphics_restore(g);
        jgraphics_save(g);
        EXPECT_EQ(jgraphics_get_line_width(g), 1.0);
        jgraphics_restore(g);
        // The place and colour tell what leaked: the old translation by (2, 3) would cover pixel
        // (3, 3), the old origin (4, 4) would leave (1, 1) empty, and the old source would be red.
        jgraphics_rectangle(g, 0, 0, 2, 2);
        jgraphics_fill(g);

        // A target someone holds keeps what it was; the next context gets another.
        t_jsurface *held = jgraphics_surface_reference(s);
        jgraphics_destroy(g);
        t_jgraphics *next = jgraphics_create_internal(toolkit, juce::AffineTransform(), 5, 5);
        EXPECT_NE(jgraphics_get_target(next), held);
        EXPECT_EQ(held->nominal_width, 10);
        jgraphics_destroy(next);
        jgraphics_surface_destroy(held);
    }
    EXPECT_EQ(second.getPixelAt(1, 1).getARGB(), 0xff000000u) << "the default source, at the new origin";
    EXPECT_EQ(second.getPixelAt(3, 3).getARGB(), 0u);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(first.getPixelAt(x, y).getARGB(), 0u) << x << "," << y;
}

TEST(SolidSource, FactorsAndAddends)
{
    struct Case {
        const char *what;
        // Scale, offset and colour are in the order red, green, blue, alpha, but the expected Argb
        // puts alpha first.
        double scale[4], offset[4], colour[4];
        Argb want;
    };
    const Case cases[] = {
        {"plain", {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 1, 1}, kBlue},
        {"scaled to mid grey", {0.5, 0.5, 0.5, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {255, 128, 128, 128}},
        {"and half transparent", {0.5, 0.5, 0.5, 1}, {0, 0, 0, -0.5}, {1, 1, 1, 1}, {128, 128, 128, 128}},
        {"addends clamp only when painted", {1, 1, 1, 1}, {1, -1, 0, 0}, {0.5, 0.5, 0, 1}, {255, 255, 0, 0}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A new canvas for each case keeps factors and addends from carrying over.
        Canvas c(2, 2);
        // Each channel is painted as colour * factor + addend. With alpha 1 * 1 - 0.5 = 0.5 the
        // result is 128; with red 0.5 + 1 = 1.5 it is held to 255, and with green 0.5 - 1 = -0.5
        // to 0.
        jgraphics_scale_source_rgba(c.g, k.scale[0], k.scale[1], k.scale[2], k.scale[3]);
        jgraphics_translate_source_rgba(c.g, k.offset[0], k.offset[1], k.offset[2], k.offset[3]);
        const jrgba colour{k.colour[0], k.colour[1], k.colour[2], k.colour[3]};
        jgraphics_set_source_jrgba(c.g, &colour);
        jgraphics_paint(c.g);
        EXPECT_TRUE(pixel_near(c.surface, 0, 0, k.want));
    }
}

TEST(SolidSource, PatternKeepsItsValuesAndSourcesAreCounted)
{
    t_jpattern *p = jgraphics_pattern_create_rgba(2, -1, 0.5, 1);
    EXPECT_EQ(jgraphics_pattern_get_type(p), JGRAPHICS_PATTERN_TYPE_SOLID);
    auto *solid = static_cast<t_jpattern_solid *>(p);
    EXPECT_EQ(solid->red, 2);
    EXPECT_EQ(solid->green, -1);
    // The stored values stay out of range; only the fill made from them is clamped: red 2 to ff,
    // green -1 to 00, and blue 0.5 rounds to 80.
    const juce::FillType &fill = p->getFillType(juce::AffineTransform(), 1.0);
    EXPECT_EQ(fill.colour.getARGB(), 0xffff0080u);
    // The second argument multiplies the alpha: 1 * 0.5 gives 128.
    EXPECT_EQ(p->getFillType(juce::AffineTransform(), 0.5).colour.getAlpha(), 128);

    Canvas c(2, 2);
    jgraphics_set_source(c.g, p);
    // One reference is ours and one belongs to the current state; the save below adds a third.
    EXPECT_EQ(p->refcount, 2);
    jgraphics_save(c.g);
    EXPECT_EQ(p->refcount, 3);
    // A solid source that a saved state shares is replaced, not changed.
    jgraphics_set_source_rgb(c.g, 0, 0, 1);
    EXPECT_EQ(solid->red, 2);
    jgraphics_restore(c.g);
    // The restored source is the original pattern, painted with its clamped values.
    jgraphics_paint(c.g);
    EXPECT_TRUE(pixel_near(c.surface, 0, 0, {255, 255, 0, 128}));
    // Replacing the source drops the last reference held by the context, so only ours is left to
    // destroy.
    jgraphics_set_source_rgb(c.g, 0, 0, 0);
    EXPECT_EQ(p->refcount, 1);
    jgraphics_pattern_destroy(p);
    // A null colour must be tolerated; returning from the call is all that is checked.
    jgraphics_set_source_jrgba(c.g, nullptr);
}

}  // namespace
