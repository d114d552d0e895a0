// The GLSL back end on Mesa under the private X server: descriptions compile and link,
// uniforms arrive clamped and read back with glGetUniformfv, a fragment-only
// description links, failures post their logs and empty the shader, source dumps show
// the sampler macros where they go, and vertex arrays enabled for a drawable are all
// disabled again at unbind, and a drawable naming the shader binds it for itself.
#include <GL/gl.h>

#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "bundles/orvane/ob3d/tests/orvane_ob3d_test_drawable.h"
#include "orvane_shader_test_support.h"
#include "tzl_ob3d_draw.h"
#include "tzl_glprocs.h"
#include "tzl_ob3d.h"

using namespace shadertest;

namespace {

// Runs the GLSL back end on a real context and asks GL itself what arrived. Reading a description
// only stores it: the first bind compiles, links and fills the uniforms, later binds reuse
// built_program, and unbind turns the vertex arrays off again. Failures are followed through the
// return code, the posted log and the emptied shader. Two tests bring in a drawable, one passed to
// the bind as an argument and one that names the shader and binds it through the draw preamble.
// The primitive name test at the end needs no context.
tzl_gl_proctable *gl()
{
    return _tzl_gl_get_proctable();
}

// Each parameter covers one path: scale has a default outside its range, rot asks to be
// transposed, weights gives three numbers to a float array, count is an integer, and unused is
// bound to fp but declared in neither program.
const char *kUniforms = R"(<tazzleshader name="u">
  <param name="scale" type="vec2" default="2 -3" min="0 0" max="1 1"/>
  <param name="rot" type="mat3" transform="TRANSPOSE" default="1 2 3 4 5 6 7 8 9"/>
  <param name="weights" type="float" default="0.5 1.5 2.5"/>
  <param name="count" type="int" default="3"/>
  <param name="unused" type="float" default="1"/>
  <language name="glsl" version="1.2">
    <bind param="scale" program="fp"/>
    <bind param="rot" program="vp"/>
    <bind param="weights" program="fp"/>
    <bind param="count" program="fp"/>
    <bind param="unused" program="fp"/>
    <program name="vp" type="vertex"><![CDATA[
uniform mat3 rot;
void main() { gl_Position = vec4(rot * gl_Vertex.xyz, 1.0); }
]]></program>
    <program name="fp" type="fragment"><![CDATA[
#version 120
uniform vec2 scale;
uniform float weights[3];
uniform int count;
void main() { gl_FragColor = vec4(scale, weights[0] + weights[1] + weights[2], float(count)); }
]]></program>
  </language>
</tazzleshader>)";

// Reads a uniform back from the linked program, n floats at a time. A missing name is a non-fatal
// failure, because googletest's fatal assertions cannot be used in a function that returns a
// value; the query is then skipped and the -99 filling comes back, which matches no expected
// value.
std::vector<float> uniform(tzl_gl_shader *x, const char *name, size_t n)
{
    std::vector<float> out(n, -99.0f);
    const GLhandleARB program = static_cast<GLhandleARB>(x->built_program);
    const GLint loc = gl()->GetUniformLocationARB(program, name);
    EXPECT_GE(loc, 0) << name;
    if (loc >= 0) gl()->GetUniformfvARB(program, loc, out.data());
    return out;
}

struct GuiGlsl : ::testing::Test {
    RootContext root;
    void SetUp() override { ASSERT_NE(root.ctx, nullptr); }
};

TEST_F(GuiGlsl, UniformsArriveClampedAndTransposed)
{
    Shader s;
    ASSERT_EQ(s.read(kUniforms), 0);
    ASSERT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), 0);
    EXPECT_NE(s.x->built_program, 0);
    // The default 2 -3 is held to the range 0 to 1 in each component: 2 becomes 1 and -3 becomes
    // 0.
    EXPECT_EQ(uniform(s.x, "scale", 2), (std::vector<float>{1, 0}));
    // GL returns a matrix column by column. The first column is 1 4 7, so the rows the shader sees
    // are the default's 1 2 3, 4 5 6 and 7 8 9.
    EXPECT_EQ(uniform(s.x, "rot", 9), (std::vector<float>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
    // Array elements are looked up one by one by name; weights[2] must give 0.5 + 2 = 2.5.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(uniform(s.x, ("weights[" + std::to_string(i) + "]").c_str(), 1),
                  std::vector<float>{0.5f + i});
    EXPECT_EQ(uniform(s.x, "count", 1), std::vector<float>{3});
    EXPECT_EQ(s.get("unused")->location, -1);  // not in the linked program
    // A change reaches GL at the next bind; the built program stays.
    const long built = s.x->built_program;
    // Set while the program is already built. Both numbers lie inside the range, so clamping
    // leaves them as they are.
    s.param({sym("scale"), num(0.25), num(0.5)});
    ASSERT_EQ(tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr), 0);
    ASSERT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), 0);
    // The same handle after a second bind shows that a changed value does not cause a new link.
    EXPECT_EQ(s.x->built_program, built);
    EXPECT_EQ(uniform(s.x, "scale", 2), (std::vector<float>{0.25, 0.5}));
    tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr);
    // A new description drops the old program first.
    ASSERT_EQ(s.read(kUniforms), 0);
    // The handle stays 0 until the next bind builds again.
    EXPECT_EQ(s.x->built_program, 0);
}

