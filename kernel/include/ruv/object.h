// Objects: allocation, creation by class name, validity (the live-object registry),
// freeing and cloning; the per-object extension store ("obex") with its fast slots
// and registration record; notification; construction through a superclass;
// object references; and the kernel's object start-up obex_init.
#pragma once

#include "ruv/core.h"
#include "ruv/hashtab.h"

RUV_BEGIN_C

// Flags of the extension-store record.
enum {
    OBEX_FLAG_SELFNOTIFY = 0x1,  // the object is its own client
    OBEX_FLAG_REGISTERED = 0x2,
    OBEX_FLAG_HASCLIENTS = 0x4,
    OBEX_FLAG_SCHEDPURGE = 0x10,   // purge its clocks when it is freed
    OBEX_FLAG_QUEUEPURGE = 0x20,   // purge its queue elements when it is freed
    OBEX_FLAG_CONSOLEPURGE = 0x40  // purge its console rows when it is freed
};

// Slots of the extension store.
#define OBEX_SLOTS 7

// Flags of object_new_typed_flags.
#define OBJECT_NEW_STDARGS_ALL 0x1

// Registry entry of a registered object: kept in its namespace's name table under
// its name; clients maps each attached client to itself.
typedef struct _reg_object {
    object ob;
    symbol *name;
    object *object;
    int64_t count;     // registration count
    hashtab *clients;  // null until the first attach
} reg_object;

// State of an extension store that few objects ever have: registration (where the
// object is registered, its registry entry, the servers it is attached to), its own
// attributes and the "time" and "#S" slots. Made, zero-filled, on first use and freed
// with the store, so that the record every object carries stays small.
typedef struct _obex_rare {
    symbol *reg_namespace;  // where the object is registered
    symbol *reg_name;
    reg_object *regentry;     // the registry entry, with the clients table
    void *servers;            // the one server, or a linklist of them when two or more
    long servercount;         // registered objects this object is attached to
    object *slot_attributes;  // fast slots: "attributes", "time", "#S"
    object *slot_time;
    object *slot_scheduler;
    long inheritab_flags;  // the flags "inheritab" was stored with, when not 0
    // "#B" or "inheritab" of an object that has both: the one the record's shared
    // slot does not hold.
    object *slot_box;
    object *slot_inheritab;
    // The "#P" a box (its "#B" is itself) had before it was first given another: what
    // the objects made in it answer for their own "#P" while they have no store.
    object *box_patcher;
} obex_rare;

// Private record of an extension store, zero-filled when the store is made. Reached
// only through the object_obex_* functions and the kernel's own registry.
typedef struct _obex_record {
    int32_t flags;         // OBEX_FLAG_* and a few of the store's own; changed only atomically
    int32_t retain;        // owners; 1 when made, changed only atomically
    object *slot_patcher;  // fast slot: "#P"
    // Fast slot of "#B" (the object box of an object) or "inheritab" (a box's style
    // inheritance record), whichever the object has; a second one goes to the rare
    // block. "inheritab" is owned as a table value would be, by the flags it was
    // stored with (nearly always 0; others are kept in the rare block).
    object *slot_shared;
    obex_rare *rare;  // null until first needed (obex_rare_of)
} obex_record;

// An extension store: a hash table (7 slots) of named extras followed by its record.
typedef struct _obex_store {
    hashtab table;
    obex_record rec;
} obex_store;

// The record at the head of an object's inlet list when the class keeps no store in
// its instances. Inlet records share this layout up to `obex`, so whatever record
// stands first carries the store (or its word) in the same place. Reduced header: mlist and magic.
typedef struct _obex_container {
    messlist *mlist;
    uint32_t magic;
    uint32_t expects;  // that of a record that expects nothing
    object *target;
    object *holder;
    struct inlet *next;
    obex_store *obex;
} obex_container;

// Allocation and creation.
RUV_API void *object_alloc(ruvclass *c);
// The constructor gets eight pointer-sized arguments (object_new: at the end).
RUV_API void *object_new_imp(void *name_space, void *classname, void *p1, void *p2, void *p3, void *p4,
                             void *p5, void *p6, void *p7, void *p8);
