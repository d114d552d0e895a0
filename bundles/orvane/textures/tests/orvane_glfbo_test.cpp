// Render buffers, the framebuffer object's offscreen surface and binding, and the
// offscreen matrix record that a current record turns into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvane_textures_test_context.h"

namespace {

// Checks render buffers, framebuffer objects and matrix contexts by comparing their records with
// what GL reports for the same names and bindings. Creating a render buffer attaches it to
// whichever framebuffer is bound, so its fixture keeps one bound throughout. The framebuffer
// object brings its own buffers and puts the earlier binding back when it is done. The matrix
// context tests build on that object: the current context record is converted in place and draws
// into such a framebuffer. Refusals are checked by status or null result, mostly with the exact
// console text, and by the record staying as it was.
tzl_gl_proctable *gl()
{
    return _tzl_gl_get_proctable();
}

// Starts at -1, so a query that GL refuses is not mistaken for framebuffer 0.
GLint boundFramebuffer()
{
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    return bound;
}

// Has to bind the buffer to query it, and leaves binding 0 behind, not the one it found.
GLint renderbufferParameter(GLuint name, GLenum pname)
{
    GLint value = -1;
    gl()->BindRenderbufferEXT(GL_RENDERBUFFER_EXT, name);
    gl()->GetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, pname, &value);
    gl()->BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    return value;
}

// Asks about the framebuffer bound at the moment, so the caller binds the right one first. The
// result stays -1 if GL refuses the query.
GLint attachedRenderbuffer(GLenum attachment)
{
    GLint name = -1;
    gl()->GetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, attachment,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
    return name;
}

// Keeps a bare framebuffer bound for the whole test to give create something to attach to. It is
// unbound before it is deleted.
struct GuiGlRenderbuffer : ::testing::Test {
    RootContext root;
    GLuint framebuffer = 0;
    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        gl()->GenFramebuffersEXT(1, &framebuffer);
        gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    }
    void TearDown() override
    {
        gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        gl()->DeleteFramebuffersEXT(1, &framebuffer);
    }
};

TEST_F(GuiGlRenderbuffer, CreateAttachesToTheBoundFramebufferAndRecreateDeletesTheOld)
{
    tzl_gl_renderbuffer *rb = tzl_gl_renderbuffer_new();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->name, 0u);
    // A fresh record is told apart by name 0 and format -1, and destroy must leave both like that.
    EXPECT_EQ(rb->internal_format, -1);
    // Destroying a fresh record deletes nothing and keeps it empty.
    EXPECT_EQ(tzl_gl_renderbuffer_destroy(rb), TZL_ERR_NONE);
    EXPECT_EQ(rb->name, 0u);
    EXPECT_EQ(rb->internal_format, -1);

    ASSERT_EQ(tzl_gl_renderbuffer_create(rb, GL_RGBA8, 32, 16, GL_COLOR_ATTACHMENT0_EXT), TZL_ERR_NONE);
    // The name is copied because the second create below overwrites it in the record.
    const GLuint first = static_cast<GLuint>(rb->name);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(attachedRenderbuffer(GL_COLOR_ATTACHMENT0_EXT), static_cast<GLint>(first));
    int32_t w = 0, h = 0, format = 0;
    EXPECT_EQ(tzl_gl_renderbuffer_query_width(rb, &w), TZL_ERR_NONE);
    EXPECT_EQ(tzl_gl_renderbuffer_query_height(rb, &h), TZL_ERR_NONE);
    EXPECT_EQ(tzl_gl_renderbuffer_query_internal_format(rb, &format), TZL_ERR_NONE);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(format, GL_RGBA8);

    // Creating again on the same record must not leak: the first buffer is gone from GL, and the
    // attachment point carries the new name.
    ASSERT_EQ(tzl_gl_renderbuffer_create(rb, GL_RGBA8, 8, 8, GL_COLOR_ATTACHMENT0_EXT), TZL_ERR_NONE);
    EXPECT_FALSE(gl()->IsRenderbufferEXT(first));
    EXPECT_EQ(attachedRenderbuffer(GL_COLOR_ATTACHMENT0_EXT), static_cast<GLint>(rb->name));
    EXPECT_EQ(rb->width, 8);

    // Taken before the free, since the record cannot be read afterwards.
    const GLuint last = static_cast<GLuint>(rb->name);
    tzl_gl_renderbuffer_free(rb);
    EXPECT_FALSE(gl()->IsRenderbufferEXT(last));
    EXPECT_EQ(tzl_gl_renderbuffer_free(nullptr), TZL_ERR_NONE);
}

