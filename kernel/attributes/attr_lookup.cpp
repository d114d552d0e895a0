// Finding an object's attributes: by name in the object's own "attributes" table,
// its class's attribute table and its class's "attr_get" hook; the object an
// attribute acts on (the class's "attr_gettarget" hook); what users may do with
// them; and the getter or setter a message selector names.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "kernel/attributes/attr_internal.h"
#include "kernel/objects/answers.h"
#include "kernel/objects/dispatch_internal.h"
#include "kernel/objects/object_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/core.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

using ruv_dispatch_internal::class_flags;
using ruv_dispatch_internal::class_of;
using ruv_dispatch_internal::fn_cast;

struct Symbols {
    symbol *attr_get = gensym("attr_get");
    symbol *attr_gettarget = gensym("attr_gettarget");
    symbol *usercanget = gensym("usercanget");
    symbol *usercanset = gensym("usercanset");
    symbol *getmethod = gensym("getmethod");
    symbol *get = gensym("get");
    symbol *set = gensym("set");
};

const Symbols &syms()
{
    static const Symbols s;
    return s;
}

inline bool has_no_attributes(const ruvclass *c)
{
    return (class_flags(c) & CLASS_FLAG_NOATTRIBUTES) != 0;
}

object *table_lookup(hashtab *table, symbol *name)
{
    if (!table || !name) return nullptr;
    void *value = nullptr;
    if (hashtab_lookup(table, name, &value) != RUV_ERR_NONE) return nullptr;
    return static_cast<object *>(value);
}

// x is live.
object *own_attribute(object *x, symbol *name)
{
    return table_lookup(obex_own_attributes_of_live(x), name);
}

object *class_attribute(ruvclass *c, symbol *name)
{
    return c ? table_lookup(c->attributes, name) : nullptr;
}

method attr_get_hook(object *x, ruvclass *c)
{
    return ruv_attr::cached_hook(x, &c->attr_get_cache, syms().attr_get);
}

// The attribute name and the kind of function a selector asks for. The name
// symbol is only looked up, never made: a name nobody interned has no attribute.
bool parse_selector(symbol *selector, symbol **name, long *isget)
{
    if (!selector || !selector->name) return false;
    if (std::strncmp(selector->name, "get", 3) == 0) {
        *isget = 1;
        *name = lookupsym_in_name(selector->name + 3);
        return *name != nullptr;
    }
    *isget = 0;
    *name = selector;
    return true;
}

// x (live, of class c) answers name with: its own attribute, its class's, or what
// its class's "attr_get" hook says. *settled, when given, tells whether a missing
// answer came from the tables alone (no hook asked), and so lasts until one gains it.
object *find_attribute(object *x, ruvclass *c, symbol *name, bool *settled)
{
    if (settled) *settled = false;
    if (object *a = own_attribute(x, name)) return a;
    if (!c) return nullptr;
    if (object *a = class_attribute(c, name)) return a;
    if (method hook = attr_get_hook(x, c)) return fn_cast<object *(*)(void *, symbol *)>(hook)(x, name);
    if (settled) *settled = true;
    return nullptr;
}

method accessor_of(object *attribute, long isget)
{
    return reinterpret_cast<method>(
        object_method(attribute, syms().getmethod, isget ? syms().get : syms().set));
}

method answer(object *attribute, long isget, object **attribute_out, long *isget_out)
{
    if (attribute_out) *attribute_out = attribute;
    if (isget_out) *isget_out = isget;
    return attribute ? accessor_of(attribute, isget) : nullptr;
}

}  // namespace

