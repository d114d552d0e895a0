// Speed of the patcher's bulk box messages and cord questions on large patchers:
// "bringtofront" of every second box of 2,500 to 20,000 boxes in one message (with
// the fitted growth), and the cords touching a set of half the boxes among one cord
// between each box and the next.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/patcher_text.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

jpatcher *patcher_of(long boxes)
{
    return ruvbench::patcher_from_text(ruvbench::chain_text(boxes, 100));
}

std::vector<atom> every_second_box(jpatcher *p)
{
    std::vector<atom> set;
    const long n = jpatcher_getboxcount(p);
    for (long i = 0; i < n; i += 2) {
        atom a;
        atom_setobj(&a, jpatcher_getnthobject(p, i));
        set.push_back(a);
    }
    return set;
}

void BM_BringToFrontHalf(benchmark::State &state)
{
    jpatcher_api_init();
    jpatcher *p = patcher_of(state.range(0));
    if (!p || jpatcher_getboxcount(p) != state.range(0)) {
        state.SkipWithError("patcher not made");
        return;
    }
    std::vector<atom> set = every_second_box(p);
    for (auto _ : state) {
        atom rv{};
        object_method_typed(p, gensym("bringtofront"), static_cast<long>(set.size()), set.data(), &rv);
    }
    state.SetComplexityN(state.range(0));
    object_free(p);
}
BENCHMARK(BM_BringToFrontHalf)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_SemiConnectedHalf(benchmark::State &state)
{
    jpatcher_api_init();
    jpatcher *p = patcher_of(state.range(0));
    if (!p) {
        state.SkipWithError("patcher not made");
        return;
    }
    std::vector<atom> set = every_second_box(p);
    for (auto _ : state) {
        long n = 0;
        atom *lines = nullptr;
        jpatcher_getsemiconnectedlines(p, static_cast<long>(set.size()), set.data(), &n, &lines);
        if (lines) sysmem_freeptr(lines);
        benchmark::DoNotOptimize(n);
    }
    state.SetComplexityN(state.range(0));
    object_free(p);
}
BENCHMARK(BM_SemiConnectedHalf)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
