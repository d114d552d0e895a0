// The bundle entry of the colour swatch boxes and what the four classes share.
#include "swatchkit.h"

#include "ruv/attr.h"
#include "ruv/common_symbols.h"
#include "ruv/jpatcher_api.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace swatchkit {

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
    object *attr = a.size > 0
                       ? attr_offset_array_new(a.name, gensym(a.type), a.size, 0, nullptr, a.set, 0, a.offset)
                       : attr_offset_new(a.name, gensym(a.type), 0, nullptr, a.set, a.offset);
    if (!attr || class_addattr(c, attr) != RUV_ERR_NONE) {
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

bool face(jbox *b, object *view, t_jgraphics **g, double *w, double *h)
{
    *g = view ? patcherview_get_jgraphics(view) : nullptr;
    if (!*g) return false;
    size_in(b, view, w, h);
    return true;
}

long oksize(rect *r, double width, double height)
{
    if (!r) return 1;
    if (r->width < width) r->width = width;
    if (r->height < height) r->height = height;
    return 1;
}

void knob(t_jgraphics *g, double x, double y)
{
    jgraphics_ellipse(g, x, y, 8, 8);
    const jrgba grey{0.5, 0.5, 0.5, 0.9}, white{1, 1, 1, 1};
    jgraphics_set_source_jrgba(g, &grey);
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
    if (!(v > 0)) return 0;
    return v > 1 ? 1 : v;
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
