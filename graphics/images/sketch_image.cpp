// The RGBA image buffer class: construction from a size, a file or another object,
// pixel and channel edits, colour keying, region copies and blends, flips, the
// transpose and the rescale through the resampler. Sources are read into a copy of
// their pixels first, so that a buffer can copy from itself and a locked surface is
// never locked twice.
#include "ruv/sketch_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "graphics/jgraphics/file_access.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Casts a handler of any signature to the dispatcher's method type, passing through a plain
// function pointer. Only the pointer's type changes, so the argument form given at registration in
// make_class must fit the handler's real parameters.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Null until make_class has registered the class as its last step; sketch_image_new allocates from
// it.
ruvclass *g_class = nullptr;

// Interned symbols, filled once by make_class. Since gensym gives one pointer per text, selectors,
// class names and channel names are compared by pointer throughout.
struct Names {
    symbol *sketch_image, *sketch, *fsaa, *blendpixels, *blendchannel, *red, *green, *blue, *alpha,
        *mgraphics, *mgraphics_pattern, *get_surface_private, *getsurface, *lock, *getinfo, *setinfo,
        *getdata, *char_type, *tonamedmatrix;
};
Names g_names;

constexpr long kDefaultSide = 32;

// Byte indexes of the channels in a pixel.
constexpr long kRed = 2, kGreen = 1, kBlue = 0, kAlpha = 3;

// Gives the byte index within a pixel, or -1 for any other symbol, null included. Callers must
// reject a negative result before indexing with it.
long channel_index(symbol *s)
{
    if (s == g_names.red) return kRed;
    if (s == g_names.green) return kGreen;
    if (s == g_names.blue) return kBlue;
    if (s == g_names.alpha) return kAlpha;
    return -1;
}

// Optional arguments are read by position: one past the end of the list takes the default, so
// trailing arguments can be left out.
double number(long argc, atom *argv, long i, double otherwise)
{
    return i < argc ? atom_getfloat(argv + i) : otherwise;
}

long whole(long argc, atom *argv, long i, long otherwise)
{
    return i < argc ? static_cast<long>(atom_getlong(argv + i)) : otherwise;
}

// The default covers a wrong type as well as a missing argument, so a number where a channel name
// belongs selects the caller's default channel.
symbol *name_at(long argc, atom *argv, long i, symbol *otherwise)
{
    return i < argc && atom_gettype(argv + i) == atomtype_sym ? atom_getsym(argv + i) : otherwise;
}

// Null stands for missing, not an object, or no longer valid; copy_source turns that null into a
// failed copy.
object *object_at(long argc, atom *argv, long i)
{
    if (i >= argc || atom_gettype(argv + i) != atomtype_obj) return nullptr;
    auto *o = static_cast<object *>(atom_getobj(argv + i));
    return o && !object_isnogood(o) ? o : nullptr;
}

// The comparisons are arranged so that NaN fails the first one and comes out as 0, which keeps the
// cast in to_byte within range.
double unit(double v)
{
    return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
}

// A float channel value as a byte: clamped to 0..1, times 255, fraction dropped.
long to_byte(double v)
{
    // For example 0.5 becomes 127, since 127.5 is cut and not rounded.
    return static_cast<long>(unit(v) * 255.0);
}

long clamp_byte(long v)
{
    return std::clamp(v, 0L, 255L);
}

// Writable pixels of a surface for the life of the holder.
class Pixels {
public:
    // Locks the whole surface. A null surface, a failed lock or a pixel size other than 4 bytes
    // leaves the holder empty, so callers must test it before using at().
    explicit Pixels(t_jsurface *s) : surface_(s)
    {
        const long w = s ? jgraphics_image_surface_get_width(s) : 0;
        const long h = s ? jgraphics_image_surface_get_height(s) : 0;
        long pixel = 0;
        if (s) data_ = jgraphics_image_surface_lockpixels(s, 0, 0, w, h, &stride_, &pixel);
        // The lock is given back here and data_ cleared, so that the destructor does not unlock a
        // second time.
        if (data_ && pixel != 4) {
            jgraphics_image_surface_unlockpixels(s, data_);
            data_ = nullptr;
        }
    }
    ~Pixels()
    {
        if (data_) jgraphics_image_surface_unlockpixels(surface_, data_);
    }
    // Two holders of one lock would both unlock it, hence no copying.
    Pixels(const Pixels &) = delete;
    Pixels &operator=(const Pixels &) = delete;

    explicit operator bool() const { return data_ != nullptr; }
    // No bounds check: callers clip first. Rows are stepped by the stride, which may be larger
    // than width * 4.
    unsigned char *at(long x, long y) const { return data_ + y * stride_ + x * 4; }
    unsigned char *data() const { return data_; }
    long stride() const { return stride_; }

private:
    // Not owned. The surface has to outlive the holder, because the destructor unlocks it.
    t_jsurface *surface_;
    unsigned char *data_ = nullptr;
    long stride_ = 0;
};

