// Context creation on this server: a record without a destination, current once made,
// with its own table and the process's support record; the refusals; and a record that
// cannot be allocated giving its native context back (the leak check at exit sees it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "tzl_glprocs.h"

namespace {

TEST(GuiGlCreate, RecordWithoutDestinationIsCurrentAndFilled)
{
    ConsoleCapture console;
    tzl_gl_context_info info{};
    info.flags = 1 | 2 | 4;
    info.target_kind = TZL_GL_TARGET_NONE;
    tzl_gl_context *ctx = tzl_gl_create_context(nullptr, &info);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(tzl_gl_get_context(), ctx);
    EXPECT_EQ(console.texts(), std::vector<std::string>{"tzl.gl.context: using software renderer."});
    ASSERT_NE(info.pixelformat, nullptr);
    EXPECT_EQ(info.pixelformat->accelerated, 0);
    EXPECT_EQ(info.pixelformat->depth_bits, 16);
    EXPECT_EQ(info.renderer, 0);
    ASSERT_NE(ctx->support, nullptr);
    EXPECT_EQ(ctx->support->valid, 1);
    EXPECT_EQ(ctx->support->pbuffer, 1);
    EXPECT_NE(ctx->extensions, nullptr);
    ASSERT_NE(ctx->procs, nullptr);
    EXPECT_NE(ctx->procs, &_tzl_gl_extension_procs);
    EXPECT_EQ(_tzl_gl_get_proctable(), ctx->procs);
    // The multitexture-coordinate slots were resolved in the new record's table.
    EXPECT_NE(tzl_gl_proctable_slot(ctx->procs, 40), tzl_gl_proctable_slot(&_tzl_gl_extension_procs, 40));

    // A second record shares the first one's objects and support record.
    tzl_gl_context_info second{};
    second.flags = 1;
    second.target_kind = TZL_GL_TARGET_NONE;
    second.share = ctx;
    tzl_gl_context *other = tzl_gl_create_context(nullptr, &second);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->support, ctx->support);
    EXPECT_EQ(tzl_gl_get_context(), other);

    tzl_gl_set_context(nullptr);
    tzl_gl_destroy_context(other);
    EXPECT_EQ(nsglGetCurrentContext(), nullptr);
    tzl_gl_destroy_context(ctx);
    tzl_gl_pixelformat_free(second.pixelformat);
    tzl_gl_pixelformat_free(info.pixelformat);
}

TEST(GuiGlCreate, RefusedRequests)
{
    ConsoleCapture console;
    tzl_gl_pixelformat *given = tzl_gl_pixelformat_new();
    tzl_gl_context_info info{};
    info.target_kind = TZL_GL_TARGET_WINDOW;
    info.pixelformat = given;
    EXPECT_EQ(tzl_gl_create_context(nullptr, &info), nullptr);
    EXPECT_EQ(console.texts(), std::vector<std::string>{"tzl.gl.context: NULL target"});
    EXPECT_EQ(info.pixelformat, given);  // untouched
    EXPECT_EQ(tzl_gl_create_context(nullptr, nullptr), nullptr);
    tzl_gl_pixelformat_free(given);
}

void *refuse(long)
{
    return nullptr;
}

TEST(GuiGlCreate, RecordThatCannotBeAllocatedGivesItsNativeContextBack)
{
    auto *kept = tzl_gl_context_record_alloc;
    tzl_gl_context_record_alloc = refuse;
    tzl_gl_context_info info{};
    info.flags = 1;
    info.target_kind = TZL_GL_TARGET_NONE;
    EXPECT_EQ(tzl_gl_create_context(nullptr, &info), nullptr);
    tzl_gl_context_record_alloc = kept;
    EXPECT_EQ(tzl_gl_get_context(), nullptr);
    EXPECT_EQ(nsglGetCurrentContext(), nullptr);
    ASSERT_NE(info.pixelformat, nullptr);
    tzl_gl_pixelformat_free(info.pixelformat);
}

}  // namespace
