// The material system's Lua texts in a Lua state of the framework: the settings of the
// template module give names and definition documents; the main script turns a
// definition and a scene's lights into shader descriptions whose programs compile and
// link on the software renderer for 0 to 2 lights, shadowed lights, every fog type and 1
// to 3 targets; unparsable code fails generation with a Lua error.
#include <gtest/gtest.h>
#include <lauxlib.h>

#include <string>
#include <vector>

#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "console_capture.h"
#include "platform/ruvlua/ruvlua.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "tzl_glscriptlua.h"
#include "tzl_glshader.h"

namespace {

// A scene the Lua side asks about, written in Lua: lights by type and shadow flag, light
// definitions by type, and the parameters the script creates, by list.
const char *kFakeSystem = R"lua(
fake = { lights = {}, codes = {}, created = {} }
function fake:nlights(c) return #self.lights end
function fake:lightname(c, i) return self.lights[i + 1][1] end
function fake:lightshadows(c, i) return self.lights[i + 1][2] end
function fake:lightcode(c, i) return self.codes[self.lights[i + 1][1]] end
function fake:set_lightparams(name, i) end
function fake:create_param(list, name, typ, alias, default)
    local l = self.created[list] or {}
    self.created[list] = l
    l[#l + 1] = name .. ":" .. typ .. ":" .. alias .. ":" .. tostring(default)
end
-- Takes the module's current definition as the material to generate (its texture
-- elements too unless asked not to).
function use_generated(without_textures)
    local doc = material("get_material")
    setmaterial(material("get_name"), doc:match("<!%[CDATA%[(.*)%]%]>"))
    for name, typ, default in doc:gmatch('<param name="([^"]*)" type="([^"]*)" default="([^"]*)"') do
        setmaterial_param(name, typ, { tonumber(default) })
    end
    if not without_textures then
        for t in doc:gmatch("<texture [^>]*/>") do setmaterial_texture(t) end
    end
end
function created(list) return table.concat(fake.created[list] or {}, " ") end
)lua";

// Each test gets its own Lua object, so nothing carries over between tests. Within one test the
// globals persist from one run call to the next: lights, fog, targets and the created lists stay
// as the last chunk left them.
class MaterialLua : public ::testing::Test {
protected:
    // lua_ is the owned object and is freed in TearDown. L_ is the state obtained from that object
    // and must not be closed or used after it.
    void *lua_ = nullptr;
    lua_State *L_ = nullptr;

    void SetUp() override
    {
        // The steps build on each other: the state comes from the object, the main script is run
        // in it, and the fake scene is added last. A fatal assertion here keeps the test body from
        // running, so tests use L_ without checking it.
        tzl_gl_script_lua_init();
        lua_ = object_new(gensym("nobox"), gensym("lua"));
        ASSERT_NE(lua_, nullptr);
        L_ = static_cast<lua_State *>(object_method(lua_, gensym("getstate")));
        ASSERT_EQ(reinterpret_cast<long>(object_method(lua_, gensym("dolisting"),
                                                       tzl_gl_script_lua_lines("material_main"), nullptr)),
                  0);
        // The chunk returns nothing, so an empty answer means that it both loaded and ran; either
        // kind of failure would give text starting with "error: ".
        ASSERT_EQ(run(kFakeSystem), "");
    }
    void TearDown() override { object_free(lua_); }

    // Runs a chunk and answers its first result as text, or "error: " and the message.
    std::string run(const std::string &chunk)
    {
        // Stays empty when the chunk returns nothing, because lua_pcall is asked for exactly one
        // result and pads with nil, for which lua_tostring gives null. Booleans give null too, so
        // chunks wrap such values in tostring.
        std::string out;
        // A chunk that fails to load is not called. Loading and calling both leave their message
        // on top of the stack, so index -1 serves for either failure.
        if (luaL_loadstring(L_, chunk.c_str()) != 0 || lua_pcall(L_, 0, 1, 0) != 0)
            out = std::string("error: ") + lua_tostring(L_, -1);
        else if (const char *s = lua_tostring(L_, -1))
            out = s;
        // The text has been copied into out by now. Once the stack is cleared Lua may collect the
        // string, and a pointer into it would no longer hold.
        lua_settop(L_, 0);
        return out;
    }
    // The context 'scene' is only handed on; the fake's methods take it as c and ignore it. A Lua
    // error comes back as "error: " text, so the tests can compare failures like any other result.
    std::string generate() { return run("return generate(fake, 'scene')"); }
};

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

