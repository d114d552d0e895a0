// The paths the software renderer lacks, through an entry table that records its NV
// program calls and the geometry-program settings (and answers no error): NV programs
// compile, bind and fill their registers next to an ARB program, and a GLSL geometry
// program hands its settings to the program it links into, again at once after a
// "program_param".
#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>

#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "orvane_shader_test_support.h"
#include "tzl_glprocs.h"
#include "tzl_ob3d.h"

using namespace shadertest;

namespace {

// Global because GL entry points are plain functions with no place for a context pointer. SetUp
// empties it, and a test may empty it again to look at later calls alone.
std::vector<std::string> g_calls;

// Declared apart from the definition because GCC takes an attribute after the parameter list only
// on a declaration. It lets the compiler check the arguments against the format.
void record(const char *format, ...) __attribute__((format(printf, 1, 2)));
void record(const char *format, ...)
{
    // Longer lines are cut at 255 characters and not overrun, since vsnprintf gets the buffer
    // size.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_calls.push_back(line);
}

// Hands out names from 70 up, so the tests can expect exact numbers. Each call starts at 70 again:
// two calls for one name each would return the same name.
void APIENTRY genProgramsNV(GLsizei n, GLuint *names)
{
    for (GLsizei i = 0; i < n; ++i) names[i] = 70 + i;
    record("GenProgramsNV %d", n);
}
void APIENTRY bindProgramNV(GLenum target, GLuint name)
{
    record("BindProgramNV %x %u", target, name);
}
// Records the length and not the text, which is enough to see that the whole source was passed.
void APIENTRY loadProgramNV(GLenum target, GLuint name, GLsizei length, const GLubyte *)
{
    record("LoadProgramNV %x %u %d", target, name, length);
}
// Reads the first name without looking at n, so it needs a call with at least one name.
void APIENTRY deleteProgramsNV(GLsizei n, const GLuint *names)
{
    record("DeleteProgramsNV %d %u", n, names[0]);
}
void APIENTRY programParameter4fvNV(GLenum target, GLuint index, const GLfloat *v)
{
    record("ProgramParameter4fvNV %x %u %g %g %g %g", target, index, v[0], v[1], v[2], v[3]);
}
// Leaves the program name out of the line, as the real GL chooses it and no test could expect it.
void APIENTRY programParameteriEXT(GLuint, GLenum pname, GLint value)
{
    record("ProgramParameteriEXT %x %d", pname, value);
}

// rfind with position 0 can match only at the start of the line, so this is a prefix test. The
// calls stay in the order they were made.
std::vector<std::string> callsStartingWith(const char *prefix)
{
    std::vector<std::string> out;
    for (const auto &c : g_calls)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

// Runs each test on a private copy of the entry table with the recorders put in. The context only
// gets a pointer to that copy, so TearDown has to put the old pointer back before the fixture and
// its table go away.
struct GuiRecorded : ::testing::Test {
    RootContext root;
    tzl_gl_proctable table{};
    tzl_gl_proctable *saved = nullptr;
    tzl_gl_support savedSupport{};
    object graph{};
    symbol *slot = gensym("tzl_r3nd3r_shader_recorded_test");

    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        saved = root.ctx->procs;
        // Starts from a full table, the context's own or the global one, so that calls without a
        // recorder still reach the real GL.
        table = saved ? *saved : _tzl_gl_extension_procs;
        table.GenProgramsNV = genProgramsNV;
        table.BindProgramNV = bindProgramNV;
        table.LoadProgramNV = loadProgramNV;
        table.DeleteProgramsNV = deleteProgramsNV;
        table.ProgramParameter4fvNV = programParameter4fvNV;
        table.ProgramParameteriEXT = programParameteriEXT;
        root.ctx->procs = &table;
        // Saved by value, because the flags are changed inside the struct the context points to;
        // keeping the pointer would restore nothing.
        savedSupport = *root.ctx->support;
        root.ctx->support->vertex_program_nv = 1;
        root.ctx->support->fragment_program_nv = 1;
        // A bare object is enough to stand for the scene graph, which the shader finds through the
        // symbol in its render_sym.
        slot->thing = &graph;
        g_calls.clear();
    }
    void TearDown() override
    {
        // The symbol outlives the fixture, so it must not go on pointing to the fixture's graph.
        slot->thing = nullptr;
        *root.ctx->support = savedSupport;
        root.ctx->procs = saved;
    }
    // Has to come before the bind, which sends nothing for a shader without a scene graph.
    void inGraph(Shader &s) { static_cast<t_ob3d *>(s.x->ob3d)->render_sym = slot; }
};

TEST_F(GuiRecorded, NvAndArbProgramsBindEachWithTheirOwnCalls)
{
    {
        // The inner scope ends the shader's life before the last check, which looks for the delete
        // call made on its way out.
        Shader s;
        inGraph(s);
        ASSERT_EQ(s.read(R"(<tazzleshader>
          <param name="m" type="mat4" default="0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"/>
          <param name="n" type="int" default="2"/>
          <language name="nv" version="1.0">
            <bind param="m" program="vp" target="env[1]"/>
            <bind param="n" program="vp"/>
            <program name="vp" type="vertex"><![CDATA[!!VP1.0
MOV o[HPOS], v[OPOS];
END]]></program>
            <program name="fp" type="fragment"><![CDATA[!!ARBfp1.0
MOV result.color, fragment.color;
END]]></program>
          </language></tazzleshader>)"),
                  0);
        EXPECT_EQ(s.x->programs[TZL_SHADER_SLOT_VERTEX]->language, gensym("nv"));
        // Both programs stand under the nv language element, but the one whose text opens with
        // !!ARBfp1.0 is filed as arb.
        EXPECT_EQ(s.x->programs[TZL_SHADER_SLOT_FRAGMENT]->language, gensym("arb"));
        ConsoleCapture cap;
        ASSERT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), 0);
        EXPECT_EQ(callsStartingWith("GenProgramsNV"), std::vector<std::string>{"GenProgramsNV 1"});
        // The name 70 is the first one the recorder gives, and 33 is the source length without a
        // closing zero: 7 + 1 + 21 + 1 + 3 for the three lines and two line breaks.
        EXPECT_EQ(callsStartingWith("LoadProgramNV"), std::vector<std::string>{"LoadProgramNV 8620 70 33"});
        // The 16 defaults are split into four registers of four values, counting up from the index
        // in env[1]: 0 to 3 go to register 1, and 12 to 15 to register 4.
        EXPECT_EQ(callsStartingWith("ProgramParameter4fvNV"),
                  (std::vector<std::string>{
                      "ProgramParameter4fvNV 8620 1 0 1 2 3", "ProgramParameter4fvNV 8620 2 4 5 6 7",
                      "ProgramParameter4fvNV 8620 3 8 9 10 11", "ProgramParameter4fvNV 8620 4 12 13 14 15"}));
        // The int parameter n can't fill a register. It costs one message, and the bind still
        // succeeds.
        EXPECT_EQ(countOf(cap.texts(), "tzl.gl.shader: invalid parameter type for NV program."), 1);
        // The fragment program went to GL itself.
        GLint bound = 0;
        // This entry has no recorder, so the answer comes from the real GL and shows that the ARB
        // program was bound there.
        _tzl_gl_get_proctable()->GetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
        EXPECT_GT(bound, 0);
        tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr);
    }
    EXPECT_EQ(callsStartingWith("DeleteProgramsNV"), std::vector<std::string>{"DeleteProgramsNV 1 70"});
}

