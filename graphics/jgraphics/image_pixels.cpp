// Pixels of image surfaces: single pixels, locks for direct access (one per surface),
// clearing, scrolling a section with the area it leaves uncovered, and the device
// offset that moves the origin of a surface's toolkit graphics.
#include <climits>

#include "graphics/jgraphics/image_surface_internal.h"

namespace {

bool has_image(t_jsurface *s)
{
    return s && s->image.isValid();
}

bool inside_image(t_jsurface *s, long x, long y)
{
    // The far edges are outside: an image 100 wide has columns 0 to 99. The surface must not be
    // null here, so callers test has_image first.
    return x >= 0 && y >= 0 && x < s->image.getWidth() && y < s->image.getHeight();
}

void end_lock(t_jsurface *s)
{
    // Deleting the bitmap data is what ends the access to the pixels. With no lock held this does
    // nothing, so unlocking twice is harmless.
    delete s->lock;
    s->lock = nullptr;
}

unsigned char *lock_pixels(t_jsurface *s, long x, long y, long width, long height, long *linestride,
                           long *pixelstride, juce::Image::BitmapData::ReadWriteMode mode)
{
    if (!has_image(s)) return nullptr;
    // The earlier lock ends before the new area is checked: even a refused request makes the
    // pointer handed out before it unusable.
    end_lock(s);
    // Pointers outside the pixels are never handed out.
    if (width < 1 || height < 1 || !inside_image(s, x, y) || width > s->image.getWidth() - x ||
        height > s->image.getHeight() - y)
        return nullptr;
    // The area was compared by subtraction, so a huge width cannot overflow: in an image 100 wide,
    // x = 90 takes a width of 10 and refuses 11. What passes also fits the int casts.
    s->lock = new juce::Image::BitmapData(s->image, int(x), int(y), int(width), int(height), mode);
    if (linestride) *linestride = s->lock->lineStride;
    if (pixelstride) *pixelstride = s->lock->pixelStride;
    // The pointer is to pixel (x, y) of the image, not to its corner. Pixel (i, j) of the locked
    // area lies at j * linestride + i * pixelstride bytes from it.
    return s->lock->data;
}

juce::Rectangle<int> int_rectangle(long x, long y, long width, long height)
{
    // Half the int range leaves room for the rectangle to add position and size: twice INT_MAX / 2
    // is 2147483646, which still fits.
    auto clamp = [](long v) {
        return int(v < INT_MIN / 2 ? INT_MIN / 2 : v > INT_MAX / 2 ? INT_MAX / 2 : v);
    };
    return {clamp(x), clamp(y), clamp(width), clamp(height)};
}

}  // namespace

void jgraphics_surface_set_device_offset(t_jsurface *s, double x, double y)
{
    if (!s) return;
    // The toolkit moves its origin relative to where it is, so only the change is passed on: going
    // from 10 to 25 moves it by 15. The old offset must be read before it is overwritten.
    const double dx = x - s->device_offset_x, dy = y - s->device_offset_y;
    s->device_offset_x = x;
    s->device_offset_y = y;
    if (s->graphics) s->graphics->setOrigin({int(jgraphics_round(dx)), int(jgraphics_round(dy))});
}

void jgraphics_surface_get_device_offset(t_jsurface *s, double *x, double *y)
{
    if (x) *x = s ? s->device_offset_x : 0.0;
    if (y) *y = s ? s->device_offset_y : 0.0;
}

void jgraphics_image_surface_set_pixel(t_jsurface *s, long x, long y, const jrgba *color)
{
    if (!has_image(s) || !color || !inside_image(s, x, y)) return;
    s->image.setPixelAt(int(x), int(y), juce_color_from_jrgba(color));
}

void jgraphics_image_surface_get_pixel(t_jsurface *s, long x, long y, jrgba *color)
{
    if (!color) return;
    // A point outside reads as transparent black, so color is set whenever it is not null.
    if (!has_image(s) || !inside_image(s, x, y)) {
        *color = jrgba{0, 0, 0, 0};
        return;
    }
    *color = jrgba_from_juce_color(s->image.getPixelAt(int(x), int(y)));
}

unsigned char *jgraphics_image_surface_lockpixels_readonly(t_jsurface *s, long x, long y, long width,
                                                           long height, long *linestride, long *pixelstride)
{
    return lock_pixels(s, x, y, width, height, linestride, pixelstride, juce::Image::BitmapData::readOnly);
}

// The pointer is ignored: the surface itself knows its one lock.
void jgraphics_image_surface_unlockpixels_readonly(t_jsurface *s, unsigned char *)
{
    if (s) end_lock(s);
}

unsigned char *jgraphics_image_surface_lockpixels(t_jsurface *s, long x, long y, long width, long height,
                                                  long *linestride, long *pixelstride)
{
    return lock_pixels(s, x, y, width, height, linestride, pixelstride, juce::Image::BitmapData::readWrite);
}

void jgraphics_image_surface_unlockpixels(t_jsurface *s, unsigned char *)
{
    if (has_image(s)) end_lock(s);
}

void jgraphics_image_surface_clear(t_jsurface *s, long x, long y, long width, long height)
{
    if (!has_image(s)) return;
    // This replaces the pixels; painting a transparent colour over them would change nothing.
    s->image.clear(int_rectangle(x, y, width, height), juce::Colours::transparentBlack);
}

void jgraphics_image_surface_scroll(t_jsurface *s, long x, long y, long width, long height, long dx, long dy,
                                    t_jpath **path)
{
    if (path) *path = nullptr;
    if (!has_image(s)) return;
    const juce::Rectangle<int> from = int_rectangle(x, y, width, height);
    const juce::Rectangle<int> to = int_rectangle(x + dx, y + dy, width, height);
    if (path) {
        // What is left uncovered is the old area without the new one. Scrolling a 100 by 50
        // section at (0, 0) right by 10 leaves a strip 10 wide and 50 high at its left edge. The
        // new path belongs to the caller.
        juce::RectangleList<int> uncovered(from);
        uncovered.subtract(to);
        auto *p = new t_jpath;
        for (const juce::Rectangle<int> &r : uncovered) p->path.addRectangle(r.toFloat());
        *path = p;
    }
    s->image.moveImageSection(to.getX(), to.getY(), from.getX(), from.getY(), from.getWidth(),
                              from.getHeight());
}

t_jsurface *jgraphics_image_from_surface(t_jsurface *s)
{
    // This is the same surface, not a copy: changes through the result show in s, and it must not
    // be destroyed as a second one.
    return s;
}