TEST_F(GuiGlsl, MissingUniformsReportedOnlyWhenAsked)
{
    Shader s;
    ASSERT_EQ(s.read(kUniforms), 0);
    // Must be set before the first bind, since that is where the uniforms are looked up and the
    // missing ones reported.
    s.x->verbose_warning = 1;
    ConsoleCapture cap;
    ASSERT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), 0);
    // Exactly one report is wanted for the uniform that the linked program lacks. The second name
    // is not in the description, so it must not be reported even with warnings on.
    EXPECT_EQ(countOf(cap.texts(), "tzl.gl.shader: unable to bind GLSL uniform param: 'unused'"), 1);
    EXPECT_FALSE(has(cap.texts(), "tzl.gl.shader: unable to bind GLSL uniform param: 'intel_texdim0'"));
    tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr);
}

TEST_F(GuiGlsl, AFragmentOnlyDescriptionLinks)
{
    Shader s;
    ASSERT_EQ(s.read(R"(<tazzleshader><param name="c" type="vec4" default="0.25"/>
        <language name="glsl" version="1.2"><bind param="c" program="fp"/>
        <program name="fp" type="fragment"><![CDATA[uniform vec4 c; void main(){gl_FragColor=c;}]]></program>
        </language></tazzleshader>)"),
              0);
    ConsoleCapture cap;
    ASSERT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), 0);
    // Leaving out the vertex program is a normal case, so the bind must not post a single line
    // about it.
    EXPECT_TRUE(cap.texts().empty());
    // One default number for a vec4 is spread over its four components.
    EXPECT_EQ(uniform(s.x, "c", 4), (std::vector<float>{0.25, 0.25, 0.25, 0.25}));
    tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr);
}

TEST_F(GuiGlsl, ACompileFailurePostsTheLogAndEmptiesTheShader)
{
    Shader s;
    ASSERT_EQ(s.read(R"(<tazzleshader><language name="glsl" version="1.2">
        <program name="fp" type="fragment"><![CDATA[void main(){ this is not glsl }]]></program>
        </language></tazzleshader>)"),
              0);
    ConsoleCapture cap;
    EXPECT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), TZL_SHADER_EROR);
    const auto texts = cap.texts();
    // The least a failure can post is four lines: the start line, one line of log, the end line
    // and the closing message.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts.front(), "-- START GLSL INFO LOG: fp --");
    EXPECT_TRUE(has(texts, "-- END GLSL INFO LOG: fp --"));
    EXPECT_EQ(texts.back(), "tzl.gl.shader: GLSL program failed to compile.");
    EXPECT_EQ(s.x->backend, nullptr);
    // The failed build emptied the shader, so a second bind has nothing to compile and returns a
    // different code from the first.
    EXPECT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), TZL_SHADER_MSTP);
}

TEST_F(GuiGlsl, ALinkFailurePostsTheLogLabelledWithTheFile)
{
    Shader s;
    // helper is declared and called but never defined. GLSL allows that in a single compiled
    // shader, so the fault shows only at the link, which has its own return code.
    ASSERT_EQ(s.read(R"(<tazzleshader><language name="glsl" version="1.2">
        <program name="vp" type="vertex"><![CDATA[varying vec4 only_here; void helper();
            void main(){ helper(); gl_Position = gl_Vertex; }]]></program>
        </language></tazzleshader>)"),
              0);
    ConsoleCapture cap;
    EXPECT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), TZL_SHADER_INOB);
    // The link log carries the file label where the compile log carries the program name; this
    // description came from a string, so the label is <null>.
    EXPECT_TRUE(has(cap.texts(), "-- START GLSL INFO LOG: <null> --"));
    EXPECT_EQ(s.x->built_program, 0);
}

