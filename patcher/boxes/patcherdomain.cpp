// Patcher domains: the graph of each patcher and domain (registered with the patcher
// as its name space), the nodes of domain objects, the accept and update functions
// that keep the graph free of cycles, and the helpers for domain objects' inlets and
// outlets.
#include "ruv/patcherdomain.h"

#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/jpatchline.h"
#include "ruv/legacy.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/proxy.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

void *word(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

// The patcher an object is recorded with: its name space for the graphs.
symbol *graph_space(object *x)
{
    object *p = nullptr;
    if (!x || object_obex_lookup(x, S("#P"), &p) != RUV_ERR_NONE || !p) return nullptr;
    return reinterpret_cast<symbol *>(p);
}

symbol *domain_of(object *src, long outlet)
{
    static symbol *ask = gensym("patcherdomain_getdomain");
    if (!src || !zgetfn(src, ask)) return nullptr;
    return static_cast<symbol *>(object_method(src, ask, word(1), word(outlet)));
}

t_multinode *node_of(object *o, symbol *domain, long side, long index)
{
    static symbol *ask = gensym("patcherdomain_getmultinode");
    if (!o || !domain || !zgetfn(o, ask)) return nullptr;
    return static_cast<t_multinode *>(object_method(o, ask, domain, word(side), word(index)));
}

t_multigraph *graph_of(object *o, symbol *domain)
{
    static symbol *ask = gensym("patcherdomain_getmultigraph");
    if (!o || !domain || !zgetfn(o, ask)) return nullptr;
    return static_cast<t_multigraph *>(object_method(o, ask, domain));
}

bool end_of(t_multiedge *e, double &x, double &y)
{
    x = y = 0;
    return e && e->data && jpatchline_getendpoint(static_cast<object *>(e->data), &x, &y) == 0;
}

}  // namespace

ruv_err patcherdomain_namespace_init(symbol *name_space, jpatcher_classfactory_creator creator)
{
    if (!name_space) return RUV_ERR_INVALID_PTR;
    static symbol *factories = gensym("jpatcher_classfactory");
    ruv_err result = RUV_ERR_NONE;
    if (creator && !object_findregistered(factories, name_space)) {
        object *f = reinterpret_cast<object *>(jpatcher_classfactory_new(name_space, creator));
        result = f && object_register(factories, name_space, f) ? RUV_ERR_NONE : RUV_ERR_GENERIC;
    }
    if (!class_getifloaded(name_space, S("newobj"))) {
        result = class_copy(S("box"), S("newobj"), name_space, S("newobj"));
        if (result == RUV_ERR_NONE) result = class_copy(S("box"), S("comment"), name_space, S("comment"));
    }
    return result;
}

ruv_err patcherdomain_class_register(symbol *name_space, ruvclass *c)
{
    if (!c) return RUV_ERR_INVALID_PTR;
    c->flags &= ~static_cast<long>(CLASS_FLAG_BOX);
    class_register(name_space, c);
    c->flags |= CLASS_FLAG_BOX;
    return RUV_ERR_NONE;
}

t_multinode *patcherdomain_node_new(object *x, symbol *domain, long inlets, long outlets,
                                    t_multigraph **graph)
{
    if (graph) *graph = nullptr;
    if (!x || !domain || inlets < 0 || outlets < 0) return nullptr;
    // The graph is the patcher's: an object in no patcher has none to join.
    symbol *space = graph_space(x);
    if (!space) return nullptr;
    t_multinode *node = multinode_new(inlets, outlets, x, MULTIGRAPH_DATA_KEEP);
    if (!node) return nullptr;
    auto *g = static_cast<t_multigraph *>(object_findregistered(space, domain));
    if (!g) {
        g = multigraph_new(space, MULTIGRAPH_DATA_KEEP);
        if (g) g = static_cast<t_multigraph *>(object_register(space, domain, g));
    }
    if (!g) {
        object_free(node);
        return nullptr;
    }
    multigraph_add(g, node);
    if (graph) *graph = g;
    return node;
}

long patcherdomain_node_free(object *x, symbol *domain, t_multinode *node)
{
    if (!node) return 0;
    if (t_multigraph *g = patcherdomain_graph(x, domain)) {
        multigraph_remove(g, node);
        if (linklist_getsize(g->nodes) == 0) {
            object_unregister(g);
            object_free(g);
        }
    }
    object_free(node);
    return 0;
}

t_multigraph *patcherdomain_graph(object *x, symbol *domain)
{
    symbol *space = graph_space(x);
    return space && domain ? static_cast<t_multigraph *>(object_findregistered(space, domain)) : nullptr;
}

long patcherdomain_simple_connectionaccept(object *src, object *dst, long outlet, long inlet)
{
    symbol *domain = domain_of(src, outlet);
    t_multinode *from = node_of(src, domain, 1, outlet);
    if (!from) return 0;
    t_multinode *to = node_of(dst, domain, 0, inlet);
    return to && to != from && !multinode_hasdescendant(to, from) ? 1 : 0;
}

