// Pbuffer capture: drawing between bind and unbind lands in the texture (read back
// through the texture's "tomatrix"), the pixel buffer's context is current in between
// with the parent's entry points and support record, its pixel format asks for what the
// texture and the parent have, and refusals leave the parent's context as it was.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bundles/orvane/context/tests/orvane_test_context.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "ruv/atom.h"
#include "tzl_glpbuffer.h"

namespace {

using Argb = std::array<int, 4>;

Argb cellOf(NamedMatrix &m, long x, long y)
{
    const unsigned char *c = m.cell(x, y);
    return {c[0], c[1], c[2], c[3]};
}

void toMatrix(void *texture, NamedMatrix &m)
{
    atom a;
    atom_setsym(&a, m.name);
    ASSERT_EQ(tzl_object_method_typed(texture, gensym("tomatrix"), 1, &a, nullptr), 0);
}

void clearTo(float r, float g, float b, GLint x = 0, GLint y = 0, GLsizei w = 0, GLsizei h = 0)
{
    if (w) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
    }
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

struct GuiGlPbuffer : ::testing::Test {
    RootContext root;
    tzl_gl_texture *texture = nullptr;
    tzl_gl_pbuffer *pb = nullptr;

    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        ASSERT_TRUE(root.ctx->support && root.ctx->support->pbuffer);
        texture = static_cast<tzl_gl_texture *>(tzl_object_new(gensym("tzl_gl_texture"), gensym("pbctx")));
        ASSERT_NE(texture, nullptr);
        const long dims[2] = {32, 16};
        tzl_attr_setlong_array(texture, gensym("dim"), 2, dims);
        // Made in GL by its first bind.
        tzl_gl_texture_bind(texture, nullptr, 0, nullptr);
        tzl_gl_texture_unbind(texture, nullptr, 0, nullptr);
        ASSERT_GT(texture->glid, 0);
        pb = tzl_gl_pbuffer_new();
        ASSERT_NE(pb, nullptr);
    }
    void TearDown() override
    {
        tzl_gl_pbuffer_free(pb);
        if (texture) tzl_object_free(texture);
    }
    // What the texture's readback hands the pbuffer.
    // What the pbuffer reads of the texture by its attributes: the texture's own fields.
    tzl_gl_pbuffer_texture described() const
    {
        tzl_gl_pbuffer_texture t{};
        EXPECT_EQ(tzl_gl_pbuffer_describe_texture(texture, &t), 0);
        EXPECT_EQ(
            (std::array<long, 7>{t.name, t.target, t.internal_format, t.data_type, t.width, t.height,
                                 t.depth_bits}),
            (std::array<long, 7>{texture->glid, texture->gltarget, texture->glinternal, texture->gldatatype,
                                 texture->width, texture->height, texture->capture_depthbits}));
        return t;
    }
    // Red, with green in the lower left quarter of the pixel buffer.
    void drawPicture()
    {
        glViewport(0, 0, 32, 16);
        clearTo(1, 0, 0);
        clearTo(0, 1, 0, 0, 0, 16, 8);
    }
};

TEST_F(GuiGlPbuffer, FreshAndResetRecords)
{
    EXPECT_EQ(pb->mode, -1);
    EXPECT_EQ(pb->pixelformat_made, 0);
    EXPECT_EQ(pb->created, 0);
    EXPECT_EQ(pb->context, nullptr);
    pb->width = 5;
    EXPECT_EQ(tzl_gl_pbuffer_reset(pb), 0);
    EXPECT_EQ(pb->mode, -1);
    EXPECT_EQ(pb->pixelformat_made, -1);
    EXPECT_EQ(pb->width, 0);
    tzl_gl_pbuffer_free(nullptr);
    EXPECT_EQ(tzl_gl_pbuffer_bind_texture(), 0);
    EXPECT_EQ(tzl_gl_pbuffer_unbind_texture(), 0);
}

