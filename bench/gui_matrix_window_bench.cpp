// Frame rate of the GL windows on the same server as a plain GLX program: a 640 x 480
// matrix window shown a new 640 x 480 4-plane char matrix each frame (no swap interval)
// against a plain program uploading the pixels with glTexSubImage2D, drawing one
// textured quad and swapping; and a render object erasing and swapping a 640 x 480 GL
// window against a plain glClear and glXSwapBuffers. The goals: at least 0.85 and 0.9
// times the plain program's frames per second.
#include <GL/gl.h>
#include <GL/glx.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/textures/tzl_gltextures.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "bundles/orvane/windows/tzl_glmatrixwindow.h"
#include "bundles/orvane/windows/tzl_glwindow.h"
#include "gui_display.h"
#include "ruv/atom.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace {

constexpr long kWidth = 640, kHeight = 480;

symbol *S(const char *text)
{
    return gensym(text);
}

bool classesReady()
{
    static bool ready = [] {
        ruvtest::prepare_display();
        jpatcher_api_init();
        orvane_textures_init();
        orvane_view_init();
        orvane_render_init();
        tzl_window_init();
        return true;
    }();
    return ready;
}

// A matrix window of 640 by 480 named `name`, and a matrix of that size it is shown.
struct MatrixWindow {
    tzl_window *x = nullptr;
    void *matrix = nullptr;
    symbol *matrixName;
    explicit MatrixWindow(const char *name) : matrixName(S("bench_mw_matrix"))
    {
        classesReady();
        atom a[5];
        atom_setsym(a, S(name));
        const long r[4] = {0, 0, kWidth, kHeight};
        for (int i = 0; i < 4; ++i) atom_setlong(a + 1 + i, r[i]);
        x = static_cast<tzl_window *>(tzl_object_new(S("tzl_window"), 5L, a));
        if (!x) return;
        tzl_window_make(x);
        tzl_attr_setlong(x->window, S("sync"), 0);
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        info.dim[0] = kWidth;
        info.dim[1] = kHeight;
        matrix = tzl_object_new(S("tzl_matrix"), &info);
        if (matrix) tzl_object_register(matrix, matrixName);
        ruvtest::run_loop(100);
    }
    ~MatrixWindow()
    {
        if (matrix) tzl_object_free(matrix);
        if (x) tzl_object_free(x);
    }
    // A new picture in the matrix: every cell changes each frame.
    void change(uint8_t frame)
    {
        unsigned char *data = nullptr;
        tzl_object_method(matrix, S("getdata"), &data);
        if (data) std::fill(data, data + kWidth * kHeight * 4, frame);
    }
};

void BM_MatrixWindowShows640x480(benchmark::State &state)
{
    MatrixWindow win("bench_mw_show");
    if (!win.x || !win.matrix) {
        state.SkipWithError("no matrix window");
        return;
    }
    atom name;
    atom_setsym(&name, win.matrixName);
    uint8_t frame = 0;
    for (auto _ : state) {
        win.change(frame++);
        if (tzl_window_tzl_matrix(win.x, S("tzl_matrix"), 1, &name) != 0) {
            state.SkipWithError("the matrix window did not draw");
            break;
        }
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_RenderEraseSwapsWindow640x480(benchmark::State &state)
{
    MatrixWindow win("bench_mw_render");
    if (!win.x) {
        state.SkipWithError("no window");
        return;
    }
    atom a;
    atom_setsym(&a, S("bench_mw_render"));
    void *render = tzl_object_new(S("tzl_gl_render"), reinterpret_cast<void *>(1), &a);
    symbol *erase = S("erase"), *drawswap = S("drawswap");
    if (!render || tzl_gl_render_setup(static_cast<t_tzl_gl_render *>(render))) {
        state.SkipWithError("the render object has no context");
    } else {
        for (auto _ : state) {
            tzl_object_method_typed(render, erase, 0, nullptr, nullptr);
            tzl_object_method_typed(render, drawswap, 0, nullptr, nullptr);
        }
        state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    }
    if (render) tzl_object_free(render);
}

// The plain program: a 640 x 480 window of its own with a double-buffered GLX context.
struct PlainWindow {
    Display *display = XOpenDisplay(nullptr);
    Window window = 0;
    GLXContext context = nullptr;
    GLuint texture = 0;
    PlainWindow()
    {
        if (!display) return;
        // The buffers a GL window of the bundle has: colour with alpha, and depth, which
        // the erase clears too.
        int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE,  8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                            GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 24, None};
        XVisualInfo *visual = glXChooseVisual(display, DefaultScreen(display), attributes);
        if (!visual) return;
        XSetWindowAttributes set{};
        set.colormap = XCreateColormap(display, DefaultRootWindow(display), visual->visual, AllocNone);
        window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, visual->depth,
                               InputOutput, visual->visual, CWColormap, &set);
        XMapWindow(display, window);
        XSync(display, False);
        context = glXCreateContext(display, visual, nullptr, True);
        XFree(visual);
        if (!context || !glXMakeCurrent(display, window, context)) return;
        glViewport(0, 0, kWidth, kHeight);
    }
    ~PlainWindow()
    {
        if (!display) return;
        if (texture) glDeleteTextures(1, &texture);
        glXMakeCurrent(display, None, nullptr);
        if (context) glXDestroyContext(display, context);
        if (window) XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    bool ready() const { return context != nullptr; }
};

void BM_PlainGlxTexturedQuad640x480(benchmark::State &state)
{
    classesReady();
    tzl_gl_set_context(nullptr);
    PlainWindow plain;
    if (!plain.ready()) {
        state.SkipWithError("no GLX window");
        return;
    }
    std::vector<unsigned char> pixels((size_t)(kWidth * kHeight * 4));
    glGenTextures(1, &plain.texture);
    glBindTexture(GL_TEXTURE_2D, plain.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glEnable(GL_TEXTURE_2D);
    uint8_t frame = 0;
    for (auto _ : state) {
        std::fill(pixels.begin(), pixels.end(), frame++);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1);
        glVertex2f(-1, 1);
        glTexCoord2f(1, 1);
        glVertex2f(1, 1);
        glTexCoord2f(1, 0);
        glVertex2f(1, -1);
        glTexCoord2f(0, 0);
        glVertex2f(-1, -1);
        glEnd();
        glXSwapBuffers(plain.display, plain.window);
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_PlainGlxClearSwap640x480(benchmark::State &state)
{
    classesReady();
    tzl_gl_set_context(nullptr);
    PlainWindow plain;
    if (!plain.ready()) {
        state.SkipWithError("no GLX window");
        return;
    }
    glClearColor(0, 0, 0, 1);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glXSwapBuffers(plain.display, plain.window);
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

// Frames are timed by the clock on the wall: the renderer's threads do most of the work.
BENCHMARK(BM_MatrixWindowShows640x480)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainGlxTexturedQuad640x480)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderEraseSwapsWindow640x480)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainGlxClearSwap640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
