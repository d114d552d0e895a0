// The video texture at 1920 x 1080: a three-plane 4:2:0 frame (bitmap kind 1) submitted
// and converted by "draw_texture" each frame, against a plain GL program that uploads
// the three planes with glTexSubImage2D and draws the same conversion quad into a
// framebuffer object. The goal: at least 0.8 times the plain frame rate.
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/plain_glx.h"
#include "bundles/orvane/textures/tzl_glvideotex.h"
#include "bundles/orvane/textures/tzl_gltextures.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

// Declared by hand with C linkage so that the linker finds the unmangled name.
// BM_VideoTexture1080pFrame takes a non-zero result as failure.
extern "C" long tzl_gl_shader_init(void);

namespace {

constexpr long kWidth = 1920, kHeight = 1080;

// One 4:2:0 frame, built the same way for both benchmarks: a full-size Y plane and two planes of
// half the width and half the height, 2,073,600 + 2 × 518,400 = 3,110,400 bytes. The plane
// pointers in b point into the vectors, so a copied Frame would still refer to the first one's
// memory, and a Frame must live as long as its b is in use.
struct Frame {
    std::vector<unsigned char> y, u, v;
    tzl_video_bitmap b{};
    // v takes its size from u, which works because members are initialised in the order they are
    // declared.
    Frame() : y((size_t)(kWidth * kHeight)), u((size_t)(kWidth / 2 * kHeight / 2)), v(u.size())
    {
        // Y runs through 16 to 234 and starts again. On the next line u runs through 0 to 239
        // while v falls from 255 to 16, so the planes hold varied bytes and the two chroma planes
        // differ.
        for (size_t i = 0; i < y.size(); ++i) y[i] = (unsigned char)(16 + i % 219);
        for (size_t i = 0; i < u.size(); ++i) u[i] = (unsigned char)(i % 240), v[i] = (unsigned char)(255 - i % 240);
        b.width = kWidth;
        b.height = kHeight;
        b.kind = 1;
        b.planes[0] = y.data();
        b.planes[1] = u.data();
        b.planes[2] = v.data();
        // The rows are packed without padding, so the bytes per row equal the plane's width: 1920
        // for Y and 960 for u and v.
        b.planebytes[0] = kWidth;
        b.planebytes[1] = b.planebytes[2] = kWidth / 2;
    }
};

struct Parent {
    object ob;
};

// Makes a context, a parent object and a video texture, then times submitting and drawing one
// unchanging frame. The set-up stays outside the loop, so the rate covers only the two messages
// and the wait for GL.
void BM_VideoTexture1080pFrame(benchmark::State &state)
{
    orvane_textures_init();
    tzl_gl_context_info info{};
    info.flags = 1 | 2;
    info.target_kind = TZL_GL_TARGET_NONE;
    tzl_gl_context *ctx = tzl_gl_create_context(nullptr, &info);
    // The order matters: the two init calls run only once a context has been made, and a non-zero
    // result from either ends the benchmark.
    if (!ctx || tzl_gl_shader_init() || tzl_gl_fbo_texture_init()) {
        state.SkipWithError("no GL");
        return;
    }
    // The benchmark library may call this function several times while it settles the iteration
    // count. The static local registers the class on the first call only.
    static t_tzl_class *parent_class = [] {
        t_tzl_class *c = tzl_class_new("videotex_bench_parent", nullptr, nullptr, (long)sizeof(Parent), 0L, 0L);
        tzl_class_register(c);
        return c;
    }();
    void *parent = tzl_object_alloc(parent_class);
    void *vt = tzl_object_new(gensym("tzl_gl_video_texture"), parent);
    auto *x = static_cast<tzl_gl_video_texture *>(vt);
    // Sent once before the loop, so the cost of this first draw is not part of the measured rate.
    tzl_object_method(x->fbotex, gensym("ob3d_draw"));
    Frame frame;
    for (auto _ : state) {
        // The bitmap goes in first, and "draw_texture" is sent only when the submission returned
        // zero. A non-zero result from either is reported as a refused frame.
        if (tzl_object_method(vt, gensym("submit_bitmap"), &frame.b) || tzl_object_method(vt, gensym("draw_texture")))
            state.SkipWithError("frame refused");
        // Blocks until GL has carried out the commands. Without it the loop would mostly time how
        // fast commands are queued, not how fast frames are finished.
        glFinish();
    }
    // kIsRate divides the count by the elapsed time: 300 iterations in 2 s give 150 fps.
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    // Taken down in the reverse order of making: the texture before its parent, and both before
    // the context they were made under.
    tzl_object_free(vt);
    tzl_object_free(parent);
    tzl_gl_destroy_context(ctx);
    tzl_gl_set_context(nullptr);
}

// Built-in matrices and attributes let the glOrtho projection and the glVertex2f and glTexCoord2f
// calls below feed the shader, with no attribute arrays to set up.
const char *kVertex = R"(void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
})";

// Rectangle samplers take coordinates in texels, not from 0 to 1, so the chroma lookups must be
// scaled by hand: with subsample 0.5, position (1000, 500) reads u and v at (500, 250). The colour
// is y × co0 + u × co1 + v × co2 + co3, co3 being a constant offset, and alpha is forced to 1.
const char *kFragment = R"(#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect yTex;
uniform sampler2DRect uTex;
uniform sampler2DRect vTex;
uniform vec4 co0, co1, co2, co3;
uniform vec2 subsample;
void main()
{
    vec2 tc = gl_TexCoord[0].st;
    float y = texture2DRect(yTex, tc).r * 1.0;
    float u = texture2DRect(uTex, tc * subsample).r * 1.0;
    float v = texture2DRect(vTex, tc * subsample).r * 1.0;
    vec4 result = y * co0 + co3;
    result += u * co1;
    result += v * co2;
    gl_FragColor = vec4(result.rgb, 1.0);
})";

