// Frame time of 100 x 100 instances of a one-quad target drawn by tzl_gl_multiple from a
// position and a colour matrix of the driving size (so nothing is wrapped) into a 64 x 64
// framebuffer object read back each frame, against a plain GL program issuing the same
// push, translate, colour, quad and pop calls per instance in the same context. The goal:
// within 1.3 times the plain program's frame time; allocations per frame are printed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <utility>
#include <vector>

#include "bench/support/alloc_count.h"
#include "bench/support/per_unit_allocations.h"
#include "bench/support/plain_glx.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "bundles/orvane/scene/tzl_glmultiple.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

// Measures the same 10,000 coloured quads drawn two ways: by a target object that tzl_gl_multiple
// drives from two named matrices, and by a loop of direct GL calls. Both take their positions and
// colours from values(), draw with quad(), and hand their drawing step to run_frames, which
// clears, draws and reads back each frame and counts allocations. The first way needs a GL
// context, then the registered classes, then the matrices under their names before the messages
// that refer to them.
constexpr long kSize = 64;
constexpr long kSide = 100;

void quad()
{
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(0.01f, 0);
    glVertex2f(0.01f, 0.01f);
    glVertex2f(0, 0.01f);
    glEnd();
}

struct QuadTarget {
    object ob;
    t_ob3d *ob3d;
};

t_tzl_class *g_target = nullptr;

void *target_new(long, atom *)
{
    auto *x = static_cast<QuadTarget *>(tzl_object_alloc(g_target));
    if (x) tzl_ob3d_new(x, gensym(""));
    return x;
}

void target_free(QuadTarget *x)
{
    tzl_ob3d_free(x);
}

// Calls the same quad() as the plain program, so the two differ only in what surrounds each quad.
void *target_drawraw(QuadTarget *)
{
    quad();
    return nullptr;
}

// g_target is set only once every step has succeeded. Later calls then return at once, and
// target_new has a class to allocate from.
bool classes_ready()
{
    if (g_target) return true;
    if (tzl_gl_scenegraph_init() || tzl_gl_multiple_init()) return false;
    t_tzl_class *c = tzl_class_new("bench_multiple_quad", reinterpret_cast<method>(target_new),
                                   reinterpret_cast<method>(target_free), (long)sizeof(QuadTarget),
                                   (long)TZL_NEW_ATOMS, 0L);
    if (!c || !tzl_ob3d_setup(c, (long)offsetof(QuadTarget, ob3d), 0)) return false;
    tzl_class_addmethod(c, reinterpret_cast<method>(target_drawraw), "drawraw", (long)TZL_METHOD_PRIVATE, 0L);
    if (tzl_class_register(c)) return false;
    g_target = c;
    return true;
}

// Instance i's translation and colour, the same in both programs.
void values(long i, float *position, float *colour)
{
    // Instance 205 falls in column 5 of row 2, at x = -0.9 and y = -0.96. The last column starts
    // at 0.98 and its quad ends at 0.99, so the grid stays between -1 and 1.
    position[0] = -1 + 0.02f * (float)(i % kSide);
    position[1] = -1 + 0.02f * (float)(i / kSide);
    position[2] = 0;
    // Each channel stays below 1: instance 205 gets 2/7, 0 and 1/3.
    colour[0] = (float)(i % 7) / 7, colour[1] = (float)(i % 5) / 5, colour[2] = (float)(i % 3) / 3;
}

// Returns a matrix the caller must free, or null if it could not be made. It is registered under
// its name because the multiple is told of it by symbol, not by pointer.
void *matrix_of(const char *name, long planes, bool colours)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.type = gensym("float32");
    info.planecount = planes;
    info.dim[0] = info.dim[1] = kSide;
    void *m = tzl_object_new(gensym("tzl_matrix"), &info);
    if (!m) return nullptr;
    tzl_object_register(m, gensym(name));
    // Reads the info back from the matrix, since the strides used below are those it really has,
    // not those of the request.
    tzl_object_method(m, gensym("getinfo"), &info);
    char *data = nullptr;
    tzl_object_method(m, gensym("getdata"), &data);
    for (long i = 0; i < kSide * kSide; ++i) {
        float p[3], c[3];
        values(i, p, c);
        // One index walks both dimensions, which relies on rows following each other without
        // padding. Three floats are copied per cell, so planes must be at least 3.
        memcpy(data + i * info.dimstride[0], colours ? c : p, sizeof p);
    }
    return m;
}

