// Typed calls and the conversions around them: atom lists built from C values
// (numbers, arrays, text, binbufs, attribute and object values, format letters)
// and read back, the text form of atom lists, typed sends, direct calls and object
// creation in every argument form, command tables of window classes; and on the
// attribute side, "@" creation arguments, attribute dictionaries, typed attribute
// accessors, attributes of attributes, convenience constructors and the
// per-object disabled, invisible and frozen states.
//
// Atom builders fill (*count, *values): when the caller passes a positive count
// and an array, at most that many atoms go into the caller's array; otherwise a
// new array is allocated (sysmem_freeptr) and its count stored.
#pragma once

#include <stdarg.h>

#include "ruv/core.h"

RUV_BEGIN_C

// ---- atom builders ---------------------------------------------------------

// Most atoms a builder allocates for one parsed text.
#define ATOM_SETPARSE_MAX 1048576
// Working size of atom_setformat and of the multi-atom letters.
#define ATOM_SETFORMAT_MAX 2048

// One atom per token of the text (the atom lexer). A null or empty text gives 0 atoms.
RUV_API ruv_err atom_setparse(long *count, atom **values, const char *text);
// Every atom of the binbuf, in order; -1 when memory runs out. A caller's array
// must hold all of them.
RUV_API ruv_err atom_setbinbuf(long *count, atom **values, void *binbuf);
// The object's value of the attribute (object_attr_getvalueof's status).
RUV_API ruv_err atom_setattrval(long *count, atom **values, symbol *attrname, void *obj);
// The object's value (object_getvalueof's status).
RUV_API ruv_err atom_setobjval(long *count, atom **values, void *obj);

// Atoms made from format letters and their arguments; 0, or -4 when memory runs
// out. Letters: c l (int), x (int64_t), d f (double), s (symbol *), o (object *),
// a (atom *), z (C text), @ (symbol *name, object *), b (binbuf), p (text to parse),
// v (object: its value), and the arrays A C X L F D S O Z, each an int count and
// a pointer. Other characters are skipped.
RUV_API ruv_err atom_setformat(long *count, atom **values, const char *format, ...);
RUV_API ruv_err atom_setformat_va(long *count, atom **values, const char *format, va_list args);
// The reverse: each letter stores the current atom through the pointer it takes
// (c char, l x int64_t, f float, d double, s symbol *, o object *, z const char *,
// a atom; a null pointer skips the store); arrays take an int count and a pointer.
RUV_API ruv_err atom_getformat(long count, atom *values, const char *format, ...);
RUV_API ruv_err atom_getformat_va(long count, atom *values, const char *format, va_list args);

// Flags of atom_gettext.
enum {
    ATOM_GETTEXT_SYM_NO_QUOTE = 0x2,     // symbols written as they are
    ATOM_GETTEXT_SYM_FORCE_QUOTE = 0x4,  // symbols always quoted and escaped
    ATOM_GETTEXT_COMMA_DELIM = 0x8,      // atoms separated by ", "
    ATOM_GETTEXT_FORCE_ZEROS = 0x10,     // trailing zeros of floats kept
    ATOM_GETTEXT_NUM_HI_RES = 0x20,      // floats with 12 decimals
    ATOM_GETTEXT_NUM_LO_RES = 0x40       // floats with 2 decimals
};

// The atoms as text: into the caller's buffer when *text and *textsize are both
// non-zero (cut to fit), else into a new block (sysmem_freeptr) whose size is
// stored in *textsize. 0, or -1 for a negative count, null values or no memory.
RUV_API ruv_err atom_gettext(long count, atom *values, long *textsize, char **text, long flags);

// ---- array converters ------------------------------------------------------
// (count, values, n, array): the first min(count, n) atoms from or into the array.
// Setters answer -1 when count < n, getters when n < count (not everything fitted).