long occurrences(const std::string &text, const std::string &part)
{
    long n = 0;
    // Searching on from at + 1 also counts overlapping matches: "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(MaterialLua, SettingsNameTheirMaterial)
{
    // The names show a fixed order: diffuse model, specular model, textures, then options,
    // whatever the order of the calls. Emission is enabled after specular yet precedes it, and
    // bump precedes vtf_normals in the same way. Disabling a texture takes its part out again.
    const struct {
        const char *settings;
        const char *name;
    } cases[] = {
        {"", "tzl.material.lambert.blinn"},
        {"material('material_type', 'diffuse', 'phong')", "tzl.material.lambert.blinn"},
        {"material('material_type', 'specular', 'phong')", "tzl.material.lambert.phong"},
        {"material('material_type', 'diffuse', 'oren_nayer_lut')", "tzl.material.oren_nayer_lut.blinn"},
        {"material('enable_texture', 'diffuse', true) material('set_option', 'bump', true)",
         "tzl.material.lambert.blinn.diffuse.bump"},
        {"material('enable_texture', 'specular', true) material('enable_texture', 'emission', true)",
         "tzl.material.lambert.blinn.emission.specular"},
        {"material('set_option', 'vtf_normals', true) material('set_option', 'bump', true)",
         "tzl.material.lambert.blinn.bump.vtf_normals"},
        {"material('set_option', 'cubemap', true) material('set_option', 'fresnel', true)",
         "tzl.material.lambert.blinn.fresnel.cubemap"},
        {"material('enable_texture', 'diffuse', true) material('enable_texture', 'diffuse', false)",
         "tzl.material.lambert.blinn"},
    };
    for (const auto &c : cases) {
        // The rows share one Lua state, so each starts with a reset. Without it the phong model
        // set in the third row would still be in the fourth row's name, which expects blinn.
        EXPECT_EQ(run(std::string("material('reset') ") + c.settings + " return material('get_name')"),
                  c.name)
            << c.settings;
    }
}

TEST_F(MaterialLua, DocumentsFollowTheSettings)
{
    // Each row lists text the document must hold and text it must not. A prefix in the second list
    // covers a family: "samplerTzl" rules out both samplerTzl0 and samplerTzl1.
    const struct {
        const char *settings;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"",
         {"<tazzlematerial name=\"tzl.gl.material.autogenerated\">",
          "<description>automatically generated material</description>",
          "<material name=\"tzl.material.lambert.blinn\"><![CDATA[", "lambertian(Nn, L)",
          "blinn(Vn, Nn, L, shininess)", "vec3 Nn = normalize(tzl_Surface.normal);"},
         {"<param", "<texture"}},
        {"material('enable_texture', 'shininess', true)",
         {"<param name=\"glossmap\" type=\"samplerTzl0\" default=\"0\" />", "uniform samplerTzl0 glossmap;",
          "vec4 glossmap_tex = textureTzl0(glossmap, tzl_Surface.texcoord0);",
          "float shininess = tzl_Material.shininess*glossmap_tex.r;"},
         {"shininess\""}},
        {"material('set_option', 'vtf_normals', true) material('set_option', 'bump', true)",
         {"<param name=\"vtf\" type=\"samplerTzl0\"", "normalize(tzl_Surface.filtered_normal)"},
         {"name=\"normals\""}},
        {"material('set_option', 'cubemap', true) material('set_option', 'fresnel', true)",
         {"<param name=\"environment\" type=\"samplerCube\" default=\"0\" />",
          "<param name=\"eta\" type=\"float\" default=\"1.2\" />", "textureCube(environment, Reflect)"},
         {"samplerTzl"}},
        {"material('enable_texture', 'diffuse', true) material('material_type', 'diffuse', 'oren_nayer_lut')",
         {"<param name=\"diffuse\" type=\"samplerTzl0\" default=\"0\" />\n"
          "\t<param name=\"roughness\" type=\"float\" default=\"1.0\" />\n"
          "\t<param name=\"ONlut\" type=\"sampler2D\" default=\"1\" />",
          "<texture file=\"oren-nayer.lut.exr\" rectangle=\"0\" filter=\"none none\" wrap=\"clampedge "
          "clampedge\" mipmap=\"none\" anisotropy=\"0\" />",
          "oren_nayer_lut(ONlut, Vn, Nn, L, roughness)"},
         {}},
        {"material('material_type', 'diffuse', 'toon') material('material_type', 'specular', 'ward')",
         {"<param name=\"diffuse_size\" type=\"float\" default=\"0.3\" />",
          "toon(Nn, L, diffuse_size, diffuse_smooth)", "ward(Vn, Nn, L, shininess*0.01)"},
         {}},
        {"material('enable_texture', 'normals', true) material('set_option', 'bump', true) "
         "material('set_option', 'parallax', true)",
         {"<param name=\"height\" type=\"float\" default=\"0.1\" />", "vec3 Vb = local*Vn;",
          "textureTzl1(normals, ptex)"},
         {}},
        {"material('enable_texture', 'ambient', true)",
         {"vec4 ambient_tex = textureTzl0(ambient, tzl_Surface.texcoord0);",
          "}\n\ttzl_Material.color *= ambient_tex;"},
         {}},
    };
    for (const auto &c : cases) {
        // A Lua error would become the document text here. The absent strings alone could then
        // pass, which is why each row also names at least one string that must be present.
        const std::string doc =
            run(std::string("material('reset') ") + c.settings + " return material('get_material')");
        for (const std::string &p : c.present)
            EXPECT_TRUE(contains(doc, p)) << c.settings << "\nlacks: " << p << "\n" << doc;
        for (const std::string &a : c.absent) EXPECT_FALSE(contains(doc, a)) << c.settings << "\nhas: " << a;
    }
}

