// Sketches driven by message against a plain GLX program doing the same GL work:
// 1,000 "line" messages and one "getsurface" of a 256 x 256 sketch against the same
// glBegin, glVertex3f, glEnd calls into a framebuffer object, glReadPixels and the
// premultiply loop (goal: at least 0.5 times the plain rate); "getsurface" of a
// 2048 x 2048 sketch against glGetTexImage and the premultiply loop (at least 0.8
// times); one message to each of 20 sketches in turn against a framebuffer bind,
// unbind and flush per switch (at most twice the plain time); "endstroke" of a
// 1,000-point basic2d stroke (at most 5 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/support/plain_glx.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// The first call adds the bundle folder to the search path and maps two names to the files that
// hold them; later calls go straight to creating the object. The three numbers go in as creation
// arguments in the order width, height, own. The result is null when creation fails, so each
// caller tests it, and a caller frees what it gets with object_free.
object *new_sketch(long width, long height, long own)
{
    static bool found = false;
    if (!found) {
        // Set before the registrations, so they run once even if the sketch then fails to be
        // created.
        found = true;
        path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0);
        nametab_add(S("sketch"), S("sketch"), nullptr, 0);
        nametab_add(S("tzl.gl.render"), S("tazzle"), nullptr, 0);
    }
    atom a[3];
    atom_setlong(a, width);
    atom_setlong(a + 1, height);
    atom_setlong(a + 2, own);
    auto *x = static_cast<object *>(object_new_typed(S("nobox"), S("sketch"), 3, a));
    if (x) object_method(x, S("nofsaa"), (void *)1);
    return x;
}

// An empty vector sends the selector with a count of zero, as "endstroke" needs; the null last
// argument means any result is dropped.
void send(object *x, symbol *selector, std::vector<atom> &args)
{
    object_method_typed(x, selector, (long)args.size(), args.data(), nullptr);
}

std::vector<atom> floats(std::initializer_list<double> values)
{
    std::vector<atom> out;
    for (double v : values) {
        atom a;
        atom_setfloat(&a, v);
        out.push_back(a);
    }
    return out;
}

// The premultiply loop of a hand-out: alpha, red, green, blue to premultiplied blue,
// green, red, alpha.
void premultiply(unsigned char *p, long pixels)
{
    // All four bytes are read before the first write, because the result goes back reversed over
    // the same pixel. The shift divides by 256, not 255: alpha 128 with red 255 gives 32640 >> 8 =
    // 127, and full alpha turns 255 into 254.
    for (long i = 0; i < pixels; ++i, p += 4) {
        const unsigned a = p[0], r = p[1], g = p[2], b = p[3];
        p[0] = (unsigned char)((b * a) >> 8);
        p[1] = (unsigned char)((g * a) >> 8);
        p[2] = (unsigned char)((r * a) >> 8);
        p[3] = (unsigned char)a;
    }
}

