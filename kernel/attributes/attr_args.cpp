// Attribute settings from outside the attribute objects: "@" settings in creation
// arguments, dictionaries of attribute values (the saved form of a box) applied to
// and checked against an object, the changed flags, and the test of a changed
// value against the factory defaults of "transform-defaults.json".
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "kernel/attributes/style_hooks.h"
#include "kernel/containers/dictionary_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

StyleHooks &style_hooks()
{
    static constinit StyleHooks hooks{};
    return hooks;
}

namespace {

bool is_setting(const atom &a)
{
    return a.type == atomtype_sym && a.value.v_sym && a.value.v_sym->name && a.value.v_sym->name[0] == '@';
}

// One "@" setting: the attribute name and its values inside the argument list.
struct Setting {
    symbol *name;
    long first;  // index of the first value
    long count;
};

// The settings of an argument list in order. A final "@" symbol with nothing after
// it is no setting; one followed directly by another has no values.
std::vector<Setting> settings_of(long count, atom *values)
{
    std::vector<Setting> out;
    if (!values || count <= 0) return out;
    for (long i = 0; i < count; ++i) {
        if (!is_setting(values[i])) continue;
        if (i == count - 1) break;
        long end = i + 1;
        while (end < count && !is_setting(values[end])) ++end;
        out.push_back({gensym(values[i].value.v_sym->name + 1), i + 1, end - i - 1});
        i = end - 1;
    }
    return out;
}

const char *class_name_of(void *x)
{
    symbol *s = object_isnogood(x) ? nullptr : object_classname(x);
    return s && s->name ? s->name : "";
}

struct Keys {
    symbol *style = gensym("style");
    symbol *parameter_enable = gensym("parameter_enable");
    symbol *patcher = gensym("#P");
    symbol *atomarray = gensym("atomarray");
    symbol *frozen = gensym("frozen");
    symbol *uniqueid = gensym("##uniqueid##");
    symbol *empty = gensym("");
};

const Keys &keys()
{
    static const Keys k;
    return k;
}

// The attribute x has under name when it may be set from a dictionary.
object *dictionary_settable(void *x, symbol *name)
{
    object *a = object_attr_get(x, name);
    if (!a || (attr_getflags(a) & ATTR_FLAG_NODICTIONARY)) return nullptr;
    return a;
}

// The symbol of a string object's text.
symbol *string_symbol(void *s)
{
    const char *text = string_getptr(static_cast<string *>(s));
    return gensym(text ? text : "");
}

// A dictionary value converted to the atoms an attribute setter takes. Nothing in
// the dictionary changes: string objects are read, not replaced.
std::vector<atom> setter_atoms(void *x, symbol *name, const atom &value)
{
    std::vector<atom> out;
    if (value.type == atomtype_obj && atomisstring(&value)) {
        atom a;
        atom_setsym(&a, string_symbol(value.value.v_obj));
        out.push_back(a);
    } else if (value.type == atomtype_sym && !value.value.v_sym) {
        atom a;
        atom_setsym(&a, keys().empty);
        out.push_back(a);
    } else if (value.type == atomtype_obj && atomisatomarray(&value) &&
               !object_attr_attr_getlong(x, name, keys().atomarray)) {
        auto *array = static_cast<atomarray *>(value.value.v_obj);
        for (int64_t i = 0; i < array->ac; ++i) {
            atom a = array->av[i];
            if (a.type == atomtype_obj && atomisstring(&a)) atom_setsym(&a, string_symbol(a.value.v_obj));
            out.push_back(a);
        }
    } else {
        out.push_back(value);
    }
    return out;
}

void apply_entry(void *x, symbol *key, const atom &value)
{
    std::vector<atom> atoms = setter_atoms(x, key, value);
    object_attr_setvalueof(x, key, static_cast<long>(atoms.size()), atoms.data());
}

// The entries of a dictionary in order, read without converting anything.
std::vector<std::pair<symbol *, atom>> entries_of(dictionary *d)
{
    std::vector<std::pair<symbol *, atom>> out;
    dictionary_read_entries(
        d,
        [](dictionary_entry *e, void *arg) -> long {
            static_cast<std::vector<std::pair<symbol *, atom>> *>(arg)->emplace_back(e->key, e->value);
            return 0;
        },
        &out);
    return out;
}

}  // namespace

// ---- creation arguments ------------------------------------------------------------

long attr_args_offset(short count, atom *values)
{
    if (!values || count <= 0) return count;
    for (long i = 0; i < count; ++i)
        if (is_setting(values[i])) return i;
    return count;
}

