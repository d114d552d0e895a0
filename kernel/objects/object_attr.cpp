// Attribute values by name through objects: reading and writing through the
// attribute's getter and setter (with the object-box fallback to the object in the
// box), the changed flag and the "attr_modified" notification, listing the names
// of an object's attributes, the attribute-get messages that report through
// "dumpout", and touching attributes without setting them.
#include <atomic>
#include <cstring>
#include <vector>

#include "kernel/attributes/attr_internal.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/object_registry.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

// The box layer gives the object inside an object box.
extern "C" object *jbox_get_object(object *box) __attribute__((weak));

namespace {

using ruv_dispatch_internal::class_flags;
using ruv_dispatch_internal::class_of;
using ruv_dispatch_internal::fn_cast;

struct Symbols {
    symbol *attr_modified = gensym("attr_modified");
    symbol *attr_getnames = gensym("attr_getnames");
    symbol *attributes = gensym("attributes");
    symbol *getmethod = gensym("getmethod");
    symbol *getflags = gensym("getflags");
    symbol *setflags = gensym("setflags");
    symbol *dumpout = gensym("dumpout");
    symbol *newobj = gensym("newobj");
    symbol *get = gensym("get");
    symbol *set = gensym("set");
};

const Symbols &syms()
{
    static const Symbols s;
    return s;
}


// Where an attribute was found: the attribute, the object it belongs to (the
// object in the box when the box fallback was used) and that box.
struct Found {
    object *attribute = nullptr;
    object *owner = nullptr;
    object *box = nullptr;
};

// Asks x itself first, so an attribute of the box hides one of the same name in the object inside
// it. f is reset at the start and ends with a null attribute, owner and box when nothing is found,
// so nothing from an earlier search is left in it.
bool find(object *x, symbol *name, Found &f)
{
    f = {};
    if (!object_live(x) || !name) return false;
    if ((f.attribute = object_attr_get(x, name))) {
        f.owner = x;
        return true;
    }
    // The weak function has a null address when no box layer is linked, hence the test before the
    // call. The inner object is asked with object_attr_get, not with find, so a box inside the box
    // is not opened.
    if (jbox_get_object && object_classname(x) == syms().newobj) {
        object *inner = jbox_get_object(x);
        if (inner && inner != x && object_live(inner) && (f.attribute = object_attr_get(inner, name))) {
            f.owner = inner;
            f.box = x;
            return true;
        }
    }
    return false;
}

// which must be this file's get or set symbol: for a built-in attribute anything but get yields
// the writer. An attribute of another class is asked with a "getmethod" message. The answer may be
// null, and the callers test for that before calling it.
method accessor(object *attribute, symbol *which)
{
    if (ruv_attr::is_attribute(attribute)) {
        attr *a = ruv_attr::as_attr(attribute);
        return which == syms().get ? ruv_attr::reader(a) : ruv_attr::writer(a);
    }
    return reinterpret_cast<method>(object_method(attribute, syms().getmethod, which));
}

// Sets the changed flag; attributes of other classes are asked through their flags messages.
void mark_changed(object *attribute)
{
    if (ruv_attr::is_attribute(attribute)) {
        // An atomic OR keeps a bit that another thread sets in the same word at the same moment.
        // Relaxed order is enough for the bit itself, but it publishes no other data.
        std::atomic_ref<uint64_t> flags(ruv_attr::as_attr(attribute)->flags);
        flags.fetch_or(ATTR_FLAG_CHANGED, std::memory_order_relaxed);
        return;
    }
    auto flags = reinterpret_cast<intptr_t>(object_method(attribute, syms().getflags));
    object_method(attribute, syms().setflags, flags | ATTR_FLAG_CHANGED);
}

// The rest of object_attr_setvalueof once the attribute is found.
ruv_err set_found(object *x, symbol *name, const Found &f, long ac, atom *av)
{
    // The target may be another object than the owner. The setter is called on it, and it gets a
    // notification of its own below when it differs from x.
    void *target = object_attr_gettarget(f.owner, name);
    attr *plain = ruv_attr::is_attribute(f.attribute) ? ruv_attr::as_attr(f.attribute) : nullptr;
    method setter = plain ? ruv_attr::writer(plain) : accessor(f.attribute, syms().set);
    if (!setter) return RUV_ERR_GENERIC;
    if (ac > 0 && !av) return RUV_ERR_INVALID_PTR;
    // A negative count becomes 0 and the setter then sees no atoms: ac = -3 with a valid av
    // reaches it as (0, null).
    if (ac < 0) ac = 0;
    // Taken before the setter runs. An equal count afterwards means no object left the registry
    // meanwhile, so plain can still be written to; otherwise mark_changed tests the attribute
    // anew.
    const uint64_t removals = object_registry_removals();
    ruv_err err = fn_cast<attr_setter>(setter)(target, f.attribute, ac, ac ? av : nullptr);
    // The attribute is asked again only when the setter may have freed it.
    if (plain && object_registry_removals() == removals)
        std::atomic_ref<uint64_t>(plain->flags).fetch_or(ATTR_FLAG_CHANGED, std::memory_order_relaxed);
    else
        mark_changed(f.attribute);
    // Flag and notification follow the setter even when it returns an error, which is handed back
    // at the end. For an attribute found through a box the box alone sends the message; otherwise
    // x does, and then the target if it is not x.
    if (f.box) {
        object_notify(f.box, syms().attr_modified, f.attribute);
    } else {
        object_notify(x, syms().attr_modified, f.attribute);
        if (target != x) object_notify(target, syms().attr_modified, f.attribute);
    }
    return err;
}

}  // namespace

