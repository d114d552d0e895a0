// The material object: its attributes and the generator requests they make, texture
// slots, and in frames of a render object the shader it generates only after a change,
// the values set with `param` surviving regeneration, code that does not parse, and a
// drawable shaded by it.
#include <gtest/gtest.h>
#include <lauxlib.h>

#include <string>
#include <vector>

#include "bundles/orvane/context/tests/orvane_attr_properties.h"
#include "bundles/orvane/drawables/tzl_glgridshape.h"
#include "bundles/orvane/scene/orvane_glnode_scene.h"
#include "bundles/orvane/scene/tests/orvane_scene_frame_fixture.h"
#include "console_capture.h"
#include "kernel/tests/support/test_atoms.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "tzl_gllight.h"
#include "tzl_gllua.h"
#include "tzl_glmaterial.h"
#include "tzl_glmaterialsystem.h"
#include "tzl_glscenegraph.h"
#include "tzl_glshader.h"

using ruvtest::afloat;
using ruvtest::asym;

namespace {

// gensym interns its text, so equal names give one pointer. That is why the tests below can
// compare symbols with EXPECT_EQ by address and still be comparing names.
symbol *S(const char *s)
{
    return gensym(s);
}

// Owns one material object for the length of a test. Copying is deleted because two wrappers
// around the same pointer would both free it. A test that frees the object early must set x to
// null.
struct Material {
    t_tzl_gl_material *x;
    explicit Material(const char *drawto = "")
    {
        // Every wrapper runs the class setup again, and several are made in one process, so the
        // setup has to answer 0 on repeated calls as well as on the first.
        EXPECT_EQ(tzl_gl_material_init(), 0);
        atom a = asym(drawto);
        // The constructor takes an atom count and an atom pointer, with the count cast to a
        // pointer. An empty destination is still passed as one atom, so the count stays 1.
        x = static_cast<t_tzl_gl_material *>(tzl_object_new(S("tzl_gl_material"), (void *)1, &a));
        // A fatal ASSERT returns from the function it stands in, which a constructor does not
        // allow. A failed creation is therefore recorded and the test goes on with x null.
        EXPECT_NE(x, nullptr);
    }
    ~Material()
    {
        if (x) tzl_object_free(x);
    }
    // The atoms are taken by value so that data() gives a pointer the call may write through. The
    // answer is thrown away; a test that needs one calls tzl_object_method_typed itself with an
    // atom for the result.
    void send(const char *msg, std::vector<atom> atoms = {})
    {
        tzl_object_method_typed(x, S(msg), (long)atoms.size(), atoms.data(), nullptr);
    }
    Material(const Material &) = delete;
    Material &operator=(const Material &) = delete;
};

// Writes each entry as its name and a sign, so that a whole list can be compared at once in order:
// cubemap with flag 0 becomes "cubemap-", with flag 1 "cubemap+".
std::vector<std::string> entries(const tzl_gl_material_generator_entry *e, long n)
{
    std::vector<std::string> out;
    for (long i = 0; i < n; ++i) out.push_back(std::string(e[i].name->name) + (e[i].flag ? "+" : "-"));
    return out;
}

// Two separate flags are followed here. A change of shading model raises generate, while a change
// of fog raises rebuild. No frame is drawn to use them up, so the test clears them by hand between
// steps.
TEST(MaterialObject, ModelsFogAndShadingAttributes)
{
    Material m;
    EXPECT_EQ(m.x->type, S("default"));
    EXPECT_EQ(m.x->rebuild, 1);
    EXPECT_EQ(m.x->generate, 0);

    tzl_attr_setsym(m.x, S("diffuse_model"), S("oren_nayer"));
    EXPECT_EQ(m.x->generate, 1);
    m.x->generate = 0;
    // Setting the value it already has must leave generate at 0; otherwise repeated messages from
    // a patch would bring on needless generation.
    tzl_attr_setsym(m.x, S("diffuse_model"), S("oren_nayer"));
    EXPECT_EQ(m.x->generate, 0);
    // phong is a specular model and not a diffuse one. A name outside the attribute's own choices
    // is dropped and the earlier oren_nayer stays.
    tzl_attr_setsym(m.x, S("diffuse_model"), S("phong"));
    EXPECT_EQ(tzl_attr_getsym(m.x, S("diffuse_model")), S("oren_nayer"));
    tzl_attr_setsym(m.x, S("specular_model"), S("cook_torrance"));
    EXPECT_EQ(m.x->generator->specular, S("cook_torrance"));

    m.x->rebuild = 0;
    // "fog" is not one of the choices none, linear, exp and exp2, so the mode remains none. As
    // nothing changed, rebuild must stay at the 0 set just above.
    tzl_attr_setsym(m.x, S("fog"), S("fog"));
    EXPECT_EQ(m.x->fog, S("none"));
    EXPECT_EQ(m.x->rebuild, 0);
    tzl_attr_setsym(m.x, S("fog"), S("exp2"));
    EXPECT_EQ(m.x->rebuild, 1);
    m.x->rebuild = 0;
    // Without an argument the fog message goes back to none. The mode was exp2, so this is a real
    // change and rebuild is raised.
    m.send("fog");
    EXPECT_EQ(m.x->fog, S("none"));
    EXPECT_EQ(m.x->rebuild, 1);

    // One attribute drives two fields: a softness of 0.25 gives a radius of 0.25 and a hardness of
    // 1 - 0.25 = 0.75. Reading the softness back must agree with them.
    tzl_attr_setfloat(m.x, S("shadow_soft"), 0.25);
    EXPECT_FLOAT_EQ(m.x->shadow_radius, 0.25f);
    EXPECT_FLOAT_EQ(m.x->shadow_hard, 0.75f);
    EXPECT_FLOAT_EQ((float)tzl_attr_getfloat(m.x, S("shadow_soft")), 0.25f);

    EXPECT_EQ(m.x->override, 0);
    const float red[4] = {1, 0, 0, 1};
    // Setting a colour on the material also switches override on, without a message of its own.
    // The colour itself is kept in the ob3d part of the object.
    tzl_attr_setfloat_array(m.x, S("mat_diffuse"), 4, red);
    EXPECT_EQ(m.x->override, 1);
    EXPECT_FLOAT_EQ(m.x->ob3d->mat_diffuse[0], 1.0f);

    // The two resets cover different state. This one restores models and their sizes, taking
    // diffuse from oren_nayer back to lambert; the red diffuse colour set above waits for
    // reset_colors, which brings its first component from 1 to 0.5.
    m.send("reset_shading_model");
    EXPECT_FLOAT_EQ(m.x->diffuse_size, 0.4f);
    EXPECT_FLOAT_EQ(m.x->ob3d->shininess, 10.0f);
    EXPECT_EQ(m.x->generator->diffuse, S("lambert"));
    m.send("reset_colors");
    EXPECT_FLOAT_EQ(m.x->ob3d->mat_diffuse[0], 0.5f);
    EXPECT_FLOAT_EQ(m.x->ob3d->mat_emission[3], 1.0f);
}

TEST(MaterialObject, AttributesTellTheInspectorTheirLabelsStylesAndChoices)
{
    Material m;
    const auto property = [&m](const char *attr, const char *name) {
        return orvanetest::attr_property(m.x, attr, name);
    };
    // The choices of an enum attribute are compared as a single string separated by spaces, so
    // their order and spelling count too. The labels are not always the attribute's name:
    // shadow_hard is shown as Shadow Hardness.
    const struct {
        const char *attr, *label, *style, *enumvals, *basic, *introduced;
    } cases[] = {
        {"type", "Type", "", "", "", ""},
        {"drawto", "Drawto", "", "", "1", ""},
        {"fog", "Fog", "enum", "none linear exp exp2", "", ""},
        {"override", "Override", "onoff", "", "1", ""},
        {"specular_model", "Specular Model", "enum", "blinn phong toon ward cook_torrance", "1", ""},
        {"diffuse_model", "Diffuse Model", "enum", "lambert oren_nayer toon minnaert", "1", ""},
        {"diffuse_size", "Diffuse Size", "", "", "", ""},
        {"specular_smooth", "Specular Smooth", "", "", "", ""},
        {"darkness", "Darkness", "", "", "", ""},
        {"shadow_soft", "Shadow Softness", "", "", "", "7.0.0"},
        {"shadow_radius", "Shadow Radius", "", "", "", "7.0.0"},
        {"shadow_eps", "Shadow Eps", "", "", "", "7.0.0"},
        {"shadow_hard", "Shadow Hardness", "", "", "", "7.0.0"},
        {"heightmap_mode", "Heightmap Mode", "enum", "parallax vtf vtf_normals", "", ""},
        {"activeinput", "Active Input", "", "", "", ""},
    };
    // Each expectation carries the attribute's name, since a failure inside the loop would
    // otherwise not tell which row it came from.
    for (const auto &c : cases) {
        EXPECT_EQ(property(c.attr, "label"), c.label) << c.attr;
        EXPECT_EQ(property(c.attr, "style"), c.style) << c.attr;
        EXPECT_EQ(property(c.attr, "enumvals"), c.enumvals) << c.attr;
        EXPECT_EQ(property(c.attr, "basic"), c.basic) << c.attr;
        EXPECT_EQ(property(c.attr, "introduced"), c.introduced) << c.attr;
    }
}

TEST(MaterialObject, ANewDestinationTakesTheMaterialItsShaderAndTextures)
{
    // A scene graph goes when its last member leaves: it is looked for each time.
    const auto materials = [](const char *name) {
        void *sg = tzl_gl_scenegraph_getscenegraph_if_exists(S(name));
        // A destination without a scene graph counts as zero materials, so the lambda can also be
        // asked about a name whose graph is already gone.
        return sg ? tzl_gl_scenegraph_material_count(sg) : 0;
    };
    Material m("mtl_dest_a");
    EXPECT_EQ(materials("mtl_dest_a"), 1);
    m.send("diffuse_texture", {asym("mtl_dest_tex")});
    // The second pass sets the destination the material already has. The counts must stay at 0 and
    // 1: joining the same scene graph again must not enter the material twice.
    for (int twice = 0; twice < 2; ++twice) {
        tzl_attr_setsym(m.x, S("drawto"), S("mtl_dest_b"));
        EXPECT_EQ(tzl_attr_getsym(m.x, S("drawto")), S("mtl_dest_b"));
        EXPECT_EQ(materials("mtl_dest_a"), 0);
        EXPECT_EQ(materials("mtl_dest_b"), 1);
    }
    EXPECT_EQ(tzl_attr_getsym(m.x->shader, S("drawto")), S("mtl_dest_b"));
    // Slot 0 holds the diffuse texture sent above. The check is fatal because the next line passes
    // the pointer on.
    ASSERT_NE(m.x->slot_textures[0], nullptr);
    EXPECT_EQ(tzl_attr_getsym(m.x->slot_textures[0], S("drawto")), S("mtl_dest_b"));
    // Freed here and not by the wrapper, so that the count can be read afterwards. Setting x to
    // null keeps the destructor from freeing it a second time.
    tzl_object_free(m.x);
    m.x = nullptr;
    EXPECT_EQ(materials("mtl_dest_b"), 0);
}

TEST(MaterialObject, GeneratorRequestsFollowTheSlots)
{
    // A request may pull in others: an environment texture adds the fresnel option, and the
    // parallax option adds a heightmap texture. Switching off a diffuse texture that was never on
    // still records "diffuse-". The unknown kind "request" leaves no entry.
    const struct {
        const char *kind, *name;
        long flag;
        std::vector<std::string> textures, options;
    } cases[] = {
        {"texture", "environment", 1, {"environment+"}, {"fresnel+"}},
        {"texture", "normals", 1, {"normals+"}, {"bump+"}},
        {"option", "parallax", 1, {"heightmap+"}, {"parallax+"}},
        {"texture", "diffuse", 0, {"diffuse-"}, {}},
        {"request", "diffuse", 1, {}, {}},
    };
    for (const auto &c : cases) {
        // A fresh material for each row, because entries are kept once added and would show up in
        // the lists of later rows.
        Material m;
        tzl_gl_material_generator_do(m.x, S(c.kind), S(c.name), c.flag);
        EXPECT_EQ(entries(m.x->generator->textures, m.x->generator->texture_count), c.textures) << c.name;
        EXPECT_EQ(entries(m.x->generator->options, m.x->generator->option_count), c.options) << c.name;
        // The row's texture list doubles as the expected flag: generate is raised for the four
        // rows that record a texture and stays 0 for the unknown kind.
        EXPECT_EQ(m.x->generate, c.textures.empty() ? 0 : 1) << c.name;
    }
    // Environment off clears both options; entries stay sorted and stay once added.
    Material m;
    tzl_gl_material_generator_do(m.x, S("option"), S("cubemap"), 1);
    tzl_gl_material_generator_do(m.x, S("texture"), S("environment"), 1);
    tzl_gl_material_generator_do(m.x, S("texture"), S("environment"), 0);
    EXPECT_EQ(entries(m.x->generator->options, m.x->generator->option_count),
              (std::vector<std::string>{"cubemap-", "fresnel-"}));
    // The caller owns the dictionary and frees it below. A texture entry appears in it with tex_
    // before its name, an option under its plain name. Both are present although their flags are
    // now 0; heightmap_mode is absent, as no heightmap was asked for.
    dictionary *d = tzl_gl_material_generator_get_description(m.x->generator);
    EXPECT_TRUE(dictionary_hasentry(d, S("tex_environment")));
    EXPECT_TRUE(dictionary_hasentry(d, S("cubemap")));
    EXPECT_FALSE(dictionary_hasentry(d, S("heightmap_mode")));
    object_free(d);
}

TEST(MaterialObject, TextureSlots)
{
    Material m;
    ConsoleCapture cap;
    // No texture slot answers to input 9. Whatever arrives there is reported and otherwise
    // ignored.
    m.x->activeinput = 9;
    m.send("clear");
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"input 9 to tzl.gl.material not used right now"});

    // A message that names its slot also makes that slot the active input, moving it from 9 to 0.
    // The generic message further down relies on this: it names no slot and so acts on slot 0.
    m.send("diffuse_texture", {asym("tex_a")});
    EXPECT_EQ(m.x->activeinput, 0);
    EXPECT_EQ(m.x->texture_names[0], S("tex_a"));
    EXPECT_EQ(m.x->generator->texture_count, 1);
    // Two atoms that are not a texture or matrix message: the slot is cleared.
    m.send("tzl_gl_texture", {asym("foo"), asym("bar")});
    EXPECT_EQ(m.x->texture_names[0], S(""));
    // Clearing the slot does not remove the generator's entry but turns its flag to 0.
    EXPECT_EQ(m.x->generator->textures[0].flag, 0);

    // A heightmap in a vertex-fetch mode wants rectangle 0, said once until reset.
    tzl_attr_setsym(m.x, S("heightmap_mode"), S("sideways"));
    EXPECT_EQ(m.x->heightmap_mode, S("parallax"));
    tzl_attr_setsym(m.x, S("heightmap_mode"), S("vtf"));
    void *rect = tzl_object_new(S("tzl_gl_texture"), S(""));
    tzl_attr_setsym(rect, S("name"), S("rect_height"));
    tzl_attr_setlong(rect, S("rectangle"), 1);
    // Drops what was printed so far, so that the comparison below sees the heightmap warning
    // alone.
    cap.clear();
    m.send("heightmap_texture", {asym("rect_height")});
    m.send("heightmap_texture", {asym("rect_height")});
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{
                  "tzl.gl.material: heightmap_mode vtf requires rectangle 0 on heightmap input texture"});
    EXPECT_EQ(m.x->generator->heightmap_mode, S("vtf"));
    // Makes the warning due again. The capture was not cleared in between, so the total rises from
    // one text to two.
    m.send("reset");
    m.send("heightmap_texture", {asym("rect_height")});
    EXPECT_EQ(cap.texts().size(), 2u);
    tzl_object_free(rect);
}

