// The patch cord: its record (source box and outlet, destination box and inlet, the
// kernel connection while plugged in), making it from a cord dictionary or from two
// boxes, freeing it, its attributes and its saved form in a patcher document.
#include <vector>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"

ruvclass *s_jpatchline_class = nullptr;

namespace {

struct _jpatchline {
    object ob;
    void *obex;
    jpatcher *patcher;
    object *box1;
    long outletnum;
    object *box2;
    long inletnum;
    outlet *o;
    void *i;  // the receiving inlet (or the object itself for its first inlet)
    char connected;
    char hidden;
    char straightstart;
    char straightend;
    double straightthresh;
    long updates;  // geometry recomputations, for the drawing cache
    // The saved keys this cord does not hold itself (midpoints, colour, monitor and
    // the like), written back unchanged so that a document loses nothing.
    dictionary *kept;
};
using jpatchline = _jpatchline;

object *inner(object *box)
{
    return jbox_getobject(reinterpret_cast<jbox *>(box));
}

// The box a reference names: a box id (through the paste's id changes), else a
// scripting name, or the box object itself.
object *resolve_box(jpatcher *p, const atom *a)
{
    if (a->type == atomtype_sym) {
        symbol *id = jpatcher_getnamechange(p, a->value.v_sym);
        if (object *b = jpatcher_getboxfromid(p, id)) return b;
        return jpatcher_getboxfromvarname(p, a->value.v_sym);
    }
    if (a->type == atomtype_obj && jbox_valid(a->value.v_obj)) return static_cast<object *>(a->value.v_obj);
    return nullptr;
}

// The box id a saved cord end names, for messages.
const char *reference_name(dictionary *d, symbol *key)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, key, &ac, &av) != RUV_ERR_NONE || ac < 1 || !av) return "(none)";
    return av->type == atomtype_sym && av->value.v_sym ? av->value.v_sym->name : "(none)";
}

bool read_reference(jpatcher *p, long ac, const atom *av, object **box, long *index)
{
    *box = nullptr;
    *index = 0;
    if (ac < 2 || !av) return false;
    *box = resolve_box(p, av);
    *index = static_cast<long>(atom_getlong(av + 1));
    return true;
}

bool plugin(jpatchline *x)
{
    auto *b1 = reinterpret_cast<jbox *>(x->box1);
    auto *b2 = reinterpret_cast<jbox *>(x->box2);
    if (!b1 || !b2) return false;
    // Ports are taken through the boxes: a placeholder grows the ones its cords need.
    outlet *o = jbox_getoutlet(b1, x->outletnum);
    if (!o && jbox_get_bogus(b1)) o = jbogus_makeoutlet(b1, x->outletnum);
    void *in = jbox_getinlet(b2, x->inletnum);
    if (!in && jbox_get_bogus(b2)) in = jbogus_makeinlet(b2, x->inletnum);
    if (!o || !in) return false;
    if (outlet_add(o, in) != 0) {
        object *src = inner(x->box1);
        object *dst = inner(x->box2);
        object_error(src, "error connecting outlet %ld to %s inlet %ld", x->outletnum + 1,
                     dst ? object_classname(dst)->name : "?", x->inletnum + 1);
        return false;
    }
    x->o = o;
    x->i = in;
    x->connected = 1;
    // Receivers of one outlet fire by their position, right to left.
    jbox_sort_outlet(b1, o);
    return true;
}

void unplug(jpatchline *x)
{
    if (!x->connected) return;
    if (x->o && x->i) outlet_rm(x->o, x->i);
    x->o = nullptr;
    x->i = nullptr;
    x->connected = 0;
}

