// Attributes standing for shader parameters: each a float32 attribute of the host's own
// ("dynamicattr" 1) whose getter and setter go to the shader the host's compiler holds,
// with a set filter clamping to the parameter's limits.
#include <algorithm>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "tzl_gldynamicparam.h"

namespace {

// gensym gives one symbol for one text, so these can be compared by pointer, as the class name
// tests below do. They are made when names() is first called, not while the program loads.
struct Names {
    symbol *palias_to_pname = gensym("palias_to_pname");
    symbol *compiler = gensym("compiler");
    symbol *get_shader = gensym("get_shader");
    symbol *getparamval = gensym("getparamval");
    symbol *getparamdefault = gensym("getparamdefault");
    symbol *getname = gensym("getname");
    symbol *getsize = gensym("getsize");
    symbol *get_filterset = gensym("get_filterset");
    symbol *getproc = gensym("getproc");
    symbol *float32 = gensym("float32");
    symbol *attr_offset = gensym("attr_offset");
    symbol *attr_offset_array = gensym("attr_offset_array");
    symbol *dynamicattr = gensym("dynamicattr");
    symbol *shader_class = gensym("tzl_gl_shader");
};

Names &names()
{
    static Names n;
    return n;
}

using tzl_gl::as_method;

// The compiler's shader; a shader stands for itself (a pass's depth step).
tzl_gl_shader *shader_of_compiler(void *compiler)
{
    if (!compiler) return nullptr;
    if (tzl_object_classname(compiler) == names().shader_class) return static_cast<tzl_gl_shader *>(compiler);
    return static_cast<tzl_gl_shader *>(tzl_object_method(compiler, names().get_shader));
}

// What stands behind an attribute of the host: the parameter's name and its shader.
struct Behind {
    symbol *name = nullptr;
    void *compiler = nullptr;
    tzl_gl_shader *shader = nullptr;
};

// The getter, the setter, the clamps and the reset all start here. The host turns an alias such as
// "amount_1" into the parameter name its shader knows, "amount", and names the object that holds
// the shader. Any field can stay null, so callers test it or hand it to a function that accepts
// null.
Behind behind(void *host, symbol *alias)
{
    Behind b;
    if (!host || !alias) return b;
    b.name = static_cast<symbol *>(tzl_object_method(host, names().palias_to_pname, alias));
    b.compiler = tzl_object_method(host, names().compiler, alias);
    b.shader = shader_of_compiler(b.compiler);
    return b;
}

symbol *name_of(void *attr)
{
    return attr ? static_cast<symbol *>(object_method(attr, names().getname)) : nullptr;
}

// A null name is stopped here, because tzl_gl_dynamic_param_ask would send the query without an
// argument and so ask a different question.
atomarray *ask(tzl_gl_shader *shader, symbol *query, symbol *name)
{
    return name ? static_cast<atomarray *>(tzl_gl_dynamic_param_ask(shader, query, name)) : nullptr;
}

enum class Clamp { MinMax, Min, Max };

// The limits are read from the shader's parameter at each set, so new limit values take effect
// without a new attribute. The atoms are changed in place before the setter sees them.
long clamp_atoms(void *host, void *attr, long ac, atom *av, Clamp how)
{
    const Behind b = behind(host, name_of(attr));
    tzl_gl_shader_param *p = b.shader ? tzl_gl_shader_getshaderparam(b.shader, b.name) : nullptr;
    if (!p || !av) return 0;
    for (long i = 0; i < ac; ++i) {
        float v = (float)atom_getfloat(av + i);
        // There can be fewer limits than values: with a lower_count of 1, only the first of three
        // values is held to a minimum.
        const bool has_min = how != Clamp::Max && i < p->lower_count && p->lower_values;
        const bool has_max = how != Clamp::Min && i < p->upper_count && p->upper_values;
        // With limits 0 and 1, 1.5 becomes 1 and -2 becomes 0. The comparisons are negated so that
        // a NaN, for which both are false, also ends on a limit: the lower one if there is one,
        // else the upper.
        if (has_min && !(v > p->lower_values[i]))
            v = p->lower_values[i];
        else if (has_max && !(v < p->upper_values[i]))
            v = p->upper_values[i];
        atom_setfloat(av + i, v);
    }
    return 0;
}

// The filter chosen here is also the attribute's record of which limits it has: the two "uses"
// functions below recognise it by its address.
method filter_for(const tzl_gl_shader_param *p)
{
    if (p->has_lower && p->has_upper) return as_method(tzl_gl_dynamic_param_attr_filter_minmax);
    if (p->has_upper) return as_method(tzl_gl_dynamic_param_attr_filter_max);
    if (p->has_lower) return as_method(tzl_gl_dynamic_param_attr_filter_min);
    return nullptr;
}

method filter_of(void *host, symbol *alias)
{
    object *attr = host && alias ? object_attr_get_own(host, alias) : nullptr;
    auto *filter = attr ? static_cast<object *>(object_method(attr, names().get_filterset)) : nullptr;
    return filter ? reinterpret_cast<method>(object_method(filter, names().getproc)) : nullptr;
}

// Runs over the atoms of a alone: a shorter b counts as different, while further atoms in b are
// not looked at.
bool same_atoms(long n, const atom *a, long m, const atom *b)
{
    for (long i = 0; i < n; ++i)
        if (i >= m || atom_getfloat(a + i) != atom_getfloat(b + i)) return false;
    return true;
}

// hashtab_lookup gives nonzero when the name is missing. The array still belongs to the table, so
// callers must not free it, unlike the answers of ask.
atomarray *cached(void *table, symbol *name)
{
    void *value = nullptr;
    if (!table || hashtab_lookup(static_cast<hashtab *>(table), name, &value)) return nullptr;
    return static_cast<atomarray *>(value);
}

}  // namespace

