// Evaluation of a NURBS surface of 100 x 100 vertices from a 10 x 10 control net: the
// parallel evaluation (bands of rows on the engine's workers) against the same
// evaluation on one thread. Goal: the parallel one at least 3 times as fast (compare
// ms_per_surface of the two).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "bundles/orvane/drawables/tzl_glnurbs.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

void evaluate(benchmark::State &state, long parallel)
{
    tzl_gl_nurbs_init();
    auto *x = static_cast<t_tzl_gl_nurbs *>(tzl_object_new(gensym("tzl_gl_nurbs"), (void *)0L, nullptr));
    if (!x) {
        state.SkipWithError("no NURBS surface");
        return;
    }
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.type = gensym("float32");
    info.planecount = 3;
    info.dim[0] = info.dim[1] = 10;
    void *net = tzl_object_new(gensym("tzl_matrix"), &info);
    float *data = nullptr;
    tzl_object_method(net, gensym("getdata"), &data);
    for (long j = 0; j < 10; ++j)
        for (long i = 0; i < 10; ++i) {
            float *p = data + (j * 10 + i) * 3;
            p[0] = i / 9.0f - 0.5f, p[1] = j / 9.0f - 0.5f, p[2] = 0.2f * std::sin(float(i + 2 * j));
        }
    tzl_object_register(net, gensym("bench_nurbs_net"));
    atom a;
    atom_setsym(&a, gensym("bench_nurbs_net"));
    tzl_gl_nurbs_ctlmatrix(x, gensym("ctlmatrix"), 1, &a);
    const long dim[2] = {100, 100};
    tzl_attr_setlong_array(x, gensym("dim"), 2, dim);
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (nurbs_calc_surface(x, parallel)) {
            state.SkipWithError("the surface was not evaluated");
            break;
        }
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_surface"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    tzl_object_free(x);
    tzl_object_free(net);
}

void BM_NurbsParallel100From10(benchmark::State &state)
{
    evaluate(state, 1);
}

void BM_NurbsSingleThread100From10(benchmark::State &state)
{
    evaluate(state, 0);
}

// Timed by the clock on the wall: the parallel evaluation runs on other threads.
BENCHMARK(BM_NurbsParallel100From10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NurbsSingleThread100From10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
