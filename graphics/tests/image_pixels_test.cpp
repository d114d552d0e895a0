// Pixels of image surfaces: single pixels through the colour conversion, locks with
// their strides (one per surface), clearing, scrolling with the uncovered area, the
// device offset, and surfaces over the caller's memory with their release and
// premultiplication.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/jgraphics/image_surface_internal.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "ruv/jgraphics.h"

namespace {

jrgba pixel(t_jsurface *s, long x, long y)
{
    jrgba c{-1, -1, -1, -1};
    jgraphics_image_surface_get_pixel(s, x, y, &c);
    return c;
}

void expect_near(const jrgba &c, double r, double g, double b, double a, double tolerance)
{
    EXPECT_NEAR(c.red, r, tolerance);
    EXPECT_NEAR(c.green, g, tolerance);
    EXPECT_NEAR(c.blue, b, tolerance);
    EXPECT_NEAR(c.alpha, a, tolerance);
}

TEST(ImagePixels, SetAndGetThroughTheColourConversion)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    const jrgba orange{1.0, 0.5, 0.0, 1.0};
    jgraphics_image_surface_set_pixel(s, 1, 2, &orange);
    expect_near(pixel(s, 1, 2), 1.0, 128 / 255.0, 0, 1, 0.5 / 255.0);
    // Clamped on the way in, premultiplied in memory.
    const jrgba loud{2.0, -1.0, 0.0, 0.5};
    jgraphics_image_surface_set_pixel(s, 3, 3, &loud);
    expect_near(pixel(s, 3, 3), 1.0, 0, 0, 128 / 255.0, 2 / 255.0);
    long row = 0, stride = 0;
    const unsigned char *p = jgraphics_image_surface_lockpixels_readonly(s, 3, 3, 1, 1, &row, &stride);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(stride, 4);
    EXPECT_EQ(p[0], 0);
    EXPECT_NEAR(p[2], 128, 1);  // red, premultiplied
    EXPECT_EQ(p[3], 128);
    jgraphics_image_surface_unlockpixels_readonly(s, nullptr);

    // Points outside the image are ignored and read as nothing.
    jgraphics_image_surface_set_pixel(s, -1, 0, &orange);
    jgraphics_image_surface_set_pixel(s, 4, 0, &orange);
    expect_near(pixel(s, 9, 9), 0, 0, 0, 0, 0);
    jgraphics_surface_destroy(s);
}

TEST(ImagePixels, LocksReportStridesAndEndOneAnother)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_RGB24, 5, 3);
    long row = 0, stride = 0;
    unsigned char *p = jgraphics_image_surface_lockpixels(s, 1, 1, 2, 2, &row, &stride);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(stride, 3);
    EXPECT_GE(row, 15);
    // Bytes blue, green, red: write a red pixel at (2, 2) through the row stride.
    p[row + stride + 2] = 255;
    juce::Image::BitmapData *first = s->lock;
    ASSERT_NE(first, nullptr);

    // A second lock without an unlock ends the first.
    unsigned char *q = jgraphics_image_surface_lockpixels_readonly(s, 0, 0, 5, 3, &row, &stride);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(s->lock, nullptr);
    jgraphics_image_surface_unlockpixels_readonly(s, q);
    EXPECT_EQ(s->lock, nullptr);
    expect_near(pixel(s, 2, 2), 1, 0, 0, 1, 0);

    // Rectangles outside the pixels, null surfaces: no pointer.
    EXPECT_EQ(jgraphics_image_surface_lockpixels(s, 4, 0, 2, 1, &row, &stride), nullptr);
    EXPECT_EQ(jgraphics_image_surface_lockpixels(s, -1, 0, 1, 1, &row, &stride), nullptr);
    EXPECT_EQ(jgraphics_image_surface_lockpixels(s, 0, 0, 0, 1, &row, &stride), nullptr);
    EXPECT_EQ(jgraphics_image_surface_lockpixels(nullptr, 0, 0, 1, 1, &row, &stride), nullptr);

    // Freeing a locked surface ends the lock first.
    ASSERT_NE(jgraphics_image_surface_lockpixels(s, 0, 0, 1, 1, &row, &stride), nullptr);
    jgraphics_surface_destroy(s);
}