RUV_API void *object_new_typed(symbol *name_space, symbol *classname, long argc, atom *argv);
RUV_API void *object_new_typed_flags(symbol *name_space, symbol *classname, long argc, atom *argv,
                                     long flags);
RUV_API dictionary *object_dictionaryarg(long argc, atom *argv);

// Freeing.
RUV_API ruv_err object_free(void *x);
RUV_API void freeobject(object *x);
RUV_API long within_freeobject(void);

// Validity: true for null, a pointer that is not a live object, or a wrong magic.
// Never reads memory that is not a live object.
RUV_API long object_isnogood(void *x);
RUV_API void object_zero(void *x);

// Class of an object.
RUV_API symbol *object_classname(void *x);
RUV_API long object_classname_compare(void *x, symbol *name);
RUV_API ruvclass *object_class(void *x);
RUV_API symbol *object_namespace(object *x);

// Cloning.
RUV_API object *object_clone(object *x);
RUV_API object *object_clone_generic(object *x);

// Extension store.
RUV_API obex_store *object_obex_get(void *x);
RUV_API ruv_err object_obex_set(void *x, obex_store *store);
RUV_API obex_store *object_obex_enforce(void *x);
RUV_API ruv_err object_obex_lookup(void *x, symbol *key, object **value);
RUV_API ruv_err object_obex_lookuplong(void *x, symbol *key, atom_long *value);
RUV_API ruv_err object_obex_lookupsym(void *x, symbol *key, symbol **value);
RUV_API ruv_err object_obex_store(void *x, symbol *key, object *value);
RUV_API ruv_err object_obex_storelong(void *x, symbol *key, atom_long value);
RUV_API ruv_err object_obex_storesym(void *x, symbol *key, symbol *value);
RUV_API ruv_err object_obex_storeflags(void *x, symbol *key, object *value, long flags);
RUV_API ruv_err object_obex_chuck(void *x, symbol *key);
RUV_API ruv_err object_obex_dumpout(void *x, symbol *selector, long argc, atom *argv);
RUV_API int64_t object_obex_flags_get(void *x);
RUV_API ruv_err object_obex_needsschedpurge_set(void *x, long on);
RUV_API ruv_err object_obex_needsqueuepurge_set(void *x, long on);
RUV_API ruv_err object_obex_needsconsolepurge_set(void *x, long on);
RUV_API long object_obex_needsconsolepurge_get(void *x);
RUV_API method object_obex_notify_get(void *x);
RUV_API void object_obex_free(void *x);
RUV_API void object_obex_quickref(void *x, long *count, symbol **items);

// Puts the store into the first record of the object's inlet list, making an
// extension container when the list is empty (classes without a store offset).
ruv_err object_obex_set_sneaky(object *x, obex_store *store);

// Per-object sticky tables (`kind` "sticky_attr" or "sticky_method").
RUV_API ruv_err object_sticky(void *x, symbol *kind, symbol *name, object *value);
RUV_API ruv_err object_sticky_clear(void *x, symbol *kind, symbol *name);

// Notification: the object itself (when it is its own client), its clients, then
// for a box object that is not a user-interface object, its box.
RUV_API ruv_err object_notify(void *x, symbol *message, void *data);

// "sendbox": the first atom's symbol and the rest sent to the object's box.
RUV_API ruv_err object_sendbox(object *x, symbol *selector, long argc, atom *argv);

// Construction through a superclass on behalf of a subclass.
RUV_API void *class_super_construct_imp(ruvclass *c, void *p1, void *p2, void *p3, void *p4, void *p5,
                                        void *p6, void *p7, void *p8);
RUV_API ruvclass *class_inheritance_stack_get(void);
RUV_API void class_inheritance_stack_set(ruvclass *c);

// Object references: an object whose "decorator" method answers the referenced object.
RUV_API object *object_reference_new(object *x);

// Kernel start-up and shutdown of the object layer.
RUV_API ruv_err obex_init(void);
RUV_API void obex_shutdown(void);
// The demonstration classes "obex_tester" and "obex_tester_subclass" (obex_init).
void obex_tester_init(void);
// True once obex_init has started (objects made before have no store).
RUV_API long obex_init_started(void);

