// Inlet and outlet boxes. An inlet box gives its patcher an inlet that forwards to the
// box's own outlet; an outlet box gives its patcher an outlet fed by the box's own
// inlet. The patcher's inlets and outlets are kept in the order of their boxes (by x,
// newer first at the same x), so the box that holds the patcher shows them left to
// right. Removing a box removes its port and the cords outside that ended there.
#include "ruv/jinlet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "patcher/boxes/jpatchline_internal.h"
#include "patcher/document/jinlet_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/jcolor.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/strutils.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

struct jinletbox {
    jbox b;
    // The port this box gives its patcher: an inlet record of the patcher (inlet box)
    // or an outlet of the patcher (outlet box).
    inlet *port_in;
    outlet *port_out;
    // The box's own port inside: the outlet an inlet box sends from, the inlet an
    // outlet box takes messages at.
    outlet *own_out;
    inlet *own_in;
    symbol *comment;
    long index;   // the number last painted
    long serial;  // creation order: a newer box has a larger one
    char isoutlet;
    char cool;
    double tricolor[4];
    long tricolorcount;
};

ruvclass *s_inlet_class = nullptr;
ruvclass *s_outlet_class = nullptr;
long g_serial = 0;

template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

symbol *S(const char *t)
{
    return gensym(t);
}

bool is_portbox(const void *o)
{
    if (!o || object_isnogood(const_cast<void *>(o))) return false;
    ruvclass *c = object_class(const_cast<void *>(o));
    return c && (c == s_inlet_class || c == s_outlet_class);
}

jinletbox *as_portbox(const void *o)
{
    return is_portbox(o) ? static_cast<jinletbox *>(const_cast<void *>(o)) : nullptr;
}

// The box that holds the patcher, when it shows the patcher as its object.
jbox *holder_of(jpatcher *p)
{
    if (!p || !jpatcher_valid(p) || !p->box || !jbox_valid(p->box)) return nullptr;
    auto *b = reinterpret_cast<jbox *>(p->box);
    return b->inner_object == reinterpret_cast<object *>(p) ? b : nullptr;
}

// The inlet box a patcher inlet forwards to, the outlet box that feeds a patcher outlet.
jinletbox *box_of_inlet(inlet *r)
{
    if (!r || !r->target || !outlet_isoutlet(r->target)) return nullptr;
    jinletbox *x = as_portbox(static_cast<outlet *>(r->target)->owner);
    return x && x->port_in == r ? x : nullptr;
}

jinletbox *box_of_outlet(outlet *o)
{
    inlet *feeder = o ? outlet_feeder(o) : nullptr;
    if (!feeder) return nullptr;
    jinletbox *x = as_portbox(feeder->holder);
    return x && x->port_out == o ? x : nullptr;
}

// A box's x for ordering: a document may give a place that is no number.
double place_of(const jinletbox *x)
{
    const double v = x->b.patching_rect.x;
    return std::isnan(v) ? 0.0 : v;
}

// Whether a goes before b: further left, or at the same x the newer.
bool before(const jinletbox *a, const jinletbox *b)
{
    const double ax = place_of(a), bx = place_of(b);
    if (ax != bx) return ax < bx;
    return a->serial > b->serial;
}

// Sorts the records by their boxes; records of no box keep their order after them.
template <typename Record, typename BoxOf>
bool sort_records(std::vector<Record *> &list, BoxOf box_of)
{
    std::vector<Record *> sorted = list;
    std::stable_sort(sorted.begin(), sorted.end(), [&](Record *l, Record *r) {
        const jinletbox *a = box_of(l), *b = box_of(r);
        if (!a || !b) return a && !b;
        return before(a, b);
    });
    if (sorted == list) return false;
    list.swap(sorted);
    return true;
}

