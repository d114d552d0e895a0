// The state index table, the fixed-function state calls and the GL function gateway on
// a context of the private X server: arguments reach the functions through the gateway
// as the caller passed them (floats read back from GL), unknown names answer 0.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bundles/orvane/context/tests/orvane_test_context.h"
#include "bundles/orvane/context/tzl_glprocs.h"
#include "ruv/symbol.h"
#include "tzl_glgateway.h"
#include "tzl_glinit.h"
#include "tzl_glstatecalls.h"

namespace {

// The gateway called as the named function would be, with the name in front.
template <typename R = long, typename... A>
R gateway(const char *name, A... args)
{
    using Call = R (*)(symbol *, A...);
    // The cast gives the call the exact signature spelled by the arguments, so 0.5f travels as a
    // float; in a C variadic call it would be promoted to double. The literal a caller writes
    // therefore matters: 117L is a long, 0.5f a float and -2.0 a double, and each must match what
    // the named function takes. R must be given when the answer is a pointer.
    return reinterpret_cast<Call>(&orvanestatus_gl_function)(gensym(name), args...);
}

// Returns the first `count` values of a GL state; count is at most 16 here, the size of a matrix.
std::vector<float> gl_floats(GLenum what, int count)
{
    // glGetFloatv writes as many values as the state has, whatever `count` says, so the buffer has
    // its full size during the read and is cut down afterwards. The -99 marks elements that GL did
    // not write.
    std::vector<float> values(16, -99.0f);
    glGetFloatv(what, values.data());
    values.resize(count);
    return values;
}

// Clears a 16 x 16 pixel area in black, runs `draw` in white with pixel coordinates and
// answers which pixels it lit, row by row from the bottom.
// The context's own surface is 1 x 1: the drawing goes to a 16 x 16 framebuffer.
template <typename Draw>
std::vector<bool> lit_pixels(Draw draw)
{
    // Must stay alive until glReadPixels has run, since the pixels are read back from it.
    TestFramebuffer framebuffer(16, 16);
    EXPECT_TRUE(framebuffer.complete());
    glViewport(0, 0, 16, 16);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, so pixel (x, y) has its centre at (x + 0.5, y + 0.5): a point at
    // (2.5, 2.5) lights pixel (2, 2) alone. The depth range of -1 to 1 keeps vertices with z 0.25
    // visible.
    glOrtho(0, 16, 0, 16, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    draw();
    glFinish();
    std::vector<unsigned char> rgba(16 * 16 * 4, 0);
    glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<bool> lit(16 * 16);
    // Looks at the red byte alone, which is enough for white on black. Pixel (12, 2) is element 2
    // * 16 + 12 = 44, and its red byte is rgba[176].
    for (size_t i = 0; i < lit.size(); ++i) lit[i] = rgba[i * 4] > 127;
    return lit;
}

// GoogleTest constructs the fixture anew for each test, so context_ exists before SetUp runs and
// goes away after the test.
class GuiGlGateway : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, because the tests look names up through the
    // gateway.
    static void SetUpTestSuite() { orvanestatus_gl_function_init(); }
    void SetUp() override
    {
        ASSERT_TRUE(context_.current());
        // Each glGetError call takes one recorded error, hence the loop. An error left over from
        // making the context would otherwise show up in a test's own check. The assertion above
        // comes first because glGetError needs a current context.
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    TestContext context_;
};

}  // namespace

// Checks the table mostly at the ends of its ranges, where an entry added or dropped would shift
// the values. Indices 12, 15 and 134 answer GL_INVALID_VALUE, whereas 28, 99, 135, 200 and -1
// answer 0. A 0 is ambiguous by itself, because GL_FALSE and GL_POINTS are 0 too.
TEST(GlStateIndices, TableGivesTheGlValueOfEveryRange)
{
    const std::vector<std::pair<long, long>> rows = {
        {0, GL_FALSE},
        {1, GL_TRUE},
        {2, GL_POINTS},
        {6, GL_TRIANGLES},
        {11, GL_POLYGON},
        {12, GL_INVALID_VALUE},
        {15, GL_INVALID_VALUE},
        {16, GL_MODELVIEW},
        {17, GL_PROJECTION},
        {18, GL_FRONT_AND_BACK},
        {20, GL_BACK},
        {21, GL_CULL_FACE},
        {22, GL_EMISSION},
        {27, GL_AMBIENT_AND_DIFFUSE},
        {28, 0},
        {99, 0},
        {100, GL_LIGHT0},
        {107, GL_LIGHT7},
        {108, GL_SPOT_EXPONENT},
        {114, GL_SPOT_DIRECTION},
        {115, GL_LIGHT_MODEL_AMBIENT},
        {117, GL_LIGHTING},
        {119, GL_COLOR_MATERIAL},
        {120, GL_POINT},
        {122, GL_FILL},
        {123, GL_SMOOTH},
        {124, GL_FLAT},
        {125, GL_FOG},
        {130, GL_FOG_COLOR},
        {131, GL_LINEAR},
        {133, GL_EXP2},
        {134, GL_INVALID_VALUE},
        {135, 0},
        {200, 0},
        {-1, 0},
    };
    for (const auto &[index, value] : rows) EXPECT_EQ(tzl_gl_state_get_gl_enum(index), value) << index;
}

// The first expectation holds only while nothing else in the process has called tzl_gl_sys_init,
// since the function remembers its first call.
TEST(GlSystemHooks, InitialisationAnswersWhetherItHappenedBefore)
{
    EXPECT_EQ(tzl_gl_sys_init(), 0);
    EXPECT_EQ(tzl_gl_sys_init(), 1);
    EXPECT_EQ(tzl_gl_sys_init(), 1);
    EXPECT_EQ(tzl_gl_configure(), 1);
}

TEST_F(GuiGlGateway, StateCallsSetTheStateTheirIndicesName)
{
    tzl_gl_enable(117);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    tzl_gl_disable(117);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    // An unassigned index is glEnable(0), which GL refuses.
    tzl_gl_enable(40);
    // Index 40 lies in the gap between 28 and 99. Reading the error also clears it, so the check
    // at the end of the test covers just the calls that follow.
    EXPECT_EQ(glGetError(), (GLenum)GL_INVALID_ENUM);

    // Index 19 is read back as GL_FRONT and 26 as GL_SHININESS; the float itself is not looked up.
    tzl_gl_materialf(19, 26, 32.0f);
    GLfloat shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 32.0f);
    const float diffuse[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // 101 is GL_LIGHT1, one past GL_LIGHT0 at 100. The diffuse colour is a good value to read back
    // because GL does not transform it, as it does a light's position.
    tzl_gl_lightfv(101, 24, diffuse);
    GLfloat light[4] = {};
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, light);
    EXPECT_EQ(std::vector<float>(light, light + 4), std::vector<float>(diffuse, diffuse + 4));
    // The light model's value goes through the table too: 1 is GL_TRUE.
    tzl_gl_light_modeli(116, 1);
    GLint two_side = 0;
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &two_side);
    EXPECT_EQ(two_side, GL_TRUE);
    // 18 is GL_FRONT_AND_BACK, and 121 sits between GL_POINT and GL_FILL. GL answers
    // GL_POLYGON_MODE with two values, one for each face, so the array needs two elements.
    tzl_gl_polygon_mode(18, 121);
    GLint modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    tzl_gl_shade_model(124);
    GLint shade = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(shade, GL_FLAT);
    // The fog integer reaches GL as it is.
    tzl_gl_fogi(126, GL_EXP2);
    GLint fog_mode = 0;
    glGetIntegerv(GL_FOG_MODE, &fog_mode);
    EXPECT_EQ(fog_mode, GL_EXP2);
    tzl_gl_matrix_mode(17);
    GLint matrix_mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
    EXPECT_EQ(matrix_mode, GL_PROJECTION);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Index 200 is past the table and gives 0, which as a primitive is GL_POINTS; an out-of-range mode
