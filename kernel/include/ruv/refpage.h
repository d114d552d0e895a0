// The reference lookup: under which name an object is documented, what its reference
// page is called, whether a method belongs in documentation, the attribute names of a
// class, and the documentation information dictionary of a class (from the class
// information provider, none when nothing documents the class).
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

RUV_API void object_refpage_init(void);
RUV_API void object_refpage_free(void);
RUV_API void object_refpage_invalidate_cache(void);
RUV_API void object_refpage_setsourcepath(symbol *path);
RUV_API void object_refpage_setdestinationpath(symbol *path);
RUV_API void object_refpage_settestpath(symbol *path);
// Information dictionaries: new dictionaries the caller frees, or null.
RUV_API dictionary *object_refpage_get_class_info(ruvclass *c);
RUV_API dictionary *object_refpage_get_class_info_fromclassname(symbol *classname);
RUV_API dictionary *object_refpage_get_fallback_dictionary_item(object *x, symbol *section);
// The name an object is documented under; never null.
RUV_API symbol *object_refpage_objname2objname(symbol *name);
RUV_API symbol *object_refpage_objname2objname_impl(symbol *name, object *x);
// The object's own reference-page name into buffer (untouched when it has none).
RUV_API void object_getrefpagefilename(object *x, char *buffer);
RUV_API void object_getrefpagefilename_ext(object *x, symbol *name_space, char *buffer);
RUV_API void object_gethelpfilename(object *x, char *buffer);
RUV_API symbol *object_gethelpfiletab(void);
// The names of the class's own attributes (a new array freed with sysmem_freeptr);
// untouched for a class without attributes. Answers 0.
RUV_API long class_attr_getnames(ruvclass *c, long *count, symbol ***names);
RUV_API long object_refpage_method_is_groupreference(object *x, object *m);
// Flags: 0x200 documents methods of the multichannel wrapper, 0x400 snapshot methods.
RUV_API long object_refpage_method_is_undocumented(object *x, object *m, long flags);

RUV_END_C
