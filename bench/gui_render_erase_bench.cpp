// Frame rate of the render object drawing offscreen: "erase" then "drawswap" into a
// named 640 x 480 matrix (clear, then the framebuffer read back into the matrix), against
// a plain GLX program on the same server that clears a framebuffer object of that size
// and reads it back with glReadPixels; and the cost of a 1 x 1 frame. The goals: at
// least 0.9 times the plain program's frames per second at 640 x 480, and at most 60 µs
// a frame more than the plain program's 1 x 1 frame (the software renderer's flush).
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <benchmark/benchmark.h>

#include <vector>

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

// The render object's classes, with the bundle's first context current, as the
// bundle's start leaves them.
bool gl_classes_ready()
{
    static tzl_gl_context *root = [] {
        orvane_textures_init();
        orvane_view_init();
        orvane_render_init();
        tzl_gl_context_info info{};
        info.flags = 1 | 2;
        info.target_kind = TZL_GL_TARGET_NONE;
        return tzl_gl_create_context(nullptr, &info);
    }();
    return root != nullptr;
}

void render_frames(benchmark::State &state, long width, long height)
{
    if (!gl_classes_ready()) {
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

// The plain program: its own GLX context on a 1 x 1 pbuffer, a framebuffer object with
// RGBA8 colour and 16-bit depth, cleared and read back each frame.
struct PlainGlx {
    Display *display = nullptr;
    GLXContext context = nullptr;
    GLXPbuffer pbuffer = 0;
    GLuint fbo = 0, buffers[2] = {0, 0};
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;

    template <typename F>
    void load(F &fn, const char *name)
    {
        fn = reinterpret_cast<F>(glXGetProcAddress(reinterpret_cast<const GLubyte *>(name)));
    }

    PlainGlx(long width, long height)
    {
        display = XOpenDisplay(nullptr);
        if (!display) return;
        const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                                  GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, None};
        int count = 0;
        GLXFBConfig *configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        if (!configs || count < 1) return;
        const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        pbuffer = glXCreatePbuffer(display, configs[0], size);
        context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XFree(configs);
        if (!context || !glXMakeContextCurrent(display, pbuffer, pbuffer, context)) return;
        load(genFramebuffers, "glGenFramebuffers");
        load(deleteFramebuffers, "glDeleteFramebuffers");
        load(bindFramebuffer, "glBindFramebuffer");
        load(genRenderbuffers, "glGenRenderbuffers");
        load(deleteRenderbuffers, "glDeleteRenderbuffers");
        load(bindRenderbuffer, "glBindRenderbuffer");
        load(renderbufferStorage, "glRenderbufferStorage");
        load(framebufferRenderbuffer, "glFramebufferRenderbuffer");
        load(checkFramebufferStatus, "glCheckFramebufferStatus");
        genFramebuffers(1, &fbo);
        bindFramebuffer(GL_FRAMEBUFFER, fbo);
        genRenderbuffers(2, buffers);
        bindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
        renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, (GLsizei)width, (GLsizei)height);
        framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
        bindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
        renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, (GLsizei)width, (GLsizei)height);
        framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
        glViewport(0, 0, (GLsizei)width, (GLsizei)height);
    }
    ~PlainGlx()
    {
        if (fbo) {
            deleteFramebuffers(1, &fbo);
            deleteRenderbuffers(2, buffers);
        }
        if (display) glXMakeContextCurrent(display, None, None, nullptr);
        if (context) glXDestroyContext(display, context);
        if (pbuffer) glXDestroyPbuffer(display, pbuffer);
        if (display) XCloseDisplay(display);
    }
    bool ready() const { return fbo && checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
};

void plain_frames(benchmark::State &state, long width, long height)
{
    // The bundle's context is put aside while the plain program draws.
    tzl_gl_set_context(nullptr);
    PlainGlx plain(width, height);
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