RUV_API ruv_err atom_setchar_array(long count, atom *values, long n, unsigned char *array);
RUV_API ruv_err atom_setlong_array(long count, atom *values, long n, atom_long *array);
RUV_API ruv_err atom_setplatformlong_array(long count, atom *values, long n, long *array);
RUV_API ruv_err atom_setfloat_array(long count, atom *values, long n, float *array);
RUV_API ruv_err atom_setdouble_array(long count, atom *values, long n, double *array);
RUV_API ruv_err atom_setsym_array(long count, atom *values, long n, symbol **array);
RUV_API ruv_err atom_setobj_array(long count, atom *values, long n, void **array);
RUV_API ruv_err atom_setatom_array(long count, atom *values, long n, atom *array);
RUV_API ruv_err atom_getchar_array(long count, atom *values, long n, unsigned char *array);
RUV_API ruv_err atom_getlong_array(long count, atom *values, long n, atom_long *array);
RUV_API ruv_err atom_getplatformlong_array(long count, atom *values, long n, long *array);
RUV_API ruv_err atom_getfloat_array(long count, atom *values, long n, float *array);
RUV_API ruv_err atom_getdouble_array(long count, atom *values, long n, double *array);
RUV_API ruv_err atom_getsym_array(long count, atom *values, long n, symbol **array);
RUV_API ruv_err atom_getobj_array(long count, atom *values, long n, void **array);
RUV_API ruv_err atom_getatom_array(long count, atom *values, long n, atom *array);

// ---- typed sends -----------------------------------------------------------
// Each builds atoms and answers object_method_typed(x, selector, count, atoms,
// result); result (may be null) receives the method's return value.

RUV_API ruv_err object_method_char(void *x, symbol *selector, unsigned char v, atom *result);
RUV_API ruv_err object_method_long(void *x, symbol *selector, atom_long v, atom *result);
RUV_API ruv_err object_method_float(void *x, symbol *selector, float v, atom *result);
RUV_API ruv_err object_method_double(void *x, symbol *selector, double v, atom *result);
RUV_API ruv_err object_method_sym(void *x, symbol *selector, symbol *v, atom *result);
RUV_API ruv_err object_method_obj(void *x, symbol *selector, void *v, atom *result);
RUV_API ruv_err object_method_char_array(void *x, symbol *selector, long count, unsigned char *values,
                                         atom *result);
RUV_API ruv_err object_method_long_array(void *x, symbol *selector, long count, atom_long *values,
                                         atom *result);
RUV_API ruv_err object_method_float_array(void *x, symbol *selector, long count, float *values, atom *result);
RUV_API ruv_err object_method_double_array(void *x, symbol *selector, long count, double *values,
                                           atom *result);
RUV_API ruv_err object_method_sym_array(void *x, symbol *selector, long count, symbol **values, atom *result);
RUV_API ruv_err object_method_obj_array(void *x, symbol *selector, long count, void **values, atom *result);
RUV_API ruv_err object_method_parse(void *x, symbol *selector, const char *text, atom *result);
RUV_API ruv_err object_method_binbuf(void *x, symbol *selector, void *binbuf, atom *result);
RUV_API ruv_err object_method_attrval(void *x, symbol *selector, symbol *attrname, void *source,
                                      atom *result);
RUV_API ruv_err object_method_objval(void *x, symbol *selector, void *source, atom *result);
RUV_API ruv_err object_method_format(void *x, symbol *selector, atom *result, const char *format, ...);

// ---- direct calls ----------------------------------------------------------
// fn(x, selector, count, atoms, result) with the same atoms as the send of the same
// suffix; no lookup, no conversion. The function's answer, or -2 for a null fn.

typedef ruv_err (*typedcall_fn)(void *x, symbol *selector, long count, atom *values, atom *result);

RUV_API ruv_err call_method_typed(method fn, void *x, symbol *selector, long count, atom *values,
                                  atom *result);
RUV_API ruv_err call_method_char(method fn, void *x, symbol *selector, unsigned char v, atom *result);
RUV_API ruv_err call_method_long(method fn, void *x, symbol *selector, atom_long v, atom *result);
RUV_API ruv_err call_method_float(method fn, void *x, symbol *selector, float v, atom *result);
RUV_API ruv_err call_method_double(method fn, void *x, symbol *selector, double v, atom *result);
RUV_API ruv_err call_method_sym(method fn, void *x, symbol *selector, symbol *v, atom *result);
RUV_API ruv_err call_method_obj(method fn, void *x, symbol *selector, void *v, atom *result);
RUV_API ruv_err call_method_char_array(method fn, void *x, symbol *selector, long count,
                                       unsigned char *values, atom *result);
