// Dictionaries and attributes: attribute values stored in and set from
// dictionaries, the defaults a new object takes from its class's prototype, the
// paste of one attribute value onto another object, dictionaries made from
// attribute text or box text, and boxes made from such descriptions.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/attributes/attr_deferred.h"
#include "kernel/containers/dictionary_internal.h"
#include "kernel/containers/hashtab_internal.h"
#include "kernel/objects/answers.h"
#include "kernel/objects/typedcall_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defaults.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

struct Keys {
    symbol *patcher = gensym("#P");
    symbol *getoverriddenprototype = gensym("getoverriddenprototype");
    symbol *attr_offset_array = gensym("attr_offset_array");
    symbol *style = gensym("style");
    symbol *onoff = gensym("onoff");
    symbol *rgba = gensym("rgba");
    symbol *box = gensym("box");
};

const Keys &keys()
{
    static const Keys k;
    return k;
}

using ruv_typedcall::Built;

// The patcher being built, when one is bound to "#P".
object *patcher_being_built()
{
    auto *p = static_cast<object *>(keys().patcher->thing);
    return p && !object_isnogood(p) ? p : nullptr;
}

dictionary *as_dictionary(void *p)
{
    atom a;
    atom_setobj(&a, p);
    return p && !object_isnogood(p) && atomisdictionary(&a) ? static_cast<dictionary *>(p) : nullptr;
}

// The prototype the patcher being built gives new objects of the class in place of
// the class's own, or null. Few patchers answer the question, and every new object
// would ask it.
dictionary *overridden_prototype(ruvclass *c)
{
    object *patcher = patcher_being_built();
    if (!patcher || object_known_silent(patcher, keys().getoverriddenprototype)) return nullptr;
    return as_dictionary(object_method(patcher, keys().getoverriddenprototype, c));
}

const char *class_name_or_null(void *o)
{
    if (!o) return "<NULL>";
    symbol *s = object_isnogood(o) ? nullptr : object_classname(o);
    return s && s->name ? s->name : "<NULL>";
}

}  // namespace

// ---- attribute values in dictionaries ------------------------------------------------

