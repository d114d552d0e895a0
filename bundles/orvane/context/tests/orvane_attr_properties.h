// What the inspector is told of an attribute: one of its properties (label, style,
// enumvals, basic ...) as text, its atoms joined by spaces, empty when it has none.
#pragma once

#include <string>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace orvanetest {

inline std::string attr_property(void *x, const char *attr, const char *name)
{
    atom v[16];
    const long n = tzl_object_attr_getattr(x, gensym(attr), gensym(name), 16, v);
    std::string out;
    for (long i = 0; i < n; ++i)
        out += (i ? " " : "") + (atom_gettype(v + i) == atomtype_sym ? std::string(atom_getsym(v + i)->name)
                                                                     : std::to_string(atom_getlong(v + i)));
    return out;
}

}  // namespace orvanetest
