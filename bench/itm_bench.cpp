// Transport speed: 100,000 one-shot transport clocks at random tick positions over
// 1,000 bars installed and fired by running the transport's scheduler, beside plain
// scheduler clocks set and fired the same way; a tempo change and a seek with 100,000
// clocks pending; a "16n" time value scheduled and fired 100,000 times beside a bare
// transport clock; reading and writing time values.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/itm.h"
#include "ruv/object.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/timevalue.h"
#include "ruv/typedcall.h"

namespace {

// Each benchmark builds a rig, a private scheduler with a running transport, and moves its time on
// by running that scheduler itself, so no real time has to pass. Rig serves the raw clocks and the
// reading and writing of values, Pending adds 100,000 waiting clocks to it, and ValueRig puts an
// object with a time value inside a plug-in context. Callbacks count into the shared g_fired,
// which the benchmarks that fire clocks set to 0 in each iteration. Clocks are freed before the
// rig they run on.
constexpr int kClocks = 100000;
constexpr double kSpan = 1000 * 1920.0;  // 1,000 bars of 4/4 at 480 ticks per quarter

template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

long g_fired = 0;
void count(void *)
{
    ++g_fired;
}

// The fixed seed yields the same positions on each call, so the transport and the plain scheduler
// benchmarks work on the same times. Values run from 0 up to, but not including, 1,920,000.
std::vector<double> random_positions()
{
    std::vector<double> out(kClocks);
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> pos(0.0, kSpan);
    for (double &p : out) p = pos(rng);
    return out;
}

// One run of a scheduler fires every clock due by then at its own time (the poll
// throttle would otherwise make later clocks run late, at the end of the run).
struct Unthrottled {
    int64_t old = 0;
    // Keeps the old throttle for the destructor to put back. The 1 is widened first because a
    // 32-bit int cannot be shifted by 40.
    Unthrottled() { sched_setpollthrottle(int64_t(1) << 40, &old); }
    ~Unthrottled() { sched_setpollthrottle(old, nullptr); }
};

// A scheduler the benchmark runs itself, and a running transport on it at tempo 125
// (one tick per millisecond).
struct Rig {
    // Declared first, so the throttle is lifted before the constructor body makes the scheduler
    // and restored after the destructor body has freed it.
    Unthrottled unthrottled;
    scheduler *s;
    itm *x;
    Rig()
    {
        itm_initclass();
        s = scheduler_new();
        scheduler_is_run_by_pluginterface(s);
        scheduler_settime(s, 1);
        x = itm_new(gensym("benchtransport"), s, nullptr);
        itm_reference(x);
        object_attr_setfloat(x, gensym("tempo"), 125);
        itm_resume(x);
    }
    ~Rig()
    {
        itm_dereference(x);
        object_free(s);
    }
    // Time goes back to 1 ms before the transport is moved from wherever it stopped to tick 0.
    // Each iteration then starts from the same pairing, with tick 500 due at about 501 ms.
    void reset()
    {
        scheduler_settime(s, 1);
        itm_seek(x, itm_getticks(x), 0);
    }
    // The loop ends on the count alone, so g_fired must have been reset and n clocks must be due
    // by the time until.
    void run_until_fired(long n, double until)
    {
        while (g_fired < n) scheduler_run(s, until);
    }
};

// Items: clocks installed and fired.
void BM_TransportClocksInstallAndFire(benchmark::State &state)
{
    Rig rig;
    std::vector<double> positions = random_positions();
    std::vector<itmclock *> clocks;
    for (int i = 0; i < kClocks; ++i)
        clocks.push_back(itmclock_new(nullptr, nullptr, as_method(count), 0, 0));
    for (auto _ : state) {
        state.PauseTiming();
        rig.reset();
        g_fired = 0;
        state.ResumeTiming();
        for (int i = 0; i < kClocks; ++i)
            itmclock_set(clocks[static_cast<size_t>(i)], rig.x, nullptr, positions[static_cast<size_t>(i)]);
        // The last position lies below 1,920,000 and time starts at 1, so the extra 10 ms leaves
        // room for the latest clock.
        rig.run_until_fired(kClocks, kSpan + 10);
    }
    for (itmclock *c : clocks) object_free(c);
    state.SetItemsProcessed(state.iterations() * kClocks);
    state.SetLabel("transport clocks installed and fired");
}
BENCHMARK(BM_TransportClocksInstallAndFire)->Unit(benchmark::kMillisecond);

// The same with plain scheduler clocks. Items: clocks set and fired.
void BM_SchedulerClocksSetAndFire(benchmark::State &state)
{
    Rig rig;
    std::vector<double> positions = random_positions();
    std::vector<ruv_clock *> clocks;
    for (int i = 0; i < kClocks; ++i)
        clocks.push_back(clock_new_withscheduler(nullptr, as_method(count), rig.s));
    for (auto _ : state) {
        state.PauseTiming();
        scheduler_settime(rig.s, 1);
        g_fired = 0;
        state.ResumeTiming();
        // The 1 added to each position is the scheduler time set above, which gives these clocks
        // the due times the transport clocks have at one tick per millisecond.
        for (int i = 0; i < kClocks; ++i)
            clock_fset(clocks[static_cast<size_t>(i)], 1 + positions[static_cast<size_t>(i)]);
        rig.run_until_fired(kClocks, kSpan + 10);
    }
    for (ruv_clock *c : clocks) clock_free(c);
    state.SetItemsProcessed(state.iterations() * kClocks);
    state.SetLabel("scheduler clocks set and fired");
}
BENCHMARK(BM_SchedulerClocksSetAndFire)->Unit(benchmark::kMillisecond);

// Pending clocks for the tempo and seek benchmarks; every fourth one keeps to a grid.
struct Pending {
    // As a member it is destroyed after the destructor body, so the clocks are freed while their
    // transport still exists.
    Rig rig;
    std::vector<itmclock *> clocks;
    Pending()
    {
        std::vector<double> positions = random_positions();
        for (int i = 0; i < kClocks; ++i) {
            itmclock *c = itmclock_new(nullptr, nullptr, as_method(count), 0, 0);
            clocks.push_back(c);
            // Every fourth clock, 25,000 in all, gets a grid of 480 ticks and the others get none.
            // The benchmarks using this rig do not run the scheduler, so the clocks stay pending.
            itmclock_delay(c, rig.x, nullptr, i % 4 == 0 ? 480 : 0, positions[static_cast<size_t>(i)]);
        }
    }
    ~Pending()
    {
        for (itmclock *c : clocks) object_free(c);
    }
};

// Items: tempo changes, each with 100,000 clocks pending.
void BM_TempoChangeWithPendingClocks(benchmark::State &state)
{
    Pending p;
    symbol *tempo = gensym("tempo");
    double bpm = 125;
    for (auto _ : state) {
        // Alternating between 125 and 126 makes each assignment a real change of tempo.
        bpm = bpm == 125 ? 126 : 125;
        object_attr_setfloat(p.rig.x, tempo, bpm);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("tempo changes; 100,000 clocks pending");
}
BENCHMARK(BM_TempoChangeWithPendingClocks)->Unit(benchmark::kMicrosecond);

// Items: clocks re-timed by seeks.
void BM_SeekRetimesPendingClocks(benchmark::State &state)
{
    Pending p;
    double position = 0;
    for (auto _ : state) {
        // Each seek starts where the last one ended and moves on by a quarter note: 0 to 480, then
        // 480 to 960.
        itm_seek(p.rig.x, position, position + 480);
        position += 480;
    }
    state.SetItemsProcessed(state.iterations() * kClocks);
    state.SetLabel("clocks re-timed per seek; 100,000 pending");
}
BENCHMARK(BM_SeekRetimesPendingClocks)->Unit(benchmark::kMillisecond);

// ---- time values ---------------------------------------------------------------------

struct PlugInterface {
    object ob;
    atom_long plugcontext;
};

struct Owner {
    object ob;
    timeobject *interval;
    long left;
};

void owner_free(Owner *o)
{
    if (o->interval) object_free(o->interval);
}

// Fires, then schedules itself again, like a metronome.
void owner_tick(Owner *o)
{
    ++g_fired;
    // Counting down before the test gives exactly the number of firings set in left: from 100,000,
    // the last tick reaches 0 and schedules nothing.
    if (--o->left > 0) time_schedule(o->interval, nullptr);
}

struct Bare {
    itmclock *c;
    itm *x;
    long left;
};

void bare_tick(Bare *b)
{
    ++g_fired;
    // 120 ticks are a sixteenth note at 480 per quarter, so this clock keeps the same pace as the
    // "16n" value.
    if (--b->left > 0) itmclock_delay(b->c, b->x, nullptr, 0, 120);
}

ruvclass *owner_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("itmbench_owner", nullptr, as_method(owner_free), sizeof(Owner), nullptr, 0);
        class_time_addattr(k, "interval", "Interval", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

ruvclass *plug_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("itmbench_plug", nullptr, nullptr, sizeof(PlugInterface), nullptr, 0);
        class_addattr(k, attr_offset_new("plugcontext", gensym("long"), 0, nullptr, nullptr,
                                         offsetof(PlugInterface, plugcontext)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// An object on a scheduler inside a plug-in context, with a "16n" time value.
struct ValueRig {
    Unthrottled unthrottled;
    scheduler *s;
    object *host;
    Owner *owner;
    itm *x;
    ValueRig()
    {
        itm_initclass();
        s = scheduler_new();
        scheduler_is_run_by_pluginterface(s);
        scheduler_settime(s, 1);
        host = static_cast<object *>(object_new(gensym("nobox"), gensym("hashtab")));
        auto *plug = static_cast<PlugInterface *>(object_alloc(plug_class()));
        plug->plugcontext = 1;
        object_obex_store(host, gensym("##pluginterface##"), reinterpret_cast<object *>(plug));
        scheduler_setowner(s, host);
        owner = static_cast<Owner *>(object_alloc(owner_class()));
        object_obex_storeflags(owner, gensym("#S"), reinterpret_cast<object *>(s), ELEMENT_PLAIN);
        // time_new is given the owner but no scheduler, which is why the scheduler is stored on
        // the owner first.
        owner->interval = time_new(reinterpret_cast<object *>(owner), gensym("interval"),
                                   as_method(owner_tick), TIME_FLAG_CLOCKS);
        atom a;
        atom_setsym(&a, gensym("16n"));
        object_attr_setvalueof(owner, gensym("interval"), 1, &a);
        // The rig creates no transport of its own. It uses the one belonging to the time value,
        // and so does not free it either.
        x = time_getitm(owner->interval);
        object_attr_setfloat(x, gensym("tempo"), 125);
        itm_resume(x);
    }
    // Runs on from the scheduler's present time, because the benchmarks with this rig do not
    // rewind it between iterations.
    void run_for(double ms)
    {
        double now = 0;
        scheduler_gettime(s, &now);
        scheduler_run(s, now + ms);
    }
    ~ValueRig()
    {
        // The owner goes first and takes its time value with it. The scheduler is then detached
        // from host before either of the two is freed.
        object_free(owner);
        scheduler_setowner(s, nullptr);
        object_free(host);
        object_free(s);
    }
};

// Items: "16n" values scheduled and fired.
void BM_TimeValueScheduleAndFire(benchmark::State &state)
{
    ValueRig rig;
    for (auto _ : state) {
        g_fired = 0;
        rig.owner->left = kClocks;
        time_schedule(rig.owner->interval, nullptr);
        // 100,000 firings 120 ms apart take 12,000,000 ms of scheduler time, and the extra 10
        // leaves room for the last one.
        rig.run_for(kClocks * 120.0 + 10);
    }
    state.SetItemsProcessed(state.iterations() * kClocks);
    state.SetLabel("\"16n\" values scheduled and fired");
}
BENCHMARK(BM_TimeValueScheduleAndFire)->Unit(benchmark::kMillisecond);

// Items: bare transport clocks installed and fired, 120 ticks apart.
void BM_BareTransportClockScheduleAndFire(benchmark::State &state)
{
    ValueRig rig;
    Bare bare{nullptr, rig.x, 0};
    // The clock hands the address of bare back to bare_tick, so bare must outlive it; the clock is
    // freed before the function returns.
    bare.c = itmclock_new(reinterpret_cast<object *>(&bare), nullptr, as_method(bare_tick), 0, 0);
    for (auto _ : state) {
        g_fired = 0;
        bare.left = kClocks;
        itmclock_delay(bare.c, rig.x, nullptr, 0, 120);
        rig.run_for(kClocks * 120.0 + 10);
    }
    object_free(bare.c);
    state.SetItemsProcessed(state.iterations() * kClocks);
    state.SetLabel("bare transport clocks installed and fired");
}
BENCHMARK(BM_BareTransportClockScheduleAndFire)->Unit(benchmark::kMillisecond);

// Argument: 0 "4n", 1 "1:30", 2 "2.1.0", 3 500 ms. Items: values read.
std::vector<atom> value_atoms(long which)
{
    // Form 3 needs two atoms, a number and its unit. The default case writes av[1], so which must
    // stay within 0 to 3.
    std::vector<atom> av(which == 3 ? 2 : 1);
    switch (which) {
        case 0:
            atom_setsym(&av[0], gensym("4n"));
            break;
        case 1:
            atom_setsym(&av[0], gensym("1:30"));
            break;
        case 2:
            atom_setsym(&av[0], gensym("2.1.0"));
            break;
        default:
            atom_setlong(&av[0], 500);
            atom_setsym(&av[1], gensym("ms"));
    }
    return av;
}

// The names must keep the order of the cases in value_atoms, and which must be 0 to 3, the range
// that DenseRange supplies.
const char *value_name(long which)
{
    static const char *names[] = {"4n", "1:30", "2.1.0", "500 ms"};
    return names[which];
}

void BM_ParseTimeValue(benchmark::State &state)
{
    Rig rig;
    std::vector<atom> av = value_atoms(state.range(0));
    double ticks = 0, ms = 0;
    symbol *unit = nullptr;
    itm_bbu bbu{};
    char isbbu = 0;
    for (auto _ : state) {
        itm_parse(rig.x, static_cast<long>(av.size()), av.data(), 0, &ticks, &ms, &unit, &bbu, &isbbu);
        benchmark::DoNotOptimize(ticks);
        benchmark::DoNotOptimize(ms);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string("values read: ") + value_name(state.range(0)));
}
BENCHMARK(BM_ParseTimeValue)->DenseRange(0, 3)->Unit(benchmark::kNanosecond);

void BM_FormatTimeValue(benchmark::State &state)
{
    Rig rig;
    std::vector<atom> in = value_atoms(state.range(0));
    double ticks = 0, ms = 0;
    symbol *unit = nullptr;
    // Parsed once outside the loop, so that only formatting is timed; ticks, ms and unit carry the
    // value over.
    itm_parse(rig.x, static_cast<long>(in.size()), in.data(), 0, &ticks, &ms, &unit, nullptr, nullptr);
    atom out[8];
    for (auto _ : state) {
        // n and av are set afresh each time because itm_format receives their addresses and can
        // change them.
        long n = 8;
        atom *av = out;
        itm_format(rig.x, 0, unit, &n, &av, ms, ticks);
        benchmark::DoNotOptimize(av);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string("values written: ") + value_name(state.range(0)));
}
BENCHMARK(BM_FormatTimeValue)->DenseRange(0, 3)->Unit(benchmark::kNanosecond);

}  // namespace
