// The inlets and outlets a box shows for its inner object: numbering through the
// inner object's own records (the box never takes them over, so freeing either one
// cannot free the other's), their placement along the box edges, the firing order
// of an outlet's connections by receiver position, and the connection checks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "kernel/containers/pointer_map.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/boxes/jpatchline_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/jinlet.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/systhread.h"

namespace {

// Inner object -> the box that shows it, so that sorting an outlet finds the box of
// every receiver without a walk over the patcher. An object shown by the box it was
// made in finds that box in its extension store ("#B") instead, so nearly every box
// costs this table nothing; only objects shown by another box are entered.
ruv_containers::PointerMap<object *, jbox *> &holders()
{
    static auto *table = new ruv_containers::PointerMap<object *, jbox *>();
    return *table;
}

bool full_header(object *o)
{
    ruvclass *c = object_class(o);
    return c && !c->smallheader;
}

// The proxy inlet records of an object, in order (extension containers skipped).
std::vector<inlet *> proxies(object *o)
{
    std::vector<inlet *> list;
    if (!full_header(o)) return list;
    for (inlet *r = o->inlets; r; r = r->next)
        if (!inlet_iscontainer(r)) list.push_back(r);
    return list;
}

object *shown(jbox *b)
{
    return b && !b->noports ? jbox_getobject(b) : nullptr;
}

// Boxes whose ports were set up here (jbox_setinlet) follow their drawfirstin byte;
// any other box shows the first inlet of the object it shows unless its class has
// none.
// The box whose making made o, as o's extension store names it.
object *made_in(object *o)
{
    object *box = nullptr;
    return object_obex_lookup(o, jp_syms().pound_B, &box) == RUV_ERR_NONE ? box : nullptr;
}

bool first_inlet_shown(jbox *b)
{
    if (b->portsset) return b->drawfirstin != 0;
    ruvclass *c = object_class(shown(b));
    return c && !c->nofirstinlet;
}

symbol *sym_imbed()
{
    static symbol *s = gensym("imbed");
    return s;
}

symbol *sym_connectionaccept()
{
    static symbol *s = gensym("connectionaccept");
    return s;
}

}  // namespace

// ---- the inner object ------------------------------------------------------------

void jbox_io(jbox *b)
{
    if (!b || !b->patcher) return;
    jbox_redraw(b);
}

void jbox_iosetup(jbox *b, object *inner)
{
    if (!b) return;
    ruvclass *c = object_class(inner);
    b->drawfirstin = c && !c->nofirstinlet ? 1 : 0;
    jbox_io(b);
}

bool jbox_setinlet_madein(jbox *b, object *inner)
{
    if (!b) return false;
    jbox_redraw(b);
    b->drawfirstin = 0;
    bool madehere = false;
    {
        auto &table = holders();
        if (b->inner_object && b->inner_object != reinterpret_cast<object *>(b)) {
            jbox **holder = table.find(b->inner_object);
            if (holder && *holder == b) table.erase(b->inner_object);
        }
        if (inner && inner != reinterpret_cast<object *>(b)) {
            madehere = made_in(inner) == reinterpret_cast<object *>(b);
            if (madehere)
                table.erase(inner);
            else
                table.set(inner, b);
        }
    }
    jbox_set_object(b, inner);
    if (!inner) {
        b->portsset = 0;
        return false;
    }
    b->portsset = 1;
    if (inner != reinterpret_cast<object *>(b) && zgetfn(inner, sym_imbed())) {
        object_method(inner, sym_imbed(), b);
        // What the object names now is its own business.
        madehere = false;
        // A patcher sets up its box itself: no first inlet of its own, its ports
        // those of its inlet and outlet boxes.
        if (jpatcher_is_patcher(inner)) jbox_followpatcherports(b);
        return false;
    }
    jbox_iosetup(b, inner);
    return madehere;
}