// GLX cannot source a texture from a pixel buffer: render to texture records the texture
// at the attach and copies at unbind, as copy to texture does.
TEST_F(GuiGlPbuffer, CaptureInEitherModeIsReadBackThroughTomatrix)
{
    for (long mode : {TZL_GL_PBUFFER_RTT, TZL_GL_PBUFFER_CTT}) {
        SCOPED_TRACE(mode);
        ConsoleCapture console;
        ASSERT_EQ(tzl_gl_pbuffer_init_capture(pb, texture, mode), 0);
        EXPECT_EQ(pb->created, 1);
        EXPECT_EQ(pb->pixelformat_made, 1);
        EXPECT_EQ(pb->parent, root.ctx);
        EXPECT_EQ(pb->attached_texture, mode == TZL_GL_PBUFFER_RTT ? texture->glid : 0);
        EXPECT_EQ((std::array<long, 4>{pb->texture_name, pb->target, pb->width, pb->height}),
                  (std::array<long, 4>{texture->glid, texture->gltarget, 32, 16}));
        EXPECT_EQ(tzl_gl_get_context(), root.ctx);

        ASSERT_EQ(tzl_gl_pbuffer_bind(pb), 0);
        tzl_gl_context *own = tzl_gl_get_context();
        ASSERT_EQ(own, pb->context);
        EXPECT_NE(own->native, root.ctx->native);
        EXPECT_EQ(own->procs, root.ctx->procs);
        EXPECT_EQ(own->support, root.ctx->support);
        EXPECT_EQ(nsglGetPBufferDrawable(own->native) != 0, true);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 32);
        EXPECT_EQ(viewport[3], 16);
        drawPicture();
        ASSERT_EQ(tzl_gl_pbuffer_unbind(pb), 0);
        EXPECT_EQ(tzl_gl_get_context(), root.ctx);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));

        // The texture holds the pixel buffer's rows as GL counts them, bottom first.
        NamedMatrix out(("pbuffer_capture_" + std::to_string(mode)).c_str(), 32, 16);
        toMatrix(texture, out);
        EXPECT_EQ(cellOf(out, 3, 2), (Argb{255, 0, 255, 0}));
        EXPECT_EQ(cellOf(out, 20, 2), (Argb{255, 255, 0, 0}));
        EXPECT_EQ(cellOf(out, 3, 12), (Argb{255, 255, 0, 0}));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(console.texts().empty());
        EXPECT_EQ(tzl_gl_pbuffer_destroy(pb), 0);
        EXPECT_EQ(pb->mode, -1);
        EXPECT_EQ(pb->context, nullptr);
    }
}

TEST_F(GuiGlPbuffer, PixelFormatAsksForWhatTheTextureAndTheParentHave)
{
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    std::vector<uint32_t> parentSizes;
    if (depth > 0) parentSizes.insert(parentSizes.end(), {12, static_cast<uint32_t>(depth)});
    if (stencil > 0) parentSizes.insert(parentSizes.end(), {13, static_cast<uint32_t>(stencil)});
    tzl_gl_context unknown = *root.ctx;  // a parent whose pixel format says nothing
    unknown.native = nullptr;

    struct Case {
        long data_type;
        tzl_gl_context *parent;
        std::vector<uint32_t> expected;
    };
    std::vector<uint32_t> floatWithSizes = {90, 72, 73, 58, 8, 96, 11, 32};
    floatWithSizes.insert(floatWithSizes.end(), parentSizes.begin(), parentSizes.end());
    std::vector<uint32_t> charWithSizes = {90, 72, 73};
    charWithSizes.insert(charWithSizes.end(), parentSizes.begin(), parentSizes.end());
    const Case cases[] = {
        {GL_FLOAT, root.ctx, floatWithSizes},
        {GL_UNSIGNED_BYTE, root.ctx, charWithSizes},
        {GL_UNSIGNED_BYTE, &unknown, {90, 72, 73}},
        {GL_FLOAT, &unknown, {90, 72, 73, 58, 8, 96, 11, 32}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data_type);
        pb->data_type = c.data_type;
        uint32_t list[16];
        const long n = tzl_gl_pbuffer_pixelformat_attributes(pb, c.parent, list, 16);
        ASSERT_GE(n, 0);
        EXPECT_EQ(std::vector<uint32_t>(list, list + n), c.expected);
        EXPECT_EQ(list[n], 0u);
    }
    uint32_t small[3];
    EXPECT_EQ(tzl_gl_pbuffer_pixelformat_attributes(pb, root.ctx, small, 3), -1);

    // Acceleration is asked for; the software renderer, all this server has, stands in.
    for (long depth : {0L, 16L}) {
        pb->depth_bits = depth;
        nsgl_pixelformat *pf = tzl_gl_pbuffer_default_pixelformat(pb);
        EXPECT_NE(pf, nullptr) << depth;
        EXPECT_EQ(nsglPixelFormatIsSoftware(pf), 1);
        nsglDestroyPixelFormat(pf);
    }
}

