// Speed of the renderer report of the GL info object: "query_renderers" makes one
// context per renderer of the server and reads its properties and limits. The goal:
// under 300 ms a report.
#include <benchmark/benchmark.h>

#include "bundles/orvane/info/tzl_glinfo.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

void BM_QueryRenderers(benchmark::State &state)
{
    tzl_gl_info_init();
    tzl_gl_info *info = tzl_gl_info_new(gensym("bench_info"));
    if (!info) {
        state.SkipWithError("no info object");
        return;
    }
    for (auto _ : state) {
        dictionary *report = dictionary_new();
        tzl_gl_info_query_renderers(info, report);
        object_free(reinterpret_cast<object *>(report));
    }
    tzl_object_free(info);
}

BENCHMARK(BM_QueryRenderers)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
