// The shader object without GL: the pending parameter list and the program parameter
// list before a description, the queries, and the helpers of program loading (source
// from memory, logs, the prefix test, document file names, slot lookups, languages
// and the parameter listing).
#include "orvane_shader_test_support.h"

using namespace shadertest;

namespace {

// Tests the shader object through plain calls, with no context and no bind. Values set before a
// description exists go into two bounded lists, pending and program_params, where a known name is
// replaced and a new name is dropped once the list is full. The later tests take program loading
// apart: storing source text, checking file names, choosing a slot by type and finding the program
// again. Console output is captured and compared exactly, since several refusals can be told apart
// only by their message.
TEST(ShaderPending, HeldReplacedAndBounded)
{
    Shader s;
    ASSERT_NE(s.x, nullptr);
    EXPECT_EQ(s.param({sym("amount"), num(1), num(2)}), 0);
    EXPECT_EQ(s.param({sym("amount"), num(3)}), 0);
    ASSERT_EQ(s.x->pending_count, 1);
    // The second call replaces the whole value: 1 2 becomes 3, not 3 2.
    EXPECT_EQ(floats(s.x->pending[0]), std::vector<float>{3});
    // "amount" holds index 0, so each p lands at the index of its own number. The last one kept is
    // p254 at index 254, and p255 to p299 are dropped.
    for (int i = 1; i < 300; ++i) s.param({sym(("p" + std::to_string(i)).c_str()), num(i)});
    EXPECT_EQ(s.x->pending_count, TZL_SHADER_PENDING_MAX);
    EXPECT_EQ(s.x->pending[TZL_SHADER_PENDING_MAX - 1]->name, gensym("p254"));
    // A first atom that is no name, or an empty name, does nothing.
    EXPECT_EQ(s.param({num(1)}), 0);
    EXPECT_EQ(s.param({sym(""), num(1)}), 0);
    EXPECT_EQ(s.x->pending_count, TZL_SHADER_PENDING_MAX);
    // With verbose on, the dropped name is reported.
    s.x->verbose = 1;
    ConsoleCapture cap;
    s.param({sym("one-too-many"), num(1)});
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{"tzl.gl.shader: attempted to set unknown parameter 'one-too-many'"});
}

TEST(ShaderProgramParams, EightNamesThenDroppedQuietly)
{
    Shader s;
    ConsoleCapture cap;
    // One more name than the list holds. The ninth call also returns 0, so a caller gets no sign
    // that the setting was dropped.
    for (int i = 0; i < 9; ++i) {
        atom args[2] = {sym(("setting" + std::to_string(i)).c_str()), num(i)};
        EXPECT_EQ(tzl_gl_shader_setprogram_param(s.x, nullptr, 2, args), 0);
    }
    EXPECT_EQ(s.x->program_param_count, TZL_SHADER_PROGRAM_PARAMS);
    // The list is full by now, but a known name is still replaced in place, here with a symbol
    // where a number was.
    atom again[2] = {sym("setting0"), sym("triangles")};
    tzl_gl_shader_setprogram_param(s.x, nullptr, 2, again);
    EXPECT_EQ(atom_getsym(s.x->program_params[0]->value_atoms), gensym("triangles"));
    atom lone = sym("vertices_out");
    tzl_gl_shader_setprogram_param(s.x, nullptr, 1, &lone);  // a name without values: nothing
    EXPECT_TRUE(cap.texts().empty());
}

TEST(ShaderClass, AttributesAndTheRetiredShaderAttribute)
{
    ASSERT_EQ(tzl_gl_shader_init(), 0);
    t_tzl_class *c = tzl_class_findbyname(gensym("tzl_gl_shader"));
    ASSERT_NE(c, nullptr);
    // "shader" is looked up with the others: the class must still have that attribute.
    for (const char *name : {"file", "verbose", "stateflags", "verbose_warning", "shader", "drawto", "layer"})
        EXPECT_NE(tzl_class_attr_get(c, gensym(name)), nullptr) << name;
    Shader s;
    EXPECT_EQ(tzl_attr_getlong(s.x, gensym("layer")), -999999);
    EXPECT_EQ(tzl_attr_getlong(s.x, gensym("automatic")), 0);
    EXPECT_EQ(s.x->rectangle[31], 1);
}

