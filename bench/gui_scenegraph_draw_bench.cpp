// Frame time of a scene graph of 1,000 drawables, one quad each, in 4 layers, drawn by a
// render object into a named 64 x 64 matrix ("erase", then "drawswap": the frame read
// back into the matrix), through 2 cameras splitting the destination; against a
// plain GLX program on the same server that makes, per quad, the state calls the
// drawing sequence makes, and draws the same quads into a framebuffer object of that size
// and reads it back. The goal: within 1.5 times the plain program's frame time, and no
// allocation per frame once the clients are sorted (allocations per frame of both, the
// software renderer's own included, are printed).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/alloc_count.h"
#include "bench/support/orvane_classes.h"
#include "bench/support/plain_glx.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/scene/tzl_glcamera.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

constexpr long kSize = 64;
constexpr int kQuads = 1000;
constexpr int kLayers = 4;
constexpr int kColumns = 40;

// Where quad i sits and its colour, the same in both programs.
struct Quad {
    float x, y, size;
    float rgba[4];
};

Quad quad(int i)
{
    const float step = 2.0f / kColumns;
    return {-1 + (float)(i % kColumns) * step,
            -1 + (float)(i / kColumns) * step,
            step * 0.8f,
            {(float)(i % 7) / 7, (float)(i % 5) / 5, (float)(i % 3) / 3, 1}};
}

void draw_quad(const Quad &q)
{
    glColor4fv(q.rgba);
    glBegin(GL_QUADS);
    glVertex2f(q.x, q.y);
    glVertex2f(q.x + q.size, q.y);
    glVertex2f(q.x + q.size, q.y + q.size);
    glVertex2f(q.x, q.y + q.size);
    glEnd();
}

struct QuadObject {
    object ob;
    t_ob3d *ob3d;
    Quad q;
};

t_tzl_class *g_quad_class = nullptr;

void *quad_new(long argc, atom *argv)
{
    auto *x = static_cast<QuadObject *>(tzl_object_alloc(g_quad_class));
    if (x) tzl_ob3d_new(x, argc > 0 ? atom_getsym(argv) : gensym(""));
    return x;
}

void quad_free(QuadObject *x)
{
    tzl_ob3d_free(x);
}

void *quad_draw(QuadObject *x)
{
    draw_quad(x->q);
    return nullptr;
}

bool quad_class_ready()
{
    if (g_quad_class) return true;
    if (tzl_gl_scenegraph_init()) return false;
    t_tzl_class *c =
        tzl_class_new("bench_scenegraph_quad", reinterpret_cast<method>(quad_new),
                      reinterpret_cast<method>(quad_free), (long)sizeof(QuadObject), (long)TZL_NEW_ATOMS, 0L);
    if (!c) return false;
    tzl_class_addmethod(c, reinterpret_cast<method>(quad_draw), "ob3d_draw", (long)TZL_METHOD_PRIVATE, 0L);
    if (!tzl_ob3d_setup(c, (long)offsetof(QuadObject, ob3d), 0) || tzl_class_register(c)) return false;
    g_quad_class = c;
    return true;
}

// The camera class, registered as the bundle's start registers it.
bool camera_class_ready()
{
    static const bool ready = tzl_class_findbyname(gensym("tzl_gl_camera")) || tzl_gl_camera_init() == 0;
    return ready && tzl_class_findbyname(gensym("tzl_gl_camera"));
}

// Two cameras, each over half of the destination.
std::vector<void *> make_cameras(symbol *name)
{
    std::vector<void *> cameras;
    symbol *camera_class = gensym("tzl_gl_camera");
    if (!camera_class_ready()) return cameras;
    for (float x : {0.0f, 0.5f}) {
        atom a;
        atom_setsym(&a, name);
        void *k = tzl_object_new(camera_class, 1L, &a);
        if (!k) continue;
        const float viewport[4] = {x, 0, 0.5f, 1};
        tzl_attr_setfloat_array(k, gensym("viewport"), 4, viewport);
        tzl_attr_setlong(k, gensym("enable"), 1);
        cameras.push_back(k);
    }
    return cameras;
}

void per_frame_allocations(benchmark::State &state, uint64_t before)
{
    const uint64_t n = ruvbench::g_allocations.load() - before;
    state.counters["allocs/frame"] = state.iterations() ? (double)n / (double)state.iterations() : 0;
}