TEST(MaterialSystem, HeightmapModesAndTheirWarnings)
{
    // The generated name is put together from the settings: tzl.material, the diffuse and specular
    // models, then the features in use. With a heightmap but no normals nothing is added; with
    // both it ends in .bump.parallax.
    const struct {
        std::vector<const char *> textures;
        const char *mode;
        const char *warning;
        const char *name;
        const char *mode_after;
    } cases[] = {
        {{"heightmap"},
         "parallax",
         "tzl.gl.material: heightmap_mode parallax requires a normals texture, ignoring heightmap texture.",
         "tzl.material.lambert.blinn",
         "parallax"},
        {{"heightmap", "normals"},
         "parallax",
         nullptr,
         "tzl.material.lambert.blinn.bump.parallax",
         "parallax"},
        {{"heightmap", "normals"},
         "vtf_normals",
         "tzl.gl.material: heightmap_mode vtf_normals not compatible with normal map, using heightmap_mode "
         "vtf.",
         "tzl.material.lambert.blinn.bump.vtf",
         "vtf"},
    };
    for (const auto &c : cases) {
        tzl_gl_material_generator *g = tzl_gl_material_generator_create();
        for (const char *t : c.textures) tzl_gl_material_generator_texture(g, S(t), 1);
        // The generator is used directly here. Through the material object a normals request adds
        // the bump option by itself, so this line has to do it for the rows with two textures.
        if (c.textures.size() > 1) tzl_gl_material_generator_option(g, S("bump"), 1);
        g->heightmap_mode = S(c.mode);
        ConsoleCapture cap;
        ASSERT_EQ(tzl_gl_material_system_generate(g), 0);
        EXPECT_EQ(cap.texts(), c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{})
            << c.mode;
        EXPECT_EQ(g->name, S(c.name)) << c.mode;
        // Generation may correct its input: vtf_normals together with a normal map is written back
        // to the generator as vtf, and the name follows the corrected mode.
        EXPECT_EQ(g->heightmap_mode, S(c.mode_after));
        // The generated definition is registered under its name.
        EXPECT_NE(tzl_gl_material_system_get_material_code(g->name), nullptr);
        tzl_gl_material_generator_destroy(g);
    }
}

