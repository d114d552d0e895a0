// Small helpers the kernel tests share for building atoms, naming symbols and
// handing plain functions to the class tables.
#pragma once

#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/core.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace ruvtest {

// Method tables take one function-pointer type; the casts go through a plain
// function pointer so the compiler does not warn about the change of signature.
template <typename F>
inline method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

inline symbol *S(const char *s)
{
    return gensym(s);
}

inline atom along(atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

inline atom afloat(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}

inline atom asym(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

inline atom aobj(void *o)
{
    atom a;
    atom_setobj(&a, o);
    return a;
}

// The atoms as the kernel writes them out (atom_gettext with the given flags);
// "" for none.
inline std::string atoms_text(long n, const atom *av, long flags = 0)
{
    long size = 0;
    char *text = nullptr;
    atom_gettext(n, const_cast<atom *>(av), &size, &text, flags);
    std::string out = text ? text : "";
    if (text) sysmem_freeptr(text);
    return out;
}

}  // namespace ruvtest
