// What the engine's own files share: the attribute record (an engine object of class
// "tzl_attr_offset" or "tzl_attr_offset_array"), the attribute write and the start of GL
// when a class is asked for that the engine does not know.
#pragma once

#include <vector>

#include "platform/tazzle/tazzleapi.h"

namespace tazzle_internal {

// A function of any signature as a method of the engine's tables.
template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(fn);
}

struct Attr {
    object ob;
    symbol *name;
    symbol *type;  // "char", "long", "float32", "float64", "symbol", "atom", "object"
    long flags;
    tzl_attr_getter get;
    tzl_attr_setter set;
    long offset;
    long max;          // arrays only
    long countoffset;  // arrays only: where the count lives (0: always max)
    bool array;
    void *self;
    // Filters every write passes through, on a copy of its values: the bounds first,
    // then the procedure.
    method filter;
    bool clip, clip_usemin, clip_usemax;
    double clip_min, clip_max;
};

Attr *attr_from_object(void *x);
Attr *find_object_attr(void *x, symbol *s, void **target);
// The attributes of an object's own (kernel attribute objects it owns).
bool has_own_attr(void *x, symbol *s);
std::vector<atom> read_own_attr(void *x, symbol *s, long max);
ruv_err write_own_attr(void *x, symbol *s, long ac, atom *av);
ruv_err attr_set(void *x, Attr *a, long ac, atom *av);  // deferred from other threads when flagged
ruv_err attr_set_now(void *x, Attr *a, long ac, atom *av);
void unknown_class(symbol *name);
// Loads the GL bundle if need be and runs its start-up, once a process.
void start_gl();
// An attribute of class "tzl_attr_offset", for classes built while the engine starts
// (when tzl_object_new cannot be reached yet).
void *offset_attr_new(symbol *name, symbol *type, long flags, method get, method set, long offset);
void init_builtin_classes();
void init_wrapper_class();
// "from_image_surface" of a matrix: (matrix, surface) through the installed reader.
void *matrix_from_image_surface(void *matrix, void *surface);
// The matrix class's "exprfill".
void add_exprfill(t_tzl_class *c);

}  // namespace tazzle_internal
