// Attributes: named, typed values of objects, each an object of its own (own
// storage, per-thread value, a field of the owner at a byte offset, or an array
// field with an optional count field), with getters and setters, get and set
// filters (clip and scale, or a procedure), and the flags that say who may read
// and write them. Then attribute access through objects and classes: finding an
// attribute by name, reading and writing it, listing names, per-object attributes,
// touching, the per-object attribute lock, and the getter or setter a message
// selector names ("getfoo" reads foo, "foo" sets it).
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// ---- the attribute record ----------------------------------------------------

// Flag bits of an attribute.
enum {
    ATTR_FLAG_NOGET = 0x1,  // "canget" answers 0
    ATTR_FLAG_NOSET = 0x2,  // "canset" answers 0
    // "usercanget" answers 0: messages and the inspector may not read it.
    ATTR_FLAG_USER_NOGET = 0x100,
    // "usercanset" answers 0: messages, "@" arguments and the inspector may not set it.
    ATTR_FLAG_USER_NOSET = 0x200,
    // The getter's method type is reported as 65 ('A') to 68 ('D') instead of 8.
    ATTR_FLAG_GET_KIND_A = 0x10000,
    ATTR_FLAG_GET_KIND_B = 0x20000,
    ATTR_FLAG_GET_KIND_C = 0x40000,
    ATTR_FLAG_GET_KIND_D = 0x80000,
    // The setter's method type is reported as 65 ('A') to 68 ('D') instead of 8.
    ATTR_FLAG_SET_KIND_A = 0x1000000,
    ATTR_FLAG_SET_KIND_B = 0x2000000,
    ATTR_FLAG_SET_KIND_C = 0x4000000,
    ATTR_FLAG_SET_KIND_D = 0x8000000,
    // Never set from a dictionary of attribute values.
    ATTR_FLAG_NODICTIONARY = 0x10000000,
    // Set by every object_attr_setvalueof; cleared by object_attr_cleanall.
    ATTR_FLAG_CHANGED = 0x20000000
};

// Getter and setter of an attribute: called with the object the attribute acts on
// (the owner, which may be null for attributes with their own storage) and the
// attribute. A getter given *ac == 0 or a null *av allocates the atoms (the caller
// frees them with sysmem_freeptr); otherwise it fills at most *ac atoms of *av and
// sets *ac to the number filled. Both answer a status.
typedef ruv_err (*attr_getter)(void *owner, void *attribute, long *ac, atom **av);
typedef ruv_err (*attr_setter)(void *owner, void *attribute, long ac, atom *av);

// Procedure of a procedure filter: changes the atoms in place, answers a status.
typedef ruv_err (*attr_filterproc)(void *owner, void *attribute, long ac, atom *av);

// The fields every attribute class starts with. Further attribute classes (the
// parameter attribute is one) put their own fields after these, fill them with
// attr_object_setup and give their class the common messages with attr_setup_class.
struct _attr {
    object ob;
    symbol *name;       // the empty symbol when none was given
    symbol *type;       // "char", "long", "int32", "atom_long", "float32", "float64",
                        // "symbol", "object", "pointer", "atom" or "filepath"
    uint64_t flags;     // ATTR_FLAG_*
    method get;         // attr_getter
    method set;         // attr_setter
    object *filterget;  // applied to every value read, or null; owned
    object *filterset;  // applied to every value written, or null; owned
};

// ---- making attributes ---------------------------------------------------------

// Names are C strings that are interned. Null getters and setters select the
// class's default. Each answers the new attribute, or null when allocation fails.

// Own storage: a new attribute holds one zeroed value. A null or empty type is "atom".
RUV_API object *attribute_new(const char *name, symbol *type, long flags, method mget, method mset);
// One pointer-sized integer per thread, 0 in a thread that never set it.
RUV_API object *attribute_threadspecific_new(const char *name, symbol *type, long flags, method mget,
                                             method mset);
// The owner's field at a byte offset of its instance. The type is stored as given.
RUV_API object *attr_offset_new(const char *name, symbol *type, long flags, method mget, method mset,
                                long offset);
// At most size elements at offset; the owner's count (a 64-bit long) at
// countoffset, or no count field when countoffset is 0. The type is stored as given.
RUV_API object *attr_offset_array_new(const char *name, symbol *type, long size, long flags, method mget,
                                      method mset, long countoffset, long offset);

// Filters: objects that answer "filter". A new clip filter has type "float64",
// scale 1, min 0, max 1, usescale 0, usemin 1, usemax 1 (all attributes of the filter).
RUV_API object *attr_filter_clip_new(void);
RUV_API object *attr_filter_proc_new(method proc);