void jbox_setinlet(jbox *b, object *inner)
{
    jbox_setinlet_madein(b, inner);
}

jbox *jbox_fromobject(object *o)
{
    if (!o || object_isnogood(o)) return nullptr;
    if (jbox_valid(o)) return reinterpret_cast<jbox *>(o);
    if (jbox **holder = holders().find(o)) return jbox_valid(*holder) ? *holder : nullptr;
    object *box = made_in(o);
    if (!box || box == o || !jbox_valid(box)) return nullptr;
    auto *b = reinterpret_cast<jbox *>(box);
    return b->inner_object == o ? b : nullptr;
}

// ---- numbering -------------------------------------------------------------------

void *jbox_getinlet(jbox *b, long n)
{
    object *o = shown(b);
    if (!o || n < 0) return nullptr;
    if (first_inlet_shown(b)) {
        if (n == 0) return o;
        --n;
    }
    std::vector<inlet *> list = proxies(o);
    return n < static_cast<long>(list.size()) ? list[static_cast<size_t>(n)] : nullptr;
}

outlet *jbox_getoutlet(jbox *b, long n)
{
    object *o = shown(b);
    if (!full_header(o) || n < 0) return nullptr;
    return outlet_nth(o, n);
}

long jbox_numinlets(jbox *b)
{
    object *o = shown(b);
    if (!o) return 0;
    long n = first_inlet_shown(b) ? 1 : 0;
    if (full_header(o))
        for (inlet *r = o->inlets; r; r = r->next)
            if (!inlet_iscontainer(r)) ++n;
    return n;
}

long jbox_numoutlets(jbox *b)
{
    object *o = shown(b);
    return full_header(o) ? outlet_count(o) : 0;
}

long jbox_getinletindex(jbox *b, void *in)
{
    object *o = b && b->inner_object ? b->inner_object : nullptr;
    if (!o || !in) return 0;
    std::vector<inlet *> list = proxies(o);
    auto it = std::find(list.begin(), list.end(), static_cast<inlet *>(in));
    return it == list.end() ? 0 : static_cast<long>(it - list.begin()) + 1;
}

long jbox_getoutletindex(jbox *b, outlet *out)
{
    object *o = b && b->inner_object ? b->inner_object : nullptr;
    if (!full_header(o) || !out) return 0;
    long i = 1;
    for (outlet *r = o->outlets; r; r = r->next, ++i)
        if (r == out) return i;
    return 0;
}

// ---- placement -------------------------------------------------------------------

ruv_err jbox_ioplacement(jbox *b, object *view, long index, rect *r, double *extra, long outlets)
{
    if (!b || !r) return RUV_ERR_GENERIC;
    // Ports are spread over the box as sized: cords, their bends and the order of the
    // connections from one outlet follow them.
    jbox_sizenow(b);
    const long n = outlets ? jbox_numoutlets(b) : jbox_numinlets(b);
    if (index < 0 || index >= n) return RUV_ERR_GENERIC;
    jpatcher *p = b->patcher;
    jboxdrawparams dp{};
    jbox_getdrawparams(b, view, &dp);
    const double W = b->patching_rect.width;
    const double H = b->patching_rect.height;
    const double tw = p ? p->inlettargetwidth : 10;
    const double ratio = p ? p->inletscaleratio : 0.8;
    const double inset = p ? p->inletinset : 6;
    if (extra) *extra = p ? p->box_selectioninset : 3;

    double height, y;
    if (outlets) {
        height = dp.d_outletheight;
        y = static_cast<float>(H - dp.d_outletheight / 2.0f - dp.d_outletvoffset);
    } else {
        height = dp.d_inletheight;
        y = static_cast<float>(dp.d_inletvoffset - dp.d_inletheight / 2.0f);
    }
    r->y = y;
    r->height = height;

    double left = tw / 2 + inset;
    double w = tw;
    double centre = left;
    if (n >= 2) {
        w = (W - 2 * left) * ratio / (n - ratio);
        if (w > tw) {
            w = tw;
        } else if (w < 4) {
            w = 4;
            if (n * 4 > (W - 2 * left) + 4) left = std::max(dp.d_cornersize * 0.3, (W - (n - 1) * 4) / 2);
        }
        centre = index > 0 ? left + (W - 2 * left) * static_cast<double>(index) / static_cast<double>(n - 1)
                           : left;
    } else if (tw / 2 + left > W - 3) {
        if ((W - 3) - left >= 3) {
            w = 2 * ((W - 3) - left);
        } else if (W - 9 > 1) {
            r->x = W - 9;
            r->width = 6;
            return RUV_ERR_NONE;
        } else {
            r->x = 0.1 * W;
            r->width = 0.8 * W > 6 ? 6 : 0.8 * W;
            return RUV_ERR_NONE;
        }
    }
    double x = centre - w / 2;
    if (x < 0) {
        x = 0;
    } else if (index == 0 && x > inset) {
        x = inset;
        w = tw;
    }
    r->x = x;
    r->width = w;
    return RUV_ERR_NONE;
}