// Built-in method entries: "nonmethod" (method_false), "free" (object_free), and the
// attribute get and set pseudo-entries of type 8 used by attribute messages.
RUV_API extern messlist g_mess_nonmethod;
RUV_API extern messlist g_mess_free;
RUV_API extern messlist g_mess_attr_getdump;
RUV_API extern messlist g_mess_attr_setvalueof;

// The registered-object namespace table (namespace -> name table) and the pointer
// map of registered objects (3,499 slots), made by obex_init.
RUV_API hashtab *obex_registry_namespaces(void);
RUV_API hashtab *obex_registry_pointermap(void);

// Kernel-internal pieces shared by the object layer's files.
obex_store *obex_store_new(void);  // a store with a fresh record, or null
// The rarely used part of a store's record; with make, made on first use (null only
// when memory runs out), else null while the store has none. Safe from any thread.
RUV_API obex_rare *obex_rare_of(obex_store *st, long make);
long obex_release_canfree(object *x);                       // one owner fewer; 1 when x may be freed now
long obex_unregister_onfree(object *x);                     // -1 when x must live on
void obex_store_release(object *x);                         // frees x's store and clears its place
void obex_clone_attributes(object *from, object *to);       // clones of from's own attributes
void obex_attr_attach_clone(object *x, object *attribute);  // a clone into x's own table
void object_reference_initclass(void);

// Set by the object box just before it makes its object, so that the new object
// stores the box bound to "#B"; cleared by every allocation of a box class.
RUV_API extern char g_jnewobj_fresh_poundb;

RUV_END_C

// ---- object_new and class_super_construct ------------------------------------
//
// Both pass up to eight pointer-sized arguments (pointers, integers) to a
// constructor and pad the rest with 0. The exported C functions of the same names
// read eight variadic words; they are there for callers that need a function
// address and are declared only for C.

#ifdef __cplusplus

#include <type_traits>

#include "ruv/words.h"

namespace ruv_object_detail {
using ruv_words::to_word;
}  // namespace ruv_object_detail

template <typename... A>
inline void *object_new(symbol *name_space, symbol *classname, A... a)
{
    static_assert(sizeof...(A) <= 8, "at most eight arguments");
    void *w[8] = {ruv_object_detail::to_word(a)...};
    return object_new_imp(name_space, classname, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

template <typename... A>
inline void *class_super_construct(ruvclass *c, A... a)
{
    static_assert(sizeof...(A) <= 8, "at most eight arguments");
    void *w[8] = {ruv_object_detail::to_word(a)...};
    return class_super_construct_imp(c, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

#else  // C

RUV_API void *object_new(symbol *name_space, symbol *classname, ...);
RUV_API void *class_super_construct(ruvclass *c, ...);

#define RUV_OBJECT_W(a) ((void *)(intptr_t)(a))
#define RUV_OBJECT_NEW_PAD(ns, cn, a1, a2, a3, a4, a5, a6, a7, a8, ...)                                \
    object_new_imp((ns), (cn), RUV_OBJECT_W(a1), RUV_OBJECT_W(a2), RUV_OBJECT_W(a3), RUV_OBJECT_W(a4), \
                   RUV_OBJECT_W(a5), RUV_OBJECT_W(a6), RUV_OBJECT_W(a7), RUV_OBJECT_W(a8))
#define RUV_SUPER_PAD(c, a1, a2, a3, a4, a5, a6, a7, a8, ...)                                              \
    class_super_construct_imp((c), RUV_OBJECT_W(a1), RUV_OBJECT_W(a2), RUV_OBJECT_W(a3), RUV_OBJECT_W(a4), \
                              RUV_OBJECT_W(a5), RUV_OBJECT_W(a6), RUV_OBJECT_W(a7), RUV_OBJECT_W(a8))
#define object_new(...) RUV_OBJECT_NEW_PAD(__VA_ARGS__, 0, 0, 0, 0, 0, 0, 0, 0, ~)
#define class_super_construct(...) RUV_SUPER_PAD(__VA_ARGS__, 0, 0, 0, 0, 0, 0, 0, 0, ~)

#endif
