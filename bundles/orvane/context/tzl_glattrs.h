// Tables of the offset attributes and private methods a GL class registers with the
// engine: one entry a row, added in the table's order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"

// One attribute read and written at `offset` of the object. With `max` above 0 it is
// an array of at most `max` values whose count is kept at `countoffset`.
struct tzl_gl_attr_entry {
    const char *name;
    const char *type;
    long flags;
    method get;
    method set;
    long offset;
    long max = 0;
    long countoffset = 0;
};

struct tzl_gl_method_entry {
    method fn;
    const char *name;
};

namespace tzl_gl {

// Any function as the engine's method type, for the rows of these tables.
template <typename F>
inline method as_method(F fn)
{
    return reinterpret_cast<method>(fn);
}

}  // namespace tzl_gl

// Makes the attribute and adds it to the class; answers it, or null when it could not
// be made.
void *tzl_gl_add_offset_attr(t_tzl_class *c, const tzl_gl_attr_entry &entry);

// Adds each method of the table with the given method type.
void tzl_gl_add_methods(t_tzl_class *c, const tzl_gl_method_entry *entries, size_t count, long type);

template <size_t N>
void tzl_gl_add_methods(t_tzl_class *c, const tzl_gl_method_entry (&entries)[N], long type)
{
    tzl_gl_add_methods(c, entries, N, type);
}

// How the inspector shows one attribute: its label (none for a retired one), its style ("onoff", "enum",
// "rgba" or none), the choices of an enum, whether it is among the basic ones, and whether it is retired
// (shown neither, still working).
struct tzl_gl_attr_label {
    const char *name;
    const char *label;
    const char *style = nullptr;
    const char *enumvals = nullptr;
    bool basic = false;
    bool retired = false;
};

// Gives each attribute of the table its properties for the inspector.
void tzl_gl_add_attr_labels(t_tzl_class *c, const tzl_gl_attr_label *entries, size_t count);

template <size_t N>
void tzl_gl_add_attr_labels(t_tzl_class *c, const tzl_gl_attr_label (&entries)[N])
{
    tzl_gl_add_attr_labels(c, entries, N);
}

// A getter's answer of n longs, floats or symbols: into the caller's atoms when they
// are enough, else into atoms it allocates. 0, 'INVP' without outputs, 'OMEM'.
template <typename T>
long tzl_gl_attr_answer(const T *v, long n, long *ac, atom **av)
{
    if (!ac || !av) return TZL_ERR_INVALID_PTR;
    if (!*av || *ac < n) {
        *av = static_cast<atom *>(tzl_getbytes(std::max(n, 1L) * (long)sizeof(atom)));
        if (!*av) return TZL_ERR_OUT_OF_MEM;
    }
    for (long i = 0; i < n; ++i) {
        if constexpr (std::is_same_v<T, long>)
            atom_setlong(*av + i, v[i]);
        else if constexpr (std::is_same_v<T, float>)
            atom_setfloat(*av + i, v[i]);
        else
            atom_setsym(*av + i, v[i]);
    }
    *ac = n;
    return 0;
}
