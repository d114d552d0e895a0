// The dependency graph: nodes with numbered inputs and outputs joined by edges, kept
// acyclic on request; the dependency order; a scheduler that hands out nodes whose
// predecessors are done; and the parallel iterator that runs a callback on every
// node with a parallel task.
#include <algorithm>
#include <atomic>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernel/containers/linklist_internal.h"
#include "kernel/objects/class_internal.h"
#include "kernel/objects/kernel_firstuse.h"
#include "ruv/class.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysparallel.h"
#include "ruv/systhread.h"

struct _multigraph_scheduler {
    object ob;
    systhread_mutex mutex;
    systhread_cond cond;
    t_multigraph *graph;
    linklist *pending;
    linklist *done;
    long active;
    long ready;  // -1: the run is finished
};

// Where a node stands in a graph's node, source and sink lists (null where it is not
// listed): connecting and disconnecting then keep the lists without scanning them.
struct _multigraph_places {
    llelem *node = nullptr, *source = nullptr, *sink = nullptr;
};

// The places of the nodes a graph lists that keep their places for another graph:
// a node keeps those of the first graph it joins in its own record.
struct _multigraph_index {
    std::unordered_map<t_multinode *, _multigraph_places> nodes;
};

struct _multigraph_parallel_iterator {
    t_sysparallel_task *task;
    t_multigraph_scheduler *scheduler;
    void *userdata;
    multigraph_iterator_fn fn;
};

