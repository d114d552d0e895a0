// Speed of the time bases and the small control objects: clocks per second scheduled
// on a "pass" setclock and fired by one number, beside the same clocks on a scheduler;
// messages per second through bangbang 40 and change, beside trigger with as many
// outlets.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"

namespace {

// Sets 10,000 clocks per iteration and fires them in one step, once through a setclock object and
// once through a scheduler, then sends integers into message objects whose outlets all end in one
// counting sink. Both clock benchmarks share the callback, the due times and a base that grows by
// 1,000 per iteration, and both check that no firing was lost. The message benchmarks differ only
// in the class, arguments and numbers they hand to run_messages.
constexpr long kClocks = 10000;

// The object header comes first, so that a pointer to a Sink is also a pointer to its object. Both
// message handlers add to the same count.
struct Sink {
    object ob;
    int64_t count;
};

void sink_bang(Sink *x)
{
    ++x->count;
}

// The number is ignored, but the parameter has to be there to match the atomtype_long under which
// the method is registered.
void sink_int(Sink *x, atom_long)
{
    ++x->count;
}

// The cast goes through void (*)(void), the neutral function type that compilers accept without a
// mismatch warning. Nothing checks the signature after that, so the caller of the method must pass
// what fn really takes.
template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The class is built and registered on the first call, and later calls return the same pointer.
// Instances are made directly with object_alloc.
ruvclass *sink_class()
{
    static ruvclass *c = [] {
        ruvclass *r = class_new("small_control_bench_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(r, as_method(sink_bang), "bang", 0);
        class_addmethod(r, as_method(sink_int), "int", atomtype_long, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    return c;
}

void count_fire(int64_t *count)
{
    ++*count;
}

// The clocks keep the address of count, so it must outlive them. The caller releases them with
// free_clocks.
std::vector<ruv_clock *> make_clocks(int64_t *count)
{
    std::vector<ruv_clock *> clocks;
    for (long i = 0; i < kClocks; ++i) clocks.push_back(clock_new(count, as_method(count_fire)));
    return clocks;
}

void free_clocks(std::vector<ruv_clock *> &clocks)
{
    for (ruv_clock *c : clocks) clock_free(c);
}

// Due times spread over 0..999 in an order that is not sorted.
double delay_of(long i)
{
    // 7919 and 1000 share no factor, so any 1,000 successive values of i give each delay once: 1
    // gives 919, 2 gives 838, 3 gives 757. No delay reaches 1,000, so a step of 1,000 makes every
    // clock due.
    return static_cast<double>((i * 7919) % 1000);
}

void BM_SetclockPassFiresClocks(benchmark::State &state)
{
    internals_initclass();
    auto *creator = static_cast<object *>(gensym("#N")->thing);
    atom args[2];
    atom_setsym(args, gensym("small_control_bench_clock"));
    atom_setsym(args + 1, gensym("pass"));
    // The object bound to #N creates the setclock: the selector is the class, and the two atoms
    // are its arguments.
    auto *sc = static_cast<object *>(typedmess(creator, gensym("setclock"), 2, args));
    int64_t count = 0;
    std::vector<ruv_clock *> clocks = make_clocks(&count);
    double base = 0;
    for (auto _ : state) {
        // Delays count from the time reached by the previous float. In the second pass a delay of
        // 919 falls due at 1,919, and the float 2,000 fires it.
        for (long i = 0; i < kClocks; ++i) setclock_fdelay(sc, clocks[i], delay_of(i));
        base += 1000;
        atom a;
        atom_setfloat(&a, base);
        typedmess(sc, gensym("float"), 1, &a);
    }
    // Each clock must fire once per pass, so three iterations have to give 30,000.
    if (count != static_cast<int64_t>(state.iterations()) * kClocks) state.SkipWithError("clocks lost");
    state.SetItemsProcessed(state.iterations() * kClocks);
    free_clocks(clocks);
    object_free(sc);
}

void BM_SchedulerFiresClocks(benchmark::State &state)
{
    scheduler *s = scheduler_new();
    scheduler_is_run_by_pluginterface(s);
    scheduler *before = scheduler_set(s);
    int64_t count = 0;
    std::vector<ruv_clock *> clocks;
    for (long i = 0; i < kClocks; ++i)
        clocks.push_back(clock_new_withscheduler(&count, as_method(count_fire), s));
    int64_t old = 0;
    // The limit on events per poll is lifted to 10,001, just above the number of clocks, so that
    // one scheduler_run can fire them all. The old limit is kept and put back after the loop.
    sched_setpollthrottle(kClocks + 1, &old);
    double base = 0;
    for (auto _ : state) {
        for (long i = 0; i < kClocks; ++i) clock_fdelay(clocks[i], delay_of(i));
        base += 1000;
        scheduler_run(s, base);
    }
    sched_setpollthrottle(old, nullptr);
    if (count != static_cast<int64_t>(state.iterations()) * kClocks) state.SkipWithError("clocks lost");
    state.SetItemsProcessed(state.iterations() * kClocks);
    free_clocks(clocks);
    // If the global scheduler was current before, null is passed instead of its pointer. The
    // switch comes before object_free, so that the freed scheduler is not left as the current one.
    scheduler_set(before == scheduler_getglobal() ? nullptr : before);
    object_free(s);
}

// Messages per second into the object, every outlet connected to a counting sink.
void run_messages(benchmark::State &state, const char *classname, std::vector<atom> args, bool changing)
{
    internals_initclass();
    auto *x = static_cast<object *>(
        object_new_typed(gensym("box"), gensym(classname), static_cast<long>(args.size()), args.data()));
    auto *sink = static_cast<Sink *>(object_alloc(sink_class()));
    for (long i = 0; i < outlet_count(x); ++i) outlet_add(outlet_nth(x, i), sink);
    // This second instance serves only as the owner of an outlet, through which x gets its numbers
    // as it would from a connected object.
    auto *feeder = static_cast<object *>(object_alloc(sink_class()));
    outlet *in = outlet_new(feeder, nullptr);
    outlet_add(in, x);
    atom_long n = 0;
    for (auto _ : state) outlet_int(in, changing ? ++n : 1);
    // Counts messages going in, not deliveries: a message that leaves through 40 outlets is still
    // one item.
    state.SetItemsProcessed(state.iterations());
    benchmark::DoNotOptimize(sink->count);
    object_free(x);
    object_free(feeder);
    object_free(sink);
}

// Gives one symbol per outlet, so 3 and "i" stand for the arguments i i i.
std::vector<atom> trigger_args(int outlets, const char *kind)
{
    std::vector<atom> args(static_cast<size_t>(outlets));
    for (atom &a : args) atom_setsym(&a, gensym(kind));
    return args;
}

void BM_Bangbang40(benchmark::State &state)
{
    atom a;
    atom_setlong(&a, 40);
    run_messages(state, "bangbang", {a}, false);
}

void BM_Trigger40Bangs(benchmark::State &state)
{
    run_messages(state, "trigger", trigger_args(40, "b"), false);
}

// Every number differs from the one before, so change sends each one on.
void BM_Change(benchmark::State &state)
{
    run_messages(state, "change", {}, true);
}

void BM_Trigger3Ints(benchmark::State &state)
{
    run_messages(state, "trigger", trigger_args(3, "i"), true);
}

}  // namespace

// No unit is set, so times appear in nanoseconds; the rates per second come from
// SetItemsProcessed.
BENCHMARK(BM_SetclockPassFiresClocks);
BENCHMARK(BM_SchedulerFiresClocks);
BENCHMARK(BM_Bangbang40);
BENCHMARK(BM_Trigger40Bangs);
BENCHMARK(BM_Change);
BENCHMARK(BM_Trigger3Ints);
