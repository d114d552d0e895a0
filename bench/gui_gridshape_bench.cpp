// Regeneration of a 200 x 200 grid-shape sphere: the object's "rebuild" writes all
// 40,000 vertices (position, texture coordinates, normal, colour) and their tangents into
// its chunk and tangent matrix. Goal: at most 5 ms per regeneration (printed as
// ms_per_rebuild). The other shapes are measured beside it.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bundles/orvane/drawables/tzl_glgridshape.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

void rebuild(benchmark::State &state, const char *shape)
{
    tzl_gl_gridshape_init();
    auto *x =
        static_cast<t_tzl_gl_gridshape *>(tzl_object_new(gensym("tzl_gl_gridshape"), (void *)0L, nullptr));
    if (!x) {
        state.SkipWithError("no grid shape");
        return;
    }
    tzl_attr_setsym(x, gensym("shape"), gensym(shape));
    const long dim[2] = {200, 200};
    tzl_attr_setlong_array(x, gensym("dim"), 2, dim);
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tzl_object_method_typed(x, gensym("rebuild"), 0, nullptr, nullptr);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_rebuild"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    state.counters["vertices"] = 200.0 * 200.0;
    tzl_object_free(x);
}

void BM_GridshapeSphere200(benchmark::State &state)
{
    rebuild(state, "sphere");
}
BENCHMARK(BM_GridshapeSphere200)->Unit(benchmark::kMillisecond);

void BM_GridshapeTorus200(benchmark::State &state)
{
    rebuild(state, "torus");
}
BENCHMARK(BM_GridshapeTorus200)->Unit(benchmark::kMillisecond);

void BM_GridshapeCube200(benchmark::State &state)
{
    rebuild(state, "cube");
}
BENCHMARK(BM_GridshapeCube200)->Unit(benchmark::kMillisecond);

}  // namespace
