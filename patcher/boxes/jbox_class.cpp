// What jbox_initclass gives a box class: the extension store slot, the shared box
// attributes (rectangles, names, flags, font, colour, texts) with the setters that
// tell the patcher, and the saved form that leaves out attributes at their default.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

constexpr long kReadOnly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;

ruv_err one(long *ac, atom **av)
{
    char alloc = 0;
    return atom_alloc(ac, av, &alloc);
}

bool ready(const jbox *b)
{
    return b->state & JBOX_STATE_READY;
}

void tell(jbox *b, symbol *s)
{
    if (ready(b) && b->patcher) jpatcher_boxnotify(b->patcher, reinterpret_cast<object *>(b), s);
}

ruv_err set_rect_field(rect *r, long ac, atom *av, long from, long n)
{
    if (ac < n || !av) return RUV_ERR_GENERIC;
    double *v = &r->x;
    for (long i = 0; i < n; ++i) v[from + i] = atom_getfloat(av + i);
    return RUV_ERR_NONE;
}

ruv_err set_patching_rect(jbox *b, void *, long ac, atom *av)
{
    if (ruv_err e = set_rect_field(&b->patching_rect, ac, av, 0, 4)) return e;
    tell(b, jp_syms().patching_rect);
    return RUV_ERR_NONE;
}

ruv_err set_patching_position(jbox *b, void *, long ac, atom *av)
{
    if (ruv_err e = set_rect_field(&b->patching_rect, ac, av, 0, 2)) return e;
    tell(b, jp_syms().patching_rect);
    return RUV_ERR_NONE;
}

ruv_err set_patching_size(jbox *b, void *, long ac, atom *av)
{
    if (ruv_err e = set_rect_field(&b->patching_rect, ac, av, 2, 2)) return e;
    tell(b, jp_syms().patching_rect);
    return RUV_ERR_NONE;
}

ruv_err get_pair(const rect &r, long from, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(2, ac, av, &alloc)) return e;
    const double *v = &r.x;
    atom_setfloat(*av, v[from]);
    atom_setfloat(*av + 1, v[from + 1]);
    return RUV_ERR_NONE;
}

ruv_err get_patching_position(jbox *b, void *, long *ac, atom **av)
{
    return get_pair(b->patching_rect, 0, ac, av);
}

ruv_err get_patching_size(jbox *b, void *, long *ac, atom **av)
{
    return get_pair(b->patching_rect, 2, ac, av);
}

ruv_err get_presentation_position(jbox *b, void *, long *ac, atom **av)
{
    return get_pair(b->presentation_rect, 0, ac, av);
}

ruv_err get_presentation_size(jbox *b, void *, long *ac, atom **av)
{
    return get_pair(b->presentation_rect, 2, ac, av);
}

ruv_err set_presentation_rect(jbox *b, void *, long ac, atom *av)
{
    if (ruv_err e = set_rect_field(&b->presentation_rect, ac, av, 0, 4)) return e;
    tell(b, jp_syms().presentation_rect);
    return RUV_ERR_NONE;
}

ruv_err set_presentation_position(jbox *b, void *, long ac, atom *av)
{
    return set_rect_field(&b->presentation_rect, ac, av, 0, 2);
}

ruv_err set_presentation_size(jbox *b, void *, long ac, atom *av)
{
    return set_rect_field(&b->presentation_rect, ac, av, 2, 2);
}

ruv_err set_varname(jbox *b, void *, long ac, atom *av)
{
    symbol *name = ac > 0 && av ? atom_getsym(av) : jp_syms().empty;
    if (!name) name = jp_syms().empty;
    if (std::strlen(name->name) > JPATCHER_MAXNAMELENGTH) {
        object_error(reinterpret_cast<object *>(b), "scripting name longer than %d characters",
                     JPATCHER_MAXNAMELENGTH);
        return RUV_ERR_GENERIC;
    }
    jbox_setname(b, name);
    return RUV_ERR_NONE;
}

ruv_err get_text(const char *text, long *ac, atom **av)
{
    if (ruv_err e = one(ac, av)) return e;
    atom_setsym(*av, gensym(text ? text : ""));
    return RUV_ERR_NONE;
}

