// The multi-pass effect over fixture folders the tests write: effects offered by name
// from the pass folders (past 64 of them), loading by name and by file (once until the
// file changes; refused names), numbered aliases and binds with "blur_width", quality
// to texture types, and the run: inputs resolved from the node's capture, earlier
// steps, output aliases, the pass's textures and the history; enable off; child chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bundles/orvane/shader/tests/orvane_shader_test_support.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "kernel/tests/support/test_files.h"
#include "orvane_effects_test_shaders.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "tzl_glpass.h"
#include "tzl_glslab.h"

using effectstest::description;

namespace {

// Writes shader descriptions and pass documents to a scratch folder, puts it on the search path
// and drives tzl_gl_pass objects by effect name or file. A pass turns the parameters of its steps
// into attributes, numbering repeats, and step_of uses such an alias to find the step behind it;
// value then reads that step's shader. For runs, a small node class answers with texture names the
// fixture has registered, and the tests check which names each step received as inputs. No picture
// is examined here. The fixture owns the objects, the node and the folder, and removes them in
// that order.
symbol *S(const char *s)
{
    return gensym(s);
}

// inner goes between the tags and attrs into the opening one, both as raw XML: step("a.tzs", "",
// "dim=\"8 8\"") gives a subpass with a dim attribute and no inputs. Quotes in attrs are the
// caller's to write.
std::string step(const char *file, const std::string &inner = "", const std::string &attrs = "")
{
    return std::string("<subpass file=\"") + file + "\" " + attrs + ">" + inner + "</subpass>";
}

// The fixture folder: shader descriptions at its top, pass documents in passes/.
std::string effects_document()
{
    // Seventy effects, many0 to many69, so that the list has to grow past 64.
    std::string many;
    for (int i = 0; i < 70; ++i)
        many += "<pass name=\"many" + std::to_string(i) + "\">" + step("amount.tzs") + "</pass>";
    // Five more effects follow, which makes 75 in this document; the count checked in the first
    // test changes with any added here. In chain, the first step names its output so that the
    // second can ask for it, and the second lists one input of each remaining kind.
    return "<passes>" + many + "<pass name=\"twice\">" + step("amount.tzs") + step("amount.tzs") + "</pass>" +
           "<pass name=\"bound\"><bind name=\"strength\" param=\"amount\"/>" + step("amount.tzs") +
           step("amount.tzs") + "</pass>" +
           "<pass name=\"blur\"><bind name=\"blur_width\" param=\"width\" default=\"2\"/>" +
           step("width.tzs") + step("width.tzs") + step("width.tzs") + step("width.tzs") + "</pass>" +
           "<pass name=\"depthy\">" + step("amount.tzs", "", "output=\"DEPTH\"") + step("amount.tzs") +
           "</pass>" + "<pass name=\"chain\">" +
           step("amount.tzs", "<input source=\"COLOR\"/><input source=\"NORMALS\"/>",
                "out_name=\"blurred\"") +
           step("amount.tzs",
                "<input source=\"blurred\"/><input source=\"PREVIOUS\"/><input source=\"TEXTURE0\"/>"
                "<input source=\"VELOCITY\"/><input source=\"HISTORY\"/>") +
           "</pass></passes>";
}

// A node as the pass sees one: capture targets by number, a texture type, and the
// capture targets asked for.
struct Node {
    object ob;
    // Written by the pass through the attribute registered below and read straight from the field
    // by the tests.
    symbol *type;
    // The highest capture target asked for so far.
    long mrt;
};

t_tzl_class *node_class()
{
    static t_tzl_class *c = [] {
        t_tzl_class *k =
            tzl_class_new("pass_test_node", nullptr, nullptr, (long)sizeof(Node), (long)TZL_NEW_POINTERS, 0L);
        // Target 2 is "cap2". SetUp registers textures cap1 to cap3, so names for targets 1 to 3
        // lead to real objects.
        tzl_class_addmethod(k, reinterpret_cast<method>(+[](Node *, long n) -> void * {
                                return gensym(("cap" + std::to_string(n)).c_str());
                            }),
                            "gettarget", (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_addmethod(k, reinterpret_cast<method>(+[](Node *x, long n) -> void * {
                                // Keeps the maximum, so the requests may come in any order: 1, 3,
                                // 2 still leaves 3.
                                x->mrt = std::max(x->mrt, n);
                                return nullptr;
                            }),
                            "enablemrt", (long)TZL_METHOD_PRIVATE, 0L);
        // Bound by offset, so setting the attribute stores into the field without a setter.
        tzl_class_addattr(k, tzl_object_new(gensym("tzl_attr_offset"), gensym("type"), gensym("symbol"), 0L,
                                            nullptr, nullptr, (long)offsetof(Node, type)));
        tzl_class_register(k);
        return k;
    }();
    return c;
}

struct GuiPass : ::testing::Test {
    RootContext root;
    std::filesystem::path folder;
    // Textures first, then the passes as they are made; freeing in reverse lets the passes go
    // before the textures they name.
    std::vector<void *> objects;
    Node *node = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(tzl_gl_shader_init(), 0);
        folder = ruvtest::scratch_folder("passes");
        // tag does nothing in the shader. It is there so that a step still has an attribute of its
        // own when a bind takes amount away, and can be found by it.
        ruvtest::write_file(folder / "amount.tzs",
                            description(R"(<param name="amount" type="float" default="0.5"/>
                                <param name="tex0" type="int" default="0"/>
                                <param name="tag" type="float" default="0"/>)"));
        ruvtest::write_file(folder / "width.tzs",
                            description(R"(<param name="width" type="vec2" default="0 0"/>
                                <param name="tag" type="float" default="0"/>)"));
        ruvtest::write_file(folder / "passes" / "effects.xml", effects_document());
        // This pass has no name of its own and is offered under its file name less the last
        // extension: "unnamed.fx".
        ruvtest::write_file(folder / "passes" / "unnamed.fx.xml", "<pass>" + step("amount.tzs") + "</pass>");
        ruvtest::write_file(folder / "passes" / "notes.txt", "not a pass");
        // At the top and not in passes/, so it can be loaded by file but is not counted among the
        // effects offered.
        ruvtest::write_file(folder / "single.xml", "<pass name=\"single\">" + step("amount.tzs") + "</pass>");
        ruvtest::write_file(folder / "broken.xml", "<pass name=");
        ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, folder.c_str(), 1, 0), 0);
        // Three textures for the node's targets, and one more to serve as the pass's own texture
        // or a parent's output.
        for (const char *cap : {"cap1", "cap2", "cap3", "extra"}) {
            void *t = tzl_gl_texture_new(S("passctx"));
            ASSERT_NE(t, nullptr);
            tzl_attr_setsym(t, S("name"), S(cap));
            tzl_object_register(t, S(cap));
            objects.push_back(t);
        }
        node = static_cast<Node *>(tzl_object_alloc(node_class()));
        node->type = S("char");
    }
    void TearDown() override
    {
        // The objects go before the node, and the folder last. The node is checked because an
        // assertion in SetUp may have ended it early.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) tzl_object_free(*it);
        if (node) tzl_object_free(node);
        std::filesystem::remove_all(folder);
    }
    // The fixture keeps the pointer and frees it, so tests must not. The console is captured for
    // the creation alone and heard again once this returns.
    t_tzl_gl_pass *pass()
    {
        ConsoleCapture quiet;  // no video plane class in this program
        auto *p = tzl_gl_pass_new(S("passctx"));
        if (p) objects.push_back(p);
        return p;
    }
    // The cast holds for steps that are slabs. A step with DEPTH output is a shader instead, so
    // the depth test sends the message itself.
    static t_tzl_gl_slab *step_of(t_tzl_gl_pass *p, const char *alias)
    {
        return static_cast<t_tzl_gl_slab *>(tzl_object_method(p, S("compiler"), S(alias)));
    }
    static std::vector<float> value(t_tzl_gl_slab *slab, const char *param)
    {
        return shadertest::floats(
            tzl_gl_shader_getshaderparam(static_cast<tzl_gl_shader *>(slab->shader), S(param)));
    }
};

TEST_F(GuiPass, EffectsOfThePassFoldersAreOfferedByNamePastSixtyFour)
{
    t_tzl_gl_pass *p = pass();
    ASSERT_NE(p, nullptr);
    {
        ConsoleCapture console;  // the notes beside the descriptions are passed over quietly
        ASSERT_EQ(tzl_gl_pass_build_typelist(), 0);
        EXPECT_EQ(console.texts(), std::vector<std::string>{});
    }
    std::vector<std::string> known;
    for (long i = 0; i < tzl_gl_pass_effect_count(); ++i) known.push_back(tzl_gl_pass_effect_name(i)->name);
    // 75 from effects.xml and 1 from unnamed.fx.xml; notes.txt adds none.
    EXPECT_EQ(known.size(), 76u);
    for (const char *n : {"many0", "many69", "twice", "chain", "unnamed.fx"})
        EXPECT_NE(std::find(known.begin(), known.end(), n), known.end()) << n;
    ASSERT_NE(object_attr_get_own(p, S("fxname")), nullptr);
    EXPECT_EQ(object_attr_attr_getlong(p, S("fxname"), S("dynamicattr")), 1);
    long count = 0;
    // The call allocates the atoms, and the caller frees them with sysmem_freeptr.
    atom *label = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(p, S("fxname"), S("label"), &count, &label), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(atom_getsym(label), S("FX Name"));
    sysmem_freeptr(label);

    ConsoleCapture console;
    tzl_attr_setsym(p, S("fxname"), S("many69"));
    EXPECT_EQ(tzl_attr_getsym(p, S("fxname")), S("many69"));
    EXPECT_NE(step_of(p, "amount"), nullptr);
    // An unknown name is reported and changes nothing: the effect loaded before stays.
    tzl_attr_setsym(p, S("fxname"), S("nowhere"));
    EXPECT_EQ(tzl_attr_getsym(p, S("fxname")), S("many69"));
    EXPECT_EQ(console.texts(1), std::vector<std::string>{"invalid fxname: nowhere"});
}

TEST_F(GuiPass, PackagesAddTheEffectsOfTheirMediaPassFolders)
{
    char user[MAX_PATH_CHARS] = "";
    path_standardfolder(PATH_FOLDER_USERPRODUCT, user);
    const std::filesystem::path package = std::filesystem::path(user) / "Packages" / "Fxpack";
    ruvtest::write_file(package / "package-info.json", R"({"version": "1.0.0"})");
    ruvtest::write_file(package / "media" / "tazzle" / "passes" / "packed.xml",
                        "<pass name=\"packed\">" + step("amount.tzs") + "</pass>");
    // In the same package but outside media/tazzle/passes, so this effect must not turn up in the
    // list.
    ruvtest::write_file(package / "media" / "elsewhere" / "loose.xml", "<pass name=\"loose\"/>");
    // The packages are taken up and their paths built before the list of effects is, since the
    // list is read from those folders.
    packages_prefdict_update(dictionary_new());
    packages_startup();
    packages_path_build();
    t_tzl_gl_pass *p = pass();
    ASSERT_EQ(tzl_gl_pass_build_typelist(), 0);
    std::vector<std::string> known;
    for (long i = 0; i < tzl_gl_pass_effect_count(); ++i) known.push_back(tzl_gl_pass_effect_name(i)->name);
    EXPECT_NE(std::find(known.begin(), known.end(), "packed"), known.end());
    EXPECT_EQ(std::find(known.begin(), known.end(), "loose"), known.end());
    tzl_attr_setsym(p, S("fxname"), S("packed"));
    EXPECT_NE(step_of(p, "amount"), nullptr);
    std::filesystem::remove_all(package);
}

TEST_F(GuiPass, ParamSetsAttributesTheUserMaySetAndReadLoadsAFile)
{
    t_tzl_gl_pass *p = pass();
    atom file;
    atom_setsym(&file, S("single.xml"));
    tzl_object_method_typed(p, S("read"), 1, &file, nullptr);
    EXPECT_EQ(tzl_attr_getsym(p, S("fxname")), S("single"));
    // Sends the message as a user would, with the attribute's name as the first atom and the value
    // as the second.
    const auto param = [p](const char *name, double v) {
        atom a[2];
        atom_setsym(a, S(name));
        atom_setfloat(a + 1, v);
        tzl_object_method_typed(p, S("param"), 2, a, nullptr);
    };
    ConsoleCapture console;
    param("amount", 0.75);
    EXPECT_EQ(value(step_of(p, "amount"), "amount"), std::vector<float>{0.75f});
    // Two ways to be refused: no attribute has this name, and out_name exists but may only be
    // read. Each gets a message of its own.
    param("nosuch", 1);
    param("out_name", 1);
    EXPECT_EQ(console.texts(1),
              (std::vector<std::string>{"invalid message nosuch", "attribute out_name is not settable"}));
}

TEST_F(GuiPass, RepeatedParametersAreNumberedAndBindsDriveEverySteps)
{
    t_tzl_gl_pass *p = pass();
    tzl_attr_setsym(p, S("fxname"), S("twice"));
    // Both steps run amount.tzs. The first keeps the plain alias and the second gets "_1"; the
    // pointers differ, so the steps share a file but not a slab.
    t_tzl_gl_slab *first = step_of(p, "amount"), *second = step_of(p, "amount_1");
    ASSERT_TRUE(first && second && first != second);
    // The parameter naming a texture unit gets no attribute on the pass.
    EXPECT_EQ(object_attr_get_own(p, S("tex0")), nullptr);
    tzl_attr_setfloat(p, S("amount_1"), 0.9f);
    EXPECT_EQ(value(first, "amount"), std::vector<float>{0.5f});
    EXPECT_EQ(value(second, "amount"), std::vector<float>{0.9f});
    EXPECT_FLOAT_EQ(tzl_attr_getfloat(p, S("amount_1")), 0.9f);

    tzl_attr_setsym(p, S("fxname"), S("bound"));
    // Once a bind drives a parameter, its own aliases are no longer offered; strength writes both
    // steps at once. They are found by tag here, as amount is gone.
    EXPECT_EQ(object_attr_get_own(p, S("amount")), nullptr);
    EXPECT_EQ(object_attr_get_own(p, S("amount_1")), nullptr);
    tzl_attr_setfloat(p, S("strength"), 0.25f);
    EXPECT_FLOAT_EQ(tzl_attr_getfloat(p, S("strength")), 0.25f);
    EXPECT_EQ(value(step_of(p, "tag"), "amount"), std::vector<float>{0.25f});
    EXPECT_EQ(value(step_of(p, "tag_1"), "amount"), std::vector<float>{0.25f});
    EXPECT_EQ(tzl_object_method(p, S("palias_to_pname"), S("strength")), S("amount"));

    // blur_width over four steps (each found by its numbered "tag"): the default of 2
    // applied after loading, then 3.
    tzl_attr_setsym(p, S("fxname"), S("blur"));
    const char *tags[] = {"tag", "tag_1", "tag_2", "tag_3"};
    // A bind covers several steps, and asking for its compiler gives the first of them.
    EXPECT_EQ(step_of(p, "blur_width"), step_of(p, "tag"));
    // The default of 2 on the fourth step: vertical, second pair, so 2 * 2 = 4 in y.
    EXPECT_EQ(value(step_of(p, "tag_3"), "width"), (std::vector<float>{0, 4}));
    tzl_attr_setfloat(p, S("blur_width"), 3);
    // Steps alternate between x and y, and the width grows with each pair: step i gets 3 * (i / 2
    // + 1), in x for even i and in y for odd. That is 3, 3, 6, 6 for i from 0 to 3.
    const std::vector<float> widths[] = {{3, 0}, {0, 3}, {6, 0}, {0, 6}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(value(step_of(p, tags[i]), "width"), widths[i]) << i;
}

TEST_F(GuiPass, ANumberedAliasAlreadyTakenIsSaidAndLeftOut)
{
    // The first step has both amount and amount_1: the second step's amount would be
    // amount_1 too.
    ruvtest::write_file(folder / "clash.tzs", description(R"(<param name="amount" type="float" default="0.5"/>
        <param name="amount_1" type="float" default="0.1"/>)"));
    // Kept outside passes/ and loaded by file, which leaves the count of offered effects alone.
    ruvtest::write_file(folder / "clash.xml",
                        "<pass name=\"clash\">" + step("clash.tzs") + step("amount.tzs") + "</pass>");
    t_tzl_gl_pass *p = pass();
    ConsoleCapture console;
    tzl_attr_setsym(p, S("file"), S("clash.xml"));
    EXPECT_EQ(console.texts(1), std::vector<std::string>{"error aliasing param: amount_1"});
    t_tzl_gl_slab *first = step_of(p, "amount");
    ASSERT_NE(first, nullptr);
    // The alias stays with the first step, which had it by name; the write below reaches that
    // step's parameter amount_1 and not the second step's amount.
    EXPECT_EQ(step_of(p, "amount_1"), first);
    tzl_attr_setfloat(p, S("amount_1"), 0.7f);
    EXPECT_EQ(value(first, "amount_1"), std::vector<float>{0.7f});
}

TEST_F(GuiPass, ADepthStepIsAShaderWhoseParametersAreAttributesToo)
{
    t_tzl_gl_pass *p = pass();
    tzl_attr_setsym(p, S("fxname"), S("depthy"));
    // Held as void * until its class has been checked; the cast further down depends on that.
    void *depth = tzl_object_method(p, S("compiler"), S("amount"));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(tzl_object_classname(depth), S("tzl_gl_shader"));
    tzl_attr_setfloat(p, S("amount"), 0.125f);
    EXPECT_EQ(
        shadertest::floats(tzl_gl_shader_getshaderparam(static_cast<tzl_gl_shader *>(depth), S("amount"))),
        std::vector<float>{0.125f});
    EXPECT_FLOAT_EQ(tzl_attr_getfloat(p, S("amount")), 0.125f);
    ConsoleCapture quiet;
    tzl_gl_pass_drawpass(p, node, nullptr);  // no plane to show the depth step: the rest runs
    // The second step lists no inputs, and its first input stays empty after the depth step. The
    // pass's output is still that of its last step.
    EXPECT_EQ(step_of(p, "amount_1")->input_names[0], nullptr);
    EXPECT_EQ(tzl_attr_getsym(p, S("out_name")), tzl_attr_getsym(step_of(p, "amount_1"), S("out_name")));
}

TEST_F(GuiPass, AFileLoadsOnceUntilItChangesAndPathsAreRefused)
{
    t_tzl_gl_pass *p = pass();
    tzl_attr_setsym(p, S("file"), S("single.xml"));
    EXPECT_EQ(tzl_attr_getsym(p, S("fxname")), S("single"));
    t_tzl_gl_slab *loaded = step_of(p, "amount");
    ASSERT_NE(loaded, nullptr);
    tzl_attr_setsym(p, S("file"), S("single.xml"));
    // The same slab pointer shows that nothing was loaded again: name and modification time are
    // both unchanged.
    EXPECT_EQ(step_of(p, "amount"), loaded);
    const auto file = folder / "single.xml";
    // Only the time moves and the contents stay, so a new slab below is due to the time alone.
    // Five seconds is more than a coarse file clock could round away.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    tzl_attr_setsym(p, S("file"), S("single.xml"));
    EXPECT_NE(step_of(p, "amount"), loaded);
    EXPECT_NE(step_of(p, "amount"), nullptr);

    ConsoleCapture console;
    // The first two are refused for carrying a folder, although passes/effects.xml does exist; the
    // third is a plain name with no file behind it. The last is found but cannot be parsed.
    for (const char *name : {"../single.xml", "passes/effects.xml", "missing.xml", "broken.xml"})
        tzl_attr_setsym(p, S("file"), S(name));
    // The parser's messages give the full path, whereas a file that cannot be found is reported by
    // the name as given.
    const std::string broken = (folder / "broken.xml").string();
    EXPECT_EQ(console.texts(1),
              (std::vector<std::string>{
                  "tzl.gl.pass: can't find file ../single.xml",
                  "tzl.gl.pass: can't find file passes/effects.xml",
                  "tzl.gl.pass: can't find file missing.xml",
                  "xmltree_document: error reading file " + broken + " at byte offset 0 / unclosed token",
                  "line (1): <pass name=",
                  "tzl.gl.pass: error loading xml for file " + broken,
              }));
    EXPECT_NE(step_of(p, "amount"), nullptr);  // the chain of before stays
}

TEST_F(GuiPass, QualityGivesTheTextureTypes)
{
    t_tzl_gl_pass *p = pass();
    tzl_attr_setsym(p, S("fxname"), S("twice"));
    // The last row is a name with no meaning as a quality; it falls back to "auto".
    const struct {
        const char *quality, *type;
    } cases[] = {{"hi", "float32"}, {"med", "float16"}, {"lo", "char"}, {"shiny", "auto"}};
    for (const auto &c : cases) {
        tzl_attr_setsym(p, S("quality"), S(c.quality));
        // The type reaches the steps as soon as quality is set, but the node takes it over only at
        // the update below.
        EXPECT_EQ(tzl_attr_getsym(step_of(p, "amount_1"), S("type")), S(c.type)) << c.quality;
        tzl_gl_pass_update(p, node);
        EXPECT_EQ(node->type, S(c.type)) << c.quality;
    }
    EXPECT_EQ(tzl_gl_pass_update(p, nullptr), 0x494E5649L);
}

TEST_F(GuiPass, ARunResolvesEachInputAndKeepsTheLastOutputAsHistory)
{
    t_tzl_gl_pass *p = pass();
    tzl_attr_setsym(p, S("fxname"), S("chain"));
    tzl_attr_setsym(p, S("texture"), S("extra"));
    t_tzl_gl_slab *first = step_of(p, "amount"), *second = step_of(p, "amount_1");
    ASSERT_TRUE(first && second);
    // The update asks the node for the targets the inputs need, before any run: COLOR is 1,
    // NORMALS 2 and VELOCITY 3, so the highest seen is 3.
    tzl_gl_pass_update(p, node);
    EXPECT_EQ(node->mrt, 3);  // COLOR, NORMALS and VELOCITY are captured

    ConsoleCapture quiet;  // drawing outside a frame
    // The flag is cleared before each run that should take place; a run while it is set is
    // skipped.
    tzl_object_method(p, S("cleardrawflag"));
    tzl_gl_pass_drawpass(p, node, nullptr);
    symbol *blurred = tzl_attr_getsym(first, S("out_name"));
    // The name in the document is only the start of the real one, which gets a suffix. rfind from
    // position 0 tests for the prefix.
    EXPECT_EQ(std::string(blurred->name).rfind("blurred_", 0), 0u);
    EXPECT_EQ(first->input_names[0], S("cap1"));
    EXPECT_EQ(first->input_names[1], S("cap2"));
    // "blurred" and PREVIOUS lead to the same texture, as the aliased step is also the one just
    // before. TEXTURE0 is the pass's own texture attribute.
    EXPECT_EQ(second->input_names[0], blurred);
    EXPECT_EQ(second->input_names[1], blurred);
    EXPECT_EQ(second->input_names[2], S("extra"));
    EXPECT_EQ(second->input_names[3], S("cap3"));
    EXPECT_EQ(second->input_names[4], nullptr);  // no history on the first run
    EXPECT_EQ(tzl_attr_getsym(p, S("out_name")), tzl_attr_getsym(second, S("out_name")));

    // Once a run: the flag holds it until cleared. The second run reads the history.
    tzl_gl_pass_drawpass(p, node, nullptr);
    // Still empty although a second run would have had a history to read: the call above did
    // nothing.
    EXPECT_EQ(second->input_names[4], nullptr);
    tzl_object_method(p, S("cleardrawflag"));
    tzl_gl_pass_drawpass(p, node, S("cap2"));
    EXPECT_EQ(first->input_names[0], S("cap2"));  // a parent's output comes in as COLOR
    // The history is a registered texture other than the current output, so the step does not read
    // the texture it draws into.
    ASSERT_NE(second->input_names[4], nullptr);
    EXPECT_NE(second->input_names[4], tzl_attr_getsym(second, S("out_name")));
    EXPECT_NE(tzl_object_findregistered(second->input_names[4]), nullptr);
}

TEST_F(GuiPass, DisabledPassesHandOnAndChildrenFollowTheLayer)
{
    t_tzl_gl_pass *parent = pass(), *child = pass();
    // The child is looked up by name, so both names are set before the two are linked.
    tzl_attr_setsym(parent, S("name"), S("parent_pass"));
    tzl_attr_setsym(child, S("name"), S("child_pass"));
    tzl_attr_setsym(parent, S("fxname"), S("twice"));
    tzl_attr_setsym(child, S("fxname"), S("chain"));
    tzl_attr_setsym(parent, S("child"), S("child_pass"));
    // Set to 1 and back, so that the 0 arrives as a change. The child follows one layer above its
    // parent: 0 + 1 = 1.
    tzl_attr_setlong(parent, S("layer"), 1);
    tzl_attr_setlong(parent, S("layer"), 0);
    EXPECT_EQ(tzl_attr_getlong(child, S("layer")), 1);

    ConsoleCapture quiet;
    tzl_attr_setlong(parent, S("enable"), 0);
    // Drawing the parent runs its child as well; the child is never drawn directly here.
    tzl_gl_pass_drawpass(parent, node, nullptr);
    EXPECT_EQ(tzl_attr_getsym(parent, S("out_name")), S("cap1"));
    // The child ran with the parent's output as its colour.
    EXPECT_EQ(step_of(child, "amount")->input_names[0], S("cap1"));
    // Needed for the second run. This time a colour is passed in, and the disabled parent hands on
    // that name in place of the node's cap1.
    tzl_object_method(parent, S("cleardrawflag"));
    tzl_gl_pass_drawpass(parent, node, S("extra"));
    EXPECT_EQ(tzl_attr_getsym(parent, S("out_name")), S("extra"));
}

}  // namespace
