// Drawing image surfaces into contexts: scaled from a source rectangle into the mapped
// destination, unscaled at the mapped origin, at the opacity of the current colour.
#include <gtest/gtest.h>

#include <iterator>

#include "ruv/jgraphics.h"

namespace {

t_jsurface *filled(long width, long height, const jrgba &c)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, width, height);
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) jgraphics_image_surface_set_pixel(s, x, y, &c);
    return s;
}

double alpha_at(t_jsurface *s, long x, long y)
{
    jrgba c{};
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    return c.alpha;
}

TEST(ImageDrawing, ScaledIntoTheMappedDestination)
{
    const jrgba red{1, 0, 0, 1};
    t_jsurface *image = filled(10, 10, red);
    t_jsurface *target = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 40, 40);
    t_jgraphics *g = jgraphics_create(target);
    jgraphics_scale(g, 2, 2);
    const rect src{0, 0, 10, 10}, dest{1, 1, 10, 10};
    jgraphics_image_surface_draw(g, image, &src, &dest);
    // A 10 × 10 destination at (1, 1) under a scale of 2 covers pixels 2 to 21.
    EXPECT_EQ(alpha_at(target, 1, 1), 0);
    EXPECT_EQ(alpha_at(target, 2, 2), 1);
    EXPECT_EQ(alpha_at(target, 21, 21), 1);
    EXPECT_EQ(alpha_at(target, 22, 22), 0);
    jrgba c{};
    jgraphics_image_surface_get_pixel(target, 12, 12, &c);
    EXPECT_NEAR(c.red, 1, 1 / 255.0);
    EXPECT_NEAR(c.green, 0, 1 / 255.0);

    // Half of the source into a 4 × 4 destination, at the current colour's opacity.
    jgraphics_set_source_rgba(g, 0, 0, 0, 0.5);
    const rect half{0, 0, 5, 10}, small{15, 0, 2, 2};
    jgraphics_image_surface_draw(g, image, &half, &small);
    EXPECT_NEAR(alpha_at(target, 31, 1), 0.5, 2 / 255.0);
    EXPECT_EQ(alpha_at(target, 34, 1), 0);

    // Nothing for missing pieces.
    jgraphics_image_surface_draw(g, nullptr, &src, &dest);
    jgraphics_image_surface_draw(g, image, nullptr, &dest);
    jgraphics_image_surface_draw(nullptr, image, &src, &dest);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(target);
    jgraphics_surface_destroy(image);
}

TEST(ImageDrawing, FastDrawingIsUnscaledAtTheMappedOrigin)
{
    const jrgba blue{0, 0, 1, 1};
    t_jsurface *image = filled(3, 2, blue);
    t_jsurface *target = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 20, 20);
    t_jgraphics *g = jgraphics_create(target);
    jgraphics_translate(g, 4.6, 5.2);
    jgraphics_scale(g, 3, 3);
    jgraphics_image_surface_draw_fast(g, image);
    EXPECT_EQ(alpha_at(target, 4, 5), 0);
    EXPECT_EQ(alpha_at(target, 5, 5), 1);
    EXPECT_EQ(alpha_at(target, 7, 6), 1);
    EXPECT_EQ(alpha_at(target, 8, 6), 0);
    EXPECT_EQ(alpha_at(target, 5, 7), 0);
    jgraphics_image_surface_draw_fast(g, nullptr);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(target);
    jgraphics_surface_destroy(image);
}

TEST(ImageDrawing, EachPixelGoesOverWhatIsThereByItsOpacity)
{
    // A row of source pixels drawn unscaled over opaque blue: an opaque one replaces
    // it, an empty one leaves it, the others mix with it by their alpha.
    struct Case {
        jrgba source;
        jrgba expected;
    };
    const Case cases[] = {
        {{0, 1, 0, 1}, {0, 1, 0, 1}},       {{0, 0, 0, 0}, {0, 0, 1, 1}},
        {{1, 0, 0, 0.5}, {0.5, 0, 0.5, 1}}, {{1, 1, 1, 0.25}, {0.25, 0.25, 1, 1}},
        {{0, 0, 0, 0.75}, {0, 0, 0.25, 1}},
    };
    const long n = static_cast<long>(std::size(cases));
    t_jsurface *row = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, n, 1);
    for (long i = 0; i < n; ++i) jgraphics_image_surface_set_pixel(row, i, 0, &cases[i].source);
    t_jsurface *target = filled(n + 2, 3, jrgba{0, 0, 1, 1});
    t_jgraphics *g = jgraphics_create(target);
    jgraphics_translate(g, 1, 1);
    jgraphics_image_surface_draw_fast(g, row);
    for (long i = 0; i < n; ++i) {
        jrgba c{};
        jgraphics_image_surface_get_pixel(target, i + 1, 1, &c);
        const jrgba &e = cases[i].expected;
        EXPECT_NEAR(c.red, e.red, 2 / 255.0) << "pixel " << i;
        EXPECT_NEAR(c.green, e.green, 2 / 255.0) << "pixel " << i;
        EXPECT_NEAR(c.blue, e.blue, 2 / 255.0) << "pixel " << i;
        EXPECT_NEAR(c.alpha, e.alpha, 2 / 255.0) << "pixel " << i;
    }
    jgraphics_destroy(g);
    jgraphics_surface_destroy(target);
    jgraphics_surface_destroy(row);
}

}  // namespace
