// The picture box "fpic": a PNG, JPEG or SVG picture named by "pic", found along the
// search path or by its full path, drawn at its own size from the box's top left
// corner, or fitted to the box ("autofit"), keeping its proportions ("forceaspect").
// "embed" is kept with the document; the picture still comes from its file.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/boxface.h"
#include "objects/ui/uiclasses.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jsvg.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// A name, with the folder it is looked up in, fits the lookup's buffers.
constexpr size_t kMaxName = 2047;

struct FPic {
    jbox b;
    symbol *pic;
    long autofit, forceaspect, embed;
    double xoffset, yoffset;
    t_jsurface *surface;
    t_jsvg *svg;
};

ruvclass *g_class = nullptr;

#define FIELD(f) static_cast<long>(offsetof(FPic, f))
const boxface::Attr kAttrs[] = {
    {"autofit", "long", 0, FIELD(autofit), "0", "onoff", "Fit Picture to Box"},
    {"forceaspect", "long", 0, FIELD(forceaspect), "0", "onoff", "Keep Proportions"},
    {"embed", "long", 0, FIELD(embed), "0", "onoff", "Embed Picture"},
    {"xoffset", "float64", 0, FIELD(xoffset), "0.", nullptr, "Horizontal Offset"},
    {"yoffset", "float64", 0, FIELD(yoffset), "0.", nullptr, "Vertical Offset"},
};
#undef FIELD

void drop_picture(FPic *x)
{
    if (x->surface) jgraphics_surface_destroy(x->surface);
    if (x->svg) jsvg_destroy(x->svg);
    x->surface = nullptr;
    x->svg = nullptr;
}

bool is_svg(const char *name)
{
    const size_t n = std::strlen(name);
    return n >= 4 && !strcasecmp(name + n - 4, ".svg");
}

// The folder and file name of the picture: a full path as it is, any other name
// along the search path. False when no file is found.
bool find(const char *pic, short *path, char *file)
{
    if (pic[0] == '/') return path_frompathname(pic, path, file) == 0 && *file;
    std::strcpy(file, pic);
    long type = 0;
    return locatefile_extended(file, path, &type, nullptr, 0) == 0;
}

void load(FPic *x)
{
    drop_picture(x);
    const char *pic = x->pic ? x->pic->name : "";
    if (!*pic) return;
    short path = 0;
    char file[kMaxName + 1] = {0};
    if (find(pic, &path, file)) {
        if (is_svg(file))
            x->svg = jsvg_create_from_file(file, path);
        else
            x->surface = jgraphics_image_surface_create_from_file(file, path);
    }
    if (!x->surface && !x->svg) object_error(&x->b.ob, "can't find %s", pic);
}

ruv_err pic_set(FPic *x, object *, long ac, atom *av)
{
    symbol *name = ac > 0 && av && av->type == atomtype_sym ? av->value.v_sym : gensym("");
    if (std::strlen(name->name) > kMaxName) {
        object_error(&x->b.ob, "picture name too long");
        return RUV_ERR_GENERIC;
    }
    x->pic = name;
    load(x);
    jbox_redraw(&x->b);
    return RUV_ERR_NONE;
}

void *fpic_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<FPic *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->pic = gensym("");
    x->surface = nullptr;
    x->svg = nullptr;
    if (!boxface::open_box(&x->b, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    boxface::close_box(&x->b, kAttrs, argc, argv);
    return x;
}

void fpic_free(FPic *x)
{
    jbox_free(&x->b);
    drop_picture(x);
}

// Where the picture of that size goes in the box.
rect placement(const FPic *x, const rect &box, double w, double h)
{
    if (!x->autofit || w <= 0 || h <= 0) return rect{x->xoffset, x->yoffset, w, h};
    if (!x->forceaspect) return box;
    const double scale = std::min(box.width / w, box.height / h);
    return rect{(box.width - w * scale) / 2, (box.height - h * scale) / 2, w * scale, h * scale};
}

void fpic_paint(FPic *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect box{};
    if (!boxface::face(&x->b.ob, view, &g, &box)) return;
    if (x->surface) {
        const double w = static_cast<double>(jgraphics_image_surface_get_width(x->surface));
        const double h = static_cast<double>(jgraphics_image_surface_get_height(x->surface));
        const rect src{0, 0, w, h}, dest = placement(x, box, w, h);
        jgraphics_image_surface_draw(g, x->surface, &src, &dest);
    } else if (x->svg) {
        double w = 0, h = 0;
        jsvg_get_size(x->svg, &w, &h);
        const rect dest = placement(x, box, w, h);
        jgraphics_save(g);
        jgraphics_translate(g, dest.x, dest.y);
        if (w > 0 && h > 0) jgraphics_scale(g, dest.width / w, dest.height / h);
        jsvg_render(x->svg, g);
        jgraphics_restore(g);
    }
}

const boxface::Method kMethods[] = {{"paint", as_method(fpic_paint), atomtype_cant}};

void make_class()
{
    ruvclass *c = boxface::new_class("fpic", as_method(fpic_new), as_method(fpic_free), sizeof(FPic), 0,
                                     kMethods, kAttrs);
    if (!c) return;
    class_addattr(c, attr_offset_new("pic", gensym("symbol"), 0, nullptr, as_method(pic_set),
                                     static_cast<long>(offsetof(FPic, pic))));
    class_attr_addattr_parse(c, "pic", "save", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "pic", "default", gensym("symbol"), 0, "\"\"");
    class_attr_addattr_parse(c, "pic", "style", gensym("symbol"), 0, "file");
    boxface::register_class(c, "0. 0. 100. 100.");
    g_class = c;
}

}  // namespace

void fpic_initclass(void)
{
    DeferredMaker making(fpic_initclass);
    if (!making.first()) return;
    if (!g_class) make_class();
}
