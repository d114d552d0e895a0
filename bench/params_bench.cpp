// Speed of the parameter system: milliseconds to register 1,000 and 2,000 objects all
// named "gain" (each made unique), milliseconds to gather and swap 2,000 parameters in
// the hub, nanoseconds per value set without notification on a numbered parameter,
// milliseconds to fill and to restore the values dictionary of 2,000 parameters
// (goal under 10 ms each), and microseconds per "tick" while 500 parameters ramp
// (goal under 50 µs median).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/patcher.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "valued_class.h"

namespace {

using bench_valued::Valued;

// Fills patchers with parameter-enabled boxes and times the hub that serves them. setup has to run
// before a Patch is filled, because the box text uses the class name registered here. Patch makes
// the boxes and names their objects, and Numbered adds a scheduler and parameter settings on top.
// The value, dictionary and tick benchmarks send the hub "gather" and then "swap" before their
// timed loops, so that they work on numbered parameters.
void setup()
{
    jpatcher_api_init();
    jnewobj_initclass();
    bench_valued::register_valued("pbenchval");
}

// Only the patcher is freed. owners lists the objects inside its boxes, so those pointers must not
// be used once the Patch is gone.
struct Patch {
    jpatcher *patcher = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    std::vector<object *> owners;
    ~Patch() { object_free(patcher); }