void order_inlets(jpatcher *p)
{
    auto *o = reinterpret_cast<object *>(p);
    std::vector<inlet *> list;
    for (inlet *r = o->inlets; r; r = r->next) list.push_back(r);
    if (list.size() < 2) return;
    // A store kept by the first record stays with whichever record comes first.
    obex_store *store = list.front()->obex;
    if (!sort_records(list, box_of_inlet)) return;
    critical_enter(nullptr);
    for (inlet *r : list) r->obex = nullptr;
    for (size_t i = 0; i < list.size(); ++i) list[i]->next = i + 1 < list.size() ? list[i + 1] : nullptr;
    list.front()->obex = store;
    o->inlets = list.front();
    critical_exit(nullptr);
}

void order_outlets(jpatcher *p)
{
    auto *o = reinterpret_cast<object *>(p);
    std::vector<outlet *> list;
    for (outlet *r = o->outlets; r; r = r->next) list.push_back(r);
    if (list.size() < 2 || !sort_records(list, box_of_outlet)) return;
    critical_enter(nullptr);
    for (size_t i = 0; i < list.size(); ++i) list[i]->next = i + 1 < list.size() ? list[i + 1] : nullptr;
    o->outlets = list.front();
    critical_exit(nullptr);
}

// The ports changed: the holding box catches up, the other port boxes show new numbers.
void ports_changed(jinletbox *x)
{
    if (jbox *holder = holder_of(x->b.patcher)) jbox_followpatcherports(holder);
    jbox_redrawpeers(&x->b);
}

// ---- comment ----

const char *comment_text(const jinletbox *x)
{
    return x->comment ? x->comment->name : "";
}

ruv_err get_comment(jinletbox *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setsym(*av, x->comment ? x->comment : gensym(""));
    return RUV_ERR_NONE;
}

ruv_err set_comment(jinletbox *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) {
        x->comment = nullptr;
        return RUV_ERR_NONE;
    }
    char *text = nullptr;
    long size = 0;
    if (atom_gettext(ac, av, &size, &text, ATOM_GETTEXT_SYM_NO_QUOTE) != RUV_ERR_NONE || !text)
        return RUV_ERR_GENERIC;
    x->comment = *text ? gensym(text) : nullptr;
    sysmem_freeptr(text);
    return RUV_ERR_NONE;
}

// ---- the comment a legacy "comlet" left for the next box ----

symbol *pending_symbol()
{
    static symbol *s = gensym("g_inout_binlet");
    return s;
}

binbuf *pending_comment()
{
    return static_cast<binbuf *>(pending_symbol()->thing);
}

void drop_pending_comment()
{
    if (binbuf *b = pending_comment()) object_free(b);
    pending_symbol()->thing = nullptr;
}

// ---- creation and freeing ----

void *portbox_new(bool isoutlet, long argc, atom *argv)
{
    ruvclass *c = isoutlet ? s_outlet_class : s_inlet_class;
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !c) return nullptr;
    auto *x = static_cast<jinletbox *>(object_alloc(c));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 0x26, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->port_in = nullptr;
    x->port_out = nullptr;
    x->own_in = nullptr;
    x->own_out = nullptr;
    x->comment = nullptr;
    x->index = 0;
    x->serial = ++g_serial;
    x->isoutlet = isoutlet ? 1 : 0;
    x->cool = 0;
    const double black[4] = {0.0, 0.0, 0.0, 1.0};
    std::copy(black, black + 4, x->tricolor);
    x->tricolorcount = 4;
    auto *p = reinterpret_cast<object *>(x->b.patcher);
    if (isoutlet) {
        x->port_out = outlet_new(p, nullptr);
        x->own_in = x->port_out ? inlet4(x, x->port_out, nullptr, nullptr) : nullptr;
        if (x->own_in) inlet_chain(x->own_in);
    } else {
        x->own_out = outlet_new(x, nullptr);
        x->port_in = x->own_out ? inlet4(p, x->own_out, nullptr, nullptr) : nullptr;
        if (x->port_in) inlet_chain(x->port_in);
    }
    jbox_setinlet(&x->b, reinterpret_cast<object *>(x));
    attr_dictionary_process(x, d);
    jpatcher_orderports(x->b.patcher);
    ports_changed(x);
    jbox_ready(&x->b);
    return x;
}

