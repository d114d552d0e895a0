// The shader parameter: its type vocabulary, the shape a type, a state binding and a
// register kind give it, and the conversion of atoms into clamped GL values. Storage is
// re-allocated only when a length changes, so a parameter of fixed shape set again and
// again allocates nothing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>

#include "orvane_shader_symbols.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "tzl_glshader.h"

namespace {

// The GL kind and dimensions a type name stands for. A vector is one row, so vec3 is 1 by 3.
struct Shape {
    long kind;
    long rows;
    long columns;
};

// A state's shape: -1 rows or columns take the type's.
struct StateShape {
    long rows;
    long columns;
    // Texture unit the state implies; 0 means it implies none in particular.
    long unit;
};

// Null until tzl_gl_shader_param_init has registered the class, which also makes it the test for
// whether that was done.
t_tzl_class *g_param_class = nullptr;

// Built inside the function so that it exists before its first use, whatever the start-up order.
// Keys are interned symbols, so a lookup hashes a pointer and compares no text.
std::unordered_map<symbol *, Shape> &typeTable()
{
    static std::unordered_map<symbol *, Shape> table;
    return table;
}

std::unordered_map<symbol *, StateShape> &stateTable()
{
    static std::unordered_map<symbol *, StateShape> table;
    return table;
}

// Runs once; a filled table ends it at the top, so callers may call it freely.
void makeTypeTable()
{
    auto &t = typeTable();
    if (!t.empty()) return;
    const auto add = [&t](const std::string &name, long kind, long rows, long columns) {
        t[gensym(name.c_str())] = Shape{kind, rows, columns};
    };
    constexpr long F = TZL_SHADER_KIND_FLOAT, I = TZL_SHADER_KIND_INT, B = TZL_SHADER_KIND_BOOL;
    add("float", F, 1, 1);
    add("int", I, 1, 1);
    add("bool", B, 1, 1);
    for (long n = 2; n <= 4; ++n) {
        const std::string d = std::to_string(n);
        add("vec" + d, F, 1, n);
        add("ivec" + d, I, 1, n);
        add("bvec" + d, B, 1, n);
        add("mat" + d, F, n, n);
        add("float" + d, F, 1, n);
        add("half" + d, F, 1, n);
        add("int" + d, I, 1, n);
        add("fixed" + d, I, 1, n);
        add("bool" + d, B, 1, n);
    }
    // "AxB": A columns, B rows.
    const struct {
        const char *base;
        long kind;
        long first;
    } bases[] = {{"float", F, 1}, {"half", F, 1}, {"int", I, 1}, {"fixed", I, 1}, {"bool", B, 2}};
    // With a = 4 and r = 3 this adds "float4x3" as 3 rows and 4 columns. bool starts at 2 because
    // its 1xN names are added below with their own layout.
    for (const auto &b : bases)
        for (long a = b.first; a <= 4; ++a)
            for (long r = 1; r <= 4; ++r)
                add(std::string(b.base) + std::to_string(a) + "x" + std::to_string(r), b.kind, r, a);
    // These are entered as one row of c columns, so "bool1x3" has the same shape as "bool3".
    for (long c = 1; c <= 4; ++c) add("bool1x" + std::to_string(c), B, 1, c);
}

void makeStateTable()
{
    auto &t = stateTable();
    if (!t.empty()) return;
    const auto add = [&t](const std::string &name, long rows, long columns, long unit) {
        t[gensym(name.c_str())] = StateShape{rows, columns, unit};
    };
    for (const char *m : {"WORLD_MATRIX", "VIEW_MATRIX", "MODELVIEW_MATRIX", "PROJECTION_MATRIX",
                          "TEXTURE_MATRIX", "TEXTURE0_MATRIX", "LIGHT_VIEWPROJ_MATRIX",
                          "VIEW_PROJECTION_MATRIX", "MODELVIEW_PROJECTION_MATRIX"})
        add(m, 4, 4, 0);
    // The number in the name becomes the unit: TEXTURE3_MATRIX carries unit 3.
    for (long u = 1; u <= 7; ++u) add("TEXTURE" + std::to_string(u) + "_MATRIX", 4, 4, u);
    add("NORMAL_MATRIX", 3, 3, 0);
    for (const char *v : {"POSITION", "NORMAL", "TANGENT", "BITANGENT"}) add(v, 1, 3, 0);
    // The -1 leaves the width to the type: TEXCOORD on a vec2 stays 1 by 2, on a vec4 it is 1 by
    // 4.
    for (const char *v : {"TEXCOORD", "TEXDIM", "AMBIENT", "DIFFUSE", "SPECULAR", "LIGHT_POSITION"})
        add(v, 1, -1, 0);
    for (long u = 0; u <= 6; ++u) add("TEXCOORD" + std::to_string(u), 1, -1, 0);
    for (long u = 0; u <= 7; ++u) {
        add("TEXDIM" + std::to_string(u), 1, -1, 0);
        add("LIGHT" + std::to_string(u) + "_POSITION", 1, -1, 0);
    }
}

void makeTables()
{
    makeTypeTable();
    makeStateTable();
}

// Resizes a malloc'ed array to n elements when its count differs; false when memory
// runs out (the array and its count are then as they were).
template <typename T>
bool resizeArray(T *&array, long &count, long n)
{
    // The common case of an unchanged length ends here without touching memory.
    if (count == n && (array || n == 0)) return true;
    if (n == 0) {
        std::free(array);
        array = nullptr;
        count = 0;
        return true;
    }
    // realloc keeps the old elements but leaves added ones uninitialised, so callers must fill the
    // array. It also moves elements as raw bytes, so T has to be a plain type.
    T *grown = static_cast<T *>(std::realloc(array, sizeof(T) * static_cast<size_t>(n)));
    if (!grown) return false;
    array = grown;
    count = n;
    return true;
}

// Clears pointer and count together, which makes a second call harmless and lets resizeArray start
// from nothing.
template <typename T>
void freeArray(T *&array, long &count)
{
    std::free(array);
    array = nullptr;
    count = 0;
}

bool isNumber(const atom *a)
{
    const long t = atom_gettype(a);
    return t == atomtype_long || t == atomtype_float;
}

// The bounds rule on one GL value.
double clampValue(const tzl_gl_shader_param *x, long i, double v)
{
    // Bounds apply by position: with one lower value, only component 0 has a lower limit and the
    // others pass unchanged on that side.
    const bool lower = x->has_lower && i < x->lower_count;
    const bool upper = x->has_upper && i < x->upper_count;
    // With bounds 0 and 1, 1.5 gives 1 and -2 gives 0. A NaN fails the comparison and so becomes
    // the lower bound.
    if (lower && upper)
        return v > x->lower_values[i] ? std::min<double>(v, x->upper_values[i]) : x->lower_values[i];
    if (lower) return std::max<double>(v, x->lower_values[i]);
    if (upper) return std::min<double>(v, x->upper_values[i]);
    return v;
}

// Works in place on the GL arrays and leaves value_atoms as they were set. Widening a bound later
// therefore does not bring back a value already cut; that takes a new
// tzl_gl_shader_param_setvalueof.
void clampValues(tzl_gl_shader_param *x)
{
    if (!x->has_lower && !x->has_upper) return;
    for (long i = 0; i < x->float_count; ++i)
        x->float_values[i] = static_cast<float>(clampValue(x, i, x->float_values[i]));
    // The integer is clamped as a double and then truncated: 3 with an upper bound of 2.5 becomes
    // 2.
    for (long i = 0; i < x->int_count; ++i)
        x->int_values[i] = static_cast<int32_t>(clampValue(x, i, x->int_values[i]));
}

// Serves both sides by binding references to the chosen array, count and flag. An empty list
// removes the bound; otherwise the current values are clamped at once.
long setBounds(tzl_gl_shader_param *x, long argc, const atom *argv, bool lower)
{
    float *&values = lower ? x->lower_values : x->upper_values;
    long &count = lower ? x->lower_count : x->upper_count;
    long &has = lower ? x->has_lower : x->has_upper;
    if (argc <= 0 || !argv) {
        freeArray(values, count);
        has = 0;
        return 0;
    }
    if (!resizeArray(values, count, argc)) return TZL_SHADER_INVP;
    for (long i = 0; i < argc; ++i) values[i] = static_cast<float>(atom_getfloat(argv + i));
    has = 1;
    clampValues(x);
    return 0;
}

// Frees the arrays first and then restores the fields to a float of 1 by 1 with no state, target
// or location. changed is set so that the next value counts as new.
void resetFields(tzl_gl_shader_param *x, bool keepDefault)
{
    const auto &S = tzl_shader_syms();
    if (keepDefault)
        tzl_gl_shader_param_destroy_excluding_default(x);
    else
        tzl_gl_shader_param_destroy(x);
    x->name = S.none_name;
    x->program = nullptr;
    x->state = nullptr;
    x->kind = S.unknown;
    x->transform = nullptr;
    x->type = S.float_;
    x->description = S.empty;
    x->texture_unit = 0;
    x->element_size = 0;
    x->element_count = 1;
    x->value_kind = TZL_SHADER_KIND_FLOAT;
    x->rows = 1;
    x->columns = 1;
    x->changed = 1;
    x->location = -1;
    x->state_seen = nullptr;
}

// Gives the class a constructor that returns void pointer, as its registration expects.
void *paramNew(symbol *name)
{
    return tzl_gl_shader_param_new(name);
}

}  // namespace