TEST(MaterialSystem, ADefinitionThatIsNotTextRegistersNothingAndKeepsTheName)
{
    tzl_gl_material_generator *g = tzl_gl_material_generator_create();
    // minnaert is used by no other test that generates in this file. Definitions stay registered
    // for the life of the process, so a model generated elsewhere could already have code under
    // its name and spoil the null check below.
    tzl_gl_material_generator_set_model(g, S("diffuse"), S("minnaert"));
    // This is the material system's own Lua state, not a copy. The replacement made next affects
    // every generation until the old function is put back.
    lua_State *L = tzl_gl_material_system_lua_state();
    ASSERT_NE(L, nullptr);
    // The script's definition answers a number for a while.
    ASSERT_EQ(luaL_dostring(L,
                            "material_as_text = material "
                            "material = function(f, ...) "
                            "  if f == 'get_material' then return 42 end "
                            "  return material_as_text(f, ...) end"),
              0);
    ConsoleCapture cap;
    // The call still answers 0: a definition that is not text shows only in the console message
    // and in the missing registration, not in the result.
    EXPECT_EQ(tzl_gl_material_system_generate(g), 0);
    // Put back before anything is compared, so that a failed expectation cannot leave later tests
    // with the replaced function.
    ASSERT_EQ(luaL_dostring(L, "material = material_as_text material_as_text = nil"), 0);
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{"ERROR GENERATING MATERIAL"});
    EXPECT_EQ(g->name, S("tzl.material.minnaert.blinn"));
    EXPECT_EQ(tzl_gl_material_system_get_material_code(g->name), nullptr);
    // Answering text again, the same settings register their definition.
    cap.clear();
    EXPECT_EQ(tzl_gl_material_system_generate(g), 0);
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{});
    EXPECT_NE(tzl_gl_material_system_get_material_code(g->name), nullptr);
    tzl_gl_material_generator_destroy(g);
}

