// Image surfaces: making an empty one, references and freeing, the size queries, the
// toolkit graphics that contexts share on one image, and the table of surfaces shared
// by file.
#include <unordered_map>

#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

// Bounds on a surface's size, so that a size read from a document or a file header
// never asks for pixel memory nobody could use.
constexpr long kMaxSide = 16384;
constexpr long kMaxPixels = 1L << 27;

juce::Image::PixelFormat toolkit_format(long format)
{
    switch (format) {
        case JGRAPHICS_FORMAT_ARGB32:
            return juce::Image::ARGB;
        case JGRAPHICS_FORMAT_RGB24:
            return juce::Image::RGB;
        default:
            return juce::Image::SingleChannel;
    }
}

std::unordered_map<symbol *, t_jsurface *> &shared_surfaces()
{
    static std::unordered_map<symbol *, t_jsurface *> table;
    return table;
}

}  // namespace

t_jsurface *jgraphics_surface_new(const juce::Image &image)
{
    if (!image.isValid()) return nullptr;
    auto *s = new t_jsurface;
    s->image = image;
    return s;
}

t_jsurface *jgraphics_image_surface_create(long format, long width, long height)
{
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) return nullptr;
    return jgraphics_surface_new(
        juce::Image(toolkit_format(format), static_cast<int>(width), static_cast<int>(height), true));
}

t_jsurface *jgraphics_surface_reference(t_jsurface *s)
{
    if (s) ++s->refcount;
    return s;
}

void jgraphics_surface_destroy(t_jsurface *s)
{
    if (!s || --s->refcount > 0) return;
    // A lock still open would write into pixels that are about to go.
    delete s->lock;
    s->lock = nullptr;
    if (s->cache_key) {
        jgraphics_surface_cache_remove(s->cache_key, s);
        s->cache_key = nullptr;
    }
    if (s->owns_graphics) delete s->graphics;
    s->graphics = nullptr;
    delete s;
}

long jgraphics_image_surface_get_width(t_jsurface *s)
{
    return s && s->image.isValid() ? s->image.getWidth() : 0;
}

long jgraphics_image_surface_get_height(t_jsurface *s)
{
    return s && s->image.isValid() ? s->image.getHeight() : 0;
}

juce::Graphics *jgraphics_surface_graphics(t_jsurface *s)
{
    if (!s) return nullptr;
    if (!s->graphics && s->image.isValid()) {
        s->graphics = new juce::Graphics(s->image);
        s->owns_graphics = true;
    }
    return s->graphics;
}

t_jsurface *jgraphics_surface_cache_find(symbol *key)
{
    auto &table = shared_surfaces();
    auto it = table.find(key);
    return it == table.end() ? nullptr : it->second;
}

void jgraphics_surface_cache_store(symbol *key, t_jsurface *s)
{
    if (!key || !s) return;
    shared_surfaces()[key] = s;
    s->cache_key = key;
}

void jgraphics_surface_cache_remove(symbol *key, t_jsurface *s)
{
    auto &table = shared_surfaces();
    auto it = table.find(key);
    if (it != table.end() && it->second == s) table.erase(it);
}
