// Speed of the widget bundle's dial: "float" messages sent to one dial from a clock of
// a scheduler (the way patchers drive it), both outlets connected, beside the same
// messages to the float holder; the time per message.
#include <benchmark/benchmark.h>

#include <string>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built bundles"
#endif

namespace {

constexpr long kMessages = 100000;

// Receives what the target's outlets send and only counts it, so the receiving end adds little to
// the time. It accepts both floats and ints.
struct Sink {
    object ob;
    int64_t count;
};

void sink_float(Sink *x, double)
{
    ++x->count;
}

void sink_int(Sink *x, atom_long)
{
    ++x->count;
}

// The step through void (*)(void) keeps compilers from warning about a cast between unlike
// function types.
template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

ruvclass *sink_class()
{
    static ruvclass *c = [] {
        ruvclass *r = class_new("velldial_bench_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(r, as_method(sink_float), "float", atomtype_float, 0);
        class_addmethod(r, as_method(sink_int), "int", atomtype_long, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    return c;
}

struct Burst {
    object *target;
};

// Runs on the scheduler: the whole burst of values, as one clock's work.
void send_burst(Burst *b)
{
    static symbol *const f = gensym("float");
    atom a;
    for (long i = 0; i < kMessages; ++i) {
        // Values go round from 0 to 127, so message 130 carries 2 and successive messages always
        // differ.
        atom_setfloat(&a, static_cast<double>(i % 128));
        typedmess(b->target, f, 1, &a);
    }
}

void run_on_scheduler(benchmark::State &state, object *target)
{
    Sink *sink = static_cast<Sink *>(object_alloc(sink_class()));
    // Every outlet goes to the same sink, so the target does its full sending work.
    for (long i = 0; i < outlet_count(target); ++i) outlet_add(outlet_nth(target, i), sink);
    scheduler *s = scheduler_new();
    scheduler_is_run_by_pluginterface(s);
    scheduler *before = scheduler_set(s);
    Burst burst{target};
    ruv_clock *clock = clock_new_withscheduler(&burst, as_method(send_burst), s);
    double now = 0;
    for (auto _ : state) {
        // Each iteration fires the clock exactly once. The first is due at 1 and the scheduler
        // runs to 2; the next is due at 3 and it runs to 4. The step of 2 must stay larger than
        // the delay of 1.
        clock_fdelay(clock, 1);
        now += 2;
        scheduler_run(s, now);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    // Seconds per message (printed with its unit prefix: "u" for microseconds).
    state.counters["per_float"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kMessages),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The clock goes before the scheduler it was made on, and the former scheduler is put back
    // before this one is freed, so the current one is never a freed one.
    clock_free(clock);
    scheduler_set(before == scheduler_getglobal() ? nullptr : before);
    object_free(s);
    object_free(sink);
}

object *patcher()
{
    static object *p = [] {
        jpatcher_api_init();
        jnewobj_initclass();
        path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0);
        // Links the dial's class name to the bundle file, whose name differs from it; the folder
        // was added to the search path just above.
        nametab_add(gensym("vell.dial"), gensym("vellwidgets"), nullptr, 0);
        return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    }();
    return p;
}

void BM_FloatsToADialOnTheScheduler(benchmark::State &state)
{
    object *dial = newobject_sprintf(patcher(), "@ruvclass vell.dial @patching_rect 10 10 41 47");
    if (!dial) {
        state.SkipWithError("vell.dial was not made");
        return;
    }
    run_on_scheduler(state, dial);
}

void BM_FloatsToAFloatHolderOnTheScheduler(benchmark::State &state)
{
    internals_initclass();
    object *holder =
        newobject_sprintf(patcher(), "@ruvclass newobj @text \"float\" @patching_rect 10 80 40 20");
    if (!holder) {
        state.SkipWithError("float was not made");
        return;
    }
    // The float holder sits inside a newobj box, so the messages go to the object within; the dial
    // is itself the box and is passed directly.
    run_on_scheduler(state, jbox_get_object(holder));
}

}  // namespace

BENCHMARK(BM_FloatsToADialOnTheScheduler)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatsToAFloatHolderOnTheScheduler)->Unit(benchmark::kMillisecond);
