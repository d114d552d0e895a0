// Speed of the built-in objects: nanoseconds per hop down a chain of 1,000 "+ 0"
// operators fed a million integers, joined by plain connections and as object boxes of
// a patcher joined by patch cords; a chain of 500 beside a bare C++ chain of function
// calls doing the same add and forward; and deliveries per second of a send to a name
// with 100 receivers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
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

// hops "+ 0" operators joined by plain connections, fed by an int outlet and heard
// by a counting sink.
class OperatorChain {
public:
    explicit OperatorChain(long hops)
    {
        internals_initclass();
        obj2_init();
        for (long i = 0; i < hops; ++i) chain_.push_back(make("+", {long_atom(0)}));
        for (long i = 0; i + 1 < hops; ++i) outlet_add(outlet_nth(chain_[i], 0), chain_[i + 1]);
        outlet_add(outlet_nth(chain_.back(), 0), sink_);
        feed_ = outlet_new(feeder_, "int");
        outlet_add(feed_, chain_.front());
    }
    ~OperatorChain()
    {
        object_free(feeder_);
        for (object *x : chain_) object_free(x);
        object_free(sink_);
    }
    OperatorChain(const OperatorChain &) = delete;
    OperatorChain &operator=(const OperatorChain &) = delete;
    outlet *feed() const { return feed_; }
    const Sink &sink() const { return *sink_; }

private:
    std::vector<object *> chain_;
    Sink *sink_ = static_cast<Sink *>(object_alloc(sink_class()));
    object *feeder_ = static_cast<object *>(object_alloc(sink_class()));
    outlet *feed_ = nullptr;
};

void BM_OperatorChain(benchmark::State &state)
{
    const long hops = state.range(0);
    OperatorChain chain(hops);
    atom_long n = 0;
    for (auto _ : state) outlet_int(chain.feed(), n++);
    if (chain.sink().count != static_cast<int64_t>(state.iterations()) || chain.sink().last != n - 1)
        state.SkipWithError("the chain lost messages");
    // An inverted rate: seconds per hop, shown with its prefix (7.3ns).
    state.counters["time_per_hop"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(hops),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OperatorChain)->Arg(1000)->Iterations(1000000)->Unit(benchmark::kMillisecond);

// For scale, the least a hop can cost in plain C++: an object holding its right
// operand, an add, and a linked list of connections each calling its receiver through
// a function pointer, recursing down the chain as outlets do.
struct BareConnection {
    void (*receive)(void *to, atom_long n);
    void *to;
    BareConnection *next;
};

struct BareAdd {
    atom_long left, right;
    BareConnection *outlet;
};

__attribute__((noinline)) void bare_add_int(void *to, atom_long n)
{
    auto *x = static_cast<BareAdd *>(to);
    x->left = n;
    const atom_long sum = n + x->right;
    for (BareConnection *c = x->outlet; c; c = c->next) c->receive(c->to, sum);
}

__attribute__((noinline)) void bare_sink_int(void *to, atom_long n)
{
    sink_int(static_cast<Sink *>(to), n);
}

double thread_cpu_ns()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The chain of "+ 0" operators beside the bare chain of the same length, run in
// alternating rounds so that both see the same machine: nanoseconds per hop of each
// (thread CPU time) and "over_bare", their ratio (the goal is at most 1.1).
void BM_OperatorChainBesideBare(benchmark::State &state)
{
    const long hops = state.range(0);
    OperatorChain chain(hops);
    outlet *feed = chain.feed();

    Sink bare_sink{};
    std::vector<BareAdd> adds(static_cast<size_t>(hops));
    std::vector<BareConnection> cords(static_cast<size_t>(hops));
    for (long i = 0; i < hops; ++i) {
        const bool last = i + 1 == hops;
        cords[i] = {last ? bare_sink_int : bare_add_int,
                    last ? static_cast<void *>(&bare_sink) : &adds[i + 1], nullptr};
        adds[i] = {0, 0, &cords[i]};
    }
    BareConnection bare_feed{bare_add_int, &adds[0], nullptr};

    constexpr int64_t kRound = 1000;
    double chain_ns = 0, bare_ns = 0;
    int64_t sent = 0;
    atom_long n = 0;
    for (auto _ : state) {
        double t = thread_cpu_ns();
        for (int64_t i = 0; i < kRound; ++i) outlet_int(feed, n + i);
        chain_ns += thread_cpu_ns() - t;
        t = thread_cpu_ns();
        for (int64_t i = 0; i < kRound; ++i) bare_feed.receive(bare_feed.to, n + i);
        bare_ns += thread_cpu_ns() - t;
        n += kRound;
        sent += kRound;
    }
    if (chain.sink().count != sent || bare_sink.count != sent || chain.sink().last != n - 1 ||
        bare_sink.last != n - 1)
        state.SkipWithError("a chain lost messages");
    const double hop_count = static_cast<double>(sent) * static_cast<double>(hops);
    state.counters["ns_per_hop"] = chain_ns / hop_count;
    state.counters["bare_ns_per_hop"] = bare_ns / hop_count;
    state.counters["over_bare"] = bare_ns > 0 ? chain_ns / bare_ns : 0;
    state.counters["hops"] = hop_count;
}
// 500 operators and 20 rounds of 1,000 integers: 10 million hops each way.
BENCHMARK(BM_OperatorChainBesideBare)->Arg(500)->Iterations(20)->Unit(benchmark::kMillisecond);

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