void *jinlet_new(symbol *, long argc, atom *argv)
{
    return portbox_new(false, argc, argv);
}

void *joutlet_new(symbol *, long argc, atom *argv)
{
    return portbox_new(true, argc, argv);
}

// Frees the patcher's port, first the cords outside that end at it.
void free_port(jinletbox *x)
{
    jbox *holder = holder_of(x->b.patcher);
    jpatcher *outer = holder && jpatcher_valid(holder->patcher) ? holder->patcher : nullptr;
    if (outer)
        jpatcher_freelinesconnectedto(outer, reinterpret_cast<object *>(holder), 0,
                                      x->isoutlet ? static_cast<void *>(x->port_out) : x->port_in);
    if (x->port_in) {
        inlet *r = x->port_in;
        x->port_in = nullptr;
        // The patcher's store, when its first record keeps it, moves to the next one;
        // the cords at the record are gone already.
        if (r->obex)
            inlet_delete(r);
        else
            object_free(r);
    }
    if (x->port_out) {
        outlet *o = x->port_out;
        x->port_out = nullptr;
        object_free(o);
    }
    if (holder) jbox_followpatcherports(holder);
}

void portbox_free(jinletbox *x)
{
    if (x->b.patcher && jpatcher_valid(x->b.patcher))
        jpatchline_free_for_box(x->b.patcher, reinterpret_cast<object *>(x));
    free_port(x);
    jbox_redrawpeers(&x->b);
    jbox_setinlet(&x->b, nullptr);
    jbox_free(&x->b);
}

// ---- messages ----

long portbox_getindex(jinletbox *x)
{
    jbox *holder = holder_of(x->b.patcher);
    if (!holder) return 0;
    return x->isoutlet ? jbox_getoutletindex(holder, x->port_out) : jbox_getinletindex(holder, x->port_in);
}

void portbox_jsave(jinletbox *x, dictionary *d)
{
    if (!d) return;
    dictionary_appendstring(d, S("comment"), comment_text(x));
    dictionary_appendlong(d, S("index"), portbox_getindex(x));
}

void portbox_assist(jinletbox *x, void *, long, long, char *s)
{
    if (!s) return;
    constexpr long kAssistSize = 512;
    if (x->comment && *x->comment->name) {
        snprintf(s, kAssistSize, "\"%s\"", x->comment->name);
        return;
    }
    strncpy_zero(
        s,
        str_tr(x->isoutlet ? "Sends Messages Out Patcher's Outlet" : "Outputs Incoming Messages to Patcher"),
        kAssistSize);
}

// Legacy text: "inlet x y size" (and the same for "outlet"), with the comment a
// "comlet" line before it left.
long portbox_stdargs(dictionary *d, symbol *, long argc, atom *argv)
{
    if (!d) return 0;
    // What the line leaves out keeps the box's default place and size.
    atom r[4];
    atom_setlong(r + 0, argc > 0 && argv ? atom_getlong(argv) : 0);
    atom_setlong(r + 1, argc > 1 && argv ? atom_getlong(argv + 1) : 0);
    atom_setlong(r + 2, argc > 2 && argv ? atom_getlong(argv + 2) : 30);
    r[3] = r[2];
    dictionary_appendatoms(d, jp_syms().patching_rect, 4, r);
    if (binbuf *pending = pending_comment()) {
        long ac = 0;
        atom *av = nullptr;
        if (binbuf_copyatoms(pending, &ac, &av) == RUV_ERR_NONE && av) {
            char *text = nullptr;
            long size = 0;
            if (ac > 0 && atom_gettext(ac, av, &size, &text, ATOM_GETTEXT_SYM_NO_QUOTE) == RUV_ERR_NONE &&
                text) {
                dictionary_appendsym(d, S("comment"), gensym(text));
                sysmem_freeptr(text);
            }
            sysmem_freeptr(av);
        }
        drop_pending_comment();
    }
    return 0;
}

