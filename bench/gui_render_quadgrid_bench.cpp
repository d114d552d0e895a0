// Frame rate of the render object drawing a 100 x 100 float32 "quad_grid" with automatic
// normals into a named 640 x 480 matrix ("erase", "tzl_matrix", "swap"), against a plain
// GLX program on the same server that clears a framebuffer object of that size, makes
// the same glBegin, glNormal3f, glVertex3f and glEnd calls (its normals worked out
// beforehand) and reads the pixels back. Goal: at least 0.8 times the plain program's
// frames per second. The render object's frames also count the memory allocations made
// in the process (the GL driver's own among them: the plain program's count shows
// those; the normal array is the one a frame of the render object adds).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/support/alloc_count.h"
#include "bench/support/orvane_classes.h"
#include "bench/support/plain_glx.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

using namespace ruvbench;

void *ptr(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

constexpr long kGrid = 100, kWidth = 640, kHeight = 480;

// Frames per second and allocations per frame of a timed loop.
struct FrameCount {
    benchmark::State &state;
    uint64_t allocations = 0, before = 0;
    void begin() { before = ruvbench::g_allocations.load(std::memory_order_relaxed); }
    void end() { allocations += ruvbench::g_allocations.load(std::memory_order_relaxed) - before; }
    ~FrameCount()
    {
        if (state.iterations() < 1) return;
        state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
        state.counters["allocs_per_frame"] = (double)allocations / (double)state.iterations();
    }
};

// The grid's vertices, a gentle wave over -1..1, row by row.
std::vector<float> grid_vertices()
{
    std::vector<float> v;
    v.reserve(kGrid * kGrid * 3);
    for (long y = 0; y < kGrid; ++y)
        for (long x = 0; x < kGrid; ++x) {
            const float fx = -1 + 2.0f * x / (kGrid - 1), fy = -1 + 2.0f * y / (kGrid - 1);
            v.insert(v.end(), {fx, fy, 0.1f * std::sin(4 * fx) * std::cos(4 * fy)});
        }
    return v;
}

// One frame of the render object: erased, the grid drawn (unless `with_grid` is off), swapped.
void render_frames(benchmark::State &state, bool with_grid)
{
    if (!orvane_classes_ready()) {
        state.SkipWithError("no GL context");
        return;
    }
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.dim[0] = kWidth;
    info.dim[1] = kHeight;
    void *target = tzl_object_new(gensym("tzl_matrix"), &info);
    tzl_object_register(target, gensym("bench_quadgrid_target"));
    tzl_matrix_info_default(&info);
    info.type = gensym("float32");
    info.planecount = 3;
    info.dim[0] = kGrid;
    info.dim[1] = kGrid;
    void *grid = tzl_object_new(gensym("tzl_matrix"), &info);
    tzl_object_register(grid, gensym("bench_quadgrid"));
    float *data = nullptr;
    tzl_object_method(grid, gensym("getdata"), &data);
    const std::vector<float> vertices = grid_vertices();
    std::copy(vertices.begin(), vertices.end(), data);

    atom name;
    atom_setsym(&name, gensym("bench_quadgrid_target"));
    void *render = tzl_object_new(gensym("tzl_gl_render"), ptr(1), &name);
    tzl_attr_setlong(render, gensym("lighting_enable"), 1);
    atom draw[2];
    atom_setsym(draw, gensym("bench_quadgrid"));
    atom_setsym(draw + 1, gensym("quad_grid"));
    symbol *erase = gensym("erase"), *tzl_matrix = gensym("tzl_matrix"), *swap = gensym("swap");
    if (tzl_gl_render_setup(static_cast<t_tzl_gl_render *>(render))) {
        state.SkipWithError("the render object has no context");
    } else {
        FrameCount count{state};
        for (auto _ : state) {
            count.begin();
            tzl_object_method_typed(render, erase, 0, nullptr, nullptr);
            if (with_grid) tzl_object_method_typed(render, tzl_matrix, 2, draw, nullptr);
            tzl_object_method_typed(render, swap, 0, nullptr, nullptr);
            count.end();
        }
    }
    tzl_object_free(render);
    tzl_object_free(grid);
    tzl_object_free(target);
}

void BM_RenderQuadGridAutoNormals640x480(benchmark::State &state)
{
    render_frames(state, true);
}

// The same frames without the grid: what erasing and swapping cost by themselves.
void BM_RenderEraseSwap640x480(benchmark::State &state)
{
    render_frames(state, false);
}

// Vertex normals of the grid: the averaged facet normals, as the render object makes them.
std::vector<float> grid_normals(const std::vector<float> &v)
{
    const auto at = [&](long x, long y) { return &v[(size_t)((x + y * kGrid) * 3)]; };
    std::vector<float> facets((size_t)((kGrid - 1) * (kGrid - 1) * 3)), normals((size_t)(kGrid * kGrid * 3));
    const auto unit = [](float *n) {
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int i = 0; i < 3 && len > 0; ++i) n[i] /= len;
    };
    for (long y = 0; y + 1 < kGrid; ++y)
        for (long x = 0; x + 1 < kGrid; ++x) {
            const float *p = at(x, y + 1), *q = at(x + 1, y), *r = at(x + 1, y + 1), *s = at(x, y);
            const float a[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]}, b[3] = {r[0] - s[0], r[1] - s[1], r[2] - s[2]};
            float *f = &facets[(size_t)((x + y * (kGrid - 1)) * 3)];
            f[0] = a[1] * b[2] - a[2] * b[1], f[1] = a[2] * b[0] - a[0] * b[2], f[2] = a[0] * b[1] - a[1] * b[0];
            unit(f);
        }
    for (long y = 0; y < kGrid; ++y)
        for (long x = 0; x < kGrid; ++x) {
            float *n = &normals[(size_t)((x + y * kGrid) * 3)];
            for (long cy = y - 1; cy <= y; ++cy)
                for (long cx = x - 1; cx <= x; ++cx)
                    if (cx >= 0 && cy >= 0 && cx + 1 < kGrid && cy + 1 < kGrid)
                        for (int i = 0; i < 3; ++i) n[i] += facets[(size_t)((cx + cy * (kGrid - 1)) * 3 + i)];
            unit(n);
        }
    return normals;
}

void BM_PlainGlxQuadGrid640x480(benchmark::State &state)
{
    tzl_gl_set_context(nullptr);
    PlainGlx plain(kWidth, kHeight);
    if (!plain.ready()) {
        state.SkipWithError("no GLX framebuffer object");
        return;
    }
    const std::vector<float> v = grid_vertices(), n = grid_normals(v);
    std::vector<unsigned char> pixels((size_t)(kWidth * kHeight * 4));
    glClearColor(0.2f, 0.2f, 0.2f, 1);
    FrameCount count{state};
    for (auto _ : state) {
        count.begin();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (long h = 0; h + 1 < kGrid; ++h) {
            glBegin(GL_QUAD_STRIP);
            for (long x = 0; x < kGrid; ++x)
                for (long row = h; row <= h + 1; ++row) {
                    const size_t c = (size_t)((x + row * kGrid) * 3);
                    glNormal3f(n[c], n[c + 1], n[c + 2]);
                    glVertex3f(v[c], v[c + 1], v[c + 2]);
                }
            glEnd();
        }
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        count.end();
    }
}

// Frames are timed by the clock on the wall: the renderer's threads do most of the work.
BENCHMARK(BM_RenderQuadGridAutoNormals640x480)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainGlxQuadGrid640x480)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderEraseSwap640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
