// The generated-code pass over prepared descriptions: which shader parameters become
// attributes and how they follow a new description, the size parameter following the
// texture drawn, the names refused, the messages that are not available here; and the
// embedded Lua texts registered as modules.
#include <gtest/gtest.h>
#include <lauxlib.h>

#include <cstddef>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "bundles/orvane/shader/tests/orvane_shader_test_support.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "bundles/orvane/textures/tzl_gltextures.h"
#include "kernel/tests/support/test_files.h"
#include "orvane_effects_test_shaders.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"
#include "tzl_glpix.h"
#include "tzl_glscriptlua.h"
#include "tzl_glslabhost.h"

using effectstest::description;

namespace {

// gensym gives one symbol per text, so the tests can compare symbols by pointer, as in
// EXPECT_EQ(tzl_attr_getsym(...), S("gained")).
symbol *S(const char *s)
{
    return gensym(s);
}

// A pix built in a scratch folder of descriptions. The tests change it through attributes and
// messages, then check both what the attribute list shows and what the shader behind it holds.
struct GuiPix : ::testing::Test {
    RootContext root;
    std::filesystem::path folder;
    t_tzl_gl_pix *pix = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(tzl_gl_shader_init(), 0);
        folder = ruvtest::scratch_folder("pix");
        // Besides gain this one declares dim1 and tinA, two parameters that must not turn into
        // attributes.
        write("gained", R"(<param name="dim1" type="vec2" default="1 1"/>
            <param name="tinA" type="vec2" default="1 1"/>
            <param name="gain" type="float" default="0.5" min="0" max="1"/>)");
        write("biased", R"(<param name="dim1" type="vec2" default="1 1"/>
            <param name="bias" type="vec3" default="0.1 0.2 0.3"/>)");
        // It has gain in common with "gained" but a different default, 0.25 instead of 0.5, so a
        // value carried over from one name to the other would show.
        write("regained", R"(<param name="dim1" type="vec2" default="1 1"/>
            <param name="gain" type="float" default="0.25" min="0" max="1"/>
            <param name="offset" type="float" default="0.3"/>)");
        // The tests name a description without folder or extension, so the folder has to be on the
        // search path before yaz is set.
        ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, folder.c_str(), 0, 0), 0);
        pix = tzl_gl_pix_new(S("pixctx"));
        ASSERT_NE(pix, nullptr);
    }
    void TearDown() override
    {
        // gtest runs TearDown even when an assertion stops SetUp, and pix is still null if that
        // happened before it was made.
        if (pix) tzl_object_free(pix);
        std::filesystem::remove_all(folder);
    }
    // Wraps the parameter list in a full description and saves it as name.tzs. Calling it again
    // with a used name replaces the text on disk, which the recompile test depends on.
    void write(const char *name, const char *params)
    {
        ruvtest::write_file(folder / (std::string(name) + ".tzs"), description(params));
    }
    std::vector<std::string> attributes()
    {
        // The message hands back a count and an array through the two pointers, and the array is
        // the caller's to free. The names are sorted so that the expectations do not depend on the
        // order of creation.
        long n = 0;
        symbol **names = nullptr;
        tzl_object_method(pix, S("getinstanceattrs"), &n, &names);
        std::vector<std::string> out;
        for (long i = 0; i < n; ++i) out.push_back(names[i]->name);
        if (names) sysmem_freeptr(names);
        std::sort(out.begin(), out.end());
        return out;
    }
    bool has_attribute(const char *name) { return object_attr_get_own(pix, S(name)) != nullptr; }
    tzl_gl_shader *shader() { return static_cast<tzl_gl_shader *>(pix->host.slab->shader); }
    // Reads the parameter from the shader, not from the attribute, so a match proves that the
    // value set on the pix was passed on.
    std::vector<float> value(const char *name)
    {
        return shadertest::floats(tzl_gl_shader_getshaderparam(shader(), S(name)));
    }
};