ruv_err get_hint(jbox *b, void *, long *ac, atom **av)
{
    return get_text(b->hint, ac, av);
}

ruv_err set_hint(jbox *b, void *, long ac, atom *av)
{
    symbol *s = ac > 0 && av ? atom_getsym(av) : nullptr;
    jbox_set_hint_text(b, s ? s->name : nullptr);
    return RUV_ERR_NONE;
}

ruv_err get_annotation(jbox *b, void *, long *ac, atom **av)
{
    return get_text(b->annotation, ac, av);
}

ruv_err set_annotation(jbox *b, void *, long ac, atom *av)
{
    symbol *s = ac > 0 && av ? atom_getsym(av) : nullptr;
    jbox_set_annotation_text(b, s ? s->name : nullptr);
    return RUV_ERR_NONE;
}

ruv_err set_flag(char *field, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    *field = atom_getlong(av) ? 1 : 0;
    return RUV_ERR_NONE;
}

ruv_err set_hidden(jbox *b, void *, long ac, atom *av)
{
    if (ruv_err e = set_flag(&b->hidden, ac, av)) return e;
    tell(b, jp_syms().hidden);
    return RUV_ERR_NONE;
}

ruv_err set_presentation(jbox *b, void *, long ac, atom *av)
{
    return set_flag(&b->presentation, ac, av);
}

ruv_err get_patcher(jbox *b, void *, long *ac, atom **av)
{
    if (ruv_err e = one(ac, av)) return e;
    atom_setobj(*av, b->patcher);
    return RUV_ERR_NONE;
}

ruv_err get_neighbour(jbox *b, long *ac, atom **av, int step)
{
    if (ruv_err e = one(ac, av)) return e;
    object *found = nullptr;
    if (b->patcher && b->patcher->boxes) {
        const ObjectList &list = *b->patcher->boxes;  // oldest first
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == reinterpret_cast<object *>(b)) {
                // The next object is the older neighbour (the list runs newest first).
                const long j = static_cast<long>(i) - step;
                if (j >= 0 && j < static_cast<long>(list.size())) found = list[static_cast<size_t>(j)];
                break;
            }
    }
    atom_setobj(*av, found);
    return RUV_ERR_NONE;
}

ruv_err get_nextobject(jbox *b, void *, long *ac, atom **av)
{
    return get_neighbour(b, ac, av, 1);
}

ruv_err get_prevobject(jbox *b, void *, long *ac, atom **av)
{
    return get_neighbour(b, ac, av, -1);
}

ruv_err get_ruvclass(jbox *b, void *, long *ac, atom **av)
{
    if (ruv_err e = one(ac, av)) return e;
    atom_setsym(*av, object_classname(b));
    return RUV_ERR_NONE;
}

struct BoxAttr {
    const char *name;
    const char *type;
    long count;
    long flags;
    method get;
    method set;
    size_t offset;
    bool save;
    const char *deflt;  // value the saved form leaves out; null: always written
};

#define M(f) reinterpret_cast<method>(f)
#define OFF(f) offsetof(jbox, f)