TEST(MaterialSystem, NoSceneGraphForTheDestinationWritesNoDescription)
{
    // Without a destination there is no scene graph; a named one is made by the
    // material joining it.
    Material nowhere(""), somewhere("mtl_somewhere");
    const struct {
        t_tzl_gl_material *m;
        long result;
        bool written;
    } cases[] = {{nowhere.x, TZL_ERR_GENERIC, false}, {somewhere.x, 0, true}};
    for (const auto &c : cases) {
        // A known text is put in first, so that a description never written can be told from one
        // that was written.
        tzl_gl_material_text text = "as it was";
        // The counters run on across tests, so only the difference is meaningful. It is read anew
        // for each case because the successful one raises it by one.
        const long descriptions = tzl_gl_material_get_counters().descriptions;
        EXPECT_EQ(tzl_gl_material_system_get_tzs(c.m, S("default"), &text, 0), c.result);
        EXPECT_EQ(text != "as it was", c.written);
        EXPECT_EQ(tzl_gl_material_get_counters().descriptions, descriptions + (c.written ? 1 : 0));
    }
}

TEST(MaterialSystem, AnUnregisteredDefinitionIsShadedAsTheScriptsDefault)
{
    Material m("mtl_unregistered");
    // The definition has an empty accumulate block, so its shader should contain no lighting call.
    // That makes it easy to tell from the default.
    tzl_gl_material_system_read_source(
        "<tazzlematerial><material name=\"mtl_unlit\"><![CDATA[void main() { accumulate() { } }]]></material>"
        "</tazzlematerial>");
    const auto description = [&](const char *type) {
        tzl_gl_material_text text;
        EXPECT_EQ(tzl_gl_material_system_get_tzs(m.x, S(type), &text, 0), 0) << type;
        return text;
    };
    const tzl_gl_material_text plain = description("default");
    // The lambertian call is the mark of the default shading. If it were missing, the later check
    // that mtl_unlit lacks it would prove nothing, so this one is fatal.
    ASSERT_NE(plain.find("lambertian(Nn, L"), std::string::npos);
    EXPECT_EQ(description("mtl_not_registered"), plain);
    // A registered definition is shaded by its own code.
    const tzl_gl_material_text unlit = description("mtl_unlit");
    EXPECT_NE(unlit, plain);
    EXPECT_EQ(unlit.find("lambertian(Nn, L"), std::string::npos);
}

TEST(MaterialSystem, OrenNayarIsAnalyticWithoutTheLookupTable)
{
    // The search path of the tests holds no "oren-nayer.lut.exr".
    ASSERT_EQ(tzl_gl_material_system_uses_oren_nayer_lut(), 0);
    tzl_gl_material_generator *g = tzl_gl_material_generator_create();
    tzl_gl_material_generator_set_model(g, S("diffuse"), S("oren_nayer"));
    ASSERT_EQ(tzl_gl_material_system_generate(g), 0);
    EXPECT_EQ(g->name, S("tzl.material.oren_nayer.blinn"));
    const char *code = tzl_gl_material_system_get_material_code(g->name);
    ASSERT_NE(code, nullptr);
    // The analytic form shows as a function call in the code. No lookup texture goes with it,
    // hence the count of 0 below.
    EXPECT_NE(std::string(code).find("oren_nayer(Vn, Nn, L, roughness)"), std::string::npos);
    EXPECT_EQ(tzl_gl_material_system_get_material_texture_count(g->name), 0);
    tzl_gl_material_generator_destroy(g);
}