TEST_F(MaterialLua, FresnelKeepsACubeMapInPlace)
{
    // Fresnel is switched on, off and on again while the cube map stays enabled. The environment
    // parameter has to survive fresnel being switched off, since the cube map still reads from it.
    const std::string doc = run(
        "material('reset') material('set_option', 'cubemap', true) material('set_option', 'fresnel', true) "
        "material('set_option', 'fresnel', false) material('set_option', 'fresnel', true) "
        "return material('get_material')");
    EXPECT_TRUE(contains(doc, "<param name=\"environment\" type=\"samplerCube\""));
}

TEST_F(MaterialLua, LightsShapeTheFragmentProgram)
{
    // No lights: one default light, no light lists.
    std::string tzs = generate();
    // The search text stops before the closing bracket, so it matches L as well as numbered copies
    // such as L3. One match therefore means exactly one light block.
    EXPECT_EQ(occurrences(tzs, "lambertian(Nn, L"), 1);
    // The fake makes a list at the first create_param call for it, so nil shows that no parameter
    // was ever created in 'l', not merely that the list is empty.
    EXPECT_EQ(run("return tostring(fake.created.l)"), "nil");
    EXPECT_EQ(run("light_params(fake, 'l', 0) return created('l')"), "");

    // Two lights: the block twice, its L numbered apart, emission and ambient per light.
    run("fake.lights = { {'point', 0}, {'directional', 0} }");
    // The fake's methods take light indexes from 0 and add 1 for the Lua table. The second entry,
    // 'directional', is thus light 1 and appears in the shader as tzl_Light[1].
    tzs = generate();
    EXPECT_EQ(occurrences(tzs, "tzl_Material.color += gl_FrontMaterial.emission;"), 2);
    EXPECT_EQ(occurrences(tzs, "gl_FrontMaterial.ambient * (tzl_Light[0].ambient"), 1);
    EXPECT_EQ(occurrences(tzs, "gl_FrontMaterial.ambient * (tzl_Light[1].ambient"), 1);
    EXPECT_TRUE(contains(tzs, "tzl_Light[1].toEyePosition = -normalize(gl_LightSource[1].position.xyz);"));
    // The exact suffixes are part of the expectation. A change in the order in which the generator
    // numbers its names fails here even if the shader itself stays valid.
    EXPECT_TRUE(contains(tzs, "vec3 L3 = normalize(tzl_Surface_toLight2);"));
    EXPECT_TRUE(contains(tzs, "vec3 L5 = normalize(tzl_Surface_toLight4);"));

    // The second light shadowed, with two units in use by the material.
    run("fake.lights = { {'point', 0}, {'spot', 1} } set_texunits(2)");
    tzs = generate();
    // Two units in use means 0 and 1 are taken, so the shadow sampler gets unit 2. The 2 in its
    // name comes from elsewhere: names count lights from 1, so light index 1 gives shadowMap2.
    EXPECT_TRUE(contains(tzs, "<param name=\"shadowMap2\" type=\"int\" default=\"2\" program=\"fs\" />"));
    EXPECT_TRUE(contains(tzs, "uniform sampler2D shadowMap2;"));
    EXPECT_TRUE(contains(tzs, "varying vec4 tzl_Surface_position_ls2;"));
    // Two ways of counting meet in this line: the varying carries the light's number from 1 (ls2),
    // while the matrix carries its index from 0 (VPMAT1).
    EXPECT_TRUE(contains(tzs, "tzl_Surface_position_ls2 = tzl_Light_VPMAT1*tzl_INVERSE_VMAT*"));
    EXPECT_TRUE(contains(tzs, "state=\"LIGHT_VIEWPROJ_MATRIX1\""));
    EXPECT_TRUE(contains(tzs, "d4 / tzl_Light_RANGE1"));
    // The values are compared as text, so number formatting matters: 0.00002 has to come out as
    // 2e-05.
    EXPECT_TRUE(contains(tzs, "<param name=\"vsm_params\" type=\"vec3\" default=\"0.005 2e-05 0.4\""));
    // The semicolon restricts the match to the name without a number; "tzl_Surface_position_ls2;"
    // does not contain it.
    EXPECT_FALSE(contains(tzs, "tzl_Surface_position_ls;"));
    // The answer reads name:type:alias:default, as the fake's create_param joins them. Each call
    // uses a list of its own, 'l1' and 'l0', because the fake's lists grow across calls and are
    // never emptied.
    EXPECT_EQ(run("light_params(fake, 'l1', 1) return created('l1')"), "shadowMap2:sampler2D:shadowMap:2");
    // Light 0 has shadow flag 0, so it asks for no parameter.
    EXPECT_EQ(run("light_params(fake, 'l0', 0) return created('l0')"), "");

    // Two shadowed lights: each sampler takes the next unit.
    run("fake.lights = { {'directional', 1}, {'point', 1} } set_texunits(1)");
    tzs = generate();
    // With one unit in use, the first shadowed light takes unit 1 and the second unit 2. Had both
    // been given the same unit, one light would read the other's shadow map.
    EXPECT_TRUE(contains(tzs, "<param name=\"shadowMap1\" type=\"int\" default=\"1\""));
    EXPECT_TRUE(contains(tzs, "<param name=\"shadowMap2\" type=\"int\" default=\"2\""));

    // A registered light definition replaces the built-in code of its type.
    run("fake.lights = { {'spot', 0} } fake.codes.spot = "
        "'void main() { illuminate() { tzl_Light.diffuse = tzl_Light.diffuse*0.5; } }'");
    tzs = generate();
    // The code is parsed and written out again, so the spaces around the star differ from the
    // source. The member that is assigned becomes tzl_Light[0], while the one that is read becomes
    // OpenGL's own gl_LightSource[0].
    EXPECT_TRUE(contains(tzs, "tzl_Light[0].diffuse = gl_LightSource[0].diffuse * 0.5;"));
    // The check above would still hold if the built-in spot code were kept beside the registered
    // one; this one rules that out.
    EXPECT_FALSE(contains(tzs, "spotCosCutoff"));
}

