// Speed of a call through the GL function gateway: tzl_gl_get_blend_mode by name (one
// lookup of the name's symbol, then its thunk) against the function called directly.
// The goal: at most 100 ns a call more than the direct call.
#include <benchmark/benchmark.h>

#include "bundles/orvane/entry/tzl_glgateway.h"
#include "bundles/orvane/entry/tzl_glinit.h"
#include "ruv/symbol.h"

namespace {

void BM_BlendModeThroughGateway(benchmark::State &state)
{
    orvanestatus_gl_function_init();
    symbol *name = gensym("tzl_gl_get_blend_mode");
    long index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvanestatus_gl_function(name, index));
        index = (index + 1) % 11;
    }
}

void BM_BlendModeDirect(benchmark::State &state)
{
    long (*volatile call)(long) = tzl_gl_get_blend_mode;
    long index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(call(index));
        index = (index + 1) % 11;
    }
}

BENCHMARK(BM_BlendModeThroughGateway)->Iterations(10000000);
BENCHMARK(BM_BlendModeDirect)->Iterations(10000000);

}  // namespace
