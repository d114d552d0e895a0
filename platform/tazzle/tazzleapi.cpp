// The engine's object model: classes with methods, offset attributes and interface
// objects; objects made by class name, found by registered name, with attached
// clients told by notify; attribute reads and writes through getters and setters; and
// calls of deferred methods from other threads moved to the main thread.
// This file defines the variadic forms, so it sees them.
#define TAZZLE_VARIADIC_FORMS
#include "platform/tazzle/tazzleapi.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/tazzle/tazzle_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/random.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

using tazzle_internal::Attr;

namespace {

// A class's methods by selector: open addressing over a power-of-two table, a probe or
// two for each look-up (every call on an object looks its method up). Methods are added
// while the class is set up; a table outgrown is kept until the class goes, so that a
// look-up running meanwhile still reads whole entries.
class MethodTable {
public:
    struct Method {
        method fn;
        long type;
    };
    const Method *find(symbol *s) const
    {
        const Slot *slots = slots_.get();
        if (!slots) return nullptr;
        for (size_t at = hash(s) & mask_;; at = (at + 1) & mask_) {
            if (slots[at].key == s) return &slots[at].m;
            if (!slots[at].key) return nullptr;
        }
    }
    void set(symbol *s, Method m)
    {
        if ((count_ + 1) * 2 > mask_ + 1 || !slots_) grow();
        if (place(slots_.get(), mask_, s, m)) ++count_;
    }

private:
    struct Slot {
        symbol *key = nullptr;
        Method m{};
    };
    static size_t hash(const symbol *s)
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(s) >> 3) * 0x9E3779B97F4A7C15ull >> 40);
    }
    // True when the selector is new to the table.
    static bool place(Slot *slots, size_t mask, symbol *s, Method m)
    {
        for (size_t at = hash(s) & mask;; at = (at + 1) & mask) {
            if (slots[at].key == s) {
                slots[at].m = m;
                return false;
            }
            if (!slots[at].key) {
                slots[at].m = m;
                slots[at].key = s;
                return true;
            }
        }
    }
    void grow()
    {
        const size_t size = slots_ ? (mask_ + 1) * 2 : 16;
        std::unique_ptr<Slot[]> bigger(new Slot[size]);
        if (slots_)
            for (size_t i = 0; i <= mask_; ++i)
                if (slots_[i].key) place(bigger.get(), size - 1, slots_[i].key, slots_[i].m);
        if (slots_) outgrown_.push_back(std::move(slots_));
        slots_ = std::move(bigger);
        mask_ = size - 1;
    }
    std::unique_ptr<Slot[]> slots_;
    size_t mask_ = 0, count_ = 0;
    std::vector<std::unique_ptr<Slot[]>> outgrown_;
};

}  // namespace

struct _tzl_class {
    symbol *name = nullptr;
    method mnew = nullptr;
    method mfree = nullptr;
    long size = 0;
    long argtype = 0;
    ruvclass *carrier = nullptr;  // gives objects the kernel header with the engine's kind
    bool registered = false;
    using Method = MethodTable::Method;
    MethodTable methods;
    std::vector<std::pair<symbol *, Attr *>> attrs;
    struct Interface {
        t_tzl_class *cls;
        long offset;
    };
    std::vector<Interface> interfaces;
    // The attributes' own properties for the inspector ("label", "style"...), by name.
    std::map<symbol *, std::map<symbol *, std::vector<atom>>> attr_properties;
};

namespace {

using Call8 = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *, void *);
using New8 = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *);
using NewAtoms = void *(*)(long, atom *);
using FreeFn = void (*)(void *);
using AtomsFn = void *(*)(void *, symbol *, long, atom *);
using AtomsAnswerFn = void *(*)(void *, symbol *, long, atom *, atom *);