TEST(MaterialSystem, DefinitionDocuments)
{
    tzl_gl_material_system_read_source(
        "<tazzlematerial><param name=\"vtf\" type=\"samplerTzl3\" default=\"3\"/>"
        "<param name=\"tint\" type=\"vec3\" default=\"0.5 0.25 1\"/>"
        "<texture file=\"a&amp;b &lt;c&gt; &quot;d&quot;.png\" rectangle=\"0\"/>"
        "<light name=\"doc_light\"><![CDATA[void main() { illuminate() { } }]]></light>"
        "<material name=\"doc_material\"><![CDATA[void main() { }]]></material></tazzlematerial>");
    // The document holds both a light and a material. The light is the one registered, and the
    // material beside it is passed over.
    ASSERT_NE(tzl_gl_material_system_get_light_code(S("doc_light")), nullptr);
    EXPECT_EQ(tzl_gl_material_system_get_material_code(S("doc_material")), nullptr);
    tzl_gl_material_param_list *d = tzl_gl_material_system_get_light_defaults(S("doc_light"));
    // The parameter was written as vtf with type samplerTzl3 but is found as heightmap with type
    // sampler2D. For a sampler the default is the texture unit, here 3.
    tzl_gl_material_param *h = tzl_gl_material_param_list_get_param(d, S("heightmap"));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->type, S("sampler2D"));
    EXPECT_EQ(h->unit, 3);
    tzl_gl_material_param *tint = tzl_gl_material_param_list_get_param(d, S("tint"));
    ASSERT_NE(tint, nullptr);
    // The default "0.5 0.25 1" is split at its spaces into components, so index 1 is 0.25.
    EXPECT_FLOAT_EQ(tint->default_values[1], 0.25f);
    // Texture elements are written back as XML, their values escaped.
    tzl_gl_material_system_read_source(
        "<tazzlematerial><texture file=\"a&amp;b &lt;c&gt; &quot;d&quot;.png\" rectangle=\"0\"/>"
        "<material name=\"doc_textured\"><![CDATA[void main() { }]]></material></tazzlematerial>");
    ASSERT_EQ(tzl_gl_material_system_get_material_texture_count(S("doc_textured")), 1);
    EXPECT_STREQ(tzl_gl_material_system_get_material_texture(S("doc_textured"), 0)->name,
                 "<texture file=\"a&amp;b &lt;c&gt; &quot;d&quot;.png\" rectangle=\"0\" />");
    // Documents without a root, a definition or its code register nothing.
    for (const char *bad : {"<nothing/>", "<tazzlematerial/>",
                            "<tazzlematerial><material name=\"e\"/></tazzlematerial>", "not xml at all <"}) {
        tzl_gl_material_system_read_source(bad);
        // Only the third document names "e", and it has no code. For the others the lookup mainly
        // shows that reading them leaves the system able to answer.
        EXPECT_EQ(tzl_gl_material_system_get_material_code(S("e")), nullptr) << bad;
    }
    ConsoleCapture cap;
    EXPECT_EQ(tzl_gl_material_system_read(S("no_such_material.xml")), TZL_ERR_GENERIC);
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{"tzl.gl.material.system: can't find file no_such_material.xml"});
}

TEST(MaterialObject, ParameterQueries)
{
    Material m;
    atom rv;
    std::vector<atom> name = {asym("size")};
    // A value no query would give, so that an answer left unwritten can be seen.
    atom_setlong(&rv, -1);
    tzl_object_method_typed(m.x, S("getparamlist"), 0, nullptr, &rv);
    EXPECT_EQ(atom_getlong(&rv), -1);  // no uniforms: nothing answered
    tzl_gl_material_param_list *u = tzl_gl_material_param_list_new();
    tzl_gl_material_param *p = tzl_gl_material_param_new(S("size"), S("size"), S("vec2"));
    // The first default is not set and is expected to read as 0, which gives {0, 5} below against
    // the values {1, 2}.
    p->values[0] = 1, p->values[1] = 2, p->default_values[1] = 5;
    tzl_gl_material_param_list_add_name(u, p);
    tzl_object_method(m.x, S("set_uniforms"), u);
    ASSERT_EQ(tzl_object_method_typed(m.x, S("getparamtype"), 1, name.data(), &rv), 0);
    EXPECT_EQ(atom_getsym(&rv), S("vec2"));
    // A parameter of several components is answered as an atomarray that the caller must free. Its
    // atoms belong to it, so they are copied out before object_free.
    const auto floats = [&](const char *query) {
        tzl_object_method_typed(m.x, S(query), 1, name.data(), &rv);
        long n = 0;
        atom *av = nullptr;
        atomarray_getatoms(static_cast<atomarray *>(atom_getobj(&rv)), &n, &av);
        std::vector<double> out;
        for (long i = 0; i < n; ++i) out.push_back(atom_getfloat(av + i));
        object_free(atom_getobj(&rv));
        return out;
    };
    EXPECT_EQ(floats("getparamval"), (std::vector<double>{1, 2}));
    EXPECT_EQ(floats("getparamdefault"), (std::vector<double>{0, 5}));
    tzl_object_method_typed(m.x, S("getparamlist"), 0, nullptr, &rv);
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms(static_cast<atomarray *>(atom_getobj(&rv)), &n, &av);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getsym(av), S("size"));
    object_free(atom_getobj(&rv));
    // The list of names stops at 256.
    tzl_gl_material_param_list *many = tzl_gl_material_param_list_new();
    // 300 uniforms go in and 256 names come out. The surplus is cut off without an error, so a
    // caller cannot take the list as complete once it is that long.
    for (int i = 0; i < 300; ++i) {
        symbol *pn = S(("many_" + std::to_string(i)).c_str());
        tzl_gl_material_param_list_add_name(many, tzl_gl_material_param_new(pn, pn, S("float")));
    }
    tzl_object_method(m.x, S("set_uniforms"), many);
    tzl_object_method_typed(m.x, S("getparamlist"), 0, nullptr, &rv);
    atomarray_getatoms(static_cast<atomarray *>(atom_getobj(&rv)), &n, &av);
    EXPECT_EQ(n, 256);
    object_free(atom_getobj(&rv));
}