TEST_F(GuiGlRenderbuffer, SizeAboveTheMaximumIsRefusedAndLeavesTheRecord)
{
    tzl_gl_renderbuffer *rb = tzl_gl_renderbuffer_new();
    ASSERT_EQ(tzl_gl_renderbuffer_create(rb, GL_RGBA8, 4, 4, GL_COLOR_ATTACHMENT0_EXT), TZL_ERR_NONE);
    // A copy of the whole record, to compare against after the refused request.
    const tzl_gl_renderbuffer before = *rb;
    int32_t maxW = 0, maxH = 0;
    // The limit depends on the driver, so it is asked for and the expected text is built from it.
    tzl_gl_renderbuffer_query_max_size(rb, &maxW, &maxH);
    ASSERT_GT(maxW, 0);
    ConsoleCapture console;
    // Only the width is too large, by one. With a limit of 16384 the message ends in [16385,4] >
    // [16384,16384].
    EXPECT_EQ(tzl_gl_renderbuffer_create(rb, GL_RGBA8, maxW + 1, 4, GL_COLOR_ATTACHMENT0_EXT), TZL_ERR_GENERIC);
    const std::string m = std::to_string(maxW);
    EXPECT_EQ(console.texts(),
              std::vector<std::string>{"tzl.gl.rbo: unable to create renderbuffer, requested size exceeds system "
                                       "capabilites: [" +
                                       std::to_string(maxW + 1) + ",4] > [" + m + "," + m + "]"});
    // The size check has to come before the old buffer is deleted: name and width are unchanged
    // and GL still knows the buffer.
    EXPECT_EQ(rb->name, before.name);
    EXPECT_EQ(rb->width, before.width);
    EXPECT_TRUE(gl()->IsRenderbufferEXT(static_cast<GLuint>(rb->name)));
    EXPECT_EQ(tzl_gl_renderbuffer_create(nullptr, GL_RGBA8, 4, 4, 0), TZL_ERR_INVALID_PTR);
    tzl_gl_renderbuffer_free(rb);
}

// Holds one framebuffer object made without arguments, which owns no GL objects until
// init_offscreen. It is freed in TearDown, while the context member is still there.
struct GuiGlFbo : ::testing::Test {
    RootContext root;
    tzl_gl_fbo *fbo = nullptr;
    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        fbo = static_cast<tzl_gl_fbo *>(tzl_object_new(gensym("tzl_gl_fbo")));
        ASSERT_NE(fbo, nullptr);
    }
    void TearDown() override
    {
        if (fbo) tzl_object_free(fbo);
    }
};

TEST_F(GuiGlFbo, OffscreenSurfaceHasColourAndDepthOfItsSizeAndLeavesThePreviousBinding)
{
    EXPECT_EQ(fbo->framebuffer, 0u);
    EXPECT_EQ(fbo->color_renderbuffer, nullptr);
    ConsoleCapture console;
    // The message passes width and height as pointer-sized values and returns the status the same
    // way, so a null pointer means success.
    EXPECT_EQ(tzl_object_method(fbo, gensym("init_offscreen"), reinterpret_cast<void *>(320L),
                                reinterpret_cast<void *>(240L)),
              nullptr);
    EXPECT_TRUE(console.texts().empty());
    // Framebuffer 0 was bound before, and init_offscreen must return to it although it binds its
    // own to attach the buffers.
    EXPECT_EQ(boundFramebuffer(), 0);
    EXPECT_EQ(fbo->attachment, static_cast<uint32_t>(GL_COLOR_ATTACHMENT0_EXT));
    EXPECT_EQ(fbo->target_count, 1);
    EXPECT_EQ(fbo->internal_format, static_cast<uint32_t>(GL_RGBA8));
    ASSERT_NE(fbo->color_renderbuffer, nullptr);

    // Status and attachments can be queried only for the bound framebuffer, so it is bound here by
    // hand and released below.
    gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo->framebuffer);
    EXPECT_EQ(gl()->CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    const GLuint color = static_cast<GLuint>(fbo->color_renderbuffer->name);
    EXPECT_EQ(attachedRenderbuffer(GL_COLOR_ATTACHMENT0_EXT), static_cast<GLint>(color));
    EXPECT_EQ(attachedRenderbuffer(GL_DEPTH_ATTACHMENT_EXT), static_cast<GLint>(fbo->depth_renderbuffer));
    gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    struct Expected {
        GLuint name;
        GLenum format;
        GLenum sizeParameter;
        GLint bits;
    };
    // Both buffers go through the same checks. The colour buffer's name comes out of a render
    // buffer record, while the depth buffer is held as a bare name.
    for (const Expected &e : {Expected{color, GL_RGBA8, GL_RENDERBUFFER_RED_SIZE_EXT, 8},
                              Expected{fbo->depth_renderbuffer, GL_DEPTH_COMPONENT16,
                                       GL_RENDERBUFFER_DEPTH_SIZE_EXT, 16}}) {
        EXPECT_EQ(renderbufferParameter(e.name, GL_RENDERBUFFER_WIDTH_EXT), 320);
        EXPECT_EQ(renderbufferParameter(e.name, GL_RENDERBUFFER_HEIGHT_EXT), 240);
        EXPECT_EQ(renderbufferParameter(e.name, GL_RENDERBUFFER_INTERNAL_FORMAT_EXT), static_cast<GLint>(e.format));
        // The size parameter differs for each buffer: the red bits tell the colour format, 8 for
        // GL_RGBA8, and the depth bits the depth format, 16.
        EXPECT_EQ(renderbufferParameter(e.name, e.sizeParameter), e.bits);
    }

    // Destroying deletes what it made and empties the record.
    const GLuint framebuffer = fbo->framebuffer, depth = fbo->depth_renderbuffer;
    // The names were copied out just before because destroy zeroes the record. The object itself
    // lives on until TearDown frees it.
    EXPECT_EQ(tzl_gl_fbo_destroy(fbo), 0);
    EXPECT_FALSE(gl()->IsFramebufferEXT(framebuffer));
    EXPECT_FALSE(gl()->IsRenderbufferEXT(depth));
    EXPECT_FALSE(gl()->IsRenderbufferEXT(color));
    EXPECT_EQ(fbo->framebuffer, 0u);
    EXPECT_EQ(fbo->width, 0);
    EXPECT_EQ(fbo->color_renderbuffer, nullptr);
}

