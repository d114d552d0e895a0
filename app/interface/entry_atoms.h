// How the menu and toolbar records read their description entries: symbols that may
// arrive as string objects, and plain symbol keys of a dictionary.
#pragma once

#include <vector>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace ruv_entry {

// The symbol an atom stands for (a string object gives its text), or null.
inline symbol *symbol_of(const atom *a)
{
    if (a->type == atomtype_sym) return atom_getsym(a);
    if (a->type == atomtype_obj) {
        object *o = static_cast<object *>(atom_getobj(a));
        if (o && object_classname(o) == gensym("string"))
            if (auto *text = static_cast<const char *>(object_method(o, gensym("getptr"))))
                return gensym(text);
    }
    return nullptr;
}

// A list of an entry as symbols (string objects become symbols; other atoms stay).
inline std::vector<atom> symbols_of(object *array)
{
    std::vector<atom> out;
    if (!array) return out;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(array), &ac, &av);
    for (long i = 0; i < ac; ++i) {
        atom a = av[i];
        if (symbol *s = symbol_of(av + i)) atom_setsym(&a, s);
        out.push_back(a);
    }
    return out;
}

// The key's value when it is a symbol, else null.
inline symbol *plain_sym(dictionary *d, const char *key)
{
    symbol *s = nullptr;
    if (!d || !dictionary_hasentry(d, gensym(key)) || dictionary_getsym(d, gensym(key), &s) != RUV_ERR_NONE)
        return nullptr;
    return s;
}

}  // namespace ruv_entry