RUV_API ruv_err call_method_long_array(method fn, void *x, symbol *selector, long count, atom_long *values,
                                       atom *result);
RUV_API ruv_err call_method_float_array(method fn, void *x, symbol *selector, long count, float *values,
                                        atom *result);
RUV_API ruv_err call_method_double_array(method fn, void *x, symbol *selector, long count, double *values,
                                         atom *result);
RUV_API ruv_err call_method_sym_array(method fn, void *x, symbol *selector, long count, symbol **values,
                                      atom *result);
RUV_API ruv_err call_method_obj_array(method fn, void *x, symbol *selector, long count, void **values,
                                      atom *result);
RUV_API ruv_err call_method_parse(method fn, void *x, symbol *selector, const char *text, atom *result);
RUV_API ruv_err call_method_binbuf(method fn, void *x, symbol *selector, void *binbuf, atom *result);
RUV_API ruv_err call_method_attrval(method fn, void *x, symbol *selector, symbol *attrname, void *source,
                                    atom *result);
RUV_API ruv_err call_method_objval(method fn, void *x, symbol *selector, void *source, atom *result);
RUV_API ruv_err call_method_format(method fn, void *x, symbol *selector, atom *result, const char *format,
                                   ...);

// ---- object creation -------------------------------------------------------
// The argument atoms built as above, then object_new_typed; the object or null.

RUV_API void *object_new_parse(symbol *name_space, symbol *classname, const char *text);
RUV_API void *object_new_binbuf(symbol *name_space, symbol *classname, void *binbuf);
RUV_API void *object_new_attrval(symbol *name_space, symbol *classname, symbol *attrname, void *source);
RUV_API void *object_new_objval(symbol *name_space, symbol *classname, void *source);
RUV_API void *object_new_format(symbol *name_space, symbol *classname, const char *format, ...);

// ---- commands of window and controller classes ------------------------------

// Command handler and enabler: handler(x, name, count, values, result) answers the
// command; enabler(x, name) answers whether it is enabled now.
typedef long (*command_fn)(void *x, symbol *name, long count, atom *values, atom *result);
typedef long (*enabler_fn)(void *x, symbol *name);

// Adds a method of type 14 named commandname (function m, or handler when m is
// null) and records handler (and enabler, when given) for the command.
RUV_API ruv_err class_addcommand(ruvclass *c, method handler, method enabler, method m,
                                 const char *commandname);
// 0 when found, -1 when the class has no such table or entry.
RUV_API ruv_err object_getcommand(void *x, symbol *name, method *handler);
RUV_API ruv_err object_getenabler(void *x, symbol *name, method *enabler);
// The handler's (enabler's) answer, or 0 when there is none.
RUV_API long object_handlecommand(void *x, symbol *name, long count, atom *values, atom *result);
RUV_API long object_commandenabled(void *x, symbol *name);

// ---- other helpers -----------------------------------------------------------

// Replaces argument references (mark and digit) among the atoms with the arguments
// of the patcher holding x. 0, or -1 when x has no patcher.
RUV_API ruv_err object_replaceargs(void *x, long count, atom *values, char mark, char keep);
RUV_API void atom_copy(long count, const atom *source, atom *destination);
// The atom's object when it is live and of class classname, else null.
RUV_API void *atom_getobjclass(const atom *a, symbol *classname);
// x's method for the selector, or null when it has none.
RUV_API method my_object_getmethod(void *x, symbol *selector);
// The method retired messages are bound to: does nothing.
RUV_API void object_method_obsolete(void *x, symbol *selector, long count, atom *values);

// ---- "@" creation arguments --------------------------------------------------

// Index of the first symbol atom beginning with "@"; count when there is none.
RUV_API long attr_args_offset(short count, atom *values);
// Applies every "@" setting to x as a message named after the attribute; posts
// "%s: \"%s\" is not a valid attribute argument" for names users may not set.
RUV_API void attr_args_process(void *x, short count, atom *values);
// Stores every "@" setting in d (one value as an atom, several as an atom array).
RUV_API void attr_args_dictionary(dictionary *d, short count, atom *values);