TEST_F(GuiGlFbo, BindSwitchesOnceAndUnbindRestoresTheBindingFoundAtBind)
{
    tzl_gl_fbo_init_offscreen(fbo, 8, 8);
    GLuint other = 0, texture = 0;
    gl()->GenFramebuffersEXT(1, &other);
    // Something other than 0 is bound beforehand, so that restoring the earlier binding can be
    // told from simply binding 0.
    gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, other);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);

    // A real switch also drops the 2D texture binding and turns 2D texturing off, as the checks
    // below expect.
    EXPECT_EQ(tzl_gl_fbo_bind(fbo), 0);
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(fbo->framebuffer));
    GLint tex = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &tex);
    EXPECT_EQ(tex, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(tzl_gl_fbo_unbind(fbo), 0);
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(other));

    // Already bound: no texture binding or enable state changes, and unbind keeps it bound.
    gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo->framebuffer);
    // Texture and enable state are set again, so the second round does not depend on what the
    // first left behind.
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    EXPECT_EQ(tzl_gl_fbo_bind(fbo), 0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &tex);
    EXPECT_EQ(tex, static_cast<GLint>(texture));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // The binding found at bind was the object's own framebuffer, so putting it back changes
    // nothing.
    EXPECT_EQ(tzl_gl_fbo_unbind(fbo), 0);
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(fbo->framebuffer));

    gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &texture);
    gl()->DeleteFramebuffersEXT(1, &other);
    EXPECT_EQ(tzl_gl_fbo_bind(nullptr), TZL_ERR_INVALID_PTR);
}

TEST_F(GuiGlFbo, WithoutFramebufferSupportTheCheckRefuses)
{
    tzl_gl_support *support = tzl_gl_get_support();
    ASSERT_NE(support, nullptr);
    ASSERT_EQ(support->fbo, 1);
    // The flag sits in a support record shared with the engine. It is put back right after the one
    // call, because the second half of this test needs it at 1.
    support->fbo = 0;
    ConsoleCapture console;
    EXPECT_EQ(tzl_gl_fbo_report_error(fbo, "tzl.gl.fbo: error initializing capture"), TZL_ERR_GENERIC);
    support->fbo = 1;
    // The check stops before it looks at any framebuffer, so the caller's own text is not printed
    // here. In the second half it follows the reason.
    EXPECT_EQ(console.texts(),
              std::vector<std::string>{"tzl.gl.fbo: unable to verify hardware support for framebuffer objects!"});
    // An empty framebuffer bound: GL calls it incomplete and the check names why.
    console.clear();
    // A framebuffer with nothing attached is incomplete by GL's rules, which gives a failure that
    // does not depend on the driver.
    GLuint empty = 0;
    gl()->GenFramebuffersEXT(1, &empty);
    gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, empty);
    EXPECT_EQ(tzl_gl_fbo_report_error(fbo, "caller"), TZL_ERR_GENERIC);
    EXPECT_EQ(console.texts(),
              (std::vector<std::string>{"tzl.gl.fbo: framebuffer incomplete, missing attachments!", "caller"}));
    gl()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    gl()->DeleteFramebuffersEXT(1, &empty);
}

