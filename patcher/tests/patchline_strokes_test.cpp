// A cord's body and outline made together from its path: painted, by the toolkit's fills
// or by the cord rasteriser, they come out as the toolkit's strokes of the path and of
// the body's edge do (within antialiasing noise), for straight, curved and bent cords,
// zoomed or not; shapes the toolkit must fold itself, and points out of reach, are
// refused and leave the paths alone.
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "patcher/boxes/jpatchline_raster.h"
#include "patcher/boxes/jpatchline_strokes.h"
#include "patcher/tests/test_paths.h"

namespace {

// The cord's look: its body in a translucent grey, the outline over it in a darker one,
// on white.
// Through the toolkit's fills, or (`rasterised`) through the cord rasteriser.
juce::Image painted(const juce::Path &body, const juce::Path &outline, const juce::Rectangle<float> &area,
                    float zoom, bool rasterised = false)
{
    // The two spare pixels leave room for antialiasing at the far edges. An area 6 wide at zoom
    // 0.25 gives ceil(1.5) + 2 = 4 pixels. The size depends only on the area and the zoom, so two
    // pictures of the same area can be compared pixel by pixel.
    const int w = static_cast<int>(std::ceil(area.getWidth() * zoom)) + 2;
    const int h = static_cast<int>(std::ceil(area.getHeight() * zoom)) + 2;
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);
    // Moved first and scaled second, so the area's top left corner lands on pixel 0, 0 at any
    // zoom. Scaling first would shift the picture by an unscaled distance.
    const auto t = juce::AffineTransform::translation(-area.getX(), -area.getY()).scaled(zoom);
    const juce::Colour grey(0xe6cccccc), dark(0xed898989);
    if (rasterised) {
        // The layers are painted in the order of the array, body first, which matches the two
        // fillPath calls below. As both colours let what is beneath show through, swapping them
        // would change the pixels.
        const jpatchline_fill_layer layers[2] = {{&body, grey}, {&outline, dark}};
        // An ASSERT cannot be used in a function that returns a value, so a refusal is recorded as
        // a failure and the image is still handed back.
        EXPECT_TRUE(jpatchline_raster_fill(g, t, layers, 2));
        return image;
    }
    g.setColour(grey);
    g.fillPath(body, t);
    g.setColour(dark);
    g.fillPath(outline, t);
    return image;
}

// With `corners` left at 0 the points are joined without rounding, which is how the refusal cases
// below keep their sharp turns.
juce::Path path_of(std::initializer_list<juce::Point<float>> points, float corners = 0)
{
    juce::Path p = ruvtest::path_through(points);
    return corners > 0 ? p.createPathWithRoundedCorners(corners) : p;
}

// As a curved cord lays out its control points: down out of the outlet and up into
// the inlet, each by `drop`, leaning towards the other end by `lean`.
juce::Path curve(float x1, float y1, float x2, float y2, float drop, float lean = 0)
{
    juce::Path p;
    p.startNewSubPath(x1, y1);
    // The sign follows the direction of the cord, so that both control points move towards the
    // opposite end. From (9.5, 22.5) to (33.5, -0.5) with drop 9 and lean 4, they are (13.5, 31.5)
    // and (29.5, -9.5).
    const float side = x2 > x1 ? lean : -lean;
    p.cubicTo(x1 + side, y1 + drop, x2 - side, y2 - drop, x2, y2);
    return p;
}