TEST_F(MaterialLua, FogAndTargetsEndTheFragmentProgram)
{
    // Zero and one target both write gl_FragColor; from two on the outputs are gl_FragData. GLSL
    // does not let one shader write both, hence the absent strings. "(tzl_Material.color, length"
    // is the opening shared by the fog calls, so its absence means no fog of the types shown here.
    const struct {
        const char *fog;
        int targets;
        const char *present;
        std::vector<std::string> absent;
    } cases[] = {
        {"none", 0, "gl_FragColor = tzl_Material.color;", {"(tzl_Material.color, length", "gl_FragData"}},
        {"none", 1, "gl_FragColor = tzl_Material.color;", {"(tzl_Material.color, length", "gl_FragData"}},
        {"exp2", 1, "tzl_Material.color = fog_exp2(tzl_Material.color, length(tzl_Surface_position));", {}},
        {"linear",
         1,
         "tzl_Material.color = fog_linear(tzl_Material.color, length(tzl_Surface_position));",
         {}},
        {"exp",
         2,
         "gl_FragData[1] = vec4(Nn, length(tzl_Surface_position.xyz) / tzl_FARCLIP);",
         {"gl_FragData[2]", "gl_FragColor ="}},
        {"none", 3, "gl_FragData[2] = vec4(a-b, 0., 0.);", {"gl_FragColor ="}},
    };
    for (const auto &c : cases) {
        // Fog and targets are both set for each row, since either would otherwise stay as the row
        // before left it.
        run(std::string("set_fog_type('") + c.fog + "') set_targets(" + std::to_string(c.targets) + ")");
        const std::string tzs = generate();
        EXPECT_TRUE(contains(tzs, c.present)) << c.fog << " " << c.targets;
        for (const std::string &a : c.absent)
            EXPECT_FALSE(contains(tzs, a)) << c.fog << " " << c.targets << ": " << a;
    }
    // The last row left three targets, so two are set again. The second target's fourth component
    // is a distance divided by the far clip: with the default of 100.0, a distance of 25 is stored
    // as 0.25.
    run("set_targets(2)");
    EXPECT_TRUE(contains(generate(),
                         "<param name=\"tzl_FARCLIP\" type=\"float\" default=\"100.0\" state=\"FAR_CLIP\""));
}