double jbox_iowidth(jbox *b)
{
    if (!b || !b->patcher) return 0;
    const double m = static_cast<double>(std::max(jbox_numinlets(b), jbox_numoutlets(b)));
    const double tw = b->patcher->inlettargetwidth;
    return m * tw + tw * (m - 1) / 2 + 2 * b->patcher->inletinset;
}

// ---- firing order ----------------------------------------------------------------

namespace {

// Places in whole units, kept as doubles: a document may put a box beyond any integer
// (or, through its sizes, at no number at all, which sorts as 0).
struct Placed {
    dll *connection;
    double x;
    double y;
};

double whole(double v)
{
    return std::isnan(v) ? 0.0 : std::trunc(v);
}

Placed place(dll *c)
{
    double x = 0, y = 0;
    object *owner = static_cast<object *>(c->receiver);
    jbox *box = nullptr;
    if (inlet_isinlet(c->receiver)) {
        auto *in = static_cast<inlet *>(c->receiver);
        owner = in->holder;
        box = jbox_fromobject(owner);
        if (box) {
            // The inlet's number in its box gives its left edge.
            const long number = jbox_getinletindex(box, in) - (first_inlet_shown(box) ? 0 : 1);
            rect r{};
            if (number >= 0 && jbox_ioplacement(box, nullptr, number, &r, nullptr, 0) == RUV_ERR_NONE)
                x = std::trunc(r.x);
        }
    } else {
        box = jbox_fromobject(owner);
    }
    if (box) {
        x += box->patching_rect.x;
        y = box->patching_rect.y;
    }
    return {c, whole(x), whole(y)};
}

}  // namespace

void jbox_sort_outlet(jbox *, outlet *o)
{
    if (!o || object_isnogood(o) || !outlet_isoutlet(o)) return;
    if (!o->connections || !o->connections->next) return;
    std::vector<Placed> list;
    for (dll *c = o->connections; c; c = c->next) list.push_back(place(c));
    // Right to left; at the same x, bottom to top; equal places keep their order.
    std::stable_sort(list.begin(), list.end(), [](const Placed &a, const Placed &b) {
        if (a.x != b.x) return a.x > b.x;
        return a.y > b.y;
    });
    // The scheduler thread may be sending through the outlet: relink in one region.
    critical_enter(nullptr);
    for (size_t i = 0; i < list.size(); ++i) {
        dll *c = list[i].connection;
        c->next = i + 1 < list.size() ? list[i + 1].connection : nullptr;
    }
    o->connections = list.front().connection;
    critical_exit(nullptr);
}

// ---- connection checks -----------------------------------------------------------