extern "C" {

void *tzl_gl_dynamic_param_shader_of(void *compiler)
{
    return shader_of_compiler(compiler);
}

void *tzl_gl_dynamic_param_ask(void *shader, symbol *query, symbol *name)
{
    if (!shader) return nullptr;
    atom arg, rv;
    atom_setsym(&arg, name);
    // The answer starts as a null object, so a shader that sets nothing gives null rather than
    // whatever the atom held.
    atom_setobj(&rv, nullptr);
    tzl_object_method_typed(shader, query, name ? 1 : 0, name ? &arg : nullptr, &rv);
    return atom_gettype(&rv) == atomtype_obj ? atom_getobj(&rv) : nullptr;
}

// An answer array belongs to the asker, so it is freed here once its atoms are copied.
long tzl_gl_dynamic_param_answer_value(void *shader, symbol *name, long *ac, atom **av)
{
    if (!ac || !av || !name) return 0;
    atomarray *answer = ask(static_cast<tzl_gl_shader *>(shader), names().getparamval, name);
    if (!answer) return 0;
    long n = 0;
    atom *values = nullptr;
    atomarray_getatoms(answer, &n, &values);
    // Without a buffer from the caller one is allocated, and the caller then owns it. A failed
    // allocation sets the count to 0, so nothing is copied.
    if (!*av || *ac <= 0) {
        *av = n > 0 ? static_cast<atom *>(sysmem_newptr(n * (long)sizeof(atom))) : nullptr;
        *ac = *av ? n : 0;
    }
    // A caller's buffer is never overrun: room for 2 atoms and a parameter of 4 values gives the
    // first 2 and a count of 2.
    const long count = std::min(*ac, n);
    for (long i = 0; i < count; ++i) (*av)[i] = values[i];
    *ac = count;
    object_free(answer);
    return 0;
}

long tzl_gl_dynamic_param_value_count(void *shader, symbol *name)
{
    atomarray *answer = ask(static_cast<tzl_gl_shader *>(shader), names().getparamval, name);
    if (!answer) return 0;
    const long n = (long)atomarray_getsize(answer);
    object_free(answer);
    return n;
}

void tzl_gl_dynamic_param_addattr(void *host, symbol *alias, long count, tzl_gl_shader_param *param)
{
    if (!host || !alias || !param) return;
    const method get = as_method(tzl_gl_dynamic_param_getattr_attr),
                 set = as_method(tzl_gl_dynamic_param_setattr_attr);
    // Read and written from any thread while the main thread draws: deferred like every
    // user attribute.
    const long flags = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    // The offset is 0 because the values live in the shader: both accessors go there and use no
    // storage in the host.
    object *attr = count > 1
                       ? attr_offset_array_new(alias->name, names().float32, count, flags, get, set, 0, 0)
                       : attr_offset_new(alias->name, names().float32, flags, get, set, 0);
    if (!attr) return;
    if (method filter = filter_for(param)) attr_addfilterset_proc(attr, filter);
    // The host did not take the attribute, so it is still ours to free.
    if (tzl_object_addattr(host, attr)) {
        object_free(attr);
        return;
    }
    object_attr_addattr_parse(host, alias->name, names().dynamicattr->name, gensym("long"), 0, "1");
}

void tzl_gl_dynamic_param_deleteattr(void *host, symbol *alias)
{
    if (host && alias) tzl_object_deleteattr(host, alias);
}

long tzl_gl_dynamic_param_getattr_attr(void *host, void *attr, long *ac, atom **av)
{
    const Behind b = behind(host, name_of(attr));
    return tzl_gl_dynamic_param_answer_value(b.shader, b.name, ac, av);
}

long tzl_gl_dynamic_param_setattr_attr(void *host, void *attr, long ac, atom *av)
{
    symbol *alias = name_of(attr);
    const Behind b = behind(host, alias);
    if (!b.shader || !b.name) return 0;
    tzl_gl_shader_do_setparam(b.shader, b.name, ac, av);
    // Listeners are told the alias, the name the host's attribute goes by, not the shader's own
    // parameter name.
    tzl_object_notify(host, alias, nullptr);
    return 0;
}

long tzl_gl_dynamic_param_attr_filter_minmax(void *host, void *attr, long ac, atom *av)
{
    return clamp_atoms(host, attr, ac, av, Clamp::MinMax);
}

long tzl_gl_dynamic_param_attr_filter_min(void *host, void *attr, long ac, atom *av)
{
    return clamp_atoms(host, attr, ac, av, Clamp::Min);
}

long tzl_gl_dynamic_param_attr_filter_max(void *host, void *attr, long ac, atom *av)
{
    return clamp_atoms(host, attr, ac, av, Clamp::Max);
}

long tzl_gl_dynamic_param_param_getsize(void *compiler, symbol *name)
{
    // A parameter without a value still counts as 1, the size tzl_gl_dynamic_param_attr_getsize
    // gives a single attribute, so the two can be compared.
    const long n = tzl_gl_dynamic_param_value_count(shader_of_compiler(compiler), name);
    return n > 0 ? n : 1;
}

long tzl_gl_dynamic_param_attr_getsize(void *host, symbol *alias)
{
    object *attr = host && alias ? object_attr_get_own(host, alias) : nullptr;
    if (!attr) return 1;
    symbol *cls = object_classname(attr);
    if (cls == names().attr_offset_array) return (long)(intptr_t)object_method(attr, names().getsize);
    return 1;
}

long tzl_gl_dynamic_param_attr_uses_min(void *host, symbol *alias)
{
    const method f = filter_of(host, alias);
    return f == as_method(tzl_gl_dynamic_param_attr_filter_minmax) ||
           f == as_method(tzl_gl_dynamic_param_attr_filter_min);
}

long tzl_gl_dynamic_param_attr_uses_max(void *host, symbol *alias)
{
    const method f = filter_of(host, alias);
    return f == as_method(tzl_gl_dynamic_param_attr_filter_minmax) ||
           f == as_method(tzl_gl_dynamic_param_attr_filter_max);
}

// The host must already own the attribute. A missing one reads as size 1 without limits, which
// would pass for an unchanged single parameter, and nothing would be added.
void tzl_gl_dynamic_param_update_param(void *host, void *compiler, symbol *alias, tzl_gl_shader_param *param)
{
    if (!host || !alias || !param) return;
    symbol *name = static_cast<symbol *>(tzl_object_method(host, names().palias_to_pname, alias));
    if (!name) name = param->name;
    const long n = tzl_gl_dynamic_param_param_getsize(compiler, name);
    const long m = tzl_gl_dynamic_param_attr_getsize(host, alias);
    // Size and filter are fixed when an attribute is made, so a change in either needs a new one:
    // a parameter growing from 1 to 3 values, or gaining an upper limit, is deleted and added
    // again.
    if (n != m || tzl_gl_dynamic_param_attr_uses_max(host, alias) != (param->has_upper ? 1 : 0) ||
        tzl_gl_dynamic_param_attr_uses_min(host, alias) != (param->has_lower ? 1 : 0)) {
        tzl_gl_dynamic_param_deleteattr(host, alias);
        tzl_gl_dynamic_param_addattr(host, alias, n, param);
        return;
    }
    if (tzl_gl_shader *shader = shader_of_compiler(compiler)) {
        atomarray *def = cached(shader->cached_defaults, name), *value = cached(shader->cached_values, name);
        if (def && value) {
            long dn = 0, vn = 0;
            atom *da = nullptr, *va = nullptr;
            atomarray_getatoms(def, &dn, &da);
            atomarray_getatoms(value, &vn, &va);
            // The cached value is sent to the shader again only when it departs from the default.
            if (!same_atoms(dn, da, vn, va)) tzl_gl_shader_do_setparam(shader, name, vn, va);
        }
    }
    tzl_object_notify(host, alias, nullptr);
}

void tzl_gl_dynamic_param_reset_param(void *host, symbol *alias)
{
    const Behind b = behind(host, alias);
    atomarray *answer = ask(b.shader, names().getparamdefault, b.name);
    if (!answer) return;
    long n = 0;
    atom *values = nullptr;
    atomarray_getatoms(answer, &n, &values);
    // An empty default leaves the present value alone; the answer is freed either way.
    if (n >= 1) {
        float v[4];
        const long count = std::min(n, 4L);
        for (long i = 0; i < count; ++i) v[i] = (float)atom_getfloat(values + i);
        if (count == 1)
            tzl_attr_setfloat(host, b.name, v[0]);
        else
            tzl_attr_setfloat_array(host, b.name, count, v);
    }
    object_free(answer);
}

}  // extern "C"