TEST_F(MaterialLua, MaterialParametersAndBadCode)
{
    // The parameters of the last result, by the material's uniforms.
    run("material('reset') material('enable_texture', 'diffuse', true) "
        "material('material_type', 'diffuse', 'minnaert') use_generated()");
    // use_generated has handed the code and parameters of the template module to the generator.
    // Changing settings with material alone alters only the module's document, not what generate
    // works from.
    const std::string tzs = generate();
    EXPECT_TRUE(contains(tzs, "<param name=\"darkness\" type=\"float\" default=\"0.3\""));
    // The material declares this parameter as samplerTzl0, but the shader description lists it as
    // int, because a sampler uniform is set to the number of its texture unit.
    EXPECT_TRUE(contains(tzs, "<param name=\"diffuse\" type=\"int\" default=\"0\""));
    // Here the type stays the material's own, samplerTzl0. The closing nil is the fake's tostring
    // of a default that mtl_params did not pass. The order follows the parameters in the document.
    EXPECT_EQ(run("mtl_params(fake, 'm') return created('m')"),
              "diffuse:samplerTzl0:diffuse:nil darkness:float:darkness:nil");

    // Code without an integration statement still makes a shader.
    run("setmaterial('flat', 'void main() { vec3 Nn = vec3(0., 0., 1.); }')");
    EXPECT_TRUE(contains(generate(), "vec3 Nn = vec3(0., 0., 1.);"));

    // Code that does not parse fails generation with the parser's message.
    run("setmaterial('broken', 'void main() { float x = ; }')");
    // Full equality also pins down that no chunk name or Lua position precedes the message;
    // "error: " is added by run.
    EXPECT_EQ(generate(), "error: Language: line 1: expected an expression near ';'");
    run("setmaterial('broken', 'void main() { accumulate() { x = 1. }')");
    // The message names the token at which the parser gave up, not the spot where the semicolon
    // belongs. The code also lacks a closing brace, but parsing ends at the first error, so only
    // the semicolon is reported.
    EXPECT_TRUE(contains(generate(), "error: Language: line 1: expected ';' near '}'"));
}