// The yardstick for BM_VideoTexture1080pFrame: the same planes and size, with plain GL calls.
// Textures, program and uniforms are set up once, so a pass is three uploads, one quad and a
// glFinish.
void BM_PlainThreePlane1080pFrame(benchmark::State &state)
{
    tzl_gl_set_context(nullptr);
    ruvbench::PlainGlx plain(kWidth, kHeight);
    if (!plain.ready()) {
        state.SkipWithError("no GLX framebuffer object");
        return;
    }
    PFNGLCREATESHADERPROC createShader;
    PFNGLSHADERSOURCEPROC shaderSource;
    PFNGLCOMPILESHADERPROC compileShader;
    PFNGLCREATEPROGRAMPROC createProgram;
    PFNGLATTACHSHADERPROC attachShader;
    PFNGLLINKPROGRAMPROC linkProgram;
    PFNGLUSEPROGRAMPROC useProgram;
    PFNGLGETUNIFORMLOCATIONPROC uniformLocation;
    PFNGLUNIFORM1IPROC uniform1i;
    PFNGLUNIFORM4FVPROC uniform4fv;
    PFNGLUNIFORM2FPROC uniform2f;
    PFNGLACTIVETEXTUREPROC activeTexture;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D;
    // The entry points are fetched by name through plain, so this has to come after ready() has
    // been checked and before the first shader call.
    plain.load(createShader, "glCreateShader");
    plain.load(shaderSource, "glShaderSource");
    plain.load(compileShader, "glCompileShader");
    plain.load(createProgram, "glCreateProgram");
    plain.load(attachShader, "glAttachShader");
    plain.load(linkProgram, "glLinkProgram");
    plain.load(useProgram, "glUseProgram");
    plain.load(uniformLocation, "glGetUniformLocation");
    plain.load(uniform1i, "glUniform1i");
    plain.load(uniform4fv, "glUniform4fv");
    plain.load(uniform2f, "glUniform2f");
    plain.load(activeTexture, "glActiveTexture");
    plain.load(framebufferTexture2D, "glFramebufferTexture2D");
    const GLuint program = createProgram();
    for (const auto &[type, text] : {std::pair<GLenum, const char *>{GL_VERTEX_SHADER, kVertex}, {GL_FRAGMENT_SHADER, kFragment}}) {
        const GLuint s = createShader(type);
        // A null length array tells GL that the text ends at its zero byte.
        shaderSource(s, 1, &text, nullptr);
        compileShader(s);
        attachShader(program, s);
    }
    linkProgram(program);
    GLuint planes[3], output = 0;
    glGenTextures(3, planes);
    const long sizes[3][2] = {{kWidth, kHeight}, {kWidth / 2, kHeight / 2}, {kWidth / 2, kHeight / 2}};
    for (int i = 0; i < 3; ++i) {
        glBindTexture(GL_TEXTURE_RECTANGLE, planes[i]);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // Only storage is reserved here, one byte per texel. The loop then replaces the contents
        // with glTexSubImage2D and never pays for a new allocation.
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RED, (GLsizei)sizes[i][0], (GLsizei)sizes[i][1], 0, GL_RED,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    glGenTextures(1, &output);
    glBindTexture(GL_TEXTURE_RECTANGLE, output);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Attaches to whichever framebuffer object is bound. None is bound in this function, so it
    // relies on plain having done that; the default framebuffer takes no texture attachments.
    framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, output, 0);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel, so the quad can be given in pixel coordinates from (0, 0) to (1920,
    // 1080).
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Frame frame;
    useProgram(program);
    const char *samplers[3] = {"yTex", "uTex", "vTex"};
    // glUniform calls act on the program in use, so useProgram must come first. Sampler i reads
    // texture unit i, matching the GL_TEXTURE0 + i used for the uploads.
    for (int i = 0; i < 3; ++i) uniform1i(uniformLocation(program, samplers[i]), i);
    const char *columns[4] = {"co0", "co1", "co2", "co3"};
    // The coefficients come from the video texture's own table, which keeps the conversion
    // arithmetic comparable between the two benchmarks.
    for (int i = 0; i < 4; ++i) uniform4fv(uniformLocation(program, columns[i]), 1, tzl_gl_video_coef_sd[i]);
    uniform2f(uniformLocation(program, "subsample"), 0.5f, 0.5f);
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            activeTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_RECTANGLE, planes[i]);
            // GL rounds each row up to a multiple of 8 bytes. Both 1920 and 960 are such
            // multiples, so packed rows are read correctly; a chroma row of 958 bytes would be
            // read as 960 and slant the picture.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
            glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, (GLsizei)sizes[i][0], (GLsizei)sizes[i][1], GL_RED,
                            GL_UNSIGNED_BYTE, frame.b.planes[i]);
        }
        activeTexture(GL_TEXTURE0);
        // Texture coordinates equal the vertex positions, so each output pixel samples its own Y
        // texel. The corners go round the edge in order, as a fan needs.
        glBegin(GL_TRIANGLE_FAN);
        glTexCoord2f(0, kHeight);
        glVertex2f(0, kHeight);
        glTexCoord2f(kWidth, kHeight);
        glVertex2f(kWidth, kHeight);
        glTexCoord2f(kWidth, 0);
        glVertex2f(kWidth, 0);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glEnd();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    useProgram(0);
    glDeleteTextures(3, planes);
    glDeleteTextures(1, &output);
}

// Real time is used because the wait in glFinish may use little processor time; a rate from CPU
// time could then look far too high.
BENCHMARK(BM_VideoTexture1080pFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainThreePlane1080pFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
