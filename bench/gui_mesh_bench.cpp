// A mesh given a 500 x 500 12-plane float32 matrix (positions, texture coordinates,
// normals, colours) and drawn by a render object into a named 640 x 480 matrix:
// - steady frames with vertex arrays (nothing converted once the caches are filled),
//   against a plain GLX program that clears a framebuffer object of that size, draws
//   the same 499 quad strips from client arrays and reads the pixels back. Goal: at
//   least 0.9 times the plain program's frames per second;
// - steady frames with buffer objects, against the plain program uploading the same
//   four buffers every frame and drawing the strips from them. Goal: at least 0.8 times;
// - the matrix's arrival and the rebuild of the caches from it. Goal: at most 25 ms
//   (printed as ms_per_rebuild).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/support/orvane_classes.h"
#include "bench/support/plain_glx.h"
#include "bundles/orvane/drawables/tzl_glmesh.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

using namespace ruvbench;

constexpr long kGrid = 500, kPlanes = 12, kWidth = 640, kHeight = 480;

void *ptr(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

// The combined matrix's cell (x, y): a gentle wave over -1..1 with its texture
// coordinates, an upward normal and a colour.
void cell(long x, long y, float *v)
{
    const float fx = -1 + 2.0f * x / (kGrid - 1), fy = -1 + 2.0f * y / (kGrid - 1);
    const float values[kPlanes] = {fx,
                                   fy,
                                   0.1f * std::sin(4 * fx) * std::cos(4 * fy),
                                   0.5f + fx / 2,
                                   0.5f + fy / 2,
                                   0,
                                   0,
                                   1,
                                   0.5f + fx / 2,
                                   0.5f - fy / 2,
                                   0.5f,
                                   1};
    std::copy(values, values + kPlanes, v);
}

void *combined_matrix()
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.type = gensym("float32");
    info.planecount = kPlanes;
    info.dim[0] = kGrid;
    info.dim[1] = kGrid;
    void *m = tzl_object_new(gensym("tzl_matrix"), &info);
    float *data = nullptr;
    tzl_object_method(m, gensym("getdata"), &data);
    for (long y = 0; y < kGrid; ++y)
        for (long x = 0; x < kGrid; ++x) cell(x, y, data + (y * kGrid + x) * kPlanes);
    return m;
}

long send(void *mesh, void *matrix)
{
    atom a;
    atom_setobj(&a, matrix);
    return tzl_gl_mesh_tzl_matrix(static_cast<t_tzl_gl_mesh *>(mesh), gensym("vertex_matrix"), 1, &a);
}