TEST_F(GuiPix, OnlyUserParametersBecomeAttributesAndFollowANewDescription)
{
    // Nothing is drawn and no "compile" is sent before the checks: setting yaz has to read the
    // description and make the attributes by itself.
    tzl_attr_setsym(pix, S("yaz"), S("gained"));
    EXPECT_EQ(tzl_attr_getsym(pix, S("yaz")), S("gained"));
    EXPECT_TRUE(has_attribute("gain"));
    EXPECT_FALSE(has_attribute("dim1"));
    EXPECT_FALSE(has_attribute("tinA"));
    EXPECT_FLOAT_EQ(tzl_attr_getfloat(pix, S("gain")), 0.5f);
    tzl_attr_setfloat(pix, S("gain"), 4);  // clamped to the maximum
    EXPECT_EQ(value("gain"), std::vector<float>{1});

    // The cache taken before the compile knows gain: it goes, bias comes.
    EXPECT_EQ(attributes(), std::vector<std::string>{"gain"});
    tzl_attr_setsym(pix, S("yaz"), S("biased"));
    EXPECT_EQ(attributes(), std::vector<std::string>{"bias"});
    EXPECT_FALSE(has_attribute("gain"));
    ASSERT_TRUE(has_attribute("bias"));
    float bias[3] = {};
    // The getter returns how many values it copied, so a vec3 must give 3; the last of them is the
    // default's third component, 0.3.
    EXPECT_EQ(tzl_attr_getfloat_array(pix, S("bias"), 3, bias), 3);
    EXPECT_FLOAT_EQ(bias[2], 0.3f);
    // A description that was found leaves dirty at 0; the refused names further down leave it at
    // 1.
    EXPECT_EQ(tzl_attr_getlong(pix, S("dirty")), 0);
}

TEST_F(GuiPix, ARecompileKeepsUserValuesAndAnotherNameStartsFromDefaults)
{
    tzl_attr_setsym(pix, S("yaz"), S("gained"));
    // 0.8 lies inside 0..1, so clamping leaves it alone, and it equals neither the old default 0.5
    // nor the new 0.25. Whichever value is read after the recompile therefore tells where it came
    // from.
    tzl_attr_setfloat(pix, S("gain"), 0.8f);
    // The same description changed on disk: new default 0.25 and a new offset.
    write("gained", R"(<param name="gain" type="float" default="0.25" min="0" max="1"/>
        <param name="offset" type="float" default="0.3"/>)");
    // The name in yaz has not changed, so it takes this message to have the file read again.
    tzl_object_method_typed(pix, S("compile"), 0, nullptr, nullptr);
    EXPECT_EQ(value("gain"), std::vector<float>{0.8f});
    EXPECT_FLOAT_EQ(tzl_attr_getfloat(pix, S("offset")), 0.3f);
    EXPECT_EQ(attributes(), (std::vector<std::string>{"gain", "offset"}));
    // "reset_param" takes the new default.
    tzl_object_method(pix, S("reset_param"), S("gain"));
    EXPECT_EQ(value("gain"), std::vector<float>{0.25f});
    tzl_attr_setfloat(pix, S("gain"), 0.9f);
    // gain is moved to 0.9 first; otherwise it would already be 0.25 from the reset and the check
    // could not tell a fresh default from a kept value.
    tzl_attr_setsym(pix, S("yaz"), S("regained"));
    EXPECT_EQ(value("gain"), std::vector<float>{0.25f});
}

TEST_F(GuiPix, TheSizeParameterFollowsTheOutputTexture)
{
    tzl_attr_setsym(pix, S("yaz"), S("biased"));
    const long dim[2] = {64, 32};
    tzl_attr_setlong_array(pix, S("dim"), 2, dim);  // the slab's, through the pass
    EXPECT_EQ(value("dim1"), (std::vector<float>{64, 32}));
}

// A slab as the size parameter sees one: its first input's name, its output, and the
// "param" messages it is sent.
struct SizedSlab {
    // The object header has to come first, because the object calls treat a pointer to this struct
    // as a pointer to an object.
    object ob;
    symbol *texture;
    void *output;
    std::vector<std::vector<long>> params;
};