ruv_err object_attr_setvalueof_found(object *x, symbol *name, object *attribute, long ac, atom *av)
{
    if (!object_live(x) || !object_live(attribute)) return RUV_ERR_GENERIC;
    Found f;
    f.attribute = attribute;
    f.owner = x;
    return set_found(x, name, f, ac, av);
}

ruv_err object_attr_getvalueof_found(object *x, symbol *name, object *attribute, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    if (!object_live(x) || !object_live(attribute)) return RUV_ERR_GENERIC;
    void *target = object_attr_gettarget(x, name);
    method getter = accessor(attribute, syms().get);
    if (!getter) return RUV_ERR_GENERIC;
    return fn_cast<attr_getter>(getter)(target, attribute, ac, av);
}

namespace {

method getnames_hook(object *x, ruvclass *c)
{
    return ruv_attr::cached_hook(x, &c->attr_getnames_cache, syms().attr_getnames);
}

std::vector<symbol *> keys_of(hashtab *t)
{
    std::vector<symbol *> out;
    if (!t || !object_live(t)) return out;
    long count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(t, &count, &keys);
    if (keys) {
        out.assign(keys, keys + count);
        sysmem_freeptr(keys);
    }
    return out;
}

// The attribute name of a "get" + name selector, or null.
symbol *name_after_get(symbol *selector)
{
    if (!selector || !selector->name || std::strncmp(selector->name, "get", 3) != 0) return nullptr;
    return gensym(selector->name + 3);
}

}  // namespace

