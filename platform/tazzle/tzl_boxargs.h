// How a box of the engine's box layer reads its arguments: the plain ones first, then
// "@name values..." groups, each applied to the box's engine object as a typed message
// (which sets the attribute of that name).
#pragma once

#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

inline bool tzl_box_is_attribute_word(const atom *a)
{
    return atom_gettype(a) == atomtype_sym && atom_getsym(a)->name[0] == '@';
}

// How many arguments come before the first "@name".
inline long tzl_box_plain_count(long argc, const atom *argv)
{
    long plain = 0;
    while (plain < argc && !tzl_box_is_attribute_word(argv + plain)) ++plain;
    return plain;
}

// Each "@name values..." group of argv, in order, to ob; a name ob does not take is
// reported as "<boxname>: no attribute <name>".
inline void tzl_box_apply_attributes(void *ob, const char *boxname, long argc, atom *argv)
{
    for (long i = 0; i < argc;) {
        if (!tzl_box_is_attribute_word(argv + i)) {
            ++i;
            continue;
        }
        symbol *name = gensym(atom_getsym(argv + i)->name + 1);
        long end = i + 1;
        while (end < argc && !tzl_box_is_attribute_word(argv + end)) ++end;
        if (tzl_object_method_typed(ob, name, end - i - 1, argv + i + 1, nullptr) != 0)
            object_error(nullptr, "%s: no attribute %s", boxname, name->name);
        i = end;
    }
}