void BM_ScenegraphFrame1000Quads(benchmark::State &state)
{
    if (!ruvbench::orvane_classes_ready() || !quad_class_ready()) {
        state.SkipWithError("no GL context");
        return;
    }
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.dim[0] = info.dim[1] = kSize;
    void *matrix = tzl_object_new(gensym("tzl_matrix"), &info);
    symbol *name = gensym("bench_scenegraph");
    tzl_object_register(matrix, name);
    atom a;
    atom_setsym(&a, name);
    void *render = tzl_object_new(gensym("tzl_gl_render"), (void *)1, &a);
    std::vector<void *> quads;
    for (int i = 0; i < kQuads; ++i) {
        auto *x = static_cast<QuadObject *>(tzl_object_new(gensym("bench_scenegraph_quad"), 1L, &a));
        if (!x) break;
        x->q = quad(i);
        tzl_attr_setlong(x, gensym("layer"), i % kLayers);
        quads.push_back(x);
    }
    const std::vector<void *> cameras = make_cameras(name);
    symbol *erase = gensym("erase"), *drawswap = gensym("drawswap");
    if ((long)quads.size() != kQuads || tzl_gl_render_setup(static_cast<t_tzl_gl_render *>(render))) {
        state.SkipWithError("the render object has no context");
    } else {
        // The first frame sorts the clients.
        tzl_object_method_typed(render, erase, 0, nullptr, nullptr);
        tzl_object_method_typed(render, drawswap, 0, nullptr, nullptr);
        const uint64_t before = ruvbench::g_allocations.load();
        for (auto _ : state) {
            tzl_object_method_typed(render, erase, 0, nullptr, nullptr);
            tzl_object_method_typed(render, drawswap, 0, nullptr, nullptr);
        }
        per_frame_allocations(state, before);
        state.SetLabel(cameras.empty() ? "no camera class: one pass over the destination" : "2 cameras");
    }
    for (void *k : cameras) tzl_object_free(k);
    for (void *x : quads) tzl_object_free(x);
    tzl_object_free(render);
    tzl_object_free(matrix);
}

// Per quad, the state the drawing sequence sets for a drawable of default attributes:
// the normal, polygon, culling, point and line size, smoothing, depth, fog, colour,
// shading, blend, the two matrices and lighting (light 0 and normalizing off: there is no
// light); then the quad, and what the sequence puts back after it: both polygon modes and
// the first texture unit.
void plain_quad(const Quad &q, const float *identity)
{
    glNormal3f(0, 1, 0);
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    glPointSize(1);
    glLineWidth(1);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_FOG);
    glShadeModel(GL_FLAT);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(identity);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(identity);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_NORMALIZE);
    draw_quad(q);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glActiveTexture(GL_TEXTURE0);
}

void BM_PlainGlx1000Quads(benchmark::State &state)
{
    const bool cameras = camera_class_ready();
    tzl_gl_set_context(nullptr);
    ruvbench::PlainGlx plain(kSize, kSize);
    if (!plain.ready()) {
        state.SkipWithError("no GLX framebuffer object");
        return;
    }
    std::vector<Quad> quads;
    // In layer order, as the scene graph draws them.
    for (int layer = 0; layer < kLayers; ++layer)
        for (int i = layer; i < kQuads; i += kLayers) quads.push_back(quad(i));
    std::vector<unsigned char> pixels((size_t)(kSize * kSize * 4));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glClearColor(0, 0, 0, 1);
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const int passes = cameras ? 2 : 1;
        for (int p = 0; p < passes; ++p) {
            glViewport(p * kSize / passes, 0, (GLsizei)(kSize / passes), (GLsizei)kSize);
            for (const Quad &q : quads) plain_quad(q, identity);
        }
        glReadPixels(0, 0, (GLsizei)kSize, (GLsizei)kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    };
    frame();
    const uint64_t before = ruvbench::g_allocations.load();
    for (auto _ : state) frame();
    per_frame_allocations(state, before);
    state.SetLabel(cameras ? "2 passes" : "one pass");
}

// Frames are timed by the clock on the wall: the renderer's threads do much of the work.
BENCHMARK(BM_ScenegraphFrame1000Quads)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainGlx1000Quads)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