// The shader descriptions compile and link on the software renderer.
class GuiMaterialLua : public MaterialLua {
protected:
    // As a member of the fixture, the context is built before SetUp and destroyed after TearDown,
    // so it outlives the Lua object and the shaders made in the test.
    RootContext root;
};

TEST_F(GuiMaterialLua, GeneratedShadersCompileAndLink)
{
    // Compiling needs a current OpenGL context, so without one the test ends here.
    ASSERT_NE(root.ctx, nullptr);
    // The order of the rows matters, because the fake's lights stay until a row replaces them. The
    // row with the toon models sets none and so runs with the spot and directional lights of the
    // row before it.
    const struct {
        const char *setup;
    } cases[] = {
        {"fake.lights = {} set_fog_type('none') set_targets(1)"},
        {"fake.lights = { {'point', 0} } set_fog_type('linear') set_targets(0)"},
        {"fake.lights = { {'point', 0}, {'spot', 0} } set_fog_type('exp') set_targets(2)"},
        {"fake.lights = { {'directional', 1}, {'spot', 1} } set_fog_type('exp2') set_targets(3)"},
        {"fake.lights = { {'point', 1} } set_fog_type('none') set_targets(1)"},
        {"material('reset') material('enable_texture', 'diffuse', true) material('enable_texture', "
         "'specular', true) "
         "material('enable_texture', 'shininess', true) material('enable_texture', 'emission', true) "
         "material('enable_texture', 'ambient', true) material('material_type', 'diffuse', 'oren_nayer') "
         "material('material_type', 'specular', 'cook_torrance') use_generated() "
         "fake.lights = { {'spot', 0}, {'directional', 0} }"},
        {"material('reset') material('enable_texture', 'normals', true) material('set_option', 'bump', true) "
         "material('set_option', 'parallax', true) material('set_option', 'fresnel', true) "
         "material('material_type', 'diffuse', 'toon') material('material_type', 'specular', 'toon') "
         "use_generated()"},
        {"material('reset') material('set_option', 'cubemap', true) material('set_option', 'fresnel', true) "
         "material('material_type', 'specular', 'ward') use_generated() set_targets(3)"},
        {"material('reset') material('set_option', 'vtf_normals', true) material('set_option', 'bump', true) "
         "material('set_option', 'vtf', true) material('material_type', 'diffuse', 'minnaert') "
         "use_generated()"},
        {"material('reset') material('set_option', 'vtf', true) material('material_type', 'specular', "
         "'phong') "
         "use_generated() fake.lights = { {'spot', 1} }"},
        // The lookup table's file is not here: its texture element stays out.
        {"material('reset') material('material_type', 'diffuse', 'oren_nayer_lut') use_generated(true)"},
    };
    for (const auto &c : cases) {
        // Fatal, as later rows build on the state that this setup leaves behind.
        ASSERT_EQ(run(c.setup), "") << c.setup;
        const std::string tzs = generate();
        // A failed generation comes back as text too. Stopping on it shows the Lua message itself,
        // not a confusing failure from reading that text as a shader description.
        ASSERT_FALSE(contains(tzs, "error:")) << tzs;
        tzl_gl_shader *shader = tzl_gl_shader_new(nullptr);
        ASSERT_NE(shader, nullptr);
        // Lives to the end of this pass of the loop, so it collects what reading, compiling and
        // linking report for this row alone.
        ConsoleCapture cap;
        // The order is fixed: the description is read, then compiled, then linked. These checks
        // are EXPECT, not ASSERT, so that a failure still reaches the free at the end of the loop.
        EXPECT_EQ(tzl_gl_shader_read_buffer(shader, tzs.c_str()), 0) << c.setup;
        EXPECT_EQ(tzl_gl_shader_compile(shader), 0) << c.setup << "\n" << tzs;
        EXPECT_EQ(tzl_gl_shader_link(shader), 0) << c.setup;
        // Zero is never the name of an OpenGL program, so it would mean that nothing was built
        // even though the calls returned 0.
        EXPECT_NE(shader->built_program, 0) << c.setup;
        // Any captured console text fails the row, even when the three calls above succeeded.
        for (const std::string &t : cap.texts()) ADD_FAILURE() << c.setup << ": " << t;
        tzl_gl_shader_free(shader);
    }
}

}  // namespace
