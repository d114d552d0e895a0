// Dictionaries: ordered maps from symbol keys to atom values, the in-memory form of
// every JSON document. Typed getters and setters, key paths, copies and merges,
// change notification to the dictionary's clients and the transaction lock.
//
// Values appended with flags 0 belong to the dictionary (sub-dictionaries, atom
// arrays and string objects are freed with it). Getters return pointers into the
// dictionary; functions named "copy" or "clone" allocate.
//
// Clients attached to a dictionary (object_attach and friends) are told
// "hashtab_entry_new" with the key after every append (replacements included),
// "hashtab_entry_free" with the key before a removal and "hashtab_free" when the
// dictionary is cleared or freed. Entries flagged ELEMENT_QUIET are not announced.
#pragma once

#include "ruv/core.h"
#include "ruv/linklist.h"
#include "ruv/sysmem.h"

RUV_BEGIN_C

// Entry flag of the append functions: the object value is cloned and the clone
// stored (the stored flags keep the bit, which frees like 0).
#define DICTIONARY_CLONE 0x2000

// Longest key path of dictionary_get_ex, terminating zero included.
#define DICTIONARY_PATH_MAX 2048

// One entry: dictionary_funall callbacks read the key, value and flags directly.
typedef struct _dictionary_entry {
    object ob;
    symbol *key;
    atom value;
    long flags;         // ELEMENT_* and DICTIONARY_CLONE
    dictionary *owner;  // the dictionary holding the entry (null once removed)
    void *spare;        // keeps entries 16-byte aligned where a dictionary keeps them
} dictionary_entry;

// Callback of dictionary_funall: the entry and the caller's argument.
typedef long (*dictionary_fn)(dictionary_entry *entry, void *arg);

// ---- creation, copying, disposal -------------------------------------------

RUV_API dictionary *dictionary_new(void);
// slots: the expected number of keys (0 for the default). The index grows as keys
// come, so this only saves the growing.
dictionary *dictionary_new_hashsize(long slots);
void dictionary_free(dictionary *x);  // class free function; use object_free

RUV_API dictionary *dictionary_clone(dictionary *x);
// dst becomes a copy of src (owned values deep-copied, kept ones shared).
// -1 when src and dst are the same or either is null.
RUV_API ruv_err dictionary_clone_to_existing(dictionary *src, dictionary *dst);
// Copies every entry of src into dst without clearing dst (existing keys replaced
// in place, new keys appended). -1 when src and dst are the same or either is null.
ruv_err dictionary_copy_to_existing(dictionary *src, dictionary *dst);
RUV_API ruv_err dictionary_merge_to_existing(dictionary *src, dictionary *dst);
// Copies the entries of src whose key dst lacks.
RUV_API ruv_err dictionary_copyunique(dictionary *dst, dictionary *src);
// Copies the entries of src whose key is in the null-terminated array keys.
RUV_API ruv_err dictionary_copyentries(dictionary *src, dictionary *dst, symbol **keys);
RUV_API ruv_err dictionary_clear(dictionary *x);
// Switches the dictionary's own locking off (1) or on (0).
ruv_err dictionary_readonly(dictionary *x, long readonly);
// The class's "prototype" dictionary (made empty and read-only on first request).
RUV_API dictionary *dictionary_prototypefromclass(struct ruvclass *c);

// The dictionary as JSON text in the writer's handle, handed to the caller; and
// back: the content of the dictionary parsed from text replaces x's content.
ruv_err dictionary_serializeblob(dictionary *x, ruv_handle *out);
ruv_err dictionary_deserializeblob(dictionary *x, long length, const char *text);
// The dictionary of a JSON text, or null when the parse fails or yields none.
dictionary *dictionary_fromjson(const char *text);

// Sends patcher "newobject" with the dictionary; the new object, or null.
RUV_API object *newobject_fromdictionary(object *patcher, dictionary *d);

// ---- appending -------------------------------------------------------------
// Every append replaces the value of an existing key in place (keeping its
// position) or adds the key at the end of the order. 0, or -1.

