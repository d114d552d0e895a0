// Frame rate of the render object drawing offscreen: "erase" then "drawswap" into a
// named 640 x 480 matrix (clear, then the framebuffer read back into the matrix), against
// a plain GLX program on the same server that clears a framebuffer object of that size
// and reads it back with glReadPixels; and the cost of a 1 x 1 frame. The goals: at
// least 0.9 times the plain program's frames per second at 640 x 480, and at most 60 µs
// a frame more than the plain program's 1 x 1 frame (the software renderer's flush).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/orvane_classes.h"
#include "bench/support/plain_glx.h"
#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/textures/tzl_gltextures.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

void *ptr(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

void render_frames(benchmark::State &state, long width, long height)
{
    if (!ruvbench::orvane_classes_ready()) {
        state.SkipWithError("no GL context");
        return;
    }
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.dim[0] = width;
    info.dim[1] = height;
    void *matrix = tzl_object_new(gensym("tzl_matrix"), &info);
    symbol *name = gensym(("bench_render_" + std::to_string(width)).c_str());
    tzl_object_register(matrix, name);
    atom a;
    atom_setsym(&a, name);
    void *render = tzl_object_new(gensym("tzl_gl_render"), ptr(1), &a);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1};
    tzl_attr_setfloat_array(render, gensym("erase_color"), 4, colour);
    symbol *erase = gensym("erase"), *drawswap = gensym("drawswap");
    if (tzl_gl_render_setup(static_cast<t_tzl_gl_render *>(render))) {
        state.SkipWithError("the render object has no context");
    } else {
        for (auto _ : state) {
            tzl_object_method_typed(render, erase, 0, nullptr, nullptr);
            tzl_object_method_typed(render, drawswap, 0, nullptr, nullptr);
        }
        state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    }
    tzl_object_free(render);
    tzl_object_free(matrix);
}

void BM_RenderEraseDrawswap640x480(benchmark::State &state)
{
    render_frames(state, 640, 480);
}

void BM_RenderEraseDrawswap1x1(benchmark::State &state)
{
    render_frames(state, 1, 1);
}

void plain_frames(benchmark::State &state, long width, long height)
{
    // The bundle's context is put aside while the plain program draws.
    tzl_gl_set_context(nullptr);
    ruvbench::PlainGlx plain(width, height);
    if (!plain.ready()) {
        state.SkipWithError("no GLX framebuffer object");
        return;
    }
    std::vector<unsigned char> pixels((size_t)(width * height * 4));
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glReadPixels(0, 0, (GLsizei)width, (GLsizei)height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_PlainGlxClearReadPixels640x480(benchmark::State &state)
{
    plain_frames(state, 640, 480);
}

void BM_PlainGlxClearReadPixels1x1(benchmark::State &state)
{
    plain_frames(state, 1, 1);
}

// Frames are timed by the clock on the wall: the renderer's threads do most of the work.
BENCHMARK(BM_RenderEraseDrawswap640x480)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainGlxClearReadPixels640x480)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderEraseDrawswap1x1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainGlxClearReadPixels1x1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
