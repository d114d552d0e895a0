// The support record: the extension test, and fills from given extension strings. The
// record is filled once a process, so each fill is a test of its own (ctest runs every
// test in a process of its own).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "orvane_test_context.h"
#include "ruv/symbol.h"
#include "tzl_glcontext.h"

namespace {

// A longer token that begins with the name counts as a match, so GL_ARB_texture_env is found in
// GL_ARB_texture_env_combine. Tabs and line ends separate tokens as spaces do, and an empty name
// or a null list finds nothing.
TEST(GlSupportExtension, TokensMatchTheNameInOrder)
{
    struct Case {
        const char *extensions, *name;
        bool found;
    } cases[] = {
        {"GL_ARB_shadow GL_ARB_multisample", "GL_ARB_multisample", true},  // last, no trailing space
        {"GL_ARB_texture_env_combine", "GL_ARB_texture_env", true},
        {"GL_NV_vertex_program2", "GL_NV_vertex_program", true},
        {"GL_ARB_shadow\tGL_ARB_depth_texture\nGL_X\r", "GL_ARB_depth_texture", true},
        {"GL_ARB_shad GL_ow", "GL_ARB_shadow", false},  // never across tokens
        {"GL_ARB_multitexture", "GL_ARB_multisample", false},
        {"", "GL_ARB_shadow", false},
        {"GL_ARB_shadow", "", false},
        {nullptr, "GL_ARB_shadow", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tzl_gl_support_check_extension(c.extensions, c.name) != 0, c.found)
            << (c.extensions ? c.extensions : "(null)") << " / " << c.name;
    // The lookup reads the record's own extension string, so a zeroed record with just that field
    // set is enough and no context has to be current.
    tzl_gl_context record{};
    record.extensions = "GL_EXT_framebuffer_object";
    EXPECT_TRUE(tzl_gl_is_extension_supported(&record, "GL_EXT_framebuffer_object"));
    EXPECT_FALSE(tzl_gl_is_extension_supported(&record, nullptr));
    EXPECT_FALSE(tzl_gl_is_extension_supported(nullptr, "GL_EXT_framebuffer_object"));
}

// A current context on this server, with the process's support record.
class GuiGlSupport : public ::testing::Test {
protected:
    // A failed assertion here makes the framework skip the test body, so no fill runs without a
    // current context.
    void SetUp() override
    {
        ASSERT_TRUE(context_.current());
        context_.record.support = tzl_gl_support_new();
    }
    long field(const char *name) { return tzl_gl_support_field_value(context_.record.support, gensym(name)); }

    TestContext context_;
    // Bound to a member of context_, so it has to stay declared after it: members are initialised
    // in declaration order.
    tzl_gl_context &record_ = context_.record;
};

TEST_F(GuiGlSupport, FilledOnceFromThisServer)
{
    tzl_gl_support *s = record_.support;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(tzl_gl_support_new(), s);
    EXPECT_FALSE(tzl_gl_support_valid(nullptr));
    // Stays null while the record is unfilled; once a fill has succeeded, the same call stores the
    // record's address here.
    tzl_gl_support *cursor = nullptr;
    EXPECT_FALSE(tzl_gl_support_valid(&cursor));
    // An empty or null list is refused with 'INVP' and must not use up the one fill, which the
    // real list below still needs.
    EXPECT_EQ(tzl_gl_support_init(s, ""), 0x494E5650);
    EXPECT_EQ(tzl_gl_support_init(s, nullptr), 0x494E5650);

    const char *extensions = tzl_gl_get_extensions();
    ASSERT_NE(extensions, nullptr);
    ASSERT_EQ(tzl_gl_support_init(s, extensions), 0);
    // A query the server does not know would leave an error flag set, and glGetError would return
    // it here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // nothing foreign was asked
    EXPECT_TRUE(tzl_gl_support_valid(&cursor));
    EXPECT_EQ(cursor, s);
    EXPECT_EQ(tzl_gl_get_support(), s);

    EXPECT_EQ(s->pbuffer, 1);
    EXPECT_EQ(s->pbuffer_rtt, 1);
    EXPECT_EQ(s->pbuffer_rtt_rect, 1);
    EXPECT_EQ(s->color_float_pixels, 0);
    EXPECT_EQ(s->color_red_bits, 8);
    EXPECT_GE(s->depth_bits, 16);
    EXPECT_EQ(s->multitexture, 1);
    EXPECT_GT(s->texture_units, 1);
    EXPECT_EQ(s->fbo, 1);
    EXPECT_EQ(s->texture_3d, 1);
    EXPECT_GE(s->version_major, 2);
    EXPECT_EQ(s->texture_float, 1);
    EXPECT_EQ(s->pixel_float_target, 1);

    EXPECT_EQ(field("texture_units"), s->texture_units);
    EXPECT_EQ(field("version_major"), s->version_major);
    EXPECT_EQ(field("fragment_program_shadow"), s->fragment_program_shadow);
    // Just version_major, version_minor and version_release exist as names; an unknown name
    // answers 0, not an error.
    EXPECT_EQ(field("version"), 0);
    EXPECT_EQ(field("valid"), 0);  // has no name

    // A second fill changes nothing.
    long units = s->texture_units;
    // This list lacks the multitexture token, so a real refill would reset that field to 0; the
    // call still answers 0, as a success does.
    EXPECT_EQ(tzl_gl_support_init(s, "GL_ARB_shadow"), 0);
    EXPECT_EQ(s->multitexture, 1);
    EXPECT_EQ(s->texture_units, units);
    EXPECT_EQ(s->fbo, 1);
}

TEST_F(GuiGlSupport, ExtTextureEnvironmentWithoutMultitexture)
{
    tzl_gl_support *s = record_.support;
    ASSERT_EQ(tzl_gl_support_init(s, "GL_EXT_texture_env_combine GL_ARB_multisample"), 0);
    EXPECT_EQ(s->texture_env, 1);
    EXPECT_EQ(s->texture_env_target, 8);
    EXPECT_EQ(s->texture_env_combine, 1);
    EXPECT_EQ(s->texture_env_add, 0);
    EXPECT_EQ(s->multisample, 1);
    EXPECT_EQ(s->multitexture, 0);
    // Without multitexture the unit counts fall back to 1, not 0, while an absent target is marked
    // by -1.
    EXPECT_EQ(s->texture_units, 1);
    EXPECT_EQ(s->texture_image_units, 1);
    EXPECT_EQ(s->texture_rect_target, -1);
}

TEST_F(GuiGlSupport, NonPowerOfTwoWithoutRectangleAndNoFloat)
{
    tzl_gl_support *s = record_.support;
    ASSERT_EQ(tzl_gl_support_init(s, "GL_ARB_texture_non_power_of_two GL_NV_vertex_program2"), 0);
    // The list has no rectangle token: non-power-of-two support alone turns the rectangle fields
    // on and gives them a target other than -1.
    EXPECT_EQ(s->texture_rect, 1);
    EXPECT_EQ(s->texture_rect_target, 0x0DE1);
    EXPECT_EQ(s->texture_rect_uniform, 1);
    EXPECT_EQ(s->texture_float, 0);
    EXPECT_EQ(s->pixel_float16, 0);
    EXPECT_EQ(s->pixel_float32, 0);
    // An absent float target is 0, unlike the rectangle and environment targets, which use -1.
    EXPECT_EQ(s->pixel_float_target, 0);
    EXPECT_EQ(s->texture_env, 0);
    EXPECT_EQ(s->texture_env_target, -1);
    // The single token GL_NV_vertex_program2 sets both the plain flag and version 2.
    EXPECT_EQ(s->vertex_program_nv, 1);
    EXPECT_EQ(s->vertex_program_nv_version, 2);
    EXPECT_EQ(s->fragment_program_nv_version, 0);
}

TEST(GlSupportRecord, EightyLongsInOrder)
{
    // Each field is a long, so there is no padding and an offset is the field's index: 52 fields
    // come before pbuffer, which with 8-byte longs puts it at byte 416 of 640. Adding, removing or
    // moving a field in the list can break these numbers.
    EXPECT_EQ(sizeof(tzl_gl_support), 80 * sizeof(long));
    EXPECT_EQ(offsetof(tzl_gl_support, pbuffer), 52 * sizeof(long));
    EXPECT_EQ(offsetof(tzl_gl_support, glsl_version_minor), 79 * sizeof(long));
}

}  // namespace
