// Frame rate of the render object drawing offscreen: "erase" then "drawswap" into a
// named 640 x 480 matrix (clear, then the framebuffer read back into the matrix), against
// a plain GLX program on the same server that clears a framebuffer object of that size
// and reads it back with glReadPixels; and the cost of a 1 x 1 frame. The goals: at
// least 0.9 times the plain program's frames per second at 640 x 480, and at most 60 µs
// a frame more than the plain program's 1 x 1 frame (the software renderer's flush).
//
// The two sides timed one after the other drift apart with the renderer's threads and
// the machine's speed, so the side-by-side benchmarks alternate short blocks of frames of
// either side, each on its own context and framebuffer, and compare the blocks' medians:
// "ratio" is the plain block's time over ours (our frame rate over the plain one),
// "over_us" our frame's time less the plain one's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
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

// A named matrix of the given size and a render object drawing into it, its colour the
// plain program's.
struct RenderTarget {
    void *matrix = nullptr, *render = nullptr;
    symbol *erase = gensym("erase"), *drawswap = gensym("drawswap");

    RenderTarget(long width, long height)
    {
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        info.dim[0] = width;
        info.dim[1] = height;
        matrix = tzl_object_new(gensym("tzl_matrix"), &info);
        symbol *name = gensym(("bench_render_" + std::to_string(width)).c_str());
        tzl_object_register(matrix, name);
        atom a;
        atom_setsym(&a, name);
        render = tzl_object_new(gensym("tzl_gl_render"), ptr(1), &a);
        const float colour[4] = {0.25f, 0.5f, 0.75f, 1};
        tzl_attr_setfloat_array(render, gensym("erase_color"), 4, colour);
    }
    ~RenderTarget()
    {
        tzl_object_free(render);
        tzl_object_free(matrix);
    }
    bool ready() const { return !tzl_gl_render_setup(static_cast<t_tzl_gl_render *>(render)); }
    void frame()
    {
        tzl_object_method_typed(render, erase, 0, nullptr, nullptr);
        tzl_object_method_typed(render, drawswap, 0, nullptr, nullptr);
    }
};

// The render object ready to draw, or none with the benchmark skipped.
std::unique_ptr<RenderTarget> render_target(benchmark::State &state, long width, long height)
{
    if (!ruvbench::orvane_classes_ready()) {
        state.SkipWithError("no GL context");
        return nullptr;
    }
    auto target = std::make_unique<RenderTarget>(width, height);
    if (!target->ready()) {
        state.SkipWithError("the render object has no context");
        return nullptr;
    }
    return target;
}

void render_frames(benchmark::State &state, long width, long height)
{
    auto target = render_target(state, width, height);
    if (!target) return;
    for (auto _ : state) target->frame();
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_RenderEraseDrawswap640x480(benchmark::State &state)
{
    render_frames(state, 640, 480);
}

void BM_RenderEraseDrawswap1x1(benchmark::State &state)
{
    render_frames(state, 1, 1);
}

// The plain program's frame: clear, then read the framebuffer object back.
struct PlainTarget {
    long width, height;
    std::vector<unsigned char> pixels;

    PlainTarget(long w, long h) : width(w), height(h), pixels((size_t)(w * h * 4))
    {
        glClearColor(0.25f, 0.5f, 0.75f, 1);
    }
    void frame()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glReadPixels(0, 0, (GLsizei)width, (GLsizei)height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
};

void plain_frames(benchmark::State &state, long width, long height)
{
    // The bundle's context is put aside while the plain program draws.
    tzl_gl_set_context(nullptr);
    ruvbench::PlainGlx plain(width, height);
    if (!plain.ready()) {
        state.SkipWithError("no GLX framebuffer object");
        return;
    }
    PlainTarget target(width, height);
    for (auto _ : state) target.frame();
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

constexpr int kBlockFrames = 32;

// One block of frames on its own context: a first frame after the switch, untimed, then
// the block timed; answers its seconds a frame.
template <typename Target>
double timed_block(Target &target)
{
    target.frame();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlockFrames; ++i) target.frame();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count() / kBlockFrames;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each iteration is a block of our frames and a block of the plain program's, in turns
// first; its time is our block's, a frame.
void side_by_side(benchmark::State &state, long width, long height)
{
    auto ours = render_target(state, width, height);
    if (!ours) return;
    tzl_gl_set_context(nullptr);
    ruvbench::PlainGlx plain(width, height);
    if (!plain.ready()) {
        state.SkipWithError("no GLX framebuffer object");
        return;
    }
    PlainTarget theirs(width, height);
    std::vector<double> our_times, plain_times;
    auto plain_block = [&] {
        tzl_gl_set_context(nullptr);
        plain.make_current();
        plain_times.push_back(timed_block(theirs));
    };
    bool ours_first = true;
    for (auto _ : state) {
        if (!ours_first) plain_block();
        our_times.push_back(timed_block(*ours));
        if (ours_first) plain_block();
        ours_first = !ours_first;
        state.SetIterationTime(our_times.back());
    }
    const double our_frame = median(our_times), plain_frame = median(plain_times);
    state.counters["ours_us"] = our_frame * 1e6;
    state.counters["plain_us"] = plain_frame * 1e6;
    state.counters["over_us"] = (our_frame - plain_frame) * 1e6;
    state.counters["ratio"] = plain_frame / our_frame;
}

void BM_SideBySideEraseDrawswap640x480(benchmark::State &state)
{
    side_by_side(state, 640, 480);
}

void BM_SideBySideEraseDrawswap1x1(benchmark::State &state)
{
    side_by_side(state, 1, 1);
}

// Frames are timed by the clock on the wall: the renderer's threads do most of the work.
BENCHMARK(BM_RenderEraseDrawswap640x480)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainGlxClearReadPixels640x480)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderEraseDrawswap1x1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainGlxClearReadPixels1x1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Sixty pairs of blocks: about two seconds at 640 x 480.
BENCHMARK(BM_SideBySideEraseDrawswap640x480)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);
BENCHMARK(BM_SideBySideEraseDrawswap1x1)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(60);

}  // namespace