// therefore draws instead of raising an error.
TEST_F(GuiGlGateway, BeginAboveTheTableDrawsPoints)
{
    // Three vertices of a triangle as points: three pixels, not the area between them.
    const std::vector<bool> lit = lit_pixels([] {
        tzl_gl_immediate_begin(200);
        tzl_gl_immediate_vertex2f(2.5f, 2.5f);
        tzl_gl_immediate_vertex2f(12.5f, 2.5f);
        tzl_gl_immediate_vertex2f(2.5f, 12.5f);
        tzl_gl_immediate_end();
    });
    EXPECT_TRUE(lit[2 * 16 + 2]);
    EXPECT_TRUE(lit[2 * 16 + 12]);
    EXPECT_TRUE(lit[12 * 16 + 2]);
    // The centre of pixel (5, 5) is inside the triangle, since 5.5 + 5.5 = 11 is below the 15 of
    // its slanted edge. It would be lit if the area were filled.
    EXPECT_FALSE(lit[5 * 16 + 5]);
    EXPECT_EQ(std::count(lit.begin(), lit.end(), true), 3);
    // Index 8 is GL_TRIANGLES, which fills it.
    const std::vector<bool> filled = lit_pixels([] {
        tzl_gl_immediate_begin(8);
        tzl_gl_immediate_vertex2f(2.5f, 2.5f);
        tzl_gl_immediate_vertex2f(12.5f, 2.5f);
        tzl_gl_immediate_vertex2f(2.5f, 12.5f);
        tzl_gl_immediate_end();
    });
    // The same pixel that stayed dark with points.
    EXPECT_TRUE(filled[5 * 16 + 5]);
}