jpatchline *jpatchline_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return nullptr;
    if (argv[0].type != atomtype_obj || !jpatcher_valid(argv[0].value.v_obj)) {
        error("jpatchline_new: missing patcher");
        return nullptr;
    }
    auto *p = static_cast<jpatcher *>(argv[0].value.v_obj);
    object *b1 = nullptr, *b2 = nullptr;
    long out = 0, in = 0;
    dictionary *d = nullptr;
    if (argc >= 2 && argv[1].type == atomtype_obj && argv[1].value.v_obj &&
        object_classname(argv[1].value.v_obj) == jp_syms().dictionary) {
        d = static_cast<dictionary *>(argv[1].value.v_obj);
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, jp_syms().source, &ac, &av) == RUV_ERR_NONE)
            read_reference(p, ac, av, &b1, &out);
        if (dictionary_getatoms(d, jp_syms().destination, &ac, &av) == RUV_ERR_NONE)
            read_reference(p, ac, av, &b2, &in);
    } else {
        read_reference(p, argc - 1, argv + 1, &b1, &out);
        if (argc > 3) read_reference(p, argc - 3, argv + 3, &b2, &in);
    }
    if (!b1 && !b2) return nullptr;
    // A saved cord joins two boxes: one that lost a box is dropped, never kept as a
    // dangling cord that would be saved again without its end.
    if (d && (!b1 || !b2)) {
        object_error(reinterpret_cast<object *>(p),
                     "patchcord from %s to %s: no such box: deleting patchcord",
                     reference_name(d, jp_syms().source), reference_name(d, jp_syms().destination));
        return nullptr;
    }
    if ((b1 && out < 0) || (b2 && in < 0)) return nullptr;
    // The same outlet to the same inlet twice is one cord (asked of the outlet, which
    // knows its few receivers, rather than of the patcher's every cord).
    if (b1 && b2) {
        outlet *o = jbox_getoutlet(reinterpret_cast<jbox *>(b1), out);
        void *i = o ? jbox_getinlet(reinterpret_cast<jbox *>(b2), in) : nullptr;
        for (dll *c = o && i ? o->connections : nullptr; c; c = c->next)
            if (c->receiver == i) return nullptr;
    }
    if (b1 && !jbox_get_bogus(reinterpret_cast<jbox *>(b1)) &&
        out >= jbox_numoutlets(reinterpret_cast<jbox *>(b1)))
        object_error(b1, "patchcord outlet out of range: deleting patchcord");

    auto *x = static_cast<jpatchline *>(object_alloc(s_jpatchline_class));
    if (!x) return nullptr;
    x->patcher = p;
    x->box1 = b1;
    x->outletnum = out;
    x->box2 = b2;
    x->inletnum = in;
    x->straightthresh = 6;
    if (b1 && b2) {
        if (!jbox_get_bogus(reinterpret_cast<jbox *>(b2)) &&
            in >= jbox_numinlets(reinterpret_cast<jbox *>(b2))) {
            object_error(b2, "patchcord inlet out of range: deleting patchcord");
            x->patcher = nullptr;
            object_free(x);
            return nullptr;
        }
        if (!plugin(x)) {
            x->patcher = nullptr;
            object_free(x);
            return nullptr;
        }
    }
    if (d) {
        atom_long hidden = 0;
        if (dictionary_getlong(d, jp_syms().hidden, &hidden) == RUV_ERR_NONE) x->hidden = hidden ? 1 : 0;
        static symbol *const own[] = {jp_syms().source, jp_syms().destination, jp_syms().hidden,
                                      gensym("order")};
        atom_long known = 0;
        for (symbol *key : own) known += dictionary_hasentry(d, key) ? 1 : 0;
        if (dictionary_getentrycount(d) > known && (x->kept = dictionary_clone(d)))
            for (symbol *key : own) dictionary_deleteentry(x->kept, key);
    }
    jpatcher_linkline(p, reinterpret_cast<object *>(x));
    jpatcher_linenotify(p, reinterpret_cast<object *>(x), jp_syms().newobject);
    return x;
}

void jpatchline_free(jpatchline *x)
{
    unplug(x);
    if (x->kept) object_free(x->kept);
    x->kept = nullptr;
    if (x->patcher && jpatcher_valid(x->patcher)) {
        jpatcher_linenotify(x->patcher, reinterpret_cast<object *>(x), jp_syms().free);
        jpatcher_unlinkline(x->patcher, reinterpret_cast<object *>(x));
    }
}

void jpatchline_appendtodictionary(jpatchline *x, dictionary *d)
{
    if (!d) return;
    const JpSyms &s = jp_syms();
    atom ref[2];
    atom_setsym(ref, x->box1 ? reinterpret_cast<jbox *>(x->box1)->id : s.empty);
    atom_setlong(ref + 1, x->outletnum);
    dictionary_appendatoms(d, s.source, 2, ref);
    atom_setsym(ref, x->box2 ? reinterpret_cast<jbox *>(x->box2)->id : s.empty);
    atom_setlong(ref + 1, x->inletnum);
    dictionary_appendatoms(d, s.destination, 2, ref);
    if (x->hidden) dictionary_appendlong(d, s.hidden, 1);
    if (x->o && x->i && outlet_hasmultipleconnections(x->o)) {
        const long order = outlet_getorder(x->o, x->i);
        if (order >= 0) dictionary_appendlong(d, gensym("order"), order);
    }
    if (x->kept) dictionary_copyunique(d, x->kept);
}

ruv_err set_hidden(jpatchline *x, void *, long ac, atom *av)
{
    x->hidden = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    if (x->patcher) jpatcher_linenotify(x->patcher, reinterpret_cast<object *>(x), jp_syms().hidden);
    return RUV_ERR_NONE;
}

ruv_err get_pending(jpatchline *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setlong(*av, x->box2 ? 0 : 1);
    return RUV_ERR_NONE;
}

ruv_err get_nummidpoints(jpatchline *, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setlong(*av, 0);
    return RUV_ERR_NONE;
}

ruv_err get_nextline(jpatchline *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    object *next = nullptr;
    if (x->patcher && x->patcher->lines) {
        const ObjectList &l = *x->patcher->lines;
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i] == reinterpret_cast<object *>(x)) {
                if (i > 0) next = l[i - 1];
                break;
            }
    }
    atom_setobj(*av, next);
    return RUV_ERR_NONE;
}

jpatchline *as_line(object *l)
{
    return jpatchline_valid(l) ? reinterpret_cast<jpatchline *>(l) : nullptr;
}

}  // namespace

