// What the attribute files share inside libruv: the value types by symbol with
// their element reads and writes, the symbols the attribute classes use, the
// common free and clone steps, the making of an attribute class from a table of
// its messages, and the start-up of each attribute class.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "kernel/objects/dispatch_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/core.h"

namespace ruv_attr {

using ruv_dispatch_internal::fn_cast;

// Value types of attributes, by their type symbol.
enum class Type { Char, Long, Int32, AtomLong, Float32, Float64, Symbol, Object, Atom, Filepath, Unknown };

struct Symbols {
    symbol *char_, *long_, *int32, *atom_long, *float32, *float64, *symbol_, *object_, *pointer, *atom_,
        *filepath;
    symbol *get, *set, *filter, *gettype, *getname, *getsize, *getflags, *setflags, *get_default,
        *set_default, *attr_modified, *attr_added, *attr_deleted, *attributes, *nobox, *empty;
};
const Symbols &syms();

Type type_of(const symbol *type);
// Bytes of one element of the type; 0 for types outside the table (nothing posted).
long element_size(Type t);

// The element at p as an atom. Own storage and arrays never read "filepath"
// (integer 0), offset attributes do (with_filepath).
void read_element(Type t, const void *p, atom *out, bool with_filepath);
// Stores the atom at p; types outside the table (and "filepath" unless
// with_filepath) store nothing. False when nothing was stored.
bool write_element(Type t, void *p, const atom *in, bool with_filepath);

// The attribute record of an object that is an attribute of one of our classes
// (or of a further class set up with attr_object_setup); callers have checked it.
inline attr *as_attr(void *x)
{
    return static_cast<attr *>(x);
}

// True when x is a live object of a class set up with attr_setup_class (or one
// that answers "class_attribute" as those do): its record starts with attr.
bool is_attribute(const void *x);

// What "getmethod" answers for "get" and "set": the getter or setter, or the
// wrapper that runs it through the filter.
method reader(attr *a);
method writer(attr *a);

// Common steps of the attribute classes: freeing both filters; replacing the
// filter pointers a generic copy shares with the original by clones of them.
void free_filters(attr *a);
void clone_filters(attr *from, attr *to);

// Adds an untyped message to a class (every message of the attribute classes is).
template <typename F>
inline void add_method(ruvclass *c, F fn, const char *name)
{
    class_addmethod(c, reinterpret_cast<method>(fn), name, atomtype_cant, 0);
}

// What "get_default" and "set_default" answer: the class's own getter or setter.
template <auto Accessor>
method default_accessor(void *)
{
    return reinterpret_cast<method>(Accessor);
}

// One row of an attribute class's own messages.
struct MessageRow {
    template <typename F>
    MessageRow(F f, const char *n) : fn(reinterpret_cast<method>(f)), name(n)
    {
    }
    method fn;
    const char *name;
};

// Makes an attribute class: the common messages (attr_setup_class), then the
// class's own, registered in the "nobox" name space. Null when it cannot be made.
ruvclass *make_attribute_class(const char *name, method mnew, method mfree, long size,
                               std::initializer_list<MessageRow> messages);

// Makes room for one value in a getter's answer: the caller's array when it has
// one, else a new atom; *ac becomes 1 (0 when there is no memory).
ruv_err single_atom(long *ac, atom **av);

// Calls the filter's "filter" function on the atoms. Missing functions do nothing.
ruv_err run_filter(object *filter, long ac, atom *av, void *owner, attr *a);

// What object_attr_getlong(attribute, attrname) answers (0 when there is no such
// attribute), found by the look-up of object_attr_get alone: for the attributes of an
// attribute, which a box reads at every change of its value.
atom_long attrattr_getlong(object *attribute, symbol *attrname);

// Start-up of each class (attr_init calls them in order); the class records.
ruvclass *storage_initclass();
ruvclass *threadspecific_initclass();
ruvclass *offset_initclass();
ruvclass *offset_array_initclass();
ruvclass *filter_clip_initclass();
ruvclass *filter_proc_initclass();

// Post "attribute: unknown type '%s'" for a type outside the table.
void report_unknown_type(const symbol *type);

// Bound checks for offset attributes: the owner's instance must hold `bytes` at
// `offset`. Posts an error naming the attribute when it does not.
bool field_fits(void *owner, attr *a, long offset, long bytes);

// A class's hook for selector (a method of x's class), looked up once and kept in
// *cache; null when the class has none. Concurrent first lookups store the same value.
method cached_hook(object *x, method *cache, symbol *selector);

// object_attr_get(x, name) for a question most receivers answer with nothing and that
// is put to the same few receivers again and again (an attribute asked for one of its
// own attributes at every change of its value). A "nothing" found in x's own table and
// its class's, for a class without an "attr_get" hook, is remembered on this thread
// until a method or an attribute is added anywhere (which is how either table gains
// one); an answer found is never remembered, as it may be freed.
object *attr_get_mostly_absent(object *x, symbol *name);

// An attribute of exactly n numbers read into out, or written from in (as floats): the
// form of colours, rectangles, points and sizes.
ruv_err get_doubles(object *o, symbol *name, double *out, long n);
ruv_err set_doubles(object *o, symbol *name, const double *in, long n);

}  // namespace ruv_attr
