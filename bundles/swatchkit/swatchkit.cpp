// The bundle entry of the colour swatch boxes and what the four classes share.
#include "swatchkit.h"

#include <cmath>
#include <cstring>

#include "ruv/attr.h"
#include "ruv/common_symbols.h"
#include "ruv/jpatcher_api.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace swatchkit {

// Helpers that set up a box class, measure and draw in a view, and cache a painted picture at two
// levels. A class is built in order: new_class, its methods, add_attr, clip_attr, then
// register_class. For a cached picture the caller asks picture_ready, fills the pixels if told to,
// hands them to picture_keep and then calls picture_draw. Each box owns a Picture, while a
// LastPicture holds a copy of the last one filled, so a box with the same key and size can copy it
// instead of computing it.
ruvclass *new_class(const char *name, method make, method free, long size, long classflags)
{
    ruvclass *c = class_new(name, make, free, size, nullptr, atomtype_gimme, 0);
    if (!c) return nullptr;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, classflags);
    gensym("drag_start");
    gensym("drag_end");
    return c;
}

void add_attr(ruvclass *c, const Attr &a)
{
    // A size above 0 makes an array attribute, 0 a single value; both find the field by its offset
    // in the object.
    object *attr = a.size > 0
                       ? attr_offset_array_new(a.name, gensym(a.type), a.size, 0, nullptr, a.set, 0, a.offset)
                       : attr_offset_new(a.name, gensym(a.type), 0, nullptr, a.set, a.offset);
    if (!attr || class_addattr(c, attr) != RUV_ERR_NONE) {
        // Not taken by the class, so it is still ours to free. The calls below look the attribute
        // up by name and are skipped.
        if (attr) object_free(attr);
        return;
    }
    if (a.label) class_attr_addattr_format(c, a.name, "label", gensym("symbol"), 0, "s", gensym_tr(a.label));
    if (a.def) class_attr_addattr_parse(c, a.name, "default", gensym(a.type), 0, a.def);
    if (a.save) {
        class_attr_addattr_parse(c, a.name, "save", gensym("long"), 0, "1");
        class_attr_addattr_parse(c, a.name, "paint", gensym("long"), 0, "1");
    }
}

// With usemost false, most is ignored: rows passes 1, 0, false and has only a lower bound.
void clip_attr(ruvclass *c, const char *name, double least, double most, bool usemost)
{
    if (object *attr = class_attr_get(c, gensym(name)))
        attr_addfilter_clip(attr, least, most, 1, usemost ? 1 : 0);
}

void register_class(ruvclass *c, const char *rect)
{
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, rect);
    class_register(gensym("box"), c);
}

bool open_box(jbox *b, long flags, long argc, atom *argv)
{
    if (jbox_new(b, flags, argc, argv) != RUV_ERR_NONE) return false;
    b->inner_object = &b->ob;
    return true;
}

void size_in(jbox *b, object *view, double *w, double *h)
{
    rect r{};
    jbox_get_rect_for_view(&b->ob, view, &r);
    *w = r.width;
    *h = r.height;
}

// False without a drawing context, leaving w and h as they were.
bool face(jbox *b, object *view, t_jgraphics **g, double *w, double *h)
{
    *g = view ? patcherview_get_jgraphics(view) : nullptr;
    if (!*g) return false;
    size_in(b, view, w, h);
    return true;
}

// Raises a side that is too small in place and always returns 1.
long oksize(rect *r, double width, double height)
{
    if (!r) return 1;
    if (r->width < width) r->width = width;
    if (r->height < height) r->height = height;
    return 1;
}

// x and y are the top left of the 8 by 8 circle, so callers subtract 4 to centre it.
void knob(t_jgraphics *g, double x, double y)
{
    jgraphics_ellipse(g, x, y, 8, 8);
    const jrgba grey{0.5, 0.5, 0.5, 0.9}, white{1, 1, 1, 1};
    jgraphics_set_source_jrgba(g, &grey);
    // Keeps the path, which the white stroke below needs.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_jrgba(g, &white);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
}

void notify(void *x, const char *name, void *data)
{
    object_notify(x, gensym(name), data);
}

double clip01(double v)
{
    // Written this way round so that a NaN, as from 0 / 0, also gives 0.
    if (!(v > 0)) return 0;
    return v > 1 ? 1 : v;
}