ruv_err dictionary_appendatom_flags(dictionary *x, symbol *key, const atom *value, long flags);
RUV_API ruv_err dictionary_appendatom(dictionary *x, symbol *key, const atom *value);
RUV_API ruv_err dictionary_appendlong(dictionary *x, symbol *key, atom_long value);
RUV_API ruv_err dictionary_appendfloat(dictionary *x, symbol *key, double value);
RUV_API ruv_err dictionary_appendsym(dictionary *x, symbol *key, symbol *value);
// The dictionary takes the object (flags 0).
RUV_API ruv_err dictionary_appendobject(dictionary *x, symbol *key, object *value);
RUV_API ruv_err dictionary_appendobject_flags(dictionary *x, symbol *key, object *value, long flags);
// A new string object holding a copy of text.
RUV_API ruv_err dictionary_appendstring(dictionary *x, symbol *key, const char *text);
// -1 unless the object is a "dictionary" (an "atomarray").
RUV_API ruv_err dictionary_appenddictionary(dictionary *x, symbol *key, object *value);
RUV_API ruv_err dictionary_appendatomarray(dictionary *x, symbol *key, object *value);
// The atoms copied (cloned with DICTIONARY_CLONE) into a new atom array, which owns
// their objects unless the flags have bit 0 or 1. One atom too makes an array.
RUV_API ruv_err dictionary_appendatoms(dictionary *x, symbol *key, long ac, const atom *av);
RUV_API ruv_err dictionary_appendatoms_flags(dictionary *x, symbol *key, long ac, const atom *av, long flags);
// All atoms of a binbuf as an atom array; -1 for an empty binbuf.
RUV_API ruv_err dictionary_appendbinbuf(dictionary *x, symbol *key, void *binbuf);

// ---- getters ---------------------------------------------------------------
// 0, or -1 (see each). Getters that convert strings replace a stored string object
// by the symbol of its text, in the dictionary itself.

RUV_API ruv_err dictionary_getlong(dictionary *x, symbol *key, atom_long *value);
RUV_API ruv_err dictionary_getfloat(dictionary *x, symbol *key, double *value);
// Another type: *value = the empty symbol, -1.
RUV_API ruv_err dictionary_getsym(dictionary *x, symbol *key, symbol **value);
RUV_API ruv_err dictionary_getatom(dictionary *x, symbol *key, atom *value);
// Not an object or missing: *value = null, -1.
RUV_API ruv_err dictionary_getobject(dictionary *x, symbol *key, object **value);
// An object of another class: *value = that object, -1; not an object: -1, untouched.
RUV_API ruv_err dictionary_getdictionary(dictionary *x, symbol *key, object **value);
// An object of another class: *value = that object, -1; not an object: null, -1.
RUV_API ruv_err dictionary_getatomarray(dictionary *x, symbol *key, object **value);
// The text (not a copy) of a string, symbol, semicolon, comma or dollar argument;
// "" for numbers and other objects.
RUV_API ruv_err dictionary_getstring(dictionary *x, symbol *key, const char **value);
// The stored atoms: an atom array's own atoms, else count 1 and the entry's atom.
RUV_API ruv_err dictionary_getatoms(dictionary *x, symbol *key, long *ac, atom **av);
// A copy (into the caller's array when *ac and *av are given, else a new block).
RUV_API ruv_err dictionary_copyatoms(dictionary *x, symbol *key, long *ac, atom **av);

// The getter of the same name; on failure the default goes to the output and the
// failure is returned.
RUV_API ruv_err dictionary_getdeflong(dictionary *x, symbol *key, atom_long *value, atom_long def);
RUV_API ruv_err dictionary_getdeffloat(dictionary *x, symbol *key, double *value, double def);
RUV_API ruv_err dictionary_getdefsym(dictionary *x, symbol *key, symbol **value, symbol *def);
RUV_API ruv_err dictionary_getdefatom(dictionary *x, symbol *key, atom *value, atom *def);
RUV_API ruv_err dictionary_getdefstring(dictionary *x, symbol *key, const char **value, const char *def);
RUV_API ruv_err dictionary_getdefatoms(dictionary *x, symbol *key, long *ac, atom **av, atom *def);
// Like dictionary_getdefatoms (no copy is made).
RUV_API ruv_err dictionary_copydefatoms(dictionary *x, symbol *key, long *ac, atom **av, atom *def);

// Key path "a::b[1]::c" (at most DICTIONARY_PATH_MAX bytes); failures of the path
// are written into errtext when given (room for DICTIONARY_PATH_MAX + 64 bytes).
RUV_API ruv_err dictionary_get_ex(dictionary *x, symbol *path, long *ac, atom **av, char *errtext);

// ---- tests, keys, walks ----------------------------------------------------

RUV_API long dictionary_hasentry(dictionary *x, symbol *key);
RUV_API long dictionary_entryisdictionary(dictionary *x, symbol *key);
RUV_API long dictionary_entryisatomarray(dictionary *x, symbol *key);
RUV_API long dictionary_entryisstring(dictionary *x, symbol *key);
RUV_API atom_long dictionary_getentrycount(dictionary *x);
// A new array (dictionary_freekeys or sysmem_freeptr) of the keys; count 0 and null
// for an empty dictionary. Both forms give the order of insertion.
RUV_API ruv_err dictionary_getkeys(dictionary *x, long *count, symbol ***keys);
RUV_API ruv_err dictionary_getkeys_ordered(dictionary *x, long *count, symbol ***keys);
RUV_API void dictionary_freekeys(dictionary *x, long count, symbol **keys);
// The key at that position of the order, or null.
symbol *dictionary_getorderedkey(dictionary *x, long index);
// fn(entry, arg) for each entry in order; callbacks may delete entries.
RUV_API void dictionary_funall(dictionary *x, dictionary_fn fn, void *arg);
// fn(entry, arg) for each entry in order, with the dictionary's own lock (when it
// has one) held once for the whole walk: for readers such as the JSON writer. The
// callback must neither change x nor call any dictionary function on x.
RUV_API void dictionary_funall_locked(dictionary *x, dictionary_fn fn, void *arg);

