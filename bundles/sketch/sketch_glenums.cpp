// The enumeration tables of the sketch's GL commands (sketch_glenums.h).
#include "sketch_glenums.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ruv/symbol.h"

namespace {

// Turns one message argument, a name or an integer code, into a GL enumerant. sketch_enum_arg
// picks the argument, sketch_enum gets the table from table_of and compares names, and by_code
// reads integers in the way the table's Codes says. Every path ends in a value: a missing argument
// or an unknown name gives the table's default, which is 0 where the table has none to offer. The
// tables are built once and never change, so lookups share them freely.
struct Name {
    const char *name;
    GLenum value;
};

// How a table reads integer codes.
enum class Codes {
    none,     // an integer gives the default
    offset,   // the first enumerant plus the code, for codes 0..count-1
    indexed,  // the code-th name of the table, for codes 0..count-1
    listed,   // a table of its own
};

// The tables below are filled by position, so the order of these members is part of every
// initializer; a new member belongs at the end, with a default.
struct Table {
    std::vector<Name> names;
    // The answer for a missing argument and an unknown name, and for an unusable integer too
    // unless code_otherwise_set is true.
    GLenum otherwise;
    // A table that gives only names and a default therefore takes no integer codes.
    Codes codes = Codes::none;
    // The number of valid codes for offset and indexed. Listed tables leave it at 0, since their
    // codes stand in code_values.
    long count = 0;
    std::vector<Name> code_values = {};  // each code written as its name
    GLenum code_otherwise = 0;           // for an integer outside the codes
    // A separate flag, because 0 is itself a possible code_otherwise and could not show whether it
    // was set.
    bool code_otherwise_set = false;
};

// GL rejects 0 in the tables that use this as a default, and enable tests for it. In other tables
// 0 is a real value, such as GL_POINTS or GL_ZERO, so a result of 0 does not mean failure
// everywhere.
constexpr GLenum kNone = 0;

// The first list is taken by value and extended, so the lists passed as more and also stay as they
// were for their other users.
std::vector<Name> joined(std::vector<Name> names, const std::vector<Name> &more,
                         const std::vector<Name> &also)
{
    names.insert(names.end(), more.begin(), more.end());
    names.insert(names.end(), also.begin(), also.end());
    return names;
}

const Table &table_of(SketchEnum t)
{
    // This list and the lights are used twice, by a table of their own and by capability. They
    // have to stand ahead of those tables, which copy them while being built. All the statics are
    // built on the first call, whichever table is asked for, and live until the program ends, so
    // the returned reference stays valid.
    static const std::vector<Name> clip_planes{
        {"clip_plane0", GL_CLIP_PLANE0}, {"clip_plane1", GL_CLIP_PLANE1}, {"clip_plane2", GL_CLIP_PLANE2},
        {"clip_plane3", GL_CLIP_PLANE3}, {"clip_plane4", GL_CLIP_PLANE4}, {"clip_plane5", GL_CLIP_PLANE5}};
    static const std::vector<Name> lights{{"light0", GL_LIGHT0}, {"light1", GL_LIGHT1}, {"light2", GL_LIGHT2},
                                          {"light3", GL_LIGHT3}, {"light4", GL_LIGHT4}, {"light5", GL_LIGHT5},
                                          {"light6", GL_LIGHT6}, {"light7", GL_LIGHT7}};
    // Several names may share one enumerant: tri_strip, triangle_strip and tri_grid are all
    // GL_TRIANGLE_STRIP. The table takes no codes, so "glbegin 4" gives the default, GL_LINES.
    static const Table primitive{{{"points", GL_POINTS},
                                  {"lines", GL_LINES},
                                  {"line_strip", GL_LINE_STRIP},
                                  {"line_loop", GL_LINE_LOOP},
                                  {"triangles", GL_TRIANGLES},
                                  {"tri_strip", GL_TRIANGLE_STRIP},
                                  {"triangle_strip", GL_TRIANGLE_STRIP},
                                  {"tri_grid", GL_TRIANGLE_STRIP},
                                  {"tri_fan", GL_TRIANGLE_FAN},
                                  {"triangle_fan", GL_TRIANGLE_FAN},
                                  {"quads", GL_QUADS},
                                  {"quad_strip", GL_QUAD_STRIP},
                                  {"quad_grid", GL_QUAD_STRIP},
                                  {"polygon", GL_POLYGON}},
                                 GL_LINES};
    // The order of the names is the numbering of the codes: 1 is one, 6 is src_alpha, and 11 is
    // past the end and gives GL_ZERO. GL's own values are not consecutive, so an offset would not
    // do. A name inserted in the middle would shift every code after it.
    static const Table blend_factor{{{"zero", GL_ZERO},
                                     {"one", GL_ONE},
                                     {"dst_color", GL_DST_COLOR},
                                     {"src_color", GL_SRC_COLOR},
                                     {"one_minus_dst_color", GL_ONE_MINUS_DST_COLOR},
                                     {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
                                     {"src_alpha", GL_SRC_ALPHA},
                                     {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
                                     {"dst_alpha", GL_DST_ALPHA},
                                     {"one_minus_dst_alpha", GL_ONE_MINUS_DST_ALPHA},
                                     {"src_alpha_saturate", GL_SRC_ALPHA_SATURATE}},
                                    GL_ZERO,
                                    Codes::indexed,
                                    11};
    // These are mask bits, which is why the default can combine two of them. Stencil and
    // accumulation buffers are cleared only when named.
    static const Table clear_buffer{{{"color", GL_COLOR_BUFFER_BIT},
                                     {"depth", GL_DEPTH_BUFFER_BIT},
                                     {"stencil", GL_STENCIL_BUFFER_BIT},
                                     {"accum", GL_ACCUM_BUFFER_BIT}},
                                    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
    // GL numbers the planes consecutively from GL_CLIP_PLANE0, so code 3 is clip_plane3. Code 6 is
    // out of range and gives plane 0. The first name has to stay clip_plane0, as the offset counts
    // from it.
    static const Table clip_plane{clip_planes, GL_CLIP_PLANE0, Codes::offset, 6};
    // Both faces are the default, so "front_and_back" gets the right value without being listed,
    // and so does code 0.
    static const Table face{{{"front", GL_FRONT}, {"back", GL_BACK}},
                            GL_FRONT_AND_BACK,
                            Codes::listed,
                            0,
                            {{"1", GL_BACK}, {"2", GL_FRONT}, {"3", GL_FRONT_AND_BACK}}};
    // The codes are those of face, but the default is GL_BACK, so front_and_back has to be listed
    // here.
    static const Table cull_face{
        {{"front", GL_FRONT}, {"back", GL_BACK}, {"front_and_back", GL_FRONT_AND_BACK}},
        GL_BACK,
        Codes::listed,
        0,
        {{"1", GL_BACK}, {"2", GL_FRONT}, {"3", GL_FRONT_AND_BACK}}};
    // The combined GL_AMBIENT_AND_DIFFUSE is reached only as the default, by leaving the name out
    // or giving one that is not listed.
    static const Table material_parameter{{{"ambient", GL_AMBIENT},
                                           {"diffuse", GL_DIFFUSE},
                                           {"specular", GL_SPECULAR},
                                           {"emission", GL_EMISSION},
                                           {"shininess", GL_SHININESS}},
                                          GL_AMBIENT_AND_DIFFUSE};
    // The shared lists are appended, so glenable accepts the same light and plane names as gllight
    // and glclipplane. The default of 0 tells enable to do nothing.
    static const Table capability{joined({{"fog", GL_FOG},
                                          {"lighting", GL_LIGHTING},
                                          {"texture", GL_TEXTURE_2D},
                                          {"line_stipple", GL_LINE_STIPPLE},
                                          {"polygon_stipple", GL_POLYGON_STIPPLE},
                                          {"cull_face", GL_CULL_FACE},
                                          {"alpha_test", GL_ALPHA_TEST},
                                          {"blend", GL_BLEND},
                                          {"index_logic_op", GL_INDEX_LOGIC_OP},
                                          {"color_logic_op", GL_COLOR_LOGIC_OP},
                                          {"dither", GL_DITHER},
                                          {"stencil_test", GL_STENCIL_TEST},
                                          {"depth_test", GL_DEPTH_TEST},
                                          {"texture_gen_s", GL_TEXTURE_GEN_S},
                                          {"texture_gen_t", GL_TEXTURE_GEN_T},
                                          {"texture_gen_r", GL_TEXTURE_GEN_R},
                                          {"texture_gen_q", GL_TEXTURE_GEN_Q},
                                          {"point_smooth", GL_POINT_SMOOTH},
                                          {"line_smooth", GL_LINE_SMOOTH},
                                          {"polygon_smooth", GL_POLYGON_SMOOTH},
                                          {"scissor_test", GL_SCISSOR_TEST},
                                          {"color_material", GL_COLOR_MATERIAL},
                                          {"normalize", GL_NORMALIZE},
                                          {"auto_normal", GL_AUTO_NORMAL},
                                          {"polygon_offset_point", GL_POLYGON_OFFSET_POINT},
                                          {"polygon_offset_line", GL_POLYGON_OFFSET_LINE},
                                          {"polygon_offset_fill", GL_POLYGON_OFFSET_FILL}},
                                         clip_planes, lights),
                                  kNone};
    // The names overlap with capability but the values differ: "fog" is GL_FOG there and
    // GL_FOG_HINT here, so the two tables cannot be merged.
    static const Table hint_target{{{"perspective_correction", GL_PERSPECTIVE_CORRECTION_HINT},
                                    {"point_smooth", GL_POINT_SMOOTH_HINT},
                                    {"line_smooth", GL_LINE_SMOOTH_HINT},
                                    {"polygon_smooth", GL_POLYGON_SMOOTH_HINT},
                                    {"fog", GL_FOG_HINT}},
                                   kNone};
    // "fastest" is not listed; it reaches GL_FASTEST as the default, like any other unknown name.
    static const Table hint_mode{{{"dont_care", GL_DONT_CARE}, {"nicest", GL_NICEST}}, GL_FASTEST};
    static const Table light_model_parameter{{{"ambient", GL_LIGHT_MODEL_AMBIENT},
                                              {"local_viewer", GL_LIGHT_MODEL_LOCAL_VIEWER},
                                              {"two_side", GL_LIGHT_MODEL_TWO_SIDE}},
                                             GL_LIGHT_MODEL_AMBIENT};
    // The eight lights are consecutive in GL: code 7 is light7, and code 8 falls back to light0.
    static const Table light{lights, GL_LIGHT0, Codes::offset, 8};
    static const Table light_parameter{{{"ambient", GL_AMBIENT},
                                        {"diffuse", GL_DIFFUSE},
                                        {"specular", GL_SPECULAR},
                                        {"position", GL_POSITION},
                                        {"spot_direction", GL_SPOT_DIRECTION},
                                        {"spot_exponent", GL_SPOT_EXPONENT},
                                        {"spot_cutoff", GL_SPOT_CUTOFF},
                                        {"constant_attenuation", GL_CONSTANT_ATTENUATION},
                                        {"linear_attenuation", GL_LINEAR_ATTENUATION},
                                        {"quadratic_attenuation", GL_QUADRATIC_ATTENUATION}},
                                       GL_AMBIENT};
    // GL_COPY is GL's initial operation and writes the incoming value unchanged, so an unknown
    // name has the effect of no logic operation.
    static const Table logic_op{{{"clear", GL_CLEAR},
                                 {"and", GL_AND},
                                 {"and_inverse", GL_AND_REVERSE},
                                 {"copy", GL_COPY},
                                 {"noop", GL_NOOP},
                                 {"xor", GL_XOR},
                                 {"or", GL_OR},
                                 {"nor", GL_NOR},
                                 {"equiv", GL_EQUIV},
                                 {"invert", GL_INVERT},
                                 {"or_reverse", GL_OR_REVERSE},
                                 {"copy_inverted", GL_COPY_INVERTED},
                                 {"or_inverted", GL_OR_INVERTED},
                                 {"nand", GL_NAND},
                                 {"set", GL_SET}},
                                GL_COPY};
    // These codes start at 0, unlike those of the faces. GL numbers the three modes in the
    // opposite order, from point to fill, so the codes are listed one by one.
    static const Table polygon_mode{{{"fill", GL_FILL}, {"line", GL_LINE}, {"point", GL_POINT}},
                                    GL_FILL,
                                    Codes::listed,
                                    0,
                                    {{"0", GL_FILL}, {"1", GL_LINE}, {"2", GL_POINT}}};
    // "flat" is reached as the default. Integers never get as far as by_code for this table,
    // because sketch_enum answers them first.
    static const Table shade_model{{{"smooth", GL_SMOOTH}}, GL_FLAT};
    static const Table texture_env_mode{
        {{"modulate", GL_MODULATE}, {"decal", GL_DECAL}, {"blend", GL_BLEND}, {"replace", GL_REPLACE}},
        GL_MODULATE};
    // This is the one table that sets code_otherwise: an unknown name gives GL_S, but a code
    // outside 0..3 gives 0, which GL rejects. The empty braces only fill the place of code_values.
    static const Table texture_coordinate{
        {{"s", GL_S}, {"t", GL_T}, {"r", GL_R}, {"q", GL_Q}}, GL_S, Codes::offset, 4, {}, kNone, true};
    // The three names stand in the order of GL's consecutive values, as the offset needs: code 0
    // is the mode, 1 the object plane and 2 the eye plane.
    static const Table texture_gen_parameter{{{"texture_gen_mode", GL_TEXTURE_GEN_MODE},
                                              {"object_plane", GL_OBJECT_PLANE},
                                              {"eye_plane", GL_EYE_PLANE}},
                                             GL_TEXTURE_GEN_MODE,
                                             Codes::offset,
                                             3};
    // The codes start at 1 and follow another order than GL's values, so they are listed; code 0
    // gives the default, object_linear.
    static const Table texture_gen_mode{
        {{"object_linear", GL_OBJECT_LINEAR}, {"sphere_map", GL_SPHERE_MAP}, {"eye_linear", GL_EYE_LINEAR}},
        GL_OBJECT_LINEAR,
        Codes::listed,
        0,
        {{"1", GL_OBJECT_LINEAR}, {"2", GL_SPHERE_MAP}, {"3", GL_EYE_LINEAR}}};
    // No parameter is a sensible default here, so an unknown name becomes 0 and GL refuses the
    // call.
    static const Table texture_parameter_name{{{"mag_filter", GL_TEXTURE_MAG_FILTER},
                                               {"min_filter", GL_TEXTURE_MIN_FILTER},
                                               {"wrap_s", GL_TEXTURE_WRAP_S},
                                               {"wrap_t", GL_TEXTURE_WRAP_T},
                                               {"border_color", GL_TEXTURE_BORDER_COLOR}},
                                              kNone};
    // Filters and wrap modes share this table, and the lookup does not check that they suit the
    // parameter: wrap_s with "nearest" is found here and turned down by GL.
    static const Table texture_parameter_value{
        {{"nearest", GL_NEAREST}, {"linear", GL_LINEAR}, {"clamp", GL_CLAMP}, {"repeat", GL_REPEAT}}, kNone};
    static const Table fog_mode{{{"linear", GL_LINEAR}, {"exp", GL_EXP}, {"exp2", GL_EXP2}}, GL_LINEAR};
    // Having no default label lets a compiler warn when a SketchEnum value lacks a case; the
    // return after the switch answers values outside the enumeration.
    switch (t) {
        case SketchEnum::primitive:
            return primitive;
        case SketchEnum::blend_factor:
            return blend_factor;
        case SketchEnum::clear_buffer:
            return clear_buffer;
        case SketchEnum::clip_plane:
            return clip_plane;
        case SketchEnum::face:
            return face;
        case SketchEnum::cull_face:
            return cull_face;
        case SketchEnum::material_parameter:
            return material_parameter;
        case SketchEnum::capability:
            return capability;
        case SketchEnum::hint_target:
            return hint_target;
        case SketchEnum::hint_mode:
            return hint_mode;
        case SketchEnum::light_model_parameter:
            return light_model_parameter;
        case SketchEnum::light:
            return light;
        case SketchEnum::light_parameter:
            return light_parameter;
        case SketchEnum::logic_op:
            return logic_op;
        case SketchEnum::polygon_mode:
            return polygon_mode;
        case SketchEnum::shade_model:
            return shade_model;
        case SketchEnum::texture_env_mode:
            return texture_env_mode;
        case SketchEnum::texture_coordinate:
            return texture_coordinate;
        case SketchEnum::texture_gen_parameter:
            return texture_gen_parameter;
        case SketchEnum::texture_gen_mode:
            return texture_gen_mode;
        case SketchEnum::texture_parameter_name:
            return texture_parameter_name;
        case SketchEnum::texture_parameter_value:
            return texture_parameter_value;
        case SketchEnum::fog_mode:
            return fog_mode;
    }
    return primitive;
}

GLenum by_code(const Table &t, long code)
{
    switch (t.codes) {
        case Codes::none:
            return t.otherwise;
        case Codes::offset:
            // Counting from the first name's value works only where GL's enumerants are
            // consecutive and the table starts with the lowest.
            if (code >= 0 && code < t.count) return t.names[0].value + (GLenum)code;
            return t.code_otherwise_set ? t.code_otherwise : t.otherwise;
        case Codes::indexed:
            // The bound is count and not the size of the list, so count must never exceed the
            // number of names.
            if (code >= 0 && code < t.count) return t.names[(size_t)code].value;
            return t.otherwise;
        case Codes::listed:
            // Codes are stored as decimal text and converted on each lookup: code 2 in the face
            // table matches "2" and gives GL_FRONT.
            for (const Name &n : t.code_values)
                if (std::strtol(n.name, nullptr, 10) == code) return n.value;
            return t.otherwise;
    }
    return t.otherwise;
}

}  // namespace

GLenum sketch_enum(SketchEnum which, const atom *a)
{
    const Table &t = table_of(which);
    // A null atom stands for an argument that was not given.
    if (!a) return t.otherwise;
    if (atom_gettype(a) == atomtype_sym) {
        const char *name = atom_getsym(a)->name;
        // The comparison is exact, including case, and the first match wins: "Points" is not
        // "points" and gives the default.
        for (const Name &n : t.names)
            if (std::strcmp(n.name, name) == 0) return n.value;
        return t.otherwise;
    }
    // The shade model reads any non-zero code as smooth.
    if (which == SketchEnum::shade_model) return atom_getlong(a) ? GL_SMOOTH : GL_FLAT;
    // Every atom that is not a symbol is read as an integer code.
    return by_code(t, (long)atom_getlong(a));
}

GLenum sketch_enum_arg(SketchEnum table, long argc, atom *argv, long i)
{
    // An index past the end, or no argument list at all, becomes a null atom and so the table's
    // default. Only the upper end is tested, so i must not be negative.
    return sketch_enum(table, argv && i < argc ? argv + i : nullptr);
}