extern "C" {

object *object_attr_get(void *vx, symbol *name)
{
    auto *x = static_cast<object *>(vx);
    if (!name || !object_live(x) || !x->mlist) return nullptr;
    return find_attribute(x, class_of(x), name, nullptr);
}

object *object_attr_get_own(void *vx, symbol *name)
{
    auto *x = static_cast<object *>(vx);
    if (!name || !object_live(x) || !x->mlist) return nullptr;
    return own_attribute(x, name);
}

void *object_attr_gettarget(void *vx, symbol *name)
{
    auto *x = static_cast<object *>(vx);
    if (!object_live(x) || !x->mlist) return x;
    ruvclass *c = class_of(x);
    if (!c) return x;
    if (method hook = ruv_attr::cached_hook(x, &c->attr_gettarget_cache, syms().attr_gettarget))
        if (void *target = fn_cast<void *(*)(void *, symbol *)>(hook)(x, name)) return target;
    return x;
}

long object_attr_usercanget(void *x, symbol *name)
{
    object *a = object_attr_get(x, name);
    return a ? static_cast<long>(reinterpret_cast<intptr_t>(object_method(a, syms().usercanget))) : 0;
}

long object_attr_usercanset(void *x, symbol *name)
{
    object *a = object_attr_get(x, name);
    return a ? static_cast<long>(reinterpret_cast<intptr_t>(object_method(a, syms().usercanset))) : 0;
}

method class_attr_method(ruvclass *c, symbol *selector, object **attribute, long *isget)
{
    if (attribute) *attribute = nullptr;
    if (isget) *isget = 0;
    symbol *name = nullptr;
    long get = 0;
    if (!c || has_no_attributes(c) || !parse_selector(selector, &name, &get)) return nullptr;
    return answer(class_attribute(c, name), get, attribute, isget);
}

method object_attr_method(void *vx, symbol *selector, object **attribute, long *isget)
{
    if (attribute) *attribute = nullptr;
    if (isget) *isget = 0;
    auto *x = static_cast<object *>(vx);
    if (!object_live(x) || !x->mlist) return nullptr;
    ruvclass *c = class_of(x);
    symbol *name = nullptr;
    long get = 0;
    if (!c || has_no_attributes(c) || !parse_selector(selector, &name, &get)) return nullptr;
    object *a = own_attribute(x, name);
    if (!a) a = class_attribute(c, name);
    return answer(a, get, attribute, isget);
}

}  // extern "C"

namespace ruv_attr {

method cached_hook(object *x, method *cache, symbol *selector)
{
    // Marks a class whose hook was looked up and is missing.
    static const method none = reinterpret_cast<method>(static_cast<intptr_t>(-1));
    method hook = __atomic_load_n(cache, __ATOMIC_ACQUIRE);
    if (!hook) {
        hook = zgetfn(x, selector);
        if (!hook) hook = none;
        __atomic_store_n(cache, hook, __ATOMIC_RELEASE);
    }
    return hook == none ? nullptr : hook;
}

object *attr_get_mostly_absent(object *x, symbol *name)
{
    struct Absent {
        object *receiver;
        const ruvclass *cls;
        symbol *name;
        uint64_t changes;
    };
    // One place per receiver and name, found by their addresses: a box of each of a
    // few hundred parameters asks its own attribute at each tick. Made on a thread's
    // first question, so that threads that never ask pay nothing.
    constexpr size_t kAbsentMemo = 2048;
    thread_local std::unique_ptr<Absent[]> absent;
    if (!name || !object_live(x) || !x->mlist) return nullptr;
    ruvclass *c = class_of(x);
    // Read before the search: a change made while it runs leaves the memo stale.
    const uint64_t now = ruv_answers::g_changes.load(std::memory_order_acquire);
    const uintptr_t key = (reinterpret_cast<uintptr_t>(x) >> 4) ^ (reinterpret_cast<uintptr_t>(name) >> 3);
    Absent *place = absent ? &absent[(key * 0x9E3779B97F4A7C15ull) >> 53] : nullptr;
    static_assert(kAbsentMemo == size_t{1} << (64 - 53));
    if (place && place->receiver == x && place->name == name && place->cls == c && place->changes == now)
        return nullptr;
    bool settled = false;
    object *found = find_attribute(x, c, name, &settled);
    if (found || !settled) return found;
    if (!place) {
        absent.reset(new (std::nothrow) Absent[kAbsentMemo]());
        if (!absent) return nullptr;
        place = &absent[(key * 0x9E3779B97F4A7C15ull) >> 53];
    }
    *place = {x, c, name, now};
    return nullptr;
}

}  // namespace ruv_attr
