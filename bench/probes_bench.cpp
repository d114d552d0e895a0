// The signal visualisers' perform on the audio thread: 32 channels of 64 samples a
// call for the meter, the history and the scope (a 441 Hz sine, so that the scope
// captures periods), each against its budget (2, 2 and 40 µs), with the objects
// allocated (operator new) per call, which must be 0.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "ruv/dispatch.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

std::atomic<long> g_allocations{0};

[[gnu::noinline]] void release(void *p)
{
    std::free(p);
}

}  // namespace

void *operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    release(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    release(p);
}

namespace {

constexpr long kChannels = 32, kFrames = 64;

using prepare_fn = void (*)(object *, void *, long, double);
using perform_fn = void (*)(object *, double **, long, long, long);

std::string libruv_folder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&gensym), &info) || !info.dli_fname) return {};
    return std::filesystem::path(info.dli_fname).parent_path().string();
}

// The visualiser at the index of the engine's list (0 scope, 1 history, 2 meter).
object *visualizer(long index)
{
    static bool loaded = [] {
        const std::string lib = libruv_folder();
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        if (path_frompathname((lib + "/../bundles").c_str(), &bundles, name) == 0)
            path_addpath(bundles, 0, 0);
        void *h = dlopen((lib + "/frameworks/libRuvAudioAPI.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
        auto load = h ? reinterpret_cast<void (*)()>(dlsym(h, "visualizers_load")) : nullptr;
        if (load) load();
        return load != nullptr;
    }();
    auto *l = reinterpret_cast<linklist *>(gensym("__visualizers_list__")->thing);
    return loaded && l ? static_cast<object *>(linklist_getindex(l, index)) : nullptr;
}

void perform(benchmark::State &state, long index, double budget_us)
{
    object *probe = visualizer(index);
    if (!probe) {
        state.SkipWithError("the engine stand-in or its visualisers did not load");
        return;
    }
    auto prepare = reinterpret_cast<prepare_fn>(zgetfn(probe, gensym("prepare")));
    auto run = reinterpret_cast<perform_fn>(zgetfn(probe, gensym("perform")));
    prepare(probe, nullptr, kChannels, 44100);
    // A second of a continuous sine per channel, walked through a vector at a time.
    constexpr long kLength = 44100 / kFrames * kFrames;
    std::vector<std::vector<double>> data(kChannels, std::vector<double>(kLength));
    for (auto &v : data)
        for (long i = 0; i < kLength; ++i)
            v[i] = 0.5 * std::sin(2 * std::numbers::pi * 441 * static_cast<double>(i) / 44100);
    std::vector<double *> table(kChannels);
    long at = 0;
    auto next = [&] {
        for (long c = 0; c < kChannels; ++c) table[c] = data[c].data() + at;
        at = at + kFrames >= kLength ? 0 : at + kFrames;
    };
    // Warm: the scope has made its first copies.
    for (int k = 0; k < 100; ++k) {
        next();
        run(probe, table.data(), 0, kChannels, kFrames);
    }
    const long before = g_allocations.load();
    long calls = 0;
    for (auto _ : state) {
        next();
        run(probe, table.data(), 0, kChannels, kFrames);
        ++calls;
    }
    state.counters["allocations_per_call"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(std::max(calls, 1L));
    state.counters["budget_us"] = budget_us;
}

void BM_MeterPerform(benchmark::State &state)
{
    perform(state, 2, 2);
}
void BM_HistoryPerform(benchmark::State &state)
{
    perform(state, 1, 2);
}
void BM_ScopePerform(benchmark::State &state)
{
    perform(state, 0, 40);
}

}  // namespace

BENCHMARK(BM_MeterPerform)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistoryPerform)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScopePerform)->Unit(benchmark::kMicrosecond);