ruv_err dictionary_appendattribute_frozen(dictionary *d, symbol *key, symbol *attrname, void *obj,
                                          long frozen)
{
    if (!d || !key || !attrname || object_isnogood(obj)) return RUV_ERR_GENERIC;
    object *attribute = object_attr_get(obj, attrname);
    if (!attribute) return RUV_ERR_GENERIC;
    Built b;
    const ruv_err r = frozen ? object_attr_getvalueof_frozen(obj, attrname, 0, &b.count, &b.values)
                             : object_attr_getvalueof(obj, attrname, &b.count, &b.values);
    if (r != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    if (b.count <= 0 || !b.values) return RUV_ERR_NONE;
    if (b.count > 1 || object_classname(attribute) == keys().attr_offset_array)
        return dictionary_appendatoms_flags(d, key, b.count, b.values, DICTIONARY_CLONE);
    return dictionary_appendatom_flags(d, key, b.values, DICTIONARY_CLONE);
}

ruv_err dictionary_appendattribute(dictionary *d, symbol *key, symbol *attrname, void *obj)
{
    return dictionary_appendattribute_frozen(d, key, attrname, obj, 0);
}

ruv_err dictionary_getattribute(dictionary *d, symbol *key, symbol *attrname, void *obj)
{
    if (!key || !attrname || object_isnogood(obj)) return RUV_ERR_GENERIC;
    long count = 0;
    atom *values = nullptr;
    if (!d || dictionary_getatoms(d, key, &count, &values) != RUV_ERR_NONE) {
        dictionary *proto = dictionary_prototypefromclass(object_class(obj));
        if (!proto || proto == d || dictionary_getatoms(proto, key, &count, &values) != RUV_ERR_NONE)
            return RUV_ERR_GENERIC;
    }
    // The setter may change the dictionary; it gets a copy of the atoms.
    std::vector<atom> copy(values, values + count);
    return object_attr_setvalueof(obj, attrname, count, copy.data());
}

// ---- defaults of new objects ---------------------------------------------------------

ruv_err dictionary_copyunique_defaults(dictionary *d, ruvclass *c)
{
    if (!d || !c) return RUV_ERR_GENERIC;
    dictionary *overridden = overridden_prototype(c);
    dictionary *proto = overridden ? overridden : dictionary_prototypefromclass(c);
    if (!proto || proto == d) return RUV_ERR_NONE;
    // A box's entry in a document read from a file is mostly read key by key while the
    // box is made, then freed with the document: the class's own defaults are read in
    // place until something needs them copied.
    if (!overridden && dictionary_lend_defaults(d, proto)) return RUV_ERR_NONE;
    dictionary_reserve(d, static_cast<long>(dictionary_getentrycount(d) + dictionary_getentrycount(proto)));
    struct Walk {
        dictionary *d;
    } walk{d};
    dictionary_read_entries(
        proto,
        [](dictionary_entry *e, void *arg) -> long {
            dictionary *dst = static_cast<Walk *>(arg)->d;
            atom value = e->value;
            if (value.type != atomtype_obj) {
                dictionary_append_absent(dst, e->key, &value);
                return 0;
            }
            // An object is copied only for a key the dictionary lacks.
            if (dictionary_hasentry(dst, e->key)) return 0;
            object *clone = value.value.v_obj && !object_isnogood(value.value.v_obj)
                                ? object_clone(static_cast<object *>(value.value.v_obj))
                                : nullptr;
            if (!clone)
                cpost("dictionary_copyunique_defaults_cb: non-clonable entity for key %s; class is %s\n",
                      e->key->name, class_name_or_null(value.value.v_obj));
            atom_setobj(&value, clone);
            dictionary_appendatom(dst, e->key, &value);
            return 0;
        },
        &walk);
    return RUV_ERR_NONE;
}

void class_buildprototype(ruvclass *c)
{
    if (!c || !c->attributes) return;
    std::vector<std::pair<symbol *, void *>> attributes;
    ruv_hashtab_internal::entries_locked(c->attributes, attributes);
    class_buildprototype_of(c, attributes);
}

void class_buildprototype_of(ruvclass *c, const std::vector<std::pair<symbol *, void *>> &attributes)
{
    static symbol *s_default = gensym("default");
    static symbol *s_defaultname = gensym("defaultname");
    if (!c || !c->attributes) return;
    struct Attribute {
        symbol *name;
        object *attribute;
        bool named;   // has a named default
        bool valued;  // has a default
    };
    // Asked without making the attribute's attributes that are kept for later; only
    // those with either kind of default take part below.
    std::vector<Attribute> wanted;
    for (const auto &[name, value] : attributes) {
        if (!name || !value) continue;
        Attribute a{name, static_cast<object *>(value), false, false};
        ruv_attr_deferred::has_both(a.attribute, s_defaultname, s_default, &a.named, &a.valued);
        if (a.named || a.valued) wanted.push_back(a);
    }
    // The table's order follows the names' addresses, which move from run to run; the
    // defaults are kept by name so that a new box saves its keys the same way each time.
    std::sort(wanted.begin(), wanted.end(), [](const Attribute &a, const Attribute &b) {
        return std::strcmp(a.name->name, b.name->name) < 0;
    });
    // Made only for a class that has a default to keep.
    dictionary *proto = nullptr;
    for (const Attribute &a : wanted) {
        // A named default's value lives with the object defaults, which learn of it here.
        if (a.named) defaults_register(c, a.attribute);
        if (!a.valued) continue;
        if (!proto && !(proto = dictionary_prototypefromclass(c))) break;
        Built b;
        if (!ruv_attr_deferred::value(a.attribute, s_default, &b.count, &b.values) || b.count <= 0) continue;
        if (b.count == 1)
            dictionary_appendatom(proto, a.name, b.values);
        else
            dictionary_appendatoms(proto, a.name, b.count, b.values);
    }
}

// ---- pasting one attribute -----------------------------------------------------------

namespace {

bool numeric(short t)
{
    return t == atomtype_long || t == atomtype_float;
}

// Whether a candidate value fits where the attribute's current value stands.
bool fits(long n, const atom *v, long cn, const atom *cur, symbol *style)
{
    if (n != cn) return false;
    if (n == 1 && style == keys().onoff) return v[0].type == atomtype_long && v[0].value.v_long < 2;
    if (n == 4 && style == keys().rgba) {
        if (v[0].type != atomtype_float) return false;
        for (long i = 0; i < 4; ++i)
            if (!numeric(v[i].type) || atom_getfloat(v + i) > 1.0) return false;
        return true;
    }
    for (long i = 0; i < n; ++i) {
        if (v[i].type == cur[i].type) continue;
        if (numeric(v[i].type) && numeric(cur[i].type)) continue;
        return false;
    }
    return true;
}

}  // namespace

ruv_err dictionary_applyattributes(dictionary *d, void *obj, symbol *attrname)
{
    if (!d || !attrname || object_isnogood(obj)) return RUV_ERR_GENERIC;
    long nkeys = 0;
    symbol **names = nullptr;
    dictionary_getkeys(d, &nkeys, &names);
    std::vector<symbol *> order(names, names + nkeys);
    if (names) sysmem_freeptr(names);

    auto set_from = [&](symbol *key) -> ruv_err {
        long count = 0;
        atom *values = nullptr;
        if (dictionary_getatoms(d, key, &count, &values) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
        std::vector<atom> copy(values, values + count);
        return object_attr_setvalueof(obj, attrname, count, copy.data());
    };
    for (symbol *key : order)
        if (key == attrname) return set_from(key);

    symbol *style = nullptr;
    {
        Built s;
        if (object_attr_attr_getvalueof(obj, attrname, keys().style, &s.count, &s.values) == RUV_ERR_NONE &&
            s.count > 0)
            style = atom_getsym(s.values);
    }
    Built current;
    object_attr_getvalueof(obj, attrname, &current.count, &current.values);
    for (symbol *key : order) {
        long count = 0;
        atom *values = nullptr;
        if (dictionary_getatoms(d, key, &count, &values) != RUV_ERR_NONE) continue;
        if (fits(count, values, current.count, current.values, style)) return set_from(key);
    }
    return RUV_ERR_GENERIC;
}

// ---- dictionaries from text ----------------------------------------------------------

dictionary *dictionary_fromtext(const char *text)
{
    dictionary *d = dictionary_new();
    if (!d) return nullptr;
    Built b;
    atom_setparse(&b.count, &b.values, text);
    // The attribute parser counts in shorts; longer texts keep their first settings.
    const long n = b.count > 32767 ? 32767 : b.count;
    attr_args_dictionary(d, static_cast<short>(n), b.values);
    return d;
}

dictionary *dictionary_sprintf(const char *format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    va_end(args);
    return dictionary_fromtext(buffer);
}

dictionary *dictionary_fromboxtext(const char *text)
{
    constexpr size_t kLimit = 4094;
    if (!text) text = "";
    std::string attrs;
    if (std::strncmp(text, "newobj", 6) == 0) {
        attrs = "@ruvclass ";
        attrs += text;
        if (attrs.size() > kLimit) attrs.resize(kLimit);
    } else {
        attrs = "@ruvclass newobj @text \"";
        // The closing quote always fits, and an escape is never split from its character.
        for (const char *p = text; *p; ++p) {
            const size_t need = (*p == '"' ? 2 : 1) + 1;
            if (attrs.size() + need > kLimit) break;
            if (*p == '"') attrs += '\\';
            attrs += *p;
        }
        attrs += '"';
    }
    return dictionary_fromtext(attrs.c_str());
}

// ---- boxes from descriptions ------------------------------------------------------------

namespace {

object *new_box(object *patcher, dictionary *box)
{
    if (!box) return nullptr;
    dictionary *wrapper = dictionary_new();
    if (!wrapper) {
        object_free(box);
        return nullptr;
    }
    dictionary_appenddictionary(wrapper, keys().box, reinterpret_cast<object *>(box));
    object *made = newobject_fromdictionary(patcher, wrapper);
    object_free(wrapper);
    return made;
}

}  // namespace

object *newobject_fromboxtext(object *patcher, const char *text)
{
    if (!patcher || object_isnogood(patcher)) return nullptr;
    return new_box(patcher, dictionary_fromboxtext(text));
}

object *newobject_sprintf(object *patcher, const char *format, ...)
{
    if (!patcher || object_isnogood(patcher)) return nullptr;
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    va_end(args);
    return new_box(patcher, dictionary_fromtext(buffer));
}