TEST(CordStrokes, BodyAndOutlinePaintAsTheToolkitsStrokesDo)
{
    struct Case {
        const char *name;
        juce::Path path;
    };
    const Case cases[] = {
        {"straight down", path_of({{10.5f, 10.5f}, {10.5f, 70.5f}})},
        {"slanting, almost level", path_of({{10.5f, 10.5f}, {90.5f, 13.5f}})},
        {"very short", path_of({{10.5f, 10.5f}, {11.5f, 11.5f}})},
        {"curved down", curve(10.5f, 10.5f, 60.5f, 80.5f, 30)},
        {"curved up, as to the next box along a row", curve(9.5f, 22.5f, 33.5f, -0.5f, 9, 4)},
        {"bent through midpoints, rounded",
         path_of({{10.5f, 10.5f}, {40.5f, 10.5f}, {40.5f, 50.5f}, {70.5f, 50.5f}}, 3)},
        {"bent the other way", path_of({{70.5f, 10.5f}, {70.5f, 40.5f}, {20.5f, 40.5f}, {20.5f, 70.5f}}, 3)},
    };
    // The body reaches 1 to each side of the path. The edge stroke is centred on the body's edge,
    // so the outline reaches 0.25 further, 1.25 from the path in all.
    const juce::PathStrokeType body(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded);
    const juce::PathStrokeType edge(0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        juce::Path wantBody, wantOutline, gotBody, gotOutline;
        body.createStrokedPath(wantBody, k.path);
        // This strokes the finished body, not the cord's path, so it has to follow the line above.
        edge.createStrokedPath(wantOutline, wantBody);
        ASSERT_TRUE(jpatchline_strokes_of(k.path, gotBody, gotOutline));
        // The margin of 2 takes in the 0.25 by which the outline passes the body. The same area
        // serves both pictures, so equal coordinates mean equal places.
        const juce::Rectangle<float> area = wantBody.getBounds().expanded(2);
        EXPECT_TRUE(area.contains(gotOutline.getBounds())) << "nothing drawn outside the toolkit's strokes";
        // The body comes out 0.5, 2 and 6 pixels wide at these zooms, from thinner than a pixel to
        // several pixels across.
        for (float zoom : {0.25f, 1.0f, 3.0f}) {
            SCOPED_TRACE(zoom);
            const juce::Image want = painted(wantBody, wantOutline, area, zoom);
            for (bool rasterised : {false, true}) {
                SCOPED_TRACE(rasterised ? "through the cord rasteriser" : "through the toolkit's fills");
                const juce::Image got = painted(gotBody, gotOutline, area, zoom, rasterised);
                int worst = 0, inked = 0;
                for (int y = 0; y < want.getHeight(); ++y)
                    for (int x = 0; x < want.getWidth(); ++x) {
                        const juce::Colour a = want.getPixelAt(x, y), b = got.getPixelAt(x, y);
                        // Counted in the reference picture alone, where untouched white has red
                        // 255. Without this count, two blank pictures would agree and the test
                        // would pass.
                        if (a.getRed() < 250) ++inked;
                        // The largest difference in a single channel over the whole picture is
                        // kept, so one bad pixel is enough to fail. Alpha is left out, since both
                        // pictures start from opaque white.
                        worst = std::max({worst, std::abs(a.getRed() - b.getRed()),
                                          std::abs(a.getGreen() - b.getGreen()),
                                          std::abs(a.getBlue() - b.getBlue())});
                    }
                // At zoom 0.25 the very short cord covers hardly any pixels, so a single inked one
                // will do. At the other zooms at least 11 are wanted.
                EXPECT_GT(inked, zoom < 1 ? 0 : 10) << "the cord is in sight";
                EXPECT_LE(worst, 6) << "colour levels apart at worst";
            }
        }
    }
}

