// Sources inside the GL: colour and depth grabs of the frame buffer, the grab format
// that `capture_buffer` switches to (its GL name made in the texture's own context),
// and grabs triggered by a capture source.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "orvane_textures_test_context.h"
#include "ruv/atom.h"

namespace {

// Draws a red and blue picture of known depth into an offscreen framebuffer, grabs it into a
// texture and compares single cells read back through a char matrix. A Scene has to be alive and
// bound when a grab runs, because the grab takes what the current framebuffer holds. readBack then
// passes the texture through tzl_gl_texture_tomatrix and returns a matrix that the test frees.
// Cells compare as alpha, red, green, blue. Two tests go further: one checks which GL context
// receives a new texture name, the other drives a grab through notifications from a named source.
symbol *S(const char *text)
{
    return gensym(text);
}

using Cell = std::array<int, 4>;

// An offscreen framebuffer of the size, bound, cleared to blue with a red left half.
struct Scene {
    tzl_gl_fbo *fbo = tzl_gl_fbo_new();
    Scene(long w, long h)
    {
        tzl_gl_fbo_init_offscreen(fbo, w, h);
        tzl_gl_fbo_bind(fbo);
        glViewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        glClearColor(0, 0, 1, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // With both matrices at identity, vertex coordinates are clip coordinates, so x from -1 to
        // 0 covers the left half of the viewport: columns 0 to 31 of a 64 wide scene.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // GL writes no depth while the depth test is off, so it is on for the quad even though
        // nothing overlaps. The quad at z 0 is stored as (0 + 1) / 2 = 0.5, which passes against
        // the cleared 1.0.
        glEnable(GL_DEPTH_TEST);
        glColor4f(1, 0, 0, 1);
        glBegin(GL_QUADS);
        glVertex3f(-1, -1, 0);
        glVertex3f(0, -1, 0);
        glVertex3f(0, 1, 0);
        glVertex3f(-1, 1, 0);
        glEnd();
        glDisable(GL_DEPTH_TEST);
    }
    ~Scene()
    {
        tzl_gl_fbo_unbind(fbo);
        tzl_object_free(fbo);
    }
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;
};

// The strides are byte steps and four bytes are read from the cell, so the matrix needs four char
// planes. The coordinates are not checked against the dimensions.
Cell cellAt(void *m, long x, long y)
{
    t_tzl_matrix_info info;
    unsigned char *d = matrixData(m, &info);
    const unsigned char *c = d + y * info.dimstride[1] + x * info.dimstride[0];
    return {c[0], c[1], c[2], c[3]};
}

struct GuiGlTexSources : TextureFixture {
    // The caller owns the returned matrix and frees it. The check is an EXPECT because gtest's
    // ASSERT macros return without a value and do not compile in a function that returns one.
    void *readBack(long w, long h, long planes = 4, const char *type = "char")
    {
        void *m = newCharMatrix(w, h, planes, type);
        atom a;
        atom_setobj(&a, m);
        EXPECT_EQ(tzl_gl_texture_tomatrix(x, nullptr, 1, &a), 0);
        return m;
    }
};

TEST_F(GuiGlTexSources, ScreenGrabTakesTheViewIntoATextureOfItsSize)
{
    Scene scene(64, 48);
    ConsoleCapture console;
    ASSERT_EQ(tzl_gl_texture_screen_grab(x, 64, 48, 0), 0);
    EXPECT_EQ(x->gltarget, GL_TEXTURE_RECTANGLE_ARB);
    EXPECT_EQ(x->width, 64);
    EXPECT_EQ(x->height, 48);
    EXPECT_EQ(x->flip, 0);
    EXPECT_EQ(x->colormode_flags, TZL_GL_RGBA);
    EXPECT_EQ(tzl_attr_getsym(x, S("colormode")), S("argb"));
    void *m = readBack(64, 48);
    EXPECT_EQ(cellAt(m, 10, 20), (Cell{255, 255, 0, 0}));
    EXPECT_EQ(cellAt(m, 50, 20), (Cell{255, 0, 0, 255}));
    tzl_object_free(m);
    // A region of no width copies nothing and says so.
    ASSERT_EQ(tzl_gl_texture_screen_grab(x, 0, 48, 0), 0);
    EXPECT_EQ(console.texts(0),
              std::vector<std::string>{"tzl.gl.texture: warning attempting to grab empty region"});
    EXPECT_TRUE(console.texts(1).empty());
}

TEST_F(GuiGlTexSources, WithoutAdaptTheGrabIsTheCentredRegionOfTheTexturesSize)
{
    Scene scene(640, 480);
    // With adapt off the texture keeps its fresh 256 by 256 instead of taking the size of the
    // view. The grab is then centred: (640 - 256) / 2 = 192 is its first column.
    tzl_attr_setlong(x, S("adapt"), 0);
    tzl_attr_setlong(x, S("rectangle"), 0);
    ASSERT_EQ(tzl_gl_texture_screen_grab(x, 640, 480, 0), 0);
    EXPECT_EQ(x->width, 256);
    EXPECT_EQ(x->height, 256);
    // The region from x 192 to 447: the red half ends at 320, the middle of the texture.
    void *m = readBack(256, 256);
    // Texture column 120 is view column 192 + 120 = 312, still red. Column 136 is 328, past the
    // edge at 320, so blue.
    EXPECT_EQ(cellAt(m, 120, 128), (Cell{255, 255, 0, 0}));
    EXPECT_EQ(cellAt(m, 136, 128), (Cell{255, 0, 0, 255}));
    tzl_object_free(m);
}

TEST_F(GuiGlTexSources, DepthGrabTakesTheDepthBuffer)
{
    Scene scene(32, 16);
    ASSERT_EQ(tzl_gl_texture_depth_grab(x, 32, 16), 0);
    EXPECT_EQ(tzl_attr_getsym(x, S("capture_buffer")), S("depth"));
    EXPECT_EQ(x->glformat, GL_DEPTH_COMPONENT);
    EXPECT_EQ(x->colormode_flags, TZL_GL_DEPTH);
    GLint width = 0;
    // The level query and glGetTexImage act on the texture bound to the target, so both must stay
    // between the bind and the unbind.
    tzl_gl_texture_bind(x, nullptr, 0, nullptr);
    glGetTexLevelParameteriv(static_cast<GLenum>(x->gltarget), 0, GL_TEXTURE_WIDTH, &width);
    std::vector<GLfloat> depth(32 * 16);
    glGetTexImage(static_cast<GLenum>(x->gltarget), 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    tzl_gl_texture_unbind(x, nullptr, 0, nullptr);
    EXPECT_EQ(width, 32);
    EXPECT_NEAR(depth[8 * 32 + 4], 0.5f, 0.01f);   // the quad at z 0
    EXPECT_NEAR(depth[8 * 32 + 28], 1.0f, 0.01f);  // cleared
}

// A stand-in render destination whose "setup" makes its context current.
t_tzl_class *g_render_class = nullptr;
// renderSetup reads this when it is called, so it has to be set before anything can trigger the
// render object's "setup".
tzl_gl_context *g_render_context = nullptr;
void *renderSetup(void *)
{
    tzl_gl_set_context(g_render_context);
    return nullptr;  // made current
}
void *renderNew()
{
    return tzl_object_alloc(g_render_class);
}

TEST(GuiGlTexSourcesContexts, CaptureBufferMakesTheNameInTheTexturesOwnContext)
{
    RootContext own, other;
    ASSERT_NE(own.ctx, nullptr);
    ASSERT_NE(other.ctx, nullptr);
    // Classes are registered for the whole process. The pointer keeps a repeated run of the test
    // from registering the name twice.
    if (!g_render_class) {
        g_render_class = tzl_class_new("gltexsrc_render", reinterpret_cast<method>(renderNew), nullptr,
                                       static_cast<long>(sizeof(object) + 8), 0L);
        tzl_class_addmethod(g_render_class, reinterpret_cast<method>(renderSetup), "setup",
                            static_cast<long>(TZL_METHOD_PRIVATE), 0L);
        tzl_class_register(g_render_class);
    }
    g_render_context = own.ctx;
    void *render = tzl_object_new(S("gltexsrc_render"));
    ASSERT_NE(render, nullptr);
    auto *x = static_cast<tzl_gl_texture *>(tzl_object_new(S("tzl_gl_texture"), S("ctx")));
    tzl_object_method(x, S("render_ptr"), render);
    // The other context is made current on purpose: the name can then land in the right context
    // just by switching to the texture's own one, and the switch has to be undone afterwards.
    tzl_gl_set_context(other.ctx);
    EXPECT_EQ(tzl_attr_setsym(x, S("capture_buffer"), S("color")), 0);
    EXPECT_EQ(tzl_gl_get_context(), other.ctx);  // put back
    ASSERT_GE(x->texture_id, 0);
    EXPECT_EQ(x->gl_context, own.ctx);
    EXPECT_EQ(x->adapt, 1);
    EXPECT_EQ(x->glinternal, GL_RGBA8);
    // The next bind in that context uses the name.
    tzl_gl_set_context(own.ctx);
    const long name = x->texture_id;
    ASSERT_EQ(tzl_gl_texture_bind(x, nullptr, 0, nullptr), 0);
    // GL counts a generated name as a texture after its first bind, so this check has to follow
    // the bind.
    EXPECT_TRUE(glIsTexture(static_cast<GLuint>(x->glid)));
    tzl_gl_texture_unbind(x, nullptr, 0, nullptr);
    EXPECT_GE(name, 0);
    // A buffer without a format of its own keeps the colour mode, type and flag.
    ConsoleCapture console;
    EXPECT_EQ(tzl_attr_setsym(x, S("capture_buffer"), S("stencil")), 0);
    EXPECT_EQ(x->colormode_flags, TZL_GL_RGBA);
    tzl_object_free(x);
    tzl_object_free(render);
}

// A capture source: notifies "capture_complete" with its size.
TEST_F(GuiGlTexSources, ACaptureSourceTriggersGrabsUntilItIsFreed)
{
    void *source = newCharMatrix(1, 1);
    ASSERT_NE(tzl_object_register(source, S("gltexsrc_source")), nullptr);
    EXPECT_EQ(tzl_attr_setsym(x, S("capture_source"), S("gltexsrc_source")), 0);
    EXPECT_EQ(x->capture_source_attached, 1);
    Scene scene(20, 10);
    // The sender's width and height attributes size the grab.
    struct Sender {
        long width, height;
    };
    void *sender = tzl_object_new(S("gltexsrc_sender"));
    // Creation fails until the class is known. The class is then registered and the creation tried
    // again; a repeated run in the same process finds it at once.
    if (!sender) {
        t_tzl_class *c =
            tzl_class_new("gltexsrc_sender", reinterpret_cast<method>(+[]() -> void * {
                              // The class is looked up by name on creation because a lambda that
                              // captures nothing is needed for the conversion to a plain function
                              // pointer.
                              return tzl_object_alloc(tzl_class_findbyname(S("gltexsrc_sender")));
                          }),
                          nullptr, static_cast<long>(sizeof(object) + sizeof(Sender)), 0L);
        const long flags = 0;
        tzl_class_addattr(c, tzl_object_new(S("tzl_attr_offset"), S("width"), S("long"), flags, nullptr,
                                            nullptr, static_cast<long>(sizeof(object))));
        tzl_class_addattr(c, tzl_object_new(S("tzl_attr_offset"), S("height"), S("long"), flags, nullptr,
                                            nullptr, static_cast<long>(sizeof(object) + sizeof(long))));
        tzl_class_register(c);
        sender = tzl_object_new(S("gltexsrc_sender"));
    }
    ASSERT_NE(sender, nullptr);
    tzl_attr_setlong(sender, S("width"), 20);
    tzl_attr_setlong(sender, S("height"), 10);
    ASSERT_EQ(tzl_gl_texture_notify(x, S("gltexsrc_source"), S("capture_complete"), sender, nullptr), 0);
    EXPECT_EQ(x->width, 20);
    EXPECT_EQ(x->height, 10);
    void *m = readBack(20, 10);
    EXPECT_EQ(cellAt(m, 2, 5), (Cell{255, 255, 0, 0}));
    EXPECT_EQ(cellAt(m, 18, 5), (Cell{255, 0, 0, 255}));
    tzl_object_free(m);
    // The "free" notice is sent by hand while the source stays registered, which is what lets the
    // next bind find it and attach again.
    tzl_gl_texture_notify(x, S("gltexsrc_source"), S("free"), source, nullptr);
    EXPECT_EQ(x->capture_source_attached, 0);
    // The next bind attaches it again.
    tzl_gl_texture_bind(x, nullptr, 0, nullptr);
    tzl_gl_texture_unbind(x, nullptr, 0, nullptr);
    EXPECT_EQ(x->capture_source_attached, 1);
    tzl_object_free(sender);
    tzl_object_unregister(source);
    tzl_object_free(source);
}

}  // namespace
