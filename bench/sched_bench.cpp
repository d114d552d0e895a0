// Scheduler speed: setting 100,000 clocks (random delays up to 10 s, equal delays,
// growing delays) and firing them all through the global poll; and the lateness of a
// 1 ms repeating clock over 10 s driven by the real timer thread, polled by the timer
// thread itself (overdrive) or by the main thread's event handler.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ruv/mainthread.h"
#include "ruv/sched.h"
#include "ruv/systimer.h"

namespace {

constexpr int kClocks = 100000;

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

struct Clocks {
    std::vector<ruv_clock *> all;
    Clocks()
    {
        all.reserve(kClocks);
        for (int i = 0; i < kClocks; ++i) all.push_back(clock_new(nullptr, as_method(count)));
    }
    ~Clocks()
    {
        for (ruv_clock *c : all) clock_free(c);
    }
};

enum Pattern { kRandom = 0, kEqual = 1, kGrowing = 2 };

std::vector<double> due_times(Pattern p)
{
    std::vector<double> due(kClocks);
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> delay(0.0, 10000.0);
    for (int i = 0; i < kClocks; ++i) {
        switch (p) {
            case kRandom:
                due[static_cast<size_t>(i)] = delay(rng);
                break;
            case kEqual:
                due[static_cast<size_t>(i)] = 5000.0;
                break;
            case kGrowing:
                due[static_cast<size_t>(i)] = 10000.0 * i / kClocks;
                break;
        }
    }
    return due;
}

const char *pattern_name(Pattern p)
{
    return p == kRandom ? "random delays up to 10 s" : p == kEqual ? "equal delays" : "growing delays";
}

// Argument: the pattern of delays. Items: clocks set.
void BM_ClockSet(benchmark::State &state)
{
    auto p = static_cast<Pattern>(state.range(0));
    Clocks clocks;
    std::vector<double> due = due_times(p);
    for (auto _ : state) {
        for (int i = 0; i < kClocks; ++i)
            clock_fset(clocks.all[static_cast<size_t>(i)], due[static_cast<size_t>(i)]);
        state.PauseTiming();
        for (ruv_clock *c : clocks.all) clock_unset(c);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kClocks);
    state.SetLabel(std::string("clocks set; ") + pattern_name(p));
}
BENCHMARK(BM_ClockSet)->Arg(kRandom)->Arg(kEqual)->Arg(kGrowing)->Unit(benchmark::kMillisecond);

// Fires 100,000 due clocks through the global poll at the default throttle of 40 per
// poll. Items: clocks fired.
void BM_ClockFire(benchmark::State &state)
{
    Clocks clocks;
    std::vector<double> due = due_times(kRandom);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kClocks; ++i)
            clock_fset(clocks.all[static_cast<size_t>(i)], due[static_cast<size_t>(i)]);
        g_fired = 0;
        state.ResumeTiming();
        double now = 20000;
        while (g_fired < kClocks) sched_takepoll(1, &now);
    }
    state.SetItemsProcessed(state.iterations() * kClocks);
    state.SetLabel("clocks fired; 40 per poll");
}
BENCHMARK(BM_ClockFire)->Unit(benchmark::kMillisecond);

// ---- lateness of a repeating clock ----------------------------------------------------

struct Repeater {
    ruv_clock *c = nullptr;
    std::vector<double> lateness;
    std::atomic<bool> done{false};
    double end = 0;
    static void fire(Repeater *r)
    {
        double now = systimer_gettime();
        r->lateness.push_back(now - clock_getnominaltime(r->c));
        if (now >= r->end) {
            r->done = true;
            return;
        }
        clock_fdelay(r->c, 1);  // from the nominal time: no drift
    }
};

double percentile(std::vector<double> v, double q)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t k = static_cast<size_t>(q * static_cast<double>(v.size() - 1));
    return v[k];
}

// Argument: 1 overdrive (the timer thread polls), 0 the main thread polls. Counters:
// lateness in milliseconds of each firing after its due time.
void BM_RepeatingClockLateness(benchmark::State &state)
{
    bool overdrive = state.range(0) != 0;
    for (auto _ : state) {
        Repeater r;
        r.c = clock_new(&r, as_method(Repeater::fire));
        r.lateness.reserve(20000);
        ruv_overdrive(overdrive ? 1 : 0);
        scheduler_settime(scheduler_getglobal(), systimer_gettime());
        systimer_start();
        r.end = systimer_gettime() + 10000;
        clock_fdelay(r.c, 1);
        while (!r.done) ruvapplication_runfor(overdrive ? 50 : 1);
        systimer_stop();
        ruv_overdrive(0);
        clock_free(r.c);
        state.counters["median_ms"] = percentile(r.lateness, 0.5);
        state.counters["p99_ms"] = percentile(r.lateness, 0.99);
        state.counters["max_ms"] = percentile(r.lateness, 1.0);
        state.counters["firings"] = static_cast<double>(r.lateness.size());
    }
    state.SetLabel(overdrive ? "1 ms clock for 10 s; timer thread polls"
                             : "1 ms clock for 10 s; main thread polls");
}
BENCHMARK(BM_RepeatingClockLateness)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
