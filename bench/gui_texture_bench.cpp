// The texture at 1920 x 1080: a char matrix loaded ("tzl_matrix"), bound and drawn as
// one quad into a 1080p framebuffer each frame, against a plain program that updates a
// texture with glTexSubImage2D (GL_BGRA, GL_UNSIGNED_INT_8_8_8_8) from the same bytes
// and draws the same quad; and "tomatrix" of that texture against plain
// glGetTexImage; a 1024 x 1024 capture of one quad against a plain framebuffer bind,
// clear, draw and unbind; and a pixel buffer's "readpixels" and "to_matrix" at 1080p
// against glReadPixels into a buffer, map and copy. Goals: at least 0.7 times the plain
// frame rate with one TexSubImage and no TexImage a steady frame (counted), 0.8 times
// the plain read rate, 0.9 times the plain capture rate, 0.8 times the plain buffer read.
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bundles/orvane/context/tzl_glprocs.h"
#include "bundles/orvane/textures/tzl_gltextures.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

constexpr long kWidth = 1920, kHeight = 1080;

// The textures' classes, a current context and a bound 1080p framebuffer.
bool ready()
{
    // Runs once and remembers the outcome, failure included, so a benchmark after a failed one
    // does not try again. All benchmarks share this one context and its state.
    static bool ok = [] {
        orvane_textures_init();
        tzl_gl_context_info info{};
        info.flags = 1 | 2;
        info.target_kind = TZL_GL_TARGET_NONE;
        if (!tzl_gl_create_context(nullptr, &info)) return false;
        tzl_gl_fbo *fbo = tzl_gl_fbo_new();
        tzl_gl_fbo_init_offscreen(fbo, kWidth, kHeight);
        // This framebuffer stays bound after setup. The drawing and pixel reading below use it, so
        // code that binds another must put this one back.
        tzl_gl_fbo_bind(fbo);
        glViewport(0, 0, kWidth, kHeight);
        return true;
    }();
    return ok;
}

// Only the size is set; everything else is the default of tzl_matrix_info_default.
// BM_TextureMatrixBindQuad1080p indexes the data as four bytes per pixel, so it relies on that
// default. The caller frees the matrix.
void *newFrame()
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.dim[0] = kWidth;
    info.dim[1] = kHeight;
    return tzl_object_new(gensym("tzl_matrix"), &info);
}

// The pointer leads into the matrix's own storage: it must not be freed, nor used after the matrix
// is gone.
unsigned char *dataOf(void *matrix)
{
    char *data = nullptr;
    tzl_object_method(matrix, gensym("getdata"), &data);
    return reinterpret_cast<unsigned char *>(data);
}

// The corners at -1 and 1 fill the whole viewport as long as the modelview and projection matrices
// are the identity. Texture coordinates run from 0 to 1, so a rectangle texture, which is
// addressed in pixels, needs a scaling texture matrix.
void quad()
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
}

void BM_TextureMatrixBindQuad1080p(benchmark::State &state)
{
    if (!ready()) return state.SkipWithError("no GL context");
    void *frame = newFrame();
    unsigned char *bytes = dataOf(frame);
    auto *x = static_cast<tzl_gl_texture *>(tzl_object_new(gensym("tzl_gl_texture"), gensym("bench")));
    // One untimed round of load, bind and unbind lets the texture set up its storage before the
    // counters are copied, so the counts per frame show the steady state only.
    tzl_gl_texture_load_matrix(x, frame);
    tzl_gl_texture_bind(x, nullptr, 0, nullptr);
    tzl_gl_texture_unbind(x, nullptr, 0, nullptr);
    const tzl_gl_texture_counter_record before = tzl_gl_texture_counters;
    long frames = 0;
    for (auto _ : state) {
        // One byte changes per frame so that every upload carries new content. The position moves
        // by 4099 and wraps at 1920 * 1080 * 4 = 8294400: frame 1 touches byte 4099, frame 2024
        // touches 8296376 - 8294400 = 1976.
        bytes[(frames * 4099) % (kWidth * kHeight * 4)] ^= 0x5A;
        tzl_gl_texture_load_matrix(x, frame);
        tzl_gl_texture_bind(x, nullptr, 0, nullptr);
        quad();
        tzl_gl_texture_unbind(x, nullptr, 0, nullptr);
        // Waits until the frame is really drawn; without it the loop would count frames merely
        // queued.
        glFinish();
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    // The counters are global and keep running, so only the difference from the copy belongs to
    // this loop. The lower bound of 1 avoids a division by zero.
    state.counters["TexImage/frame"] =
        static_cast<double>(tzl_gl_texture_counters.image - before.image) / std::max(frames, 1L);
    state.counters["TexSubImage/frame"] =
        static_cast<double>(tzl_gl_texture_counters.subimage - before.subimage) / std::max(frames, 1L);
    tzl_object_free(x);
    tzl_object_free(frame);
}

// A plain texture of the frame's bytes, updated in place every frame.
GLuint plainTexture(const unsigned char *bytes)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, name);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Allocates the storage that later glTexSubImage2D calls overwrite. With this format and type
    // blue sits in the highest byte of each 32-bit pixel, so on a little-endian machine the bytes
    // lie in memory as alpha, red, green, blue.
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8,
                 bytes);
    return name;
}