TEST(ImagePixels, ClearSetsTransparentBlack)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 6, 6);
    const jrgba white{1, 1, 1, 1};
    for (long y = 0; y < 6; ++y)
        for (long x = 0; x < 6; ++x) jgraphics_image_surface_set_pixel(s, x, y, &white);
    jgraphics_image_surface_clear(s, 2, 2, 3, 2);
    expect_near(pixel(s, 2, 2), 0, 0, 0, 0, 0);
    expect_near(pixel(s, 4, 3), 0, 0, 0, 0, 0);
    expect_near(pixel(s, 5, 3), 1, 1, 1, 1, 0);
    expect_near(pixel(s, 2, 4), 1, 1, 1, 1, 0);
    jgraphics_surface_destroy(s);
}

TEST(ImagePixels, ScrollMovesTheSectionAndNamesTheUncoveredArea)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 100, 120);
    const jrgba red{1, 0, 0, 1};
    jgraphics_image_surface_set_pixel(s, 5, 0, &red);

    t_jpath *uncovered = nullptr;
    jgraphics_image_surface_scroll(s, 0, 0, 100, 100, 0, 10, &uncovered);
    ASSERT_NE(uncovered, nullptr);
    EXPECT_EQ(jgraphics_juce_path_from_path(uncovered)->getBounds(), juce::Rectangle<float>(0, 0, 100, 10));
    jgraphics_path_destroy(uncovered);
    expect_near(pixel(s, 5, 10), 1, 0, 0, 1, 0);

    // Sideways and up: an L-shaped area of two rectangles.
    jgraphics_image_surface_scroll(s, 0, 0, 100, 100, -20, -5, &uncovered);
    ASSERT_NE(uncovered, nullptr);
    const juce::Path *path = jgraphics_juce_path_from_path(uncovered);
    EXPECT_TRUE(path->contains(90, 50));
    EXPECT_TRUE(path->contains(10, 97));
    EXPECT_FALSE(path->contains(10, 50));
    jgraphics_path_destroy(uncovered);

    jgraphics_image_surface_scroll(s, 0, 0, 10, 10, 1, 1, nullptr);
    uncovered = reinterpret_cast<t_jpath *>(1);
    jgraphics_image_surface_scroll(nullptr, 0, 0, 10, 10, 1, 1, &uncovered);
    EXPECT_EQ(uncovered, nullptr);
    jgraphics_surface_destroy(s);
}

TEST(ImagePixels, DeviceOffsetMovesTheOriginOfTheGraphics)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 10, 10);
    double x = -1, y = -1;
    jgraphics_surface_get_device_offset(s, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    juce::Graphics *toolkit = jgraphics_surface_graphics(s);
    ASSERT_NE(toolkit, nullptr);
    jgraphics_surface_set_device_offset(s, 3.4, 5.5);
    jgraphics_surface_get_device_offset(s, &x, nullptr);
    EXPECT_EQ(x, 3.4);
    // The toolkit's origin moved by (3, 6): its (0, 0) is pixel (3, 6).
    toolkit->setColour(juce::Colours::white);
    toolkit->fillRect(0, 0, 1, 1);
    expect_near(pixel(s, 3, 6), 1, 1, 1, 1, 0);
    expect_near(pixel(s, 0, 0), 0, 0, 0, 0, 0);
    jgraphics_surface_get_device_offset(nullptr, &x, &y);
    jgraphics_surface_destroy(s);
}

// Counts its calls; it is handed nothing but its own record.
struct Released {
    int calls = 0;
};

void count_release(void *arg)
{
    ++static_cast<Released *>(arg)->calls;
}

