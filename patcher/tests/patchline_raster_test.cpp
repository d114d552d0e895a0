// The cord rasteriser against the toolkit's own fills: a cord's shapes and plain
// polygons filled through it, one layer or a layer over another, come out as the
// toolkit's fillPath of each in turn does (within a few colour levels), on a clear image
// and on an opaque one, under the clip, off the image's edges, at any scale and by either
// fill rule, into the renderer's pixels directly (through clips of rectangles, inside
// its layers, onto pictures without alpha) or through one image draw under a clip of
// another shape; what it leaves to the toolkit (turns, scaled
// contexts, huge areas, points out of reach) draws nothing and says so; points that are
// no number ink nothing outside the area.
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "patcher/boxes/jpatchline_raster.h"
#include "patcher/boxes/jpatchline_strokes.h"
#include "patcher/tests/test_paths.h"

namespace {

juce::Path polygon(std::initializer_list<juce::Point<float>> points, bool nonZero = true)
{
    juce::Path p = ruvtest::path_through(points);
    p.closeSubPath();
    p.setUsingNonZeroWinding(nonZero);
    return p;
}

// A cord's body and the ring around its edge, as the cord makes them for its path.
struct CordShapes {
    juce::Path body, ring;
    CordShapes()
    {
        juce::Path spine;
        spine.startNewSubPath(4.3f, 30.2f);
        spine.cubicTo(4.3f, 50.0f, 40.7f, 0.0f, 40.7f, 20.6f);
        EXPECT_TRUE(jpatchline_strokes_of(spine, body, ring));
    }
};

struct Picture {
    juce::Image image;
    explicit Picture(bool opaque, int width = 60, int height = 50,
                     juce::Image::PixelFormat format = juce::Image::ARGB)
        : image(format, width, height, true)
    {
        if (!opaque) return;
        // Not one flat colour, so that a wrong blend shows in every channel.
        juce::Graphics g(image);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff0f8ff), 0, 0, juce::Colour(0xff305060),
                                               static_cast<float>(width), static_cast<float>(height), false));
        g.fillAll();
    }
};

// How far apart two pictures are at worst, in colour levels of any premultiplied
// channel as they are stored (unpremultiplying would magnify the faintest pixels).
int worst_difference(const juce::Image &a, const juce::Image &b, juce::Point<int> *where = nullptr)
{
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly),
        db(b, juce::Image::BitmapData::readOnly);
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x) {
            const juce::uint8 *p = da.getPixelPointer(x, y), *q = db.getPixelPointer(x, y);
            for (int c = 0; c < da.pixelStride; ++c)
                if (std::abs(p[c] - q[c]) > worst) {
                    worst = std::abs(p[c] - q[c]);
                    if (where) *where = {x, y};
                }
        }
    return worst;
}

int inked(const juce::Image &before, const juce::Image &after)
{
    int n = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            if (before.getPixelAt(x, y) != after.getPixelAt(x, y)) ++n;
    return n;
}

struct Case {
    std::string name;
    std::vector<jpatchline_fill_layer> layers;
    juce::AffineTransform transform;
    // Applied to both contexts before filling: a clip, an origin.
    std::function<void(juce::Graphics &)> setUp;
    juce::Image::PixelFormat format = juce::Image::ARGB;
    // Applied to both contexts after filling.
    std::function<void(juce::Graphics &)> finish = [](juce::Graphics &) {};
};

