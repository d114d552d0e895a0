// The material's two costs, in a destination lit by two lights: one generation and
// compile of its shader (the settings turned into a definition through the Lua
// templates, the shader description written for both lights, read, compiled and
// linked; goal: under 300 ms, printed as ms_per_generate), and binding it unchanged
// 1,000 times as the drawing sequence does every frame (goal: no regeneration and no
// allocation per bind; printed as regenerations and allocs_per_bind).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "bench/support/alloc_count.h"
#include "bench/support/orvane_classes.h"
#include "bundles/orvane/material/tzl_glmaterial.h"
#include "bundles/orvane/scene/tzl_gllight.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "bundles/orvane/shader/tzl_glshader.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

using namespace ruvbench;

void *ptr(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

// A render object drawing into a named matrix, two lights and a material there.
struct Scene {
    void *target = nullptr, *render = nullptr, *lights[2] = {nullptr, nullptr};
    t_tzl_gl_material *material = nullptr;
    bool ready = false;
    explicit Scene(const char *name)
    {
        if (!orvane_classes_ready() || tzl_gl_material_init() || tzl_gl_light_init()) return;
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        info.dim[0] = 64;
        info.dim[1] = 48;
        target = tzl_object_new(gensym("tzl_matrix"), &info);
        tzl_object_register(target, gensym(name));
        atom n;
        atom_setsym(&n, gensym(name));
        render = tzl_object_new(gensym("tzl_gl_render"), ptr(1), &n);
        for (void *&l : lights) l = tzl_object_new(gensym("tzl_gl_light"), ptr(1), &n);
        material = static_cast<t_tzl_gl_material *>(tzl_object_new(gensym("tzl_gl_material"), ptr(1), &n));
        ready = render && lights[0] && lights[1] && material;
        if (!ready) return;
        // One frame brings the lights into the destination's lighting list.
        tzl_object_method_typed(render, gensym("erase"), 0, nullptr, nullptr);
        tzl_object_method_typed(render, gensym("drawswap"), 0, nullptr, nullptr);
        ready = !tzl_gl_render_setup(static_cast<t_tzl_gl_render *>(render));
    }
    ~Scene()
    {
        for (void *o : {static_cast<void *>(material), lights[0], lights[1], render, target})
            if (o) tzl_object_free(o);
    }
    void bind() { tzl_gl_material_bind(material, nullptr, 0, nullptr); }
    void unbind() { tzl_gl_material_unbind(material, nullptr, 0, nullptr); }
};

void BM_MaterialGenerateTwoLights(benchmark::State &state)
{
    Scene scene("bench_material_generate");
    if (!scene.ready) {
        state.SkipWithError("no GL context or material");
        return;
    }
    const char *models[2] = {"toon", "minnaert"};
    long turn = 0;
    double ms = 0;
    const tzl_gl_material_counters before = tzl_gl_material_get_counters();
    for (auto _ : state) {
        tzl_attr_setsym(scene.material, gensym("diffuse_model"), gensym(models[turn++ % 2]));
        const auto start = std::chrono::steady_clock::now();
        scene.bind();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        scene.unbind();
        if (scene.material->rebuild || !static_cast<tzl_gl_shader *>(scene.material->shader)->built_program) {
            state.SkipWithError("the shader did not build");
            break;
        }
    }
    const tzl_gl_material_counters after = tzl_gl_material_get_counters();
    state.counters["ms_per_generate"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    state.counters["generations"] = (double)(after.generations - before.generations);
    state.counters["lights"] =
        (double)tzl_gl_scenegraph_nlights(tzl_gl_scenegraph_getscenegraph(gensym("bench_material_generate")));
}
BENCHMARK(BM_MaterialGenerateTwoLights)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MaterialBoundThousandFrames(benchmark::State &state)
{
    Scene scene("bench_material_bound");
    if (!scene.ready) {
        state.SkipWithError("no GL context or material");
        return;
    }
    tzl_attr_setsym(scene.material, gensym("diffuse_model"), gensym("toon"));
    scene.bind();  // the one generation
    scene.unbind();
    uint64_t allocations = 0, binds = 0;
    long regenerations = 0;
    for (auto _ : state) {
        const tzl_gl_material_counters before = tzl_gl_material_get_counters();
        for (int frame = 0; frame < 1000; ++frame) {
            const uint64_t a = g_allocations.load(std::memory_order_relaxed);
            scene.bind();
            scene.unbind();
            allocations += g_allocations.load(std::memory_order_relaxed) - a;
            ++binds;
        }
        const tzl_gl_material_counters after = tzl_gl_material_get_counters();
        regenerations +=
            (after.generations - before.generations) + (after.descriptions - before.descriptions);
    }
    state.counters["regenerations"] = (double)regenerations;
    state.counters["allocs_per_bind"] = binds ? (double)allocations / (double)binds : 0.0;
}
BENCHMARK(BM_MaterialBoundThousandFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
