// The assembly back end: headers, instruction counts and error positions as tables;
// on Mesa under the private X server ARB programs load, bind and fill their local and
// environment registers (read back with glGetProgram*ParameterfvARB), refused programs
// are reported by line and column with GL error checking on or off, and NV programs
// are refused by the support check.
#include <GL/gl.h>

#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "orvane_shader_test_support.h"
#include "tzl_glprocs.h"
#include "tzl_ob3d.h"

using namespace shadertest;

namespace {

// Checks the assembly back end at two levels. The ShaderAsmText tests hand strings to the text
// helpers without making a GL context, while the GuiAsm tests hold a root context, load programs
// into a shader and then compare return codes, GL state and console text. Reading and building are
// separate steps: a description holding a bad instruction still reads with 0, and the refusal
// comes from the bind. The GuiAsm tests put their shader into a scene graph with inGraph before
// binding it. Registers are read through gl() while the programs are bound.
tzl_gl_proctable *gl()
{
    return _tzl_gl_get_proctable();
}

TEST(ShaderAsmText, InstructionCounts)
{
    // Counting goes by line, not by statement. In the third row the two DP4 on one line count once
    // and the ARL line counts for vertex programs alone, which gives 2 and 1. In the first row the
    // MOV inside the # comment adds nothing.
    const struct {
        const char *text;
        long vertex, fragment;
    } cases[] = {
        {"!!ARBvp1.0\n# a comment about MOV\nMOV result.position, vertex.position;\nEND\n", 1, 1},
        {"!!ARBfp1.0\nTEX r0, fragment.texcoord[0], texture[0], 2D;\nMUL result.color, r0, 0.5;\nEND", 1, 2},
        {"!!ARBvp1.0\nDP4 a, b, c; DP4 d, e, f;\nARL x;\nEND\n", 2, 1},
        {"", 0, 0},
    };
    for (const auto &c : cases) {
        // Both counters run on the same text whatever its header says, so the vertex counter still
        // finds the MUL line in the fragment program and gives 1.
        EXPECT_EQ(tzl_gl_shader_asm_arb_count_vertex_instructions(c.text), c.vertex) << c.text;
        EXPECT_EQ(tzl_gl_shader_asm_arb_count_fragment_instructions(c.text), c.fragment) << c.text;
    }
    // Whole statements are passed, so the check has to recognise the mnemonic at the start and put
    // up with the operands after it.
    EXPECT_EQ(tzl_gl_shader_asm_arb_is_valid_vertex_instruction("ARL a0.x, v;"), 1);
    EXPECT_EQ(tzl_gl_shader_asm_arb_is_valid_fragment_instruction("ARL a0.x, v;"), 0);
    EXPECT_EQ(tzl_gl_shader_asm_arb_is_valid_fragment_instruction("KIL r0;"), 1);
}

TEST(ShaderAsmText, Headers)
{
    // Language and target are checked together because neither settles the other: the arb and nv
    // vertex headers share one target, while their fragment headers have different ones.
    const struct {
        const char *text;
        const char *language;
        unsigned target;
    } cases[] = {{"!!ARBvp1.0\nEND", "arb", 0x8620}, {"!!ARBfp1.0\nEND", "arb", 0x8804},
                 {"!!VP2.0\nEND", "nv", 0x8620},     {"!!VP1.0\nEND", "nv", 0x8620},
                 {"!!FP1.0\nEND", "nv", 0x8870},     {"!!FP2.0\nEND", "nv", 0x8870}};
    for (const auto &c : cases) {
        tzl_gl_shader_program *p = tzl_gl_shader_program_new();
        // The length passed in counts the terminating null, hence the + 1. The header can be read
        // only after this call has filled p->source.
        tzl_gl_shader_load_source_from_mem(nullptr, c.text, (long)strlen(c.text) + 1, p->source,
                                           &p->source_length, nullptr);
        EXPECT_EQ(tzl_gl_shader_init_lang_from_source_asm(p), 0) << c.text;
        EXPECT_EQ(p->language, gensym(c.language));
        EXPECT_EQ(p->target, c.target);
        tzl_gl_shader_program_free(p);
    }
    tzl_gl_shader_program *p = tzl_gl_shader_program_new();
    ConsoleCapture cap;
    // This program was never given a source, so there is no header to recognise: the call must
    // fail and post exactly one line.
    EXPECT_EQ(tzl_gl_shader_init_lang_from_source_asm(p), TZL_SHADER_EROR);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"tzl.gl.shader: invalid ASM program!"});
    tzl_gl_shader_program_free(p);
}