long patcherdomain_patchline_cmpfn(void *a, void *b)
{
    double ax, ay, bx, by;
    end_of(static_cast<t_multiedge *>(a), ax, ay);
    end_of(static_cast<t_multiedge *>(b), bx, by);
    return ax > bx || (ax == bx && ay > by) ? 1 : 0;
}

long patcherdomain_simple_patchlineupdate(object *x, object *cord, long kind, object *src, long outlet,
                                          object *dst, long inlet)
{
    if (!x || x != src) return 0;
    symbol *domain = domain_of(src, outlet);
    t_multigraph *g = graph_of(src, domain);
    t_multinode *from = node_of(src, domain, 1, outlet);
    t_multinode *to = node_of(dst, domain, 0, inlet);
    if (!g || !from || !to) return 0;
    if (kind == 0) return multigraph_disconnect(g, from, outlet, to, inlet);
    if (kind == 1) {
        if (inlet == 0 && to->numinputs == 0) return -1;
        const long made = multigraph_connect(g, from, outlet, to, inlet, cord, MULTIGRAPH_DATA_KEEP);
        if (made != 0) {
            object_error(src, "infinite loop connecting outlet %ld to (%s) inlet %ld", outlet,
                         object_classname(dst)->name, inlet);
            return made;
        }
    }
    if ((kind == 1 || kind == 2) && outlet >= 0 && outlet < from->numoutputs && from->outputs &&
        linklist_getsize(from->outputs[outlet]) > 1)
        linklist_sort(from->outputs[outlet], patcherdomain_patchline_cmpfn);
    return 0;
}

long patcherdomain_makeinlets(object *x, long count, void ***inlets, long *numslot)
{
    if (!inlets) return -1;
    *inlets = nullptr;
    if (count < 0) return -1;
    if (count < 2) return 0;
    auto **a = static_cast<void **>(sysmem_newptrclear(count * static_cast<long>(sizeof(void *))));
    if (!a) return -1;
    // Proxies are made from the last inlet down: each new one goes in front.
    for (long i = count - 1; i >= 1; --i) a[i - 1] = proxy_new(x, i, numslot);
    *inlets = a;
    return 0;
}

long patcherdomain_makeoutlets(object *x, long count, void ***outlets, const char *type)
{
    if (!outlets) return -1;
    *outlets = nullptr;
    if (count < 0) return -1;
    if (count < 1) return 0;
    auto **a = static_cast<void **>(sysmem_newptrclear((count + 1) * static_cast<long>(sizeof(void *))));
    if (!a) return -1;
    // Each new outlet goes in front: the last is made first.
    for (long i = count - 1; i >= 0; --i) a[i] = outlet_new(x, type);
    *outlets = a;
    return 0;
}

long patcherdomain_inlets_resize(object *x, long count, void ***inlets, long oldcount)
{
    if (!x || !inlets || count < 0 || oldcount < 0) return -1;
    ruvclass *c = object_class(x);
    // Without the no-first-inlet mark, the first inlet is the object itself.
    if (!c || !c->nofirstinlet) {
        if (count) --count;
        if (oldcount) --oldcount;
    }
    std::vector<void *> kept;
    for (long i = 0; *inlets && i < oldcount && (*inlets)[i]; ++i) kept.push_back((*inlets)[i]);
    while (static_cast<long>(kept.size()) > count) {
        proxy_delete(kept.back());
        kept.pop_back();
    }
    while (static_cast<long>(kept.size()) < count)
        kept.push_back(proxy_append(x, static_cast<long>(kept.size()) + 1, nullptr));
    auto **a = static_cast<void **>(sysmem_newptrclear((count + 1) * static_cast<long>(sizeof(void *))));
    if (!a) return -1;
    for (size_t i = 0; i < kept.size(); ++i) a[i] = kept[i];
    if (*inlets) sysmem_freeptr(*inlets);
    *inlets = a;
    return 0;
}

long patcherdomain_outlets_resize(object *x, long count, void ***outlets, long oldcount, symbol *type)
{
    if (!x || !outlets || oldcount < 0) return -1;
    if (count < 1) {
        for (long i = oldcount - 1; i >= 0; --i)
            if (outlet *o = outlet_nth(x, i)) outlet_delete(o);
        if (*outlets) sysmem_freeptr(*outlets);
        *outlets = nullptr;
        return 0;
    }
    auto **a = static_cast<void **>(sysmem_newptrclear((count + 1) * static_cast<long>(sizeof(void *))));
    if (!a) return -1;
    for (long i = 0; i < oldcount && i < count && *outlets; ++i) a[i] = (*outlets)[i];
    for (long i = oldcount; i < count; ++i) a[i] = outlet_append(x, nullptr, type);
    for (long i = oldcount - 1; i >= count; --i)
        if (outlet *o = outlet_nth(x, i)) outlet_delete(o);
    if (*outlets) sysmem_freeptr(*outlets);
    *outlets = a;
    return 0;
}

long patcherdomain_freeinlets(object *, void **inlets)
{
    if (!inlets) return 0;
    for (void **p = inlets; *p; ++p) object_free(*p);
    sysmem_freeptr(inlets);
    return 0;
}

long patcherdomain_freeoutlets(object *, void **outlets)
{
    if (outlets) sysmem_freeptr(outlets);
    return 0;
}