// Registers the class on the first call and returns the same pointer afterwards, since the
// static's initialiser runs once.
t_tzl_class *sized_slab_class()
{
    static t_tzl_class *c = [] {
        t_tzl_class *k = tzl_class_new("pix_test_sized_slab", nullptr, nullptr, (long)sizeof(SizedSlab),
                                       (long)TZL_NEW_POINTERS, 0L);
        // The unary plus turns the captureless lambda into a plain function pointer, which can
        // then be cast to method.
        tzl_class_addmethod(k, reinterpret_cast<method>(+[](SizedSlab *x) -> void * { return x->output; }),
                            "get_output", (long)TZL_METHOD_PRIVATE, 0L);
        // Atom 0 is the parameter's name and the rest are its values, so "dim1 64 32" is stored as
        // {64, 32}. Other parameters are accepted and not recorded.
        tzl_class_addmethod(k,
                            reinterpret_cast<method>(+[](SizedSlab *x, symbol *, long ac, atom *av) -> long {
                                std::vector<long> v;
                                for (long i = 1; i < ac; ++i) v.push_back(atom_getlong(av + i));
                                if (ac > 0 && atom_getsym(av) == gensym("dim1")) x->params.push_back(v);
                                return 0;
                            }),
                            "param", (long)TZL_METHOD_ATOMS, 0L);
        // Exposes the field as an attribute by its offset, so that writing slab->texture directly
        // is also what a reader of the attribute sees.
        tzl_class_addattr(k, tzl_object_new(gensym("tzl_attr_offset"), gensym("texture"), gensym("symbol"),
                                            0L, nullptr, nullptr, (long)offsetof(SizedSlab, texture)));
        tzl_class_register(k);
        return k;
    }();
    return c;
}

TEST_F(GuiPix, TheSizeTakesTheFirstInputElseTheOutputElseNothing)
{
    void *input = tzl_gl_texture_new(S("pixctx"));
    void *output = tzl_gl_texture_new(S("pixctx"));
    ASSERT_TRUE(input && output);
    // The two sizes differ, so the recorded message shows which texture was measured.
    const long in_dim[2] = {320, 240}, out_dim[2] = {64, 32};
    tzl_attr_setlong_array(input, S("dim"), 2, in_dim);
    tzl_attr_setlong_array(output, S("dim"), 2, out_dim);
    tzl_object_register(input, S("pix_sized_input"));
    // A name that finds no texture counts like an empty one: the output's 64 by 32 is used, or
    // nothing is sent when there is no output. A name that resolves wins over the output, and one
    // message is sent, not one for both.
    const struct {
        const char *texture;
        void *output;
        std::vector<std::vector<long>> sent;
    } cases[] = {
        {"", nullptr, {}},
        {"pix_sized_nothing", nullptr, {}},
        {"", output, {{64, 32}}},
        {"pix_sized_nothing", output, {{64, 32}}},
        {"pix_sized_input", output, {{320, 240}}},
        {"pix_sized_input", nullptr, {{320, 240}}},
    };
    for (const auto &c : cases) {
        auto *slab = static_cast<SizedSlab *>(tzl_object_alloc(sized_slab_class()));
        ASSERT_NE(slab, nullptr);
        slab->texture = S(c.texture);
        slab->output = c.output;
        // tzl_object_alloc hands out memory without running C++ constructors, so the vector is
        // constructed in place here and destroyed by hand before the object is freed.
        new (&slab->params) std::vector<std::vector<long>>();
        tzl_gl_slab_host_set_dim_param(slab);
        EXPECT_EQ(slab->params, c.sent) << c.texture << (c.output ? " with output" : "");
        slab->params.~vector();
        tzl_object_free(slab);
    }
    tzl_object_free(input);
    tzl_object_free(output);
}

