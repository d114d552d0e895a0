// Image surfaces: sizes and formats of new surfaces, the size bounds, references,
// and what freeing a surface undoes (its pixel lock, its place in the shared table).
#include <gtest/gtest.h>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "ruv/jgraphics.h"
#include "ruv/symbol.h"

namespace {

// Sides below 1 are raised to 1, so -4 x 5 becomes 1 x 5, and the unknown format 9 falls back to a
// single channel. The last case, 16384 x 8192, is 2^14 times 2^13, exactly the 2^27 pixels still
// accepted.
TEST(Surface, SizesAndFormats)
{
    struct Case {
        long format;
        long width, height;
        long want_width, want_height;
        juce::Image::PixelFormat want_format;
    };
    const Case cases[] = {
        {JGRAPHICS_FORMAT_ARGB32, 0, 0, 1, 1, juce::Image::ARGB},
        {JGRAPHICS_FORMAT_RGB24, 7, 3, 7, 3, juce::Image::RGB},
        {JGRAPHICS_FORMAT_A8, -4, 5, 1, 5, juce::Image::SingleChannel},
        {9, 2, -1, 2, 1, juce::Image::SingleChannel},
        {JGRAPHICS_FORMAT_ARGB32, 16384, 8192, 16384, 8192, juce::Image::ARGB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        t_jsurface *s = jgraphics_image_surface_create(c.format, c.width, c.height);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(jgraphics_image_surface_get_width(s), c.want_width);
        EXPECT_EQ(jgraphics_image_surface_get_height(s), c.want_height);
        EXPECT_EQ(s->image.getFormat(), c.want_format);
        EXPECT_EQ(s->refcount, 1);
        // The nominal size stays zero on a surface made from plain pixel sizes.
        EXPECT_EQ(s->nominal_width, 0.0);
        jgraphics_surface_destroy(s);
    }
}

TEST(Surface, NewPixelsAreClear)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 3, 2);
    // Comparing the whole ARGB value with 0 covers alpha as well as the colour channels.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(s->image.getPixelAt(x, y).getARGB(), 0u);
    jgraphics_surface_destroy(s);
}

TEST(Surface, SizesBeyondTheBoundsGiveNull)
{
    // One more than the longest accepted side, with a pixel count far below the other bound, so
    // the side length alone refuses it.
    EXPECT_EQ(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 16385, 1), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create(JGRAPHICS_FORMAT_A8, 1, 100000), nullptr);
    // Each side within bounds, but more than 2^27 pixels in all.
    EXPECT_EQ(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 16384, 8193), nullptr);
    // The getters take null and answer 0, so the size of a refused surface can still be asked for.
    EXPECT_EQ(jgraphics_image_surface_get_width(nullptr), 0);
    EXPECT_EQ(jgraphics_image_surface_get_height(nullptr), 0);
}

// Creation gives the first reference and each further one needs its own destroy. The reference
// call returns the same pointer, not a copy.
TEST(Surface, ReferencesKeepItAlive)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    EXPECT_EQ(jgraphics_surface_reference(s), s);
    EXPECT_EQ(s->refcount, 2);
    jgraphics_surface_destroy(s);
    // The surface may still be read here because one reference remains; after the next destroy it
    // may not.
    EXPECT_EQ(s->refcount, 1);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 4);
    jgraphics_surface_destroy(s);
    EXPECT_EQ(jgraphics_surface_reference(nullptr), nullptr);
    jgraphics_surface_destroy(nullptr);
}

TEST(Surface, FreeingEndsTheLockAndLeavesTheSharedTable)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    // A read-write lock writes its pixels back when it ends; leaked, LeakSanitizer sees it.
    s->lock = new juce::Image::BitmapData(s->image, 0, 0, 4, 4, juce::Image::BitmapData::readWrite);
    symbol *key = gensym("surface_test_image.png_-3");
    jgraphics_surface_cache_store(key, s);
    EXPECT_EQ(s->cache_key, key);
    EXPECT_EQ(jgraphics_surface_cache_find(key), s);
    // This single destroy releases the lock allocated above, so the test must not delete it. It
    // also empties the table entry, which shows that being stored does not keep a surface alive.
    jgraphics_surface_destroy(s);
    EXPECT_EQ(jgraphics_surface_cache_find(key), nullptr);
}

// Storing under a used key replaces the entry. Freeing the first surface must therefore compare
// the entry with itself before clearing it, or the second would vanish from the table while still
// in use.
TEST(Surface, TheSharedTableForgetsOnlyItsOwnSurface)
{
    symbol *key = gensym("surface_test_other.png_-3");
    t_jsurface *first = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1, 1);
    t_jsurface *second = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1, 1);
    jgraphics_surface_cache_store(key, first);
    jgraphics_surface_cache_store(key, second);
    jgraphics_surface_destroy(first);
    EXPECT_EQ(jgraphics_surface_cache_find(key), second);
    jgraphics_surface_destroy(second);
    EXPECT_EQ(jgraphics_surface_cache_find(key), nullptr);
}

// The first call makes the graphics object and later calls return the same one. The surface owns
// it, so the test does not delete it.
TEST(Surface, GraphicsMadeOnceAndOwned)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 2, 2);
    juce::Graphics *g = jgraphics_surface_graphics(s);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(s->owns_graphics);
    EXPECT_EQ(jgraphics_surface_graphics(s), g);
    g->fillAll(juce::Colours::red);
    EXPECT_EQ(s->image.getPixelAt(1, 1).getARGB(), 0xffff0000u);
    jgraphics_surface_destroy(s);
}

}  // namespace