namespace {

using Places = _multigraph_places;

// A node and an edge as the graph makes them: each carries its places in the graph
// it was first listed by, so that a connect reads and writes only records it touches
// anyway, with no table that grows with the graph.
// The lists of a few inputs and outputs are held in the record too, the lists
// themselves and not only the pointers to them: a connect then reads the node's
// counts and the list it appends to from one stretch of memory whose lines are all
// known from the node's address, and fetches them at once.
constexpr long kPortsInRecord = 3;

struct NodeRecord {
    t_multinode node;
    t_multigraph *home;  // the graph whose places these are, or null
    Places places;
    linklist *ports[kPortsInRecord];
    linklist lists[kPortsInRecord];
};

struct EdgeRecord {
    t_multiedge edge;
    t_multigraph *home;  // the graph whose edge list holds it, or null
    llelem *place;
};

NodeRecord *record_of(t_multinode *n)
{
    return reinterpret_cast<NodeRecord *>(n);
}

EdgeRecord *record_of(t_multiedge *e)
{
    return reinterpret_cast<EdgeRecord *>(e);
}

ruvclass *g_node_class, *g_edge_class, *g_graph_class, *g_scheduler_class;

std::atomic_ref<int32_t> done_of(t_multinode *n)
{
    return std::atomic_ref<int32_t>(const_cast<int32_t &>(n->donecount));
}

void free_data(void *data, long flags)
{
    if (!data || (flags & (MULTIGRAPH_DATA_KEEP | MULTIGRAPH_DATA_KEEP_ALT))) return;
    if (flags & MULTIGRAPH_DATA_MEMORY)
        sysmem_freeptr(data);
    else
        object_free(data);
}

// A list of pointers that frees nothing.
linklist *ref_list()
{
    linklist *l = linklist_new();
    if (l) linklist_flags(l, 1);
    return l;
}

// A node's list of the edges at one of its inputs or outputs: a list of pointers
// that takes no lock. The node's edge counts beside it are kept without one, so a
// graph is edited by one thread at a time anyway, and a lock per list only added a
// cold mutex to every connect (and a mutex to every port).
linklist *edge_list()
{
    linklist *l = linklist_new_readonly(1);
    if (l) linklist_flags(l, 1);
    return l;
}

// n edge lists in a block of their own.
linklist **lists_new(long n)
{
    if (n <= 0) return nullptr;
    auto **lists = static_cast<linklist **>(sysmem_newptrclear(static_cast<long>(sizeof(linklist *)) * n));
    if (lists)
        for (long i = 0; i < n; ++i) lists[i] = edge_list();
    return lists;
}

// n edge lists made in the node's record from the given port on (they fit).
linklist **lists_in_record(t_multinode *node, long first, long n)
{
    if (n <= 0) return nullptr;
    NodeRecord *r = record_of(node);
    for (long i = first; i < first + n; ++i) {
        if (ruv_linklist_internal::make_in_place(&r->lists[i], 1)) {
            linklist_flags(&r->lists[i], 1);
            r->ports[i] = &r->lists[i];
        }
    }
    return r->ports + first;
}

bool in_record(t_multinode *node, linklist **lists)
{
    linklist **ports = record_of(node)->ports;
    return lists >= ports && lists < ports + kPortsInRecord;
}

bool held_by_record(t_multinode *node, linklist *list)
{
    linklist *held = record_of(node)->lists;
    return list >= held && list < held + kPortsInRecord;
}

void list_free(t_multinode *node, linklist *list)
{
    if (held_by_record(node, list))
        ruv_linklist_internal::retire_in_place(list);
    else
        object_free(list);
}

void lists_free(t_multinode *node, linklist **lists, long n)
{
    if (!lists) return;
    for (long i = 0; i < n; ++i)
        if (lists[i]) list_free(node, lists[i]);
    if (in_record(node, lists))
        std::fill(lists, lists + n, nullptr);
    else
        sysmem_freeptr(lists);
}

// Asks for the lines of a node's record a connect reads and writes (its counts, its
// places and the heads of the lists the record holds) all at once, before the first
// of them is needed: their addresses follow from the node's alone, while reading
// them in turn would wait for each load before the next could start. The cycle test
// that comes before every connect asks for them, so that they arrive while the
// cord is being made.
[[gnu::always_inline]] inline void fetch_record(const t_multinode *node)
{
    const char *r = reinterpret_cast<const char *>(node);
    auto fetch = [r](size_t from, size_t to) {
        for (size_t at = from; at < to; at += 64) __builtin_prefetch(r + at, 1);
        __builtin_prefetch(r + to - 1, 1);
    };
    fetch(offsetof(t_multinode, numinputs), offsetof(NodeRecord, lists));
    for (size_t i = 0; i < static_cast<size_t>(kPortsInRecord); ++i) {
        const size_t list = offsetof(NodeRecord, lists) + sizeof(linklist) * i;
        fetch(list + offsetof(linklist, count), list + offsetof(linklist, readonly) + sizeof(long));
    }
}

void node_free(t_multinode *n)
{
    lists_free(n, n->inputs, n->numinputs);
    lists_free(n, n->outputs, n->numoutputs);
    n->inputs = n->outputs = nullptr;
    free_data(n->data, n->flags);
}

void edge_free(t_multiedge *e)
{
    free_data(e->data, e->flags);
}

void graph_free(t_multigraph *g)
{
    delete g->index;
    g->index = nullptr;
    if (g->sources) object_free(g->sources);
    if (g->sinks) object_free(g->sinks);
    if (g->edges) object_free(g->edges);
    if (g->nodes) object_free(g->nodes);
}

void scheduler_free(t_multigraph_scheduler *s)
{
    if (s->pending) object_free(s->pending);
    if (s->done) object_free(s->done);
    systhread_cond_free(s->cond);
    systhread_mutex_free(s->mutex);
}

}  // namespace

void multigraph_makeclasses(void)
{
    DeferredMaker making(multigraph_makeclasses);
    if (!making.first() || g_scheduler_class) return;
    const struct {
        ruvclass **out;
        const char *name;
        method free;
        long size;
    } classes[] = {
        {&g_node_class, "multinode", reinterpret_cast<method>(node_free), sizeof(NodeRecord)},
        {&g_edge_class, "multiedge", reinterpret_cast<method>(edge_free), sizeof(EdgeRecord)},
        {&g_graph_class, "graph", reinterpret_cast<method>(graph_free), sizeof(t_multigraph)},
        {&g_scheduler_class, "multigraph_scheduler", reinterpret_cast<method>(scheduler_free),
         sizeof(t_multigraph_scheduler)},
    };
    for (const auto &c : classes) {
        ruvclass *k = class_new(c.name, nullptr, c.free, c.size, nullptr, 0);
        class_register(gensym("nobox"), k);
        *c.out = k;
    }
}

