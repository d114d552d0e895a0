// Shader parameters and programs: the shapes that types, states and register kinds give,
// value conversion with filling, element counts and clamping, defaults and program
// parameter entries; programs' resets, parameter lookups and the program cache.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "tzl_glshader.h"

namespace {

// Makes float atoms for integer and bool types as well, so those cases also go through value
// conversion. Callers pass data() of the result, so the vector has to be a named local or live to
// the end of the call.
std::vector<atom> nums(std::initializer_list<double> values)
{
    std::vector<atom> out;
    for (double v : values) {
        atom a;
        atom_setfloat(&a, v);
        out.push_back(a);
    }
    return out;
}

// Owns one parameter for the length of a scope. The constructor only writes the symbols; the tests
// call set, if need be with no values, before they read the shape those symbols give. Copying is
// deleted because two copies would free the same p.
struct Param {
    tzl_gl_shader_param *p;
    explicit Param(const char *type, const char *state = nullptr, const char *kind = nullptr)
        : p(tzl_gl_shader_param_new(gensym("p")))
    {
        p->type = gensym(type);
        if (state) p->state = gensym(state);
        if (kind) p->kind = gensym(kind);
    }
    ~Param() { tzl_gl_shader_param_free(p); }
    Param(const Param &) = delete;
    Param &operator=(const Param &) = delete;
    // A failed ASSERT_EQ here returns from set alone: the calling test is marked as failed but
    // runs on.
    void set(std::initializer_list<double> values)
    {
        auto a = nums(values);
        ASSERT_EQ(tzl_gl_shader_param_setvalueof(p, nullptr, (long)a.size(), a.data()), 0);
    }
    // Copies the values out, so a vector taken before a later set keeps its content. A count of 0
    // gives an empty vector, which the bool case relies on.
    std::vector<float> floats() const { return {p->float_values, p->float_values + p->float_count}; }
    std::vector<int> ints() const { return {p->int_values, p->int_values + p->int_count}; }
    // Reads the values as they were given, before conversion to int or bool and before clamping.
    std::vector<double> atoms() const
    {
        std::vector<double> out;
        for (long i = 0; i < p->value_count; ++i) out.push_back(atom_getfloat(p->value_atoms + i));
        return out;
    }
};

TEST(ShaderParamShape, TypesStatesAndKinds)
{
    // In value_kind the table has 0 for int and fixed, 1 for bool and 2 for float and half. A name
    // such as float2x3 gives columns first: 3 rows, 2 columns. A state can override the type: a
    // float under MODELVIEW_PROJECTION_MATRIX becomes 4 by 4, while an ivec3 under TEXCOORD7 keeps
    // its own shape. The local kind widens a float to four columns, and mat4 stays 4 by 4 under
    // environment.
    struct Case {
        const char *type;
        const char *state;
        const char *kind;
        long value_kind, rows, columns, unit;
    } cases[] = {
        {"float", nullptr, nullptr, 2, 1, 1, 0},
        {"int", nullptr, nullptr, 0, 1, 1, 0},
        {"bool", nullptr, nullptr, 1, 1, 1, 0},
        {"vec3", nullptr, nullptr, 2, 1, 3, 0},
        {"ivec2", nullptr, nullptr, 0, 1, 2, 0},
        {"bvec4", nullptr, nullptr, 1, 1, 4, 0},
        {"mat3", nullptr, nullptr, 2, 3, 3, 0},
        {"half4", nullptr, nullptr, 2, 1, 4, 0},
        {"fixed3", nullptr, nullptr, 0, 1, 3, 0},
        {"float2x3", nullptr, nullptr, 2, 3, 2, 0},
        {"int1x3", nullptr, nullptr, 0, 3, 1, 0},
        {"bool1x3", nullptr, nullptr, 1, 1, 3, 0},
        {"bool4x2", nullptr, nullptr, 1, 2, 4, 0},
        {"no-such-type", nullptr, nullptr, 2, 1, 1, 0},
        {"mat4", "NORMAL_MATRIX", nullptr, 2, 3, 3, 0},
        {"float", "MODELVIEW_PROJECTION_MATRIX", nullptr, 2, 4, 4, 0},
        {"vec2", "TEXTURE3_MATRIX", nullptr, 2, 4, 4, 3},
        {"vec4", "POSITION", nullptr, 2, 1, 3, 0},
        {"vec2", "TEXDIM0", nullptr, 2, 1, 2, 0},
        {"ivec4", "LIGHT2_POSITION", nullptr, 2, 1, 4, 0},
        {"ivec3", "TEXCOORD7", nullptr, 0, 1, 3, 0},
        {"float", nullptr, "local", 2, 1, 4, 0},
        {"mat4", nullptr, "environment", 2, 4, 4, 0},
    };
    for (const Case &c : cases) {
        // Null state and kind print as a dash, since a std::string can't be built from a null
        // pointer.
        SCOPED_TRACE(std::string(c.type) + " " + (c.state ? c.state : "-") + " " + (c.kind ? c.kind : "-"));
        Param p(c.type, c.state, c.kind);
        // Setting no values still works out the shape and fills one whole element, so float2x3
        // ends with 3 * 2 = 6 atoms.
        p.set({});
        EXPECT_EQ(p.p->value_kind, c.value_kind);
        EXPECT_EQ(p.p->rows, c.rows);
        EXPECT_EQ(p.p->columns, c.columns);
        EXPECT_EQ(p.p->element_size, c.rows * c.columns);
        EXPECT_EQ(p.p->value_count, c.rows * c.columns);
        EXPECT_EQ(p.p->texture_unit, c.unit);
        EXPECT_EQ(p.p->changed, 1);
    }
}

TEST(ShaderParamValue, FillingCountingAndConversion)
{
    {
        Param p("vec3");
        // A single value spreads over all components, whereas two or more are padded with zeros:
        // {1} gives 1 1 1, but {1, 2} gives 1 2 0.
        p.set({1});
        EXPECT_EQ(p.floats(), (std::vector<float>{1, 1, 1}));
        p.set({1, 2});
        EXPECT_EQ(p.floats(), (std::vector<float>{1, 2, 0}));
    }
    {
        Param p("vec2");
        // Only whole elements count: five values at two components each make 5 / 2 = 2 elements,
        // and the fifth value is dropped. Four values give the same count.
        p.set({1, 2, 3, 4, 5});
        EXPECT_EQ(p.p->element_count, 2);
        EXPECT_EQ(p.floats(), (std::vector<float>{1, 2, 3, 4}));
        p.set({1, 2, 3, 4});
        EXPECT_EQ(p.p->element_count, 2);
    }
    {
        // The local kind makes this float four components wide, so the one value is spread over
        // four.
        Param p("float", nullptr, "local");
        p.set({7});
        EXPECT_EQ(p.floats(), (std::vector<float>{7, 7, 7, 7}));
    }
    {
        Param p("bool");
        // A bool is true for values above zero, not for any nonzero value: -2 becomes 0 and 3
        // becomes 1. The atoms still hold -2.
        p.set({-2});
        EXPECT_EQ(p.ints(), std::vector<int>{0});
        EXPECT_EQ(p.atoms(), std::vector<double>{-2});
        // Bools are kept in int_values only; the float array stays empty.
        EXPECT_TRUE(p.floats().empty());
        p.set({3});
        EXPECT_EQ(p.ints(), std::vector<int>{1});
    }
    {
        // Symbols in a value are skipped.
        Param p("ivec3");
        std::vector<atom> a = nums({4, 0, 5});
        // Replaces the middle number by a symbol. The 5 then moves up to the second place, and the
        // two numbers left are padded with a zero: 4 5 0.
        atom_setsym(&a[1], gensym("x"));
        ASSERT_EQ(tzl_gl_shader_param_setvalueof(p.p, nullptr, 3, a.data()), 0);
        EXPECT_EQ(p.ints(), (std::vector<int>{4, 5, 0}));
    }
    {
        // A state given later keeps the first texture unit.
        Param p("mat4", "TEXTURE3_MATRIX");
        p.set({});
        p.p->state = gensym("TEXTURE5_MATRIX");
        p.set({});
        EXPECT_EQ(p.p->texture_unit, 3);
    }
}

TEST(ShaderParamBounds, ClampTheGlValuesOnly)
{
    Param p("vec2");
    auto lo = nums({0, 0}), hi = nums({1, 1});
    // Bounds set before there is a value are held and applied by the next set.
    tzl_gl_shader_param_setmin(p.p, nullptr, 2, lo.data());
    tzl_gl_shader_param_setmax(p.p, nullptr, 2, hi.data());
    p.set({1.5, -0.5});
    EXPECT_EQ(p.floats(), (std::vector<float>{1, 0}));
    EXPECT_EQ(p.atoms(), (std::vector<double>{1.5, -0.5}));

    Param q("vec3");
    q.set({-5, -5, -5});
    // A bound is not spread the way a value is: with one bound for three components only the first
    // is limited, so -5 -5 -5 becomes -1 -5 -5.
    auto shortLo = nums({-1});
    tzl_gl_shader_param_setmin(q.p, nullptr, 1, shortLo.data());  // clamps at once
    EXPECT_EQ(q.floats(), (std::vector<float>{-1, -5, -5}));
    // A count of zero takes the lower bound away, and no atoms are needed for it.
    tzl_gl_shader_param_setmin(q.p, nullptr, 0, nullptr);
    EXPECT_EQ(q.p->has_lower, 0);

    Param r("int");
    // The bound has a fraction but the parameter is an int: 9 limited to 2.5 ends as 2, not 3.
    auto top = nums({2.5});
    tzl_gl_shader_param_setmax(r.p, nullptr, 1, top.data());
    r.set({9});
    EXPECT_EQ(r.ints(), std::vector<int>{2});
}

TEST(ShaderParamDefault, SetUpdateRestore)
{
    Param p("vec2");
    auto d = nums({0.25, 0.5});
    // Setting a default also makes it the current value, with no restore needed.
    ASSERT_EQ(tzl_gl_shader_param_setdefault(p.p, nullptr, 2, d.data()), 0);
    EXPECT_EQ(p.floats(), (std::vector<float>{0.25, 0.5}));
    p.set({9, 9});
    // Cleared by hand, so that a needless write by the update below would show up as a new change.
    p.p->changed = 0;
    tzl_gl_shader_param_update_default(p.p, nullptr, 2, d.data());  // same default: value kept
    EXPECT_EQ(p.floats(), (std::vector<float>{9, 9}));
    EXPECT_EQ(p.p->changed, 0);
    // Copies the default back over the 9 9 that the update left alone.
    tzl_gl_shader_param_restoredefault(p.p);
    EXPECT_EQ(p.floats(), (std::vector<float>{0.25, 0.5}));
    // The two resets differ in what survives: this one drops the value and keeps the default's two
    // atoms, while the full reset below also drops the default and puts the name back to the one
    // of an unnamed parameter.
    tzl_gl_shader_param_reset_excluding_default(p.p);
    EXPECT_EQ(p.p->default_count, 2);
    EXPECT_EQ(p.p->value_count, 0);
    tzl_gl_shader_param_reset(p.p);
    EXPECT_EQ(p.p->default_count, 0);
    EXPECT_EQ(p.p->name, gensym("<none>"));
}

TEST(ShaderParamDefault, RepeatedSettingKeepsItsStorage)
{
    Param p("mat4");
    p.set({});
    // Taken after the first set, which has already sized the arrays for 16 values. The single
    // values set in the loop spread to 16 again, so the same arrays must be reused.
    const float *floats = p.p->float_values;
    const atom *atoms = p.p->value_atoms;
    for (int i = 0; i < 10; ++i) p.set({double(i)});
    EXPECT_EQ(p.p->float_values, floats);
    EXPECT_EQ(p.p->value_atoms, atoms);
}

// Unlike a plain value, a program parameter keeps symbols and is not cut to the type's size: a
// float parameter holds all three atoms here.
TEST(ShaderProgramParam, EntriesKeepRawAtoms)
{
    Param p("float");
    atom a[3];
    atom_setsym(a, gensym("triangles"));
    atom_setlong(a + 1, 6);
    // An object atom is not stored as such: its place is kept, but it turns into the float 0.
    atom_setobj(a + 2, p.p);
    ASSERT_EQ(tzl_gl_shader_programparam_setvalueof(p.p, nullptr, 3, a), 0);
    ASSERT_EQ(p.p->value_count, 3);
    EXPECT_EQ(atom_getsym(p.p->value_atoms), gensym("triangles"));
    EXPECT_EQ(atom_getlong(p.p->value_atoms + 1), 6);
    EXPECT_EQ(atom_gettype(p.p->value_atoms + 2), atomtype_float);
    EXPECT_EQ(atom_getfloat(p.p->value_atoms + 2), 0);
}

TEST(ShaderProgram, ResetKeepsGeometrySettings)
{
    tzl_gl_shader_program *prog = tzl_gl_shader_program_new();
    ASSERT_NE(prog, nullptr);
    EXPECT_EQ(prog->name, gensym("<none>"));
    EXPECT_EQ(prog->entry, gensym("main"));
    EXPECT_EQ(prog->language, gensym("<unknown>"));
    EXPECT_EQ(prog->source_length, -1);
    EXPECT_EQ(prog->gl_object, -1);
    atom six;
    atom_setlong(&six, 6);
    // Goes through the object's attribute method, as a message from a patch would, while
    // input_type below is written straight to the field. The reset has to keep both.
    tzl_object_method(prog, gensym("vertices_out"), gensym("vertices_out"), 1L, &six);
    EXPECT_EQ(prog->vertices_out, 6);
    prog->input_type = gensym("triangles");
    // Gives the reset some parameters to drop, so that the count of 0 afterwards means something.
    ASSERT_EQ(tzl_gl_shader_program_param_init(prog, 2, 1), 0);
    tzl_gl_shader_program_reset(prog);
    EXPECT_EQ(prog->vertices_out, 6);
    EXPECT_EQ(prog->input_type, gensym("triangles"));
    EXPECT_EQ(prog->param_count, 0);
    tzl_gl_shader_program_free(prog);
}

TEST(ShaderProgram, ParameterLookupStopsAtAnEmptyEntry)
{
    tzl_gl_shader_program *prog = tzl_gl_shader_program_new();
    ASSERT_EQ(tzl_gl_shader_program_param_init(prog, 3, 1), 0);
    // An empty name is never matched, not even by an entry that carries it, and such an entry does
    // not stop the search for "third" behind it.
    prog->params[0]->name = gensym("");
    prog->params[2]->name = gensym("third");
    EXPECT_NE(tzl_gl_shader_program_get_param_by_name(prog, gensym("third")), nullptr);
    EXPECT_EQ(tzl_gl_shader_program_get_param_by_name(prog, gensym("")), nullptr);
    // A null entry ends the search: "third" at index 2 is no longer found once index 1 is null.
    // The entry is freed first because the array held the pointer used here.
    tzl_gl_shader_param_free(prog->params[1]);
    prog->params[1] = nullptr;
    EXPECT_EQ(tzl_gl_shader_program_get_param_by_name(prog, gensym("third")), nullptr);
    EXPECT_EQ(tzl_gl_shader_program_get_param_by_name(nullptr, gensym("third")), nullptr);
    // Kept before the resize to one entry, after which the array no longer leads to it and it
    // could not be freed.
    tzl_gl_shader_param *third = prog->params[2];
    ASSERT_EQ(tzl_gl_shader_program_param_resize(prog, 1), 0);
    EXPECT_EQ(prog->param_count, 1);
    tzl_gl_shader_param_free(third);  // a resize drops entries without freeing them
    tzl_gl_shader_program_free(prog);
}

TEST(ShaderCache, InsertLookupAgeAndFlush)
{
    ASSERT_EQ(tzl_gl_shader_cache_init(), 0);
    tzl_gl_shader_cache_flush();  // an empty cache: nothing happens
    EXPECT_EQ(tzl_gl_shader_cache_size(), 0);
    tzl_gl_shader_program *prog = tzl_gl_shader_program_new();
    prog->key = gensym("a.tzs:fp");
    // A program without cached text is refused, so the text has to be in place before the insert.
    EXPECT_EQ(tzl_gl_shader_cache_insert(prog), TZL_SHADER_EROR);  // nothing to cache
    const char text[] = "void main(){}";
    prog->cached_text = static_cast<char *>(malloc(sizeof text));
    memcpy(prog->cached_text, text, sizeof text);
    // The length counts the closing zero: 13 characters and the zero make 14. EXPECT_STREQ on the
    // looked-up text needs that zero.
    prog->cached_length = sizeof text;
    prog->date = 5;
    ASSERT_EQ(tzl_gl_shader_cache_insert(prog), 0);
    EXPECT_EQ(tzl_gl_shader_cache_size(), 1);

    tzl_gl_shader_program *other = tzl_gl_shader_program_new();
    // The key is all the two programs share; the lookup fills in the text and the date from the
    // entry.
    other->key = prog->key;
    ASSERT_EQ(tzl_gl_shader_cache_lookup(other), 0);
    EXPECT_STREQ(other->cached_text, text);
    EXPECT_EQ(other->date, 5u);
    other->date = 6;  // newer than the entry: the entry goes
    EXPECT_EQ(tzl_gl_shader_cache_lookup(other), TZL_SHADER_EROR);
    EXPECT_EQ(tzl_gl_shader_cache_size(), 0);
    // This works only because prog still has its text after the first entry was removed, as an
    // insert without text fails.
    ASSERT_EQ(tzl_gl_shader_cache_insert(prog), 0);
    tzl_gl_shader_cache_flush();
    EXPECT_EQ(tzl_gl_shader_cache_size(), 0);
    tzl_gl_shader_program_free(other);
    tzl_gl_shader_program_free(prog);
}

}  // namespace