// Fills the common fields of an attribute of a further attribute class: interns
// the name (null gives the empty symbol), stores type, flags, getter and setter as
// given and clears both filters. Answers attribute, or null for a bad object.
RUV_API object *attr_object_setup(object *attribute, const char *name, symbol *type, long flags, method mget,
                                  method mset);
// Gives a further attribute class the messages every attribute answers ("getname",
// "gettype", "getmethod", "get", "set", "gettext", "getformat", "filterset" ...).
// A class without a free function gets one that frees the attribute's filters; a
// class with its own calls attr_free_filters from it.
RUV_API void attr_setup_class(ruvclass *c);
// Frees both filters of an attribute (an attribute owns them) and clears them.
RUV_API void attr_free_filters(object *attribute);

// Element size of a type ("char" 1, "int32"/"float32" 4, "filepath" 2, "atom" 16,
// the other known types 8). Any other type answers 0 and posts
// "attribute: unknown type '%s'".
RUV_API long attribute_sizeof(symbol *type);

// ---- direct forms of the attribute messages ------------------------------------

// The same as sending the attribute "getname", "gettype", "settype", "getflags",
// "setflags", "canget", "canset", "usercanget", "usercanset". Null attributes give
// null, 0 or -2.
RUV_API symbol *attr_getname(object *attribute);
RUV_API symbol *attr_gettype(object *attribute);
// A null or empty type becomes "atom".
RUV_API ruv_err attr_settype(object *attribute, symbol *type);
RUV_API long attr_getflags(object *attribute);
RUV_API ruv_err attr_setflags(object *attribute, long flags);
RUV_API long attr_canget(object *attribute);
RUV_API long attr_canset(object *attribute);
RUV_API long attr_usercanget(object *attribute);
RUV_API long attr_usercanset(object *attribute);

// ---- filters -------------------------------------------------------------------

// Each makes a filter of the attribute's own type and installs it; 0, or -1 for a
// null attribute or a filter that could not be made. A replaced filter is freed.
RUV_API ruv_err attr_addfilterset_clip(object *attribute, double min, double max, long usemin, long usemax);
RUV_API ruv_err attr_addfilterget_clip(object *attribute, double min, double max, long usemin, long usemax);
RUV_API ruv_err attr_addfilterset_clip_scale(object *attribute, double scale, double min, double max,
                                             long usemin, long usemax);
RUV_API ruv_err attr_addfilterget_clip_scale(object *attribute, double scale, double min, double max,
                                             long usemin, long usemax);
// The set filter, as attr_addfilterset_clip.
RUV_API ruv_err attr_addfilter_clip(object *attribute, double min, double max, long usemin, long usemax);
// The set filter as attr_addfilterset_clip_scale; then a get filter that scales by
// 1/scale without bounds, so that reading gives back what was written.
RUV_API ruv_err attr_addfilter_clip_scale(object *attribute, double scale, double min, double max,
                                          long usemin, long usemax);
RUV_API ruv_err attr_addfilterset_proc(object *attribute, method proc);
RUV_API ruv_err attr_addfilterget_proc(object *attribute, method proc);

// ---- attributes of objects and classes -----------------------------------------

// The attribute named `name`: x's own "attributes" table first, then its class's
// attribute table, then the class's "attr_get" method called as hook(x, name).
// Null when none gives one.
RUV_API object *object_attr_get(void *x, symbol *name);
// The attribute in x's own table only, or null.
RUV_API object *object_attr_get_own(void *x, symbol *name);

// The object whose fields the attribute acts on: the answer of the class's
// "attr_gettarget" method, hook(x, name), when it has one and it answers an
// object; x itself otherwise.
RUV_API void *object_attr_gettarget(void *x, symbol *name);

// Reads the attribute through its getter (a get filter applies): the getter's
// status, or -1 when x (or, for an object box, the object in it) has no such
// attribute or it has no getter. *ac == 0 or a null *av: the atoms are allocated
// for the caller, who frees them with sysmem_freeptr.
RUV_API ruv_err object_attr_getvalueof(void *x, symbol *name, long *ac, atom **av);
// Writes the attribute through its setter (a set filter applies), marks it changed
// and notifies "attr_modified" with the attribute. The setter's status, or -1 when
// there is no such attribute or it has no setter. Also the function of the
// attribute-set pseudo-entry of message dispatch (selector = attribute name).
RUV_API ruv_err object_attr_setvalueof(void *x, symbol *name, long ac, atom *av);