// Put into a box with the patcher: the box shows this box's port among the others.
void portbox_imbed(jinletbox *x, object *box)
{
    if (!box || !jbox_valid(box)) return;
    auto *b = reinterpret_cast<jbox *>(box);
    if (b->inner_object != reinterpret_cast<object *>(x->b.patcher)) return;
    if (x->isoutlet)
        jbox_outlet(b, x->port_out);
    else
        jbox_inlet(b, x->port_in);
}

// "Open Parent": the patcher holding this one comes to the front.
long portbox_mousedoubleclick(jinletbox *x, object *, double, double, long)
{
    jbox *holder = holder_of(x->b.patcher);
    if (!holder || !holder->patcher || !jpatcher_valid(holder->patcher)) return 0;
    object_method(holder->patcher, jp_syms().vis);
    // The box the port leads to is tinged in the holding patcher's first view.
    if (object *view = jpatcher_get_firstview(reinterpret_cast<object *>(holder->patcher))) {
        atom box;
        atom_setobj(&box, holder);
        object_method(view, S("tinge"), reinterpret_cast<void *>(1L), &box, nullptr, nullptr, nullptr,
                      nullptr);
    }
    return 1;
}

void portbox_dblclick(jinletbox *x)
{
    portbox_mousedoubleclick(x, nullptr, 0, 0, 0);
}

// The box is filled in the patcher's background with the triangle pointing down: at
// the bottom of an inlet box, at the top of an outlet box; a box wide enough shows
// its number ("i" or "o" while its patcher is in no box).
void portbox_paint(jinletbox *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g) return;
    const long index = portbox_getindex(x);
    if (index != x->index) {
        x->index = index;
        jbox_redrawpeers(&x->b);
    }
    const double w = x->b.patching_rect.width, h = x->b.patching_rect.height;
    auto *patcher = reinterpret_cast<object *>(x->b.patcher);
    jrgba bg{0.2, 0.2, 0.2, 1};
    if (patcher) object_attr_getjrgba(patcher, jp_syms().bgcolor, &bg);
    jgraphics_set_source_jrgba(g, &bg);
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_fill(g);
    jrgba tri{x->tricolor[0], x->tricolor[1], x->tricolor[2], x->tricolor[3]};
    if (!x->isoutlet && x->cool) jcolor_getcolor(S("patcher_cool_inlet"), &tri, nullptr);
    const double top = x->isoutlet ? 0.1 : 0.6;
    jgraphics_set_source_jrgba(g, &tri);
    jgraphics_move_to(g, 0.25 * w, top * h);
    jgraphics_line_to(g, 0.5 * w, (top + 0.3) * h);
    jgraphics_line_to(g, 0.75 * w, top * h);
    jgraphics_close_path(g);
    jgraphics_fill(g);
    if (w < 14) return;
    char label[32];
    if (index)
        snprintf(label, sizeof label, "%ld", index);
    else
        strncpy_zero(label, x->isoutlet ? "o" : "i", sizeof label);
    symbol *font = patcher ? object_attr_getsym(patcher, S("fontname")) : nullptr;
    jrgba textcolor{1, 1, 1, 1};
    if (patcher) object_attr_getjrgba(patcher, S("textcolor_inverse"), &textcolor);
    jgraphics_set_source_jrgba(g, &textcolor);
    jgraphics_select_font_face(g, font && *font->name ? font->name : "Arial", JGRAPHICS_FONT_SLANT_NORMAL,
                               JGRAPHICS_FONT_WEIGHT_NORMAL);
    jgraphics_set_font_size(g, 0.4 * w);
    double tw = 0, th = 0;
    jgraphics_text_measure(g, label, &tw, &th);
    const double bx = 0.2 * w, by = (x->isoutlet ? 0.45 : 0.05) * w, bw = 0.6 * w, bh = 0.5 * w;
    jgraphics_move_to(g, bx + (bw - tw) / 2, by + (bh - th) / 2 + th * 0.8);
    jgraphics_show_text(g, label);
}