TEST(CordRaster, FillsAsTheToolkitsFillsInTurnDo)
{
    static const CordShapes cord;
    const juce::Path &body = cord.body, &ring = cord.ring;
    static const juce::Path thin = polygon({{3.0f, 3.2f}, {55.0f, 40.9f}, {55.3f, 40.9f}, {3.3f, 3.2f}});
    // Crossing many pixels per row: a thin one and a wide one with round ends.
    static const juce::Path flat = polygon({{2.3f, 20.3f}, {58.1f, 27.1f}, {58.1f, 27.7f}, {2.3f, 20.9f}});
    static const juce::Path lens = [] {
        juce::Path p;
        p.startNewSubPath(1.5f, 30.2f);
        p.quadraticTo(30, 12.4f, 58.5f, 20.7f);
        p.quadraticTo(30, 25.1f, 1.5f, 30.2f);
        p.closeSubPath();
        return p;
    }();
    static const juce::Path square = polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
    static const juce::Path halves =
        polygon({{10.5f, 10.5f}, {40.5f, 10.5f}, {40.5f, 12.0f}, {10.5f, 12.0f}});
    static const juce::Path level = polygon({{5, 20.25f}, {55, 20.25f}, {55, 20.75f}, {5, 20.75f}});
    static const juce::Path upright = polygon({{30.4f, 2}, {30.7f, 2}, {30.7f, 48}, {30.4f, 48}});
    // Sides within one row, slanting past the pixel edges where a clip of whole pixels
    // cuts them.
    static const juce::Path sliver =
        polygon({{19.3f, 10.1f}, {40.6f, 10.1f}, {39.1f, 10.9f}, {20.9f, 10.9f}});
    // Two bars across each other in one path, the same way round: where they cross
    // the winding is two, as where a join folds over itself. (Their edges cross on
    // pixel corners: where two edges of overlapping parts cross inside one pixel, the
    // pixel's summed area counts the overlap twice, so the cord's own shapes, which
    // have no such crossings, are what this rasteriser takes.)
    static const juce::Path crossing = [] {
        juce::Path p = polygon({{4, 20}, {56, 20}, {56, 26}, {4, 26}});
        p.addPath(polygon({{20, 3}, {28, 3}, {28, 47}, {20, 47}}));
        return p;
    }();
    // A square inside another, the same way round: a hole by the even-odd rule only.
    static const juce::Path nested = [] {
        juce::Path p = polygon({{5.5f, 5.2f}, {50.3f, 6.1f}, {49.6f, 44.8f}, {6.1f, 43.7f}}, false);
        p.addPath(polygon({{15.3f, 15.6f}, {35.2f, 14.9f}, {36.1f, 34.4f}, {14.7f, 35.2f}}));
        p.setUsingNonZeroWinding(false);
        return p;
    }();
    static const juce::Path nestedNonZero = [] {
        juce::Path p = nested;
        p.setUsingNonZeroWinding(true);
        return p;
    }();
    const juce::Colour grey(0xe6cccccc), dark(0xed898989), red(0x80ff2000), blue(0xff0030c0);
    const auto none = [](juce::Graphics &) {};
    const Case cases[] = {
        {"a cord's body and its ring", {{&body, grey}, {&ring, dark}}, {}, none},
        {"the same at a quarter", {{&body, grey}, {&ring, dark}}, juce::AffineTransform::scale(0.25f), none},
        {"the same at three times",
         {{&body, grey}, {&ring, dark}},
         juce::AffineTransform::scale(3.0f).translated(-40, -30),
         none},
        {"translucent under opaque", {{&body, red}, {&ring, blue}}, {}, none},
        {"sub-pixel width across many pixels", {{&thin, blue}}, {}, none},
        {"running flat", {{&flat, blue}, {&lens, red}}, {}, none},
        {"running flat off the left edge",
         {{&lens, red}, {&flat, blue}},
         juce::AffineTransform::translation(-9.7f, 3),
         none},
        {"running flat across the clip",
         {{&lens, blue}},
         {},
         [](juce::Graphics &g) { g.reduceClipRegion(20, 0, 25, 50); }},
        {"on pixel edges", {{&square, red}}, {}, none},
        {"on half pixels", {{&halves, blue}}, {}, none},
        {"a level run inside one row", {{&level, blue}}, {}, none},
        {"an upright run inside one column", {{&upright, blue}}, {}, none},
        {"short slanting sides across the clip's sides",
         {{&sliver, blue}},
         {},
         [](juce::Graphics &g) { g.reduceClipRegion(20, 0, 20, 50); }},
        {"crossing the clip",
         {{&body, red}, {&ring, blue}},
         {},
         [](juce::Graphics &g) { g.reduceClipRegion(15, 10, 15, 30); }},
        {"under a clip of two pieces",
         {{&body, grey}, {&ring, dark}},
         {},
         [](juce::Graphics &g) {
             g.excludeClipRegion({15, 0, 6, 50});
         }},
        {"partly at negative coordinates",
         {{&body, red}, {&ring, blue}},
         juce::AffineTransform::translation(-20.3f, -9.6f),
         none},
        {"through a context's moved origin",
         {{&body, grey}, {&ring, dark}},
         {},
         [](juce::Graphics &g) { g.setOrigin(-7, 5); }},
        {"under a clip of several rectangles",
         {{&body, grey}, {&ring, dark}},
         {},
         [](juce::Graphics &g) {
             g.excludeClipRegion({12, 8, 5, 30});
             g.excludeClipRegion({25, 14, 9, 4});
             g.excludeClipRegion({30, 24, 3, 3});
         }},
        {"over the image's right and bottom edges",
         {{&body, red}, {&ring, blue}},
         juce::AffineTransform::translation(31.6f, 27.2f),
         none},
        {"into a layer of the context's own",
         {{&body, red}, {&ring, blue}},
         {},
         [](juce::Graphics &g) {
             g.reduceClipRegion(8, 6, 40, 30);
             g.beginTransparencyLayer(0.6f);
         },
         juce::Image::ARGB,
         [](juce::Graphics &g) { g.endTransparencyLayer(); }},
        // A clip that is a path, here one with whole-pixel edges only (at a partly
        // covered clip pixel one draw of the composed layers and a fill of each differ
        // by design): the layers go through one image draw.
        {"under a clip of a path",
         {{&body, red}, {&ring, blue}},
         {},
         [](juce::Graphics &g) {
             g.reduceClipRegion(polygon({{9, 7}, {45, 7}, {45, 20}, {30, 20}, {30, 40}, {9, 40}}));
         }},
        {"under a clip of a path, moved",
         {{&body, grey}, {&ring, dark}},
         juce::AffineTransform::translation(-20.3f, -9.6f),
         [](juce::Graphics &g) {
             g.setOrigin(4, 3);
             g.reduceClipRegion(polygon({{0, 0}, {30, 0}, {30, 12}, {12, 12}, {12, 30}, {0, 30}}));
         }},
        {"onto a picture without alpha", {{&body, grey}, {&ring, dark}}, {}, none, juce::Image::RGB},
        {"onto a picture without alpha, clipped and moved",
         {{&lens, red}, {&ring, blue}},
         {},
         [](juce::Graphics &g) {
             g.setOrigin(3, -2);
             g.excludeClipRegion({20, 0, 4, 50});
         },
         juce::Image::RGB},
        {"mirrored",
         {{&body, red}, {&ring, blue}},
         juce::AffineTransform::scale(-1.0f, 1.0f).translated(55, 0),
         none},
        {"over itself, winding twice", {{&crossing, red}}, {}, none},
        {"even-odd", {{&nested, blue}, {&ring, dark}}, {}, none},
        {"non-zero", {{&nestedNonZero, red}, {&nested, blue}}, {}, none},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        for (bool opaque : {false, true}) {
            SCOPED_TRACE(opaque ? "on an opaque image" : "on a clear image");
            Picture want(opaque, 60, 50, k.format), got(opaque, 60, 50, k.format),
                blank(opaque, 60, 50, k.format);
            {
                juce::Graphics g(want.image);
                k.setUp(g);
                for (const auto &l : k.layers) {
                    g.setColour(l.colour);
                    g.fillPath(*l.path, k.transform);
                }
                g.fillRect(1, 1, 3, 3);  // in the colour the fills leave
                k.finish(g);
            }
            {
                juce::Graphics g(got.image);
                k.setUp(g);
                ASSERT_TRUE(jpatchline_raster_fill(g, k.transform, k.layers.data(),
                                                   static_cast<int>(k.layers.size())));
                g.fillRect(1, 1, 3, 3);
                k.finish(g);
            }
            EXPECT_GT(inked(blank.image, want.image), 9) << "the shape is in sight";
            juce::Point<int> at;
            const int worst = worst_difference(want.image, got.image, &at);
            EXPECT_LE(worst, 3) << "colour levels apart at worst, at " << at.toString() << ": "
                                << want.image.getPixelAt(at.x, at.y).toDisplayString(true) << " against "
                                << got.image.getPixelAt(at.x, at.y).toDisplayString(true);
        }
    }
}

