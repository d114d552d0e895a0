// Images drawn at whole pixels through the renderer's clips: every pixel of the target
// is the image's pixel over what was there inside both the clip and the image, and what
// was there elsewhere, for clips of one rectangle, of several, with a hole, of a path,
// images partly outside the target, single pixels and runs of opaque, half-covered and
// empty ones, and full and half opacity; and pictures drawn and rectangles filled in
// place of the renderer's own draw and fill.
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "ruv/jgraphics.h"

namespace {

constexpr int kTarget = 40;

// Runs of opaque, half-covered and empty pixels, each pixel with its own colour so that
// an image drawn one pixel off shows.
juce::Image source_image(int width, int height, int run)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int kind = (x / run + 2 * y) % 3;
            if (kind == 2) continue;
            const auto alpha = static_cast<juce::uint8>(kind == 0 ? 255 : 128);
            image.setPixelAt(
                x, y,
                juce::Colour(static_cast<juce::uint8>(20 + 9 * x), static_cast<juce::uint8>(30 + 11 * y),
                             static_cast<juce::uint8>(200 - 5 * x), alpha));
        }
    return image;
}

juce::Colour background_at(int x, int y)
{
    return juce::Colour(static_cast<juce::uint8>(5 * x), static_cast<juce::uint8>(250 - 6 * y), 90);
}

// The pixel as stored: premultiplied.
juce::PixelARGB raw(const juce::Image &image, int x, int y)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    return *reinterpret_cast<const juce::PixelARGB *>(data.getPixelPointer(x, y));
}

// Source over destination, both premultiplied, at the given opacity.
juce::PixelARGB over(juce::PixelARGB s, juce::PixelARGB d, float opacity)
{
    const float k = 1.0f - opacity * static_cast<float>(s.getAlpha()) / 255.0f;
    auto mix = [&](int a, int b) { return static_cast<float>(a) * opacity + static_cast<float>(b) * k; };
    juce::PixelARGB out;
    out.setARGB(static_cast<juce::uint8>(std::lround(mix(s.getAlpha(), d.getAlpha()))),
                static_cast<juce::uint8>(std::lround(mix(s.getRed(), d.getRed()))),
                static_cast<juce::uint8>(std::lround(mix(s.getGreen(), d.getGreen()))),
                static_cast<juce::uint8>(std::lround(mix(s.getBlue(), d.getBlue()))));
    return out;
}

bool near(juce::PixelARGB a, juce::PixelARGB b, int tolerance)
{
    return std::abs(a.getAlpha() - b.getAlpha()) <= tolerance &&
           std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

struct Case {
    const char *name;
    std::function<void(juce::Graphics &)> clip;
    std::function<bool(int, int)> inside;  // whether a target pixel is inside the clip
    int x, y;                              // where the image's corner goes
};

juce::Rectangle<int> r(int x, int y, int w, int h)
{
    return {x, y, w, h};
}

std::vector<Case> clip_cases()
{
    return {
        {"no clip", [](juce::Graphics &) {}, [](int, int) { return true; }, 6, 5},
        {"one rectangle cutting the image", [](juce::Graphics &g) { g.reduceClipRegion(r(10, 7, 8, 20)); },
         [](int x, int y) { return r(10, 7, 8, 20).contains(x, y); }, 6, 5},
        {"two rectangles",
         [](juce::Graphics &g) {
             juce::RectangleList<int> list;
             list.add(r(0, 0, 12, 8));
             list.add(r(16, 9, 10, 10));
             g.reduceClipRegion(list);
         },
         [](int x, int y) { return r(0, 0, 12, 8).contains(x, y) || r(16, 9, 10, 10).contains(x, y); }, 6, 5},
        {"a hole", [](juce::Graphics &g) { g.excludeClipRegion(r(9, 7, 5, 3)); },
         [](int x, int y) { return !r(9, 7, 5, 3).contains(x, y); }, 6, 5},
        {"a path",
         [](juce::Graphics &g) {
             juce::Path p;
             p.addRectangle(8, 4, 6, 12);
             p.addRectangle(16, 8, 6, 3);
             g.reduceClipRegion(p);
         },
         [](int x, int y) { return r(8, 4, 6, 12).contains(x, y) || r(16, 8, 6, 3).contains(x, y); }, 6, 5},
        {"off the top left", [](juce::Graphics &g) { g.excludeClipRegion(r(2, 2, 3, 3)); },
         [](int x, int y) { return !r(2, 2, 3, 3).contains(x, y); }, -7, -4},
        {"off the bottom right", [](juce::Graphics &g) { g.reduceClipRegion(r(20, 20, 20, 20)); },
         [](int x, int y) { return r(20, 20, 20, 20).contains(x, y); }, 31, 35},
    };
}

juce::Image background(juce::Image::PixelFormat format)
{
    juce::Image target(format, kTarget, kTarget, false);
    for (int y = 0; y < kTarget; ++y)
        for (int x = 0; x < kTarget; ++x) target.setPixelAt(x, y, background_at(x, y));
    return target;
}

bool same_bytes(const juce::Image &a, const juce::Image &b)
{
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly),
        db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < kTarget; ++y)
        if (std::memcmp(da.getLinePointer(y), db.getLinePointer(y),
                        static_cast<size_t>(kTarget * da.pixelStride)) != 0)
            return false;
    return true;
}