    void add(long n)
    {
        for (long i = 0; i < n; ++i) {
            char id[32];
            // Ids continue from the boxes already made, so a second add does not repeat them:
            // after add(8) the next id is obj-9.
            std::snprintf(id, sizeof id, "obj-%zu", owners.size() + 1);
            dictionary *b = dictionary_new();
            dictionary_appendsym(b, gensym("ruvclass"), gensym("newobj"));
            dictionary_appendsym(b, gensym("text"), gensym("pbenchval @parameter_enable 1"));
            dictionary_appendsym(b, gensym("id"), gensym(id));
            dictionary *entry = dictionary_new();
            dictionary_appenddictionary(entry, gensym("box"), reinterpret_cast<object *>(b));
            atom a, result{};
            atom_setobj(&a, entry);
            jpatcher_newobject(patcher, nullptr, 1, &a, &result);
            object_free(entry);
            // A box that could not be made is skipped, so owners can end up shorter than the
            // number asked for.
            if (auto *box = static_cast<object *>(atom_getobj(&result))) owners.push_back(jbox_get_object(box));
        }
    }
    void name_all(const char *name)
    {
        for (object *o : owners) object_attr_setsym(o, gensym("_parameter_longname"), gensym(name));
    }
    object *hub() { return parameter_get_hub_for_patcher(reinterpret_cast<object *>(patcher), 0); }
};

void BM_RegisterGain(benchmark::State &state)
{
    setup();
    for (auto _ : state) {
        // Building and deleting the patcher happen with the clock stopped, so only the renaming is
        // measured. The Patch is on the heap so that its deletion can be placed inside the paused
        // stretch.
        state.PauseTiming();
        auto *p = new Patch();
        p->add(state.range(0));
        state.ResumeTiming();
        p->name_all("gain");
        state.PauseTiming();
        delete p;
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(state.range(0));
}
// The count is fixed because the untimed building is far from free: left to choose, the library
// would add iterations until the timed part alone was long enough.
BENCHMARK(BM_RegisterGain)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GatherAndSwap(benchmark::State &state)
{
    setup();
    Patch p;
    p.add(state.range(0));
    p.name_all("gain");
    object *hub = p.hub();
    for (auto _ : state) {
        // Nothing is renamed between iterations, so rounds after the first gather the same set of
        // parameters again.
        object_method(hub, gensym("gather"), reinterpret_cast<void *>(0));
        object_method(hub, gensym("swap"));
    }
}
BENCHMARK(BM_GatherAndSwap)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ValueSetQuiet(benchmark::State &state)
{
    setup();
    Patch p;
    p.add(8);
    p.name_all("level");
    object *hub = p.hub();
    object_method(hub, gensym("gather"), reinterpret_cast<void *>(0));
    object_method(hub, gensym("swap"));
    object *owner = p.owners[3];
    double v = 0;
    for (auto _ : state) {
        // v runs 1, 2, up to 100, then 0 and 1 again, so no call sets the value that the call
        // before it set.
        v = v >= 100 ? 0 : v + 1;
        double value = v, distance = 0;
        benchmark::DoNotOptimize(object_parameter_value_set(owner, 4, &distance, &value, 1));
    }
}
BENCHMARK(BM_ValueSetQuiet)->Repetitions(5)->ReportAggregatesOnly(true);

// The function type is built from the arguments as written at the call, so they must match the
// method's real parameters exactly: 1.0 passes a double, where a plain 1 would pass an int. The
// selector is looked up on each call, which is part of the measured time.
template <class R, class... A>
R call(object *x, const char *selector, A... a)
{
    method m = object_getmethod(x, gensym(selector));
    return reinterpret_cast<R (*)(object *, A...)>(m)(x, a...);
}

// n numbered Float parameters in 0 to 1 with no speed limit, on a scheduler whose
// time the benchmark sets.
struct Numbered {
    // Freed after the patcher, whose parameters keep clocks on it.
    struct Clock {
        scheduler *s = scheduler_new();
        ~Clock() { object_free(s); }
    } clock;
    // Declared after clock because members are destroyed in reverse order; swapping the two would
    // free the scheduler first.
    Patch p;
    explicit Numbered(long n)
    {
        scheduler_is_run_by_pluginterface(clock.s);
        // Stored before add, so the scheduler is already in place when the boxes are made. Clock
        // still does the freeing.
        object_obex_storeflags(p.patcher, gensym("#S"), reinterpret_cast<object *>(clock.s), ELEMENT_PLAIN);
        p.add(n);
        p.name_all("level");
        for (object *o : p.owners) {
            object *param = object_parameter_getparameter(o);
            object_attr_setlong(param, gensym("parameter_type"), 0);
            object_attr_setlong(param, gensym("parameter_invisible"), 0);
            object_attr_setfloat(param, gensym("parameter_speedlim"), 0);
            object_attr_setfloat(param, gensym("parameter_mmax"), 1);
        }
        // Comes after the attribute loop, so the hub gathers parameters that already have their
        // final type and visibility.
        object_method(hub(), gensym("gather"), reinterpret_cast<void *>(0));
        object_method(hub(), gensym("swap"));
    }
    object *hub() { return p.hub(); }
};

void BM_GetValueDictionary(benchmark::State &state)
{
    setup();
    Numbered n(state.range(0));
    for (auto _ : state) {
        // Each iteration fills a new, empty dictionary; making it is timed, freeing it is not.
        dictionary *d = dictionary_new();
        benchmark::DoNotOptimize(call<long>(n.hub(), "getvaluedictionary", d));
        state.PauseTiming();
        object_free(d);
        state.ResumeTiming();
    }
    state.counters["parameters"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_GetValueDictionary)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_SetValueDictionary(benchmark::State &state)
{
    setup();
    Numbered n(state.range(0));
    dictionary *d = dictionary_new();
    // Taken once, before the loop, so each restore writes back values that the parameters already
    // hold.
    call<long>(n.hub(), "getvaluedictionary", d);
    for (auto _ : state) benchmark::DoNotOptimize(call<long>(n.hub(), "setvaluedictionary", d));
    object_free(d);
    state.counters["parameters"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SetValueDictionary)->Arg(2000)->Unit(benchmark::kMillisecond);

// Every parameter ramps towards 1 over a very long time, so that all stay touched
// from tick to tick; each tick is a millisecond later.
void BM_TickRamping(benchmark::State &state)
{
    setup();
    const long count = state.range(0);
    Numbered n(count);
    double now = 0;
    scheduler_settime(n.clock.s, now);
    // The length of 1e9 dwarfs the steps of 1 below: after a million ticks only a thousandth of it
    // has passed, so no ramp finishes during the run.
    for (long i = 0; i < count; ++i) call<long>(n.hub(), "setautomationvalue", i, 1.0, now, 1e9, 0.0);
    for (auto _ : state) {
        now += 1;
        // The time has to move before "tick", or the ramps would be worked out again for the same
        // moment.
        scheduler_settime(n.clock.s, now);
        benchmark::DoNotOptimize(call<long>(n.hub(), "tick"));
    }
    state.counters["ramping"] = static_cast<double>(count);
}
BENCHMARK(BM_TickRamping)->Arg(500)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