extern "C" {

ruv_err object_attr_getvalueof(void *x, symbol *name, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    Found f;
    if (!find(static_cast<object *>(x), name, f)) return RUV_ERR_GENERIC;
    void *target = object_attr_gettarget(f.owner, name);
    method getter = accessor(f.attribute, syms().get);
    if (!getter) return RUV_ERR_GENERIC;
    return fn_cast<attr_getter>(getter)(target, f.attribute, ac, av);
}

ruv_err object_attr_setvalueof(void *x, symbol *name, long ac, atom *av)
{
    Found f;
    if (!find(static_cast<object *>(x), name, f)) return RUV_ERR_GENERIC;
    return set_found(static_cast<object *>(x), name, f, ac, av);
}

ruv_err object_attr_getnames(void *vx, long *count, symbol ***names)
{
    auto *x = static_cast<object *>(vx);
    if (!count || !names || !object_live(x) || !x->mlist) return RUV_ERR_INVALID_PTR;
    ruvclass *c = class_of(x);
    if (!c) return RUV_ERR_INVALID_PTR;
    // *count and *names are left as they came in, so a caller sets them to 0 and null beforehand.
    if (class_flags(c) & CLASS_FLAG_NOATTRIBUTES) return RUV_ERR_NONE;
    if (method hook = getnames_hook(x, c)) {
        fn_cast<void *(*)(void *, long *, symbol ***)>(hook)(x, count, names);
        return RUV_ERR_NONE;
    }
    std::vector<symbol *> all = keys_of(c->attributes);
    object *own = nullptr;
    object_obex_lookup(x, syms().attributes, &own);
    // A name the class already has is skipped: class names a, b and own names b, c give a, b, c.
    for (symbol *name : keys_of(reinterpret_cast<hashtab *>(own)))
        if (!class_attr_get(c, name)) all.push_back(name);
    *count = static_cast<long>(all.size());
    *names = nullptr;
    if (all.empty()) return RUV_ERR_NONE;
    *names = static_cast<symbol **>(sysmem_newptr(static_cast<long>(all.size() * sizeof(symbol *))));
    if (!*names) {
        *count = 0;
        return RUV_ERR_OUT_OF_MEMORY;
    }
    std::memcpy(*names, all.data(), all.size() * sizeof(symbol *));
    return RUV_ERR_NONE;
}

void *object_attr_getdump(void *x, symbol *selector, long, atom *)
{
    method dumpout = zgetfn(x, syms().dumpout);
    symbol *name = name_after_get(selector);
    if (!dumpout || !name) return nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(x, name, &ac, &av) == RUV_ERR_NONE)
        fn_cast<void *(*)(void *, symbol *, long, atom *)>(dumpout)(x, name, ac, av);
    // A getter may have made atoms before failing, so av is freed on both paths. dumpout has
    // returned by now and must have copied whatever it keeps.
    if (av) sysmem_freeptr(av);
    return nullptr;
}

long object_attr_dumpout(void *x, symbol *selector)
{
    if (!selector || !selector->name || std::strlen(selector->name) <= 3 ||
        std::strncmp(selector->name, "get", 3) != 0)
        return RUV_ERR_GENERIC;
    // Holds 252 characters and the terminator. strncpy writes no terminator when it cuts, so the
    // last byte is set by hand; a 300-character name is looked up by its first 252 characters.
    char text[253];
    std::strncpy(text, selector->name + 3, sizeof text - 1);
    text[sizeof text - 1] = '\0';
    symbol *name = gensym(text);
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(x, name, &ac, &av) != RUV_ERR_NONE) {
        if (av) sysmem_freeptr(av);
        return RUV_ERR_GENERIC;
    }
    object_method(x, syms().dumpout, name, ac, av);
    if (av) sysmem_freeptr(av);
    return RUV_ERR_NONE;
}

// No setter runs and no box is opened: a name known only to the object inside a box gives an
// error.
ruv_err object_attr_touch(void *x, symbol *name)
{
    object *attribute = object_attr_get(x, name);
    if (!attribute) return RUV_ERR_GENERIC;
    mark_changed(attribute);
    return object_notify(x, syms().attr_modified, attribute);
}

ruv_err object_attr_touch_parse(void *x, const char *text)
{
    if (!object_live(x) || !text) return RUV_ERR_INVALID_PTR;
    // The parser is offered 256 atoms on the stack and may replace av with a block of its own,
    // which is why av is compared with atoms before it is freed.
    atom atoms[256];
    long ac = 256;
    atom *av = atoms;
    if (atom_setparse(&ac, &av, text) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    // Atoms that are not symbols are passed over and a failed touch does not stop the rest: "size
    // 3 color" touches size and color.
    for (long i = 0; i < ac; i++)
        if (av[i].type == atomtype_sym && av[i].value.v_sym) object_attr_touch(x, av[i].value.v_sym);
    if (av != atoms) sysmem_freeptr(av);
    return RUV_ERR_NONE;
}

}  // extern "C"
