// The GL command set as GL sees it right after each command, with the sketch's context
// current: the enumeration tables (names and integer codes), the defaults of missing
// arguments, supersampling and the drawing state's three matrix stacks.
#include <GL/gl.h>

#include <array>
#include <cmath>

#include "sketch_test_support.h"

namespace {

using namespace sketchtest;

// Sends commands to a sketch and then asks GL itself what they left behind; only the last test
// looks at a pixel. One table pairs messages with a reader and the values it should give, and the
// other tests follow colours, matrices and a bound texture. A read works on whichever context is
// current, so it has to come before another sketch gets a message. Buffers are prefilled with -1,
// which shows up when GL refuses a query. The buffer here has exactly n entries, so n must cover
// all the values GL writes for that name.
std::vector<GLint> ints(GLenum what, int n)
{
    std::vector<GLint> v((size_t)n, -1);
    glGetIntegerv(what, v.data());
    return v;
}

// GL gets room for 16 values, as many as a matrix writes, whatever n is; the result is cut to n
// afterwards.
std::vector<float> floats(GLenum what, int n)
{
    std::vector<float> v(16, -1);
    glGetFloatv(what, v.data());
    v.resize((size_t)n);
    return v;
}

std::vector<GLint> pair_of(GLenum a, GLenum b)
{
    return {ints(a, 1)[0], ints(b, 1)[0]};
}

// One row of the table: the messages are sent in order to a new sketch, then read fetches the
// state to compare with expected.
struct Query {
    const char *name;
    std::vector<std::pair<const char *, std::string>> messages;
    std::vector<GLint> (*read)();
    std::vector<GLint> expected;
};

std::vector<GLint> blend()
{
    return pair_of(GL_BLEND_SRC, GL_BLEND_DST);
}
// glIsEnabled gives 1 or 0, which the rows write as integers.
std::vector<GLint> depth_test()
{
    return {glIsEnabled(GL_DEPTH_TEST)};
}
std::vector<GLint> cull_face()
{
    return ints(GL_CULL_FACE_MODE, 1);
}
// GL reports two modes, front before back, so a row can tell that only one face was changed.
std::vector<GLint> polygon_mode()
{
    return ints(GL_POLYGON_MODE, 2);
}
std::vector<GLint> shade()
{
    return ints(GL_SHADE_MODEL, 1);
}
std::vector<GLint> logic()
{
    return ints(GL_LOGIC_OP_MODE, 1);
}
std::vector<GLint> perspective_hint()
{
    return ints(GL_PERSPECTIVE_CORRECTION_HINT, 1);
}
std::vector<GLint> light3()
{
    return {glIsEnabled(GL_LIGHT3)};
}
std::vector<GLint> clip2()
{
    return {glIsEnabled(GL_CLIP_PLANE2)};
}
std::vector<GLint> line_width()
{
    return {(GLint)floats(GL_LINE_WIDTH, 1)[0]};
}
std::vector<GLint> point_size()
{
    return {(GLint)floats(GL_POINT_SIZE, 1)[0]};
}
std::vector<GLint> viewport()
{
    return ints(GL_VIEWPORT, 4);
}
// The row expects a scissor size of 10 to stay 10, whereas the viewport's 10 becomes 20 under
// supersampling.
std::vector<GLint> scissor()
{
    return ints(GL_SCISSOR_BOX, 4);
}
std::vector<GLint> stipple()
{
    return pair_of(GL_LINE_STIPPLE_REPEAT, GL_LINE_STIPPLE_PATTERN);
}
std::vector<GLint> color_material()
{
    return pair_of(GL_COLOR_MATERIAL_FACE, GL_COLOR_MATERIAL_PARAMETER);
}
std::vector<GLint> tex_env()
{
    GLint v = -1;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
    return {v};
}
// Reads the T coordinate only, which the rows address both by the code 1 and by the name t.
std::vector<GLint> tex_gen_t()
{
    GLint v = -1;
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &v);
    return {v};
}
std::vector<GLint> fog()
{
    return ints(GL_FOG_MODE, 1);
}
// GL holds on to an error until it is asked for, so one call after the last message also reports
// an error raised by an earlier one.
std::vector<GLint> error_left()
{
    return {(GLint)glGetError()};
}