// A copy of a source's pixels, rows packed.
struct Copy {
    // The row step is exactly width * 4 bytes, unlike a locked surface, so rows moved between the
    // two are addressed separately on each side.
    long width = 0, height = 0;
    std::vector<unsigned char> bytes;
    const unsigned char *at(long x, long y) const { return bytes.data() + (y * width + x) * 4; }
};

enum class Unpremultiply { no, yes };

// The surface's pixels (a readable lock of 4-byte pixels), halved by 2 × 2 averages
// when `half` is set. False when the surface cannot be read.
bool copy_surface(t_jsurface *s, bool half, Unpremultiply unpremultiply, Copy &out)
{
    if (!s) return false;
    const long w = jgraphics_image_surface_get_width(s);
    const long h = jgraphics_image_surface_get_height(s);
    long stride = 0, pixel = 0;
    unsigned char *data = jgraphics_image_surface_lockpixels_readonly(s, 0, 0, w, h, &stride, &pixel);
    if (!data) return false;
    if (pixel != 4) {
        jgraphics_image_surface_unlockpixels_readonly(s, data);
        return false;
    }
    // An odd last column or row is dropped when halving: a width of 5 gives 2, and the averages
    // read columns 0 to 3 only, so they never reach past the edge.
    out.width = half ? w / 2 : w;
    out.height = half ? h / 2 : h;
    out.bytes.assign(static_cast<size_t>(out.width * out.height * 4), 0);
    for (long y = 0; y < out.height; ++y) {
        for (long x = 0; x < out.width; ++x) {
            unsigned char *to = out.bytes.data() + (y * out.width + x) * 4;
            if (half) {
                const unsigned char *a = data + 2 * y * stride + 2 * x * 4;
                const unsigned char *b = a + stride;
                // Four bytes add up to at most 1020, and the shift by 2 brings that back to 0..255
                // with the fraction dropped.
                for (int c = 0; c < 4; ++c)
                    to[c] = static_cast<unsigned char>((a[c] + a[c + 4] + b[c] + b[c + 4]) >> 2);
            } else {
                std::memcpy(to, data + y * stride + x * 4, 4);
            }
            const long alpha = to[3];
            // Alpha 0 would divide by zero and alpha 255 needs no change, so both are left as they
            // are.
            if (unpremultiply == Unpremultiply::yes && alpha > 0 && alpha < 255) {
                // Divides by alpha in fixed point. With alpha 128 the factor is 512, and a colour
                // byte of 64 becomes 64 * 512 >> 8 = 128. A byte of 128 would give 256, which is
                // why the result is capped at 255.
                const long factor = 65536 / alpha;
                for (int c = 0; c < 3; ++c)
                    to[c] = static_cast<unsigned char>(std::min(255L, (to[c] * factor) >> 8));
            }
        }
    }
    jgraphics_image_surface_unlockpixels_readonly(s, data);
    return true;
}

// The returned surface is borrowed: the callers here read it and do not destroy it.
t_jsurface *asked_surface(object *o, symbol *selector)
{
    return static_cast<t_jsurface *>(object_method(o, selector));
}

bool is_sketch(object *o)
{
    return object_classname(o) == g_names.sketch;
}

bool sketch_fsaa(object *o)
{
    return object_attr_getlong(o, g_names.fsaa) != 0;
}

// Sources of region and channel copies: another buffer, or a sketch object's surface
// (halved when it draws with full-scene antialiasing and `honour_fsaa` is set).
bool copy_source(object *src, bool honour_fsaa, Copy &out, bool &sketch)
{
    // The flag tells region to disregard the source's alpha and to use its own weight instead. It
    // is meaningful only when the function returns true.
    sketch = false;
    if (!src) return false;
    // Another buffer's surface is taken straight from its struct, while a sketch has to be asked
    // for its surface by message.
    if (object_classname(src) == g_names.sketch_image)
        return copy_surface(reinterpret_cast<t_sketch_image *>(src)->surface, false, Unpremultiply::no, out);
    if (is_sketch(src)) {
        sketch = true;
        return copy_surface(asked_surface(src, g_names.getsurface), honour_fsaa && sketch_fsaa(src),
                            Unpremultiply::no, out);
    }
    return false;
}

// An opaque black ARGB32 surface, or null (with the console error).
t_jsurface *blank_surface(long width, long height)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, width, height);
    if (!s) {
        error("sketch_image: could not create image");
        return nullptr;
    }
    // The holder goes out of scope on return, so the caller receives the surface unlocked and may
    // lock it again. If the lock fails, the surface is returned as it was created.
    Pixels p(s);
    if (p)
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x) std::memcpy(p.at(x, y), "\0\0\0\xff", 4);
    return s;
}