TEST_F(GuiGlPbuffer, RefusedSetUpsSayWhyAndKeepTheParent)
{
    const tzl_gl_pbuffer_texture t = described();
    EXPECT_EQ(tzl_gl_pbuffer_init_capture(nullptr, texture, 3), TZL_ERR_INVALID_PTR);
    EXPECT_EQ(tzl_gl_pbuffer_init_capture(pb, nullptr, 3), TZL_ERR_INVALID_PTR);
    EXPECT_EQ(tzl_gl_pbuffer_init_capture_described(pb, nullptr, 3), TZL_ERR_INVALID_PTR);
    EXPECT_EQ(tzl_gl_pbuffer_attach(pb, nullptr), TZL_ERR_INVALID_PTR);
    {
        ConsoleCapture console;
        tzl_gl_set_context(nullptr);
        EXPECT_EQ(tzl_gl_pbuffer_init_capture_described(pb, &t, 3), TZL_ERR_GENERIC);
        tzl_gl_set_context(root.ctx);
        const long had = root.ctx->support->pbuffer;
        root.ctx->support->pbuffer = 0;
        EXPECT_EQ(tzl_gl_pbuffer_init_capture_described(pb, &t, 3), TZL_ERR_GENERIC);
        root.ctx->support->pbuffer = had;
        EXPECT_EQ(console.texts(1),
                  (std::vector<std::string>{"tzl.gl.pbuffer: unable to get current render context!",
                                            "tzl.gl.pbuffer: hardware does not support pbuffers!"}));
    }
    // A pixel buffer the server refuses (no texels): the set-up fails, and releasing
    // what it made leaves the parent's own native context alone.
    tzl_gl_pbuffer_texture empty = t;
    empty.width = 0;
    {
        ConsoleCapture quiet;
        EXPECT_EQ(tzl_gl_pbuffer_init_capture_described(pb, &empty, 3), TZL_ERR_GENERIC);
    }
    EXPECT_EQ(pb->created, 0);
    EXPECT_EQ(tzl_gl_pbuffer_bind(pb), TZL_ERR_GENERIC);
    EXPECT_EQ(tzl_gl_get_context(), root.ctx);
    EXPECT_EQ(tzl_gl_pbuffer_destroy(pb), 0);
    EXPECT_EQ(tzl_gl_get_context(), root.ctx);
    clearTo(0, 0, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(tzl_gl_pbuffer_bind(nullptr), TZL_ERR_GENERIC);
    EXPECT_EQ(tzl_gl_pbuffer_unbind(pb), TZL_ERR_GENERIC);
}

TEST_F(GuiGlPbuffer, AttachingTwiceKeepsTheFirstTexture)
{
    const tzl_gl_pbuffer_texture t = described();
    ASSERT_EQ(tzl_gl_pbuffer_init_capture_described(pb, &t, TZL_GL_PBUFFER_RTT), 0);
    tzl_gl_pbuffer_texture other = t;
    other.name = t.name + 100;
    ConsoleCapture console;
    tzl_gl_pbuffer_attach_described(pb, &other);
    EXPECT_EQ(pb->attached_texture, t.name);
    EXPECT_EQ(console.texts(1), (std::vector<std::string>{"tzl.gl.pbuffer: already bound to a texture"}));
}

// What is not copied keeps the texture's earlier image: a 3-D target, and a copy without
// a texture name (which is refused, and still goes back to the parent).
TEST_F(GuiGlPbuffer, UncopiedCapturesLeaveTheTextureAlone)
{
    NamedMatrix blue("pbuffer_blue", 32, 16);
    for (long y = 0; y < 16; ++y)
        for (long x = 0; x < 32; ++x) {
            unsigned char *c = blue.cell(x, y);
            c[0] = 255, c[1] = 0, c[2] = 0, c[3] = 255;
        }
    ASSERT_EQ(tzl_gl_texture_load_matrix(texture, blue.matrix), 0);
    tzl_gl_texture_bind(texture, nullptr, 0, nullptr);
    tzl_gl_texture_unbind(texture, nullptr, 0, nullptr);

    struct Case {
        long target;
        long name;
        long result;
    };
    const Case cases[] = {{GL_TEXTURE_3D, texture->glid, 0}, {texture->gltarget, 0, TZL_ERR_GENERIC}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        tzl_gl_pbuffer_texture t = described();
        t.target = c.target;
        t.name = c.name;
        ASSERT_EQ(tzl_gl_pbuffer_init_capture_described(pb, &t, TZL_GL_PBUFFER_CTT), 0);
        ASSERT_EQ(tzl_gl_pbuffer_bind(pb), 0);
        drawPicture();
        EXPECT_EQ(tzl_gl_pbuffer_unbind(pb), c.result);
        EXPECT_EQ(tzl_gl_get_context(), root.ctx);
        NamedMatrix out("pbuffer_uncopied", 32, 16);
        toMatrix(texture, out);
        EXPECT_EQ(cellOf(out, 3, 2), (Argb{255, 0, 0, 255}));
        EXPECT_EQ(tzl_gl_pbuffer_destroy(pb), 0);
    }
    // Unbound without a bind: the parent's drawing (into a framebuffer of the texture's
    // size) is not copied.
    ASSERT_EQ(tzl_gl_pbuffer_init_capture(pb, texture, TZL_GL_PBUFFER_CTT), 0);
    {
        TestFramebuffer drawnInto(32, 16);
        ASSERT_TRUE(drawnInto.complete());
        drawPicture();
        EXPECT_EQ(tzl_gl_pbuffer_unbind(pb), 0);
    }
    NamedMatrix out("pbuffer_unbound", 32, 16);
    toMatrix(texture, out);
    EXPECT_EQ(cellOf(out, 3, 2), (Argb{255, 0, 0, 255}));
}

// Destroyed while it is drawn into, the pbuffer gives the parent its place back first.
TEST_F(GuiGlPbuffer, DestroyWhileBoundGoesBackToTheParent)
{
    const tzl_gl_pbuffer_texture t = described();
    ASSERT_EQ(tzl_gl_pbuffer_init_capture_described(pb, &t, TZL_GL_PBUFFER_CTT), 0);
    ASSERT_EQ(tzl_gl_pbuffer_bind(pb), 0);
    EXPECT_EQ(tzl_gl_pbuffer_destroy(pb), 0);
    EXPECT_EQ(tzl_gl_stored_context(), root.ctx);
    EXPECT_EQ(tzl_gl_get_context(), root.ctx);
    // And a set-up again over one never destroyed releases the first's objects.
    ASSERT_EQ(tzl_gl_pbuffer_init_capture_described(pb, &t, TZL_GL_PBUFFER_CTT), 0);
    ASSERT_EQ(tzl_gl_pbuffer_init_capture_described(pb, &t, TZL_GL_PBUFFER_CTT), 0);
    ASSERT_EQ(tzl_gl_pbuffer_bind(pb), 0);
    drawPicture();
    ASSERT_EQ(tzl_gl_pbuffer_unbind(pb), 0);
    NamedMatrix out("pbuffer_again", 32, 16);
    toMatrix(texture, out);
    EXPECT_EQ(cellOf(out, 3, 2), (Argb{255, 0, 255, 0}));
}

}  // namespace