// The engine class of each carrier, read without a lock: every call on an object
// looks its class up, from the drawing thread too. Classes are added under the engine's
// lock and never taken away, so a table of fixed size whose keys are published after
// their values serves; past its size the carriers go to a map read under the lock.
class CarrierTable {
public:
    // Under the engine's lock.
    bool insert(const ruvclass *key, t_tzl_class *value)
    {
        for (size_t i = 0, at = hash(key); i < kSlots; ++i, at = (at + 1) & (kSlots - 1)) {
            const ruvclass *k = slots_[at].key.load(std::memory_order_relaxed);
            if (k == key || !k) {
                slots_[at].value.store(value, std::memory_order_release);
                if (!k) slots_[at].key.store(key, std::memory_order_release);
                return true;
            }
        }
        full_.store(true, std::memory_order_release);
        return false;
    }
    // Found, or not here: *maybe_elsewhere says whether the map may hold it.
    t_tzl_class *find(const ruvclass *key, bool *maybe_elsewhere) const
    {
        for (size_t i = 0, at = hash(key); i < kSlots; ++i, at = (at + 1) & (kSlots - 1)) {
            const ruvclass *k = slots_[at].key.load(std::memory_order_acquire);
            if (k == key) return slots_[at].value.load(std::memory_order_acquire);
            if (!k) break;
        }
        *maybe_elsewhere = full_.load(std::memory_order_acquire);
        return nullptr;
    }

private:
    static constexpr size_t kSlots = 4096;  // a power of two
    static size_t hash(const ruvclass *key)
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull >> 52) &
               (kSlots - 1);
    }
    struct Slot {
        std::atomic<const ruvclass *> key{nullptr};
        std::atomic<t_tzl_class *> value{nullptr};
    };
    Slot slots_[kSlots];
    std::atomic<bool> full_{false};
};

struct Engine {
    std::recursive_mutex lock;
    std::map<symbol *, t_tzl_class *> classes;
    CarrierTable carriers;
    std::unordered_map<const ruvclass *, t_tzl_class *> by_carrier;  // the carriers past the table's size
    std::map<symbol *, void *> registered;
    std::unordered_map<void *, symbol *> names;
    std::map<symbol *, std::vector<void *>> clients;
    std::unordered_map<void *, void *> box_objects;  // box -> the engine object it holds
};

Engine &engine()
{
    static Engine *e = new Engine;  // lives as long as the process: objects may outlive statics
    return *e;
}

t_tzl_class *class_of_object(void *x)
{
    // The kernel's registry of live objects answers first, so nothing of a freed object
    // (or of memory that never held one) is read.
    if (!x || object_isnogood(x)) return nullptr;
    auto *o = static_cast<object *>(x);
    if (!o->mlist) return nullptr;
    uint32_t kind;
    std::memcpy(&kind, o->mlist[-1].types, sizeof kind);
    if (kind != RUV_KIND_TZL) return nullptr;
    Engine &e = engine();
    const ruvclass *carrier = object_class(x);
    bool elsewhere = false;
    if (t_tzl_class *c = e.carriers.find(carrier, &elsewhere)) return c;
    if (!elsewhere) return nullptr;
    std::lock_guard<std::recursive_mutex> g(e.lock);
    auto it = e.by_carrier.find(carrier);
    return it == e.by_carrier.end() ? nullptr : it->second;
}

// The method of x's class, else of its interface objects (in the order added): the
// object to call it on comes back in *target.
const _tzl_class::Method *find_method(void *x, symbol *s, void **target, int depth = 0)
{
    t_tzl_class *c = class_of_object(x);
    if (!c || depth > 16) return nullptr;
    if (const auto *m = c->methods.find(s)) {
        *target = x;
        return m;
    }
    for (const auto &i : c->interfaces) {
        void *inner = *reinterpret_cast<void **>(static_cast<char *>(x) + i.offset);
        if (const auto *m = find_method(inner, s, target, depth + 1)) return m;
    }
    return nullptr;
}

Attr *find_attr(void *x, symbol *s, void **target, int depth = 0)
{
    t_tzl_class *c = class_of_object(x);
    if (!c || depth > 16) return nullptr;
    for (auto &[name, a] : c->attrs)
        if (name == s) {
            *target = x;
            return a;
        }
    for (const auto &i : c->interfaces) {
        void *inner = *reinterpret_cast<void **>(static_cast<char *>(x) + i.offset);
        if (Attr *a = find_attr(inner, s, target, depth + 1)) return a;
    }
    return nullptr;
}

// Calls of type 68 from other threads waiting for the main thread: a newer call on the
// same object and selector replaces the atoms of the waiting one.
struct Pending {
    void *x;
    symbol *s;
    method fn;
    std::vector<atom> args;
};
std::mutex g_pending_lock;
std::map<std::pair<void *, symbol *>, Pending *> g_pending;