TEST(ShaderAsmText, ErrorPositions)
{
    const std::string text = "!!ARBfp1.0\nMOX result.color, 1;\nEND";
    const struct {
        long position;
        std::string head, line;
    } cases[] = {{13, "tzl.gl.shader: ASM ERROR (2:3) : bad op", "MOX result.color, 1;"},
                 {-4, "tzl.gl.shader: ASM ERROR (1:1) : bad op", "!!ARBfp1.0"},
                 {(long)text.size(), "tzl.gl.shader: ASM ERROR (3:4) : bad op", "END"}};
    for (const auto &c : cases) {
        ConsoleCapture cap;
        tzl_gl_shader_post_compile_error_asm("bad op", text.c_str(), c.position);
        EXPECT_EQ(cap.texts(1), (std::vector<std::string>{c.head, c.line}));
    }
    ConsoleCapture cap;
    // One line of 11 + 2000 characters: the echoed source line is cut to 1023, and the rest must
    // not turn up as a third message.
    const std::string longLine = "!!ARBfp1.0 " + std::string(2000, 'x');
    tzl_gl_shader_post_compile_error_asm("long", longLine.c_str(), 5);
    ASSERT_EQ(cap.texts().size(), 2u);
    EXPECT_EQ(cap.texts()[1].size(), 1023u);
}

// The defaults are sized to spill over registers. The 12 numbers of tint fill local[2] to
// local[4], the 16 of xf fill env[0] to env[3], and the single gain is spread over all four
// components of local[0]. The fp text starts with a newline, which loading from memory skips
// before the header is looked at.
const char *kArb = R"(<tazzleshader name="arb">
  <param name="tint" type="vec4" default="1 2 3 4 5 6 7 8 9 10 11 12"/>
  <param name="xf" type="mat4" default="0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"/>
  <param name="gain" type="float" default="0.5"/>
  <language name="arb" version="1.0">
    <bind param="tint" program="fp" target="local[2]"/>
    <bind param="xf" program="vp" target="env[0]"/>
    <bind param="gain" program="fp" target="local[0]"/>
    <program name="vp" type="vertex"><![CDATA[!!ARBvp1.0
# a comment about MOV
MOV result.position, vertex.position;
END
]]></program>
    <program name="fp" type="fragment"><![CDATA[
!!ARBfp1.0
PARAM g = program.local[0];
MUL result.color, fragment.color, g;
END
]]></program>
  </language>
</tazzleshader>)";

struct GuiAsm : ::testing::Test {
    RootContext root;
    object graph{};
    symbol *slot = gensym("tzl_r3nd3r_shader_asm_test");
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no GL call is made when
        // the context is absent.
        ASSERT_NE(root.ctx, nullptr);
        slot->thing = &graph;
    }
    // The symbol outlives the fixture, so its pointer to the graph member has to be cleared before
    // that member is destroyed.
    void TearDown() override { slot->thing = nullptr; }
    // Writes render_sym directly, so the shader finds graph through slot->thing. Call it before
    // the bind.
    void inGraph(Shader &s) { static_cast<t_ob3d *>(s.x->ob3d)->render_sym = slot; }
};

// Reads from the program currently bound to the target, so it is of use only between bind and
// unbind. The -1 filling remains if GL refuses the query, and no expected value contains it.
std::vector<float> localRegister(GLenum target, GLuint index)
{
    std::vector<float> v(4, -1);
    gl()->GetProgramLocalParameterfvARB(target, index, v.data());
    return v;
}

// Environment registers belong to the target and are shared by its programs, unlike the local
// ones, which belong to one program.
std::vector<float> envRegister(GLenum target, GLuint index)
{
    std::vector<float> v(4, -1);
    gl()->GetProgramEnvParameterfvARB(target, index, v.data());
    return v;
}

TEST_F(GuiAsm, ProgramsLoadBindAndFillTheirRegisters)
{
    Shader s;
    inGraph(s);
    ASSERT_EQ(s.read(kArb), 0);
    EXPECT_EQ(s.x->backend, gensym("asm"));
    tzl_gl_shader_program *vp = s.x->programs[TZL_SHADER_SLOT_VERTEX];
    tzl_gl_shader_program *fp = s.x->programs[TZL_SHADER_SLOT_FRAGMENT];
    EXPECT_EQ(vp->instruction_count, 1);
    EXPECT_EQ(fp->instruction_count, 1);
    EXPECT_EQ(fp->target, (uint32_t)GL_FRAGMENT_PROGRAM_ARB);
    ASSERT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), 0);
    EXPECT_EQ(localRegister(GL_FRAGMENT_PROGRAM_ARB, 0), (std::vector<float>{0.5, 0.5, 0.5, 0.5}));
    EXPECT_EQ(localRegister(GL_FRAGMENT_PROGRAM_ARB, 2), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(localRegister(GL_FRAGMENT_PROGRAM_ARB, 3), (std::vector<float>{5, 6, 7, 8}));
    EXPECT_EQ(localRegister(GL_FRAGMENT_PROGRAM_ARB, 4), (std::vector<float>{9, 10, 11, 12}));
    // Row r starts at 4r, so env[2] holds 8 9 10 11: the matrix arrives in the order of its
    // default, not transposed.
    for (GLuint r = 0; r < 4; ++r) {
        const float b = 4.0f * r;
        EXPECT_EQ(envRegister(GL_VERTEX_PROGRAM_ARB, r), (std::vector<float>{b, b + 1, b + 2, b + 3}));
    }
    EXPECT_TRUE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    ASSERT_EQ(tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr), 0);
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));

    ConsoleCapture cap;
    atom a = sym("assembly");
    tzl_gl_shader_dump(s.x, nullptr, 1, &a);
    const auto texts = cap.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "-- START ASM CODE: arb : vp -> <null> --");
    EXPECT_TRUE(has(texts, "-- END ASM CODE: arb : fp -> <null> --"));
    EXPECT_TRUE(has(texts, "tzl.gl.shader: program has no assembly code: arb : <none> -> <none>"));
}