bool picture_fits(object *view, t_jgraphics *g, double width, double height)
{
    constexpr double kLargest = 4096;
    // Whole sizes only, and the negated test turns NaN away as well.
    if (!(width > 0 && height > 0) || width != std::floor(width) || height != std::floor(height) ||
        width > kLargest || height > kLargest)
        return false;
    const double zoom = patcherview_get_zoomfactor(view);
    if (zoom > 0 && zoom != 1) return false;
    t_jmatrix m{};
    jgraphics_get_matrix(g, &m);
    // A shift by whole pixels is the only transform allowed; scaling or rotation would resample
    // the picture.
    return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == std::floor(m.x0) &&
           m.y0 == std::floor(m.y0);
}

namespace {

// Exact comparison; a key with a NaN never matches, so its picture is made again.
bool same_key(const double *a, const double *b)
{
    for (int k = 0; k < kPictureKey; ++k)
        if (a[k] != b[k]) return false;
    return true;
}

}  // namespace

// True means the pixels are ready to draw. False means the caller must fill them, or, if surface
// is null, that none could be made.
bool picture_ready(Picture *p, const LastPicture &last, const double *key, long width, long height)
{
    if (p->surface && p->width == width && p->height == height && same_key(p->key, key)) return true;
    if (p->surface && (p->width != width || p->height != height)) picture_free(p);
    if (!p->surface) {
        p->surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, width, height);
        if (!p->surface) return false;
        p->width = width;
        p->height = height;
    }
    // The key is stored before the pixels exist, so a caller that cannot fill them must call
    // picture_free, or the next call would take the blank picture for a finished one.
    std::memcpy(p->key, key, sizeof p->key);
    if (last.width == width && last.height == height && same_key(last.key, key)) {
        long stride = 0, step = 0;
        if (unsigned char *to =
                jgraphics_image_surface_lockpixels(p->surface, 0, 0, width, height, &stride, &step)) {
            // The kept copy has no padding between rows, while the surface steps by its stride:
            // 140 pixels take 560 bytes in the copy.
            const size_t row = static_cast<size_t>(width) * 4;
            for (long y = 0; y < height && step == 4; ++y)
                std::memcpy(to + y * stride, last.pixels.data() + static_cast<size_t>(y) * row, row);
            jgraphics_image_surface_unlockpixels(p->surface, to);
            if (step == 4) return true;
        }
    }
    jgraphics_image_surface_clear(p->surface, 0, 0, width, height);
    return false;
}

void picture_keep(const Picture *p, LastPicture &last)
{
    if (!p->surface) return;
    long stride = 0, step = 0;
    unsigned char *from =
        jgraphics_image_surface_lockpixels_readonly(p->surface, 0, 0, p->width, p->height, &stride, &step);
    if (!from) return;
    // Size and key change only along with the pixels, so a failed lock leaves the earlier copy
    // whole and usable.
    if (step == 4) {
        const size_t row = static_cast<size_t>(p->width) * 4;
        last.pixels.resize(row * static_cast<size_t>(p->height));
        for (long y = 0; y < p->height; ++y)
            std::memcpy(last.pixels.data() + static_cast<size_t>(y) * row, from + y * stride, row);
        last.width = p->width;
        last.height = p->height;
        std::memcpy(last.key, p->key, sizeof last.key);
    }
    jgraphics_image_surface_unlockpixels_readonly(p->surface, from);
}

void picture_draw(t_jgraphics *g, const Picture *p)
{
    if (!p->surface) return;
    // The context's colour gives the picture's opacity.
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    // Source and target are the same rectangle, so pixels are copied one to one.
    const rect whole{0, 0, static_cast<double>(p->width), static_cast<double>(p->height)};
    jgraphics_image_surface_draw(g, p->surface, &whole, &whole);
}

void picture_free(Picture *p)
{
    // Resets size and key as well, so freeing twice is harmless and picture_ready starts afresh.
    if (p->surface) jgraphics_surface_destroy(p->surface);
    *p = Picture{};
}

}  // namespace swatchkit

SWATCH_EXPORT void ext_main(void *)
{
    common_symbols_init();
    sw2_initclass();
    sw3_initclass();
    sw4_initclass();
    sw5_initclass();
}
