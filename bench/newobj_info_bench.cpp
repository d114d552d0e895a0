// Speed of what an object box answers a completion popup: the box namespace's query
// with 5,000 names in the object name table and 1,000 typing-history entries, in
// modes 0 (names that start with the text) and 1 (names that contain it), and the
// query of a patcher domain of 1,000 classes. Each prints microseconds per query.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/support/completion_names.h"
#include "ruv/class.h"
#include "ruv/hashtab.h"
#include "ruv/newobj_info.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/userhistory.h"

namespace {

void free_answer(long, symbol **names, symbol **kinds, hashtab *history)
{
    if (names) sysmem_freeptr(names);
    if (kinds) sysmem_freeptr(kinds);
    if (history) object_free(history);
}

template <typename Query>
void measure(benchmark::State &state, Query query)
{
    long found = 0;
    for (auto _ : state) {
        long count = 0;
        symbol **names = nullptr, **kinds = nullptr;
        hashtab *history = nullptr;
        query(&count, &names, &kinds, &history);
        found = count;
        free_answer(count, names, kinds, history);
    }
    state.counters["names"] = static_cast<double>(found);
    state.counters["us_per_query"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BoxQuery(benchmark::State &state)
{
    ruvbench::fill_completion_tables();
    const long mode = state.range(0);
    const char *text = mode == 0 ? "metro" : "trofo";
    measure(state, [&](long *count, symbol ***names, symbol ***kinds, hashtab **history) {
        jnewobj_autocompletion_query(nullptr, text, mode, count, names, kinds, history);
    });
}
BENCHMARK(BM_BoxQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DomainQuery(benchmark::State &state)
{
    static bool registered = false;
    symbol *ns = gensym("benchdomain");
    if (!registered) {
        registered = true;
        for (long i = 0; i < 1000; ++i)
            class_register(ns, class_new(ruvbench::completion_name(i).c_str(), nullptr, nullptr, sizeof(object), nullptr, 0));
    }
    const long mode = state.range(0);
    measure(state, [&](long *count, symbol ***names, symbol ***kinds, hashtab **) {
        jnewobj_patcherdomain_autocompletion_query(ns, mode == 0 ? "metro" : "trofo", mode, count, names,
                                                   kinds);
    });
}
BENCHMARK(BM_DomainQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