namespace {

void init()
{
    if (!g_scheduler_class) multigraph_makeclasses();
}

// Nodes that can be taken at the start of a run; -1 (finished) when there is
// nothing to run, so that no worker waits for a run that never comes.
long initial_ready(t_multigraph_scheduler *s)
{
    if (!s->pending || linklist_getsize(s->pending) == 0) return -1;
    return linklist_getsize(s->graph->sources);
}

// Lists n in l, or takes it out, by the place kept for it.
void keep_listed(linklist *l, llelem *&place, void *n, bool listed)
{
    if (listed && !place) place = ruv_linklist_internal::append(l, n);
    if (!listed && place) {
        linklist_chuckptr(l, place);
        place = nullptr;
    }
}

// A node of the graph is a source without incoming edges and a sink without
// outgoing ones.
// The node's places in the graph: in its own record for the graph it joined first,
// in the graph's table for any other; null when the graph does not list it.
Places *places_in(t_multigraph *g, t_multinode *n)
{
    NodeRecord *r = record_of(n);
    if (r->home == g) return &r->places;
    auto it = g->index->nodes.find(n);
    return it == g->index->nodes.end() ? nullptr : &it->second;
}

// Places for a node the graph is about to list.
Places *new_places(t_multigraph *g, t_multinode *n)
{
    NodeRecord *r = record_of(n);
    if (!r->home) {
        r->home = g;
        r->places = {};
        return &r->places;
    }
    return &g->index->nodes.try_emplace(n).first->second;
}

void forget_places(t_multigraph *g, t_multinode *n)
{
    NodeRecord *r = record_of(n);
    if (r->home == g) {
        r->home = nullptr;
        r->places = {};
    } else {
        g->index->nodes.erase(n);
    }
}

void update_ends(t_multigraph *g, t_multinode *n)
{
    if (!g || !n || !g->index) return;
    Places *at = places_in(g, n);
    if (!at) return;
    keep_listed(g->sources, at->source, n, n->numincoming == 0);
    keep_listed(g->sinks, at->sink, n, n->numoutgoing == 0);
}

// Frees a disconnected edge: with the list of the graph that made it when one lists
// it, which may be another graph sharing its nodes (the list would otherwise keep
// the freed edge, and free it again with its graph), and alone otherwise.
void drop_edge(t_multiedge *e)
{
    EdgeRecord *r = record_of(e);
    if (r->home && r->place) {
        linklist *list = r->home->edges;
        llelem *place = r->place;
        r->home = nullptr;
        r->place = nullptr;
        linklist_deleteptr(list, place);
        return;
    }
    object_free(e);
}

// The things a list holds, in order, read in one pass.
template <typename T>
std::vector<T *> items_of(linklist *l)
{
    std::vector<T *> out(static_cast<size_t>(linklist_getsize(l)));
    const long n = out.empty() ? 0
                               : linklist_makearray(l, reinterpret_cast<void **>(out.data()),
                                                    static_cast<long>(out.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

void unlink_edge(t_multiedge *e, t_multinode *except)
{
    if (e->src && e->src != except && e->src->outputs && e->outlet < e->src->numoutputs &&
        linklist_chuckobject(e->src->outputs[e->outlet], e) == 0)
        e->src->numoutgoing--;
    if (e->dst && e->dst != except && e->dst->inputs && e->inlet < e->dst->numinputs &&
        linklist_chuckobject(e->dst->inputs[e->inlet], e) == 0)
        e->dst->numincoming--;
}

template <typename F>
void each_edge(linklist **lists, long n, F f)
{
    for (long i = 0; i < n; ++i) {
        if (!lists || !lists[i]) continue;
        for (long j = 0, c = linklist_getsize(lists[i]); j < c; ++j)
            f(static_cast<t_multiedge *>(linklist_getindex(lists[i], j)));
    }
}

}  // namespace

// ---- nodes and edges ----------------------------------------------------------------

t_multinode *multinode_new(long inputs, long outputs, void *data, long flags)
{
    init();
    auto *n = static_cast<t_multinode *>(object_alloc(g_node_class));
    if (!n) return nullptr;
    n->flags = flags;
    n->data = data;
    n->numinputs = inputs < 0 ? 0 : inputs;
    n->numoutputs = outputs < 0 ? 0 : outputs;
    if (n->numinputs + n->numoutputs <= kPortsInRecord) {
        n->inputs = lists_in_record(n, 0, n->numinputs);
        n->outputs = lists_in_record(n, n->numinputs, n->numoutputs);
    } else {
        n->inputs = lists_new(n->numinputs);
        n->outputs = lists_new(n->numoutputs);
    }
    return n;
}

t_multiedge *multinode_connect(t_multinode *src, long outlet, t_multinode *dst, long inlet, void *data,
                               long flags)
{
    if (!src || !dst || outlet < 0 || inlet < 0 || outlet >= src->numoutputs || inlet >= dst->numinputs ||
        !src->outputs || !dst->inputs || !src->outputs[outlet] || !dst->inputs[inlet])
        return nullptr;
    init();
    auto *e = static_cast<t_multiedge *>(object_alloc(g_edge_class));
    if (!e) return nullptr;
    e->flags = flags;
    e->data = data;
    e->src = src;
    e->outlet = outlet;
    e->dst = dst;
    e->inlet = inlet;
    linklist_append(src->outputs[outlet], e);
    linklist_append(dst->inputs[inlet], e);
    src->numoutgoing++;
    dst->numincoming++;
    return e;
}

t_multiedge *multinode_disconnect(t_multinode *src, long outlet, t_multinode *dst, long inlet)
{
    if (!src || outlet < 0 || outlet >= src->numoutputs || !src->outputs) return nullptr;
    linklist *l = src->outputs[outlet];
    for (long j = 0, c = linklist_getsize(l); j < c; ++j) {
        auto *e = static_cast<t_multiedge *>(linklist_getindex(l, j));
        if (e->src == src && e->outlet == outlet && e->dst == dst && e->inlet == inlet) {
            unlink_edge(e, nullptr);
            return e;
        }
    }
    return nullptr;
}

void multiedge_disconnect(t_multiedge *edge, t_multinode *except)
{
    if (edge) unlink_edge(edge, except);
}

long multinode_resizeio(t_multinode *node, long inputs, long outputs)
{
    if (!node) return -1;
    // The resized lists go to a block of their own, so inputs and outputs never meet
    // in the record.
    auto resize = [node](linklist **&lists, long &n, long wanted) {
        if (wanted < 0) wanted = 0;
        if (wanted == n) return;
        linklist **fresh = lists_new(wanted);
        // A list the record holds stays where it is: the new block points at it.
        for (long i = 0; i < wanted && i < n; ++i) {
            object_free(fresh[i]);
            fresh[i] = lists[i];
            lists[i] = nullptr;
        }
        lists_free(node, lists, n);
        lists = fresh;
        n = wanted;
    };
    resize(node->inputs, node->numinputs, inputs);
    resize(node->outputs, node->numoutputs, outputs);
    return -1;
}

long multinode_iterfun(t_multinode *node, long flags, long (*fn)(void *, void *), void *arg)
{
    if (!node || !fn) return 0;
    auto item_of = [flags](t_multinode *n) -> void * { return (flags & MULTINODE_ITER_DATA) ? n->data : n; };
    if ((flags & MULTINODE_ITER_SELF) && !(flags & MULTINODE_ITER_EDGES)) fn(item_of(node), arg);
    const bool up = flags & MULTINODE_ITER_UPSTREAM;
    // A node without edges that way has nothing to walk, and its lists are not read:
    // a new box being connected has none yet.
    if ((up ? node->numincoming : node->numoutgoing) == 0) return 0;
    std::unordered_set<void *> called;
    std::unordered_set<t_multinode *> entered{node};
    std::vector<t_multinode *> level{node};
    while (!level.empty()) {
        std::vector<t_multinode *> next;
        bool stop = false;
        for (t_multinode *n : level) {
            each_edge(up ? n->inputs : n->outputs, up ? n->numinputs : n->numoutputs, [&](t_multiedge *e) {
                if (stop) return;
                t_multinode *neighbour = up ? e->src : e->dst;
                void *item = (flags & MULTINODE_ITER_EDGES) ? static_cast<void *>(e) : item_of(neighbour);
                if ((flags & MULTINODE_ITER_ONCE) && !called.insert(item).second) return;
                if (fn(item, arg) && (flags & MULTINODE_ITER_STOP)) {
                    stop = true;
                    return;
                }
                // Each node is entered once, so a cycle made without the test ends.
                if (entered.insert(neighbour).second) next.push_back(neighbour);
            });
            if (stop) break;
        }
        if (stop || (flags & MULTINODE_ITER_NEIGHBOURS)) break;
        level.swap(next);
    }
    return 0;
}

namespace {

struct Search {
    t_multinode *target;
    bool found;
};

long find_target(void *item, void *arg)
{
    auto *s = static_cast<Search *>(arg);
    if (item == s->target) s->found = true;
    return s->found;
}

// Every node from the starts' predecessors on, each after all it depends on.
// False (and the node where it closed) on a cycle.
bool dependency_order(const std::vector<t_multinode *> &starts, linklist *out, t_multinode **cycle)
{
    enum Mark { kWhite, kGray, kBlack };
    std::unordered_map<t_multinode *, Mark> mark;
    struct Frame {
        t_multinode *node;
        long input, edge;
    };
    for (t_multinode *start : starts) {
        if (mark[start] == kBlack) continue;
        std::vector<Frame> stack{{start, 0, 0}};
        mark[start] = kGray;
        while (!stack.empty()) {
            Frame &f = stack.back();
            t_multinode *n = f.node;
            t_multinode *pred = nullptr;
            while (f.input < n->numinputs && !pred) {
                linklist *l = n->inputs ? n->inputs[f.input] : nullptr;
                if (!l || f.edge >= linklist_getsize(l)) {
                    ++f.input;
                    f.edge = 0;
                    continue;
                }
                pred = static_cast<t_multiedge *>(linklist_getindex(l, f.edge++))->src;
            }
            if (!pred) {
                mark[n] = kBlack;
                linklist_append(out, n);
                stack.pop_back();
                continue;
            }
            Mark &m = mark[pred];
            if (m == kGray) {
                if (cycle) *cycle = pred;
                return false;
            }
            if (m == kWhite) {
                m = kGray;
                stack.push_back({pred, 0, 0});
            }
        }
    }
    return true;
}

linklist *chain(const std::vector<t_multinode *> &starts, t_multinode **cyclenode)
{
    if (cyclenode) *cyclenode = nullptr;
    linklist *out = ref_list();
    if (!out) return nullptr;
    if (!dependency_order(starts, out, cyclenode)) {
        object_free(out);
        return nullptr;
    }
    return out;
}

}  // namespace

long multinode_hasdescendant(t_multinode *node, t_multinode *other)
{
    if (node) fetch_record(node);
    Search s{other, false};
    multinode_iterfun(node, MULTINODE_ITER_ONCE | MULTINODE_ITER_STOP, find_target, &s);
    return s.found ? 1 : 0;
}

linklist *multinode_dependency_chain(t_multinode *node, t_multinode **cyclenode)
{
    if (!node) return nullptr;
    return chain({node}, cyclenode);
}

// ---- graphs -------------------------------------------------------------------------

t_multigraph *multigraph_new(void *owner, long flags)
{
    init();
    auto *g = static_cast<t_multigraph *>(object_alloc(g_graph_class));
    if (!g) return nullptr;
    g->owner = owner;
    g->flags = flags;
    g->nodes = linklist_new();
    g->edges = linklist_new();
    g->sources = ref_list();
    g->sinks = ref_list();
    g->index = new (std::nothrow) _multigraph_index;
    if (!g->index) {
        object_free(g);
        return nullptr;
    }
    return g;
}

long multigraph_add(t_multigraph *graph, t_multinode *node)
{
    if (!graph || !node || !graph->index) return -1;
    // A node is listed once: a second listing would be freed twice with the graph.
    if (places_in(graph, node)) return linklist_getsize(graph->nodes);
    new_places(graph, node)->node = ruv_linklist_internal::append(graph->nodes, node);
    update_ends(graph, node);
    object_notify(graph, gensym("add"), node);
    return linklist_getsize(graph->nodes);
}

void multigraph_disconnectnode(t_multigraph *graph, t_multinode *node)
{
    if (!graph || !node) return;
    std::vector<t_multiedge *> edges;
    each_edge(node->inputs, node->numinputs, [&](t_multiedge *e) { edges.push_back(e); });
    // An edge from the node to itself is among its inputs already: taken twice, it
    // would be freed twice.
    each_edge(node->outputs, node->numoutputs, [&](t_multiedge *e) {
        if (e->dst != node) edges.push_back(e);
    });
    for (t_multiedge *e : edges) {
        t_multinode *src = e->src, *dst = e->dst;
        unlink_edge(e, nullptr);
        object_notify(graph, gensym("disconnect"), e);
        drop_edge(e);
        update_ends(graph, src);
        update_ends(graph, dst);
    }
}

void multigraph_remove(t_multigraph *graph, t_multinode *node)
{
    if (!graph || !node) return;
    multigraph_disconnectnode(graph, node);
    if (Places *at = graph->index ? places_in(graph, node) : nullptr) {
        keep_listed(graph->sources, at->source, node, false);
        keep_listed(graph->sinks, at->sink, node, false);
        keep_listed(graph->nodes, at->node, node, false);
        forget_places(graph, node);
    }
    object_notify(graph, gensym("remove"), node);
}

long multigraph_connect(t_multigraph *graph, t_multinode *src, long outlet, t_multinode *dst, long inlet,
                        void *data, long flags)
{
    if (!graph || !src || !dst) return -1;
    // An edge from a node to itself, or to a node it is reachable from, closes a cycle.
    if (src == dst || multinode_hasdescendant(dst, src)) return -1;
    return multigraph_connect_relaxed(graph, src, outlet, dst, inlet, data, flags);
}

long multigraph_connect_relaxed(t_multigraph *graph, t_multinode *src, long outlet, t_multinode *dst,
                                long inlet, void *data, long flags)
{
    if (!graph || !graph->index) return -1;
    t_multiedge *e = multinode_connect(src, outlet, dst, inlet, data, flags);
    if (!e) return -1;
    EdgeRecord *r = record_of(e);
    r->home = graph;
    r->place = ruv_linklist_internal::append(graph->edges, e);
    update_ends(graph, src);
    update_ends(graph, dst);
    object_notify(graph, gensym("connect"), e);
    return 0;
}

long multigraph_disconnect(t_multigraph *graph, t_multinode *src, long outlet, t_multinode *dst, long inlet)
{
    if (!graph) return -1;
    t_multiedge *e = multinode_disconnect(src, outlet, dst, inlet);
    if (!e) return -1;
    object_notify(graph, gensym("disconnect"), e);
    drop_edge(e);
    update_ends(graph, src);
    update_ends(graph, dst);
    return 0;
}

linklist *multigraph_dependency_chain(t_multigraph *graph, t_multinode **cyclenode)
{
    if (!graph) return nullptr;
    std::vector<t_multinode *> sinks = items_of<t_multinode>(graph->sinks);
    // A graph that is all cycle has no sink; its nodes still have to be looked at.
    if (sinks.empty()) sinks = items_of<t_multinode>(graph->nodes);
    return chain(sinks, cyclenode);
}

// ---- the graph scheduler ------------------------------------------------------------

t_multigraph_scheduler *multigraph_scheduler_new(t_multigraph *graph)
{
    if (!graph) return nullptr;
    init();
    auto *s = static_cast<t_multigraph_scheduler *>(object_alloc(g_scheduler_class));
    if (!s) return nullptr;
    systhread_mutex_new(&s->mutex, 0);
    systhread_cond_new(&s->cond, 0);
    s->graph = graph;
    s->pending = multigraph_dependency_chain(graph, nullptr);
    s->done = ref_list();
    s->ready = initial_ready(s);
    return s;
}

t_multinode *multigraph_scheduler_acquire(t_multigraph_scheduler *s)
{
    if (!s) return nullptr;
    systhread_mutex_lock(s->mutex);
    while (s->ready == 0) systhread_cond_wait(s->cond, s->mutex);
    t_multinode *taken = nullptr;
    if (s->ready > 0 && s->pending) {
        for (long i = 0, n = linklist_getsize(s->pending); i < n; ++i) {
            auto *node = static_cast<t_multinode *>(linklist_getindex(s->pending, i));
            if (done_of(node).load() >= node->numincoming) {
                taken = node;
                linklist_chuckindex(s->pending, i);
                linklist_append(s->done, node);
                s->ready--;
                break;
            }
        }
    }
    const bool more = s->ready > 0;
    systhread_mutex_unlock(s->mutex);
    if (more) systhread_cond_signal(s->cond);
    return taken;
}

void multigraph_scheduler_release(t_multigraph_scheduler *s, t_multinode *node)
{
    if (!s || !node) return;
    systhread_mutex_lock(s->mutex);
    long woken = 0;
    each_edge(node->outputs, node->numoutputs, [&](t_multiedge *e) {
        if (done_of(e->dst).fetch_add(1) + 1 == e->dst->numincoming) {
            s->ready++;
            woken++;
        }
    });
    done_of(node).store(0);
    bool finished = false;
    if (s->ready == 0 && (!s->pending || linklist_getsize(s->pending) == 0)) {
        s->ready = -1;
        finished = true;
    }
    systhread_mutex_unlock(s->mutex);
    if (finished || woken > 1)
        systhread_cond_broadcast(s->cond);
    else if (woken)
        systhread_cond_signal(s->cond);
}

void multigraph_scheduler_complete(t_multigraph_scheduler *s)
{
    if (!s) return;
    systhread_mutex_lock(s->mutex);
    linklist *t = s->pending;
    s->pending = s->done;
    s->done = t ? t : ref_list();
    s->ready = initial_ready(s);
    systhread_mutex_unlock(s->mutex);
}

// ---- the parallel iterator ----------------------------------------------------------

namespace {

void iterator_worker(t_sysparallel_worker *w)
{
    auto *it = static_cast<t_multigraph_parallel_iterator *>(w->data);
    while (t_multinode *node = multigraph_scheduler_acquire(it->scheduler)) {
        it->fn(w, node, it->userdata);
        multigraph_scheduler_release(it->scheduler, node);
    }
}

}  // namespace

t_multigraph_parallel_iterator *multigraph_parallel_iterator_new(t_multigraph_scheduler *s, void *userdata,
                                                                 multigraph_iterator_fn fn, long workers,
                                                                 long priorityflags)
{
    if (!fn) return nullptr;
    auto *it = static_cast<t_multigraph_parallel_iterator *>(
        sysmem_newptrclear(static_cast<long>(sizeof(t_multigraph_parallel_iterator))));
    if (!it) return nullptr;
    it->task = sysparallel_task_new(it, reinterpret_cast<method>(iterator_worker), workers);
    if (!it->task) {
        sysmem_freeptr(it);
        return nullptr;
    }
    it->task->priority = static_cast<char>(priorityflags);
    it->scheduler = s;
    it->userdata = userdata ? userdata : it;
    it->fn = fn;
    return it;
}

void multigraph_parallel_iterator_scheduler(t_multigraph_parallel_iterator *it, t_multigraph_scheduler *s)
{
    if (it) it->scheduler = s;
}

void multigraph_parallel_iterator_data(t_multigraph_parallel_iterator *it, void *userdata)
{
    if (it) it->userdata = userdata ? userdata : it;
}

long multigraph_parallel_iterator_execute(t_multigraph_parallel_iterator *it)
{
    if (!it || !it->scheduler) return -1;
    t_multigraph_scheduler *s = it->scheduler;
    systhread_mutex_lock(s->mutex);
    const bool nothing = s->ready <= 0 && (!s->pending || linklist_getsize(s->pending) == 0);
    systhread_mutex_unlock(s->mutex);
    if (nothing) return 0;
    it->task->runflags = 0;
    s->active = static_cast<long>(it->task->workercount);
    return sysparallel_task_execute(it->task);
}

void multigraph_parallel_iterator_free(t_multigraph_parallel_iterator *it)
{
    if (!it) return;
    if (it->task) object_free(it->task);
    sysmem_freeptr(it);
}