void count_frames(benchmark::State &state)
{
    if (state.iterations() > 0)
        state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void mesh_frames(benchmark::State &state, const char *cache_mode)
{
    if (!orvane_classes_ready() || tzl_gl_mesh_init()) {
        state.SkipWithError("no GL context");
        return;
    }
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.dim[0] = kWidth;
    info.dim[1] = kHeight;
    void *target = tzl_object_new(gensym("tzl_matrix"), &info);
    tzl_object_register(target, gensym("bench_mesh_target"));
    atom name;
    atom_setsym(&name, gensym("bench_mesh_target"));
    void *render = tzl_object_new(gensym("tzl_gl_render"), ptr(1), &name);
    void *mesh = tzl_object_new(gensym("tzl_gl_mesh"), ptr(1), &name);
    void *matrix = combined_matrix();
    tzl_attr_setsym(mesh, gensym("cache_mode"), gensym(cache_mode));
    tzl_attr_setsym(mesh, gensym("draw_mode"), gensym("quad_grid"));
    send(mesh, matrix);
    symbol *erase = gensym("erase"), *drawswap = gensym("drawswap");
    // The first frame fills the caches; the timed ones only draw.
    tzl_object_method_typed(render, erase, 0, nullptr, nullptr);
    tzl_object_method_typed(render, drawswap, 0, nullptr, nullptr);
    for (auto _ : state) {
        tzl_object_method_typed(render, erase, 0, nullptr, nullptr);
        tzl_object_method_typed(render, drawswap, 0, nullptr, nullptr);
    }
    count_frames(state);
    state.counters["resolved_mode"] = (double)static_cast<t_tzl_gl_mesh *>(mesh)->resolved_mode;
    tzl_object_free(mesh);
    tzl_object_free(render);
    tzl_object_free(matrix);
    tzl_object_free(target);
}

void BM_MeshVertexArrays500(benchmark::State &state)
{
    mesh_frames(state, "vertexarray");
}

void BM_MeshVertexBuffers500(benchmark::State &state)
{
    mesh_frames(state, "vertexbuffer");
}

// The strips' vertices in draw order, each attribute packed on its own as the mesh's
// caches hold them.
struct Strips {
    std::vector<float> position, texcoord, normal, colour;
    Strips()
    {
        float v[kPlanes];
        for (long y = 0; y + 1 < kGrid; ++y)
            for (long x = 0; x < kGrid; ++x)
                for (long row = y; row <= y + 1; ++row) {
                    cell(x, row, v);
                    position.insert(position.end(), v, v + 3);
                    texcoord.insert(texcoord.end(), v + 3, v + 5);
                    normal.insert(normal.end(), v + 5, v + 8);
                    colour.insert(colour.end(), v + 8, v + 12);
                }
    }
};

void plain_frames(benchmark::State &state, bool buffers)
{
    tzl_gl_set_context(nullptr);
    PlainGlx plain(kWidth, kHeight);
    if (!plain.ready()) {
        state.SkipWithError("no GLX framebuffer object");
        return;
    }
    PFNGLGENBUFFERSPROC genBuffers = nullptr;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLBUFFERDATAPROC bufferData = nullptr;
    PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
    plain.load(genBuffers, "glGenBuffers");
    plain.load(bindBuffer, "glBindBuffer");
    plain.load(bufferData, "glBufferData");
    plain.load(deleteBuffers, "glDeleteBuffers");
    const Strips s;
    const std::vector<float> *arrays[4] = {&s.position, &s.texcoord, &s.normal, &s.colour};
    GLuint names[4] = {};
    if (buffers) genBuffers(4, names);
    std::vector<unsigned char> pixels((size_t)(kWidth * kHeight * 4));
    glClearColor(0, 0, 0, 1);
    const long strip = 2 * kGrid;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const void *at[4];
        for (int i = 0; i < 4; ++i) {
            at[i] = arrays[i]->data();
            if (!buffers) continue;
            bindBuffer(GL_ARRAY_BUFFER, names[i]);
            bufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(arrays[i]->size() * sizeof(float)), arrays[i]->data(),
                       GL_DYNAMIC_DRAW);
            at[i] = nullptr;
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        if (buffers) bindBuffer(GL_ARRAY_BUFFER, names[0]);
        glVertexPointer(3, GL_FLOAT, 0, at[0]);
        if (buffers) bindBuffer(GL_ARRAY_BUFFER, names[1]);
        glTexCoordPointer(2, GL_FLOAT, 0, at[1]);
        if (buffers) bindBuffer(GL_ARRAY_BUFFER, names[2]);
        glNormalPointer(GL_FLOAT, 0, at[2]);
        if (buffers) bindBuffer(GL_ARRAY_BUFFER, names[3]);
        glColorPointer(4, GL_FLOAT, 0, at[3]);
        for (long b = 0; b + 1 < kGrid; ++b) glDrawArrays(GL_QUAD_STRIP, GLint(b * strip), GLsizei(strip));
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        if (buffers) bindBuffer(GL_ARRAY_BUFFER, 0);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    if (buffers) deleteBuffers(4, names);
    count_frames(state);
}

void BM_PlainClientArrays500(benchmark::State &state)
{
    plain_frames(state, false);
}

void BM_PlainBuffers500(benchmark::State &state)
{
    plain_frames(state, true);
}

// Arrival of the matrix (copied into the mesh's own) and the rebuild of its caches.
void BM_MeshArrivalAndRebuild500(benchmark::State &state)
{
    if (tzl_gl_mesh_init()) {
        state.SkipWithError("no mesh class");
        return;
    }
    void *mesh = tzl_object_new(gensym("tzl_gl_mesh"), ptr(0), nullptr);
    void *matrix = combined_matrix();
    tzl_attr_setsym(mesh, gensym("draw_mode"), gensym("quad_grid"));
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        send(mesh, matrix);
        tzl_gl_mesh_rebuild(static_cast<t_tzl_gl_mesh *>(mesh));
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_rebuild"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    tzl_object_free(mesh);
    tzl_object_free(matrix);
}

// Frames are timed by the clock on the wall: the renderer's threads do most of the work.
BENCHMARK(BM_MeshVertexArrays500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainClientArrays500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshVertexBuffers500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainBuffers500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshArrivalAndRebuild500)->Unit(benchmark::kMillisecond);

}  // namespace