TEST_F(GuiGlGateway, UnknownNamesAndNamesWithoutAFunctionAnswerZero)
{
    EXPECT_EQ(gateway("tzl_gl_no_such_function", 1L, 2L), 0);
    EXPECT_EQ(gateway("tzl_gl_cache_new", 1L), 0);
    EXPECT_EQ(gateway("tzl_glchunk_new", (void *)nullptr), 0);
    // The function of a name whose folder this program lacks answers 0 as well.
    EXPECT_EQ(gateway("tzl_gl_context_swap_buffers", (void *)&context_.record), 0);
    // These two names have a function that answers 1, which shows that the zeros above are not
    // what the gateway answers to everything.
    EXPECT_EQ(gateway("tzl_gl_available"), 1);
    EXPECT_EQ(gateway("tzl_gl_configure"), 1);
}

TEST_F(GuiGlGateway, IntegerArgumentsAndResultsPassThrough)
{
    // Compares with the direct call, so the test needs no list of blend modes; the loop starts
    // below zero to include a negative argument.
    for (long index = -1; index <= 11; ++index)
        EXPECT_EQ(gateway("tzl_gl_get_blend_mode", index), tzl_gl_get_blend_mode(index)) << index;
    // The cast makes the template deduce long, as the integer arguments elsewhere are passed; a
    // short takes 2 bytes.
    EXPECT_EQ(gateway("tzl_gl_get_datasize_from_datatype", (long)GL_SHORT), 2);
    // Called directly the function gives GL_LIGHTING for 117, which is not 0, so the answer comes
    // from the gateway not knowing the name.
    EXPECT_EQ(gateway("tzl_gl_state_get_gl_enum", 117L), 0) << "not a gateway name";
    // The result type is a pointer here, and it must be the very record the fixture made current.
    EXPECT_EQ(gateway<tzl_gl_context *>("tzl_gl_get_context"), &context_.record);
    EXPECT_EQ(gateway<const char *>("tzl_gl_get_renderer"), std::string(tzl_gl_get_renderer()));
    EXPECT_EQ(gateway("tzl_gl_is_min_version", 1L, 1L, 0L), 1);
    EXPECT_EQ(gateway("tzl_gl_is_min_version", 99L, 0L, 0L), 0);
}

