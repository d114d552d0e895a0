// Attributes of attributes (on class attributes and on an object's own copy), the
// constructors that make an own-storage attribute with its first value and add it
// in one call, and the per-object disabled, invisible and frozen states.
#include "ruv/attr.h"

#include <cstdarg>

#include "kernel/attributes/attr_deferred.h"
#include "kernel/objects/typedcall_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

extern "C" object *jbox_get_object(object *box) __attribute__((weak));

namespace {

struct Keys {
    symbol *set = gensym("set");
    symbol *symbol_type = gensym("symbol");
    symbol *char_type = gensym("char");
    symbol *atom_type = gensym("atom");
    symbol *empty = gensym("");
    symbol *disabledattrs = gensym("disabledattrs");
    symbol *disabled = gensym("disabled");
    symbol *invisible = gensym("invisible");
    symbol *frozen = gensym("frozen");
    symbol *freezevalue = gensym("freezevalue");
    symbol *attr_setdisabled = gensym("attr_setdisabled");
    symbol *attr_setinvisible = gensym("attr_setinvisible");
    symbol *attr_freeze = gensym("attr_freeze");
};

const Keys &keys()
{
    static const Keys k;
    return k;
}

using ruv_typedcall::Built;

// The final add of the adders: frees the attribute when nobody took it.
ruv_err adopt(object *attribute, ruv_err status)
{
    if (status != RUV_ERR_NONE && attribute) object_free(attribute);
    return status;
}

object *new_va(const char *name, symbol *type, long flags, const char *format, va_list args)
{
    Built b;
    atom_setformat_va(&b.count, &b.values, format, args);
    return attribute_new_atoms(name, type, flags, b.count, b.values);
}

object *new_parse(const char *name, symbol *type, long flags, const char *text)
{
    Built b;
    atom_setparse(&b.count, &b.values, text);
    return attribute_new_atoms(name, type, flags, b.count, b.values);
}

ruv_err class_add(ruvclass *c, object *attribute)
{
    if (!attribute) return RUV_ERR_GENERIC;
    return adopt(attribute, class_addattr(c, attribute));
}

ruv_err object_add(void *x, object *attribute)
{
    if (!attribute) return RUV_ERR_GENERIC;
    return adopt(attribute, object_addattr(x, attribute));
}

ruv_err class_attr_add(ruvclass *c, const char *attrname, object *attribute)
{
    if (!attribute) return RUV_ERR_GENERIC;
    return adopt(attribute, class_attr_addattr(c, gensym(attrname ? attrname : ""), attribute));
}

ruv_err object_attr_add(void *x, const char *attrname, object *attribute)
{
    if (!attribute) return RUV_ERR_GENERIC;
    return adopt(attribute, object_attr_addattr(x, gensym(attrname ? attrname : ""), attribute));
}

// The class attribute that keeps an attribute of its own for later, or null when
// it is to be added at once (no such attribute, or no name to keep it by).
object *keeps_for_later(ruvclass *c, const char *attrname, const char *name)
{
    if (!c || !attrname || !name || !*name) return nullptr;
    return class_attr_get(c, gensym(attrname));
}

const char *class_name_of(void *x)
{
    symbol *s = object_isnogood(x) ? nullptr : object_classname(x);
    return s && s->name ? s->name : "";
}

}  // namespace

// ---- attributes of class attributes ----------------------------------------------------

ruv_err class_attr_addattr(ruvclass *c, symbol *name, object *attrattr)
{
    object *attribute = c ? class_attr_get(c, name) : nullptr;
    if (!attribute || !attrattr) return RUV_ERR_GENERIC;
    return object_addattr(attribute, attrattr);
}

object *class_attr_attr_get(ruvclass *c, symbol *name, symbol *attrname)
{
    object *attribute = c ? class_attr_get(c, name) : nullptr;
    return attribute ? object_attr_get(attribute, attrname) : nullptr;
}

ruv_err class_attr_attr_setvalueof(ruvclass *c, symbol *name, symbol *attrname, long count, atom *values)
{
    object *attribute = c ? class_attr_get(c, name) : nullptr;
    if (!attribute) return RUV_ERR_GENERIC;
    return object_attr_setvalueof(attribute, attrname, count, values);
}