extern "C" {

// An unknown or null type still fills the outputs, with a single float, and is told apart by the
// return value 0. Outputs the caller does not want may be null.
long tzl_gl_shader_type_shape(symbol *type, long *kind, long *rows, long *columns)
{
    makeTables();
    Shape shape{TZL_SHADER_KIND_FLOAT, 1, 1};
    const auto found = type ? typeTable().find(type) : typeTable().end();
    if (found != typeTable().end()) shape = found->second;
    if (kind) *kind = shape.kind;
    if (rows) *rows = shape.rows;
    if (columns) *columns = shape.columns;
    return found != typeTable().end() ? 1 : 0;
}

// May be called repeatedly. g_param_class is set as the last step, so after a failure a later call
// tries again.
long tzl_gl_shader_param_init(void)
{
    if (g_param_class) return 0;
    makeTables();
    const auto m = [](auto fn) { return reinterpret_cast<method>(fn); };
    t_tzl_class *c = tzl_class_new("tzl_gl_shader_param", m(paramNew), m(tzl_gl_shader_param_destroy),
                                   (long)sizeof(tzl_gl_shader_param), (long)TZL_NEW_OPTIONAL_SYMBOL, 0L);
    if (!c) return TZL_SHADER_EROR;
    tzl_class_addmethod(c, m(tzl_gl_shader_param_setvalueof), "setvalueof",
                        (long)TZL_METHOD_DEFER_LOW_REPLACE, 0L);
    tzl_class_addmethod(c, m(tzl_gl_shader_param_reset), "reset", (long)TZL_METHOD_DEFER_LOW_REPLACE, 0L);
    tzl_class_register(c);
    g_param_class = c;
    return 0;
}

// Registers the class on first use, so callers need not do it. The reset frees the arrays before
// setting the fields, which relies on a new object having null array pointers.
tzl_gl_shader_param *tzl_gl_shader_param_new(symbol *name)
{
    if (!g_param_class && tzl_gl_shader_param_init()) return nullptr;
    auto *x = static_cast<tzl_gl_shader_param *>(tzl_object_alloc(g_param_class));
    if (!x) return nullptr;
    tzl_gl_shader_param_reset(x);
    if (name) x->name = name;
    return x;
}

void tzl_gl_shader_param_free(tzl_gl_shader_param *x)
{
    // The class's free releases the arrays.
    if (x) tzl_object_free(x);
}

long tzl_gl_shader_param_reset(tzl_gl_shader_param *x)
{
    if (!x) return TZL_SHADER_INVP;
    resetFields(x, false);
    return 0;
}

long tzl_gl_shader_param_reset_excluding_default(tzl_gl_shader_param *x)
{
    if (!x) return TZL_SHADER_INVP;
    resetFields(x, true);
    return 0;
}

// Releases values and bounds but keeps default_atoms, so tzl_gl_shader_param_restoredefault still
// works afterwards.
long tzl_gl_shader_param_destroy_excluding_default(tzl_gl_shader_param *x)
{
    if (!x) return TZL_SHADER_INVP;
    freeArray(x->value_atoms, x->value_count);
    freeArray(x->float_values, x->float_count);
    freeArray(x->int_values, x->int_count);
    freeArray(x->lower_values, x->lower_count);
    freeArray(x->upper_values, x->upper_count);
    x->has_lower = x->has_upper = 0;
    return 0;
}

// Releases the arrays and not x itself. It serves both as the class's free method and as the first
// step of a full reset, so it has to leave x in a usable state.
long tzl_gl_shader_param_destroy(tzl_gl_shader_param *x)
{
    if (!x) return TZL_SHADER_INVP;
    tzl_gl_shader_param_destroy_excluding_default(x);
    freeArray(x->default_atoms, x->default_count);
    return 0;
}

// Works out the shape, sizes the arrays, copies numbers into value_atoms, and derives the clamped
// GL values from those. argv must not point into value_atoms, because that array can move before
// argv is read.
long tzl_gl_shader_param_setvalueof(tzl_gl_shader_param *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_SHADER_INVP;
    makeTables();
    if (!argv) argc = 0;
    // The shape: the type's, then the state's, then whole registers.
    long kind, rows, columns;
    tzl_gl_shader_type_shape(x->type, &kind, &rows, &columns);
    long unit = 0;
    if (x->state) {
        const auto found = stateTable().find(x->state);
        if (found != stateTable().end()) {
            // A known state overrides the type's kind with float, and its positive dimensions
            // replace the type's: a float parameter bound to NORMAL becomes 1 by 3.
            kind = TZL_SHADER_KIND_FLOAT;
            if (found->second.rows > 0) rows = found->second.rows;
            if (found->second.columns > 0) columns = found->second.columns;
            unit = found->second.unit;
        }
    }
    const auto &S = tzl_shader_syms();
    // These registers hold four components, so each row is widened: a vec3 takes 4 values and a
    // mat3 takes 3 rows of 4, 12 in total.
    if (x->kind == S.local || x->kind == S.environment) columns = 4;
    const long size = columns * rows;
    // Extra arguments make an array of whole elements: a vec3 given 7 values has 7 / 3 = 2
    // elements and a total of 6, and the seventh is ignored. Fewer than size still make one
    // element.
    const long elements = argc > size ? argc / size : 1;
    const long total = size * elements;

    if (!resizeArray(x->value_atoms, x->value_count, total)) return TZL_SHADER_INVP;
    // Only one of the two GL arrays is kept, the one for the current kind; clampValues depends on
    // this, as it walks both by their counts.
    if (kind == TZL_SHADER_KIND_FLOAT) {
        if (!resizeArray(x->float_values, x->float_count, total)) return TZL_SHADER_INVP;
        freeArray(x->int_values, x->int_count);
    } else {
        if (!resizeArray(x->int_values, x->int_count, total)) return TZL_SHADER_INVP;
        freeArray(x->float_values, x->float_count);
    }
    x->value_kind = kind;
    x->rows = rows;
    x->columns = columns;
    x->element_size = size;
    x->element_count = elements;
    // A unit chosen earlier is kept; 0 counts as not chosen.
    if (x->texture_unit == 0) x->texture_unit = unit;

    long copied = 0;
    for (long i = 0; i < argc && copied < total; ++i) {
        // Atoms that are not numbers are skipped and the next number moves up into their place, so
        // copied can end below argc.
        if (!isNumber(argv + i)) continue;
        if (kind == TZL_SHADER_KIND_FLOAT)
            atom_setfloat(x->value_atoms + copied, atom_getfloat(argv + i));
        else
            atom_setlong(x->value_atoms + copied, atom_getlong(argv + i));
        ++copied;
    }
    // A single number fills the whole parameter: 0.5 on a vec3 gives 0.5 0.5 0.5. With two or
    // more, the missing ones become 0, so 1 2 on a vec3 gives 1 2 0.
    if (argc == 1 && copied == 1) {
        for (long i = 1; i < total; ++i) x->value_atoms[i] = x->value_atoms[0];
    } else {
        for (long i = copied; i < total; ++i) {
            if (kind == TZL_SHADER_KIND_FLOAT)
                atom_setfloat(x->value_atoms + i, 0);
            else
                atom_setlong(x->value_atoms + i, 0);
        }
    }
    // For bool, values above 0 become 1; zero and negative ones become 0.
    for (long i = 0; i < total; ++i) {
        const atom *a = x->value_atoms + i;
        if (kind == TZL_SHADER_KIND_FLOAT)
            x->float_values[i] = static_cast<float>(atom_getfloat(a));
        else if (kind == TZL_SHADER_KIND_INT)
            x->int_values[i] = static_cast<int32_t>(atom_getlong(a));
        else
            x->int_values[i] = atom_getfloat(a) > 0 ? 1 : 0;
    }
    // Has to follow the loop above, which overwrites the GL arrays with unclamped values.
    clampValues(x);
    x->changed = 1;
    return 0;
}

// Makes room for count default atoms, zeroed, dropping the earlier ones. A count of 0 or less
// leaves the parameter without a default. The current value does not change.
long tzl_gl_shader_param_create_default(tzl_gl_shader_param *x, long count)
{
    if (!x) return TZL_SHADER_INVP;
    freeArray(x->default_atoms, x->default_count);
    if (count <= 0) return 0;
    if (!resizeArray(x->default_atoms, x->default_count, count)) return TZL_SHADER_INVP;
    std::memset(x->default_atoms, 0, sizeof(atom) * static_cast<size_t>(count));
    return 0;
}

// Stores the default and then applies it as the current value. An empty list clears the default
// and sets the value to zeros.
long tzl_gl_shader_param_setdefault(tzl_gl_shader_param *x, symbol *s, long argc, atom *argv)
{
    if (!x) return TZL_SHADER_INVP;
    if (!argv) argc = 0;
    if (argc != x->default_count && !resizeArray(x->default_atoms, x->default_count, argc))
        return TZL_SHADER_INVP;
    for (long i = 0; i < argc; ++i) x->default_atoms[i] = argv[i];
    return tzl_gl_shader_param_setvalueof(x, s, x->default_count, x->default_atoms);
}

// Applies a default only if its numbers differ from the stored one, so repeating the same default
// does not overwrite a value set since.
long tzl_gl_shader_param_update_default(tzl_gl_shader_param *x, symbol *s, long argc, atom *argv)
{
    if (!x) return TZL_SHADER_INVP;
    if (!argv) argc = 0;
    bool differs = argc != x->default_count;
    // Compared as floats, so integer 1 equals 1.0. The counts are tested first, which keeps the
    // index inside default_atoms.
    for (long i = 0; !differs && i < argc; ++i)
        differs = atom_getfloat(argv + i) != atom_getfloat(x->default_atoms + i);
    if (!differs) {
        // The atoms are still copied, because equal numbers may arrive with another atom type.
        for (long i = 0; i < argc; ++i) x->default_atoms[i] = argv[i];
        return 0;
    }
    return tzl_gl_shader_param_setdefault(x, s, argc, argv);
}

// Without a stored default the count is 0, and the value becomes zeros in the current shape.
long tzl_gl_shader_param_restoredefault(tzl_gl_shader_param *x)
{
    if (!x) return TZL_SHADER_INVP;
    return tzl_gl_shader_param_setvalueof(x, nullptr, x->default_count, x->default_atoms);
}

long tzl_gl_shader_param_setmin(tzl_gl_shader_param *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_SHADER_INVP;
    return setBounds(x, argc, argv, true);
}

long tzl_gl_shader_param_setmax(tzl_gl_shader_param *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_SHADER_INVP;
    return setBounds(x, argc, argv, false);
}

// Keeps the atoms as given, symbols included, with no shape, bounds or GL arrays involved. Atoms
// of other types are stored as 0, and an empty list releases the values.
long tzl_gl_shader_programparam_setvalueof(tzl_gl_shader_param *x, symbol *, long argc, atom *argv)
{
    if (!x) return TZL_SHADER_INVP;
    if (!argv) argc = 0;
    if (!resizeArray(x->value_atoms, x->value_count, argc)) return TZL_SHADER_INVP;
    for (long i = 0; i < argc; ++i) {
        const long t = atom_gettype(argv + i);
        if (t == atomtype_long || t == atomtype_float || t == atomtype_sym)
            x->value_atoms[i] = argv[i];
        else
            atom_setfloat(x->value_atoms + i, 0);
    }
    return 0;
}

long tzl_gl_shader_param_create_block(tzl_gl_shader_param *)
{
    return 0;
}

long tzl_gl_shader_param_destroy_block(tzl_gl_shader_param *)
{
    return 0;
}

}  // extern "C"