TEST_F(GuiGlGateway, FloatsAndDoublesReachTheFunctionUntouched)
{
    // The colours are sums of powers of two, exact as floats, so they can be compared for equality
    // after the trip through GL.
    gateway("tzl_gl_colorf", 0.125f, 0.25f, 0.5f, 0.75f);
    EXPECT_EQ(gl_floats(GL_CURRENT_COLOR, 4), (std::vector<float>{0.125f, 0.25f, 0.5f, 0.75f}));
    // The alpha was 0.75 before this call and reads 1.0 after it, because the three-component form
    // sets alpha as well.
    gateway("tzl_gl_immediate_color3f", 0.5f, 0.25f, 1.0f);
    EXPECT_EQ(gl_floats(GL_CURRENT_COLOR, 4), (std::vector<float>{0.5f, 0.25f, 1.0f, 1.0f}));
    const float rgba[4] = {1.0f, 0.5f, 0.0f, 0.25f};
    gateway("tzl_gl_colorfv", rgba);
    EXPECT_EQ(gl_floats(GL_CURRENT_COLOR, 4), std::vector<float>(rgba, rgba + 4));

    // Integers and a float mixed: the float stays in its place.
    gateway("tzl_gl_materialf", 19L, 26L, 64.0f);
    GLfloat shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 64.0f);
    // 127 names the fog density. Here too an integer comes before the float.
    gateway("tzl_gl_fogf", 127L, 0.375f);
    EXPECT_EQ(gl_floats(GL_FOG_DENSITY, 1), (std::vector<float>{0.375f}));

    // Six doubles, against the same call made directly.
    gateway("tzl_gl_matrix_mode", 17L);
    // glOrtho multiplies the current matrix, so both the gateway's run and the direct one must
    // begin from the identity.
    gateway("tzl_gl_load_identity");
    gateway("tzl_gl_ortho", -2.0, 6.0, -1.0, 3.0, 0.5, 10.0);
    const std::vector<float> through = gl_floats(GL_PROJECTION_MATRIX, 16);
    // The matrix mode set through the gateway is still projection, so the direct calls rebuild the
    // same matrix. Both runs do the same arithmetic, which allows exact comparison.
    glLoadIdentity();
    glOrtho(-2.0, 6.0, -1.0, 3.0, 0.5, 10.0);
    EXPECT_EQ(through, gl_floats(GL_PROJECTION_MATRIX, 16));

    gateway("tzl_gl_matrix_mode", 16L);
    gateway("tzl_gl_load_identity");
    // Translate, rotate and scale do not commute; the direct calls below must keep this order to
    // give the same 16 values.
    gateway("tzl_gl_translate", 1.5f, -2.0f, 0.25f);
    gateway("tzl_gl_rotate", 90.0f, 0.0f, 0.0f, 1.0f);
    gateway("tzl_gl_scale", 2.0f, 3.0f, 4.0f);
    float matrix[16] = {};
    // The array is filled through the pointer and compared later, so it must be read before the
    // glLoadIdentity that starts the direct run.
    gateway("tzl_gl_get_modelview_matrix", matrix);
    glLoadIdentity();
    glTranslatef(1.5f, -2.0f, 0.25f);
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    glScalef(2.0f, 3.0f, 4.0f);
    EXPECT_EQ(std::vector<float>(matrix, matrix + 16), gl_floats(GL_MODELVIEW_MATRIX, 16));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Index 2 is GL_POINTS, so each vertex lights one pixel: (9.5, 4.5) gives pixel (9, 4) and (3.5,
// 11.5) gives pixel (3, 11). Swapped or damaged coordinates would light others.
TEST_F(GuiGlGateway, AVertexThroughTheGatewayIsTheVertexDrawnDirectly)
{
    const std::vector<bool> through = lit_pixels([] {
        gateway("tzl_gl_immediate_begin", 2L);
        gateway("tzl_gl_immediate_vertex3f", 9.5f, 4.5f, 0.25f);
        gateway("tzl_gl_immediate_vertex2f", 3.5f, 11.5f);
        gateway("tzl_gl_immediate_end");
    });
    const std::vector<bool> direct = lit_pixels([] {
        tzl_gl_immediate_begin(2);
        tzl_gl_immediate_vertex3f(9.5f, 4.5f, 0.25f);
        tzl_gl_immediate_vertex2f(3.5f, 11.5f);
        tzl_gl_immediate_end();
    });
    EXPECT_TRUE(through[4 * 16 + 9]);
    EXPECT_TRUE(through[11 * 16 + 3]);
    EXPECT_EQ(std::count(through.begin(), through.end(), true), 2);
    // Compares all 256 pixels, so a stray pixel in either image fails too.
    EXPECT_EQ(through, direct);
}