// In the order the saved form writes them.
const BoxAttr kBoxAttrs[] = {
    {"patching_rect", "float64", 4, 0, nullptr, M(set_patching_rect), OFF(patching_rect), true, nullptr},
    {"patching_position", "float64", 2, 0, M(get_patching_position), M(set_patching_position), 0, false,
     nullptr},
    {"patching_size", "float64", 2, 0, M(get_patching_size), M(set_patching_size), 0, false, nullptr},
    {"presentation_rect", "float64", 4, 0, nullptr, M(set_presentation_rect), OFF(presentation_rect), false,
     nullptr},
    {"presentation_position", "float64", 2, 0, M(get_presentation_position), M(set_presentation_position), 0,
     false, nullptr},
    {"presentation_size", "float64", 2, 0, M(get_presentation_size), M(set_presentation_size), 0, false,
     nullptr},
    {"hidden", "char", 0, 0, nullptr, M(set_hidden), OFF(hidden), true, "0"},
    {"fontname", "symbol", 0, 0, nullptr, nullptr, OFF(fontname), false, nullptr},
    {"fontface", "char", 0, 0, nullptr, nullptr, OFF(fontface), false, nullptr},
    {"fontsize", "float64", 0, 0, nullptr, nullptr, OFF(fontsize), false, nullptr},
    {"color", "float64", 4, 0, nullptr, nullptr, OFF(color), false, nullptr},
    {"id", "symbol", 0, kReadOnly, nullptr, nullptr, OFF(id), true, nullptr},
    {"background", "char", 0, 0, nullptr, nullptr, OFF(background), true, "0"},
    {"ignoreclick", "char", 0, 0, nullptr, nullptr, OFF(ignoreclick), true, "0"},
    {"presentation", "char", 0, 0, nullptr, M(set_presentation), OFF(presentation), true, "0"},
    {"varname", "symbol", 0, 0, nullptr, M(set_varname), OFF(varname), false, nullptr},
    {"hint", "symbol", 0, 0, M(get_hint), M(set_hint), 0, false, nullptr},
    {"annotation", "symbol", 0, 0, M(get_annotation), M(set_annotation), 0, false, nullptr},
    {"patcher", "object", 0, kReadOnly, M(get_patcher), nullptr, 0, false, nullptr},
    {"nextobject", "object", 0, kReadOnly, M(get_nextobject), nullptr, 0, false, nullptr},
    {"prevobject", "object", 0, kReadOnly, M(get_prevobject), nullptr, 0, false, nullptr},
    {"ruvclass", "symbol", 0, kReadOnly, M(get_ruvclass), nullptr, 0, false, nullptr},
    {"canhilite", "char", 0, kReadOnly, nullptr, nullptr, OFF(canhilite), false, nullptr},
    {"drawfirstin", "char", 0, kReadOnly, nullptr, nullptr, OFF(drawfirstin), false, nullptr},
    {"outline", "char", 0, 0, nullptr, nullptr, OFF(outline), false, nullptr},
    {"growy", "char", 0, kReadOnly, nullptr, nullptr, OFF(growy), false, nullptr},
    {"growboth", "char", 0, kReadOnly, nullptr, nullptr, OFF(growboth), false, nullptr},
    {"nogrow", "char", 0, kReadOnly, nullptr, nullptr, OFF(nogrow), false, nullptr},
    {"drawinlast", "char", 0, kReadOnly, nullptr, nullptr, OFF(drawinlast), false, nullptr},
    {"mousedragdelta", "char", 0, 0, nullptr, nullptr, OFF(mousedragdelta), false, nullptr},
};

#undef OFF

void box_appendtodictionary_method(jbox *b, dictionary *d)
{
    jbox_appendtodictionary(b, d);
}

// Whether the attribute holds the value its "default" names.
bool at_default(jbox *b, const BoxAttr &a)
{
    if (!a.deflt) return false;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(b, gensym(a.name), &ac, &av) != RUV_ERR_NONE) return false;
    long dc = 0;
    atom *dv = nullptr;
    atom_setparse(&dc, &dv, a.deflt);
    bool same = ac == dc;
    for (long i = 0; same && i < ac; ++i) {
        const atom &x = av[i], &y = dv[i];
        if (x.type == atomtype_sym || y.type == atomtype_sym)
            same = x.type == y.type && x.value.v_sym == y.value.v_sym;
        else
            same = atom_getfloat(&x) == atom_getfloat(&y);
    }
    if (av) sysmem_freeptr(av);
    if (dv) sysmem_freeptr(dv);
    return same;
}

}  // namespace