// The attribute's answer to "usercanget" / "usercanset"; 0 without an attribute.
RUV_API long object_attr_usercanget(void *x, symbol *name);
RUV_API long object_attr_usercanset(void *x, symbol *name);

// The names of x's attributes in a new array the caller frees with sysmem_freeptr
// (null when there are none): the class's, then x's own that the class lacks, or
// what the class's "attr_getnames" method answers. Classes without attributes
// (CLASS_FLAG_NOATTRIBUTES) leave both outputs untouched. 0, or -2 for a null
// output or an object that is not valid.
RUV_API ruv_err object_attr_getnames(void *x, long *count, symbol ***names);

// The getter (selector "get" + name: *isget = 1) or setter (selector = name:
// *isget = 0) that a message selector names, as the attribute answers "getmethod"
// "get" / "set". *attribute receives the attribute found in x's own table or, failing
// that, in its class's table (null when neither has one). Classes without
// attributes (flag CLASS_FLAG_NOATTRIBUTES) have none. Null when there is no
// attribute or it has no such function. Either output may be null.
RUV_API method object_attr_method(void *x, symbol *selector, object **attribute, long *isget);
// The same in the class's attribute table only.
RUV_API method class_attr_method(ruvclass *c, symbol *selector, object **attribute, long *isget);

// Function of the attribute-get pseudo-entry of message dispatch: reads the
// attribute the selector names ("get" + name) and hands name and value to x's
// "dumpout" method. Nothing happens without "dumpout".
RUV_API void *object_attr_getdump(void *x, symbol *selector, long argc, atom *argv);
// The method "get" + name that class_dumpout_wrap adds: sends "dumpout" with the
// name and the value. 0, or -1 for a selector that names no readable attribute.
RUV_API long object_attr_dumpout(void *x, symbol *selector);

// Marks the attribute changed and notifies "attr_modified" with it, without
// calling the setter: the notification's status, or -1 without such an attribute.
RUV_API ruv_err object_attr_touch(void *x, symbol *name);
// Touches every attribute named by a symbol of the text (at most 256 atoms).
RUV_API ruv_err object_attr_touch_parse(void *x, const char *text);

// ---- per-object attributes -----------------------------------------------------

// Gives x an attribute of its own (x's table takes ownership; an own attribute of
// the same name is replaced and freed) and notifies "attr_added". 0, -1 (no table
// could be made) or -2 (null argument or nameless attribute).
RUV_API ruv_err object_addattr(void *x, object *attribute);
// Notifies "attr_deleted" with the attribute, then removes and frees it. 0, -1 (x
// has no store, no own table or no such own attribute) or -2 (null argument).
RUV_API ruv_err object_deleteattr(void *x, symbol *name);
// Removes x's own attribute without freeing it. 0, -1 or -2 as object_deleteattr.
RUV_API ruv_err object_chuckattr(void *x, symbol *name);
// Adds to x a clone ("object_clone") of every attribute of the table. 0.
RUV_API ruv_err object_attrhash_apply(object *x, hashtab *table);

// ---- the per-object attribute lock ---------------------------------------------

// A recursive mutex kept in x's extension store under "attr_lock", made on first
// use. It guards nothing by itself: code that touches an object's attribute fields
// from several threads takes it around the access. The mutex call's result; -1
// when x can have no store, and from object_attr_unlock when x never locked.
RUV_API ruv_err object_attr_lock(void *x);
RUV_API ruv_err object_attr_unlock(void *x);

// A "mutex_object" wrapping one mutex of the kind `flags` (SYSTHREAD_MUTEX_*), or
// null. Freed with object_free; answers "lock", "unlock" and "trylock".
RUV_API object *mutex_object_new(long flags);

// A setter that hands the value to the method object held in the attribute's own
// attribute "typedfun" (through object_method_typedfun with the method's
// selector); posts "attr_typedfun_set: no method object" without one. -2 for a
// null attribute, else 0.
RUV_API ruv_err attr_typedfun_set(void *x, void *attribute, long ac, atom *av);

// ---- kernel start-up -----------------------------------------------------------

// Registers the attribute classes ("attribute", "attribute_threadspecific",
// "attr_offset", "attr_offset_array", "attr_filter_clip", "attr_filter_proc") in
// "nobox" and makes the symbol "atom_long" (obex_init, before any class with
// attributes is set up).
void attr_init(void);

RUV_END_C

#ifdef __cplusplus
static_assert(offsetof(struct _attr, name) == 32 && offsetof(struct _attr, flags) == 48 &&
                  offsetof(struct _attr, filterset) == 80 && sizeof(struct _attr) == 88,
              "attribute record layout");
#endif