// The queue runs calls only on live objects, so the record rides as the one atom.
void *run_pending(void *, symbol *, long, atom *argv)
{
    auto *pending = static_cast<Pending *>(atom_getobj(argv));
    std::vector<atom> args;
    bool live;
    {
        std::lock_guard<std::mutex> g(g_pending_lock);
        auto it = g_pending.find({pending->x, pending->s});
        live = it != g_pending.end() && it->second == pending;
        if (live) g_pending.erase(it);
        args.swap(pending->args);
    }
    if (live) reinterpret_cast<AtomsFn>(pending->fn)(pending->x, pending->s, (long)args.size(), args.data());
    delete pending;
    return nullptr;
}

void drop_pending(void *x)
{
    std::lock_guard<std::mutex> g(g_pending_lock);
    for (auto it = g_pending.begin(); it != g_pending.end();) {
        if (it->first.first == x)
            it = g_pending.erase(it);  // its queued run finds itself gone and only frees
        else
            ++it;
    }
}

// An atom-list call: at once on the main thread, else handed to it by its type.
void call_atoms(void *x, symbol *s, const _tzl_class::Method &m, long argc, atom *argv)
{
    if (m.type == TZL_METHOD_ATOMS || systhread_ismainthread()) {
        reinterpret_cast<AtomsFn>(m.fn)(x, s, argc, argv);
        return;
    }
    if (m.type == TZL_METHOD_DEFER) {
        defer(x, m.fn, s, argc, argv);
    } else if (m.type == TZL_METHOD_DEFER_LOW) {
        defer_low(x, m.fn, s, argc, argv);
    } else {
        std::lock_guard<std::mutex> g(g_pending_lock);
        auto &slot = g_pending[{x, s}];
        if (slot) {
            slot->args.assign(argv, argv + argc);
            return;
        }
        slot = new Pending{x, s, m.fn, std::vector<atom>(argv, argv + argc)};
        atom carrier;
        atom_setobj(&carrier, slot);
        defer_low(x, reinterpret_cast<method>(run_pending), s, 1, &carrier);
    }
}

bool is_atom_list_type(long t)
{
    return t == TZL_METHOD_ATOMS || t == TZL_METHOD_DEFER || t == TZL_METHOD_DEFER_LOW ||
           t == TZL_METHOD_DEFER_LOW_REPLACE;
}

void *nothing_method(void *, ...)
{
    return nullptr;
}

}  // namespace

namespace tazzle_internal {

// A setter's run: at once, or on the main thread for a deferred attribute written from
// another; the atoms are copied for the later run.
struct DeferredSet {
    Attr *attr;
    std::vector<atom> args;
};

void *run_deferred_set(void *x, symbol *, long, atom *argv)
{
    // argv[0] carries the record (a pointer atom survives the copy defer makes).
    auto *d = static_cast<DeferredSet *>(atom_getobj(argv));
    attr_set_now(x, d->attr, (long)d->args.size(), d->args.data());
    delete d;
    return nullptr;
}

ruv_err attr_set(void *x, Attr *a, long ac, atom *av)
{
    if (a->flags & TZL_ATTR_READONLY) return TZL_ERR_GENERIC;
    if ((a->flags & TZL_ATTR_DEFER_SET) && !systhread_ismainthread()) {
        atom carrier;
        atom_setobj(&carrier, new DeferredSet{a, std::vector<atom>(av, av + ac)});
        defer_low(x, reinterpret_cast<method>(run_deferred_set), a->name, 1, &carrier);
        return 0;
    }
    return attr_set_now(x, a, ac, av);
}

}  // namespace tazzle_internal