// ---- attribute dictionaries ------------------------------------------------

// Applies a dictionary of attribute values to x, then clears every changed flag.
RUV_API void attr_dictionary_process(void *x, dictionary *d);
// Posts "invalid attribute %s" for each key that is not a settable attribute.
RUV_API void attr_dictionary_check(void *x, dictionary *d);
// Clears the changed flag of every attribute of x.
RUV_API void object_attr_cleanall(void *x);

// ---- typed accessors -------------------------------------------------------
// Getters: the value converted, or 0 (null) when anything fails. Setters: the
// setter's status, or -1 for a null object or name.

RUV_API atom_long object_attr_getlong(void *x, symbol *name);
RUV_API ruv_err object_attr_setlong(void *x, symbol *name, atom_long v);
RUV_API double object_attr_getfloat(void *x, symbol *name);
RUV_API ruv_err object_attr_setfloat(void *x, symbol *name, double v);
RUV_API symbol *object_attr_getsym(void *x, symbol *name);
RUV_API ruv_err object_attr_setsym(void *x, symbol *name, symbol *v);
RUV_API char object_attr_getchar(void *x, symbol *name);
RUV_API ruv_err object_attr_setchar(void *x, symbol *name, char v);
RUV_API void *object_attr_getobj(void *x, symbol *name);
RUV_API ruv_err object_attr_setobj(void *x, symbol *name, void *v);

// Array getters copy at most count elements and answer how many the attribute
// holds (0 on failure); array setters answer the setter's status, -1 for null
// arguments.
RUV_API long object_attr_getlong_array(void *x, symbol *name, long count, atom_long *values);
RUV_API ruv_err object_attr_setlong_array(void *x, symbol *name, long count, atom_long *values);
RUV_API long object_attr_getchar_array(void *x, symbol *name, long count, unsigned char *values);
RUV_API ruv_err object_attr_setchar_array(void *x, symbol *name, long count, const unsigned char *values);
RUV_API long object_attr_getfloat_array(void *x, symbol *name, long count, float *values);
RUV_API ruv_err object_attr_setfloat_array(void *x, symbol *name, long count, float *values);
RUV_API long object_attr_getdouble_array(void *x, symbol *name, long count, double *values);
RUV_API ruv_err object_attr_setdouble_array(void *x, symbol *name, long count, double *values);
RUV_API long object_attr_getsym_array(void *x, symbol *name, long count, symbol **values);
RUV_API ruv_err object_attr_setsym_array(void *x, symbol *name, long count, symbol **values);

// Setting from other sources (object_attr_setvalueof's status).
RUV_API ruv_err object_attr_setparse(void *x, symbol *name, const char *text);
RUV_API ruv_err object_attr_setbinbuf(void *x, symbol *name, void *binbuf);
RUV_API ruv_err object_attr_setattrval(void *x, symbol *name, symbol *sourcename, void *source);
RUV_API ruv_err object_attr_setobjval(void *x, symbol *name, void *source);
RUV_API ruv_err object_attr_setformat(void *x, symbol *name, const char *format, ...);

// ---- changed state ---------------------------------------------------------

// 1 when the attribute was changed and differs from its factory default.
RUV_API long object_attr_getdirty(void *x, symbol *name);
// 1 when the current value differs from the default.
RUV_API long atom_isdirty(atom *current, atom *def);

// ---- attributes of attributes ----------------------------------------------

RUV_API ruv_err class_attr_addattr(ruvclass *c, symbol *name, object *attrattr);
RUV_API object *class_attr_attr_get(ruvclass *c, symbol *name, symbol *attrname);
RUV_API ruv_err class_attr_attr_setvalueof(ruvclass *c, symbol *name, symbol *attrname, long count,
                                           atom *values);
RUV_API ruv_err class_attr_attr_getvalueof(ruvclass *c, symbol *name, symbol *attrname, long *count,
                                           atom **values);
