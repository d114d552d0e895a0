// Container speed: hash-table lookups of symbol keys in a table of 10^5 entries,
// appends that grow a linked list to 10^5 elements, and the making and freeing of
// small strings and atom arrays (as a document reader makes them by the hundred thousand).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/hashtab.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/string.h"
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

void BM_StringNewFree(benchmark::State &state)
{
    for (auto _ : state) {
        string *s = string_new("obj-1234");
        benchmark::DoNotOptimize(string_getptr(s));
        object_free(s);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("strings");
}
BENCHMARK(BM_StringNewFree);

// A rectangle's four numbers, the commonest array of a patcher document.
void BM_AtomArrayNewFree(benchmark::State &state)
{
    atom rect[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(rect + i, 10.0 * i);
    for (auto _ : state) {
        atomarray *a = atomarray_new(4, rect);
        benchmark::DoNotOptimize(a->av);
        object_free(a);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("arrays");
}
BENCHMARK(BM_AtomArrayNewFree);

}  // namespace
