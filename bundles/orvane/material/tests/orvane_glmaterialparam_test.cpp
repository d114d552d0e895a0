// Material parameters: counts by type, setting values and texture names through the
// holder, merging defaults between lists, references when keys are reused, and the
// holder's description.
#include <gtest/gtest.h>

#include <vector>

#include "kernel/tests/support/test_atoms.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "tzl_glmaterialparam.h"

namespace {

using ruvtest::afloat;
using ruvtest::asym;

// Drives material parameters, parameter lists and the holder directly, reading their fields back
// after each call. A parameter fresh from its constructor belongs to the test until it is put in a
// list; from then on references count the lists holding it, and freeing the last list frees it. A
// list goes to the holder through set_params, after which values set by name show up in the
// parameters the test still points at.
tzl_gl_material_param *param(const char *name, const char *type)
{
    return tzl_gl_material_param_new(gensym(name), gensym(name), gensym(type));
}

// Copies exactly count floats, so a comparison fails on a wrong count as well as on a wrong value.
std::vector<float> values(const tzl_gl_material_param *p)
{
    return std::vector<float>(p->values, p->values + p->count);
}

// The destructor frees the holder at the end of the test, also when an ASSERT returns early.
struct Holder {
    tzl_gl_material_shader *x = tzl_gl_material_shader_new();
    ~Holder() { tzl_object_free(x); }
    // The first atom is the parameter's name and the rest are its values; the result is the
    // holder's error code.
    long set(std::vector<atom> atoms)
    {
        return tzl_gl_material_shader_set_param(x, nullptr, (long)atoms.size(), atoms.data());
    }
};

TEST(MaterialParam, TypesGiveCountsAndSamplersTheirUnits)
{
    // The count is the number of floats kept: vec3 gives 3, while mat4 and the sampler types give
    // 1. "sample" stops one letter short of "sampler" and must not pass for one.
    const struct {
        const char *type;
        long count;
        bool sampler;
    } cases[] = {{"float", 1, false},    {"vec2", 2, false},       {"vec3", 3, false},
                 {"vec4", 4, false},     {"int", 1, false},        {"mat4", 1, false},
                 {"sampler2D", 1, true}, {"samplerCube", 1, true}, {"samplerTzl3", 1, true},
                 {"sample", 1, false}};
    for (const auto &c : cases) {
        tzl_gl_material_param *p = param("p", c.type);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->count, c.count) << c.type;
        EXPECT_EQ(tzl_gl_material_param_is_sampler(p) != 0, c.sampler) << c.type;
        // Every type starts with unit -1, samplers included.
        EXPECT_EQ(p->unit, -1);
        EXPECT_EQ(values(p), std::vector<float>(c.count, 0.0f));
        tzl_object_free(p);
    }
}

TEST(MaterialParam, TheHolderSetsValuesAndTextureNames)
{
    Holder h;
    EXPECT_EQ(h.set({asym("color"), afloat(1)}), TZL_ERR_GENERIC);  // no list yet
    tzl_gl_material_param_list *list = tzl_gl_material_param_list_new();
    tzl_gl_material_param *color = param("color", "vec3");
    tzl_gl_material_param *diffuse = param("diffuse", "samplerTzl0");
    tzl_gl_material_param_list_add_alias(list, color);
    tzl_gl_material_param_list_add_alias(list, diffuse);
    // From here the holder has the list, so the test doesn't free it. color and diffuse stay
    // usable as pointers into it.
    ASSERT_EQ(tzl_gl_material_shader_set_params(h.x, list), 0);

    // Five values for a vec3: the first three are kept, 4 and 5 are dropped, and the call still
    // succeeds.
    EXPECT_EQ(h.set({asym("color"), afloat(1), afloat(2), afloat(3), afloat(4), afloat(5)}), 0);
    EXPECT_EQ(values(color), (std::vector<float>{1, 2, 3}));
    // A symbol sent to a sampler becomes its texture name; its one float stays 0.
    EXPECT_EQ(h.set({asym("diffuse"), asym("tex1")}), 0);
    EXPECT_EQ(diffuse->texture, gensym("tex1"));
    EXPECT_EQ(values(diffuse), std::vector<float>{0});
    EXPECT_EQ(h.set({asym("nothing"), afloat(1)}), TZL_ERR_GENERIC);
    // A name without a value is an error, even though the parameter exists.
    EXPECT_EQ(h.set({asym("color")}), TZL_ERR_GENERIC);

    long count = 0;
    atom *out = nullptr;
    EXPECT_EQ(tzl_gl_material_shader_get_param(h.x, gensym("color"), &count, &out), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(atom_getfloat(out + 2), 3.0);
    // The atoms were allocated for the caller, who has to free them.
    sysmem_freeptr(out);
    // 5 is a marker: an unknown name returns 0 like a found one, so only the untouched count shows
    // that nothing was delivered.
    count = 5;
    EXPECT_EQ(tzl_gl_material_shader_get_param(h.x, gensym("missing"), &count, &out), 0);
    EXPECT_EQ(count, 5);  // nothing written

    dictionary *d = tzl_gl_material_shader_get_description(h.x);
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("color"), &n, &av), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(atom_getfloat(av + 1), 2.0);
    // The description held now was built before this change, so it is freed and a second one asked
    // for. A sampler is described by its unit, here 4, where color gave its three values.
    diffuse->unit = 4;
    object_free(d);
    d = tzl_gl_material_shader_get_description(h.x);
    atom_long unit = -1;
    EXPECT_EQ(dictionary_getlong(d, gensym("diffuse"), &unit), 0);
    EXPECT_EQ(unit, 4);
    object_free(d);
}