// Takes ownership of s, which must not be null, and destroys the old surface. No lock on the old
// surface may be open at this point. Taking the size from the new surface keeps x->width and
// x->height true to it, and the bounds checks elsewhere rely on that.
void replace_surface(t_sketch_image *x, t_jsurface *s)
{
    jgraphics_surface_destroy(x->surface);
    x->surface = s;
    x->width = jgraphics_image_surface_get_width(s);
    x->height = jgraphics_image_surface_get_height(s);
}

// A surface holding the copy's pixels, or null (with the console error).
t_jsurface *surface_of(const Copy &c)
{
    t_jsurface *s = blank_surface(c.width, c.height);
    if (!s) return nullptr;
    Pixels p(s);
    // Copied row by row because the surface's stride can differ from the packed row length.
    if (p)
        for (long y = 0; y < c.height; ++y)
            std::memcpy(p.at(0, y), c.at(0, y), static_cast<size_t>(c.width * 4));
    return s;
}

// ---- reading files -------------------------------------------------------------------------------

long read_file(t_sketch_image *x, symbol *name)
{
    // The locator writes the file name here and the folder into path; the loader needs both.
    char found[MAX_PATH_CHARS];
    short path = 0;
    if (!ruv_jgraphics::locate_by_name(name->name, found, &path)) {
        error("sketch_image: can't find file %s", name->name);
        return -1;
    }
    t_jsurface *s = jgraphics_image_surface_create_from_file(found, path);
    // The old surface is replaced only after a successful load, so a missing or unreadable file
    // leaves the buffer's picture and size unchanged.
    if (!s) return -1;
    replace_surface(x, s);
    return 0;
}

// ---- messages ------------------------------------------------------------------------------------

long m_read(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    symbol *name = name_at(argc, argv, 0, nullptr);
    return name ? read_file(x, name) : -1;
}

long m_setpixel(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    const long px = whole(argc, argv, 0, 0), py = whole(argc, argv, 1, 0);
    // A position outside the buffer is ignored and still counts as success; the test must come
    // before the address is formed, as at() does not check.
    if (px < 0 || py < 0 || px >= x->width || py >= x->height) return 0;
    Pixels p(x->surface);
    if (!p) return -1;
    unsigned char *d = p.at(px, py);
    d[kRed] = static_cast<unsigned char>(to_byte(number(argc, argv, 2, 0)));
    d[kGreen] = static_cast<unsigned char>(to_byte(number(argc, argv, 3, 0)));
    d[kBlue] = static_cast<unsigned char>(to_byte(number(argc, argv, 4, 0)));
    d[kAlpha] = static_cast<unsigned char>(to_byte(number(argc, argv, 5, 1)));
    return 0;
}