void BM_PlainTexSubImageQuad1080p(benchmark::State &state)
{
    if (!ready()) return state.SkipWithError("no GL context");
    std::vector<unsigned char> bytes(kWidth * kHeight * 4, 0x80);
    const GLuint name = plainTexture(bytes.data());
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Stretches the quad's 0 to 1 coordinates to pixels: (1, 1) becomes (1920, 1080). Without it
    // the quad would sample only the texel in one corner.
    glScalef(kWidth, kHeight, 1);
    // Later matrix calls expect the modelview stack to be current.
    glMatrixMode(GL_MODELVIEW);
    long frames = 0;
    for (auto _ : state) {
        bytes[(frames * 4099) % bytes.size()] ^= 0x5A;
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, name);
        // Same size and format as the first upload, so the storage is reused and only the pixels
        // are sent.
        glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8,
                        bytes.data());
        quad();
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        glFinish();
        ++frames;
    }
    // The texture matrix belongs to the shared context, so the scale must not reach the next
    // benchmark.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    glDeleteTextures(1, &name);
}

void BM_TextureToMatrix1080p(benchmark::State &state)
{
    if (!ready()) return state.SkipWithError("no GL context");
    void *frame = newFrame(), *out = newFrame();
    auto *x = static_cast<tzl_gl_texture *>(tzl_object_new(gensym("tzl_gl_texture"), gensym("bench")));
    tzl_gl_texture_load_matrix(x, frame);
    atom a[3];
    // The destination is a second matrix, so reading back does not write into the one the texture
    // was loaded from. Only the first atom is passed on.
    atom_setobj(a, out);
    for (auto _ : state) tzl_gl_texture_tomatrix(x, nullptr, 1, a);
    state.counters["reads/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    tzl_object_free(x);
    tzl_object_free(out);
    tzl_object_free(frame);
}

void BM_PlainGetTexImage1080p(benchmark::State &state)
{
    if (!ready()) return state.SkipWithError("no GL context");
    std::vector<unsigned char> bytes(kWidth * kHeight * 4, 0x80), back(bytes.size());
    const GLuint name = plainTexture(bytes.data());
    for (auto _ : state) {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, name);
        // Returns once the pixels are in back, so the loop needs no glFinish. This holds only
        // while no pixel pack buffer is bound; with one bound the pointer would be taken as an
        // offset into it.
        glGetTexImage(GL_TEXTURE_RECTANGLE_ARB, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, back.data());
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
        // Keeps the compiler from treating the result as unused.
        benchmark::DoNotOptimize(back.data());
    }
    state.counters["reads/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    glDeleteTextures(1, &name);
}

void BM_TextureCapture1024(benchmark::State &state)
{
    if (!ready()) return state.SkipWithError("no GL context");
    auto *x = static_cast<tzl_gl_texture *>(tzl_object_new(gensym("tzl_gl_texture"), gensym("bench")));
    const long dim[2] = {1024, 1024};
    // The size is set before the first capture, to match the plain framebuffer benchmark.
    tzl_attr_setlong_array(x, gensym("dim"), 2, dim);
    for (auto _ : state) {
        // Begin and end must stay paired around the drawing: what is drawn between them goes to
        // the texture.
        tzl_gl_texture_begin_capture(x, nullptr, 0, nullptr);
        glColor3f(1, 0, 0);
        quad();
        tzl_gl_texture_end_capture(x);
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    tzl_object_free(x);
}

void BM_PlainFramebufferCapture1024(benchmark::State &state)
{
    if (!ready()) return state.SkipWithError("no GL context");
    tzl_gl_proctable *gl = _tzl_gl_get_proctable();
    GLint entry = 0;
    // The framebuffer bound on entry is the one from ready(), not 0, so its name is read here and
    // bound again after each capture.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &entry);
    GLuint texture = 0, framebuffer = 0, depth = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    // A null pointer reserves the storage without uploading anything; the content comes from
    // drawing.
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 1024, 1024, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    gl->GenFramebuffersEXT(1, &framebuffer);
    gl->GenRenderbuffersEXT(1, &depth);
    gl->BindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
    // A framebuffer's depth attachment is given the same size as its colour texture, and the clear
    // in the loop covers both.
    gl->RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT16, 1024, 1024);
    gl->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    gl->FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB,
                                texture, 0);
    gl->FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
    gl->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(entry));
    for (auto _ : state) {
        gl->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        // The viewport is not part of the framebuffer, so it has to be set to the target's size by
        // hand.
        glViewport(0, 0, 1024, 1024);
        glClearColor(0.2f, 0.2f, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(1, 0, 0);
        quad();
        gl->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(entry));
        glFinish();
    }
    // The loop leaves a 1024 x 1024 viewport behind; the other benchmarks draw at 1080p and count
    // on the size from ready().
    glViewport(0, 0, kWidth, kHeight);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    gl->DeleteFramebuffersEXT(1, &framebuffer);
    gl->DeleteRenderbuffersEXT(1, &depth);
    glDeleteTextures(1, &texture);
}

