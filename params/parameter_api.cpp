// Queries about parameters for code outside the parameter objects (mappings, the
// canvas, the mappings window): by long name through the hub of a patcher, or by box
// through the box's object. Only mapping-capable parameters count: a number type
// whose parameter mode is on.
#include "params/param_internal.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace params {

namespace {

// The test is made afresh on each query, so a parameter whose bogus field changes drops out of, or
// returns to, the answers at once, without any list being rebuilt.
bool mapping_capable(ParamObject *p)
{
    return is_param(O(p)) && is_number(p) && p->bogus == 0;
}

// The first mapping-capable parameter of the current list with that long name.
ParamObject *named(Hub *h, symbol *name)
{
    HubSet *s = h->sets->current();
    if (!s || !name) return nullptr;
    // Long names are unique among the parameters that count, so the one the main
    // thread's name table holds is the first of the list when it still has the name.
    if (systhread_ismainthread()) {
        // Other threads skip the table and go straight to the walk below. A table entry that has
        // been renamed or no longer counts is passed over, and the walk then decides.
        auto known = s->byname.find(name);
        if (known != s->byname.end()) {
            ParamObject *q = known->second;
            if (mapping_capable(q) && q->longname == name) return q;
        }
    }
    for (ParamObject *p : s->list)
        if (p->longname == name && mapping_capable(p)) return p;
    return nullptr;
}

long api_getparamcount(Hub *h)
{
    HubSet *s = h->sets->current();
    long n = 0;
    if (s)
        for (ParamObject *p : s->list)
            if (mapping_capable(p)) ++n;
    return n;
}

// Names come in list order and pass the same filter as api_getparamcount. Null means there is no
// current list or no memory; a list in which nothing counts gives an empty array instead.
atomarray *api_getparamnames(Hub *h)
{
    HubSet *s = h->sets->current();
    if (!s) return nullptr;
    atomarray *out = atomarray_new(0, nullptr);
    if (!out) return nullptr;
    for (ParamObject *p : s->list)
        if (mapping_capable(p)) {
            atom a;
            atom_setsym(&a, p->longname);
            atomarray_appendatom(out, &a);
        }
    return out;
}

long api_verify_paramname(Hub *h, symbol *name)
{
    return named(h, name) ? 1 : 0;
}

object *api_box_fromparamname(Hub *h, symbol *name)
{
    ParamObject *p = named(h, name);
    if (!p || !p->owner) return nullptr;
    object *box = nullptr;
    // The owner's box is preferred. An owner with nothing stored under that key is returned
    // itself, so a found parameter with an owner never gives null.
    if (object_obex_lookup(p->owner, syms().pB, &box) == RUV_ERR_NONE && box) return box;
    return p->owner;
}

long api_getinfo(Hub *h, symbol *name, parameter_info *info)
{
    ParamObject *p = named(h, name);
    if (!p) return -1;
    if (info) {
        info->owner = p->owner;
        info->longname = p->longname;
        info->shortname = p->shortname;
        info->type = p->type;
        info->min = lo_of(p);
        info->max = hi_of(p);
    }
    return 0;
}

object *hub_of_patcher(object *patcher)
{
    // Every value set or read by name asks for the hub.
    static symbol *const gethub = gensym("gethub");
    // The patcher is asked only if it has a gethub method, and the answer still has to pass
    // is_hub, because callers cast the result to Hub without a further look.
    if (!patcher || object_isnogood(patcher) || !zgetfn(patcher, gethub)) return nullptr;
    auto *hub = static_cast<object *>(object_method(patcher, gethub));
    return is_hub(hub) ? hub : nullptr;
}

}  // namespace

// These names must match the strings passed to gensym in the functions below, which reach the hub
// by message. The arguments travel untyped, so each signature must also agree with its call.
void hub_api_addmethods(ruvclass *c)
{
    class_addmethod(c, as_method(api_getparamcount), "api_getparamcount", atomtype_cant, 0);
    class_addmethod(c, as_method(api_getparamnames), "api_getparamnames", atomtype_cant, 0);
    class_addmethod(c, as_method(api_verify_paramname), "api_verify_paramname", atomtype_cant, 0);
    class_addmethod(c, as_method(api_box_fromparamname), "api_box_fromparamname", atomtype_cant, 0);
    class_addmethod(c, as_method(api_getinfo), "api_getinfo", atomtype_cant, 0);
}

}  // namespace params

using namespace params;

long parameter_api_verify_paramname(object *patcher, symbol *name)
{
    object *hub = hub_of_patcher(patcher);
    return hub ? reinterpret_cast<long>(object_method(hub, gensym("api_verify_paramname"), name)) : 0;
}

object *parameter_api_box_fromparamname(object *patcher, symbol *name)
{
    object *hub = hub_of_patcher(patcher);
    return hub ? static_cast<object *>(object_method(hub, gensym("api_box_fromparamname"), name)) : nullptr;
}

long parameter_api_getinfo(object *patcher, symbol *name, parameter_info *info)
{
    // The hub's own "api_getinfo", called directly: every value set or read by name
    // comes here.
    object *hub = hub_of_patcher(patcher);
    return hub ? api_getinfo(reinterpret_cast<Hub *>(hub), name, info) : -1;
}

