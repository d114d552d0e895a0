// Atoms: setters and getters with their conversions, argument helpers, allocation for
// attribute getters, copying and cloning, text forms, comparison and argument replacement.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Setters: 0, or RUV_ERR_INVALID_PTR (-2) for a null atom.
RUV_API ruv_err atom_setlong(atom *a, atom_long v);
RUV_API ruv_err atom_setfloat(atom *a, double v);
RUV_API ruv_err atom_setsym(atom *a, symbol *s);
RUV_API ruv_err atom_setobj(atom *a, void *o);

// Getters. A null atom gives 0, the empty symbol or null.
RUV_API atom_long atom_getlong(const atom *a);
RUV_API atom_float atom_getfloat(const atom *a);
RUV_API symbol *atom_getsym(const atom *a);
RUV_API void *atom_getobj(const atom *a);
RUV_API long atom_gettype(const atom *a);
RUV_API long atom_getcharfix(const atom *a);  // 0..255; floats are scaled by 255
RUV_API long atom_toint(const atom *a);
RUV_API double atom_tofloat(const atom *a);

// Kind tests of object atoms, by the class name of the object.
RUV_API long atomisstring(const atom *a);
RUV_API long atomisatomarray(const atom *a);
RUV_API long atomisdictionary(const atom *a);

// Argument k (from 0) of an argument list: 0 and *out set, or -1 with *out untouched.
RUV_API ruv_err atom_arg_getlong(atom_long *out, long k, long argc, const atom *argv);
RUV_API ruv_err atom_arg_getfloat(float *out, long k, long argc, const atom *argv);
RUV_API ruv_err atom_arg_getdouble(double *out, long k, long argc, const atom *argv);
RUV_API ruv_err atom_arg_getsym(symbol **out, long k, long argc, const atom *argv);

// Allocation for attribute getters: allocate when the caller passed no array.
RUV_API ruv_err atom_alloc(long *ac, atom **av, char *alloc);
RUV_API ruv_err atom_alloc_array(long n, long *ac, atom **av, char *alloc);
// The local array when it is big enough for n atoms, else a new array; end frees it.
RUV_API atom *atom_dynamic_start(const atom *local_array, long local_count, long n);
RUV_API void atom_dynamic_end(const atom *local_array, atom *array);

// Copy n atoms into the caller's array (*ac, *av) or a new one. cloneatoms also
// replaces each object by its clone.
RUV_API ruv_err copyatoms(long n, const atom *src, long *ac, atom **av);
RUV_API ruv_err cloneatoms(long n, const atom *src, long *ac, atom **av);

// Text forms. atom_string and attostr return a per-thread buffer that the next call
// from the same thread overwrites.
RUV_API const char *atom_string(const atom *a);
RUV_API const char *attostr(long type, const atom_word *value);
RUV_API void appendatom(const atom *a, char *buffer);
RUV_API void atoms_totext(char *buffer, long n, const atom *atoms);
// Read a text into the caller's array (which must hold every atom of it).
RUV_API void text_toatoms(const char *text, short *count, atom *atoms);
RUV_API void textToAtoms(const char *text, short *count, atom *atoms);

// True when the two atoms hold the same value (integers and floats compare within 0.001).
RUV_API long atom_equal(const atom *a, const atom *b);

// Replaces an argument reference (mark and digit k, or a dollar argument when mark is '$')
// with argument k, which is argv[k]. True when the atom was replaced.
RUV_API long atom_replacearg(atom *a, long argc, const atom *argv, char mark, long keep, long keepstring);

RUV_END_C