void BM_PboReadpixelsToMatrix1080p(benchmark::State &state)
{
    if (!ready()) return state.SkipWithError("no GL context");
    auto *pbo = static_cast<tzl_gl_pbo *>(tzl_object_new(gensym("tzl_gl_pbo")));
    const long dim[2] = {kWidth, kHeight};
    // Size and usage are set before the first readpixels, outside the timed loop.
    tzl_attr_setlong_array(pbo, gensym("dim"), 2, dim);
    tzl_attr_setsym(pbo, gensym("usage"), gensym("stream_read"));
    void *out = newFrame();
    t_tzl_matrix_info info;
    // Read once and used in every pass, which is valid because nothing here changes the shape of
    // out or the place of its data.
    tzl_object_method(out, gensym("getinfo"), &info);
    char *data = reinterpret_cast<char *>(dataOf(out));
    for (auto _ : state) {
        // Reads from the framebuffer bound at this moment, the 1080p one from ready().
        tzl_gl_pbo_readpixels(pbo);
        tzl_gl_pbo_to_matrix(pbo, &info, data);
    }
    state.counters["reads/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    tzl_object_free(out);
    tzl_object_free(pbo);
}

void BM_PlainReadPixelsIntoBuffer1080p(benchmark::State &state)
{
    if (!ready()) return state.SkipWithError("no GL context");
    tzl_gl_proctable *gl = _tzl_gl_get_proctable();
    const long size = kWidth * kHeight * 4;
    std::vector<unsigned char> back(static_cast<size_t>(size));
    GLuint buffer = 0;
    gl->GenBuffersARB(1, &buffer);
    gl->BindBufferARB(GL_PIXEL_PACK_BUFFER, buffer);
    // Reserves 8294400 bytes, exactly one frame at four bytes per pixel. Nothing is copied in, as
    // the pointer is null.
    gl->BufferDataARB(GL_PIXEL_PACK_BUFFER, size, nullptr, GL_STREAM_READ);
    for (auto _ : state) {
        // With a pack buffer bound the last argument is an offset into it, so null means its
        // start. The call may return before the pixels have arrived.
        glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        // Mapping waits until the pending read into the buffer is complete, so the timed pass
        // includes the transfer without a glFinish.
        const void *mapped = gl->MapBufferARB(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
        if (mapped) std::memcpy(back.data(), mapped, back.size());
        // The buffer has to be unmapped before the next glReadPixels, as OpenGL refuses to write
        // into a mapped one.
        gl->UnmapBufferARB(GL_PIXEL_PACK_BUFFER);
        benchmark::DoNotOptimize(back.data());
    }
    // While a pack buffer is bound, every read in this context lands in it, so the binding is
    // cleared before other code reads into plain memory.
    gl->BindBufferARB(GL_PIXEL_PACK_BUFFER, 0);
    gl->DeleteBuffersARB(1, &buffer);
    state.counters["reads/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// UseRealTime makes the rate counters divide by wall clock time. By default they use processor
// time, which would leave out time spent waiting for the graphics driver and flatter the frame
// rates.
BENCHMARK(BM_TextureMatrixBindQuad1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainTexSubImageQuad1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextureToMatrix1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainGetTexImage1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextureCapture1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainFramebufferCapture1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PboReadpixelsToMatrix1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadPixelsIntoBuffer1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