// Lets a caller look the hub up once and hand it to api_setvalue_through for many values, which
// saves the lookup from the patcher each time.
object *params::api_hub_of(object *patcher)
{
    return hub_of_patcher(patcher);
}

long params::api_setvalue_through(object *hub, object *patcher, symbol *name, long count, atom *atoms)
{
    // A hub that is missing, dead or not a hub sends the call down the slower way through the
    // patcher, so a stale hub costs time but does not lose the value.
    if (!hub || object_isnogood(hub) || !is_hub(hub))
        return parameter_api_setvalue(patcher, name, count, atoms);
    // The parameter the hub holds under the name is its owner's.
    ParamObject *p = named(reinterpret_cast<Hub *>(hub), name);
    // Only the first atom is used, whatever the count. An unknown name, a parameter without an
    // owner or an empty list changes nothing and gives -1.
    if (!p || !p->owner || count < 1 || !atoms) return -1;
    double value = atom_getfloat(atoms);
    params::value_set_of(p, p->owner, PARAM_VALUE_SET_REAL, nullptr, &value, 0, false);
    return 0;
}

long parameter_api_setvalue(object *patcher, symbol *name, long count, atom *atoms)
{
    // Cleared first, so the owner reads as null unless the lookup fills it in.
    parameter_info info{};
    if (parameter_api_getinfo(patcher, name, &info) != 0 || !info.owner || count < 1 || !atoms) return -1;
    double value = atom_getfloat(atoms);
    params::value_set(info.owner, PARAM_VALUE_SET_REAL, nullptr, &value, 0, false);
    return 0;
}

long parameter_api_getvalue_impl(object *patcher, symbol *name, long *count, atom **atoms, long normalised)
{
    parameter_info info{};
    if (!count || !atoms || parameter_api_getinfo(patcher, name, &info) != 0 || !info.owner) return -1;
    double distance = 0, value = 0;
    // One query yields both readings, the normalised distance and the real value; the flag below
    // picks one. It runs before the allocation, so a failed query leaves the caller's count and
    // atoms as they were.
    if (object_parameter_value_set(info.owner, PARAM_VALUE_QUERY, &distance, &value, 0) != 0) return -1;
    char alloc = 0;
    if (atom_alloc_array(1, count, atoms, &alloc) != RUV_ERR_NONE || !*atoms) return -1;
    atom_setfloat(*atoms, normalised ? distance : value);
    return 0;
}

long parameter_api_getvalue(object *patcher, symbol *name, long *count, atom **atoms)
{
    return parameter_api_getvalue_impl(patcher, name, count, atoms, 0);
}

long parameter_api_getnormalizedvalue(object *patcher, symbol *name, long *count, atom **atoms)
{
    return parameter_api_getvalue_impl(patcher, name, count, atoms, 1);
}

// The box itself is tried first, then the object inside it, so either may carry the parameter. The
// asker is only tested for null.
object *parameter_api_getparameter(object *asker, object *box)
{
    if (!asker || !box || object_isnogood(box)) return nullptr;
    object *p = object_parameter_getparameter(box);
    if (!p)
        if (object *inner = jbox_get_object(box)) p = object_parameter_getparameter(inner);
    return p && mapping_capable(P(p)) ? p : nullptr;
}

long parameter_api_objectisparameter(object *asker, object *box)
{
    return parameter_api_getparameter(asker, box) ? 1 : 0;
}

long parameter_api_objectismappable(object *asker, object *box, long include_range)
{
    object *o = box && !object_isnogood(box) ? jbox_get_object(box) : nullptr;
    // Starts at 1, so an object without this entry counts as mappable. Only an explicit 0 refuses,
    // and it does so before the parameter test.
    atom_long mappable = 1;
    if (o && object_obex_lookuplong(o, syms().parameter_mappable, &mappable) == RUV_ERR_NONE && mappable == 0)
        return 0;
    if (parameter_api_getparameter(asker, box)) return 1;
    if (!include_range || !o) return 0;
    // An object that is no parameter is accepted for its range only if it has the enable switch,
    // the switch is off and it has a minimum and maximum. Without the switch, or with it on, the
    // answer is 0.
    if (!object_attr_get(o, syms().parameter_enable) || object_attr_getlong(o, syms().parameter_enable))
        return 0;
    return object_attr_getlong(o, syms().parameter_hasminmax) ? 1 : 0;
}

// Gives 3 for a parameter whose enable switch is visible, 1 for a parameter with a hidden switch
// or none, 2 for an object that is no parameter but has the switch and a range, and 0 for the
// rest.
long parameter_api_getparameterenablestate(object *asker, object *box)
{
    object *o = box && !object_isnogood(box) ? jbox_get_object(box) : nullptr;
    if (!o) return 0;
    const bool switchable = object_attr_get(o, syms().parameter_enable) != nullptr;
    if (parameter_api_getparameter(asker, box)) {
        const bool hidden =
            switchable && object_attr_attr_getlong(o, syms().parameter_enable, syms().invisible);
        return switchable && !hidden ? 3 : 1;
    }
    return switchable && object_attr_getlong(o, syms().parameter_hasminmax) ? 2 : 0;
}

symbol *parameter_api_getparamname(object *asker, object *box)
{
    object *p = parameter_api_getparameter(asker, box);
    return p ? P(p)->longname : nullptr;
}