TEST_F(GuiRecorded, GeometrySettingsReachTheProgram)
{
    Folder folder;
    const std::string file =
        folder.write("geometry.tzs", R"(<tazzleshader><language name="glsl" version="1.5">
      <program name="vp" type="vertex"><![CDATA[#version 150 compatibility
void main(){ gl_Position = gl_Vertex; }]]></program>
      <program name="gp" type="geometry" vertices_out="3" input_type="triangles" output_type="triangle_strip">
      <![CDATA[#version 150 compatibility
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main(){ for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); } EndPrimitive(); }]]>
      </program>
      <program name="fp" type="fragment"><![CDATA[#version 150 compatibility
void main(){ gl_FragColor = vec4(1.0); }]]></program>
    </language></tazzleshader>)");
    Shader s;
    inGraph(s);
    atom name = sym(file.c_str());
    ASSERT_EQ(tzl_gl_shader_read_tzs(s.x, nullptr, 1, &name), 0);
    ASSERT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), 0);
    // The type names arrive as GL constants: triangles is 4 and triangle_strip is 5. The vertex
    // count is sent first, which the check after the relink depends on.
    EXPECT_EQ(callsStartingWith("ProgramParameteriEXT"),
              (std::vector<std::string>{"ProgramParameteriEXT 8dda 3", "ProgramParameteriEXT 8ddb 4",
                                        "ProgramParameteriEXT 8ddc 5"}));
    tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr);
    // Forgets the calls of the first link, so what follows can only come from the new setting.
    g_calls.clear();
    atom args[2] = {sym("vertices_out"), num(6)};
    ASSERT_EQ(tzl_gl_shader_setprogram_param(s.x, nullptr, 2, args), 0);
    // The shader was unbound and no bind has followed, so a built program here means that the
    // setting itself linked it.
    EXPECT_NE(s.x->built_program, 0);  // linked again at once
    ASSERT_FALSE(callsStartingWith("ProgramParameteriEXT").empty());
    EXPECT_EQ(callsStartingWith("ProgramParameteriEXT").front(), "ProgramParameteriEXT 8dda 6");
}

TEST_F(GuiRecorded, HeldGeometrySettingsReplaceTheDescriptions)
{
    Shader s;
    inGraph(s);
    atom args[2] = {sym("output_type"), sym("line_strip")};
    // Sent before any description is read, so there is no geometry program in use yet and the
    // value has to be held for the next one.
    tzl_gl_shader_setprogram_param(s.x, nullptr, 2, args);
    ASSERT_EQ(s.read(R"(<tazzleshader><language name="glsl" version="1.5">
      <program name="gp" type="geometry" vertices_out="2" input_type="points" output_type="points"><![CDATA[
#version 150 compatibility
layout(points) in; layout(line_strip, max_vertices = 2) out;
void main(){ gl_Position = gl_in[0].gl_Position; EmitVertex(); EmitVertex(); EndPrimitive(); }]]></program>
      <program name="fp" type="fragment"><![CDATA[void main(){ gl_FragColor = vec4(1.0); }]]></program>
    </language></tazzleshader>)"),
              0);
    tzl_gl_shader_program *gp = s.x->programs[TZL_SHADER_SLOT_GEOMETRY];
    // Only the setting that was held wins. The vertex count and input type come from the
    // description, while its output type "points" gives way to line_strip.
    EXPECT_EQ(gp->vertices_out, 2);
    EXPECT_EQ(gp->input_type, gensym("points"));
    EXPECT_EQ(gp->output_type, gensym("line_strip"));
}

}  // namespace