// Merging goes from a to b and covers three cases: two sampler types that differ only in their
// digit agree, so value, texture and unit are copied; float against vec2 does not, so the vec2
// keeps its zeros; and a parameter that b lacks is not added to it.
TEST(MaterialParam, MergingCopiesOnlyBetweenAgreeingTypes)
{
    tzl_gl_material_param_list *a = tzl_gl_material_param_list_new();
    tzl_gl_material_param_list *b = tzl_gl_material_param_list_new();
    tzl_gl_material_param *tex2 = param("diffuse", "samplerTzl2");
    tex2->values[0] = 7;
    tex2->texture = gensym("t");
    tex2->unit = 2;
    tzl_gl_material_param *f = param("size", "float");
    f->values[0] = 0.5f;
    tzl_gl_material_param *extra = param("extra", "float");
    tzl_gl_material_param_list_add_alias(a, tex2);
    tzl_gl_material_param_list_add_alias(a, f);
    tzl_gl_material_param_list_add_alias(a, extra);
    tzl_gl_material_param *tex0 = param("diffuse", "samplerTzl0");
    tzl_gl_material_param *v2 = param("size", "vec2");
    tzl_gl_material_param_list_add_alias(b, tex0);
    tzl_gl_material_param_list_add_alias(b, v2);

    tzl_gl_material_param_list_merge(a, b);
    EXPECT_EQ(values(tex0), std::vector<float>{7});
    EXPECT_EQ(tex0->texture, gensym("t"));
    EXPECT_EQ(tex0->unit, 2);
    EXPECT_EQ(values(v2), (std::vector<float>{0, 0}));
    EXPECT_EQ(tzl_gl_material_param_list_get_param(b, gensym("extra")), nullptr);
    tzl_gl_material_param_list_free(a);
    tzl_gl_material_param_list_free(b);
}

TEST(MaterialParam, ListsCountTheirReferences)
{
    tzl_gl_material_param_list *a = tzl_gl_material_param_list_new();
    tzl_gl_material_param_list *b = tzl_gl_material_param_list_new();
    // Name and alias differ here, so the two ways of adding use different keys: list a files it
    // under shadowMap, list b under shadowMap1.
    tzl_gl_material_param *shared =
        tzl_gl_material_param_new(gensym("shadowMap1"), gensym("shadowMap"), gensym("sampler2D"));
    tzl_gl_material_param_list_add_alias(a, shared);
    tzl_gl_material_param_list_add_name(b, shared);
    EXPECT_EQ(shared->references, 2);
    EXPECT_EQ(tzl_gl_material_param_list_get_param(b, gensym("shadowMap1")), shared);

    // A second parameter under the key releases the first, which b still holds.
    tzl_gl_material_param *other = param("shadowMap", "float");
    tzl_gl_material_param_list_add_alias(a, other);
    EXPECT_EQ(shared->references, 1);
    EXPECT_EQ(tzl_gl_material_param_list_get_param(a, gensym("shadowMap")), other);
    // Releases other, the only parameter a still holds; the count of shared stays at 1 because a
    // gave it up when its key was reused.
    tzl_gl_material_param_list_free(a);
    EXPECT_EQ(shared->references, 1);
    tzl_gl_material_param_list_free(b);  // frees it: the sanitizer sees no leak
}

}  // namespace
