// The words the shader classes compare by identity, made once by the first class
// registration (or the first use).
#pragma once

#include "ruv/symbol.h"

// clang-format off
#define TZL_SHADER_SYMBOLS(X)       \
    X(empty, "")                    \
    X(none_name, "<none>")          \
    X(unknown, "<unknown>")         \
    X(float_, "float")              \
    X(int_, "int")                  \
    X(environment, "environment")   \
    X(local, "local")               \
    X(attribute, "attribute")       \
    X(main, "main")                 \
    X(vertex, "vertex")             \
    X(vp, "vp")                     \
    X(fragment, "fragment")         \
    X(fp, "fp")                     \
    X(geometry, "geometry")         \
    X(gp, "gp")                     \
    X(pixel, "pixel")               \
    X(ps, "ps")                     \
    X(vertices_out, "vertices_out") \
    X(input_type, "input_type")     \
    X(output_type, "output_type")   \
    X(glsl, "glsl")                 \
    X(arb, "arb")                   \
    X(nv, "nv")                     \
    X(cg, "cg")                     \
    X(asm_, "asm")                  \
    X(user, "user")                 \
    X(state, "state")               \
    X(source, "source")             \
    X(assembly, "assembly")         \
    X(params, "params")             \
    X(transpose, "TRANSPOSE")       \
    X(rectangle, "rectangle")       \
    X(texturecount, "texturecount") \
    X(get_cache, "get_cache")       \
    X(rebuild, "rebuild")           \
    X(read, "read")                 \
    X(position, "POSITION")         \
    X(normal, "NORMAL")             \
    X(texcoord, "TEXCOORD")         \
    X(tangent, "TANGENT")           \
    X(bitangent, "BITANGENT")       \
    X(edgeflag, "EDGEFLAG")         \
    X(vertex_attr, "VERTEX_ATTR")

// clang-format on
struct tzl_shader_symbols {
#define TZL_SHADER_SYMBOL_FIELD(var, text) symbol *var;
    TZL_SHADER_SYMBOLS(TZL_SHADER_SYMBOL_FIELD)
#undef TZL_SHADER_SYMBOL_FIELD
};

// The words, made at the first call.
const tzl_shader_symbols &tzl_shader_syms();

// A missing or empty name as messages print it.
inline const char *tzl_shader_text(symbol *s)
{
    return s && s->name[0] ? s->name : "<null>";
}

inline bool tzl_shader_empty(symbol *s)
{
    return !s || !s->name[0];
}

// An engine object as the console takes it.
template <typename T>
inline object *tzl_shader_obj(T *x)
{
    return reinterpret_cast<object *>(x);
}
