// Named dictionaries: the registry of dictionaries shared by name (the namespace
// "dictionary"), the output forms that turn dictionaries and other objects inside atom
// lists into names or placeholder symbols, the resolution of those names back into
// objects, the key paths of the dict box object ("a::b::c[2]"), and the dictionary
// syntax: the plain-text and atom form of a dictionary ("key : values", sub-dictionaries
// between braces) with its translation to JSON text and back.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Placeholder symbols of objects that cannot travel by name.
#define DICTOBJ_PLACEHOLDER_DICTIONARY "<dictionary-object>"
#define DICTOBJ_PLACEHOLDER_ATOMARRAY "<atomarray-object>"
#define DICTOBJ_PLACEHOLDER_STRING "<string-object>"
#define DICTOBJ_PLACEHOLDER_OTHER "<other-object>"

// Longest key path dictobj_key_parse splits at "::" (longer ones are refused).
#define DICTOBJ_KEYPATH_MAX 2048

// Size of the error buffer dictobj_dictionaryfromstring writes into (the JSON
// reader's error text).
#define DICTOBJ_ERRORSTRING_SIZE 1024

// ---- registry (namespace "dictionary") -----------------------------------------

// Registers d under *name when *name is set and not the empty symbol, else under a
// fresh unique name stored in *name. Answers the dictionary now registered under the
// name (an earlier one of the same name, with d freed), which the caller uses from
// then on; null on failure.
RUV_API dictionary *dictobj_register(dictionary *d, symbol **name);
RUV_API ruv_err dictobj_unregister(dictionary *d);
// The dictionary registered under name with one owner more, or null. Balance every
// success with dictobj_release.
RUV_API dictionary *dictobj_findregistered_retain(symbol *name);
// A clone of the dictionary registered under name (the caller frees it), or null.
RUV_API dictionary *dictobj_findregistered_clone(symbol *name);
RUV_API ruv_err dictobj_release(dictionary *d);
// The name d is registered under, or null.
RUV_API symbol *dictobj_namefromptr(dictionary *d);

// ---- output forms ----------------------------------------------------------------

// Sends atoms out of an outlet so that objects inside travel by name: one dictionary
// as "dictionary <name>" (registered under a unique name first when it has none), one
// other object as its placeholder symbol, lists whose first atom is an object with
// every object atom replaced (dictobj_atom_safety_flags, retain 1); anything else as
// it stands.
RUV_API void dictobj_outlet_atoms(struct outlet *x, long argc, atom *argv);
// The same behind a selector (null or the empty symbol: none); kernel-internal.
void dictobj_outlet_atoms_prefix(struct outlet *x, symbol *selector, long argc, atom *argv);
// outlet_anything behind a set selector, else outlet_atoms; kernel-internal.
void *outlet_atoms_prefix(struct outlet *x, symbol *selector, long argc, atom *argv);
// A copy of the array's atoms: a list when empty or led by a number, else a message
// whose selector is the first symbol; kernel-internal.
void *outlet_atomarray(struct outlet *x, struct _atomarray *array);

// Replaces an object atom by a symbol: a registered dictionary by its "obj:dictionary:
// <name>" reference (retained first with retain 1), an unregistered one by a reference
// under a fresh unique name (retain 1) or "<dictionary-object>" (retain 0), atom
// arrays, strings and other objects by their placeholders. 1 when it replaced, 0 for a
// non-object atom.
RUV_API long dictobj_atom_safety(atom *a);
RUV_API long dictobj_atom_safety_flags(atom *a, long retain);
// Releases a dictionary held in an object atom; other atoms are left alone.
RUV_API void dictobj_atom_release(atom *a);

// Copies argc atoms from in to out (room for argc), replacing references by objects:
// an object atom or a registered "obj:dictionary:<name>" reference gives a clone of a
// dictionary or string (a dict wrapper: of its dictionary), any other object as it is.
// 0, or -1 for a bad argument. kernel-internal.
ruv_err dictobj_convertatoms(long argc, const atom *in, void *ignored, atom *out);

// ---- parsing and writing -----------------------------------------------------------

// Frees a dictionary already in *d and sets it to null; reads text as dictionary
// syntax (or as JSON when is_json is set). On a parse failure the reader's error text
// goes to errtext (DICTOBJ_ERRORSTRING_SIZE bytes), or without errtext a line to the
// system log. 0 and the dictionary in *d (the caller owns it); -1 when no dictionary
// came out; -2 for a null out pointer.
RUV_API ruv_err dictobj_dictionaryfromstring(dictionary **d, const char *text, long is_json, char *errtext);
// The atoms as text, then dictionary syntax.
RUV_API ruv_err dictobj_dictionaryfromatoms(dictionary **d, long argc, const atom *argv);
// The form of the "parse" messages: one token of headless compressed JSON, JSON text
// led by "{", one token of dictionary syntax, or atoms of dictionary syntax. -1 when
// argc is 0 or the first atom is neither a symbol nor a string object, else 0 (*d
// null after a parse failure).
RUV_API ruv_err dictobj_dictionaryfromatoms_extended(dictionary **d, symbol *ignored, long argc,
                                                     const atom *argv);
// The atom form of the dictionary syntax. With *argc and *argv given, the caller's
// sysmem_newptr block is filled and grown; otherwise a new block is made (the caller
// frees it with sysmem_freeptr). -1 when the result is empty (or a bad argument),
// else 0.
RUV_API ruv_err dictobj_dictionarytoatoms(dictionary *d, long *argc, atom **argv);
// Dictionary-syntax text to JSON text in a new sysmem_newptr block (zero-terminated;
// *length excludes the zero). Strings are escaped for JSON. 0, or -1 for a bad
// argument or when memory runs out.
RUV_API ruv_err dictobj_jsonfromstring(long *length, char **json, const char *text);
// 1 when d holds every key of the template with equal values ("*": any value), else 0.
RUV_API long dictobj_validate(dictionary *templ, dictionary *d);

// ---- key paths --------------------------------------------------------------------

// Resolves the key argument of a dict box message: a symbol, an integer or a string
// object; "a::b::c" walks sub-dictionaries (with create set, missing ones are made),
// "key[n]" selects the n-th value. 0 with the dictionary holding the final key, the
// key and, when index is given and the key has one, its index; -1 on failure (posted
// on behalf of x unless dictobj_key_parse_quiet is on).
RUV_API ruv_err dictobj_key_parse(object *x, dictionary *d, const atom *key, long create, dictionary **target,
                                  symbol **targetkey, long *index);
// Silences the "no dictionary named" error of dictobj_key_parse on this thread while
// non-zero (the dict wrapper's "contains" tests a path without complaining). Answers
// the previous setting.
RUV_API long dictobj_key_parse_quiet(long on);

RUV_END_C