TEST_F(GuiAsm, RefusedProgramsAreReportedWithOrWithoutErrorChecking)
{
    for (long checking : {1L, 0L}) {
        SCOPED_TRACE(checking);
        _tzl_glerrorcheck = checking;
        Shader s;
        inGraph(s);
        // MOX is no ARB instruction, but reading only stores the text, so 0 is right here and the
        // driver judges it at the bind.
        ASSERT_EQ(s.read(R"(<tazzleshader><language name="arb" version="1.0">
            <program name="fp" type="fragment"><![CDATA[!!ARBfp1.0
MOX result.color, fragment.color;
END]]></program></language></tazzleshader>)"),
                  0);
        ConsoleCapture cap;
        EXPECT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), TZL_SHADER_EROR);
        const auto texts = cap.texts();
        ASSERT_FALSE(texts.empty());
        // The driver's position and message, then the line at that position.
        const auto at = std::find_if(texts.begin(), texts.end(), [](const std::string &t) {
            return t.rfind("tzl.gl.shader: ASM ERROR (", 0) == 0 && t.find(") : ") != std::string::npos;
        });
        ASSERT_NE(at, texts.end());
        // Guards the at[1] below, which would otherwise read past the end if the position line
        // came last.
        ASSERT_NE(at + 1, texts.end());
        // Drivers differ in where they place the error, so either the header line or the bad line
        // is accepted.
        EXPECT_TRUE(at[1] == "!!ARBfp1.0" || at[1] == "MOX result.color, fragment.color;") << at[1];
        // With checking on the GL error is reported as well; with it off only the refusal.
        EXPECT_EQ(at != texts.begin(), checking == 1);
        EXPECT_TRUE(has(texts, "tzl.gl.shader: unable to load ARB fp program"));
        EXPECT_EQ(s.x->backend, nullptr);  // the failed build emptied the shader
        // The refusal must leave no GL error pending, even with checking off, or the next pass
        // would pick it up.
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
    // The flag is global and the last pass leaves it at 0.
    _tzl_glerrorcheck = 1;
}

TEST_F(GuiAsm, FilesHeadersAndSlots)
{
    Folder folder;
    const std::string fragment =
        folder.write("only.fp", "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n");
    const std::string blank = folder.write("blank.vp", "\n!!ARBvp1.0\nEND\n");
    Shader s;
    inGraph(s);
    atom one = sym(fragment.c_str());
    // A lone file goes to the vertex slot although it holds a fragment program; the fragment slot
    // keeps an empty source, and the bind below still succeeds.
    ASSERT_EQ(tzl_gl_shader_load_asm(s.x, nullptr, 1, &one), 0);
    tzl_gl_shader_program *vp = s.x->programs[TZL_SHADER_SLOT_VERTEX];
    EXPECT_EQ(vp->target, (uint32_t)GL_FRAGMENT_PROGRAM_ARB);  // the header decides
    EXPECT_EQ(std::string(*s.x->programs[TZL_SHADER_SLOT_FRAGMENT]->source), "");
    ASSERT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), 0);
    tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr);

    // A leading blank line fails from a file and passes from memory.
    ConsoleCapture cap;
    atom b = sym(blank.c_str());
    EXPECT_EQ(tzl_gl_shader_load_asmvp_from_file(s.x, nullptr, 1, &b), TZL_SHADER_EROR);
    EXPECT_TRUE(has(cap.texts(), "tzl.gl.shader: invalid ASM program!"));
    const std::string text = "\n!!ARBvp1.0\nEND\n";
    EXPECT_EQ(tzl_gl_shader_load_asmvp_from_mem(s.x, text.c_str(), (long)text.size() + 1), 0);
}

TEST_F(GuiAsm, NvProgramsAreRefusedHere)
{
    Shader s;
    inGraph(s);
    EXPECT_EQ(tzl_gl_shader_verify_asm_nv(s.x), TZL_SHADER_HUVL);
    ConsoleCapture cap;
    // The nv description reads without complaint and its language is recorded. The bind then
    // returns the same code as the support check.
    EXPECT_EQ(s.read(R"(<tazzleshader><language name="nv" version="1.0">
        <program name="vp" type="vertex"><![CDATA[!!VP1.0
END]]></program></language></tazzleshader>)"),
              0);
    tzl_gl_shader_program *vp = s.x->programs[TZL_SHADER_SLOT_VERTEX];
    EXPECT_EQ(vp->language, gensym("nv"));
    EXPECT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), TZL_SHADER_HUVL);
}

}  // namespace