TEST_F(GuiPix, RefusedNamesAndMessagesNotAvailableHereSaySo)
{
    ConsoleCapture console;
    for (const char *name : {"../gained", "sub/gained", "missing"}) tzl_attr_setsym(pix, S("yaz"), S(name));
    EXPECT_EQ(tzl_attr_getlong(pix, S("dirty")), 1);
    atom empty, word;
    atom_setsym(&empty, S(""));
    atom_setsym(&word, S("in1 * 2"));
    // The empty expression is silent and the one with text reports: the list below holds a single
    // "expr: not available" for the two messages.
    tzl_object_method_typed(pix, S("expr"), 1, &empty, nullptr);
    tzl_object_method_typed(pix, S("expr"), 1, &word, nullptr);
    for (const char *m : {"exprcode", "exportcode", "full_source_code"})
        tzl_object_method_typed(pix, S(m), 0, nullptr, nullptr);
    EXPECT_EQ(console.texts(1), (std::vector<std::string>{
                                    "tzl.gl.pix: can't find file ../gained.tzs",
                                    "tzl.gl.pix: can't find file sub/gained.tzs",
                                    "tzl.gl.pix: can't find file missing.tzs",
                                    "tzl.gl.pix: expr: not available",
                                    "tzl.gl.pix: exprcode: not available",
                                    "tzl.gl.pix: exportcode: not available",
                                    "tzl.gl.pix: full_source_code: not available",
                                }));
    EXPECT_TRUE(attributes().empty());
    // The retired `file` takes a value and keeps nothing.
    tzl_attr_setsym(pix, S("file"), S("gained"));
    // yaz keeps the last name given even though no file was found for it.
    EXPECT_EQ(tzl_attr_getsym(pix, S("yaz")), S("missing"));
    // gained.tzs does exist in the folder, so a missing gain shows that setting `file` read no
    // description.
    EXPECT_FALSE(has_attribute("gain"));
}

// The Lua modules: every embedded text is the file it came from and a module of its
// name; the modules of the second chain that have no text raise "not available".
TEST(OrvaneLuaModules, EmbeddedTextsAreRegisteredModules)
{
    ASSERT_EQ(tzl_gl_script_lua_init(), 0);
    void *lua = object_new(S("nobox"), S("lua"));
    ASSERT_NE(lua, nullptr);
    auto *L = static_cast<lua_State *>(object_method(lua, S("getstate")));
    // Runs a chunk and returns its result as text, prefixed with "error: " on failure. A failed
    // load or call leaves its message on top of the stack, where a result would be, so index -1
    // serves both. The text is copied before lua_settop empties the stack for the next chunk.
    const auto eval = [L](const std::string &chunk) {
        std::string out =
            luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0 ? "" : "error: ";
        out += lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, 0);
        return out;
    };
    const std::filesystem::path texts = std::filesystem::path(RUV_FIXTURES_DIR) / "../../../material/lua";
    std::error_code ec;
    // With the error_code overload, a folder that cannot be opened gives an empty range instead of
    // an exception.
    for (const auto &entry : std::filesystem::directory_iterator(texts, ec)) {
        if (entry.path().extension() != ".lua") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const char *const *lines = tzl_gl_script_lua_lines(name.c_str());
        ASSERT_NE(lines, nullptr);
        std::string joined;
        // The lines are stored without their newlines and end with a null pointer. Each gets one
        // back here, so a file "a\nb" must first gain a final newline to equal the joined
        // "a\nb\n"; an empty file stays empty.
        for (const char *const *p = lines; *p; ++p) joined += std::string(*p) + "\n";
        std::string file = ruvtest::read_file(entry.path());
        if (!file.empty() && file.back() != '\n') file += '\n';
        EXPECT_EQ(joined, file);
        // require looks in package.preload first. Checking the entry's type proves the
        // registration without running the module.
        EXPECT_EQ(eval("return type(package.preload['" + name + "'])"), "function");
    }
    EXPECT_EQ(tzl_gl_script_lua_lines("no such text"), nullptr);
    for (const char *stub : {"generator", "tzs", "program", "ast", "code", "Serializer", "preprocessor",
                             "tzmtl_language", "tzmtl_specification", "diagnostics"}) {
        // A name that has an embedded text is a real module, so the stub's error is expected only
        // from the others.
        if (tzl_gl_script_lua_lines(stub)) continue;
        EXPECT_EQ(eval(std::string("return require('") + stub + "')"), "error: not available") << stub;
    }
    // The Lua state was obtained from this object, so it is freed only after the last eval.
    object_free(lua);
}

}  // namespace