long jbox_outletcanconnecttoinlet(jbox *B, jbox *A, long o, long i)
{
    if (!A || !B || A == B) return 0;
    const long nin = jbox_numinlets(B);
    const long nout = jbox_numoutlets(A);
    if (nin < 1 || nout < 1) return 0;
    outlet *out = nullptr;
    if (o >= 0) {
        out = jbox_getoutlet(A, o);
        if (!out) return 0;
    }
    if (i >= 0) {
        void *in = jbox_getinlet(B, i);
        if (!in) return 0;
        if (out) {
            if (!outlet_canadd(out, in)) return 0;
            object *ai = A->inner_object;
            object *bi = B->inner_object;
            if (ai && bi && zgetfn(ai, sym_connectionaccept())) {
                using accept_fn = long (*)(object *, object *, long, long, outlet *, void *);
                auto fn = reinterpret_cast<accept_fn>(zgetfn(ai, sym_connectionaccept()));
                return fn(ai, bi, o, i, out, in) ? 1 : 0;
            }
            return 1;
        }
        for (long k = 0; k < nout; ++k)
            if (outlet *candidate = jbox_getoutlet(A, k); candidate && outlet_canadd(candidate, in)) return 1;
        return 0;
    }
    if (out) {
        for (long k = 0; k < nin; ++k)
            if (void *in = jbox_getinlet(B, k); in && outlet_canadd(out, in)) return 1;
    }
    return 0;
}

long jbox_outletcanconnect(jbox *b, jbox *other, long outletindex)
{
    return jbox_outletcanconnecttoinlet(b, other, outletindex, -1);
}

long jbox_inletcanconnect(jbox *b, jbox *other, long inletindex)
{
    return jbox_outletcanconnecttoinlet(other, b, -1, inletindex);
}

// The ports cords end at, one key per end: the box, the port's index and which side.
struct jpatcher_portset {
    struct Key {
        const object *box;
        long index;
        bool outlet;
        bool operator==(const Key &o) const { return box == o.box && index == o.index && outlet == o.outlet; }
    };
    struct Hash {
        size_t operator()(const Key &k) const
        {
            const size_t h = std::hash<const void *>()(k.box);
            return h ^ (static_cast<size_t>(k.index) * 2 + (k.outlet ? 1 : 0)) * 0x9e3779b97f4a7c15ULL;
        }
    };
    std::unordered_set<Key, Hash> ends;
};

bool jpatcher_port_connected(jpatcher *x, const object *box, long index, long outlet)
{
    if (!x || !x->lines) return false;
    if (!x->connectedports) {
        x->connectedports = new jpatcher_portset;
        x->portsstale = 1;
    }
    auto &ends = x->connectedports->ends;
    if (x->portsstale) {
        ends.clear();
        ends.reserve(2 * x->lines->size());
        for (object *l : *x->lines) {
            const auto *c = reinterpret_cast<const jpatchline *>(l);
            if (c->box1) ends.insert({c->box1, c->outletnum, true});
            if (c->box2) ends.insert({c->box2, c->inletnum, false});
        }
        x->portsstale = 0;
    }
    return ends.count({box, index, outlet != 0}) != 0;
}

void jpatcher_ports_changed(jpatcher *x)
{
    if (x) x->portsstale = 1;
}

void jpatcher_ports_free(jpatcher *x)
{
    if (!x) return;
    delete x->connectedports;
    x->connectedports = nullptr;
}

long jbox_io_isconnected(jbox *b, long index, long outlets)
{
    if (!b || !b->patcher || !b->patcher->lines) return 0;
    auto *self = reinterpret_cast<object *>(b);
    // Outside a bulk change every listed cord is alive (cords leave the list as they
    // are freed), so the patcher's set of connected ports answers.
    if (!b->patcher->listsbusy) return jpatcher_port_connected(b->patcher, self, index, outlets) ? 1 : 0;
    for (object *l : *b->patcher->lines) {
        if (outlets) {
            if (jpatchline_get_box1(l) == self && jpatchline_get_outletnum(l) == index) return 1;
        } else if (jpatchline_get_box2(l) == self && jpatchline_get_inletnum(l) == index) {
            return 1;
        }
    }
    return 0;
}