bool jpatchline_valid(const void *x)
{
    return x && s_jpatchline_class && !object_isnogood(const_cast<void *>(x)) &&
           object_class(const_cast<void *>(x)) == s_jpatchline_class;
}

object *jpatchline_make(jpatcher *, long argc, atom *argv)
{
    if (!s_jpatchline_class) return nullptr;
    return static_cast<object *>(object_new_typed(jp_syms().nobox, jp_syms().jpatchline, argc, argv));
}

void jpatchline_free_for_box(jpatcher *x, object *box)
{
    if (!x->lines || x->listsbusy) return;
    for (object *l : newest_first(x->lines)) {
        jpatchline *line = as_line(l);
        if (line && (line->box1 == box || line->box2 == box)) object_free(l);
    }
}

namespace {

void update_line(jpatcher *x, jpatchline *line)
{
    ++line->updates;
    jpatcher_linenotify(x, reinterpret_cast<object *>(line), jp_syms().linechanged);
}

}  // namespace

void jpatcher_update_lines_of_box(jpatcher *x, object *box)
{
    for (object *l : newest_first(x->lines)) {
        jpatchline *line = as_line(l);
        if (line && (line->box1 == box || line->box2 == box)) update_line(x, line);
    }
}

void jpatchline_updateifboxmarked(jpatcher *x, uint64_t mark)
{
    if (!mark) return;
    for (object *l : newest_first(x->lines)) {
        jpatchline *line = as_line(l);
        if (!line) continue;
        const bool marked = (line->box1 && (reinterpret_cast<jbox *>(line->box1)->mark & mark)) ||
                            (line->box2 && (reinterpret_cast<jbox *>(line->box2)->mark & mark));
        if (marked) update_line(x, line);
    }
}

void jpatchline_initclass(void)
{
    if (s_jpatchline_class) return;
    ruvclass *c =
        class_new("jpatchline", reinterpret_cast<method>(jpatchline_new),
                  reinterpret_cast<method>(jpatchline_free), sizeof(jpatchline), nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(jpatchline, obex));
    constexpr long ro = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    class_addattr(c, attr_offset_new("nummidpoints", gensym("long"), ro, M(get_nummidpoints), nullptr, 0));
    class_addattr(
        c, attr_offset_new("box1", gensym("object"), ro, nullptr, nullptr, offsetof(jpatchline, box1)));
    class_addattr(c, attr_offset_new("outletnum", gensym("long"), ro, nullptr, nullptr,
                                     offsetof(jpatchline, outletnum)));
    class_addattr(
        c, attr_offset_new("box2", gensym("object"), ro, nullptr, nullptr, offsetof(jpatchline, box2)));
    class_addattr(
        c, attr_offset_new("inletnum", gensym("long"), ro, nullptr, nullptr, offsetof(jpatchline, inletnum)));
    class_addattr(c, attr_offset_new("pending", gensym("char"), ro, M(get_pending), nullptr, 0));
    class_addattr(c, attr_offset_new("hidden", gensym("char"), 0, nullptr, M(set_hidden),
                                     offsetof(jpatchline, hidden)));
    class_addattr(c, attr_offset_new("straightthresh", gensym("float64"), 0, nullptr, nullptr,
                                     offsetof(jpatchline, straightthresh)));
    class_addattr(c, attr_offset_new("straightstart", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(jpatchline, straightstart)));
    class_addattr(c, attr_offset_new("straightend", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(jpatchline, straightend)));
    class_addattr(c, attr_offset_new("nextline", gensym("object"), ro, M(get_nextline), nullptr, 0));
    class_addmethod(c, M(jpatchline_appendtodictionary), "appendtodictionary", atomtype_cant, 0);
    class_register(jp_syms().nobox, c);
    s_jpatchline_class = c;
}

// ---- accessors ----

object *jpatchline_get_box1(object *l)
{
    jpatchline *x = as_line(l);
    return x ? x->box1 : nullptr;
}

object *jpatchline_get_box2(object *l)
{
    jpatchline *x = as_line(l);
    return x ? x->box2 : nullptr;
}

long jpatchline_get_outletnum(object *l)
{
    jpatchline *x = as_line(l);
    return x ? x->outletnum : -1;
}

long jpatchline_get_inletnum(object *l)
{
    jpatchline *x = as_line(l);
    return x ? x->inletnum : -1;
}

object *jpatchline_get_nextline(object *l)
{
    return as_line(l) ? static_cast<object *>(object_attr_getobj(l, gensym("nextline"))) : nullptr;
}

char jpatchline_get_hidden(object *l)
{
    jpatchline *x = as_line(l);
    return x ? x->hidden : 0;
}

ruv_err jpatchline_set_hidden(object *l, char c)
{
    return as_line(l) ? object_attr_setchar(l, jp_syms().hidden, c ? 1 : 0) : kInvalidPtr;
}

char jpatchline_get_pending(object *l)
{
    jpatchline *x = as_line(l);
    return x && !x->box2 ? 1 : 0;
}

long jpatchline_get_nummidpoints(object *l)
{
    return as_line(l) ? 0 : -1;
}
