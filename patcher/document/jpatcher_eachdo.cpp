// Helpers over patchers kept for bundles written against the older interface: the
// name of a box, and the walk over the patchers of every window.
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
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

long patcher_boxname(object *, object *box, symbol **name)
{
    if (!box || !name) return -1;
    *name = jbox_get_varname(box);
    return 0;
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
