// The basis-function generator: the slab's attributes through it, "dim1" following the
// texture drawn, parameter attributes following a shader read anew, and the attributes
// that do nothing on the generator itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundles/orvane/shader/tests/orvane_shader_test_support.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "orvane_effects_test_shaders.h"
#include "ruv/attr.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "tzl_glbfg.h"

using effectstest::description;

namespace {

// Drives a tzl_gl_bfg through its attributes and messages and checks the outcome in two places:
// the parameter values held by the shader of its slab, and the attributes present on the object
// itself. Each test first calls load, because the attributes under test come from the description
// it compiles; value then reads the shader directly, so a write counts only if it arrived there.
symbol *S(const char *s)
{
    return gensym(s);
}

struct GuiBfg : ::testing::Test {
    RootContext root;
    t_tzl_gl_bfg *bfg = nullptr;
    void *input = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(tzl_gl_shader_init(), 0);
        ASSERT_EQ(tzl_gl_bfg_init(), 0);
        bfg = tzl_gl_bfg_new(S("bfgctx"));
        ASSERT_NE(bfg, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion stops SetUp, hence the null checks. The generator
        // goes before the texture it names.
        if (bfg) tzl_object_free(bfg);
        if (input) tzl_object_free(input);
    }
    // Reads a description into the slab the way the box layer does.
    void load(const char *params)
    {
        // The old parameters are cached before the compile and compared after it; the second load
        // in the attribute test relies on this order to lose scale and gain octaves.
        tzl_object_method(bfg, S("cache_params"));
        string *text = string_new(description(params).c_str());
        tzl_object_method(tzl_object_method(bfg, S("compiler"), S("x")), S("compile"), text);
        object_free(text);
        tzl_object_method(bfg, S("compare_params"));
    }
    std::vector<float> value(const char *name)
    {
        auto *shader = static_cast<tzl_gl_shader *>(bfg->host.slab->shader);
        return shadertest::floats(tzl_gl_shader_getshaderparam(shader, S(name)));
    }
};

TEST_F(GuiBfg, DimOneFollowsTheOutputOrTheNamedInputTexture)
{
    load(R"(<param name="dim1" type="vec2" default="1 1"/><param name="scale" type="float" default="4"/>)");
    const long dim[2] = {512, 512};
    tzl_attr_setlong_array(bfg, S("dim"), 2, dim);
    EXPECT_EQ(value("dim1"), (std::vector<float>{512, 512}));

    input = tzl_gl_texture_new(S("bfgctx"));
    ASSERT_NE(input, nullptr);
    // A size unlike both the default of 1 1 and the earlier 512 512, so a value left over cannot
    // pass.
    const long size[2] = {320, 240};
    tzl_attr_setlong_array(input, S("dim"), 2, size);
    tzl_object_register(input, S("bfg_input"));
    tzl_attr_setsym(bfg, S("texture"), S("bfg_input"));
    tzl_object_notify(bfg->host.slab, S("recalc"), nullptr);
    EXPECT_EQ(value("dim1"), (std::vector<float>{320, 240}));
}

TEST_F(GuiBfg, AttributesFollowTheShaderAndTheGeneratorsOwnDoNothing)
{
    load(R"(<param name="dim1" type="vec2" default="1 1"/><param name="scale" type="float" default="4"/>
        <param name="tinA" type="vec2" default="0 0"/>)");
    // Of the three parameters just scale becomes an attribute; dim1 and tinA get none.
    EXPECT_NE(object_attr_get_own(bfg, S("scale")), nullptr);
    EXPECT_EQ(object_attr_get_own(bfg, S("dim1")), nullptr);
    EXPECT_EQ(object_attr_get_own(bfg, S("tinA")), nullptr);
    tzl_attr_setfloat(bfg, S("scale"), 9);
    EXPECT_EQ(value("scale"), std::vector<float>{9});
    load(R"(<param name="dim1" type="vec2" default="1 1"/><param name="octaves" type="float" default="3"/>)");
    EXPECT_EQ(object_attr_get_own(bfg, S("scale")), nullptr);
    EXPECT_FLOAT_EQ(tzl_attr_getfloat(bfg, S("octaves")), 3);
    // build_reset takes the parameters back to their defaults.
    tzl_attr_setfloat(bfg, S("octaves"), 6);
    tzl_object_method(bfg, S("build_reset"));
    EXPECT_EQ(value("octaves"), std::vector<float>{3});

    tzl_attr_setsym(bfg, S("basis"), S("fractal.mono"));
    EXPECT_EQ(bfg->basis, S(""));
    // The slab's file is taken first and compared by pointer, which works because gensym gives one
    // symbol per name.
    symbol *slab_file = tzl_attr_getsym(bfg->host.slab, S("file"));
    tzl_attr_setsym(bfg, S("file"), S("elsewhere.tzs"));
    EXPECT_EQ(tzl_attr_getsym(bfg->host.slab, S("file")), slab_file);
    // The attribute is still there, so setting file did not replace the description either.
    EXPECT_NE(object_attr_get_own(bfg, S("octaves")), nullptr);
}

}  // namespace
