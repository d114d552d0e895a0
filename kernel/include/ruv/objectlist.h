// Object lists: an ordered set of objects (boxes, cords, patchers, the objects in
// boxes) that the editor acts on together, above all the inspector's inspectees, with
// set comparisons, class questions, the attributes they share and fan-out operations.
#pragma once

#include "ruv/core.h"
#include "ruv/jpatchercontroller.h"

RUV_BEGIN_C

typedef struct _objectlist objectlist;

// count entries copied from objects, or left unset for the caller when objects is null.
RUV_API objectlist *objectlist_new(long count, object **objects);
// From object atoms, or with asintegers from integer atoms holding object addresses.
RUV_API objectlist *objectlist_new_fromatoms(long count, atom *atoms, long asintegers);
RUV_API void objectlist_free(objectlist *x);
// The objects, each an entry of the list (count 0 and no array for an absent list).
RUV_API object **objectlist_objects(objectlist *x);
// A new array of object atoms (sysmem_freeptr).
RUV_API void objectlist_toatoms(objectlist *x, long *count, atom **atoms);
RUV_API long objectlist_count(objectlist *x);
RUV_API object *objectlist_getfirst(objectlist *x);
RUV_API long objectlist_same(objectlist *a, objectlist *b);
RUV_API long objectlist_contains(objectlist *x, object *o);
// Exactly count entries, and every given object among them (order ignored).
RUV_API long objectlist_matchlist(objectlist *x, long count, object **objects);
RUV_API long objectlist_atom_sameobjects(objectlist *x, long count, atom *atoms);
RUV_API long objectlist_sameclass(objectlist *x);
RUV_API symbol *objectlist_classname(objectlist *x);
// A new list of the boxes' inner objects, in order.
RUV_API objectlist *objectlist_fromboxobjectlist(objectlist *boxes);
// New arrays of attribute names (sysmem_freeptr); count 0 and no array when none.
RUV_API void objectlist_getcommonboxattributes(objectlist *x, long *count, symbol ***names);
RUV_API void objectlist_getcommonobjattributes(objectlist *x, long *count, symbol ***names);
RUV_API void objectlist_attach(objectlist *x, object *client);
RUV_API void objectlist_detach(objectlist *x, object *client);
RUV_API void objectlist_attr_setvalueof(objectlist *x, symbol *name, long count, atom *atoms);
RUV_API void objectlist_setattr(objectlist *x, symbol *name, jpatchercontroller *c, long count, atom *atoms);
RUV_API void objectlist_setinherited(objectlist *x, symbol *name, jpatchercontroller *c, long flag);
// The attribute made for the first object.
RUV_API object *objectlist_addattr(objectlist *x, symbol *name, symbol *type, long flags, long count,
                                   atom *atoms);
RUV_API void objectlist_deleteattr(objectlist *x, symbol *name);
// Takes out the last occurrence of the object.
RUV_API void objectlist_remove(objectlist *x, object *o);
RUV_API void objectlist_show(objectlist *x);
RUV_API void objectlist_notify(objectlist *x, symbol *message, void *data);
RUV_API void objectlist_redraw(objectlist *x);
RUV_API long objectlist_allhavestyle(objectlist *x);
RUV_API long objectlist_anyhasstyle(objectlist *x);

RUV_END_C