template <typename Draw>
void run_frames(benchmark::State &state, Draw &&draw)
{
    std::vector<unsigned char> pixels((size_t)(kSize * kSize * 4));
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        draw();
        // Reading into client memory makes GL finish the drawing first, so a frame's time includes
        // the rendering and not just the issuing of calls.
        glReadPixels(0, 0, (GLsizei)kSize, (GLsizei)kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    };
    // One frame is drawn before the count and the timing begin, which keeps first-use setup out of
    // both.
    frame();
    const uint64_t before = ruvbench::g_allocations.load();
    for (auto _ : state) frame();
    ruvbench::per_unit_allocations(state, before, "allocs/frame");
}

void BM_Multiple100x100Quads(benchmark::State &state)
{
    // Declared before the objects, so the context is still there when they are freed at the end of
    // the function.
    ruvbench::PlainGlx glx(kSize, kSize);
    if (!glx.ready() || !classes_ready()) {
        state.SkipWithError("no GLX framebuffer object or no classes");
        return;
    }
    void *target = tzl_object_new(gensym("bench_multiple_quad"), 0L, nullptr);
    void *multiple = tzl_object_new(gensym("tzl_gl_multiple"), 0L, nullptr);
    void *position = matrix_of("bench_multiple_position", 3, false);
    void *colour = matrix_of("bench_multiple_colour", 3, true);
    if (!target || !multiple || !position || !colour) {
        state.SkipWithError("the objects could not be made");
    } else {
        tzl_attr_setsym(target, gensym("name"), gensym("bench_multiple_target"));
        tzl_attr_setsym(multiple, gensym("targetname"), gensym("bench_multiple_target"));
        tzl_attr_setlong(multiple, gensym("targetmode"), 1);
        symbol *params[2] = {gensym("position"), gensym("color")};
        tzl_attr_setsym_array(multiple, gensym("glparams"), 2, params);
        for (auto [message, name] : {std::pair{"position_matrix", "bench_multiple_position"},
                                     std::pair{"color_matrix", "bench_multiple_colour"}}) {
            atom a;
            atom_setsym(&a, gensym(name));
            tzl_object_method_typed(multiple, gensym(message), 1, &a, nullptr);
        }
        // Looked up once here to keep the symbol lookup out of the timed frames.
        symbol *draw = gensym("ob3d_draw");
        run_frames(state, [&] { tzl_object_method(multiple, draw); });
    }
    // Reached after a failed creation too, hence the null test. The multiple goes first, before
    // the target and matrices it was pointed at.
    for (void *o : {multiple, target, position, colour})
        if (o) tzl_object_free(o);
}

void BM_PlainGl100x100Quads(benchmark::State &state)
{
    ruvbench::PlainGlx glx(kSize, kSize);
    if (!glx.ready()) {
        state.SkipWithError("no GLX framebuffer object");
        return;
    }
    // Colours take four floats each because glColor4fv reads four; values() writes three and the
    // loop sets the fourth to 1.
    std::vector<float> positions(3 * kSide * kSide), colours(4 * kSide * kSide);
    for (long i = 0; i < kSide * kSide; ++i) {
        values(i, &positions[3 * (size_t)i], &colours[4 * (size_t)i]);
        colours[4 * (size_t)i + 3] = 1;
    }
    run_frames(state, [&] {
        for (long i = 0; i < kSide * kSide; ++i) {
            // glTranslatef multiplies into the current matrix, so without the push and pop each
            // instance would be shifted by the sum of all those before it.
            glPushMatrix();
            const float *p = &positions[3 * (size_t)i];
            glTranslatef(p[0], p[1], p[2]);
            glColor4fv(&colours[4 * (size_t)i]);
            quad();
            glPopMatrix();
        }
    });
}

}  // namespace

// Frames are timed by the clock on the wall: the renderer's threads do much of the work.
BENCHMARK(BM_Multiple100x100Quads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainGl100x100Quads)->Unit(benchmark::kMillisecond)->UseRealTime();
