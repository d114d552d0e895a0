// Attributes of class attributes made when first asked for. A box class gives each of
// its hundred or more attributes a label, a category, a style, a default and marks,
// and the program starts with every box class defined; most of those classes never
// make an object in a run, and nothing reads their attributes' attributes. A class
// attribute keeps what its set-up added as a list until anything reads or changes
// the attribute's own table of attributes; the list then becomes the table, in the
// order it was added, exactly as if it had been added at once.
#pragma once

#include <cstdint>

#include "ruv/core.h"

namespace ruv_attr_deferred {

// The mark, among an attribute's flags, that some of its attributes are still kept:
// "getflags" never shows it and "setflags" never changes it.
inline constexpr uint64_t ATTR_FLAG_DEFERRED_ATTRS = uint64_t{1} << 63;

// Keeps an attribute of the class attribute attribute for later: made from text by
// atom_setparse, or from the atoms given (numbers and symbols, and the function of a
// "pointer"). False, keeping nothing, when attribute is not an attribute of ours or
// name is empty: the caller then adds it at once.
bool defer_parse(object *attribute, symbol *name, symbol *type, long flags, const char *text);
bool defer_atoms(object *attribute, symbol *name, symbol *type, long flags, long count, const atom *values);

// A list of attributes of an attribute made once, for many class attributes to keep
// (the box attributes every box class has). Each attribute that keeps it still makes
// its own attributes from it, so a change to one class's attribute shows in no other.
// Lists are never freed; add entries only before any attribute keeps the list.
struct List;
List *list_new();
// The entries in the order they are to be made, as defer_parse and defer_atoms take
// them. False, adding nothing, for an entry without a name or with atoms that
// defer_atoms would not keep.
bool list_add_parse(List *list, symbol *name, symbol *type, long flags, const char *text);
bool list_add_atoms(List *list, symbol *name, symbol *type, long flags, long count, const atom *values);
// Keeps the whole list for attribute, as if each entry had been kept in turn. False,
// keeping nothing, when attribute is not an attribute of ours, already keeps some or
// has a table of its own: the caller then adds the entries one by one.
bool defer_list(object *attribute, const List *list);

// Makes the attributes kept for x, when it has any; any thread. Everything that reads
// or changes an object's own table of attributes calls it first.
void realize_slow(object *x);
bool has_deferred(const object *x);
inline void realize(object *x)
{
    if (has_deferred(x)) realize_slow(x);
}

// Whether x has the attribute name of its own, kept or made, without making those
// kept: what class registration asks of every attribute of a class.
bool has(object *x, symbol *name);
// The same for two names at once, under one look-up of what is kept for x.
void has_both(object *x, symbol *first, symbol *second, bool *has_first, bool *has_second);
// The value of x's attribute name as its getter answers it, without making those
// kept; false when x has no such attribute. The caller frees *values.
bool value(object *x, symbol *name, long *count, atom **values);

// Forgets what is kept for x, which is being freed.
void drop(object *x);

}  // namespace ruv_attr_deferred
