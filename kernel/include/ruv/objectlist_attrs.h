// What the inspector asks of one attribute across all the objects of a list, and the
// few changes it makes to all of them at once.
#pragma once

#include "ruv/core.h"
#include "ruv/objectlist.h"

RUV_BEGIN_C

// 1 when the list is not empty and every object marks the attribute "basic".
RUV_API long objectlist_attr_allbasic(objectlist *x, symbol *name);
// 1 when the list is not empty and every object marks it a box attribute.
RUV_API long objectlist_attr_alljboxattr(objectlist *x, symbol *name);
// 1 when the list is not empty and every object saves it.
RUV_API long objectlist_attr_allsaveable(objectlist *x, symbol *name);
RUV_API long objectlist_attr_anyfrozen(objectlist *x, symbol *name);
// 1 when an object has it frozen with a kept value other than its current one.
RUV_API long objectlist_attr_anyfrozen_deviating(objectlist *x, symbol *name);
// 1 when an object's attribute has a default and a value other than it.
RUV_API long objectlist_attr_hasnameddefault_deviating(objectlist *x, symbol *name);
// Freezes (state 1) or unfreezes the attribute in every object.
RUV_API void objectlist_freeze(objectlist *x, symbol *name, long state);
// Sends every object "setunitsym" with the name and the units.
RUV_API void objectlist_attr_setunits(objectlist *x, symbol *name, symbol *units);
// The first object's "enumenabled" of the attribute in a new array (sysmem_freeptr);
// count 0 and no array without one.
RUV_API void objectlist_attr_getenumenabled(objectlist *x, symbol *name, long *count, atom **atoms);

RUV_END_C
