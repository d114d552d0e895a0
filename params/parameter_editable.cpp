// Which attributes of a parameter the parameters window lets the user edit: none of
// an orphan, only the names and order of a read-only parameter, the type only where
// the class lets it change, what the owner's value attribute hides or disables, and
// the few attributes a Blob or File parameter has; and the order the hub lists
// parameters in.
#include <algorithm>
#include <cstring>

#include "params/param_internal.h"
#include "ruv/attr.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace params;

namespace {

bool one_of(symbol *name, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(), [name](const char *n) { return A(n) == name; });
}

// Whether the attribute's current value begins with an object atom (a dictionary).
bool holds_object(ParamObject *p, symbol *name)
{
    long n = 0;
    atom *av = nullptr;
    const bool object = object_attr_getvalueof(p, name, &n, &av) == RUV_ERR_NONE && n > 0 && av &&
                        atom_gettype(av) == atomtype_obj;
    if (av) sysmem_freeptr(av);
    return object;
}

// Whether the owner's value attribute hides or disables the attribute of that name.
bool hidden_by_owner(ParamObject *p, symbol *name)
{
    object *va = valueattr_of(p);
    if (!va || !object_attr_get(va, name)) return false;
    if (object_attr_attr_getlong(va, name, gensym("invisible"))) return true;
    if (object_attr_attr_get(va, name, gensym("inspector")) &&
        !object_attr_attr_getlong(va, name, gensym("inspector")))
        return true;
    return object_attr_getdisabled(va, name) != 0;
}

}  // namespace

long param_object_display_enabled(object *param, symbol *name)
{
    if (!param || !name || !is_param(param)) return 0;
    auto *p = reinterpret_cast<ParamObject *>(param);
    if (p->bogus != 0) return 0;
    if (p->readonly && !one_of(name, {"parameter_longname", "parameter_shortname", "parameter_order"}))
        return 0;
    if (name == A("parameter_mapping_index")) return 0;
    if (name == A("parameter_type")) return p->type_enable != 0 && p->type_enable != 3;
    if (hidden_by_owner(p, name)) return 0;
    if (is_number(p)) return 1;
    if (p->type == PARAM_TYPE_FILE) {
        if (!one_of(name, {"parameter_longname", "parameter_order", "parameter_linknames", "parameter_maxval",
                           "parameter_initial_enable", "parameter_initial"}))
            return 0;
    } else if (!one_of(name, {"parameter_shortname", "parameter_longname", "parameter_order",
                              "parameter_linknames", "parameter_maxval", "parameter_invisible",
                              "parameter_initial_enable", "parameter_initial", "parameter_path"})) {
        return 0;
    }
    if (one_of(name, {"parameter_initial", "parameter_maxval"}) && holds_object(p, name)) return 0;
    return 1;
}

long param_hub_param_sort_byorder(object *a, object *b)
{
    if (!a || !b) return 0;
    auto *x = reinterpret_cast<ParamObject *>(a), *y = reinterpret_cast<ParamObject *>(b);
    if (x->order != y->order) return x->order < y->order ? -1 : 1;
    // strcmp compares the bytes as unsigned values, a prefix first.
    const int c = std::strcmp(x->longname ? x->longname->name : "", y->longname ? y->longname->name : "");
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}
