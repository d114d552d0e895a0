// The attribute tables, fonts and text of the box classes with a face.
#include "objects/ui/boxface.h"

#include <cstring>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace boxface {

void set_defaults(void *x, const Attr *attrs, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (!attrs[i].def) continue;
        long ac = 0;
        atom *av = nullptr;
        if (atom_setparse(&ac, &av, attrs[i].def) == RUV_ERR_NONE && av)
            object_attr_setvalueof(x, gensym(attrs[i].name), ac, av);
        if (av) sysmem_freeptr(av);
    }
}

void add_attr(ruvclass *c, const Attr &a, method get, method set)
{
    const bool rgba = a.style && !std::strcmp(a.style, "rgba");
    if (!set && rgba) set = reinterpret_cast<method>(jgraphics_attr_setrgba);
    object *attr = a.size > 0
                       ? attr_offset_array_new(a.name, gensym(a.type), a.size, 0, get, set, 0, a.offset)
                       : attr_offset_new(a.name, gensym(a.type), 0, get, set, a.offset);
    if (!attr || class_addattr(c, attr) != RUV_ERR_NONE) {
        if (attr) object_free(attr);
        return;
    }
    class_attr_addattr_parse(c, a.name, "save", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, a.name, "paint", gensym("long"), 0, "1");
    if (a.def) class_attr_addattr_parse(c, a.name, "default", gensym(a.type), 0, a.def);
    if (a.style) class_attr_addattr_parse(c, a.name, "style", gensym("symbol"), 0, a.style);
    if (a.label) class_attr_addattr_format(c, a.name, "label", gensym("symbol"), 0, "s", gensym(a.label));
}

void add_attrs(ruvclass *c, const Attr *attrs, size_t count)
{
    for (size_t i = 0; i < count; ++i) add_attr(c, attrs[i], nullptr, nullptr);
}

ruvclass *new_class(const char *name, method make, method free, long size, long boxflags,
                    const Method *methods, size_t nmethods, const Attr *attrs, size_t nattrs)
{
    ruvclass *c = class_new(name, make, free, size, nullptr, atomtype_gimme, 0);
    if (!c) return nullptr;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, boxflags);
    for (size_t i = 0; i < nmethods; ++i)
        class_addmethod(c, methods[i].fn, methods[i].name, methods[i].type, 0);
    add_attrs(c, attrs, nattrs);
    return c;
}

void register_class(ruvclass *c, const char *rect)
{
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, rect);
    class_register(gensym("box"), c);
}

bool open_box(jbox *b, long argc, atom *argv, long flags)
{
    if (jbox_new(b, boxflag_nooutline | boxflag_growboth | flags, argc, argv) != RUV_ERR_NONE) return false;
    b->inner_object = &b->ob;
    return true;
}

outlet *open_box_with_outlet(jbox *b, long boxflags, long argc, atom *argv)
{
    if (jbox_new(b, boxflags, argc, argv) != RUV_ERR_NONE) {
        object_free(b);
        return nullptr;
    }
    b->inner_object = &b->ob;
    return outlet_new(b, nullptr);
}

void close_box(jbox *b, const Attr *attrs, size_t count, long argc, atom *argv)
{
    set_defaults(b, attrs, count);
    close_box(b, argc, argv);
}

void close_box(jbox *b, long argc, atom *argv)
{
    attr_dictionary_process(b, object_dictionaryarg(argc, argv));
    jbox_ready(b);
}

bool saved_string(dictionary *d, symbol *key, std::string *text)
{
    const char *saved = nullptr;
    if (!d || !dictionary_entryisstring(d, key) || dictionary_getstring(d, key, &saved) != RUV_ERR_NONE)
        return false;
    *text = saved ? saved : "";
    return true;
}

void save_whole(dictionary *d, symbol *key, const std::string &text)
{
    symbol *saved = nullptr;
    if (d && dictionary_getsym(d, key, &saved) == RUV_ERR_NONE && saved &&
        std::strlen(saved->name) < text.size())
        dictionary_appendstring(d, key, text.c_str());
}

ruv_err answer_long(long *ac, atom **av, atom_long value)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setlong(*av, value);
    return RUV_ERR_NONE;
}

ruv_err answer_sym(long *ac, atom **av, symbol *value)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setsym(*av, value);
    return RUV_ERR_NONE;
}

ruv_err read_only(void *, void *, long, atom *)
{
    return RUV_ERR_GENERIC;
}

std::string atoms_text(long ac, atom *av)
{
    char *text = nullptr;
    long size = 0;
    std::string out;
    if (ac > 0 && av && atom_gettext(ac, av, &size, &text, 0) == RUV_ERR_NONE && text) out = text;
    if (text) sysmem_freeptr(text);
    return out;
}

t_jfont *font(symbol *name, double size, long face)
{
    return jfont_create(name && *name->name ? name->name : "Arial",
                        (face & 2) ? JGRAPHICS_FONT_SLANT_ITALIC : JGRAPHICS_FONT_SLANT_NORMAL,
                        (face & 1) ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL,
                        size > 0 ? size : 12.0);
}

void draw_text(t_jgraphics *g, t_jfont *f, const char *text, const rect &r, long justification,
               const jrgba &colour)
{
    if (!g || !f || !text || !*text || r.width <= 0 || r.height <= 0) return;
    t_jtextlayout *layout = jtextlayout_create();
    if (!layout) return;
    jtextlayout_set(layout, text, f, r.x, r.y, r.width, r.height,
                    justification | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED, JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
    jtextlayout_settextcolor(layout, &colour);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
}

rect local_rect(object *box, object *view)
{
    rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(box, view, &r);
    r.x = r.y = 0;
    return r;
}

bool face(object *box, object *view, t_jgraphics **g, rect *r)
{
    *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!*g) return false;
    *r = local_rect(box, view);
    return true;
}

void paint_frame(t_jgraphics *g, const rect &r, const jrgba &fill, const jrgba &border)
{
    jgraphics_set_source_jrgba(g, &fill);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    jgraphics_set_source_jrgba(g, &border);
    jgraphics_set_line_width(g, 1);
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1, r.height - 1);
    jgraphics_stroke(g);
}

}  // namespace boxface