// Several rows that test a fallback first set a different value, since the fallback may equal GL's
// own default and would then prove nothing. After the polygon mode codes 3 1 both faces are lines;
// back without a mode then turns only the back face to fill, which reads as line, fill.
TEST(GuiSketchGl, CommandsSetTheGlStateByTheirTables)
{
    const Query queries[] = {
        {"blend default", {{"glblendfunc", ""}}, blend, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
        {"blend one alone", {{"glblendfunc", "one"}}, blend, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
        {"blend codes, 11 out of range", {{"glblendfunc", "1 11"}}, blend, {GL_ONE, GL_ZERO}},
        {"blend names",
         {{"glblendfunc", "dst_color src_alpha_saturate"}},
         blend,
         {GL_DST_COLOR, GL_SRC_ALPHA_SATURATE}},
        {"blend unknown name", {{"glblendfunc", "bogus one"}}, blend, {GL_ZERO, GL_ONE}},
        {"enable depth test", {{"glenable", "depth_test"}}, depth_test, {1}},
        {"disable depth test", {{"glenable", "depth_test"}, {"gldisable", "depth_test"}}, depth_test, {0}},
        {"enable by number does nothing", {{"glenable", "13"}}, depth_test, {0}},
        {"enable unknown name does nothing", {{"glenable", "bogus"}}, depth_test, {0}},
        {"enable light3", {{"glenable", "light3"}}, light3, {1}},
        {"enable clip_plane2", {{"glenable", "clip_plane2"}}, clip2, {1}},
        {"cull face code 2", {{"glcullface", "2"}}, cull_face, {GL_FRONT}},
        {"cull face name", {{"glcullface", "front_and_back"}}, cull_face, {GL_FRONT_AND_BACK}},
        {"cull face unknown", {{"glcullface", "front"}, {"glcullface", "sideways"}}, cull_face, {GL_BACK}},
        {"polygon mode face front line", {{"glpolygonmode", "front line"}}, polygon_mode, {GL_LINE, GL_FILL}},
        {"polygon mode codes", {{"glpolygonmode", "3 2"}}, polygon_mode, {GL_POINT, GL_POINT}},
        {"polygon mode missing mode",
         {{"glpolygonmode", "3 1"}, {"glpolygonmode", "back"}},
         polygon_mode,
         {GL_LINE, GL_FILL}},
        {"shade model missing", {{"glshademodel", ""}}, shade, {GL_FLAT}},
        {"shade model smooth", {{"glshademodel", "flat"}, {"glshademodel", "smooth"}}, shade, {GL_SMOOTH}},
        {"shade model code", {{"glshademodel", "7"}}, shade, {GL_SMOOTH}},
        {"logic op", {{"gllogicop", "and_inverse"}}, logic, {GL_AND_REVERSE}},
        {"logic op unknown", {{"gllogicop", "xor"}, {"gllogicop", "nothing"}}, logic, {GL_COPY}},
        {"hint nicest", {{"glhint", "perspective_correction nicest"}}, perspective_hint, {GL_NICEST}},
        {"hint missing mode",
         {{"glhint", "perspective_correction nicest"}, {"glhint", "perspective_correction"}},
         perspective_hint,
         {GL_FASTEST}},
        {"line width doubled", {{"gllinewidth", "3"}}, line_width, {6}},
        {"point size doubled", {{"glpointsize", "2"}}, point_size, {4}},
        {"viewport doubled", {{"glviewport", "0 0 10 10"}}, viewport, {0, 0, 20, 20}},
        {"scissor unchanged", {{"glscissor", "0 0 10 10"}}, scissor, {0, 0, 10, 10}},
        {"line stipple defaults", {{"gllinestipple", ""}}, stipple, {1, 240}},
        {"line stipple", {{"gllinestipple", "3 65535"}}, stipple, {3, 65535}},
        {"colour material defaults",
         {{"glcolormaterial", ""}},
         color_material,
         {GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE}},
        {"colour material", {{"glcolormaterial", "front emission"}}, color_material, {GL_FRONT, GL_EMISSION}},
        {"texture environment", {{"gltexenv", "mode decal"}}, tex_env, {GL_DECAL}},
        {"texture environment unknown",
         {{"gltexenv", "mode decal"}, {"gltexenv", "mode odd"}},
         tex_env,
         {GL_MODULATE}},
        {"texture generation by codes", {{"gltexgen", "1 0 2"}}, tex_gen_t, {GL_SPHERE_MAP}},
        {"texture generation by names",
         {{"gltexgen", "t texture_gen_mode eye_linear"}},
         tex_gen_t,
         {GL_EYE_LINEAR}},
        {"fog", {{"glfog", "exp2 0.5"}}, fog, {GL_EXP2}},
        {"fog unknown mode", {{"glfog", "exp 1"}, {"glfog", "thick 1"}}, fog, {GL_LINEAR}},
        {"enumerants GL rejects leave no error",
         {{"glhint", "bogus nicest"},
          {"gltexparameter", "bogus linear"},
          {"gltexgen", "9"},
          {"glfog", "exp -1"},
          {"glviewport", "0 0 -1 -1"},
          {"glpopmatrix", ""},
          {"glpopmatrix", ""},
          {"glfrustum", "0 0 0 0 0 0"}},
         error_left,
         {GL_NO_ERROR}},
    };
    for (const Query &q : queries) {
        // Each row gets its own context, so that state set by one row can't satisfy the next.
        Sketch s("32 32 1");
        ASSERT_NE(s.x, nullptr) << q.name;
        for (const auto &m : q.messages) send(s, m.first, m.second);
        EXPECT_EQ(q.read(), q.expected) << q.name;
    }
}

// glcolor reaches the current colour and the material of both faces, while glclearcolor reaches
// the clear colour and the current colour but leaves the material alone.
TEST(GuiSketchGl, ColoursSetTheCurrentColourAndTheMaterial)
{
    Sketch s("32 32 1");
    ASSERT_NE(s.x, nullptr);
    send(s, "glcolor", "1 0 0");
    EXPECT_EQ(floats(GL_CURRENT_COLOR, 4), (std::vector<float>{1, 0, 0, 1}));
    std::vector<float> diffuse(4), ambient(4);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
    glGetMaterialfv(GL_BACK, GL_AMBIENT, ambient.data());
    EXPECT_EQ(diffuse, (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(ambient, (std::vector<float>{1, 0, 0, 1}));
    send(s, "glclearcolor", "0 0 1");
    EXPECT_EQ(floats(GL_CURRENT_COLOR, 4), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(floats(GL_COLOR_CLEAR_VALUE, 4), (std::vector<float>{0, 0, 1, 1}));
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
    EXPECT_EQ(diffuse, (std::vector<float>{1, 0, 0, 1}));
    // The sketch's colour stays red: the default mode puts it back as the current colour.
    send(s, "default2d");
    EXPECT_EQ(floats(GL_CURRENT_COLOR, 4), (std::vector<float>{1, 0, 0, 1}));
}

// In GL's column order: entries 0, 5 and 10 are the scales, 12 to 14 the translation.
std::vector<float> identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The stacks keep their contents across mode changes and a switch to another sketch: the modelview
// scaled early on is compared again near the end, after texture and projection commands.
TEST(GuiSketchGl, MatricesGoThroughThreeStacksOfTheDrawingState)
{
    Sketch s("32 32 1");
    ASSERT_NE(s.x, nullptr);
    // The starting view need not be the identity, so later values are compared with this copy.
    const std::vector<float> view = floats(GL_MODELVIEW_MATRIX, 16);
    send(s, "glpushmatrix");
    send(s, "gltranslate", "1 0 0");
    EXPECT_FLOAT_EQ(floats(GL_MODELVIEW_MATRIX, 16)[12], view[12] + 1);
    send(s, "glpopmatrix");
    EXPECT_EQ(floats(GL_MODELVIEW_MATRIX, 16), view);
    // Popping the bottom matrix keeps it.
    send(s, "glpopmatrix");
    send(s, "glpopmatrix");
    EXPECT_EQ(floats(GL_MODELVIEW_MATRIX, 16), view);
    send(s, "glloadidentity");
    send(s, "glscale", "2");
    std::vector<float> scaled = identity();
    scaled[0] = 2;
    // glscale with one number leaves y and z at 0, not at 1 or at a copy of x.
    scaled[5] = scaled[10] = 0;
    EXPECT_EQ(floats(GL_MODELVIEW_MATRIX, 16), scaled);
    // The texture stack by its code.
    send(s, "glmatrixmode", "2");
    send(s, "gltranslate", "0.5 0 0");
    EXPECT_FLOAT_EQ(floats(GL_TEXTURE_MATRIX, 16)[12], 0.5f);
    send(s, "glloadidentity");
    EXPECT_EQ(floats(GL_TEXTURE_MATRIX, 16), identity());
    // One unit a nominal pixel, with or without supersampling.
    send(s, "glmatrixmode", "projection");
    send(s, "glloadidentity");
    send(s, "gluortho2d", "0 32 0 32");
    const std::vector<float> p = floats(GL_PROJECTION_MATRIX, 16);
    // An orthographic projection over 0 to 32 scales by 2 / 32 and shifts by -1. The -2 / 101 in
    // entry 10 corresponds to a depth range of 101.
    EXPECT_FLOAT_EQ(p[0], 2.f / 32);
    EXPECT_FLOAT_EQ(p[5], 2.f / 32);
    EXPECT_FLOAT_EQ(p[10], -2.f / 101);
    EXPECT_FLOAT_EQ(p[12], -1);
    // glloadmatrix: a missing number keeps the identity's value.
    send(s, "glloadmatrix", "3");
    std::vector<float> loaded = identity();
    loaded[0] = 3;
    EXPECT_EQ(floats(GL_PROJECTION_MATRIX, 16), loaded);
    // Making another sketch current and back loads all three again.
    Sketch other("32 32");
    ASSERT_NE(other.x, nullptr);
    send(other, "glloadidentity");
    // The mode of s is still projection, so this replaces the matrix whose first entry was 3; the
    // modelview stays as it was scaled.
    send(s, "glloadidentity");
    EXPECT_EQ(floats(GL_PROJECTION_MATRIX, 16), identity());
    EXPECT_EQ(floats(GL_MODELVIEW_MATRIX, 16), scaled);
    // Degenerate projections change nothing and leave finite matrices.
    send(s, "gluperspective", "60 0 1 1");
    send(s, "glortho", "0 0 0 0 0 0");
    // Equal near and far planes, an aspect of 0 and empty ranges all divide by zero in the usual
    // formulas, which would show here as infinities or NaN.
    for (float v : floats(GL_PROJECTION_MATRIX, 16)) EXPECT_TRUE(std::isfinite(v));
    send(s, "glrotate", "90 0 0 0");
    for (float v : floats(GL_PROJECTION_MATRIX, 16)) EXPECT_TRUE(std::isfinite(v));
}

// Draws a square over the whole surface with a green image bound and reads the centre pixel, in
// blue, green, red order.
TEST(GuiSketchGl, BindingAnImageTexturesLaterDrawing)
{
    Sketch s("32 32 1");
    ASSERT_NE(s.x, nullptr);
    object_method(s, S("nofsaa"), (void *)1);
    atom side;
    atom_setlong(&side, 8);
    auto *image = static_cast<object *>(object_new_typed(S("nobox"), S("sketch_image"), 1, &side));
    ASSERT_NE(image, nullptr);
    send(image, "clear", "0 1 0 1");
    // A wrong object does nothing.
    atom wrong;
    // A sketch is not a sketch_image, so the binding stays 0.
    atom_setobj(&wrong, s.x);
    object_method_typed(s, S("glbindtexture"), 1, &wrong, nullptr);
    EXPECT_EQ(ints(GL_TEXTURE_BINDING_2D, 1)[0], 0);
    atom a;
    atom_setobj(&a, image);
    object_method_typed(s, S("glbindtexture"), 1, &a, nullptr);
    // The texture modulates the current colour.
    send(s, "glcolor", "1 1 1");
    // White leaves the texture's colour unchanged in the product. The coordinates run from 0 to 8,
    // the side given to the image.
    send(s, "glbegin", "quads");
    send(s, "gltexcoord", "0 0");
    send(s, "glvertex", "-1 -1");
    send(s, "gltexcoord", "8 0");
    send(s, "glvertex", "1 -1");
    send(s, "gltexcoord", "8 8");
    send(s, "glvertex", "1 1");
    send(s, "gltexcoord", "0 8");
    send(s, "glvertex", "-1 1");
    send(s, "glend");
    Picture p = surface_of(s);
    const Bytes c = p.at(16, 16);
    EXPECT_GT(c[1], 200) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_LT(c[2], 50);
    keep_picture(p, "sketch_bound_image");
    object_free(image);
}

}  // namespace