TEST(CordRaster, LeavesToTheToolkitWhatItDoesNotTake)
{
    static const CordShapes cord;
    const jpatchline_fill_layer two[2] = {{&cord.body, juce::Colours::grey},
                                          {&cord.ring, juce::Colours::black}};
    const jpatchline_fill_layer three[3] = {two[0], two[1], two[0]};
    static const juce::Path far = polygon({{10, 10}, {std::numeric_limits<float>::max(), 10}, {10, 20}});
    static const juce::Path huge = polygon({{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}});
    const jpatchline_fill_layer outOfReach[1] = {{&far, juce::Colours::grey}};
    const jpatchline_fill_layer tooLarge[1] = {{&huge, juce::Colours::grey}};
    struct Refused {
        const char *name;
        const jpatchline_fill_layer *layers;
        int count;
        juce::AffineTransform transform;
        float contextScale;
        bool taken;
    };
    const Refused cases[] = {
        {"a turn", two, 2, juce::AffineTransform::rotation(0.3f), 1, false},
        {"a shear", two, 2, juce::AffineTransform::shear(0.2f, 0), 1, false},
        {"a context that scales", two, 2, {}, 2, false},
        {"three layers", three, 3, {}, 1, false},
        {"no layers", two, 0, {}, 1, false},
        {"points out of reach", outOfReach, 1, {}, 1, false},
        {"an area too large", tooLarge, 1, juce::AffineTransform::translation(-2000, -2000), 1, false},
        {"wholly outside the clip: taken, nothing to draw", two, 2,
         juce::AffineTransform::translation(500, 500), 1, true},
    };
    for (const Refused &k : cases) {
        SCOPED_TRACE(k.name);
        // Larger than the most pixels a fill takes.
        Picture before(true, 300, 300), after(true, 300, 300);
        juce::Graphics g(after.image);
        if (k.contextScale != 1) g.addTransform(juce::AffineTransform::scale(k.contextScale));
        EXPECT_EQ(jpatchline_raster_fill(g, k.transform, k.layers, k.count), k.taken);
        EXPECT_EQ(inked(before.image, after.image), 0) << "nothing drawn";
    }
}