// Kind 1: the caller's current record becomes a matrix record drawing into a
// framebuffer of the matrix's size.
TEST(GuiGlMatrixContext, CurrentRecordTurnsIntoAMatrixRecordWithAFramebuffer)
{
    // No RootContext exists yet, so the classes are registered by hand before the first matrix is
    // made.
    orvane_textures_init();
    void *matrix = newCharMatrix(64, 48);
    ASSERT_NE(matrix, nullptr);
    // With no current record there is nothing to convert, so the matrix request below must return
    // null.
    tzl_gl_set_context(nullptr);
    tzl_gl_context_info info{};
    info.target_kind = TZL_GL_TARGET_MATRIX;
    EXPECT_EQ(tzl_gl_create_context(matrix, &info), nullptr);
    // The pixel format in the request is the caller's to free, even when no context came back.
    tzl_gl_pixelformat_free(info.pixelformat);

    RootContext root;
    ASSERT_NE(root.ctx, nullptr);
    // The record's entry points are made anew: one spoiled in the old table is whole again.
    void *blendColor = tzl_gl_proctable_slot(root.ctx->procs, 0);
    ASSERT_NE(blendColor, nullptr);
    // Spoils one entry on purpose. If the old table were kept, slot 0 would still be null in the
    // check further down.
    root.ctx->procs->BlendColor = nullptr;
    nsgl_context *native = root.ctx->native;
    tzl_gl_context_info mi{};
    mi.target_kind = TZL_GL_TARGET_MATRIX;
    ConsoleCapture console;
    // Returns the current record itself and not a new one. The native context stays too, so GL
    // objects made earlier remain valid.
    tzl_gl_context *ctx = tzl_gl_create_context(matrix, &mi);
    EXPECT_TRUE(console.texts().empty());
    ASSERT_EQ(ctx, root.ctx);
    EXPECT_EQ(ctx->target_kind, TZL_GL_TARGET_MATRIX);
    EXPECT_EQ(ctx->native, native);
    EXPECT_EQ(ctx->target, matrix);
    EXPECT_EQ(tzl_gl_proctable_slot(ctx->procs, 0), blendColor);
    EXPECT_EQ(tzl_gl_get_context(), ctx);
    ASSERT_NE(mi.pixelformat, nullptr);
    EXPECT_EQ(mi.pixelformat->target_kind, 1);
    // The format follows the matrix: four char planes of 8 bits make 32 colour bits.
    EXPECT_EQ(mi.pixelformat->color_bits, 32);
    EXPECT_EQ(mi.pixelformat->double_buffer, 0);
    // The record draws into a copy of the destination's shape.
    ASSERT_NE(ctx->matrix, nullptr);
    // The destination is kept as the target, while the drawing goes to a separate matrix of the
    // same size.
    EXPECT_NE(ctx->matrix, matrix);
    t_tzl_matrix_info copy;
    EXPECT_NE(matrixData(ctx->matrix, &copy), nullptr);
    EXPECT_EQ(copy.dim[0], 64);
    EXPECT_EQ(copy.dim[1], 48);
    // The record holds the framebuffer as an untyped pointer, so the class name is checked before
    // its fields are trusted.
    auto *fbo = static_cast<tzl_gl_fbo *>(ctx->fbo);
    ASSERT_NE(fbo, nullptr);
    EXPECT_EQ(tzl_object_classname(fbo), gensym("tzl_gl_fbo"));
    EXPECT_EQ(fbo->width, 64);
    EXPECT_EQ(fbo->height, 48);

    // Drawing into the framebuffer and reading it back.
    tzl_gl_fbo_bind(fbo);
    glViewport(0, 0, 64, 48);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // glReadPixels reads the bound framebuffer, so the pixel is fetched before unbind. The clear
    // colour has green and alpha at 1, which come back as 255.
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    tzl_gl_fbo_unbind(fbo);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[3], 255);

    // Made again for another matrix: the same record, its old framebuffer deleted.
    const GLuint oldFramebuffer = fbo->framebuffer;
    void *other = newCharMatrix(32, 16);
    // The request is reused: its old format is freed first, then the record is zeroed so that no
    // stale pointer goes into the next call.
    tzl_gl_pixelformat_free(mi.pixelformat);
    mi = tzl_gl_context_info{};
    mi.target_kind = TZL_GL_TARGET_MATRIX;
    ASSERT_EQ(tzl_gl_create_context(other, &mi), ctx);
    EXPECT_FALSE(gl()->IsFramebufferEXT(oldFramebuffer));
    // The framebuffer is looked up again through the record, as the earlier pointer belongs to the
    // matrix before.
    ASSERT_NE(ctx->fbo, nullptr);
    EXPECT_EQ(static_cast<tzl_gl_fbo *>(ctx->fbo)->width, 32);
    EXPECT_EQ(ctx->target, other);

    // Destroyed as a matrix record: the framebuffer and the copy go with it.
    tzl_gl_destroy_context(ctx);
    tzl_gl_set_context(nullptr);
    // The record has just been destroyed, so root gives up its pointer to it.
    root.ctx = nullptr;
    EXPECT_EQ(nsglGetCurrentContext(), nullptr);
    tzl_gl_pixelformat_free(mi.pixelformat);
    // The two destinations stay the caller's property and are freed last, once no record refers to
    // them.
    tzl_object_free(matrix);
    tzl_object_free(other);
}

