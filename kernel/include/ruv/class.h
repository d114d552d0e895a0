// Classes: making a class record, its method list and method objects, attributes,
// named extras (sticky attributes, adornments, typed wrappers, the bundle path),
// class namespaces with registration and lookup by name, subclassing, and the
// method-object class.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// A method list longer than this (header and terminator included) is searched
// through the method-object table once the class is registered.
#define CLASS_FASTMESS_SCAN_LIMIT 20

// Longest constructor type list and longest method type list (codes before the 0).
#define CLASS_NEW_MAXTYPES 6
#define CLASS_METHOD_MAXTYPES 7

// A method object: one method entry after a full header. Its attributes
// ("undocumented", "obsolete", "documentable", sticky ones) live in its
// extension store; `overridden` and `derived` record what class_addmethod and
// class_subclass found out, so the attributes of the same names can report them.
typedef struct _method_object {
    object ob;
    messlist entry;   // {selector, function, types}
    long overridden;  // 1 when the method replaced one of a class with a superclass
    symbol *derived;  // name of the superclass the method was copied from, or null
} method_object;

// Functions that answer 1 and 0. method_false stands for "no such method".
RUV_API long method_true(void *x);
RUV_API long method_false(void *x);

// Making and filling a class. Type codes (short or char values, promoted to int)
// follow the last named argument and end with 0.
RUV_API ruvclass *class_new(const char *name, method mnew, method mfree, long size, method mmenu, short type,
                            ...);
RUV_API ruv_err class_addmethod(ruvclass *c, method m, const char *name, ...);
RUV_API ruv_err class_addattr(ruvclass *c, object *attribute);
RUV_API ruv_err class_subclass(ruvclass *superclass, ruvclass *subclass);
RUV_API ruv_err class_free(ruvclass *c);

// Registration. A null namespace is "nobox".
RUV_API ruv_err class_register(symbol *name_space, ruvclass *c);
// Only the last step of registration: refuses a taken name with -3 (the first
// class stays), stores the class under its name and, unless it is an alias or
// copy (flag 0x20), records its namespace (and the folder of a bundle being loaded).
RUV_API ruv_err class_register_record(symbol *name_space, ruvclass *c);
RUV_API ruv_err class_alias(ruvclass *c, symbol *name);
RUV_API ruv_err class_copy(symbol *src_namespace, symbol *src_name, symbol *dst_namespace, symbol *dst_name);

// Lookup by name; the findbyname forms load a bundle defining the class when needed.
RUV_API ruvclass *class_findbyname(symbol *name_space, symbol *name);
RUV_API ruvclass *class_findbyname_casefree(symbol *name_space, symbol *name);
RUV_API ruvclass *class_getifloaded(symbol *name_space, symbol *name);
RUV_API ruvclass *class_getifloaded_casefree(symbol *name_space, symbol *name);
// 0 when a bundle defining the class was found and loaded, else non-zero.
RUV_API long class_load(symbol *name);

// Namespaces: the table of class name -> class record (made when missing), and the
// class names of a namespace in an array the caller frees with sysmem_freeptr.
RUV_API hashtab *class_namespace_fromsym(symbol *name_space);
RUV_API ruv_err class_namespace_getclassnames(symbol *name_space, long *count, symbol ***names);

// Names and namespaces of classes.
RUV_API symbol *class_nameget(ruvclass *c);
RUV_API symbol *class_namespace(ruvclass *c);

// Method lookup.
RUV_API method class_method(ruvclass *c, symbol *selector);
RUV_API messlist *class_mess(ruvclass *c, symbol *selector);
RUV_API messlist *class_fastmess(ruvclass *c, symbol *selector);
RUV_API object *class_getmethod_object(ruvclass *c, symbol *selector);

// Extras.
RUV_API ruv_err class_extra_store(ruvclass *c, symbol *key, object *value);
RUV_API ruv_err class_extra_storeflags(ruvclass *c, symbol *key, object *value, long flags);
RUV_API void *class_extra_lookup(ruvclass *c, symbol *key);

// Sticky attributes and methods: `kind` is "sticky_attr" or "sticky_method"; a
// null name or "all" clears the whole table.
RUV_API ruv_err class_sticky(ruvclass *c, symbol *kind, symbol *name, object *value);
RUV_API ruv_err class_sticky_clear(ruvclass *c, symbol *kind, symbol *name);

// Adornments, keyed by the adornment object's class name.
RUV_API ruv_err class_addadornment(ruvclass *c, object *adornment);
RUV_API void *class_adornment_get(ruvclass *c, symbol *kind);

// Typed wrappers: entries that make a type-9 method reachable by message.
RUV_API ruv_err class_addtypedwrapper(ruvclass *c, method m, const char *name, ...);
RUV_API messlist *class_typedwrapper_get(ruvclass *c, symbol *selector);
RUV_API messlist *object_typedwrapper_get(object *x, symbol *selector);

// Attributes.
RUV_API object *class_attr_get(ruvclass *c, symbol *name);
// Adds "get" + name (type 8) for every attribute users can read, which reports the
// value through the object's "dumpout" method. -1 when the class has no attributes.
RUV_API ruv_err class_dumpout_wrap(ruvclass *c);

// Bundle file path ("filevolume").
RUV_API ruv_err class_setpath(ruvclass *c, short path);
RUV_API short class_getpath(ruvclass *c);
RUV_API long class_isexternal(ruvclass *c);
RUV_API long classname_isexternal(symbol *name);

// Extension-store offset of instances.
RUV_API long class_obexoffset_get(ruvclass *c);
RUV_API void class_obexoffset_set(ruvclass *c, long offset);

// Flag questions (a null class answers false and is not changed).
RUV_API long class_is_box(ruvclass *c);
RUV_API long class_is_ui(ruvclass *c);
RUV_API void class_set_ui(ruvclass *c, long on);
RUV_API long class_is_multitouch(ruvclass *c);
RUV_API void class_set_multitouch(ruvclass *c, long on);

// True when the class (of the object) has an "object_clone" method.
RUV_API long class_clonable(ruvclass *c);
RUV_API long object_clonable(object *x);

// Method objects.
RUV_API object *method_object_new(method m, const char *name, ...);
RUV_API object *method_object_new_messlist(messlist *entry);
RUV_API method method_object_getmethod(object *mo);
RUV_API void method_object_setmethod(object *mo, method m);
RUV_API symbol *method_object_getname(object *mo);
RUV_API void method_object_setname(object *mo, symbol *name);
RUV_API messlist *method_object_getmesslist(object *mo);
RUV_API void method_object_setmesslist(object *mo, messlist *entry);
RUV_API ruvclass *method_object_getclass(void);

// Kernel start-up (from obex_init): the class-namespace table (-1 when it cannot
// be made) and the method-object class.
ruv_err class_namespaces_init(void);
void method_object_initclass(void);

RUV_END_C