// ---- in frames ----------------------------------------------------------------------

struct GuiMaterial : scenetest::GuiSceneGraph {
    // The base fixture is set up first. Both classes must then be registered before a test makes a
    // material or a shape.
    void SetUp() override
    {
        GuiSceneGraph::SetUp();
        ASSERT_EQ(tzl_gl_material_init(), 0);
        ASSERT_EQ(tzl_gl_gridshape_init(), 0);
    }
    // The shape finds its material by name, so a test sets the material's name attribute to the
    // same text. The caller frees the shape.
    void *shape(const char *drawto, const char *material)
    {
        atom a = asym(drawto);
        void *s = tzl_object_new(S("tzl_gl_gridshape"), (void *)1, &a);
        tzl_attr_setsym(s, S("material"), S(material));
        return s;
    }
};

TEST_F(GuiMaterial, AnUnchangedMaterialBindsTheDefaultWithoutGenerating)
{
    make("mtl_frame_a");
    Material m("mtl_frame_a");
    tzl_attr_setsym(m.x, S("name"), S("mtl_a"));
    void *s = shape("mtl_frame_a", "mtl_a");
    const tzl_gl_material_counters before = tzl_gl_material_get_counters();
    ConsoleCapture cap;
    frame();
    // Six frames are drawn in all. The description is made once, because rebuild starts at 1 and
    // is cleared by the first frame, and no generation runs, as no model or texture was changed.
    for (int i = 0; i < 5; ++i) frame();
    const tzl_gl_material_counters after = tzl_gl_material_get_counters();
    EXPECT_EQ(after.generations, before.generations);
    EXPECT_EQ(after.descriptions, before.descriptions + 1);
    EXPECT_EQ(m.x->type, S("default"));
    EXPECT_EQ(m.x->rebuild, 0);
    EXPECT_NE(static_cast<tzl_gl_shader *>(m.x->shader)->built_program, 0);
    // A notice about the software renderer may appear, depending on the machine. Any other console
    // text counts as a failure.
    for (const std::string &t : cap.texts())
        if (t.find("software renderer") == std::string::npos) ADD_FAILURE() << t;
    tzl_object_free(s);
}

TEST_F(GuiMaterial, ARegisteredDefinitionShadesTheDrawable)
{
    make("mtl_frame_d");
    Material m("mtl_frame_d");
    tzl_attr_setsym(m.x, S("name"), S("mtl_d"));
    // The drawable takes the material's colour as its diffuse colour; the definition
    // halves it once per light (one default light here). Drawn without the shader the
    // shape would be unlit pure red.
    const float red[4] = {1, 0, 0, 1};
    tzl_attr_setfloat_array(m.x, S("color"), 4, red);
    tzl_gl_material_system_read_source(
        "<tazzlematerial><param name=\"gain\" type=\"float\" default=\"0.5\"/>"
        "<material name=\"halved\"><![CDATA[uniform float gain;\n"
        "void main() { accumulate() { tzl_Material.color += tzl_Material.diffuse*gain; } }]]></material>"
        "</tazzlematerial>");
    m.x->type = S("halved");  // the type is set by generation only
    void *s = shape("mtl_frame_d", "mtl_d");
    frame();
    picture(64, 48, "material_halved_red");
    const scenetest::Argb centre = at(32, 24);
    // Red at full strength times a gain of 0.5 is 255 * 0.5 = 127.5, so about 128 is expected,
    // with a little room for rounding. Index 1 is red; index 0 is alpha.
    EXPECT_NEAR(centre[1], 128, 3);
    EXPECT_EQ(centre[2], 0);
    EXPECT_EQ(centre[3], 0);
    // A value set on the material reaches the shader at the next frame.
    m.send("param", {asym("gain"), afloat(1.0)});
    frame();
    EXPECT_NEAR(at(32, 24)[1], 255, 2);
    tzl_object_free(s);
}

TEST_F(GuiMaterial, ParametersSurviveRegeneration)
{
    make("mtl_frame_b");
    Material m("mtl_frame_b");
    tzl_attr_setsym(m.x, S("name"), S("mtl_b"));
    // Leaving the default model sets generate, so the first frame generates a definition and the
    // type takes its name.
    tzl_attr_setsym(m.x, S("diffuse_model"), S("toon"));
    void *s = shape("mtl_frame_b", "mtl_b");
    frame();
    EXPECT_EQ(m.x->type, S("tzl.material.toon.blinn"));
    EXPECT_EQ(m.x->generate, 0);
    // Setting the attribute writes the uniform of the same name, which can then be read back
    // through getparamval.
    tzl_attr_setfloat(m.x, S("diffuse_smooth"), 0.25);
    atom rv;
    std::vector<atom> name = {asym("diffuse_smooth")};
    ASSERT_EQ(tzl_object_method_typed(m.x, S("getparamval"), 1, name.data(), &rv), 0);
    // A single float is answered as a plain atom, unlike the vec2 in ParameterQueries, which comes
    // as an atomarray that must be freed.
    EXPECT_FLOAT_EQ((float)atom_getfloat(&rv), 0.25f);

    // A fog change rebuilds: the value set stays.
    tzl_attr_setsym(m.x, S("fog"), S("linear"));
    // Read after the fog was set and before the frame, so the increase of one belongs to the
    // frame: the attribute only marks the work and the frame does it.
    const long descriptions = tzl_gl_material_get_counters().descriptions;
    frame();
    EXPECT_EQ(tzl_gl_material_get_counters().descriptions, descriptions + 1);
    ASSERT_EQ(tzl_object_method_typed(m.x, S("getparamval"), 1, name.data(), &rv), 0);
    EXPECT_FLOAT_EQ((float)atom_getfloat(&rv), 0.25f);
    EXPECT_NE(std::string(tzl_gl_material_source(m.x)).find("fog_linear(tzl_Material.color"),
              std::string::npos);

    // The editor window shows the generated text, titled with the definition's name,
    // and follows the next rebuild.
    const auto editor_text = [&] {
        char *text = nullptr;
        object_method(m.x->editor, S("gettext"), &text);
        std::string out = text ? text : "";
        if (text) sysmem_freeptr(text);
        return out;
    };
    m.send("shader_code");
    ASSERT_NE(m.x->editor, nullptr);
    EXPECT_EQ(editor_text(), tzl_gl_material_source(m.x));
    EXPECT_EQ(object_attr_getsym(m.x->editor, S("title")), S("tzl.material.toon.blinn"));
    // Text placed in the window by the material must not count as an edit by the user.
    EXPECT_EQ(object_attr_getchar(m.x->editor, S("dirty")), 0);
    // shader_code is not sent again: the window that is already open has to take the new text from
    // the rebuild.
    tzl_attr_setsym(m.x, S("fog"), S("exp2"));
    frame();
    EXPECT_NE(editor_text().find("fog_exp2(tzl_Material.color"), std::string::npos);
    std::vector<atom> missing = {asym("nothing")};
    // Makes sure the name really is unknown, so that the query below tests a miss. A miss leaves
    // the result atom as it was, at -1.
    EXPECT_EQ(tzl_gl_material_param_list_get_param(m.x->uniforms, S("nothing")), nullptr);
    atom none;
    atom_setlong(&none, -1);
    tzl_object_method_typed(m.x, S("getparamval"), 1, missing.data(), &none);
    EXPECT_EQ(atom_getlong(&none), -1);
    tzl_object_free(s);
}

