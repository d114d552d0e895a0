// Speed of the built-in objects: nanoseconds per hop down a chain of 1,000 "+ 0"
// operators joined by connections and fed a million integers, and deliveries per second of a send to a name
// with 100 receivers.
#include <benchmark/benchmark.h>

#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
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
    state.counters["time_per_hop"] = benchmark::Counter(static_cast<double>(state.iterations()) *
                                                            static_cast<double>(hops),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    object_free(feeder);
    for (object *x : chain) object_free(x);
    object_free(sink);
}
BENCHMARK(BM_OperatorChain)->Arg(1000)->Iterations(1000000)->Unit(benchmark::kMillisecond);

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
    state.counters["deliveries_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(receivers), benchmark::Counter::kIsRate);
    for (object *r : rs) object_free(r);
    object_free(send);
    object_free(sink);
}
BENCHMARK(BM_SendToReceivers)->Arg(100);

}  // namespace
