// Watchpoints: integers sent over one connection to a counting sink, unwatched and
// with a watchpoint on it (only the break bit, watching with tracing off, watching
// with tracing on), reporting nanoseconds per message, the ratio to the unwatched
// connection measured in the same run, and allocations per message in the steady
// state (counted by this program's own malloc family). Also the JavaScript tokeniser
// over 1 MB of code with 500 registered function names.
//
// 10 million messages per case by default; RUV_WATCHPOINT_BENCH_MESSAGES sets another count.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "bench/support/alloc_count.h"
#include "bench/support/counting_sink.h"
#include "editor/tokenisers/codetokenisers.h"
#include "ruv/msgdebug.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/wiretap.h"

namespace {

using ruvbench::CountingSink;

int64_t messages()
{
    if (const char *s = std::getenv("RUV_WATCHPOINT_BENCH_MESSAGES")) {
        const long long n = std::atoll(s);
        if (n > 0) return n;
    }
    return 10'000'000;
}

double cpu_ns()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// One outlet connected to one counting sink.
struct Link {
    Link()
    {
        sink = static_cast<CountingSink *>(
            object_alloc(ruvbench::register_counting_sink("watchpoint_bench_sink")));
        out = outlet_new(nullptr, "int");
        outlet_add(out, sink);
    }
    ~Link()
    {
        if (tap) {
            wiretap_remove(tap);
            object_free(tap);
        }
        object_free(out);
        object_free(sink);
    }
    void watch(long flags) { tap = wiretap_new(out, nullptr, &sink->ob, sink, nullptr, nullptr, 0, flags); }
    CountingSink *sink = nullptr;
    outlet *out = nullptr;
    object *tap = nullptr;
};

// Nanoseconds per message of n integers, and the allocations they made.
double send(Link &l, int64_t n, uint64_t *allocations)
{
    outlet_int(l.out, 0);  // the first message sizes the watchpoint's record
    const uint64_t before = ruvbench::g_allocations.load(std::memory_order_relaxed);
    const double start = cpu_ns();
    for (int64_t i = 0; i < n; ++i) outlet_int(l.out, i);
    const double ns = cpu_ns() - start;
    if (allocations) *allocations = ruvbench::g_allocations.load(std::memory_order_relaxed) - before;
    return ns / static_cast<double>(n);
}

// Flags of the watchpoint (-1 none) and whether tracing is on; the unwatched baseline
// is timed in the same run, with the same tracing.
void run(benchmark::State &state, long flags, bool tracing)
{
    const int64_t n = messages();
    if (tracing) trace_enable(1);
    Link plain;
    Link watched;
    if (flags >= 0) watched.watch(flags);
    double base = 0, ns = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        base = send(plain, n, nullptr);
        ns = send(watched, n, &allocations);
    }
    if (watched.sink->count < n) state.SkipWithError("the connection lost messages");
    if (flags & WIRETAP_FLAG_WATCH && tracing && wiretap_getcount(watched.tap) < n)
        state.SkipWithError("the watchpoint missed messages");
    state.counters["ns_per_msg"] = ns;
    state.counters["unwatched_ns_per_msg"] = base;
    state.counters["ratio"] = base > 0 ? ns / base : 0;
    state.counters["allocs_per_msg"] = static_cast<double>(allocations) / static_cast<double>(n);
    if (tracing) trace_enable(0);
}

// Goals: at most 1.05 times the unwatched connection.
void BM_WatchpointBreakOnly(benchmark::State &state)
{
    run(state, WIRETAP_FLAG_BREAK, false);
}

// At most 1.5 times.
void BM_WatchpointTracingOff(benchmark::State &state)
{
    run(state, WIRETAP_FLAG_WATCH, false);
}

// At most 3 times the unwatched connection with tracing on; no allocation.
void BM_WatchpointTracingOn(benchmark::State &state)
{
    run(state, WIRETAP_FLAG_WATCH, true);
}

// 1 MB of JavaScript with 500 registered function names: under 300 ms.
void BM_TokeniseJavaScript(benchmark::State &state)
{
    for (int i = 0; i < 500; ++i) syntax_addtoken(gensym(".js"), ("fn" + std::to_string(i)).c_str(), i % 2);
    std::string text;
    const char *line =
        "function fn12(a, b) { var x = a * 0x1f + b / 2.5e3; // comment\n"
        "  if (x >= 10 && fn499(x) != 'str\\'ing') { return fn7(x) - -1; } /* block */ }\n";
    while (text.size() < 1'000'000) text += line;
    juce::CodeDocument doc;
    doc.replaceAllContent(juce::String::fromUTF8(text.c_str()));
    JSCodeTokeniser tokeniser;
    int64_t tokens = 0;
    for (auto _ : state) {
        juce::CodeDocument::Iterator it(doc);
        while (!it.isEOF()) {
            tokeniser.readNextToken(it);
            ++tokens;
        }
    }
    state.counters["tokens"] = static_cast<double>(tokens) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_WatchpointBreakOnly)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatchpointTracingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatchpointTracingOn)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokeniseJavaScript)->Unit(benchmark::kMillisecond);