// The lines a dump posts between its framing lines.
std::vector<std::string> dumped(tzl_gl_shader *x, const char *what)
{
    // Capturing starts before the call and everything posted is returned, the START and END lines
    // included, so callers can index from a START line.
    ConsoleCapture cap;
    atom a = sym(what);
    EXPECT_EQ(tzl_gl_shader_dump(x, nullptr, 1, &a), 0);
    return cap.texts();
}

TEST_F(GuiGlsl, SourceDumpsShowTheSamplerMacros)
{
    Shader s;
    ASSERT_EQ(s.read(R"(<tazzleshader><language name="glsl" version="1.2">
        <program name="vp" type="vertex"><![CDATA[void main(){ gl_Position = ftransform(); }]]></program>
        <program name="fp" type="fragment"><![CDATA[#version 120
#extension GL_ARB_texture_rectangle : enable
uniform samplerTzl0 tex;
void main(){ gl_FragColor = textureTzl0(tex, gl_TexCoord[0].st); }]]></program>
        </language></tazzleshader>)"),
              0);
    // Before a build the stored text is posted.
    auto before = dumped(s.x, "source");
    EXPECT_EQ(before.front(), "-- START SOURCE CODE: glsl : vp -> <null> --");
    ASSERT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), 0);
    const auto texts = dumped(s.x, "source");
    const auto start = std::find(texts.begin(), texts.end(), "-- START SOURCE CODE: glsl : fp -> <null> --");
    ASSERT_NE(start, texts.end());
    // After the build the fp block has 70 lines: START, the two directives, 32 pairs of macros,
    // the two remaining source lines and END.
    ASSERT_GE(texts.end() - start, 70);
    EXPECT_EQ(start[1], "#version 120");
    EXPECT_EQ(start[2], "#extension GL_ARB_texture_rectangle : enable");
    // GLSL wants #version ahead of everything else, so the macros go in after the directives
    // instead of at the top. The pair for texture n sits at 3 + 2n and 4 + 2n, which puts
    // textureTzl31 at 66.
    EXPECT_EQ(start[3], "#define samplerTzl0 sampler2DRect");
    EXPECT_EQ(start[4], "#define textureTzl0 texture2DRect");
    EXPECT_EQ(start[66], "#define textureTzl31 texture2DRect");
    EXPECT_EQ(start[67], "uniform samplerTzl0 tex;");
    // One line comes back per slot, in slot order, with the empty slot between vertex and
    // fragment.
    EXPECT_EQ(
        dumped(s.x, "assembly"),
        (std::vector<std::string>{"tzl.gl.shader: program has no assembly code: glsl : vp -> <null>",
                                  "tzl.gl.shader: program has no assembly code: glsl : <none> -> <none>",
                                  "tzl.gl.shader: program has no assembly code: glsl : fp -> <null>"}));
    atom none;
    EXPECT_EQ(tzl_gl_shader_dump(s.x, nullptr, 0, &none), TZL_SHADER_MSTP);
    tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr);
}

// A drawable of the tests' own that answers "get_cache" with one array.
struct Drawable {
    // The object header is the first member, so a pointer to the struct also serves as an object
    // pointer.
    object ob;
};
t_tzl_class *g_drawable_class = nullptr;
float g_positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
// Describes g_positions: 3 components of 4 bytes make the stride of 12, and 3 vertices of 3
// components make 9 values. It has static storage because getCache hands out its address and the
// array is used after that call returns.
struct Cache {
    void *data;
    long type, components, stride, vertex_count, value_count;
} g_cache = {g_positions, GL_FLOAT, 3, 12, 3, 9};
// Allocates from g_drawable_class, so the class must have been created before an object is asked
// for by name.
void *drawableNew()
{
    return tzl_object_alloc(g_drawable_class);
}
// Answers for POSITION alone and gives null for other states. The object is ignored, so all
// instances share the one array.
void *getCache(Drawable *, symbol *state)
{
    return state == gensym("POSITION") ? &g_cache : nullptr;
}

