// One "raytest_closest" over a scene graph of 10,000 drawables with boxes, against a
// plain loop of the engine's ray-box test over the same boxes keeping the closest. The
// goal: within 1.5 times the plain loop's time per ray, and no allocation per ray
// (allocations per ray of both are printed).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/alloc_count.h"
#include "bench/support/per_unit_allocations.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "platform/tazzle/tazzle_ray.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

constexpr int kDrawables = 10000;
constexpr int kColumns = 100;

// Box i: a unit cube on a 100 x 100 grid in x and y, at a depth that varies with i.
void box_of(int i, float *b)
{
    const float x = (float)(i % kColumns) * 1.5f, y = (float)(i / kColumns) * 1.5f, z = -(float)(i % 13);
    const float v[6] = {x, y, z - 1, x + 1, y + 1, z};
    for (int k = 0; k < 6; ++k) b[k] = v[k];
}

// The ray: from above the grid's middle, slanting down through several boxes.
const float kRay[6] = {70, 70, 50, 80, 80, -50};

struct BoxObject {
    object ob;
    t_ob3d *ob3d;
};

t_tzl_class *g_class = nullptr;

void *box_new(long argc, atom *argv)
{
    auto *x = static_cast<BoxObject *>(tzl_object_alloc(g_class));
    if (x) tzl_ob3d_new(x, argc > 0 ? atom_getsym(argv) : gensym(""));
    return x;
}

void box_free(BoxObject *x)
{
    tzl_ob3d_free(x);
}

bool class_ready()
{
    if (g_class) return true;
    if (tzl_gl_scenegraph_init()) return false;
    t_tzl_class *c =
        tzl_class_new("bench_raytest_box", reinterpret_cast<method>(box_new),
                      reinterpret_cast<method>(box_free), (long)sizeof(BoxObject), (long)TZL_NEW_ATOMS, 0L);
    if (!c || !tzl_ob3d_setup(c, (long)offsetof(BoxObject, ob3d), 0) || tzl_class_register(c)) return false;
    g_class = c;
    return true;
}

void BM_RaytestClosest10000(benchmark::State &state)
{
    if (!class_ready()) {
        state.SkipWithError("no drawable class");
        return;
    }
    symbol *name = gensym("bench_raytest");
    atom a;
    atom_setsym(&a, name);
    std::vector<void *> boxes;
    for (int i = 0; i < kDrawables; ++i) {
        void *x = tzl_object_new(gensym("bench_raytest_box"), 1L, &a);
        if (!x) break;
        float b[6];
        box_of(i, b);
        tzl_attr_setfloat_array(x, gensym("aabb"), 6, b);
        boxes.push_back(x);
    }
    void *s = tzl_gl_scenegraph_getscenegraph_if_exists(name);
    symbol *raytest = gensym("raytest_closest");
    if ((int)boxes.size() != kDrawables || !s) {
        state.SkipWithError("the drawables could not be made");
    } else {
        void *hit = nullptr;
        const uint64_t before = ruvbench::g_allocations.load();
        for (auto _ : state) {
            hit = tzl_object_method(s, raytest, (float *)kRay);
            benchmark::DoNotOptimize(hit);
        }
        ruvbench::per_unit_allocations(state, before, "allocs/ray");
        state.SetLabel(hit ? "hit" : "no hit");
    }
    for (void *x : boxes) tzl_object_free(x);
}

void BM_PlainRayBoxLoop10000(benchmark::State &state)
{
    std::vector<float> boxes(6 * kDrawables);
    for (int i = 0; i < kDrawables; ++i) box_of(i, &boxes[6 * (size_t)i]);
    float d[3] = {kRay[3] - kRay[0], kRay[4] - kRay[1], kRay[5] - kRay[2]};
    const float length = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (float &v : d) v /= length;
    int hit = -1;
    const uint64_t before = ruvbench::g_allocations.load();
    for (auto _ : state) {
        float best = 3.4028235e38f, t;
        hit = -1;
        for (int i = 0; i < kDrawables; ++i)
            if (tzl_ray_intersects_box(kRay, d, &boxes[6 * (size_t)i], &t) && t < best) {
                best = t;
                hit = i;
            }
        benchmark::DoNotOptimize(hit);
    }
    ruvbench::per_unit_allocations(state, before, "allocs/ray");
    state.SetLabel(hit >= 0 ? "hit" : "no hit");
}

}  // namespace

BENCHMARK(BM_RaytestClosest10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRayBoxLoop10000)->Unit(benchmark::kMicrosecond);