// A point that is not a number escapes a path's bounds, which only compare against it:
// its edges must still land inside the area, whatever bits the value carries.
TEST(CordRaster, KeepsPointsThatAreNoNumberInsideTheArea)
{
    const juce::uint32 payloads[] = {0x7fc00000u, 0x7fc00007u, 0xffc00005u, 0x7f800001u};
    for (juce::uint32 bits : payloads) {
        SCOPED_TRACE(bits);
        float nan = 0;
        std::memcpy(&nan, &bits, sizeof nan);
        for (bool inX : {true, false}) {
            juce::Path path;
            path.startNewSubPath(10, 10);
            path.lineTo(inX ? nan : 20.0f, inX ? 30.0f : nan);
            path.lineTo(30, 30);
            path.closeSubPath();
            const jpatchline_fill_layer layer[1] = {{&path, juce::Colours::black}};
            Picture before(true), after(true);
            juce::Graphics g(after.image);
            jpatchline_raster_fill(g, {}, layer, 1);
            for (int y = 0; y < after.image.getHeight(); ++y)
                for (int x = 0; x < after.image.getWidth(); ++x)
                    if (x < 10 || x >= 30 || y < 10 || y >= 30) {
                        ASSERT_EQ(before.image.getPixelAt(x, y), after.image.getPixelAt(x, y))
                            << "inked outside the path's bounds at " << x << ", " << y;
                    }
        }
    }
}

}  // namespace