long m_getpixel(t_sketch_image *x, symbol *, long argc, atom *argv, atom *rv)
{
    const long px = whole(argc, argv, 0, 0), py = whole(argc, argv, 1, 0);
    // Opaque black is the answer for a position outside the buffer or a surface that cannot be
    // locked, so the caller still gets four values.
    double rgba[4] = {0, 0, 0, 1};
    if (px >= 0 && py >= 0 && px < x->width && py < x->height) {
        Pixels p(x->surface);
        if (p) {
            const unsigned char *d = p.at(px, py);
            rgba[0] = d[kRed] / 255.0;
            rgba[1] = d[kGreen] / 255.0;
            rgba[2] = d[kBlue] / 255.0;
            rgba[3] = d[kAlpha] / 255.0;
        }
    }
    atom out[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(out + i, rgba[i]);
    atomarray *a = atomarray_new(4, out);
    if (!a) return -1;
    // With a return atom the array passes to the caller; without one it is freed here, or it would
    // leak.
    if (rv)
        atom_setobj(rv, a);
    else
        object_free(a);
    return 0;
}

// Runs f on the four bytes of every pixel under a single lock. f must not lock or replace the
// surface itself. Returns -1 without calling f when the lock fails.
template <typename F>
long each_pixel(t_sketch_image *x, F f)
{
    Pixels p(x->surface);
    if (!p) return -1;
    for (long y = 0; y < x->height; ++y)
        for (long px = 0; px < x->width; ++px) f(p.at(px, y));
    return 0;
}

long m_clear(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    // The pixel is built once in memory order and then stamped over the buffer; missing arguments
    // give opaque black.
    unsigned char v[4];
    v[kRed] = static_cast<unsigned char>(to_byte(number(argc, argv, 0, 0)));
    v[kGreen] = static_cast<unsigned char>(to_byte(number(argc, argv, 1, 0)));
    v[kBlue] = static_cast<unsigned char>(to_byte(number(argc, argv, 2, 0)));
    v[kAlpha] = static_cast<unsigned char>(to_byte(number(argc, argv, 3, 1)));
    return each_pixel(x, [&](unsigned char *d) { std::memcpy(d, v, 4); });
}

long m_clearchannel(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    const long c = channel_index(name_at(argc, argv, 0, g_names.red));
    if (c < 0) return -1;
    const auto v = static_cast<unsigned char>(to_byte(number(argc, argv, 1, 1)));
    return each_pixel(x, [&](unsigned char *d) { d[c] = v; });
}

// Sets alpha from each pixel's distance to a key colour: the value k within the tolerance, o
// beyond tolerance plus fade, and a linear ramp between them. Colour bytes are not changed.
long m_alphachroma(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    const long r0 = to_byte(number(argc, argv, 0, 0)), g0 = to_byte(number(argc, argv, 1, 0)),
               b0 = to_byte(number(argc, argv, 2, 0));
    // The distance is a sum over three channels and runs from 0 to 765, while 1.0 here means 256,
    // so a tolerance of 1.0 does not cover every colour.
    const long t = static_cast<long>(std::abs(number(argc, argv, 3, 0)) * 256.0);
    const long f = static_cast<long>(std::abs(number(argc, argv, 4, 0)) * 256.0);
    const long k = to_byte(number(argc, argv, 5, 0)), o = to_byte(number(argc, argv, 6, 1));
    return each_pixel(x, [&](unsigned char *d) {
        const long dist = std::labs(d[kRed] - r0) + std::labs(d[kGreen] - g0) + std::labs(d[kBlue] - b0);
        long a;
        // With a fade of 0 one of the first two branches always applies, so the ramp never divides
        // by zero. Example of the ramp: t 25, f 51, k 0, o 255 and distance 50 give 25 * 256 / 51
        // = 125, then 255 * 125 >> 8 = 124.
        if (dist <= t)
            a = k;
        else if (dist >= t + f)
            a = o;
        else
            a = k + (((o - k) * (((dist - t) * 256) / f)) >> 8);
        d[kAlpha] = static_cast<unsigned char>(clamp_byte(a));
    });
}

// copypixels: source, dest x, dest y, source x, source y, width, height.
// blendpixels: source, amount, then the same.
long region(t_sketch_image *x, symbol *s, long argc, atom *argv)
{
    // Both messages arrive here, and the selector tells them apart; blending has one extra
    // argument, so the later positions shift by one.
    const bool blend = s == g_names.blendpixels;
    Copy src;
    bool sketch = false;
    // An unusable source is a quiet no-op that returns 0, whereas channel reports -1 for the same
    // case.
    if (!copy_source(object_at(argc, argv, 0), true, src, sketch)) return 0;
    const long first = blend ? 2 : 1;
    long dx = whole(argc, argv, first, 0), dy = whole(argc, argv, first + 1, 0);
    // A negative source position is simply raised to 0; the destination does not move with it.
    long sx = std::max(0L, whole(argc, argv, first + 2, 0)),
         sy = std::max(0L, whole(argc, argv, first + 3, 0));
    long w = whole(argc, argv, first + 4, 0), h = whole(argc, argv, first + 5, 0);
    // A missing, zero or negative size means the source's full extent, to be clipped below.
    if (w < 1) w = src.width;
    if (h < 1) h = src.height;
    // Cuts off the part left of the buffer. With dx -3 and w 10, sx moves on by 3, w becomes 7 and
    // dx 0. dx must be zeroed last, because the two steps before it use its old value.
    if (dx < 0) sx -= dx, w += dx, dx = 0;
    if (dy < 0) sy -= dy, h += dy, dy = 0;
    // Limits the region to what both buffer and source hold. An origin past either edge makes the
    // size zero or negative, which the next test catches, so the loops need no checks.
    w = std::min({w, x->width - dx, src.width - sx});
    h = std::min({h, x->height - dy, src.height - sy});
    if (w <= 0 || h <= 0) return 0;
    const double amount = blend ? unit(number(argc, argv, 1, 1)) : 1.0;
    // For a sketch the weight also serves as the alpha byte written by a plain copy, so full
    // strength is 255 there; for a buffer it is a multiplier, with 256 as one.
    const long weight = static_cast<long>(amount * (sketch ? 255.0 : 256.0));
    Pixels p(x->surface);
    if (!p) return -1;
    for (long y = 0; y < h; ++y) {
        for (long i = 0; i < w; ++i) {
            const unsigned char *from = src.at(sx + i, sy + y);
            unsigned char *to = p.at(dx + i, dy + y);
            if (!blend) {
                // From a sketch only the three colour bytes are taken; alpha is then set to 255,
                // the weight of a plain copy.
                std::memcpy(to, from, sketch ? 3 : 4);
                if (sketch) to[kAlpha] = static_cast<unsigned char>(clamp_byte(weight));
                continue;
            }
            // A buffer source is weighted by its own alpha as well as by the amount, a sketch by
            // the amount alone.
            long e = sketch ? weight : (weight * from[kAlpha]) >> 8;
            // Full strength arrives as 255 (256 * 255 >> 8 for an opaque buffer pixel). Raising it
            // to 256 makes the blend return the source exactly instead of letting 1/256 of the old
            // pixel through.
            if (e == 255) e = 256;
            // The destination's alpha is left alone by a blend. With e 128, a source byte of 200
            // over 100 gives (25600 + 12800) >> 8 = 150.
            for (long c : {kBlue, kGreen, kRed})
                to[c] = static_cast<unsigned char>(clamp_byte((e * from[c] + (256 - e) * to[c]) >> 8));
        }
    }
    return 0;
}

// copychannel: source, source channel, dest channel, invert.
// blendchannel: source, amount, then the same.
long channel(t_sketch_image *x, symbol *s, long argc, atom *argv)
{
    const bool blend = s == g_names.blendchannel;
    Copy src;
    bool sketch = false;
    // Antialiasing is not honoured here, so a sketch's surface is read at its full size, not
    // halved as in region.
    if (!copy_source(object_at(argc, argv, 0), false, src, sketch)) return -1;
    const long first = blend ? 2 : 1;
    const long from = channel_index(name_at(argc, argv, first, g_names.red));
    const long to = channel_index(name_at(argc, argv, first + 1, g_names.red));
    if (from < 0 || to < 0) return -1;
    const bool invert = whole(argc, argv, first + 2, 0) != 0;
    // Used only when blending; for a copy, argument 1 is the source channel name. The amount is
    // not limited to 0..1: at 2.0, a value of 200 over 100 comes to 300, which clamp_byte then
    // cuts to 255.
    const long g = static_cast<long>(number(argc, argv, 1, 1) * 256.0);
    Pixels p(x->surface);
    if (!p) return -1;
    // Both pictures are aligned at their top left corners, and pixels outside the shared area keep
    // their values.
    const long w = std::min(x->width, src.width), h = std::min(x->height, src.height);
    for (long y = 0; y < h; ++y) {
        for (long i = 0; i < w; ++i) {
            long v = src.at(i, y)[from];
            if (invert) v = 255 - v;
            unsigned char *d = p.at(i, y) + to;
            *d = static_cast<unsigned char>(blend ? clamp_byte((g * v + (256 - g) * *d) >> 8) : v);
        }
    }
    return 0;
}

long m_flip(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    // Both directions default to on, so the message without arguments turns the picture by 180
    // degrees.
    const bool across = whole(argc, argv, 0, 1) != 0, down = whole(argc, argv, 1, 1) != 0;
    Pixels p(x->surface);
    if (!p) return -1;
    // The two indexes meet in the middle, so the centre column of an odd width stays put.
    if (across)
        for (long y = 0; y < x->height; ++y)
            for (long i = 0, j = x->width - 1; i < j; ++i, --j)
                std::swap_ranges(p.at(i, y), p.at(i, y) + 4, p.at(j, y));
    // Whole rows are swapped, using only width * 4 bytes and not the padding. Stopping at half the
    // height matters, since going on would swap the rows back.
    if (down)
        for (long y = 0; y < x->height / 2; ++y)
            std::swap_ranges(p.at(0, y), p.at(0, y) + x->width * 4, p.at(0, x->height - 1 - y));
    return 0;
}

long m_adjustchannel(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    const long c = channel_index(name_at(argc, argv, 0, g_names.red));
    if (c < 0) return -1;
    // The scale is fixed point with 256 as one, while the offset is in byte steps. Scale 2 and
    // offset -0.5 turn 100 into 200 - 127 = 73, and 200 into 273, clamped to 255.
    const long scale = static_cast<long>(number(argc, argv, 1, 1) * 256.0);
    const long offset = static_cast<long>(number(argc, argv, 2, 0) * 255.0);
    return each_pixel(x, [&](unsigned char *d) {
        d[c] = static_cast<unsigned char>(clamp_byte(offset + ((scale * d[c]) >> 8)));
    });
}

long m_swapxy(t_sketch_image *x, symbol *, long, atom *)
{
    Copy old;
    if (!copy_surface(x->surface, false, Unpremultiply::no, old)) return -1;
    Copy swapped;
    // Width and height change places, so the byte count stays the same, and the pixel at column j,
    // row i lands at column i, row j.
    swapped.width = old.height;
    swapped.height = old.width;
    swapped.bytes.resize(old.bytes.size());
    for (long i = 0; i < old.height; ++i)
        for (long j = 0; j < old.width; ++j)
            std::memcpy(swapped.bytes.data() + (j * swapped.width + i) * 4, old.at(j, i), 4);
    // The new surface is complete before the old one goes, so any failure leaves the buffer as it
    // was.
    t_jsurface *s = surface_of(swapped);
    if (!s) return -1;
    replace_surface(x, s);
    return 0;
}

long m_scale(t_sketch_image *x, symbol *, long argc, atom *argv)
{
    // A missing size keeps the current one, and neither side goes below 4.
    const long w = std::max(4L, whole(argc, argv, 0, x->width));
    const long h = std::max(4L, whole(argc, argv, 1, x->height));
    t_jsurface *s = blank_surface(w, h);
    if (!s) return -1;
    // Starts as failure, so that a lock that cannot be had takes the same clean-up path as a
    // failed resampling.
    long result = -1;
    {
        // This inner block ends both locks before either surface is destroyed or swapped in below.
        Pixels from(x->surface), to(s);
        if (from && to) {
            bitwrap_buffer a, b;
            sketch_image_to_bitwrap(from.data(), x->width, x->height, from.stride(), &a);
            sketch_image_to_bitwrap(to.data(), w, h, to.stride(), &b);
            result = bitwrap_interp(&a, &b, bitwrap_filter_default(nullptr, nullptr), 0);
        }
    }
    // The new surface still belongs to this function here, so it must be destroyed; x keeps its
    // old picture.
    if (result != 0) {
        jgraphics_surface_destroy(s);
        return -1;
    }
    replace_surface(x, s);
    return 0;
}

// The matrix registered under the name in the outside video library, or null while
// the library is not bound or has no such matrix.
object *named_matrix(symbol *name)
{
    if (!name || !obex_tzl_init()) return nullptr;
    // The lookup function is fetched by entry number and may be absent, which counts as no matrix.
    auto find = reinterpret_cast<void *(*)(symbol *)>(obex_tzl_entry(TZL_ENTRY_OBJECT_FINDREGISTERED));
    return find ? static_cast<object *>(find(name)) : nullptr;
}

// Copies between the buffer and a locked 4-plane char matrix, pixel bytes blue,
// green, red, alpha against cells alpha, red, green, blue. The matrix describes itself
// in the engine's own info record: its first two dimensions are width and height,
// its strides step from cell to cell and from row to row.
long exchange(t_sketch_image *x, object *m, bool into_matrix)
{
    t_tzl_matrix_info info{};
    if (into_matrix) {
        // The current record is read first so that fields not set below go back to the matrix
        // unchanged.
        object_method(m, g_names.getinfo, &info);
        info.type = g_names.char_type;
        info.planecount = 4;
        info.dimcount = 2;
        info.dim[0] = x->width;
        info.dim[1] = x->height;
        object_method(m, g_names.setinfo, &info);
    }
    // Read afresh because the strides and the size must describe the matrix's memory as it stands
    // after setinfo, not as it was requested.
    info = t_tzl_matrix_info{};
    object_method(m, g_names.getinfo, &info);
    unsigned char *cells = nullptr;
    object_method(m, g_names.getdata, &cells);
    // A matrix with one dimension is treated as a single row, with a row stride of 0.
    const long width = info.dimcount >= 1 ? info.dim[0] : 0;
    const long height = info.dimcount >= 2 ? info.dim[1] : 1;
    const long cellstride = info.dimstride[0], rowstride = info.dimcount >= 2 ? info.dimstride[1] : 0;
    // Checks that every cell to be touched lies inside the matrix's data. The last line finds the
    // end of the last cell: 10 by 5 cells with strides 4 and 48 need 4 * 48 + 9 * 4 + 4 = 232
    // bytes.
    if (!cells || info.type != g_names.char_type || info.planecount != 4 || width < 1 || height < 1 ||
        cellstride < 4 || (height > 1 && rowstride < width * cellstride) ||
        (height - 1) * rowstride + (width - 1) * cellstride + 4 > info.size)
        return -1;
    if (!into_matrix) {
        // Resizing replaces the surface, so it has to come before the lock below. If no new
        // surface can be made, the old size is restored, and the comparison detects this.
        sketch_image_size(x, width, height);
        if (x->width != width || x->height != height) return -1;
    }
    Pixels p(x->surface);
    if (!p) return -1;
    // The matrix may not have taken the requested size, so only the common area is copied.
    const long w = std::min(x->width, width), h = std::min(x->height, height);
    for (long y = 0; y < h; ++y) {
        unsigned char *cell = cells + y * rowstride;
        for (long i = 0; i < w; ++i, cell += cellstride) {
            unsigned char *px = p.at(i, y);
            if (into_matrix) {
                cell[0] = px[kAlpha], cell[1] = px[kRed], cell[2] = px[kGreen], cell[3] = px[kBlue];
            } else {
                px[kAlpha] = cell[0], px[kRed] = cell[1], px[kGreen] = cell[2], px[kBlue] = cell[3];
            }
        }
    }
    return 0;
}

long m_namedmatrix(t_sketch_image *x, symbol *s, long argc, atom *argv)
{
    object *m = named_matrix(name_at(argc, argv, 0, nullptr));
    if (!m) return -1;
    // The call's result is kept and passed back afterwards, so a matrix that was already locked
    // stays locked. The lock spans the whole exchange, because the data pointer is fetched and
    // used inside it.
    void *was = object_method(m, g_names.lock, reinterpret_cast<void *>(1));
    const long result = exchange(x, m, s == g_names.tonamedmatrix);
    object_method(m, g_names.lock, was);
    return result;
}

// Hands out the buffer's own surface, not a copy. The pointer goes stale as soon as a resize,
// read, scale or transpose replaces the surface.
void *m_getsurface(t_sketch_image *x)
{
    return x->surface;
}

ruv_err size_set(t_sketch_image *x, void *, long argc, atom *argv)
{
    // No value changes nothing, and a single value makes a square. Each accepted call clears the
    // picture, as sketch_image_size rebuilds the surface.
    if (argc < 1) return RUV_ERR_NONE;
    const long w = static_cast<long>(atom_getlong(argv));
    sketch_image_size(x, w, argc > 1 ? static_cast<long>(atom_getlong(argv + 1)) : w);
    return RUV_ERR_NONE;
}

void *sketch_image_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_sketch_image *>(object_alloc(g_class));
    if (!x) return nullptr;
    // Size and null surface are set before any loading, since a failed load falls back to a blank
    // buffer of this size and the rebuild looks at both fields.
    x->width = x->height = kDefaultSide;
    x->surface = nullptr;
    long next = 0;
    object *from = nullptr;
    symbol *file = nullptr;
    // A leading object or symbol names the source, and next then points at the first size
    // argument.
    if (argc > 0 && atom_gettype(argv) == atomtype_obj)
        from = object_at(argc, argv, 0), next = 1;
    else if (argc > 0 && atom_gettype(argv) == atomtype_sym)
        file = atom_getsym(argv), next = 1;
    // With a source alone the buffer takes the source's size. sketch_image_fromobject makes a
    // blank buffer itself when it fails; read_file leaves x untouched, so the rebuild is done
    // here.
    if (next == 1 && argc == 1) {
        if (from)
            sketch_image_fromobject(x, from);
        else if (read_file(x, file) != 0)
            sketch_image_rebuild(x);
        return x;
    }
    if (next < argc) {
        const long w = std::max(1L, static_cast<long>(atom_getlong(argv + next)));
        x->width = w;
        x->height = next + 1 < argc ? std::max(1L, static_cast<long>(atom_getlong(argv + next + 1))) : w;
    }
    // The blank surface comes first so that a failed file load still leaves a usable buffer. A
    // source that loads brings its own size, so the size arguments matter only when loading fails.
    sketch_image_rebuild(x);
    if (from)
        sketch_image_fromobject(x, from);
    else if (file)
        read_file(x, file);
    return x;
}

