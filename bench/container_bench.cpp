// Container speed: hash-table lookups of symbol keys in a table of 10^5 entries,
// and appends that grow a linked list to 10^5 elements.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ruv/hashtab.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

constexpr long kEntries = 100000;

const std::vector<symbol *> &keys()
{
    static const std::vector<symbol *> k = [] {
        std::vector<symbol *> out;
        out.reserve(kEntries);
        for (long i = 0; i < kEntries; ++i) out.push_back(gensym(("key" + std::to_string(i)).c_str()));
        return out;
    }();
    return k;
}

// Argument: the slot count the table is made with.
void BM_HashtabLookup(benchmark::State &state)
{
    const auto &k = keys();
    hashtab *table = hashtab_new(static_cast<long>(state.range(0)));
    for (long i = 0; i < kEntries; ++i) hashtab_storelong(table, k[static_cast<size_t>(i)], i);
    size_t i = 0;
    for (auto _ : state) {
        void *value = nullptr;
        hashtab_lookup(table, k[i], &value);
        benchmark::DoNotOptimize(value);
        i = (i + 7919) % k.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("lookups; " + std::to_string(state.range(0)) + " slots");
    object_free(table);
}
BENCHMARK(BM_HashtabLookup)->Arg(59)->Arg(3499)->Arg(100003);

void BM_LinklistAppend(benchmark::State &state)
{
    for (auto _ : state) {
        linklist *list = linklist_new();
        linklist_flags(list, ELEMENT_PLAIN);
        for (long i = 1; i <= kEntries; ++i) linklist_append(list, reinterpret_cast<void *>(i));
        benchmark::DoNotOptimize(linklist_getsize(list));
        state.PauseTiming();
        object_free(list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEntries);
    state.SetLabel("appends");
}
BENCHMARK(BM_LinklistAppend)->Unit(benchmark::kMillisecond);

}  // namespace