ruv_err get_inletattr(jinletbox *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setobj(*av, x->isoutlet ? static_cast<void *>(x->port_out) : static_cast<void *>(x->port_in));
    return RUV_ERR_NONE;
}

ruvclass *define(bool isoutlet)
{
    ruvclass *c = class_new(isoutlet ? "outlet" : "inlet", isoutlet ? M(joutlet_new) : M(jinlet_new),
                            M(portbox_free), sizeof(jinletbox), nullptr, atomtype_gimme, 0);
    if (!c) return nullptr;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    // The box's ports are its own records: an inlet box has no inlet, an outlet box
    // only the record that feeds its patcher's outlet.
    c->nofirstinlet = 1;
    jbox_initclass(c, boxflag_fixwidth);
    class_addmethod(c, M(portbox_jsave), "jsave", atomtype_cant, 0);
    class_addmethod(c, M(portbox_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, M(portbox_mousedoubleclick), "mousedoubleclick", atomtype_cant, 0);
    class_addmethod(c, M(portbox_dblclick), "dblclick", atomtype_cant, 0);
    class_addmethod(c, M(portbox_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, M(portbox_imbed), "imbed", atomtype_cant, 0);
    class_addmethod(c, M(portbox_stdargs), "stdargs", atomtype_cant, 0);
    class_addmethod(c, M(portbox_getindex), "getindex", atomtype_cant, 0);

    class_addattr(c, attr_offset_new("comment", S("symbol"), 0, M(get_comment), M(set_comment),
                                     static_cast<long>(offsetof(jinletbox, comment))));
    class_attr_addattr_parse(c, "comment", "style", S("symbol"), 0, "text_onesymbol");
    class_attr_addattr_format(c, "comment", "label", S("symbol"), 0, "s", S("Comment"));
    class_attr_addattr_parse(c, "comment", "category", S("symbol"), 0, "Behavior");
    class_attr_addattr_parse(c, "comment", "selfsave", S("long"), 0, "1");
    class_attr_addattr_parse(c, "comment", "basic", S("long"), 0, "1");

    const char *port = isoutlet ? "outlet" : "inlet";
    class_addattr(c, attr_offset_new(port, S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     M(get_inletattr), nullptr, 0));
    class_attr_addattr_parse(c, port, "invisible", S("long"), 0, "1");
    class_attr_addattr_parse(c, "patching_rect", "default", S("float64"), 0, "0. 0. 30. 30.");

    class_addattr(c, attr_offset_array_new("tricolor", S("float64"), 4, 0, nullptr, nullptr,
                                           static_cast<long>(offsetof(jinletbox, tricolorcount)),
                                           static_cast<long>(offsetof(jinletbox, tricolor))));
    class_attr_addattr_parse(c, "tricolor", "paint", S("long"), 0, "1");
    class_attr_addattr_parse(c, "tricolor", "style", S("symbol"), 0, "rgba");
    class_attr_addattr_format(c, "tricolor", "label", S("symbol"), 0, "s", S("Triangle Color"));
    class_attr_addattr_parse(c, "tricolor", "save", S("long"), 0, "1");
    class_attr_addattr_parse(c, "tricolor", "preview", S("symbol"), 0, "triangle_fill_270");
    if (!isoutlet) {
        class_addattr(c, attr_offset_new("cool", S("char"), 0, nullptr, nullptr,
                                         static_cast<long>(offsetof(jinletbox, cool))));
        class_attr_addattr_parse(c, "cool", "style", S("symbol"), 0, "onoff");
        class_attr_addattr_format(c, "cool", "label", S("symbol"), 0, "s", S("Show as Cold"));
        class_attr_addattr_parse(c, "cool", "default", S("long"), 0, "0");
        class_attr_addattr_parse(c, "cool", "save", S("long"), 0, "1");
        class_attr_addattr_parse(c, "cool", "paint", S("long"), 0, "1");
    }
    class_register(jp_syms().box, c);
    return c;
}

}  // namespace

// ---- exported ----

void jinlet_initclass(void)
{
    DeferredMaker making(jinlet_initclass);
    if (making.first() && !s_inlet_class) s_inlet_class = define(false);
}

void joutlet_initclass(void)
{
    DeferredMaker making(joutlet_initclass);
    if (making.first() && !s_outlet_class) s_outlet_class = define(true);
}

void jinlet_registerdeferred(void)
{
    if (!s_inlet_class) class_register_deferred(jp_syms().box, S("inlet"), jinlet_initclass);
    if (!s_outlet_class) class_register_deferred(jp_syms().box, S("outlet"), joutlet_initclass);
}

void *comlet_new(symbol *, long argc, atom *argv)
{
    drop_pending_comment();
    binbuf *b = binbuf_new();
    if (!b) return nullptr;
    if (argc > 0 && argv) binbuf_set(b, nullptr, argc, argv);
    pending_symbol()->thing = b;
    return nullptr;
}

long jinlet_getindex(object *box)
{
    jinletbox *x = as_portbox(box);
    return x && !x->isoutlet ? portbox_getindex(x) : 0;
}

long joutlet_getindex(object *box)
{
    jinletbox *x = as_portbox(box);
    return x && x->isoutlet ? portbox_getindex(x) : 0;
}

long jinlet_get_inlet(object *box, inlet **in)
{
    jinletbox *x = as_portbox(box);
    if (!x || x->isoutlet || !x->port_in) return -1;
    if (in) *in = x->port_in;
    return 0;
}

long joutlet_get_outlet(object *box, outlet **out)
{
    jinletbox *x = as_portbox(box);
    if (!x || !x->isoutlet || !x->port_out) return -1;
    if (out) *out = x->port_out;
    return 0;
}

object *jpatcher_inletbox_at(jpatcher *p, long index)
{
    if (!p || !jpatcher_valid(p) || index < 0) return nullptr;
    long i = 0;
    for (inlet *r = reinterpret_cast<object *>(p)->inlets; r; r = r->next) {
        if (inlet_iscontainer(r)) continue;
        if (i++ == index) return reinterpret_cast<object *>(box_of_inlet(r));
    }
    return nullptr;
}

object *jpatcher_outletbox_at(jpatcher *p, long index)
{
    if (!p || !jpatcher_valid(p) || index < 0) return nullptr;
    outlet *o = outlet_nth(reinterpret_cast<object *>(p), index);
    return reinterpret_cast<object *>(box_of_outlet(o));
}

void jpatcher_orderports(jpatcher *p)
{
    if (!p || !jpatcher_valid(p)) return;
    order_inlets(p);
    order_outlets(p);
}

bool jinlet_isportbox(const void *o)
{
    return is_portbox(o);
}

// The box moved: its port may take another place.
void jinlet_moved(jbox *b)
{
    jinletbox *x = as_portbox(b);
    if (!x || !x->b.patcher) return;
    jpatcher_orderports(x->b.patcher);
    ports_changed(x);
}

void jpatcher_assist(jpatcher *p, object *, long kind, long index, char *text)
{
    if (!text) return;
    jinletbox *x = as_portbox(kind == 2 ? jpatcher_outletbox_at(p, index) : jpatcher_inletbox_at(p, index));
    if (x && x->comment && *x->comment->name) snprintf(text, 512, "\"%s\"", x->comment->name);
}

void jpatcher_inletinfo(jpatcher *, object *, long, char *) {}