void sketch_image_free(t_sketch_image *x)
{
    jgraphics_surface_destroy(x->surface);
    x->surface = nullptr;
}

void make_class()
{
    const char *const texts[] = {
        "sketch_image", "sketch", "fsaa",    "blendpixels", "blendchannel",      "red",
        "green",        "blue",   "alpha",   "mgraphics",   "mgraphics_pattern", "get_surface_private",
        "getsurface",   "lock",   "getinfo", "setinfo",     "getdata",           "char",
        "tonamedmatrix"};
    // Paired with texts by position: a new name must go into both lists at the same place, or
    // symbols end up in the wrong fields.
    symbol **slots[] = {&g_names.sketch_image,
                        &g_names.sketch,
                        &g_names.fsaa,
                        &g_names.blendpixels,
                        &g_names.blendchannel,
                        &g_names.red,
                        &g_names.green,
                        &g_names.blue,
                        &g_names.alpha,
                        &g_names.mgraphics,
                        &g_names.mgraphics_pattern,
                        &g_names.get_surface_private,
                        &g_names.getsurface,
                        &g_names.lock,
                        &g_names.getinfo,
                        &g_names.setinfo,
                        &g_names.getdata,
                        &g_names.char_type,
                        &g_names.tonamedmatrix};
    for (size_t i = 0; i < sizeof texts / sizeof *texts; ++i) *slots[i] = gensym(texts[i]);

    ruvclass *c = class_new("sketch_image", M(sketch_image_new), M(sketch_image_free), sizeof(t_sketch_image),
                            nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(t_sketch_image, obex));
    // The attribute covers two longs starting at width, so height must follow it directly in the
    // struct. Writing goes through size_set, which also rebuilds the surface.
    class_addattr(c, attr_offset_array_new("size", gensym("long"), 2, 0, nullptr, M(size_set), 0,
                                           offsetof(t_sketch_image, width)));
    const struct {
        const char *name;
        method fn;
    } lists[] = {
        {"read", M(m_read)},
        {"setpixel", M(m_setpixel)},
        {"clear", M(m_clear)},
        {"clearchannel", M(m_clearchannel)},
        {"alphachroma", M(m_alphachroma)},
        {"copypixels", M(region)},
        {"blendpixels", M(region)},
        {"copychannel", M(channel)},
        {"blendchannel", M(channel)},
        {"flip", M(m_flip)},
        {"adjustchannel", M(m_adjustchannel)},
        {"swapxy", M(m_swapxy)},
        {"scale", M(m_scale)},
        {"fromnamedmatrix", M(m_namedmatrix)},
        {"tonamedmatrix", M(m_namedmatrix)},
    };
    // These handlers share one signature with selector, count and atoms; region, channel and
    // m_namedmatrix depend on the selector to know which message called them.
    for (const auto &l : lists) class_addmethod(c, l.fn, l.name, atomtype_gimme, 0);
    // Registered apart from the list because it has an extra parameter, the atom that receives the
    // result.
    class_addmethod(c, M(m_getpixel), "getpixel", atomtype_gimmeback, 0);
    class_addmethod(c, M(m_getsurface), "getsurface", atomtype_cant, 0);
    class_addmethod(c, M(m_getsurface), "get_image_surface", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

}  // namespace

void sketch_image_init(void)
{
    // Makes repeated or concurrent calls register the class once. This has to run before a buffer
    // is created, as both g_class and g_names are filled there.
    static std::once_flag once;
    std::call_once(once, make_class);
}

void sketch_image_rebuild(t_sketch_image *x)
{
    if (!x) return;
    // Makes a black surface of the size held in x, at least 1 by 1; the former picture is lost on
    // success.
    t_jsurface *s = blank_surface(std::max(1L, x->width), std::max(1L, x->height));
    if (!s) {
        // The old buffer stays, with its own size.
        if (x->surface) {
            x->width = jgraphics_image_surface_get_width(x->surface);
            x->height = jgraphics_image_surface_get_height(x->surface);
        }
        return;
    }
    replace_surface(x, s);
}

void sketch_image_size(t_sketch_image *x, long width, long height)
{
    if (!x) return;
    // The rebuild takes its size from these fields, so they are set first. The picture is cleared
    // even if the size stays the same.
    x->width = std::max(1L, width);
    x->height = std::max(1L, height);
    sketch_image_rebuild(x);
}

long sketch_image_fromobject(t_sketch_image *x, object *from)
{
    if (!x) return -1;
    Copy c;
    bool ok = false;
    symbol *kind = from && !object_isnogood(from) ? object_classname(from) : nullptr;
    // The kind decides which message yields the surface and how it is read: the two mgraphics
    // kinds have their colours divided by alpha, and a sketch is halved when it antialiases. Any
    // other kind fails.
    if (kind == g_names.sketch_image)
        ok = copy_surface(asked_surface(from, g_names.getsurface), false, Unpremultiply::no, c);
    else if (kind == g_names.mgraphics || kind == g_names.mgraphics_pattern)
        ok = copy_surface(asked_surface(from, g_names.get_surface_private), false, Unpremultiply::yes, c);
    else if (kind == g_names.sketch)
        ok = copy_surface(asked_surface(from, g_names.getsurface), sketch_fsaa(from), Unpremultiply::no, c);
    // An empty copy is refused too, for instance an antialiased sketch one pixel wide, which
    // halves to width 0.
    t_jsurface *s = ok && c.width > 0 && c.height > 0 ? surface_of(c) : nullptr;
    if (!s) {
        // Unlike read_file, a failure here clears the buffer to black at its present size, and the
        // caller still gets -1.
        sketch_image_rebuild(x);
        return -1;
    }
    replace_surface(x, s);
    return 0;
}

// Describes the pixels without copying them, so the surface's lock must last as long as the record
// is used; m_scale has its result written through such a record.
void sketch_image_to_bitwrap(unsigned char *data, long width, long height, long rowbytes, bitwrap_buffer *out)
{
    if (!out) return;
    *out = bitwrap_buffer{data, width, height, rowbytes, 4, 8, {0, 0}};
}