TEST_F(GuiMaterial, ASamplerWithoutItsTextureIsClearedAndDrawingGoesOn)
{
    make("mtl_frame_g");
    Material m("mtl_frame_g");
    tzl_attr_setsym(m.x, S("name"), S("mtl_g"));
    void *texture = tzl_object_new(S("tzl_gl_texture"), S("mtl_frame_g"));
    ASSERT_NE(texture, nullptr);
    tzl_attr_setsym(texture, S("name"), S("mtl_g_tex"));
    m.send("diffuse_texture", {asym("mtl_g_tex")});
    void *s = shape("mtl_frame_g", "mtl_g");
    frame();
    frame();
    tzl_gl_material_param *p = tzl_gl_material_param_list_get_param(m.x->uniforms, S("diffuse"));
    ASSERT_NE(p, nullptr);
    auto *shader = static_cast<tzl_gl_shader *>(m.x->shader);
    // Kept because the cases below overwrite the unit in the parameter with -1. It must be at
    // least 0, as it is used as an index into the shader's textures.
    const long unit = p->unit;
    ASSERT_GE(unit, 0);
    EXPECT_EQ(shader->textures[unit], texture);

    const struct {
        const char *texture;
        long unit;
        const char *said;
    } cases[] = {
        {"mtl_g_missing", unit, "tzl.gl.material: couldn't get texture object!"},
        {"mtl_g_tex", -1, "tzl.gl.material: invalid texture unit"},
    };
    for (const auto &c : cases) {
        // The parameter is changed in place, without going through the material's messages. The
        // pointer stays usable over the frames because nothing here asks for a rebuild, which the
        // loop also checks.
        p->texture = S(c.texture);
        p->unit = c.unit;
        ConsoleCapture cap;
        frame();
        EXPECT_EQ(cap.texts(1), std::vector<std::string>{c.said}) << c.texture;
        EXPECT_EQ(m.x->rebuild, 0) << c.texture;
    }
    // The last case left the unit at -1, so the saved one is put back. With a valid unit and a
    // missing texture, the shader's slot has to end up null and not hold a stale texture.
    p->texture = S("mtl_g_missing");
    p->unit = unit;
    frame();
    EXPECT_EQ(shader->textures[unit], nullptr);
    tzl_object_free(s);
    tzl_object_free(texture);
}

TEST_F(GuiMaterial, CodeThatDoesNotParseKeepsRebuildSet)
{
    make("mtl_frame_c");
    Material m("mtl_frame_c");
    tzl_attr_setsym(m.x, S("name"), S("mtl_c"));
    void *s = shape("mtl_frame_c", "mtl_c");
    tzl_gl_material_system_read_source(
        "<tazzlematerial><material name=\"broken\"><![CDATA[void main() { float x = ; }]]></material>"
        "</tazzlematerial>");
    // Registering does not parse the code, so the broken definition is accepted here. The fault
    // appears only when a frame tries to build the shader from it.
    ASSERT_NE(tzl_gl_material_system_get_material_code(S("broken")), nullptr);
    testing::internal::CaptureStdout();
    m.x->type = S("broken");
    m.x->rebuild = 1;
    frame();
    frame();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("error generating material: Language: line 1: expected an expression near ';'"),
              std::string::npos)
        << out;
    // Even after two frames the flag has not been cleared, unlike after a successful build, so the
    // work still counts as undone.
    EXPECT_EQ(m.x->rebuild, 1);
    tzl_object_free(s);
}