// Makes sure x has its own copy of the attribute. 0 or -1.
RUV_API ruv_err object_attr_enforcelocal(void *x, symbol *name);
RUV_API ruv_err object_attr_addattr(void *x, symbol *name, object *attrattr);
// On the attribute x uses now: its own copy, else the class attribute.
RUV_API object *object_attr_attr_get(void *x, symbol *name, symbol *attrname);
RUV_API ruv_err object_attr_attr_setvalueof(void *x, symbol *name, symbol *attrname, long count,
                                            atom *values);
RUV_API ruv_err object_attr_attr_getvalueof(void *x, symbol *name, symbol *attrname, long *count,
                                            atom **values);
RUV_API atom_long object_attr_attr_getlong(void *x, symbol *name, symbol *attrname);

// ---- convenience constructors ------------------------------------------------
// An own-storage attribute with an initial value. The adders answer the status of
// the final add, or -1 when the attribute cannot be made. The format forms that
// add pass on at most eight pointer-sized arguments after the format (no doubles).

RUV_API object *attribute_new_atoms(const char *name, symbol *type, long flags, long count, atom *values);
RUV_API object *attribute_new_parse(const char *name, symbol *type, long flags, const char *text);
RUV_API object *attribute_new_format(const char *name, symbol *type, long flags, const char *format, ...);
RUV_API object *attribute_new_binbuf(const char *name, symbol *type, long flags, void *binbuf);
RUV_API object *attribute_new_attrval(const char *name, symbol *type, long flags, symbol *attrname,
                                      void *source);
RUV_API object *attribute_new_objval(const char *name, symbol *type, long flags, void *source);

RUV_API ruv_err class_addattr_atoms(ruvclass *c, const char *name, symbol *type, long flags, long count,
                                    atom *values);
RUV_API ruv_err class_addattr_parse(ruvclass *c, const char *name, symbol *type, long flags,
                                    const char *text);
RUV_API ruv_err class_addattr_format(ruvclass *c, const char *name, symbol *type, long flags,
                                     const char *format, ...);
RUV_API ruv_err object_addattr_atoms(void *x, const char *name, symbol *type, long flags, long count,
                                     atom *values);
RUV_API ruv_err object_addattr_parse(void *x, const char *name, symbol *type, long flags, const char *text);
RUV_API ruv_err object_addattr_format(void *x, const char *name, symbol *type, long flags, const char *format,
                                      ...);
RUV_API ruv_err class_attr_addattr_atoms(ruvclass *c, const char *attrname, const char *name, symbol *type,
                                         long flags, long count, atom *values);
RUV_API ruv_err class_attr_addattr_parse(ruvclass *c, const char *attrname, const char *name, symbol *type,
                                         long flags, const char *text);
RUV_API ruv_err class_attr_addattr_format(ruvclass *c, const char *attrname, const char *name, symbol *type,
                                          long flags, const char *format, ...);
RUV_API ruv_err object_attr_addattr_atoms(void *x, const char *attrname, const char *name, symbol *type,
                                          long flags, long count, atom *values);
RUV_API ruv_err object_attr_addattr_parse(void *x, const char *attrname, const char *name, symbol *type,
                                          long flags, const char *text);
RUV_API ruv_err object_attr_addattr_format(void *x, const char *attrname, const char *name, symbol *type,
                                           long flags, const char *format, ...);

// ---- per-object attribute states ---------------------------------------------

RUV_API ruv_err object_attr_setdisabled(void *x, symbol *name, long onoff);
RUV_API long object_attr_getdisabled(void *x, symbol *name);
RUV_API ruv_err object_attr_setinvisible(void *x, symbol *name, long onoff);
RUV_API ruv_err object_attr_freeze(void *x, symbol *name, long onoff);
// The frozen value when the attribute is frozen; else -1 with frozenonly, or the
// current value.
RUV_API ruv_err object_attr_getvalueof_frozen(void *x, symbol *name, long frozenonly, long *count,
                                              atom **values);

// Getter and setter of attributes kept only so that old documents still load.
RUV_API ruv_err object_attr_obsolete_getter(void *x, object *attribute, long *count, atom **values);
RUV_API ruv_err object_attr_obsolete_setter(void *x, object *attribute, long count, atom *values);

RUV_END_C