TEST(ShaderQueries, EmptyShaderGivesNoAnswer)
{
    Shader s;
    atom rv;
    // A marker value: the query succeeds with 0 but must leave rv alone, so -7 has to survive.
    atom_setlong(&rv, -7);
    ASSERT_EQ(tzl_object_method_typed(s.x, gensym("getparamlist"), 0, nullptr, &rv), 0);
    EXPECT_EQ(atom_getlong(&rv), -7);
    EXPECT_EQ(tzl_object_method(s.x, gensym("get_shader")), s.x);
}

TEST(ShaderLoadSource, FromMemorySkipsLeadingBlanks)
{
    Shader s;
    struct Case {
        std::string text;
        std::string stored;
    } cases[] = {{"\n\n  \tvoid main(){}", "void main(){}"}, {" \r\n\t ", ""}, {"x", "x"}};
    for (const Case &c : cases) {
        ruv_handle h = sysmem_newhandle(0);
        // Starts at a value no load can produce, so the check below proves that the length was
        // written.
        long length = -5;
        uint32_t date = 9;
        // The length given counts the terminating null and the one reported does not: "x" goes in
        // as 2 and comes back as 1.
        ASSERT_EQ(tzl_gl_shader_load_source_from_mem(s.x, c.text.c_str(), (long)c.text.size() + 1, h, &length,
                                                     &date),
                  0);
        EXPECT_EQ(std::string(*h), c.stored);
        EXPECT_EQ(length, (long)c.stored.size());
        sysmem_freehandle(h);
    }
    long untouched = -5;
    // Null text is accepted and does nothing. The handle may then be null too, and the length
    // keeps its old value.
    EXPECT_EQ(tzl_gl_shader_load_source_from_mem(s.x, nullptr, 10, nullptr, &untouched, nullptr), 0);
    EXPECT_EQ(untouched, -5);
}

TEST(ShaderLog, LinesTabsAndTheLineBound)
{
    ConsoleCapture cap;
    // A tab becomes four spaces. The carriage return and the newline each end a line, which is why
    // an empty line is posted between "a    b" and "c". The 1100 z are cut to 1023, and the rest
    // is not posted as a fifth line.
    const std::string log = "a\tb\r\nc\n" + std::string(1100, 'z');
    tzl_gl_shader_post_log(log.c_str());
    const auto texts = cap.texts(1);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "a    b");
    EXPECT_EQ(texts[1], "");
    EXPECT_EQ(texts[2], "c");
    EXPECT_EQ(texts[3], std::string(1023, 'z'));
    cap.clear();
    tzl_gl_shader_post_log("");
    EXPECT_TRUE(cap.texts().empty());
}

TEST(ShaderLog, PrefixTest)
{
    // The second argument is the prefix. Text shorter than the prefix does not match, and an empty
    // prefix matches even empty text.
    EXPECT_EQ(tzl_str_begins_with("intel_texdim0", "intel_texdim"), 1);
    EXPECT_EQ(tzl_str_begins_with("intel", "intel_texdim"), 0);
    EXPECT_EQ(tzl_str_begins_with("", ""), 1);
    EXPECT_EQ(tzl_str_begins_with("abc", ""), 1);
}

TEST(ShaderLoadSource, DocumentFileNames)
{
    // Refused are absolute paths, home and drive prefixes, the empty name, and ".." as a whole
    // path component wherever it stands, even last as in "a/..". "..hidden.glsl" passes because
    // its dots are only part of a file name.
    const struct {
        const char *name;
        long ok;
    } cases[] = {{"sh.vp.glsl", 1},     {"shaders/sh.vp.glsl", 1},
                 {"/etc/passwd", 0},    {"../secret.glsl", 0},
                 {"a/../../b.glsl", 0}, {"a/..", 0},
                 {"~/x.glsl", 0},       {"C:/x.glsl", 0},
                 {"..hidden.glsl", 1},  {"", 0}};
    for (const auto &c : cases) EXPECT_EQ(tzl_gl_shader_document_name_ok(c.name), c.ok) << c.name;
}