TEST_F(GuiGlsl, UnbindDisablesEveryArrayItEnabled)
{
    // The pointer is kept for the life of the process, so running the test again does not register
    // the class twice.
    if (!g_drawable_class) {
        g_drawable_class = tzl_class_new("shader_test_drawable", reinterpret_cast<method>(drawableNew),
                                         nullptr, (long)sizeof(Drawable), (long)TZL_NEW_POINTERS, 0L);
        tzl_class_addmethod(g_drawable_class, reinterpret_cast<method>(getCache), "get_cache",
                            (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_register(g_drawable_class);
    }
    void *drawable = tzl_object_new(gensym("shader_test_drawable"));
    ASSERT_NE(drawable, nullptr);
    Shader s;
    ASSERT_EQ(s.read(R"(<tazzleshader><param name="pos" type="vec3" state="POSITION"/>
        <language name="glsl" version="1.2"><bind param="pos" program="vp"/>
        <program name="vp" type="vertex"><![CDATA[attribute vec3 pos;
            void main(){ gl_Position = vec4(pos, 1.0); }]]></program>
        <program name="fp" type="fragment"><![CDATA[void main(){ gl_FragColor = vec4(1.0); }]]></program>
        </language></tazzleshader>)"),
              0);
    // State-bound parameters are filled inside a scene graph.
    object graph{};
    symbol *slot = gensym("tzl_r3nd3r_shader_glsl_test");
    slot->thing = &graph;
    static_cast<t_ob3d *>(s.x->ob3d)->render_sym = slot;
    atom d;
    atom_setobj(&d, drawable);
    // The drawable goes in as the bind's argument. Because pos is bound to the POSITION state, its
    // array comes from the drawable's get_cache.
    ASSERT_EQ(tzl_gl_shader_bind(s.x, nullptr, 1, &d), 0);
    const long loc = s.get("pos")->location;
    ASSERT_GE(loc, 0);
    EXPECT_EQ(loc, 0);  // the only attribute: the linker gives it 0
    GLint enabled = 0;
    // enabled is 0 before this query and 1 before the next one, so neither check can pass on a
    // value GL never wrote.
    gl()->GetVertexAttribivARB(static_cast<GLuint>(loc), GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
    EXPECT_EQ(enabled, 1);
    ASSERT_EQ(tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr), 0);
    gl()->GetVertexAttribivARB(static_cast<GLuint>(loc), GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &enabled);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(s.x->bound, nullptr);
    // A bind without arguments keeps no drawable after an unbind.
    ASSERT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), 0);
    EXPECT_EQ(s.x->bound, nullptr);
    tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr);
    // graph is a local variable, so the symbol must stop pointing at it before the test returns.
    slot->thing = nullptr;
    tzl_object_free(drawable);
}

// A drawable whose "shader" names the shader binds it for itself: the shader knows it as
// the bound drawable and sets its texture count.
TEST_F(GuiGlsl, ADrawableNamingTheShaderBindsItForItself)
{
    ASSERT_EQ(tzl_gl_shader_init(), 0);
    Shader s;
    ASSERT_EQ(s.read(kUniforms), 0);
    // Registration gives the shader a name by which the drawable's "shader" attribute can find it.
    ASSERT_NE(tzl_object_register(s.x, gensym("shader_glsl_named")), nullptr);
    tzl_gl_texture *texture = tzl_gl_texture_new(gensym(""));
    ASSERT_NE(tzl_object_register(texture, gensym("shader_glsl_named_tex")), nullptr);
    // Put straight into slot 0, so the shader has one texture when the preamble runs; that is the
    // count expected on the drawable until unbind sets it back to 0.
    s.x->textures[0] = texture;
    ob3d_test::Drawable d;
    d.set("shader", {sym("shader_glsl_named")});
    // The shader is not bound by hand here: the preamble alone must do it and leave the drawable
    // in bound.
    ASSERT_EQ(ob3d_draw_preamble(d.r()), 0);
    EXPECT_EQ(s.x->bound, static_cast<void *>(d.x));
    EXPECT_EQ(tzl_attr_getlong(d.x, gensym("texturecount")), 1);
    ASSERT_EQ(tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr), 0);
    EXPECT_EQ(tzl_attr_getlong(d.x, gensym("texturecount")), 0);
    // The shader outlives the texture here, so its slot is cleared before the texture is freed.
    s.x->textures[0] = nullptr;
    tzl_object_free(texture);
}

TEST(GlslNames, GeometryPrimitives)
{
    // The last row is an unknown name and gives 0, the same as "points", as does a null symbol
    // below. A caller cannot tell a misspelt name from points by the result.
    const struct {
        const char *name;
        long value;
    } cases[] = {{"points", 0},
                 {"lines", 1},
                 {"line_strip", 3},
                 {"triangles", 4},
                 {"triangle_strip", 5},
                 {"lines_adjacency", 10},
                 {"line_strip_adjacency", 11},
                 {"triangles_adjacency", 12},
                 {"triangle_strip_adjacency", 13},
                 {"trianglez", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(tzl_gl_shader_geometry_program_enum_for_symbol(gensym(c.name)), c.value);
    EXPECT_EQ(tzl_gl_shader_geometry_program_enum_for_symbol(nullptr), 0);
}

}  // namespace
