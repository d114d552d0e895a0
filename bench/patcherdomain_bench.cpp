// Speed of connecting a chain of boxes in a patcher domain, where every cord is
// mirrored in the domain's graph and checked for a cycle, against the same chain of
// plain boxes: 2,000 boxes, and 4,000 and 8,000 to show how it grows. Prints
// milliseconds per chain; and the growth from 2,000 to 8,000 boxes measured side by
// side, the two sizes in turn, as the ratio of their medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/support/patcher_text.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherdomain.h"
#include "ruv/symbol.h"

namespace {

const char *const kSpace = "benchdomain.dsp";

struct Node {
    object ob;
    void *obex;
    void **inlets;
    void **outlets;
    t_multinode *node;
};

ruvclass *g_node = nullptr;

void *node_new(symbol *, long, atom *)
{
    auto *x = static_cast<Node *>(object_alloc(g_node));
    patcherdomain_makeinlets(&x->ob, 2, &x->inlets, nullptr);
    patcherdomain_makeoutlets(&x->ob, 1, &x->outlets, nullptr);
    x->node = patcherdomain_node_new(&x->ob, gensym("bench"), 2, 1, nullptr);
    return x;
}

void node_free(Node *x)
{
    if (x->node) patcherdomain_node_free(&x->ob, gensym("bench"), x->node);
    patcherdomain_freeinlets(&x->ob, x->inlets);
    patcherdomain_freeoutlets(&x->ob, x->outlets);
}

symbol *node_getdomain(Node *, long, long)
{
    return gensym("bench");
}

t_multinode *node_getmultinode(Node *x, symbol *domain, long, long)
{
    return x->node;
}

t_multigraph *node_getmultigraph(Node *x, symbol *domain)
{
    return patcherdomain_graph(&x->ob, domain);
}

template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

void register_domain()
{
    if (g_node) return;
    jpatcher_api_init();
    g_node = class_new("bnode", M(node_new), M(node_free), sizeof(Node), nullptr, atomtype_gimme, 0);
    class_obexoffset_set(g_node, offsetof(Node, obex));
    class_addmethod(g_node, M(node_getdomain), "patcherdomain_getdomain", atomtype_cant, 0);
    class_addmethod(g_node, M(node_getmultinode), "patcherdomain_getmultinode", atomtype_cant, 0);
    class_addmethod(g_node, M(node_getmultigraph), "patcherdomain_getmultigraph", atomtype_cant, 0);
    class_addmethod(g_node, M(patcherdomain_simple_connectionaccept), "connectionaccept", atomtype_cant, 0);
    class_addmethod(g_node, M(patcherdomain_simple_patchlineupdate), "patchlineupdate", atomtype_cant, 0);
    patcherdomain_class_register(gensym(kSpace), g_node);
    patcherdomain_namespace_init(gensym(kSpace), nullptr);
}

// A patcher of n boxes of the text, in rows, without cords.
jpatcher *boxes(long n, bool domain)
{
    std::string text = std::string("{\"patcher\": {\"fileversion\": 1, \"classnamespace\": \"") +
                       (domain ? kSpace : "box") + "\", \"boxes\": [";
    for (long i = 0; i < n; ++i)
        text += std::string(i ? "," : "") + "{\"box\": {\"ruvclass\": \"newobj\", \"text\": \"" +
                (domain ? "bnode" : "+ 1") + "\", \"patching_rect\": [" + std::to_string(20 + (i % 40) * 70) +
                ", " + std::to_string(20 + (i / 40) * 40) + ", 40, 22]}}";
    text += "]}}";
    return ruvbench::patcher_from_text(text);
}

// The boxes of a patcher in its order.
std::vector<object *> boxes_of(jpatcher *p)
{
    std::vector<object *> list;
    for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(p)); b; b = jbox_get_nextobject(b))
        list.push_back(b);
    return list;
}

// Milliseconds to connect a chain of n new boxes; negative when the patcher was not made.
double chain_ms(long n, bool domain)
{
    jpatcher *p = boxes(n, domain);
    if (!p) return -1;
    const std::vector<object *> list = boxes_of(p);
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 1; i < list.size(); ++i) jpatcher_connectobj(p, list[i - 1], 0, list[i], 0, 0, 0, 0);
    const auto end = std::chrono::steady_clock::now();
    object_free(p);
    return list.size() == static_cast<size_t>(n) ? std::chrono::duration<double, std::milli>(end - start).count()
                                                  : -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The growth from 2,000 to 8,000 boxes measured side by side: each iteration connects
// a chain of each size in turn, so that what the machine does meanwhile (its caches,
// its other tenants) weighs on both alike; the ratio is of the medians.
void BM_ConnectChainGrowth(benchmark::State &state)
{
    register_domain();
    const bool domain = state.range(0) != 0;
    std::vector<double> small, large;
    for (auto _ : state) {
        const double a = chain_ms(2000, domain), b = chain_ms(8000, domain);
        if (a <= 0 || b <= 0) {
            state.SkipWithError("no patcher");
            break;
        }
        small.push_back(a);
        large.push_back(b);
    }
    state.SetLabel(domain ? "domain" : "plain");
    state.counters["ms_2000"] = median(small);
    state.counters["ms_8000"] = median(large);
    state.counters["ratio"] = median(large) / median(small);
}
BENCHMARK(BM_ConnectChainGrowth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_ConnectChain(benchmark::State &state)
{
    register_domain();
    const long n = state.range(0);
    const bool domain = state.range(1) != 0;
    long cords = 0;
    for (auto _ : state) {
        state.PauseTiming();
        jpatcher *p = boxes(n, domain);
        const std::vector<object *> list = boxes_of(p);
        if (!p) state.SkipWithError("no patcher");
        if (list.size() < 2) state.SkipWithError("no boxes");
        state.ResumeTiming();
        for (size_t i = 1; i < list.size(); ++i) jpatcher_connectobj(p, list[i - 1], 0, list[i], 0, 0, 0, 0);
        state.PauseTiming();
        cords = 0;
        for (object *l = jpatcher_get_firstline(reinterpret_cast<object *>(p)); l;
             l = jpatchline_get_nextline(l))
            ++cords;
        object_free(p);
        state.ResumeTiming();
    }
    state.SetLabel(domain ? "domain" : "plain");
    state.counters["cords"] = static_cast<double>(cords);
    state.counters["ms_per_chain"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConnectChain)
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({4000, 0})
    ->Args({4000, 1})
    ->Args({8000, 0})
    ->Args({8000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