TEST(ShaderLoadProgram, LanguagesAndSlots)
{
    Shader s;
    ConsoleCapture cap;
    const char text[] = "void main(){}";
    // The two unsupported languages fail with different codes and different messages, so both are
    // checked. sizeof text includes the terminating null: 14 for 13 characters.
    EXPECT_EQ(tzl_gl_shader_load_program(s.x, gensym("cg"), gensym("vp"), nullptr, gensym("vertex"), 0, text,
                                         sizeof text, nullptr, nullptr),
              -1);
    EXPECT_EQ(tzl_gl_shader_load_program(s.x, gensym("hlsl"), gensym("vp"), nullptr, gensym("vertex"), 0,
                                         text, sizeof text, nullptr, nullptr),
              TZL_SHADER_EROR);
    EXPECT_EQ(tzl_gl_shader_get_program_by_type(s.x, gensym("tessellation")), nullptr);
    EXPECT_EQ(cap.texts(),
              (std::vector<std::string>{"tzl.gl.shader: this version of tzllib doesn't support CG",
                                        "tzl.gl.shader: unknown language type!",
                                        "tzl.gl.shader: unkown shader program type tessellation"}));
    // "pixel" is accepted as a type and ends up in the fragment slot.
    ASSERT_EQ(tzl_gl_shader_load_program(s.x, gensym("glsl"), gensym("fp"), nullptr, gensym("pixel"), 0, text,
                                         sizeof text, gensym("arbfp1"), nullptr),
              0);
    tzl_gl_shader_program *fp = s.x->programs[TZL_SHADER_SLOT_FRAGMENT];
    EXPECT_EQ(fp->name, gensym("fp"));
    // The key joins file and name with a colon; with no file given, the first part reads <null>.
    EXPECT_EQ(fp->key, gensym("<null>:fp"));
    EXPECT_EQ(fp->language, gensym("glsl"));
    // No entry name was passed in, so the program falls back to main.
    EXPECT_EQ(fp->entry, gensym("main"));
    EXPECT_EQ(std::string(*fp->source), text);
    EXPECT_EQ(tzl_gl_shader_get_program_by_name(s.x, gensym("fp")), fp);
    EXPECT_EQ(tzl_gl_shader_get_program_by_name(s.x, gensym("")), nullptr);
    // Starts at -1 so that the index checked below must have come from the lookup.
    long slot = -1;
    EXPECT_EQ(tzl_gl_shader_get_program_by_profile(s.x, gensym("arbfp1"), &slot), fp);
    EXPECT_EQ(slot, TZL_SHADER_SLOT_FRAGMENT);
    EXPECT_EQ(s.x->backend, gensym("glsl"));
}

TEST(ShaderDumpParams, ListingShapes)
{
    Shader s;
    // Taken straight from slot 0 and named by hand; no source is needed to list parameters.
    tzl_gl_shader_program *prog = s.x->programs[0];
    prog->name = gensym("vp");
    ConsoleCapture cap;
    tzl_gl_shader_dump_program_params(s.x, prog);
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{"tzl.gl.shader: program has no parameters defined: <null> : vp -> "
                                       "<none>"});
    ASSERT_EQ(tzl_gl_shader_program_param_init(prog, 2, 1), 0);
    prog->params[0]->name = gensym("m");
    prog->params[0]->type = gensym("mat4");
    std::vector<atom> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back(num(i));
    // Sixteen numbers on a mat4 are listed as four rows of four.
    tzl_gl_shader_param_setvalueof(prog->params[0], nullptr, 16, sixteen.data());
    prog->params[1]->name = gensym("five");
    prog->params[1]->type = gensym("float");
    prog->params[1]->state = gensym("SOMETHING");
    prog->params[1]->kind = gensym("local");  // 4 columns: a size outside the listed ones is not
    // With an element size of 5 the listing gives the parameter's heading lines but no rows of
    // values.
    prog->params[1]->element_size = 5;
    prog->params[1]->value_atoms = static_cast<atom *>(calloc(5, sizeof(atom)));
    prog->params[1]->value_count = 5;
    prog->params[1]->float_values = static_cast<float *>(calloc(5, sizeof(float)));
    prog->params[1]->float_count = 5;
    // Shows up in the listing as the index in local[2], after the kind set above.
    prog->params[1]->location = 2;
    cap.clear();
    tzl_gl_shader_dump_program_params(s.x, prog);
    // The parameter with a state takes two lines, one for the state with its register and one in
    // the user form. The mat4 has no state and gets the user form alone, followed by its rows.
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{
                               "-- START PARAMS: <null> : vp -> <none> --",
                               " user param: mat4 m : ",
                               "    [ 0.000000 1.000000 2.000000 3.000000 ]",
                               "    [ 4.000000 5.000000 6.000000 7.000000 ]",
                               "    [ 8.000000 9.000000 10.000000 11.000000 ]",
                               "    [ 12.000000 13.000000 14.000000 15.000000 ]",
                               "state param: five 1xfloat: SOMETHING <null> -> local[2] :",
                               " user param: float five",
                               "-- END PARAMS: <null> : vp -> <none> --",
                           }));
}

}  // namespace