TEST(GuiGlMatrixContext, UnsuitableDestinationsAreRefusedBeforeTheRecordIsTouched)
{
    RootContext root;
    ASSERT_NE(root.ctx, nullptr);
    struct Case {
        long planes;
        const char *type;
        long dimcount;
        const char *text;
    };
    // Each row breaks one rule, planes, type or dimension count, and keeps the others, so the text
    // names that rule alone.
    const Case cases[] = {
        {3, "char", 2, "tzl.gl.render: planecount of destination matrix must be 4."},
        {4, "float32", 2, "tzl.gl.render: type of destination matrix must be char."},
        {4, "char", 1, "tzl.gl.render: destination must be a 2D matrix."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        void *matrix = newCharMatrix(16, 16, c.planes, c.type, c.dimcount);
        ASSERT_NE(matrix, nullptr);
        tzl_gl_context_info info{};
        info.target_kind = TZL_GL_TARGET_MATRIX;
        ConsoleCapture console;
        EXPECT_EQ(tzl_gl_create_context(matrix, &info), nullptr);
        EXPECT_EQ(console.texts(), std::vector<std::string>{c.text});
        // The refusal comes before anything is made: the request has no format to free, and the
        // current record still has no target and no framebuffer.
        EXPECT_EQ(info.pixelformat, nullptr);
        EXPECT_EQ(root.ctx->target_kind, TZL_GL_TARGET_NONE);
        EXPECT_EQ(root.ctx->fbo, nullptr);
        tzl_object_free(matrix);
    }
    // Missing pieces of a request.
    tzl_gl_context_data data;
    tzl_gl_context_data_init(&data);
    void *matrix = newCharMatrix(4, 4);
    // The data record starts without a pixel format, which is enough for a refusal even though the
    // matrix is good.
    EXPECT_EQ(tzl_gl_context_setup_target(TZL_GL_TARGET_MATRIX, matrix, &data), TZL_ERR_INVALID_PTR);  // no format
    EXPECT_EQ(tzl_gl_context_setup_target(TZL_GL_TARGET_NONE, nullptr, nullptr), TZL_ERR_INVALID_PTR);
    // From here on a format is present, so the next two refusals come from the null matrix and
    // then from the absent info record.
    data.pixelformat = tzl_gl_pixelformat_new();
    EXPECT_EQ(tzl_gl_context_setup_target(TZL_GL_TARGET_MATRIX, nullptr, &data), TZL_ERR_INVALID_PTR);
    EXPECT_EQ(tzl_gl_context_setup_platform_matrix_target(matrix, &data), TZL_ERR_INVALID_PTR);  // no info record
    tzl_gl_pixelformat_free(data.pixelformat);
    tzl_object_free(matrix);

    // Something that is not a matrix at all.
    void *fbo = tzl_object_new(gensym("tzl_gl_fbo"));
    tzl_gl_context_info info{};
    info.target_kind = TZL_GL_TARGET_MATRIX;
    ConsoleCapture console;
    // An engine object of another class is turned away earlier than a matrix of the wrong shape,
    // under the tzl.gl.context prefix instead of tzl.gl.render.
    EXPECT_EQ(tzl_gl_create_context(fbo, &info), nullptr);
    EXPECT_EQ(console.texts(), std::vector<std::string>{"tzl.gl.context: invalid matrix for offscreen context"});
    tzl_object_free(fbo);
}

}  // namespace