// Removes the key and frees its owned value (chuck: keeps the value). 0 or -1.
RUV_API ruv_err dictionary_deleteentry(dictionary *x, symbol *key);
RUV_API ruv_err dictionary_chuckentry(dictionary *x, symbol *key);

RUV_API symbol *dictionary_entry_getkey(dictionary_entry *e);
RUV_API void dictionary_entry_getvalue(dictionary_entry *e, atom *value);
RUV_API void dictionary_entry_getvalues(dictionary_entry *e, long *ac, atom **av);

// One console line per entry ("key: %s, type %ld, value %s"), or system-log lines.
RUV_API void dictionary_dump(dictionary *x, long recurse, long to_system_log);

// The key's atoms with marker-digit arguments replaced in the dictionary; when any
// changed, a new array (the text before the replacement) and 1, else 0 and null.
long dictionary_replaceargs(dictionary *x, symbol *key, long argc, atom *argv, char marker, long keep,
                            long *ac, atom **av);

// ---- attributes and dictionaries -------------------------------------------

// The attribute's current value under key (several values, or any value of an
// array-field attribute, as an atom array; objects cloned). -1 when obj has no
// such attribute; nothing is stored for an empty value. The frozen form reads
// the frozen value when there is one.
RUV_API ruv_err dictionary_appendattribute(dictionary *x, symbol *key, symbol *attrname, void *obj);
ruv_err dictionary_appendattribute_frozen(dictionary *x, symbol *key, symbol *attrname, void *obj, long frozen);
// Sets obj's attribute to the key's atoms; a missing key (or a null x) is looked up
// in the prototype of obj's class. The setter's status, or -1.
RUV_API ruv_err dictionary_getattribute(dictionary *x, symbol *key, symbol *attrname, void *obj);
// Adds the entries of the class's prototype (or the one the patcher being built
// overrides it with) whose keys x lacks; objects are cloned.
ruv_err dictionary_copyunique_defaults(dictionary *x, struct ruvclass *c);
// Adds to the class's prototype every attribute's "default" value, and records the
// attributes that have a "defaultname" with the object defaults.
RUV_API void class_buildprototype(struct ruvclass *c);
// Pastes the value of the key named attrname, or else of the first key whose value
// fits the attribute's current value, onto obj's attribute. -1 when none fits.
ruv_err dictionary_applyattributes(dictionary *x, void *obj, symbol *attrname);
// A new dictionary of the "@" settings of an attribute text ("@name values ...").
dictionary *dictionary_fromtext(const char *text);
// The same from a format (at most 4,095 bytes of text).
RUV_API dictionary *dictionary_sprintf(const char *format, ...);
// The dictionary of a box's text: "ruvclass" and "text" (or the attributes of a
// text that begins with "newobj").
dictionary *dictionary_fromboxtext(const char *text);
// A box made by the patcher from its text or from an attribute format.
RUV_API object *newobject_fromboxtext(object *patcher, const char *text);
RUV_API object *newobject_sprintf(object *patcher, const char *format, ...);

// The dictionary a dictionary constructor of the class gets for the creation
// arguments; *made is 1 when it was made here (the caller frees it).
dictionary *object_dictionary_fromnewargs(struct ruvclass *c, long argc, atom *argv, long flags, long *made);
// Typed creation of a class with a dictionary constructor (CLASS_FLAG_NEWDICTIONARY).
void *object_new_fromdictionaryargs(struct ruvclass *c, messlist *entry, symbol *classname, long argc, atom *argv,
                                    long flags);

// Brackets multi-step work from several threads (recursive; no operation takes it).
RUV_API void dictionary_transaction_lock(dictionary *x);
RUV_API void dictionary_transaction_unlock(dictionary *x);

// Live dictionaries (the "dictionary_instances" debug figure).
long dictionary_instancecount(void);

// Class start-up, from obex_init: "dictionary" and "dictionary_entry" in "nobox".
void dictionary_initclass(void);
struct ruvclass *dictionary_getclass(void);
struct ruvclass *dictionary_entry_getclass(void);

RUV_END_C