// ---- ports that follow a patcher's inlet and outlet boxes --------------------------

void jbox_renumbercords(jbox *b)
{
    if (!b || !b->patcher || !jpatcher_valid(b->patcher) || !b->patcher->lines) return;
    auto *self = reinterpret_cast<object *>(b);
    const long first = first_inlet_shown(b) ? 0 : 1;
    bool changed = false;
    for (object *l : *b->patcher->lines) {
        jpatchline *line = jpatchline_cast(l);
        if (!line) continue;
        bool moved = false;
        if (line->box2 == self && line->i && line->i != shown(b)) {
            const long at = jbox_getinletindex(b, line->i);
            if (at > 0 && at - first != line->inletnum) {
                line->inletnum = static_cast<int32_t>(at - first);
                moved = true;
            }
        }
        if (line->box1 == self && line->o) {
            const long at = jbox_getoutletindex(b, line->o);
            if (at > 0 && at - 1 != line->outletnum) {
                line->outletnum = static_cast<int32_t>(at - 1);
                moved = true;
            }
        }
        if (moved) {
            jpatchline_changed(line);
            changed = true;
        }
    }
    if (changed) jpatcher_ports_changed(b->patcher);
}

void jbox_followpatcherports(jbox *b)
{
    if (!b) return;
    object *o = b->inner_object;
    if (o && jpatcher_is_patcher(o)) {
        b->portsset = 1;
        b->drawfirstin = 0;
        static symbol *const noimbed = gensym("##noimbedinoutlets##");
        object *ignored = nullptr;
        b->noports = object_obex_lookup(b, noimbed, &ignored) == RUV_ERR_NONE ? 1 : 0;
        jpatcher_orderports(reinterpret_cast<jpatcher *>(o));
    }
    jbox_dynlet_update(b);
}

void jbox_inlet(jbox *b, inlet *)
{
    jbox_followpatcherports(b);
}

void jbox_outlet(jbox *b, outlet *)
{
    jbox_followpatcherports(b);
}

void jbox_moveinlet(jbox *b, inlet *)
{
    jbox_followpatcherports(b);
}

void jbox_moveoutlet(jbox *b, outlet *)
{
    jbox_followpatcherports(b);
}

void jbox_dynlet_begin(jbox *)
{
    critical_enter(nullptr);
}

void jbox_dynlet_update(jbox *b)
{
    if (!b) return;
    jbox_io(b);
    jbox_renumbercords(b);
    if (b->patcher && jpatcher_valid(b->patcher) && (b->state & JBOX_STATE_READY))
        jpatcher_boxnotify(b->patcher, reinterpret_cast<object *>(b), gensym("inletoutlet"));
    jbox_redraw(b);
}

void jbox_dynlet_end(jbox *b)
{
    jbox_dynlet_update(b);
    critical_exit(nullptr);
}

// ---- assistance texts ----------------------------------------------------------------

