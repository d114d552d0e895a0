// Atom arrays: a growable array of atoms that may own the objects it holds. The
// form of every multi-value dictionary entry and of lists passed as one object.
#pragma once

#include "ruv/core.h"
#include "ruv/sysmem.h"

RUV_BEGIN_C

// Bit of the flags word: the array frees the objects in its object atoms when it
// is freed (and at no other time).
#define ATOMARRAY_FLAG_FREECHILDREN 1

typedef struct _atomarray {
    object ob;
    int64_t ac;  // count
    atom *av;    // a sysmem_newptr block of ac atoms, null when empty
    long flags;  // ATOMARRAY_FLAG_*
} atomarray;

// Callback of atomarray_funall: a pointer to the atom in the array and the caller's argument.
typedef long (*atomarray_fn)(atom *a, void *arg);

// A copy of the atoms (flags 0); an empty array for count 0 or when memory runs out.
RUV_API atomarray *atomarray_new(long ac, const atom *av);
void atomarray_free(atomarray *x);  // class free function; use object_free

// Replaces the atoms (copied in place when the count is the same and not 0).
// Replaced objects are not freed. -1 (and an empty array) when memory runs out.
RUV_API ruv_err atomarray_setatoms(atomarray *x, long ac, const atom *av);
// The count and a pointer to the array's own atoms; -1 when an argument is null.
RUV_API ruv_err atomarray_getatoms(atomarray *x, long *ac, atom **av);
// A copy: into the caller's array when *ac and *av are given (at most *ac atoms),
// else into a new block (sysmem_freeptr) whose count is stored in *ac.
RUV_API ruv_err atomarray_copyatoms(atomarray *x, long *ac, atom **av);
// One atom copied out (or in); -1 for an index outside 0..count-1.
RUV_API ruv_err atomarray_getindex(atomarray *x, long index, atom *a);
ruv_err atomarray_setindex(atomarray *x, long index, const atom *a);
RUV_API atom_long atomarray_getsize(atomarray *x);

// Same atoms, flags 0: the objects are shared with x.
RUV_API atomarray *atomarray_duplicate(atomarray *x);
// Same atoms and flags, every object atom holding a clone (null when not clonable).
RUV_API atomarray *atomarray_clone(atomarray *x);

// Appending grows the block to exactly the new count.
RUV_API ruv_err atomarray_appendatom(atomarray *x, const atom *a);
RUV_API ruv_err atomarray_appendatoms(atomarray *x, long ac, const atom *av);
// Removes one atom (the later ones move down); the object is not freed.
RUV_API ruv_err atomarray_chuckindex(atomarray *x, long index);
// Empties the array; objects are not freed, even when owned.
RUV_API ruv_err atomarray_clear(atomarray *x);
RUV_API ruv_err atomarray_funall(atomarray *x, atomarray_fn fn, void *arg);

RUV_API ruv_err atomarray_flags(atomarray *x, long flags);
RUV_API long atomarray_getflags(atomarray *x);

// Helpers for fixed-length lists (the count does not change): direction < 0 moves
// the atoms after index one place down, direction > 0 moves the atoms from index
// one place up (the last is lost).
ruv_err atomarray_shift(atomarray *x, long index, long direction);
// Inserts one atom at the front.
ruv_err atomarray_insertatom(atomarray *x, const atom *a);

// The atoms as JSON text in a new handle handed to the caller, and back: when the
// text gives an atom array its atoms are taken over (the flags stay) with every
// string object turned into a symbol. Both answer the JSON layer's result.
ruv_err atomarray_serializeblob(atomarray *x, ruv_handle *out);
ruv_err atomarray_deserializeblob(atomarray *x, long length, const char *text);

// Class start-up, from obex_init: makes and registers "atomarray" in "nobox".
void atomarray_initclass(void);
struct ruvclass *atomarray_getclass(void);

RUV_END_C
