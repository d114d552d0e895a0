// The entry-point table on this server: lazy resolution into the table of the current
// context, arguments carried through the loaders, the missing entry and the one-time
// resolution of the multitexture-coordinate entries. Tables are process-wide state, so
// each case is a test of its own (ctest runs each test in a process of its own).
#include <GL/gl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "orvane_test_context.h"
#include "tzl_glprocs.h"

namespace {

void *driver(const char *name)
{
    static void *library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    return dlsym(library, name);
}

// A current context record with a table of its own, copied from the default one.
class GuiGlProcs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(context_.current()); }

    TestContext context_;
    tzl_gl_context &record_ = context_.record;
};

TEST_F(GuiGlProcs, FirstCallResolvesIntoTheCurrentTableOnly)
{
    void *loader = tzl_gl_proctable_slot(&_tzl_gl_extension_procs, 0);
    ASSERT_EQ(tzl_gl_proctable_slot(record_.procs, 0), loader);
    ASSERT_NE(loader, driver("glBlendColor"));

    _tzl_gl_get_proctable()->BlendColor(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(tzl_gl_proctable_slot(record_.procs, 0), driver("glBlendColor"));
    EXPECT_EQ(tzl_gl_proctable_slot(&_tzl_gl_extension_procs, 0), loader);
    GLfloat colour[4] = {0, 0, 0, 0};
    glGetFloatv(GL_BLEND_COLOR, colour);
    EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4), (std::vector<GLfloat>{0.25f, 0.5f, 0.75f, 1.0f}));

    // Another context made now starts from the default table, still unresolved there.
    TestContext other;
    ASSERT_TRUE(other.current());
    EXPECT_EQ(tzl_gl_proctable_slot(other.record.procs, 0), loader);
    EXPECT_EQ(_tzl_gl_get_proctable(), other.record.procs);
}

TEST_F(GuiGlProcs, TenArgumentsReachTheDriverThroughTheLoader)
{
    const unsigned char texels[2 * 2 * 2 * 4] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                                 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_3D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    _tzl_gl_get_proctable()->TexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 2, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                        texels);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    unsigned char back[sizeof texels] = {};
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
    EXPECT_EQ(std::vector<unsigned char>(back, back + sizeof back),
              std::vector<unsigned char>(texels, texels + sizeof texels));
    EXPECT_EQ(tzl_gl_proctable_slot(record_.procs, 35), driver("glTexImage3D"));
    glDeleteTextures(1, &name);
}

TEST_F(GuiGlProcs, TheMissingEntryIsReportedAtEachCallAndKeepsItsLoader)
{
    void *loader = tzl_gl_proctable_slot(record_.procs, 953);
    ConsoleCapture console;
    for (int call = 0; call < 2; ++call) {
        console.clear();
        _tzl_gl_get_proctable()->AddSwapHintRectWIN(0, 0, 1, 1);
        EXPECT_EQ(console.texts(), std::vector<std::string>{"glAddSwapHintRectWIN: NULL"});
        EXPECT_EQ(tzl_gl_proctable_slot(record_.procs, 953), loader);
    }
}

TEST_F(GuiGlProcs, MultitexCoordsResolvedOnceAndLeftAtZero)
{
    glTexCoord4f(1, 1, 1, 1);
    EXPECT_EQ(tzl_gl_procs_init(), 0);
    GLfloat coords[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
    EXPECT_EQ(std::vector<GLfloat>(coords, coords + 4), (std::vector<GLfloat>{0, 0, 0, 0}));
    for (long slot : {40L, 71L, 150L, 181L})
        EXPECT_NE(tzl_gl_proctable_slot(record_.procs, slot),
                  tzl_gl_proctable_slot(&_tzl_gl_extension_procs, slot))
            << slot;
    EXPECT_EQ(tzl_gl_proctable_slot(record_.procs, 148),
              tzl_gl_proctable_slot(&_tzl_gl_extension_procs, 148));

    // The second run calls nothing.
    glTexCoord4f(1, 1, 1, 1);
    EXPECT_EQ(tzl_gl_procs_init(), 0);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
    EXPECT_EQ(coords[0], 1.0f);
}

TEST_F(GuiGlProcs, WithoutACurrentRecordTheDefaultTableResolves)
{
    tzl_gl_set_context(nullptr);
    EXPECT_EQ(_tzl_gl_get_proctable(), &_tzl_gl_extension_procs);
    _tzl_gl_get_proctable()->ActiveTextureARB(GL_TEXTURE0);
    EXPECT_EQ(tzl_gl_proctable_slot(&_tzl_gl_extension_procs, 148), driver("glActiveTextureARB"));
    // The context that already existed keeps its own, unresolved slot.
    EXPECT_NE(tzl_gl_proctable_slot(record_.procs, 148), driver("glActiveTextureARB"));
}

}  // namespace
