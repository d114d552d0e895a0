// Speed of the built-in objects: nanoseconds per hop down a chain of 1,000 "+ 0"
// operators fed a million integers, joined by plain connections and as object boxes of
// a patcher joined by patch cords; and deliveries per second of a send to a name with
// 100 receivers.
#include <benchmark/benchmark.h>

#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace {

struct Sink {
    object ob;
    int64_t count;
    atom_long last;
};

void sink_int(Sink *x, atom_long n)
{
    ++x->count;
    x->last = n;
}

ruvclass *sink_class()
{
    static ruvclass *c = [] {
        ruvclass *r = class_new("builtins_bench_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(r, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(sink_int)), "int",
                        atomtype_long, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    return c;
}

object *make(const char *classname, std::vector<atom> args)
{
    return static_cast<object *>(
        object_new_typed(gensym("box"), gensym(classname), static_cast<long>(args.size()), args.data()));
}

atom long_atom(atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    return a;
}

void BM_OperatorChain(benchmark::State &state)
{
    internals_initclass();
    obj2_init();
    const long hops = state.range(0);
    std::vector<object *> chain;
    for (long i = 0; i < hops; ++i) chain.push_back(make("+", {long_atom(0)}));
    for (long i = 0; i + 1 < hops; ++i) outlet_add(outlet_nth(chain[i], 0), chain[i + 1]);
    auto *sink = static_cast<Sink *>(object_alloc(sink_class()));
    outlet_add(outlet_nth(chain.back(), 0), sink);
    auto *feeder = static_cast<object *>(object_alloc(sink_class()));
    outlet *feed = outlet_new(feeder, "int");
    outlet_add(feed, chain.front());
    atom_long n = 0;
    for (auto _ : state) outlet_int(feed, n++);
    if (sink->count != static_cast<int64_t>(state.iterations()) || sink->last != n - 1)
        state.SkipWithError("the chain lost messages");
    // An inverted rate: seconds per hop, shown with its prefix (7.3ns).
    state.counters["time_per_hop"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(hops),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    object_free(feeder);
    for (object *x : chain) object_free(x);
    object_free(sink);
}
BENCHMARK(BM_OperatorChain)->Arg(1000)->Iterations(1000000)->Unit(benchmark::kMillisecond);

// The same chain as object boxes of a patcher joined by patch cords, made from box
// dictionaries as a document's boxes are.
object *make_box(jpatcher *p, const char *json)
{
    jsonreader *r = jsonreader_new();
    atom parsed{};
    long err = jsonreader_parse(r, json, &parsed);
    object_free(r);
    if (err || parsed.type != atomtype_obj) return nullptr;
    atom result{};
    err = jpatcher_newobject(p, nullptr, 1, &parsed, &result);
    object_free(atom_getobj(&parsed));
    return err ? nullptr : static_cast<object *>(atom_getobj(&result));
}

void BM_PatcherChain(benchmark::State &state)
{
    internals_initclass();
    jpatcher_api_init();
    jnewobj_initclass();
    const long hops = state.range(0);
    auto *p = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    std::vector<object *> boxes;
    for (long i = 0; i < hops; ++i) {
        boxes.push_back(make_box(
            p, R"({"box": {"ruvclass": "newobj", "text": "+ 0", "patching_rect": [0, 0, 40, 22]}})"));
        if (!boxes.back()) {
            state.SkipWithError("an object box could not be made");
            object_free(p);
            return;
        }
        if (i > 0 && !jpatcher_doconnectobj(p, boxes[i - 1], 0, boxes[i], 0)) {
            state.SkipWithError("a patch cord could not be made");
            object_free(p);
            return;
        }
    }
    auto *sink = static_cast<Sink *>(object_alloc(sink_class()));
    outlet_add(outlet_nth(jbox_get_object(boxes.back()), 0), sink);
    object *first = jbox_get_object(boxes.front());
    atom a;
    atom_long n = 0;
    for (auto _ : state) {
        atom_setlong(&a, n++);
        typedmess(first, gensym("int"), 1, &a);
    }
    if (sink->count != static_cast<int64_t>(state.iterations()) || sink->last != n - 1)
        state.SkipWithError("the chain lost messages");
    state.counters["time_per_hop"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(hops),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    outlet_rm(outlet_nth(jbox_get_object(boxes.back()), 0), sink);
    object_free(p);
    object_free(sink);
}
BENCHMARK(BM_PatcherChain)->Arg(1000)->Iterations(1000000)->Unit(benchmark::kMillisecond);

void BM_SendToReceivers(benchmark::State &state)
{
    internals_initclass();
    const long receivers = state.range(0);
    atom name;
    atom_setsym(&name, gensym("builtins_bench_bus"));
    object *send = make("send", {name});
    auto *sink = static_cast<Sink *>(object_alloc(sink_class()));
    std::vector<object *> rs;
    for (long i = 0; i < receivers; ++i) {
        rs.push_back(make("receive", {name}));
        outlet_add(outlet_nth(rs.back(), 0), sink);
    }
    atom one = long_atom(1);
    for (auto _ : state) typedmess(send, gensym("int"), 1, &one);
    if (sink->count != static_cast<int64_t>(state.iterations()) * receivers)
        state.SkipWithError("deliveries were lost");
    state.counters["deliveries_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(receivers),
                           benchmark::Counter::kIsRate);
    for (object *r : rs) object_free(r);
    object_free(send);
    object_free(sink);
}
BENCHMARK(BM_SendToReceivers)->Arg(100);

}  // namespace
