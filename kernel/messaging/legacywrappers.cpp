// One-line helpers kept for bundles written against the older interface: questions to
// object boxes, the old patcher constructor, and wrappers over clocks, logical time,
// the default path and versions.
#include <cstdint>
#include <initializer_list>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jpatcher_api.h"
#include "ruv/legacy.h"
#include "ruv/legacyhelpers.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// The external time: nothing in this system sets it.
double g_exttime = 0;
short g_noworrymove = 0;

}  // namespace

long newex_knows(object *box, symbol *selector)
{
    if (!box || object_isnogood(box) || !selector || !isnewex(box)) return 0;
    atom arg, result;
    atom_setsym(&arg, selector);
    atom_setlong(&result, 0);
    if (object_method_typed(box, gensym("understands"), 1, &arg, &result) != RUV_ERR_NONE) return 0;
    return atom_getlong(&result) != 0 ? -1 : 0;
}

long patcher_boxname(object *, object *box, symbol **name)
{
    if (!box || !name) return -1;
    *name = jbox_get_varname(box);
    return 0;
}

object *vpatcher_new(long left, long top, long right, long bottom)
{
    symbol *po = gensym("#PO");
    if (po->thing) {
        auto *bound = static_cast<object *>(po->thing);
        po->thing = nullptr;
        return bound;
    }
    atom a[6];
    atom_setfloat(a, static_cast<float>(left));
    atom_setfloat(a + 1, static_cast<float>(top));
    atom_setfloat(a + 2, static_cast<float>(right - left));
    atom_setfloat(a + 3, static_cast<float>(bottom - top));
    atom_setlong(a + 4, 1);
    atom_setlong(a + 5, 0);
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 6, a));
}

namespace {

struct EachDo {
    patcher_eachdo_fn fn;
    void *arg;
    hashtab *visited;
    long stop;
};

// The patcher that holds a subpatcher window's patcher answers for it.
bool held_by_a_box(object *patcher)
{
    object *holder = nullptr;
    for (const char *question : {"getvnewobj", "getparent"}) {
        if (!zgetfn(patcher, gensym(question))) continue;
        object_method(patcher, gensym(question), &holder);
        return holder != nullptr;
    }
    return jpatcher_get_box(patcher) != nullptr;
}

// One window: every patcher its shown object yields, each tree once.
long patcher_doeachdo(object *shown, void *arg, object *)
{
    auto *c = static_cast<EachDo *>(arg);
    if (!shown || object_isnogood(shown)) return 0;
    auto *own =
        ispatcher(shown) ? shown : static_cast<object *>(object_attr_getobj(shown, gensym("patcher")));
    long index = 0;
    while (!c->stop) {
        auto *sub = reinterpret_cast<object *>(object_subpatcher(shown, &index, c));
        if (!sub) break;
        if (sub == own && held_by_a_box(sub)) continue;
        object_method(sub, gensym("traverseunique"), reinterpret_cast<void *>(c->fn), c->arg, c->visited,
                      &c->stop);
    }
    return c->stop;
}

}  // namespace

long patcher_eachdo(patcher_eachdo_fn fn, void *arg)
{
    ruvclass *windows = class_findbyname(gensym("nobox"), gensym("jwind"));
    method iterate = windows ? class_method(windows, gensym("iterate")) : nullptr;
    if (!iterate || !fn) return 0;
    EachDo c{fn, arg, hashtab_new(0), 0};
    if (!c.visited) return 0;
    using Visitor = long (*)(object *, void *, object *);
    reinterpret_cast<void (*)(void *, Visitor, void *)>(iterate)(nullptr, patcher_doeachdo, &c);
    object_free(c.visited);
    return 0;
}

void *newobject(void *classvar)
{
    if (!classvar) return nullptr;
    auto *list = static_cast<messlist *>(classvar);
    return obj_new(&list, nullptr);
}

void clock_xdelay(ruv_clock *c, long ms)
{
    clock_delay(c, ms);
}

void clock_xset(ruv_clock *c, long ms)
{
    clock_set(c, ms);
}

void clock_xunset(ruv_clock *c)
{
    clock_unset(c);
}

long getschedtime(void)
{
    return static_cast<long>(clock_returntime());
}

long gettime(void)
{
    return static_cast<long>(clock_returntime());
}

double gettime_forobject(object *x)
{
    double t = 0;
    object_getftime(x, &t);
    return t;
}

long getexttime(void)
{
    return static_cast<long>(g_exttime);
}

long clock_getextfmt(void)
{
    return 0;
}

long lockout_set(long)
{
    return 0;
}

short defvolume(void)
{
    return path_getdefault();
}

void wind_noworrymove(short flag)
{
    g_noworrymove = flag;
}

void assist_string(void)
{
    error("assist_string: function no longer supported");
}