// A name another box of the patcher holds becomes "name[N]" with the first free N
// (a name already of that form counts from its base); the patcher's observers hear
// the old name go before the new one comes.
void jbox_setname(jbox *b, symbol *name)
{
    const JpSyms &s = jp_syms();
    if (!b) return;
    if (!name) name = s.empty;
    if (name == b->varname) return;
    symbol *given = name;
    jpatcher *p = b->patcher;
    if (name != s.empty && p) {
        object *holder = jpatcher_getnamedbox(p, name);
        if (holder && holder != reinterpret_cast<object *>(b)) {
            std::string base = name->name;
            const size_t open = base.rfind('[');
            if (!base.empty() && base.back() == ']' && open != std::string::npos) base.resize(open);
            for (long n = 1;; ++n) {
                const std::string candidate = base + "[" + std::to_string(n) + "]";
                symbol *c = gensym(candidate.c_str());
                object *h = jpatcher_getnamedbox(p, c);
                if (h == reinterpret_cast<object *>(b)) return;
                if (!h) {
                    given = c;
                    break;
                }
            }
        }
        jpatcher_appendnamechange(p, name, given);
    }
    if (b->varname && b->varname != s.empty) tell(b, s.varname_unset);
    b->varname = given;
    if (given != s.empty) tell(b, s.varname_set);
}

ruv_err jbox_initclass(ruvclass *c, long flags)
{
    if (!c) return RUV_ERR_INVALID_PTR;
    class_obexoffset_set(c, offsetof(jbox, obex));
    for (const BoxAttr &a : kBoxAttrs) {
        object *attribute = a.count ? attr_offset_array_new(a.name, gensym(a.type), a.count, a.flags, a.get,
                                                            a.set, 0, static_cast<long>(a.offset))
                                    : attr_offset_new(a.name, gensym(a.type), a.flags, a.get, a.set,
                                                      static_cast<long>(a.offset));
        if (!attribute) continue;
        class_addattr(c, attribute);
        if (a.save) class_attr_addattr_parse(c, a.name, "save", gensym("long"), 0, "1");
        if (a.deflt) class_attr_addattr_parse(c, a.name, "default", gensym("atom"), 0, a.deflt);
    }
    if (flags & boxflag_multitouch) class_set_multitouch(c, 1);
    class_addmethod(c, M(box_appendtodictionary_method), "appendtodictionary", atomtype_cant, 0);
    jbox_mark_class(c);
    return RUV_ERR_NONE;
}

void jbox_appendtodictionary(jbox *b, dictionary *d)
{
    if (!b || !d) return;
    const JpSyms &s = jp_syms();
    symbol *realclass = nullptr;
    if (object_attr_get(b, s.realclass)) realclass = object_attr_getsym(b, s.realclass);
    dictionary_appendsym(d, s.ruvclass, realclass && realclass != s.empty ? realclass : object_classname(b));
    if (b->hint) dictionary_appendsym(d, s.hint, gensym(b->hint));
    if (b->annotation) dictionary_appendsym(d, s.annotation, gensym(b->annotation));
    if (b->varname && b->varname != s.empty) dictionary_appendsym(d, s.varname, b->varname);
    if (b->prototypename && b->prototypename != s.empty)
        dictionary_appendsym(d, gensym("prototypename"), b->prototypename);
    if (b->presentation) {
        atom r[4];
        for (int i = 0; i < 4; ++i) atom_setfloat(r + i, (&b->presentation_rect.x)[i]);
        dictionary_appendatoms(d, s.presentation_rect, 4, r);
    }
    const bool imprint = b->patcher && object_attr_get(b->patcher, gensym("imprint")) &&
                         object_attr_getlong(b->patcher, gensym("imprint"));
    std::set<symbol *> written;  // the base attributes, written or left at their default
    for (const BoxAttr &a : kBoxAttrs) {
        written.insert(gensym(a.name));
        if (!a.save || (!imprint && at_default(b, a))) continue;
        dictionary_appendattribute(d, gensym(a.name), gensym(a.name), b);
    }
    // The class's own saved attributes.
    long count = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(b, &count, &names) == RUV_ERR_NONE && names) {
        std::vector<symbol *> sorted(names, names + count);
        sysmem_freeptr(names);
        for (symbol *name : sorted) {
            if (written.count(name) || dictionary_hasentry(d, name)) continue;
            if (!object_attr_attr_getlong(b, name, gensym("save"))) continue;
            dictionary_appendattribute(d, name, name, b);
        }
    }
    if (zgetfn(b, s.jsave)) object_method(b, s.jsave, d);
}