// How a test sets its drawing context up before the clip: as it is, from a moved
// origin, and scaled (where the renderer cannot hand out its pixels).
struct Setting {
    const char *name;
    std::function<void(juce::Graphics &)> apply;
};
const Setting settings[] = {
    {"as it is", [](juce::Graphics &) {}},
    {"moved", [](juce::Graphics &g) { g.setOrigin(3, -2); }},
    {"scaled", [](juce::Graphics &g) { g.addTransform(juce::AffineTransform::scale(1.5f)); }},
};

}  // namespace

TEST(ImageBlit, WholePixelDrawsTakeTheImageInsideTheClipOnly)
{
    const std::vector<Case> cases = clip_cases();
    for (const int run : {1, 5})
        for (const float opacity : {1.0f, 0.5f})
            for (const Case &c : cases) {
                SCOPED_TRACE(std::string(c.name) + " at opacity " + std::to_string(opacity) + ", runs of " +
                             std::to_string(run));
                const juce::Image image = source_image(17, 9, run);
                juce::Image target(juce::Image::ARGB, kTarget, kTarget, false);
                for (int y = 0; y < kTarget; ++y)
                    for (int x = 0; x < kTarget; ++x) target.setPixelAt(x, y, background_at(x, y));
                {
                    juce::Graphics g(target);
                    c.clip(g);
                    g.setOpacity(opacity);
                    g.drawImageAt(image, c.x, c.y);
                }
                // Full opacity takes the image's own pixels; half opacity rounds by a level.
                const int tolerance = opacity < 1 ? 2 : 1;
                int wrong = 0;
                for (int y = 0; y < kTarget; ++y)
                    for (int x = 0; x < kTarget; ++x) {
                        const bool covered = c.inside(x, y) && image.getBounds().contains(x - c.x, y - c.y);
                        const juce::PixelARGB before = background_at(x, y).getPixelARGB();
                        const juce::PixelARGB expected =
                            covered ? over(raw(image, x - c.x, y - c.y), before, opacity) : before;
                        const juce::PixelARGB got = raw(target, x, y);
                        if (!near(got, expected, covered ? tolerance : 0) && ++wrong <= 3)
                            ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got.getNativeARGB()
                                          << " instead of " << expected.getNativeARGB();
                    }
                EXPECT_EQ(wrong, 0);
            }
}

// A picture drawn in place of the renderer's own image draw gives the same bytes, into
// an image with alpha and one without, under every clip, from a moved origin, and
// through the toolkit where the renderer cannot hand out its pixels (a scaled context).
TEST(ImageBlit, APictureDrawnInPlaceIsTheToolkitsOwnDrawByteForByte)
{
    for (const juce::Image::PixelFormat format : {juce::Image::ARGB, juce::Image::RGB})
        for (const Setting &setting : settings)
            for (const Case &c : clip_cases()) {
                SCOPED_TRACE(std::string(c.name) + ", " + setting.name +
                             (format == juce::Image::RGB ? ", no alpha" : ""));
                const juce::Image image = source_image(17, 9, 5);
                juce::Image drawn = background(format), placed = background(format);
                {
                    juce::Graphics g(drawn);
                    setting.apply(g);
                    c.clip(g);
                    g.setColour(juce::Colours::black);
                    g.drawImageAt(image, c.x, c.y);
                }
                {
                    juce::Graphics g(placed);
                    setting.apply(g);
                    c.clip(g);
                    jgraphics_draw_picture_at(g, image, c.x, c.y);
                }
                EXPECT_TRUE(same_bytes(drawn, placed));
            }
}

// A rectangle of whole pixels filled in one colour through a drawing context gives the
// bytes the toolkit's own rectangle fill gives, opaque or not, under every clip, from a
// moved origin, for rectangles partly outside the target, and where the renderer cannot
// hand out its pixels or the edges fall inside pixels.
TEST(ImageBlit, ARectangleFilledInPlaceIsTheToolkitsOwnFillByteForByte)
{
    const juce::Rectangle<float> areas[] = {{4, 3, 21, 17}, {-6, 30, 20, 20}, {5.5f, 2, 10, 7.25f}};
    const jrgba colours[] = {{0.2, 0.7, 0.4, 1}, {0.9, 0.1, 0.3, 0.45}};
    for (const juce::Image::PixelFormat format : {juce::Image::ARGB, juce::Image::RGB})
        for (const Setting &setting : settings)
            for (const Case &c : clip_cases())
                for (const juce::Rectangle<float> &area : areas)
                    for (const jrgba &colour : colours) {
                        SCOPED_TRACE(std::string(c.name) + ", " + setting.name +
                                     (format == juce::Image::RGB ? ", no alpha" : "") + ", " +
                                     area.toString().toStdString() + ", alpha " +
                                     std::to_string(colour.alpha));
                        juce::Image filled = background(format), placed = background(format);
                        {
                            juce::Graphics g(filled);
                            setting.apply(g);
                            c.clip(g);
                            g.setColour(juce_color_from_jrgba(&colour));
                            g.fillRect(area);
                        }
                        {
                            juce::Graphics g(placed);
                            setting.apply(g);
                            c.clip(g);
                            t_jgraphics *context = jgraphics_create_internal(g, {}, kTarget, kTarget);
                            ASSERT_NE(context, nullptr);
                            jgraphics_set_source_jrgba(context, &colour);
                            jgraphics_rectangle(context, area.getX(), area.getY(), area.getWidth(),
                                                area.getHeight());
                            jgraphics_fill(context);
                            jgraphics_destroy(context);
                        }
                        EXPECT_TRUE(same_bytes(filled, placed));
                    }
}