TEST(ImagePixels, SurfacesOverCallerMemory)
{
    // 3 × 2 ARGB32 pixels in rows of 16 bytes, not premultiplied.
    std::vector<unsigned char> memory(32, 0);
    const unsigned char straight[4] = {50, 100, 200, 128};  // blue, green, red, alpha
    std::memcpy(memory.data() + 16 + 4, straight, 4);
    const unsigned char clear[4] = {9, 9, 9, 0};
    std::memcpy(memory.data(), clear, 4);
    Released released;
    t_jsurface *s = jgraphics_image_surface_create_for_data_premult(memory.data(), JGRAPHICS_FORMAT_ARGB32, 3,
                                                                    2, 16, count_release, &released);
    ASSERT_NE(s, nullptr);
    // Premultiplied in place: (c × alpha + 127) >> 8; alpha 0 clears.
    EXPECT_EQ(memory[20], 25);
    EXPECT_EQ(memory[21], 50);
    EXPECT_EQ(memory[22], 100);
    EXPECT_EQ(memory[23], 128);
    EXPECT_EQ(memory[0] + memory[1] + memory[2] + memory[3], 0);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 3);

    // Nothing is copied: drawing through the toolkit reaches the caller's bytes.
    const jrgba white{1, 1, 1, 1};
    jgraphics_image_surface_set_pixel(s, 2, 1, &white);
    EXPECT_EQ(memory[16 + 8 + 3], 255);
    juce::Graphics *toolkit = jgraphics_surface_graphics(s);
    ASSERT_NE(toolkit, nullptr);
    toolkit->setColour(juce::Colour(0xff0000ff));
    toolkit->fillRect(0, 0, 1, 1);
    EXPECT_EQ(memory[0], 255);
    EXPECT_EQ(memory[3], 255);

    // A copy of the image owns its own pixels.
    juce::Image copy = s->image.createCopy();
    EXPECT_EQ(copy.getPixelAt(0, 0).getBlue(), 255);
    EXPECT_EQ(released.calls, 0);
    jgraphics_surface_destroy(s);
    EXPECT_EQ(released.calls, 1);

    // A8 pixels sit four bytes apart; RGB24 three.
    std::vector<unsigned char> a8(8 * 2, 0);
    t_jsurface *alpha =
        jgraphics_image_surface_create_for_data(a8.data(), JGRAPHICS_FORMAT_A8, 2, 2, 8, nullptr, nullptr);
    long row = 0, stride = 0;
    ASSERT_EQ(jgraphics_image_surface_lockpixels(alpha, 0, 0, 2, 2, &row, &stride), a8.data());
    EXPECT_EQ(stride, 4);
    EXPECT_EQ(row, 8);
    jgraphics_image_surface_unlockpixels(alpha, nullptr);
    jgraphics_surface_destroy(alpha);

    // The memory is the caller's: sizes that cannot describe it are refused.
    EXPECT_EQ(jgraphics_image_surface_create_for_data(nullptr, 0, 2, 2, 8, nullptr, nullptr), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_for_data(a8.data(), 0, 0, 2, 8, nullptr, nullptr), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_for_data(a8.data(), 0, 3, 2, 8, nullptr, nullptr), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_for_data(a8.data(), 0, 20000, 1, 80000, nullptr, nullptr),
              nullptr);

    // A new image of the type owns zeroed memory of its own.
    juce::Image made(RawImageType().create(juce::Image::RGB, 3, 2, true));
    ASSERT_TRUE(made.isValid());
    EXPECT_EQ(made.getPixelAt(2, 1).getARGB(), 0xff000000u);
    EXPECT_EQ(RawImageType().getTypeID(), 101);

    t_jsurface *shared = jgraphics_image_surface_create_from_juce_image(made);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(jgraphics_image_from_surface(shared), shared);
    EXPECT_EQ(jgraphics_image_surface_create_from_juce_image(juce::Image()), nullptr);
    jgraphics_surface_destroy(shared);
}

}  // namespace
