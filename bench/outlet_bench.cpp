// Delivery speed: messages sent through a chain of 1,000 objects of a small class
// that adds 0 and sends the result on (a typed int outlet to an int method, the same
// with float, and three-atom lists to a list method). Reports nanoseconds per hop and
// allocations per message, counted by this program's own malloc family, which every
// allocation of the process (the kernel's included) goes through.
//
// 10 million messages per case by default; RUV_OUTLET_BENCH_MESSAGES sets another count.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <new>
#include <thread>
#include <vector>

#include "bench/support/alloc_count.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/msgdebug.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"

namespace {

using ruvbench::g_allocations;

// Objects in the chain: 1,000, or RUV_OUTLET_BENCH_HOPS.
long hops()
{
    static const long n = [] {
        const char *s = std::getenv("RUV_OUTLET_BENCH_HOPS");
        const long v = s ? std::atol(s) : 0;
        return v > 0 ? v : 1000L;
    }();
    return n;
}
const long kHops = hops();

template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

struct Add0 {
    object ob;
    outlet *out;
};

void add0_int(Add0 *x, atom_long n)
{
    outlet_int(x->out, n + 0);
}

void add0_float(Add0 *x, double f)
{
    outlet_float(x->out, f + 0.0);
}

void add0_list(Add0 *x, symbol *s, long argc, atom *argv)
{
    atom out[3];
    const long n = argc < 3 ? argc : 3;
    for (long i = 0; i < n; ++i) {
        out[i] = argv[i];
        if (out[i].type == atomtype_long) out[i].value.v_long += 0;
    }
    outlet_list(x->out, s, n, out);
}

void *add0_new()
{
    return nullptr;
}

ruvclass *add0_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("outlet_bench_add0", as_method(add0_new), nullptr, sizeof(Add0), nullptr, 0);
        class_addmethod(k, as_method(add0_int), "int", atomtype_long, 0);
        class_addmethod(k, as_method(add0_float), "float", atomtype_float, 0);
        class_addmethod(k, as_method(add0_list), "list", atomtype_gimme, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A sending outlet and kHops objects, each outlet of `type` connected to the next.
class Chain {
public:
    explicit Chain(const char *type)
    {
        head_ = outlet_new(nullptr, type);
        outlet *prev = head_;
        for (long i = 0; i < kHops; ++i) {
            auto *x = static_cast<Add0 *>(object_alloc(add0_class()));
            x->out = outlet_new(x, type);
            outlet_add(prev, x);
            prev = x->out;
            objects_.push_back(x);
        }
    }
    ~Chain()
    {
        object_free(head_);
        for (Add0 *x : objects_) object_free(x);
    }
    Chain(const Chain &) = delete;
    Chain &operator=(const Chain &) = delete;
    outlet *head() const { return head_; }

private:
    outlet *head_;
    std::vector<Add0 *> objects_;
};

// Thread CPU time, so that a loaded machine's waiting does not count.
double cpu_ns()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

int64_t messages()
{
    if (const char *s = std::getenv("RUV_OUTLET_BENCH_MESSAGES")) {
        const long long n = std::atoll(s);
        if (n > 0) return n;
    }
    return 10'000'000;
}

template <typename Send>
void run(benchmark::State &state, const char *type, Send send)
{
    const uint64_t unbuilt = g_allocations.load(std::memory_order_relaxed);
    Chain chain(type);
    // Shows that the counting sees the kernel's allocations: making the chain allocates.
    state.counters["allocs_to_build"] =
        static_cast<double>(g_allocations.load(std::memory_order_relaxed) - unbuilt);
    send(chain.head(), 0);  // the thread's first send makes its delivery state
    const uint64_t before = g_allocations.load(std::memory_order_relaxed);
    const double start = cpu_ns();
    int64_t i = 0;
    for (auto _ : state) {
        send(chain.head(), i);
        ++i;
    }
    const double ns = cpu_ns() - start;
    const uint64_t allocations = g_allocations.load(std::memory_order_relaxed) - before;
    state.counters["ns_per_hop"] = ns / (static_cast<double>(i) * kHops);
    state.counters["allocs_per_msg"] = static_cast<double>(allocations) / static_cast<double>(i);
    state.SetItemsProcessed(i * kHops);
}

void BM_ChainInt(benchmark::State &state)
{
    run(state, "int", [](outlet *o, int64_t i) { outlet_int(o, i); });
}

void BM_ChainFloat(benchmark::State &state)
{
    run(state, "float", [](outlet *o, int64_t i) { outlet_float(o, static_cast<double>(i)); });
}

void BM_ChainList(benchmark::State &state)
{
    run(state, "list", [](outlet *o, int64_t i) {
        atom a[3];
        atom_setlong(&a[0], i);
        atom_setlong(&a[1], 1);
        atom_setlong(&a[2], 2);
        static symbol *const s_list = gensym("list");
        outlet_list(o, s_list, 3, a);
    });
}

// With the message debugger tracing and no client watching: each hop pushes a node
// with a copy of its atom, records the receiver and pops the node again.
void BM_ChainIntTraced(benchmark::State &state)
{
    trace_enable(1);
    run(state, "int", [](outlet *o, int64_t i) { outlet_int(o, i); });
    trace_enable(0);
    state.counters["allocs_per_hop"] = state.counters["allocs_per_msg"] / static_cast<double>(kHops);
}

// One message sent from outside any send, as a timed event or another thread sends
// it: each pays the outermost send's entry and exit. To one receiver (the outlet's
// single-connection cache) and to two (the walk over the outlet's connections); the
// receivers only count.
struct Counter {
    object ob;
    int64_t heard;
};

void counter_int(Counter *x, atom_long n)
{
    x->heard += n;
}

ruvclass *counter_class()
{
    static ruvclass *c = [] {
        ruvclass *k =
            class_new("outlet_bench_counter", as_method(add0_new), nullptr, sizeof(Counter), nullptr, 0);
        class_addmethod(k, as_method(counter_int), "int", atomtype_long, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

void BM_OutermostSend(benchmark::State &state)
{
    outlet *out = outlet_new(nullptr, "int");
    std::vector<Counter *> receivers;
    for (int64_t r = 0; r < state.range(0); ++r) {
        receivers.push_back(static_cast<Counter *>(object_alloc(counter_class())));
        receivers.back()->heard = 0;
        outlet_add(out, receivers.back());
    }
    outlet_int(out, 0);
    const double start = cpu_ns();
    int64_t i = 0;
    for (auto _ : state) {
        outlet_int(out, i);
        ++i;
    }
    const double ns = cpu_ns() - start;
    state.counters["ns_per_send"] = ns / static_cast<double>(i);
    benchmark::DoNotOptimize(receivers.front()->heard);
    object_free(out);
    for (Counter *x : receivers) object_free(x);
}

// A connection made and removed from outside any send, with that many other threads
// sending all the while through an outlet of their own: what a removal costs, with
// the freeing of its record.
void BM_ConnectRemove(benchmark::State &state)
{
    outlet *out = outlet_new(nullptr, "int");
    auto *receiver = static_cast<Counter *>(object_alloc(counter_class()));
    receiver->heard = 0;
    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
    std::vector<outlet *> own;
    std::vector<Counter *> theirs;
    for (int64_t t = 0; t < state.range(0); ++t) {
        own.push_back(outlet_new(nullptr, "int"));
        theirs.push_back(static_cast<Counter *>(object_alloc(counter_class())));
        theirs.back()->heard = 0;
        outlet_add(own.back(), theirs.back());
        senders.emplace_back([&stop, o = own.back()] {
            for (int64_t n = 0; !stop.load(std::memory_order_relaxed); ++n) outlet_int(o, n);
        });
    }
    const double start = cpu_ns();
    int64_t i = 0;
    for (auto _ : state) {
        outlet_add(out, receiver);
        outlet_rm(out, receiver);
        ++i;
    }
    const double ns = cpu_ns() - start;
    stop.store(true);
    for (std::thread &t : senders) t.join();
    state.counters["ns_per_connect_remove"] = ns / static_cast<double>(i);
    object_free(out);
    object_free(receiver);
    for (outlet *o : own) object_free(o);
    for (Counter *x : theirs) object_free(x);
}

// For scale: the same depth of plain indirect calls, each node calling the next
// through a function pointer, with no outlet in between.
struct Bare {
    void (*fn)(const Bare *, int64_t);
    const Bare *next;
};

__attribute__((noinline)) void bare_hop(const Bare *x, int64_t n)
{
    if (x->next) x->next->fn(x->next, n + 0);
    benchmark::DoNotOptimize(n);
}

void BM_BareIndirectChain(benchmark::State &state)
{
    std::vector<Bare> nodes(kHops);
    for (long i = 0; i < kHops; ++i) nodes[i] = {bare_hop, i + 1 < kHops ? &nodes[i + 1] : nullptr};
    const double start = cpu_ns();
    int64_t i = 0;
    for (auto _ : state) {
        nodes[0].fn(&nodes[0], i);
        ++i;
    }
    const double ns = cpu_ns() - start;
    state.counters["ns_per_hop"] = ns / (static_cast<double>(i) * kHops);
}

}  // namespace

BENCHMARK(BM_BareIndirectChain)->Iterations(messages())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainInt)->Iterations(messages())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainFloat)->Iterations(messages())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainList)->Iterations(messages())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutermostSend)->Arg(1)->Arg(2)->Iterations(messages() * 10);
BENCHMARK(BM_ConnectRemove)->Arg(0)->Arg(2)->Iterations(messages() / 10 > 0 ? messages() / 10 : 1);
BENCHMARK(BM_ChainIntTraced)
    ->Iterations(messages() / 100 > 0 ? messages() / 100 : 1)
    ->Unit(benchmark::kMillisecond);