TEST_F(GuiMaterial, TheDestinationsLightsShapeTheShader)
{
    ASSERT_EQ(tzl_gl_light_init(), 0);
    make("mtl_frame_e");
    Material m("mtl_frame_e");
    tzl_attr_setsym(m.x, S("name"), S("mtl_e"));
    atom dest = asym("mtl_frame_e");
    void *point = tzl_object_new(S("tzl_gl_light"), (void *)1, &dest);
    auto *spot = static_cast<t_tzl_gl_light *>(tzl_object_new(S("tzl_gl_light"), (void *)1, &dest));
    // This light joined second, so it has index 1 in the shader's light array, while the name of
    // its shadow sampler counts from one: shadowMap2.
    tzl_attr_setsym(spot, S("type"), S("spot"));
    tzl_attr_setlong(spot, S("shadows"), 1);
    void *s = shape("mtl_frame_e", "mtl_e");
    frame();
    frame();
    const std::string source = tzl_gl_material_source(m.x);
    EXPECT_NE(source.find("gl_LightSource[1].spotCosCutoff"), std::string::npos);
    EXPECT_NE(source.find("uniform sampler2D shadowMap2;"), std::string::npos);
    EXPECT_EQ(m.x->rebuild, 0);
    // The shadowed light's sampler: in the uniforms, given to the light, bound to its map.
    tzl_gl_material_param *map = tzl_gl_material_param_list_get_param(m.x->uniforms, S("shadowMap2"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->unit, 0);
    // With a count of 0 and no atoms the call only asks whether the parameter exists; 1 means it
    // does.
    EXPECT_EQ(tzl_gl_light_params_get(spot->params, S("shadowMap2"), 0, nullptr), 1);
    auto *shader = static_cast<tzl_gl_shader *>(m.x->shader);
    symbol *shadow = tzl_attr_getsym(spot, S("shadowtexoutname"));
    // The light gives the name of its shadow texture, and looking that name up must lead to the
    // very object bound at the sampler's unit, which is 0.
    EXPECT_EQ(shader->textures[0], tzl_object_findregistered(shadow));
    // The shadow softening, as the shader receives it.
    const tzl_gl_shader_param *vsm = tzl_gl_shader_getshaderparam(shader, S("vsm_params"));
    ASSERT_NE(vsm, nullptr);
    ASSERT_GE(vsm->float_count, 3);
    EXPECT_FLOAT_EQ(vsm->float_values[0], 0.003f);
    EXPECT_FLOAT_EQ(vsm->float_values[1], 0.0002f);
    EXPECT_FLOAT_EQ(vsm->float_values[2], 0.7f);
    tzl_attr_setfloat(m.x, S("shadow_hard"), 1.0);
    frame();
    // A hardness of 1.0 arrives as 0.999, so it is held just below 1. The vsm pointer from before
    // is read again, which relies on the shader keeping its parameter object from frame to frame.
    EXPECT_FLOAT_EQ(vsm->float_values[2], 0.999f);

    // The scene questions the templates ask, and their faults.
    lua_State *L = tzl_gl_material_system_lua_state();
    tzl_lua_pushobject(L, "tzl_gl_material_system", tzl_gl_material_system_get());
    lua_setglobal(L, "system");
    ASSERT_EQ(
        luaL_dostring(L,
                      "return system:nlights('mtl_frame_e') .. ' ' .. system:lightname('mtl_frame_e', 1)"
                      " .. ' ' .. system:lightshadows('mtl_frame_e', 1) .. ' ' .. system:nlights('none')"),
        0);
    // Two lights; the one at index 1 is a spot with shadows on; a destination that does not exist
    // answers 0 lights instead of an error.
    EXPECT_STREQ(lua_tostring(L, -1), "2 spot 1 0");
    lua_settop(L, 0);
    // The index counts from zero, so 2 is past the end for two lights. The other rows leave out an
    // argument, call with a dot so that the number 1 stands where the system object belongs, and
    // pass nil for the first argument.
    const struct {
        const char *chunk, *error;
    } faults[] = {
        {"system:lightname('mtl_frame_e', 2)", "tzl_gl_material_system.lightname: invalid light index"},
        {"system:lightcode('mtl_frame_e')", "tzl_gl_material_system.lightcode: invalid arguments"},
        {"system.nlights(1, 'mtl_frame_e')", "tzl_gl_material_system.nlights: invalid arguments"},
        {"system:create_param(nil, 'a', 'float', 'a')",
         "tzl_gl_material_system.create_param: invalid arguments"},
    };
    for (const auto &f : faults) {
        EXPECT_NE(luaL_dostring(L, f.chunk), 0) << f.chunk;
        // The message is compared whole, so it must not be preceded by the chunk name and position
        // that luaL_error would put there.
        EXPECT_STREQ(lua_tostring(L, -1), f.error);
        lua_settop(L, 0);
    }
    tzl_object_free(s);
    tzl_object_free(spot);
    tzl_object_free(point);
}

TEST_F(GuiMaterial, ARegisteredLightDefinitionGivesItsCodeAndDefaults)
{
    ASSERT_EQ(tzl_gl_light_init(), 0);
    // The definition carries the name of a light type, directional, which is how the light made
    // below comes to be shaded by this code.
    tzl_gl_material_system_read_source(
        "<tazzlematerial><param name=\"strength\" type=\"float\" default=\"0.25\"/>"
        "<light name=\"directional\"><![CDATA[uniform float strength;\n"
        "void main() { illuminate() { tzl_Light.diffuse = tzl_Light.diffuse*strength; } }]]></light>"
        "</tazzlematerial>");
    make("mtl_frame_f");
    Material m("mtl_frame_f");
    tzl_attr_setsym(m.x, S("name"), S("mtl_f"));
    atom dest = asym("mtl_frame_f");
    auto *light = static_cast<t_tzl_gl_light *>(tzl_object_new(S("tzl_gl_light"), (void *)1, &dest));
    tzl_attr_setsym(light, S("type"), S("directional"));
    void *s = shape("mtl_frame_f", "mtl_f");
    frame();
    frame();
    const std::string source = tzl_gl_material_source(m.x);
    // Each light needs its own copy of a parameter, so the name gets the light's number counted
    // from one: strength becomes strength1, with its default kept.
    EXPECT_NE(source.find("<param name=\"strength1\" type=\"float\" default=\"0.25\""), std::string::npos)
        << source;
    // Within illuminate, the light's property is read from gl_LightSource[0] but written to
    // tzl_Light[0]. The array index counts from zero, while the suffix of strength1 counts from
    // one.
    EXPECT_NE(source.find("tzl_Light[0].diffuse = gl_LightSource[0].diffuse * strength1;"),
              std::string::npos);
    atom value;
    // The definition's default also reaches the light object, so the parameter can be read from
    // the light under its numbered name.
    EXPECT_EQ(tzl_gl_light_params_get(light->params, S("strength1"), 1, &value), 1);
    EXPECT_FLOAT_EQ((float)atom_getfloat(&value), 0.25f);
    tzl_object_free(s);
    tzl_object_free(light);
}

}  // namespace