extern "C" {

t_tzl_class *tzl_class_new(const char *name, method mnew, method mfree, long size, long argtype, ...)
{
    if (!name || !*name || size < (long)sizeof(object)) {
        error("tazzle: cannot make class %s", name ? name : "(null)");
        return nullptr;
    }
    auto *c = new _tzl_class;
    c->name = gensym(name);
    c->mnew = mnew;
    c->mfree = mfree;
    c->size = size;
    c->argtype = argtype;
    c->carrier = class_new(name, nullptr, nullptr, size, nullptr, 0);
    if (!c->carrier) {
        delete c;
        return nullptr;
    }
    const uint32_t kind = RUV_KIND_TZL;
    std::memcpy(c->carrier->mlist[0].types, &kind, sizeof kind);
    Engine &e = engine();
    std::lock_guard<std::recursive_mutex> g(e.lock);
    if (!e.carriers.insert(c->carrier, c)) e.by_carrier[c->carrier] = c;
    return c;
}

ruv_err tzl_class_addmethod(t_tzl_class *c, method fn, const char *name, ...)
{
    if (!c || !fn || !name) return TZL_ERR_INVALID_PTR;
    va_list ap;
    va_start(ap, name);
    const long type = va_arg(ap, long);
    va_end(ap);
    c->methods.set(gensym(name), {fn, type});
    return 0;
}

ruv_err tzl_class_addattr(t_tzl_class *c, void *attr)
{
    Attr *a = tazzle_internal::attr_from_object(attr);
    if (!c || !a) return TZL_ERR_INVALID_PTR;
    for (auto &entry : c->attrs)
        if (entry.first == a->name) {
            // The class owns its attributes: the one replaced goes.
            if (entry.second != a) tzl_object_free(entry.second);
            entry.second = a;
            return 0;
        }
    c->attrs.emplace_back(a->name, a);
    return 0;
}

ruv_err tzl_class_addinterface(t_tzl_class *c, t_tzl_class *iclass, long fieldoffset, long)
{
    if (!c || fieldoffset < (long)sizeof(object) || fieldoffset + (long)sizeof(void *) > c->size)
        return TZL_ERR_INVALID_PTR;
    c->interfaces.push_back({iclass, fieldoffset});
    return 0;
}

ruv_err tzl_class_register(t_tzl_class *c)
{
    if (!c) return TZL_ERR_INVALID_PTR;
    Engine &e = engine();
    std::lock_guard<std::recursive_mutex> g(e.lock);
    auto [it, fresh] = e.classes.emplace(c->name, c);
    if (!fresh && it->second != c) {
        error("tazzle: class %s exists already", c->name->name);
        return TZL_ERR_GENERIC;
    }
    c->registered = true;
    return 0;
}

t_tzl_class *tzl_class_findbyname(symbol *name)
{
    static std::once_flag builtins;
    std::call_once(builtins, tazzle_internal::init_builtin_classes);
    Engine &e = engine();
    std::lock_guard<std::recursive_mutex> g(e.lock);
    auto it = e.classes.find(name);
    return it == e.classes.end() ? nullptr : it->second;
}

void *tzl_class_attr_get(t_tzl_class *c, symbol *name)
{
    if (!c) return nullptr;
    for (auto &[n, a] : c->attrs)
        if (n == name) return a->self;
    return nullptr;
}

symbol *tzl_class_name(t_tzl_class *c)
{
    return c ? c->name : nullptr;
}

long tzl_class_argtype(t_tzl_class *c)
{
    return c ? c->argtype : 0;
}

void tzl_class_funall(void (*fn)(t_tzl_class *c, void *arg), void *arg)
{
    if (!fn) return;
    std::vector<t_tzl_class *> all;
    {
        Engine &e = engine();
        std::lock_guard<std::recursive_mutex> g(e.lock);
        for (const auto &entry : e.classes) all.push_back(entry.second);
    }
    // Outside the lock: fn may make objects or classes.
    for (t_tzl_class *c : all) fn(c, arg);
}

long tzl_modifiers_from_kernel(long flags)
{
    long out = 0;
    if (flags & 1) out |= 1;    // command
    if (flags & 2) out |= 2;    // shift
    if (flags & 256) out |= 4;  // caps lock
    if (flags & 8) out |= 8;    // option
    if (flags & 4) out |= 16;   // control
    return out;
}

void *ruv_tzl_obex_tzlob_get(void *box)
{
    Engine &e = engine();
    std::lock_guard<std::recursive_mutex> g(e.lock);
    auto it = e.box_objects.find(box);
    return it == e.box_objects.end() ? nullptr : it->second;
}

void ruv_tzl_obex_tzlob_set(void *box, void *ob)
{
    if (!box) return;
    Engine &e = engine();
    std::lock_guard<std::recursive_mutex> g(e.lock);
    if (ob)
        e.box_objects[box] = ob;
    else
        e.box_objects.erase(box);
}

void *tzl_object_alloc(t_tzl_class *c)
{
    return c ? object_alloc(c->carrier) : nullptr;  // object_alloc zeroes the record
}

void *tzl_object_new(symbol *classname, ...)
{
    va_list ap;
    va_start(ap, classname);
    void *a[8];
    for (void *&p : a) p = va_arg(ap, void *);
    va_end(ap);
    return tzl_object_new_imp(classname, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

void *tzl_object_new_imp(symbol *classname, void *a1, void *a2, void *a3, void *a4, void *a5, void *a6,
                         void *a7, void *a8)
{
    t_tzl_class *c = tzl_class_findbyname(classname);
    if (!c) {
        tazzle_internal::unknown_class(classname);
        c = tzl_class_findbyname(classname);
        if (!c) return nullptr;
    }
    if (!c->mnew) return tzl_object_alloc(c);
    void *const a[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
    if (c->argtype == TZL_NEW_ATOMS)
        return reinterpret_cast<NewAtoms>(c->mnew)((long)(intptr_t)a[0], static_cast<atom *>(a[1]));
    return reinterpret_cast<New8>(c->mnew)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

int tzl_object_is(void *x)
{
    return class_of_object(x) ? 1 : 0;
}

ruv_err tzl_object_free(void *x)
{
    t_tzl_class *c = class_of_object(x);
    if (!c) return TZL_ERR_INVALID_PTR;
    drop_pending(x);
    tzl_object_unregister(x);
    if (c->mfree) reinterpret_cast<FreeFn>(c->mfree)(x);
    return object_free(x);
}

symbol *tzl_object_classname(void *x)
{
    t_tzl_class *c = class_of_object(x);
    return c ? c->name : gensym("");
}

void *tzl_object_method(void *x, symbol *s, ...)
{
    va_list ap;
    va_start(ap, s);
    void *a[8];
    for (void *&p : a) p = va_arg(ap, void *);
    va_end(ap);
    return tzl_object_method_imp(x, s, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

void *tzl_object_method_imp(void *x, symbol *s, void *a1, void *a2, void *a3, void *a4, void *a5, void *a6,
                            void *a7, void *a8)
{
    void *target = nullptr;
    const _tzl_class::Method *m = find_method(x, s, &target);
    if (!m) {
        // The kernel's own objects (the boxes that host engine objects) answer through the
        // kernel.
        if (x && s && !class_of_object(x) && !object_isnogood(static_cast<object *>(x)) && zgetfn(x, s))
            return object_method_imp(x, s, a1, a2, a3, a4, a5, a6, a7, a8);
        return nullptr;
    }
    void *const a[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
    if (is_atom_list_type(m->type)) {
        call_atoms(target, s, *m, (long)(intptr_t)a[0], static_cast<atom *>(a[1]));
        return nullptr;
    }
    if (m->type == TZL_METHOD_TYPED_ANSWER)
        return reinterpret_cast<AtomsAnswerFn>(m->fn)(target, s, (long)(intptr_t)a[0],
                                                      static_cast<atom *>(a[1]), static_cast<atom *>(a[2]));
    return reinterpret_cast<Call8>(m->fn)(target, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

method tzl_object_getmethod(void *x, symbol *s)
{
    void *target = nullptr;
    const _tzl_class::Method *m = find_method(x, s, &target);
    // Interface methods take their own object, so only the class's own are handed out.
    return m && target == x ? m->fn : reinterpret_cast<method>(nothing_method);
}

method tzl_object_getmethod_direct(void *x, symbol *s)
{
    void *target = nullptr;
    const _tzl_class::Method *m = find_method(x, s, &target);
    return m && target == x && !is_atom_list_type(m->type) && m->type != TZL_METHOD_TYPED_ANSWER ? m->fn
                                                                                                : nullptr;
}

ruv_err tzl_object_method_typed(void *x, symbol *s, long argc, atom *argv, atom *rv)
{
    if (argc < 0 || (argc > 0 && !argv)) return TZL_ERR_INVALID_PTR;
    void *target = nullptr;
    const _tzl_class::Method *m = find_method(x, s, &target);
    if (m && is_atom_list_type(m->type)) {
        call_atoms(target, s, *m, argc, argv);
        return 0;
    }
    if (m && m->type == TZL_METHOD_TYPED_ANSWER) {
        atom spare;
        reinterpret_cast<AtomsAnswerFn>(m->fn)(target, s, argc, argv, rv ? rv : &spare);
        return 0;
    }
    if (m) return TZL_ERR_GENERIC;  // private methods take no atoms
    // A typed message without method sets the attribute of its name.
    if (Attr *a = find_attr(x, s, &target); a && !(a->flags & TZL_ATTR_NO_USER_SET))
        return tazzle_internal::attr_set(target, a, argc, argv);
    return TZL_ERR_GENERIC;
}

void *tzl_object_register(void *x, symbol *name)
{
    if (!class_of_object(x) || !name || !*name->name) return nullptr;
    Engine &e = engine();
    std::lock_guard<std::recursive_mutex> g(e.lock);
    auto [it, fresh] = e.registered.emplace(name, x);
    if (!fresh && it->second != x) return nullptr;  // the name belongs to another object
    if (auto old = e.names.find(x); old != e.names.end() && old->second != name)
        e.registered.erase(old->second);
    e.names[x] = name;
    return x;
}

ruv_err tzl_object_unregister(void *x)
{
    Engine &e = engine();
    std::lock_guard<std::recursive_mutex> g(e.lock);
    auto it = e.names.find(x);
    if (it == e.names.end()) return TZL_ERR_GENERIC;
    e.registered.erase(it->second);
    e.names.erase(it);
    return 0;
}

void *tzl_object_findregistered(symbol *name)
{
    Engine &e = engine();
    std::lock_guard<std::recursive_mutex> g(e.lock);
    auto it = e.registered.find(name);
    return it == e.registered.end() ? nullptr : it->second;
}

symbol *tzl_object_findregisteredname(void *x)
{
    Engine &e = engine();
    std::lock_guard<std::recursive_mutex> g(e.lock);
    auto it = e.names.find(x);
    return it == e.names.end() ? nullptr : it->second;
}

void *tzl_object_attach(symbol *name, void *client)
{
    if (!name || !client) return nullptr;
    Engine &e = engine();
    std::lock_guard<std::recursive_mutex> g(e.lock);
    auto &list = e.clients[name];
    bool present = false;
    for (void *c : list) present = present || c == client;
    if (!present) list.push_back(client);
    auto it = e.registered.find(name);
    return it == e.registered.end() ? nullptr : it->second;
}

ruv_err tzl_object_detach(symbol *name, void *client)
{
    Engine &e = engine();
    std::lock_guard<std::recursive_mutex> g(e.lock);
    auto it = e.clients.find(name);
    if (it == e.clients.end()) return TZL_ERR_GENERIC;
    std::erase(it->second, client);
    if (it->second.empty()) e.clients.erase(it);
    return 0;
}

ruv_err tzl_object_notify(void *x, symbol *msg, void *data)
{
    symbol *name = tzl_object_findregisteredname(x);
    if (!name) return 0;
    std::vector<void *> clients;
    {
        Engine &e = engine();
        std::lock_guard<std::recursive_mutex> g(e.lock);
        if (auto it = e.clients.find(name); it != e.clients.end()) clients = it->second;
    }
    static symbol *const notify = gensym("notify");
    for (void *client : clients) {
        if (tzl_object_is(client))
            tzl_object_method_imp(client, notify, name, msg, x, data, nullptr, nullptr, nullptr, nullptr);
        else
            object_method(client, notify, name, msg, x, data);
    }
    return 0;
}

void *tzl_object_attr_get(void *x, symbol *name)
{
    void *target = nullptr;
    Attr *a = find_attr(x, name, &target);
    return a ? a->self : nullptr;
}

ruv_err tzl_object_attr_getnames(void *x, long *count, symbol ***names)
{
    if (!count || !names) return TZL_ERR_INVALID_PTR;
    *count = 0;
    *names = nullptr;
    if (!class_of_object(x)) return TZL_ERR_INVALID_PTR;
    std::vector<symbol *> all;
    // The class's own first, then those its interface objects answer for it.
    auto gather = [&all](auto &self, void *o, int depth) -> void {
        t_tzl_class *c = class_of_object(o);
        if (!c || depth > 16) return;
        for (auto &[name, a] : c->attrs)
            if (std::find(all.begin(), all.end(), name) == all.end()) all.push_back(name);
        for (const auto &i : c->interfaces)
            self(self, *reinterpret_cast<void **>(static_cast<char *>(o) + i.offset), depth + 1);
    };
    gather(gather, x, 0);
    if (all.empty()) return 0;
    *names = static_cast<symbol **>(sysmem_newptr((long)(all.size() * sizeof(symbol *))));
    if (!*names) return TZL_ERR_OUT_OF_MEM;
    std::copy(all.begin(), all.end(), *names);
    *count = (long)all.size();
    return 0;
}

ruv_err tzl_class_attr_addattr_parse(t_tzl_class *c, const char *attrname, const char *property,
                                     const char *text)
{
    if (!c || !attrname || !property || !text) return TZL_ERR_INVALID_PTR;
    symbol *name = gensym(attrname);
    if (std::none_of(c->attrs.begin(), c->attrs.end(), [name](const auto &a) { return a.first == name; }))
        return TZL_ERR_GENERIC;
    // Words become symbols and numbers numbers; a text in double quotes is one symbol.
    std::vector<atom> value;
    for (const char *p = text; *p;) {
        while (*p == ' ') ++p;
        if (!*p) break;
        atom a;
        if (*p == '"') {
            const char *end = strchr(p + 1, '"');
            const std::string word(p + 1, end ? size_t(end - p - 1) : strlen(p + 1));
            atom_setsym(&a, gensym(word.c_str()));
            p = end ? end + 1 : p + strlen(p);
        } else {
            const char *end = strchr(p, ' ');
            const std::string word(p, end ? size_t(end - p) : strlen(p));
            char *rest = nullptr;
            const long whole = strtol(word.c_str(), &rest, 10);
            if (!*rest) {
                atom_setlong(&a, whole);
            } else {
                const double number = strtod(word.c_str(), &rest);
                if (!*rest)
                    atom_setfloat(&a, number);
                else
                    atom_setsym(&a, gensym(word.c_str()));
            }
            p += word.size();
        }
        value.push_back(a);
    }
    c->attr_properties[name][gensym(property)] = value;
    return 0;
}

long tzl_object_attr_getattr(void *x, symbol *attrname, symbol *property, long max, atom *out)
{
    void *target = nullptr;
    if (!find_attr(x, attrname, &target) || !target) return 0;
    t_tzl_class *c = class_of_object(target);
    auto attr = c->attr_properties.find(attrname);
    if (attr == c->attr_properties.end()) return 0;
    auto found = attr->second.find(property);
    if (found == attr->second.end()) return 0;
    const long n = std::min(max, (long)found->second.size());
    for (long i = 0; out && i < n; ++i) out[i] = found->second[(size_t)i];
    return n;
}

ruv_err tzl_attr_user_touch(void *x, symbol *name)
{
    void *target = nullptr;
    if (!name || !find_attr(x, name, &target)) return TZL_ERR_GENERIC;
    static symbol *const modified = gensym("attr_modified");
    return tzl_object_notify(x, modified, name);
}

long tzl_attr_usercanget(void *x, symbol *name)
{
    void *target = nullptr;
    Attr *a = find_attr(x, name, &target);
    return a && !(a->flags & TZL_ATTR_NO_USER_GET) ? 1 : 0;
}

void *tzl_getbytes(long size)
{
    return size > 0 ? sysmem_newptrclear(size) : nullptr;
}

void tzl_freebytes(void *p, long)
{
    if (p) sysmem_freeptr(p);
}

}  // extern "C"

namespace tazzle_internal {

Attr *find_object_attr(void *x, symbol *s, void **target)
{
    return find_attr(x, s, target);
}

}  // namespace tazzle_internal

// ---- Small services ----

namespace {

void post_formatted(void *x, bool is_error, const char *fmt, va_list args)
{
    char text[4096];
    vsnprintf(text, sizeof text, fmt, args);
    if (is_error)
        object_error(static_cast<object *>(x), "%s", text);
    else
        object_post(static_cast<object *>(x), "%s", text);
}

}  // namespace

extern "C" {

void tzl_copy_bytes(const void *src, void *dst, long bytes)
{
    if (src && dst && bytes > 0) memmove(dst, src, (size_t)bytes);
}

long tzl_rand(void)
{
    return rerand();
}

symbol *tzl_symbol_unique(void)
{
    return symbol_unique();
}

void tzl_object_post(void *x, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    post_formatted(x, false, fmt, args);
    va_end(args);
}

void tzl_object_error(void *x, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    post_formatted(x, true, fmt, args);
    va_end(args);
}

}  // extern "C"
