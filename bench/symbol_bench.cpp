// Benchmarks of interning: looking up names that exist (static and dynamic records,
// from their own texts and from a reused buffer) and making new ones, on one thread
// and on eight.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ruv/symbol.h"

namespace {

// Names in the dynamic table, interned once before the lookups are timed.
const std::vector<std::string> &dynamic_names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int i = 0; i < 1024; ++i) v.push_back("bench" + std::to_string(i * 7919) + ".existing");
        for (const auto &n : v) gensym(n.c_str());
        return v;
    }();
    return names;
}

void BM_GensymExistingStatic(benchmark::State &state)
{
    static const char *const names[8] = {"int", "float", "bang", "list", "set", "symbol", "anything", "in1"};
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(gensym(names[i++ & 7]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GensymExistingStatic)->Threads(1)->Threads(8);

// The argument is how many different names are looked up in turn (a power of two):
// a few hot names, or enough to leave the caches.
void BM_GensymExistingDynamic(benchmark::State &state)
{
    const auto &names = dynamic_names();
    const size_t mask = static_cast<size_t>(state.range(0)) - 1;
    size_t i = static_cast<size_t>(state.thread_index()) * 131;
    for (auto _ : state) benchmark::DoNotOptimize(gensym(names[i++ & mask].c_str()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GensymExistingDynamic)->Arg(16)->Arg(1024)->Threads(1)->Threads(8);

// Names that exist, copied one after another into the same buffer first, as a
// reader of message text does: the text's address says nothing about the name.
void BM_GensymExistingFromBuffer(benchmark::State &state)
{
    const auto &names = dynamic_names();
    const size_t mask = static_cast<size_t>(state.range(0)) - 1;
    char text[64];
    size_t i = static_cast<size_t>(state.thread_index()) * 131;
    for (auto _ : state) {
        const std::string &n = names[i++ & mask];
        std::memcpy(text, n.c_str(), n.size() + 1);
        benchmark::DoNotOptimize(gensym(text));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GensymExistingFromBuffer)->Arg(16)->Arg(1024)->Threads(1)->Threads(8);

// Each iteration interns a name never seen before. The count is fixed: the chain
// table has a fixed size, so an open-ended run would measure ever longer chains.
std::atomic<long> g_calls{0};

void BM_GensymNew(benchmark::State &state)
{
    // Every call (one per thread and run) gets its own tag, so no name repeats.
    const long tag = g_calls.fetch_add(1);
    char text[64];
    long n = 0;
    for (auto _ : state) {
        std::snprintf(text, sizeof text, "%ld.new.%ld", n++, tag);
        benchmark::DoNotOptimize(gensym(text));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GensymNew)->Iterations(100000)->Threads(1)->Threads(8);

// The cost of making the texts alone, to subtract from BM_GensymNew.
void BM_FormatNewNameOnly(benchmark::State &state)
{
    char text[64];
    long n = 0;
    for (auto _ : state) {
        std::snprintf(text, sizeof text, "%ld.new.%ld", n++, -1L);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatNewNameOnly)->Iterations(100000);

}  // namespace