void BM_SketchLinesAndSurface(benchmark::State &state)
{
    object *x = new_sketch(256, 256, 1);
    if (!x) {
        state.SkipWithError("no sketch");
        return;
    }
    symbol *line = S("line"), *moveto = S("moveto");
    // The atoms are built once, outside the loop, so the timed part sends messages without
    // building vectors.
    std::vector<atom> step = floats({0.001, 0.0005, 0}), origin = floats({-0.5, -0.5, 0});
    for (auto _ : state) {
        send(x, moveto, origin);
        for (int i = 0; i < 1000; ++i) send(x, line, step);
        benchmark::DoNotOptimize(object_method(x, S("getsurface")));
    }
    state.counters["frames"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    object_free(x);
}

void BM_PlainLinesAndReadback(benchmark::State &state)
{
    ruvbench::PlainGlx gl(256, 256);
    if (!gl.ready()) {
        state.SkipWithError("no GLX framebuffer object");
        return;
    }
    std::vector<unsigned char> pixels(256 * 256 * 4);
    for (auto _ : state) {
        // Every frame restarts at the same point: 1,000 steps of 0.001 and 0.0005 lead from (-0.5,
        // -0.5) to about (0.5, 0).
        float x = -0.5f, y = -0.5f;
        for (int i = 0; i < 1000; ++i) {
            // A glBegin and glEnd pair for each segment, not one for the whole path, to match one
            // message per line.
            glBegin(GL_LINES);
            glVertex3f(x, y, 0);
            x += 0.001f;
            y += 0.0005f;
            glVertex3f(x, y, 0);
            glEnd();
        }
        // Reading into client memory waits for the lines to be drawn, so the frame's time includes
        // the rendering without a glFinish.
        glReadPixels(0, 0, 256, 256, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        premultiply(pixels.data(), 256 * 256);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["frames"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_SketchSurface2048(benchmark::State &state)
{
    object *x = new_sketch(2048, 2048, 1);
    if (!x) {
        state.SkipWithError("no sketch");
        return;
    }
    // Nothing is sent to the sketch between two hand-outs, so the loop times "getsurface" alone.
    for (auto _ : state) benchmark::DoNotOptimize(object_method(x, S("getsurface")));
    state.counters["surfaces"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    object_free(x);
}

void BM_PlainTexImage2048(benchmark::State &state)
{
    // Only the context is wanted here; the 2048 x 2048 image is a texture of its own, so a 1 x 1
    // framebuffer is enough.
    ruvbench::PlainGlx gl(1, 1);
    if (!gl.ready()) {
        state.SkipWithError("no GLX framebuffer object");
        return;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The null pointer allocates storage with undefined contents, which does not matter: the
    // premultiply loop does the same work whatever the bytes hold.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2048, 2048, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    std::vector<unsigned char> pixels(2048 * 2048 * 4);
    for (auto _ : state) {
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        premultiply(pixels.data(), 2048 * 2048);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["surfaces"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    glDeleteTextures(1, &texture);
}

void BM_SketchSwitch20(benchmark::State &state)
{
    object *owner = new_sketch(64, 64, 1);
    std::vector<object *> sketches;
    // A sketch that could not be made is left out of the list, so the size test below catches a
    // partial set, and the frees at the end handle whatever was created.
    for (int i = 0; owner && i < 20; ++i)
        if (object *s = new_sketch(64, 64, 0)) sketches.push_back(s);
    if (!owner || sketches.size() != 20) {
        state.SkipWithError("no sketches");
    } else {
        symbol *line = S("line");
        std::vector<atom> step = floats({0.01, 0.01, 0});
        // Each message goes to a different sketch from the one before, the first of a round
        // following the twentieth, so 100 iterations count as 2,000 switches.
        for (auto _ : state)
            for (object *s : sketches) send(s, line, step);
        state.counters["switches"] =
            benchmark::Counter((double)state.iterations() * 20, benchmark::Counter::kIsRate);
    }
    for (object *s : sketches) object_free(s);
    if (owner) object_free(owner);
}

void BM_PlainFramebufferSwitch20(benchmark::State &state)
{
    ruvbench::PlainGlx gl(64, 64);
    if (!gl.ready()) {
        state.SkipWithError("no GLX framebuffer object");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < 20; ++i) {
            gl.bindFramebuffer(GL_FRAMEBUFFER, gl.fbo);
            glBegin(GL_LINES);
            glVertex3f(0, 0, 0);
            glVertex3f(0.01f, 0.01f, 0);
            glEnd();
            gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
            glFlush();
        }
    state.counters["switches"] =
        benchmark::Counter((double)state.iterations() * 20, benchmark::Counter::kIsRate);
}

void BM_SketchEndstroke1000(benchmark::State &state)
{
    object *x = new_sketch(256, 256, 1);
    if (!x) {
        state.SkipWithError("no sketch");
        return;
    }
    std::vector<atom> kind(1), none;
    atom_setsym(kind.data(), S("basic2d"));
    std::vector<atom> scale(2);
    atom_setsym(scale.data(), S("scale"));
    atom_setfloat(scale.data() + 1, 0.05);
    for (auto _ : state) {
        // Building the stroke is kept off the clock; only "endstroke" is timed.
        state.PauseTiming();
        send(x, S("beginstroke"), kind);
        send(x, S("strokeparam"), scale);
        for (int i = 0; i < 1000; ++i) {
            // Dividing by 999 makes the last of the 1,000 points reach 6.28318, so the circle of
            // radius 0.8 all but closes on its first point.
            const double t = i / 999.0 * 6.28318;
            std::vector<atom> p = floats({0.8 * std::cos(t), 0.8 * std::sin(t)});
            send(x, S("strokepoint"), p);
        }
        state.ResumeTiming();
        send(x, S("endstroke"), none);
        state.PauseTiming();
        // Waits, off the clock, for GL work still queued on the current context, so that one
        // stroke's drawing is not charged to the next. The timer must run again before the
        // iteration ends.
        glFinish();
        state.ResumeTiming();
    }
    object_free(x);
}

// Each sketch benchmark is followed by its plain counterpart, to be compared by rate or time; the
// stroke, last, has none and is held to a fixed limit.
BENCHMARK(BM_SketchLinesAndSurface)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLinesAndReadback)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SketchSurface2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainTexImage2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SketchSwitch20)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainFramebufferSwitch20)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SketchEndstroke1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
