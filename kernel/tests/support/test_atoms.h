// Small helpers the kernel tests share: atoms of each kind built in one call,
// symbols by name, plain functions handed to the class tables, classes of one int
// method, atoms parsed from and written out as text, and binbufs read from message
// text.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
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

// A class (not registered) whose one method is its int method.
inline ruvclass *int_class(const char *name, long size, method fn)
{
    ruvclass *k = class_new(name, nullptr, nullptr, size, nullptr, 0);
    class_addmethod(k, fn, "int", atomtype_long, 0);
    return k;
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

// A separator (atomtype_semi or atomtype_comma) with a cleared value.
inline atom asep(short type)
{
    atom a{};
    a.type = type;
    return a;
}

inline atom asemi()
{
    return asep(atomtype_semi);
}

inline atom acomma()
{
    return asep(atomtype_comma);
}

inline atom adollar(long n)
{
    atom a{};
    a.type = atomtype_dollar;
    a.value.v_long = n;
    return a;
}

inline atom adollsym(const char *s)
{
    atom a{};
    a.type = atomtype_dollsym;
    a.value.v_sym = gensym(s);
    return a;
}

// A new binbuf holding the text as the message-text reader parses it.
inline binbuf *binbuf_from_text(const std::string &text)
{
    binbuf *b = binbuf_new();
    ruv_handle h = sysmem_newhandle(static_cast<long>(text.size()));
    std::memcpy(*h, text.data(), text.size());
    binbuf_text(b, h, static_cast<long>(text.size()));
    sysmem_freehandle(h);
    return b;
}

// The atoms of the text as typed into a box (atom_setparse).
inline std::vector<atom> parse_atoms(const std::string &text)
{
    long n = 0;
    atom *av = nullptr;
    atom_setparse(&n, &av, text.c_str());
    std::vector<atom> out(av, av + n);
    if (av) sysmem_freeptr(av);
    return out;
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

// An atom as a short tag for comparing lists of atoms: "I:3", "F:1.5" (floats
// through `floatformat` after the "F:"), "S:word", "D:1", "DS:word", ";", ",", "O".
inline std::string describe_atom(const atom &a, const char *floatformat = "%g")
{
    switch (a.type) {
        case atomtype_long:
            return "I:" + std::to_string(a.value.v_long);
        case atomtype_float: {
            char buf[64];
            std::snprintf(buf, sizeof buf, floatformat, a.value.v_float);
            return std::string("F:") + buf;
        }
        case atomtype_sym:
            return std::string("S:") + a.value.v_sym->name;
        case atomtype_dollar:
            return "D:" + std::to_string(a.value.v_long);
        case atomtype_dollsym:
            return std::string("DS:") + a.value.v_sym->name;
        case atomtype_semi:
            return ";";
        case atomtype_comma:
            return ",";
        case atomtype_obj:
            return "O";
        default:
            return "?" + std::to_string(a.type);
    }
}

}  // namespace ruvtest
