// Tables of the offset attributes and private methods a GL class registers with the
// engine: one entry a row, added in the table's order.
#pragma once

#include <cstddef>

#include "platform/tazzle/tazzleapi.h"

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