namespace {

constexpr size_t kAssistText = 512;
constexpr size_t kAssistPart = 128;

// Appends to a text of kAssistText bytes, cutting what does not fit.
void append(char *text, const char *more)
{
    const size_t used = std::strlen(text);
    if (used + 1 >= kAssistText || !more) return;
    std::snprintf(text + used, kAssistText - used, "%s", more);
}

const char *name_of(symbol *s)
{
    return s && s->name ? s->name : "";
}

bool skipped_selector(const char *s)
{
    // Every class of boxes is given "sendbox" when it registers: it says nothing of it.
    if (std::strcmp(s, "preset") == 0 || std::strcmp(s, "sendbox") == 0) return true;
    return (std::strncmp(s, "ft", 2) == 0 || std::strncmp(s, "in", 2) == 0) && s[2] >= '0' && s[2] <= '9';
}

// The typed selectors of the object's class, "a,b,c,d..." after the fourth.
std::string selector_list(object *o)
{
    ruvclass *c = object_class(o);
    std::string list;
    if (!c || !c->mlist) return list;
    int names = 0;
    for (long k = 1; k + 1 < c->messcount; ++k) {
        const messlist &m = c->mlist[k];
        if (!m.sel || m.types[0] == atomtype_cant || skipped_selector(name_of(m.sel))) continue;
        if (names) list += ",";
        list += name_of(m.sel);
        if (++names == 4) {
            list += "...";
            break;
        }
    }
    return list;
}

void describe_from_box(jbox *b, object *o, long kind, long index, char *text, const char *description)
{
    text[0] = 0;
    if (!*description) return;
    char prefix[kAssistPart] = "";
    symbol *varname = jbox_varname(b);
    if (varname && *name_of(varname)) std::snprintf(prefix, sizeof prefix, "(%s) ", name_of(varname));
    char type[kAssistPart] = "";
    if (kind == 2) {
        symbol *declared = outlet_gettype(jbox_getoutlet(b, index));
        if (declared && *name_of(declared)) std::snprintf(type, sizeof type, "(%s)", name_of(declared));
        std::snprintf(text, kAssistText, "%s %soutlet %ld %s", description, prefix, index + 1, type);
        return;
    }
    if (index > 0) {
        void *in = jbox_getinlet(b, index);
        if (in && inlet_isinlet(in)) {
            symbol *sel = inlet_getselector(static_cast<inlet *>(in));
            if (sel && *name_of(sel)) std::snprintf(type, sizeof type, "(%s)", name_of(sel));
        }
        std::snprintf(text, kAssistText, "%s %sinlet %ld %s", description, prefix, index + 1, type);
        return;
    }
    const bool patcher = jpatcher_is_patcher(o) || object_classname(o) == gensym("patcher");
    const std::string list = patcher ? std::string() : selector_list(o);
    if (list.empty())
        std::snprintf(text, kAssistText, "%s %sinlet 1", description, prefix);
    else
        std::snprintf(text, kAssistText, "%s %sinlet 1 (%s)", description, prefix, list.c_str());
}

}  // namespace

void assist_getstring(jbox *b, long kind, long index, char *text, char *inletinfo)
{
    if (!b || !text || !b->inner_object || object_isnogood(b->inner_object)) return;
    object *o = b->inner_object;
    char description[kAssistText] = "";
    symbol *d = object_attr_getsym(b, gensym("description"));
    std::snprintf(description, sizeof description, "%s", name_of(d));
    char work[kAssistText] = "";
    static symbol *const assist = gensym("assist"), *const info = gensym("inletinfo");
    if (method fn = zgetfn(o, assist)) {
        if (*description) {
            symbol *varname = jbox_varname(b);
            append(work, description);
            if (varname && *name_of(varname)) {
                append(work, " (");
                append(work, name_of(varname));
                append(work, ")");
            }
            append(work, ": ");
        }
        // The object writes into a buffer of its own, as large as any object expects:
        // what it says is cut to fit.
        char said[ASSIST_BUFSIZE] = "";
        using assist_fn = void (*)(object *, jbox *, long, long, char *);
        reinterpret_cast<assist_fn>(fn)(o, b, kind, index, said);
        said[sizeof said - 1] = 0;
        append(work, said);
        if (kind == 1 && inletinfo) {
            *inletinfo = 0;
            using info_fn = void (*)(object *, jbox *, long, char *);
            if (method f = zgetfn(o, info)) reinterpret_cast<info_fn>(f)(o, b, index, inletinfo);
        }
    } else {
        describe_from_box(b, o, kind, index, work, description);
        if (kind == 1 && inletinfo) *inletinfo = 0;
    }
    std::memcpy(text, work, std::strlen(work) + 1);
}
