// The iso-surface of a 64 x 64 x 64 field (the distance from its centre) on a lattice of
// 64 x 64 x 64 cubes: the first evaluation rebuilds the lattice and samples every corner
// before it marches; a change of isolevel marches the kept lattice again. Goal: the
// change at least twice as fast as the first evaluation (printed as first_over_change),
// each printed in milliseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "bundles/orvane/drawables/tzl_gliso.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

constexpr long kSize = 64;

void *distance_field()
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.type = gensym("float32");
    info.planecount = 1;
    info.dimcount = 3;
    info.dim[0] = info.dim[1] = info.dim[2] = kSize;
    void *m = tzl_object_new(gensym("tzl_matrix"), &info);
    if (!m) return nullptr;
    char *data = nullptr;
    tzl_object_method(m, gensym("getinfo"), &info);
    tzl_object_method(m, gensym("getdata"), &data);
    const float c = float(kSize - 1) / 2;
    for (long k = 0; k < kSize; ++k)
        for (long j = 0; j < kSize; ++j)
            for (long i = 0; i < kSize; ++i)
                *reinterpret_cast<float *>(data + i * info.dimstride[0] + j * info.dimstride[1] +
                                           k * info.dimstride[2]) =
                    std::sqrt((i - c) * (i - c) + (j - c) * (j - c) + (k - c) * (k - c)) / float(kSize - 1);
    return m;
}

double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_IsosurfFirstEvaluationAndIsolevelChange64(benchmark::State &state)
{
    tzl_gl_isosurf_init();
    auto *x = static_cast<t_tzl_gl_isosurf *>(tzl_object_new(gensym("tzl_gl_isosurf"), (void *)0L, nullptr));
    void *field = distance_field();
    if (!x || !field || !tzl_object_register(field, gensym("isosurf_bench_field"))) {
        state.SkipWithError("no iso-surface or field");
        return;
    }
    const long dim[3] = {kSize, kSize, kSize};
    tzl_attr_setlong_array(x, gensym("dim"), 3, dim);
    tzl_attr_setfloat(x, gensym("isolevel"), 0.3f);
    atom name;
    atom_setsym(&name, gensym("isosurf_bench_field"));
    tzl_object_method_typed(x, gensym("tzl_matrix"), 1, &name, nullptr);
    double first = 0, change = 0;
    long iteration = 0;
    for (auto _ : state) {
        x->lattice_stale = 1;
        auto start = std::chrono::steady_clock::now();
        tzl_gl_isosurf_evaluate(x);
        first += ms_since(start);
        start = std::chrono::steady_clock::now();
        tzl_attr_setfloat(x, gensym("isolevel"), ++iteration % 2 ? 0.31f : 0.3f);
        change += ms_since(start);
    }
    state.counters["ms_first_evaluation"] = benchmark::Counter(first, benchmark::Counter::kAvgIterations);
    state.counters["ms_isolevel_change"] = benchmark::Counter(change, benchmark::Counter::kAvgIterations);
    state.counters["first_over_change"] = change > 0 ? first / change : 0;
    state.counters["vertices"] = double(tzl_attr_getlong(x, gensym("trianglecount")));
    tzl_object_free(x);
    tzl_object_free(field);
}
BENCHMARK(BM_IsosurfFirstEvaluationAndIsolevelChange64)->Unit(benchmark::kMillisecond);

}  // namespace
