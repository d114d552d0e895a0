// One attribute across the objects of a list: the inspector's "all" and "any" questions
// and the changes it makes to every object at once.
#include "ruv/objectlist_attrs.h"

#include "ruv/attr.h"
#include "ruv/attr_queries.h"
#include "ruv/defaults.h"
#include "ruv/dispatch.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Puts one question or change about a named attribute to the objects of a list. The yes-or-no
// questions go through all_of and any_of, which stop at the first object that settles the answer,
// while the changes loop over the list directly. A null or empty list is accepted throughout,
// since its count is 0. The enum question differs in asking the first object alone.
template <typename F>
long all_of(objectlist *x, F &&pred)
{
    const long n = objectlist_count(x);
    // An empty list answers no, where objectlist_allhavestyle answers yes.
    if (n <= 0) return 0;
    object **o = objectlist_objects(x);
    for (long i = 0; i < n; ++i)
        if (!pred(o[i])) return 0;
    return 1;
}

template <typename F>
long any_of(objectlist *x, F &&pred)
{
    const long n = objectlist_count(x);
    object **o = objectlist_objects(x);
    for (long i = 0; i < n; ++i)
        if (pred(o[i])) return 1;
    return 0;
}

}  // namespace

long objectlist_attr_allbasic(objectlist *x, symbol *name)
{
    return all_of(x, [name](object *o) {
        // The attribute must be on the object before its own "basic" attribute is asked for.
        return object_attr_get(o, name) && object_attr_attr_getlong(o, name, gensym("basic")) != 0;
    });
}

long objectlist_attr_alljboxattr(objectlist *x, symbol *name)
{
    return all_of(x, [name](object *o) { return object_attr_jboxattr(o, name) != 0; });
}

long objectlist_attr_allsaveable(objectlist *x, symbol *name)
{
    return all_of(x, [name](object *o) { return object_attr_saveable(o, name) != 0; });
}

long objectlist_attr_anyfrozen(objectlist *x, symbol *name)
{
    return any_of(x, [name](object *o) { return object_attr_frozen(o, name) != 0; });
}

long objectlist_attr_anyfrozen_deviating(objectlist *x, symbol *name)
{
    // The comparison is made only where the attribute is frozen, and a zero from it counts as
    // deviating.
    return any_of(x,
                  [name](object *o) { return object_attr_frozen(o, name) && !frozen_comparevalue(o, name); });
}

long objectlist_attr_hasnameddefault_deviating(objectlist *x, symbol *name)
{
    return any_of(
        x, [name](object *o) { return object_attr_hasdefault(o, name) && !defaults_comparevalue(o, name); });
}

void objectlist_freeze(objectlist *x, symbol *name, long state)
{
    const long n = objectlist_count(x);
    object **o = objectlist_objects(x);
    // Any non-zero state is passed on as exactly 1.
    for (long i = 0; i < n; ++i) object_attr_freeze(o[i], name, state ? 1 : 0);
}

void objectlist_attr_setunits(objectlist *x, symbol *name, symbol *units)
{
    const long n = objectlist_count(x);
    object **o = objectlist_objects(x);
    for (long i = 0; i < n; ++i) object_method(o[i], gensym("setunitsym"), name, units);
}

void objectlist_attr_getenumenabled(objectlist *x, symbol *name, long *count, atom **atoms)
{
    if (count) *count = 0;
    if (atoms) *atoms = nullptr;
    object *first = objectlist_getfirst(x);
    if (!first || !count || !atoms || !object_attr_get(first, name)) return;
    // A failed call or an empty answer ends as 0 and null, and atoms it may have handed out are
    // freed here. Otherwise the caller frees them.
    if (object_attr_attr_getvalueof(first, name, gensym("enumenabled"), count, atoms) != RUV_ERR_NONE ||
        *count <= 0) {
        if (*atoms) sysmem_freeptr(*atoms);
        *atoms = nullptr;
        *count = 0;
    }
}