ruv_err class_attr_attr_getvalueof(ruvclass *c, symbol *name, symbol *attrname, long *count, atom **values)
{
    object *attribute = c ? class_attr_get(c, name) : nullptr;
    if (!attribute) return RUV_ERR_GENERIC;
    return object_attr_getvalueof(attribute, attrname, count, values);
}

// ---- attributes of object attributes ---------------------------------------------------

ruv_err object_attr_enforcelocal(void *x, symbol *name)
{
    if (object_isnogood(x) || !name) return RUV_ERR_GENERIC;
    if (object_attr_get_own(x, name)) return RUV_ERR_NONE;
    object *used = object_attr_get(x, name);
    object *clone = used ? object_clone(used) : nullptr;
    if (!clone) {
        error("object_attr_enforcelocal: could not enforce %s in %s", name->name, class_name_of(x));
        return RUV_ERR_GENERIC;
    }
    const ruv_err r = object_addattr(x, clone);
    if (r != RUV_ERR_NONE) object_free(clone);
    return r;
}

ruv_err object_attr_addattr(void *x, symbol *name, object *attrattr)
{
    if (!attrattr || object_attr_enforcelocal(x, name) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    object *own = object_attr_get_own(x, name);
    if (!own) return RUV_ERR_GENERIC;
    return object_addattr(own, attrattr);
}

object *object_attr_attr_get(void *x, symbol *name, symbol *attrname)
{
    object *attribute = object_isnogood(x) ? nullptr : object_attr_get(x, name);
    return attribute ? object_attr_get(attribute, attrname) : nullptr;
}

ruv_err object_attr_attr_setvalueof(void *x, symbol *name, symbol *attrname, long count, atom *values)
{
    object *attribute = object_isnogood(x) ? nullptr : object_attr_get(x, name);
    if (!attribute) return RUV_ERR_GENERIC;
    return object_attr_setvalueof(attribute, attrname, count, values);
}

ruv_err object_attr_attr_getvalueof(void *x, symbol *name, symbol *attrname, long *count, atom **values)
{
    object *attribute = object_isnogood(x) ? nullptr : object_attr_get(x, name);
    if (!attribute) return RUV_ERR_GENERIC;
    return object_attr_getvalueof(attribute, attrname, count, values);
}

atom_long object_attr_attr_getlong(void *x, symbol *name, symbol *attrname)
{
    object *attribute = object_isnogood(x) ? nullptr : object_attr_get(x, name);
    return attribute ? object_attr_getlong(attribute, attrname) : 0;
}

// ---- convenience constructors ------------------------------------------------------

object *attribute_new_atoms(const char *name, symbol *type, long flags, long count, atom *values)
{
    object *attribute = attribute_new(name, type, flags, nullptr, nullptr);
    if (!attribute) return nullptr;
    const Keys &k = keys();
    atom empty;
    if ((count <= 0 || !values) && attr_gettype(attribute) == k.symbol_type) {
        atom_setsym(&empty, k.empty);
        count = 1;
        values = &empty;
    } else if (!values) {
        count = 0;
    }
    object_method(attribute, k.set, nullptr, count > 0 ? count : 0L, values);
    return attribute;
}

object *attribute_new_parse(const char *name, symbol *type, long flags, const char *text)
{
    return new_parse(name, type, flags, text);
}

object *attribute_new_format(const char *name, symbol *type, long flags, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    object *a = new_va(name, type, flags, format, args);
    va_end(args);
    return a;
}

object *attribute_new_binbuf(const char *name, symbol *type, long flags, void *binbuf)
{
    Built b;
    atom_setbinbuf(&b.count, &b.values, binbuf);
    return attribute_new_atoms(name, type, flags, b.count, b.values);
}

object *attribute_new_attrval(const char *name, symbol *type, long flags, symbol *attrname, void *source)
{
    Built b;
    atom_setattrval(&b.count, &b.values, attrname, source);
    return attribute_new_atoms(name, type, flags, b.count, b.values);
}

object *attribute_new_objval(const char *name, symbol *type, long flags, void *source)
{
    Built b;
    atom_setobjval(&b.count, &b.values, source);
    return attribute_new_atoms(name, type, flags, b.count, b.values);
}

ruv_err class_addattr_atoms(ruvclass *c, const char *name, symbol *type, long flags, long count, atom *values)
{
    return class_add(c, attribute_new_atoms(name, type, flags, count, values));
}
ruv_err class_addattr_parse(ruvclass *c, const char *name, symbol *type, long flags, const char *text)
{
    return class_add(c, new_parse(name, type, flags, text));
}
ruv_err class_addattr_format(ruvclass *c, const char *name, symbol *type, long flags, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    object *a = new_va(name, type, flags, format, args);
    va_end(args);
    return class_add(c, a);
}

ruv_err object_addattr_atoms(void *x, const char *name, symbol *type, long flags, long count, atom *values)
{
    return object_add(x, attribute_new_atoms(name, type, flags, count, values));
}
ruv_err object_addattr_parse(void *x, const char *name, symbol *type, long flags, const char *text)
{
    return object_add(x, new_parse(name, type, flags, text));
}
ruv_err object_addattr_format(void *x, const char *name, symbol *type, long flags, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    object *a = new_va(name, type, flags, format, args);
    va_end(args);
    return object_add(x, a);
}

ruv_err class_attr_addattr_atoms(ruvclass *c, const char *attrname, const char *name, symbol *type,
                                 long flags, long count, atom *values)
{
    if (object *a = keeps_for_later(c, attrname, name);
        a && ruv_attr_deferred::defer_atoms(a, gensym(name), type, flags, count, values))
        return RUV_ERR_NONE;
    return class_attr_add(c, attrname, attribute_new_atoms(name, type, flags, count, values));
}
ruv_err class_attr_addattr_parse(ruvclass *c, const char *attrname, const char *name, symbol *type,
                                 long flags, const char *text)
{
    if (object *a = keeps_for_later(c, attrname, name);
        a && ruv_attr_deferred::defer_parse(a, gensym(name), type, flags, text))
        return RUV_ERR_NONE;
    return class_attr_add(c, attrname, new_parse(name, type, flags, text));
}
ruv_err class_attr_addattr_format(ruvclass *c, const char *attrname, const char *name, symbol *type,
                                  long flags, const char *format, ...)
{
    Built b;
    va_list args;
    va_start(args, format);
    atom_setformat_va(&b.count, &b.values, format, args);
    va_end(args);
    if (object *a = keeps_for_later(c, attrname, name);
        a && ruv_attr_deferred::defer_atoms(a, gensym(name), type, flags, b.count, b.values))
        return RUV_ERR_NONE;
    return class_attr_add(c, attrname, attribute_new_atoms(name, type, flags, b.count, b.values));
}

ruv_err object_attr_addattr_atoms(void *x, const char *attrname, const char *name, symbol *type, long flags,
                                  long count, atom *values)
{
    return object_attr_add(x, attrname, attribute_new_atoms(name, type, flags, count, values));
}
ruv_err object_attr_addattr_parse(void *x, const char *attrname, const char *name, symbol *type, long flags,
                                  const char *text)
{
    return object_attr_add(x, attrname, new_parse(name, type, flags, text));
}
ruv_err object_attr_addattr_format(void *x, const char *attrname, const char *name, symbol *type, long flags,
                                   const char *format, ...)
{
    va_list args;
    va_start(args, format);
    object *a = new_va(name, type, flags, format, args);
    va_end(args);
    return object_attr_add(x, attrname, a);
}

// ---- per-object states ---------------------------------------------------------------

ruv_err object_attr_setdisabled(void *x, symbol *name, long onoff)
{
    object *attribute = object_isnogood(x) ? nullptr : object_attr_get(x, name);
    if (!attribute) return RUV_ERR_GENERIC;
    const Keys &k = keys();
    object *table = nullptr;
    object_obex_lookup(x, k.disabledattrs, &table);
    if (!table) {
        table = reinterpret_cast<object *>(hashtab_new(3));
        if (!table) return RUV_ERR_GENERIC;
        if (object_obex_store(x, k.disabledattrs, table) != RUV_ERR_NONE) {
            object_free(table);
            return RUV_ERR_GENERIC;
        }
    }
    hashtab_storelong(reinterpret_cast<hashtab *>(table), name, onoff ? 1 : 0);
    object_notify(x, k.attr_setdisabled, attribute);
    return RUV_ERR_NONE;
}

long object_attr_getdisabled(void *x, symbol *name)
{
    if (object_isnogood(x) || !name) return 0;
    const Keys &k = keys();
    object *table = nullptr;
    object_obex_lookup(x, k.disabledattrs, &table);
    if (!table && class_is_ui(object_class(x)) && jbox_get_object) {
        object *inner = jbox_get_object(static_cast<object *>(x));
        if (inner && !object_isnogood(inner)) object_obex_lookup(inner, k.disabledattrs, &table);
    }
    if (table) {
        atom_long v = 0;
        return hashtab_lookuplong(reinterpret_cast<hashtab *>(table), name, &v) == RUV_ERR_NONE && v != 0;
    }
    return object_attr_attr_getlong(x, name, k.disabled) != 0;
}

ruv_err object_attr_setinvisible(void *x, symbol *name, long onoff)
{
    object *attribute = object_isnogood(x) ? nullptr : object_attr_get(x, name);
    if (!attribute) return RUV_ERR_GENERIC;
    const Keys &k = keys();
    // Set on the class's attribute it would hide the attribute of every object of the
    // class: the object takes its own copy first.
    if (attribute == class_attr_get(object_class(x), name)) {
        if (object_attr_enforcelocal(x, name) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
        attribute = object_attr_get_own(x, name);
        if (!attribute) return RUV_ERR_GENERIC;
    }
    if (object_attr_get(attribute, k.invisible)) {
        object_attr_setlong(attribute, k.invisible, onoff);
    } else {
        atom v;
        atom_setlong(&v, onoff);
        if (object_attr_addattr_atoms(x, name->name, "invisible", k.char_type, 0, 1, &v) != RUV_ERR_NONE)
            return RUV_ERR_GENERIC;
        attribute = object_attr_get(x, name);
    }
    object_notify(x, k.attr_setinvisible, attribute);
    return RUV_ERR_NONE;
}

ruv_err object_attr_freeze(void *x, symbol *name, long onoff)
{
    object *attribute = object_isnogood(x) ? nullptr : object_attr_get(x, name);
    if (!attribute) return RUV_ERR_GENERIC;
    const Keys &k = keys();
    Built current;
    object_attr_getvalueof(x, name, &current.count, &current.values);
    if (object_attr_get(attribute, k.frozen)) {
        object_attr_setlong(attribute, k.frozen, onoff);
        if (onoff) object_attr_setvalueof(attribute, k.freezevalue, current.count, current.values);
    } else {
        if (!onoff) return RUV_ERR_GENERIC;
        atom v;
        atom_setlong(&v, onoff);
        if (object_attr_addattr_atoms(x, name->name, "freezevalue", k.atom_type, 0, current.count,
                                      current.values) != RUV_ERR_NONE ||
            object_attr_addattr_atoms(x, name->name, "frozen", k.char_type, 0, 1, &v) != RUV_ERR_NONE)
            return RUV_ERR_GENERIC;
        attribute = object_attr_get(x, name);
    }
    object_notify(x, k.attr_freeze, attribute);
    return RUV_ERR_NONE;
}

ruv_err object_attr_getvalueof_frozen(void *x, symbol *name, long frozenonly, long *count, atom **values)
{
    const Keys &k = keys();
    if (object_attr_attr_getlong(x, name, k.frozen))
        return object_attr_attr_getvalueof(x, name, k.freezevalue, count, values);
    if (frozenonly) return RUV_ERR_GENERIC;
    return object_attr_getvalueof(x, name, count, values);
}

// ---- obsolete attributes --------------------------------------------------------------

ruv_err object_attr_obsolete_getter(void *, object *, long *count, atom **values)
{
    // A caller's own array stays the caller's; only a block to be allocated is answered null.
    if (count && values && (*count <= 0 || !*values)) *values = nullptr;
    if (count) *count = 0;
    return RUV_ERR_NONE;
}

ruv_err object_attr_obsolete_setter(void *, object *, long, atom *)
{
    return RUV_ERR_NONE;
}