// Filled from their edges as they are laid out, without making the paths, the body and
// outline paint the very pixels that filling the paths paints, and the refusals match.
TEST(CordStrokes, LaidOutTheyPaintThePixelsTheirPathsPaint)
{
    // The last two paths, a right angle and a doubled point, are refused by jpatchline_strokes_of.
    // They check that the direct route refuses them too.
    const juce::Path paths[] = {
        path_of({{10.5f, 10.5f}, {10.5f, 70.5f}}),
        path_of({{10.5f, 10.5f}, {90.5f, 13.5f}}),
        curve(10.5f, 10.5f, 60.5f, 80.5f, 30),
        curve(9.5f, 22.5f, 33.5f, -0.5f, 9, 4),
        path_of({{10.5f, 10.5f}, {40.5f, 10.5f}, {40.5f, 50.5f}, {70.5f, 50.5f}}, 3),
        path_of({{10, 10}, {60, 10}, {60, 60}}),
        path_of({{10, 10}, {10, 10}}),
    };
    // Some of these push cords partly off the 100 by 90 image: under the third, x = 10.5 becomes
    // 10.5 * 3 - 60 = -28.5. The last one turns the cord, which neither scaling nor moving does.
    const juce::AffineTransform transforms[] = {
        {},
        juce::AffineTransform::scale(0.25f).translated(3.3f, 1.6f),
        juce::AffineTransform::scale(3.0f).translated(-60, -40),
        juce::AffineTransform::translation(-30.4f, -12.7f),
        juce::AffineTransform::rotation(0.2f),
    };
    // Each is applied to both pictures before painting: a plain context, one whose clip has holes
    // in it, and one with a moved origin.
    const std::function<void(juce::Graphics &)> contexts[] = {
        [](juce::Graphics &) {},
        [](juce::Graphics &g) {
            g.excludeClipRegion({20, 0, 7, 90});
            g.excludeClipRegion({30, 30, 9, 9});
        },
        [](juce::Graphics &g) { g.setOrigin(-6, 9); },
    };
    const juce::Colour grey(0xe6cccccc), dark(0xed898989);
    int taken = 0;
    for (const juce::Path &path : paths)
        for (const auto &t : transforms)
            for (const auto &context : contexts) {
                juce::Path body, outline;
                const bool stroked = jpatchline_strokes_of(path, body, outline);
                juce::Image want(juce::Image::ARGB, 100, 90, true), got(juce::Image::ARGB, 100, 90, true);
                bool filled = false, laidOut = false;
                {
                    juce::Graphics g(want);
                    g.fillAll(juce::Colours::white);
                    context(g);
                    const jpatchline_fill_layer layers[2] = {{&body, grey}, {&outline, dark}};
                    // When the strokes were refused, nothing is filled and `want` stays white.
                    filled = stroked && jpatchline_raster_fill(g, t, layers, 2);
                }
                {
                    juce::Graphics g(got);
                    g.fillAll(juce::Colours::white);
                    context(g);
                    laidOut = jpatchline_raster_fill_strokes(g, t, path, grey, dark);
                }
                // Pixels are compared even after a refusal. For a path whose strokes were refused,
                // the direct route must therefore leave its picture white, with nothing half
                // painted.
                ASSERT_EQ(laidOut, filled);
                taken += laidOut ? 1 : 0;
                for (int y = 0; y < 90; ++y)
                    for (int x = 0; x < 100; ++x)
                        ASSERT_EQ(want.getPixelAt(x, y), got.getPixelAt(x, y)) << "at " << x << ", " << y;
            }
    // If every combination were refused, all the comparisons above would hold trivially, so at
    // least one must have been painted.
    EXPECT_GT(taken, 0);
}

TEST(CordStrokes, ShapesTheToolkitMustFoldAreRefused)
{
    juce::Path closed = path_of({{10, 10}, {50, 10}, {50, 50}});
    closed.closeSubPath();
    juce::Path two = path_of({{10, 10}, {50, 10}});
    two.startNewSubPath(60, 60);
    two.lineTo(80, 80);
    juce::Path circle;
    circle.addEllipse(10, 10, 4, 4);
    struct Case {
        const char *name;
        juce::Path path;
    };
    // In the gentle turn the path bends by about 30 degrees twice, but its last two runs are only
    // about 0.2 long, against the body's half width of 1. It is the shortness of the runs that
    // matters there, not the angle.
    const Case cases[] = {
        {"closed", closed},
        {"two runs", two},
        {"the loose end's circle", circle},
        {"a sharp turn", path_of({{10, 10}, {60, 10}, {20, 14}})},
        {"a right angle", path_of({{10, 10}, {60, 10}, {60, 60}})},
        {"a gentle turn onto too short a run",
         path_of({{10, 10}, {60, 10}, {60.17f, 10.1f}, {60.27f, 10.27f}})},
        {"a single point", path_of({{10, 10}, {10, 10}})},
        {"out of reach", path_of({{10, 10}, {std::numeric_limits<float>::max(), 10}, {10, 20}})},
        {"not a number", path_of({{10, 10}, {std::numeric_limits<float>::quiet_NaN(), 10}})},
        {"empty", juce::Path()},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        juce::Path body, outline;
        // The body starts with something in it, so that a refusal which cleared it or added to it
        // would show in its bounds. The outline starts empty to show the same for additions.
        body.addRectangle(0, 0, 1, 1);
        EXPECT_FALSE(jpatchline_strokes_of(k.path, body, outline));
        EXPECT_EQ(body.getBounds(), juce::Rectangle<float>(0, 0, 1, 1)) << "left as it was";
        EXPECT_TRUE(outline.isEmpty());
    }
}

}  // namespace