void attr_args_process(void *x, short count, atom *values)
{
    if (object_isnogood(x)) return;
    for (const Setting &s : settings_of(count, values)) {
        if (object_attr_usercanset(x, s.name))
            object_method(x, s.name, s.count, values + s.first);
        else
            error("%s: \"%s\" is not a valid attribute argument", class_name_of(x), s.name->name);
    }
}

void attr_args_dictionary(dictionary *d, short count, atom *values)
{
    if (!d) return;
    for (const Setting &s : settings_of(count, values)) {
        if (s.count >= 2)
            dictionary_appendatoms(d, s.name, s.count, values + s.first);
        else if (s.count == 1)
            dictionary_appendatom(d, s.name, values + s.first);
    }
}

// ---- dictionaries --------------------------------------------------------------------

void attr_dictionary_process(void *x, dictionary *d)
{
    if (object_isnogood(x) || !d) return;
    const Keys &k = keys();
    const auto entries = entries_of(d);
    auto find = [&](symbol *key) -> const atom * {
        for (const auto &e : entries)
            if (e.first == key) return &e.second;
        return nullptr;
    };
    // The style comes first, so that every other value can override what it brings.
    if (style_hooks().process) style_hooks().process(static_cast<object *>(x), d);
    for (const auto &[key, value] : entries) {
        if (key == k.style || key == k.parameter_enable || key == k.patcher) continue;
        if (!dictionary_settable(x, key)) continue;
        apply_entry(x, key, value);
    }
    if (const atom *enable = find(k.parameter_enable); enable && object_attr_get(x, k.parameter_enable))
        apply_entry(x, k.parameter_enable, *enable);
    object_attr_cleanall(x);
}

void attr_dictionary_check(void *x, dictionary *d)
{
    if (object_isnogood(x) || !d) return;
    for (const auto &e : entries_of(d)) {
        if (e.first == keys().patcher) continue;
        if (!dictionary_settable(x, e.first))
            object_error(static_cast<object *>(x), "invalid attribute %s", e.first->name);
    }
}

void object_attr_cleanall(void *x)
{
    if (object_isnogood(x)) return;
    long count = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &count, &names);
    for (long i = 0; i < count; ++i) {
        object *a = object_attr_get(x, names[i]);
        if (a) attr_setflags(a, attr_getflags(a) & ~static_cast<long>(ATTR_FLAG_CHANGED));
    }
    if (names) sysmem_freeptr(names);
}

// ---- changed state ------------------------------------------------------------------

namespace {

// The factory defaults, read once on first use; null when the file is not found.
dictionary *factory_defaults()
{
    static dictionary *defaults = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        char found[MAX_PATH_CHARS] = {};
        short path = 0;
        if (locateanyfile("transform-defaults.json", found, &path) != 0) return;
        dictionary *d = nullptr;
        if (dictionary_read(found, path, &d) == 0) defaults = d;
    });
    return defaults;
}

}  // namespace

long atom_isdirty(atom *current, atom *def)
{
    if (!current || !def) return current != def;
    atom d = *def;
    if (d.type == atomtype_obj && atomisstring(&d)) atom_setsym(&d, string_symbol(d.value.v_obj));
    if (d.type == atomtype_float) return std::fabs(atom_getfloat(current) - d.value.v_float) > 1e-7 ? 1 : 0;
    if (d.type == atomtype_sym && d.value.v_sym == keys().uniqueid)
        return current->type == atomtype_sym && symbol_is_unique(current->value.v_sym) ? 0 : 1;
    return atom_equal(current, &d) ? 0 : 1;
}

long object_attr_getdirty(void *x, symbol *name)
{
    if (object_isnogood(x) || !name) return 0;
    object *a = object_attr_get(x, name);
    if (!a || !(attr_getflags(a) & ATTR_FLAG_CHANGED)) return 0;
    long count = 0;
    atom *values = nullptr;
    object_attr_getvalueof(x, name, &count, &values);
    struct Free {
        atom *p;
        ~Free()
        {
            if (p) sysmem_freeptr(p);
        }
    } guard{values};
    if (count <= 0 || !values) return 0;
    if (object_attr_attr_getlong(x, name, keys().frozen)) return 1;

    dictionary *defaults = factory_defaults();
    object *perclass = nullptr;
    if (!defaults || dictionary_getdictionary(defaults, object_classname(x), &perclass) != RUV_ERR_NONE)
        return 1;
    long dcount = 0;
    atom *dvalues = nullptr;
    if (dictionary_getatoms(reinterpret_cast<dictionary *>(perclass), name, &dcount, &dvalues) !=
        RUV_ERR_NONE)
        return 1;
    if (dcount <= 0 || !dvalues || dcount != count) return 1;
    for (long i = 0; i < count; ++i)
        if (atom_isdirty(values + i, dvalues + i)) return 1;
    return 0;
}
