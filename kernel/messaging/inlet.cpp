// Inlet records: their class and what they do with each message (forward to the
// target by name, or call the one method of a numbered inlet), the connection check
// typed outlets ask them, the creators that keep the holder's extension store in the
// first record, the extension container that holds the store when an object has no
// inlet record, retargeting and chaining, the queries, freeing and deleting, and the
// standard answer that every inlet but the first is cold.
#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "kernel/messaging/outlet_internal.h"
#include "kernel/objects/dispatch_internal.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/object_registry.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/legacy.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

using namespace ruv_messaging;

static_assert(offsetof(inlet, expects) == offsetof(obex_container, expects) &&
                  offsetof(inlet, target) == offsetof(obex_container, target) &&
                  offsetof(inlet, holder) == offsetof(obex_container, holder) &&
                  offsetof(inlet, next) == offsetof(obex_container, next) &&
                  offsetof(inlet, obex) == offsetof(obex_container, obex) &&
                  sizeof(inlet) == sizeof(obex_container),
              "the extension container shares the inlet record's layout");

namespace ruv_messaging {

ruvclass *g_inlet_class = nullptr;
ruvclass *g_container_class = nullptr;

InletExpects g_inlet_expects[kInletExpectsMost];

namespace {

struct ExpectsKey {
    symbol *selector;
    method fn;
    bool operator==(const ExpectsKey &o) const { return selector == o.selector && fn == o.fn; }
};

struct ExpectsHash {
    size_t operator()(const ExpectsKey &k) const
    {
        return std::hash<const void *>()(k.selector) * 31 + std::hash<const void *>()(reinterpret_cast<const void *>(k.fn));
    }
};

std::mutex g_expects_mutex;
std::unordered_map<ExpectsKey, uint32_t, ExpectsHash> *g_expects_numbers = nullptr;  // under the mutex
uint32_t g_expects_count = 0;

// The pair's number, given it now if it has none; kNoExpects when the table is full.
// Records of one class ask for the same pair one after another: the thread's last
// answer serves them without the lock.
uint32_t expects_number(symbol *selector, method fn)
{
    thread_local ExpectsKey last_key = {nullptr, nullptr};
    thread_local uint32_t last_number = kNoExpects;
    const ExpectsKey key = {selector, fn};
    if (last_number != kNoExpects && key == last_key) return last_number;
    std::lock_guard<std::mutex> lock(g_expects_mutex);
    if (!g_expects_numbers) {
        g_expects_numbers = new std::unordered_map<ExpectsKey, uint32_t, ExpectsHash>();
        // Number 0: what a record that expects nothing has, an extension container too.
        g_inlet_expects[0] = {nullptr, reinterpret_cast<method>(nullfn)};
        g_expects_numbers->emplace(ExpectsKey{nullptr, reinterpret_cast<method>(nullfn)}, 0);
        g_expects_count = 1;
    }
    uint32_t number;
    if (auto found = g_expects_numbers->find(key); found != g_expects_numbers->end()) {
        number = found->second;
    } else {
        if (g_expects_count >= kInletExpectsMost) return kNoExpects;
        number = g_expects_count++;
        g_inlet_expects[number] = {selector, fn};
        g_expects_numbers->emplace(key, number);
    }
    last_key = key;
    last_number = number;
    return number;
}

}  // namespace

void inlet_int(inlet *x, atom_long n)
{
    const InletExpects &e = expects_of(x);
    if (!e.selector) {
        // An inlet chained to an outlet (a subpatcher's) passes straight through it.
        if (is_outlet_record(x->target))
            outlet_int(static_cast<outlet *>(x->target), n);
        else if (x->target)
            reinterpret_cast<void (*)(void *, atom_long)>(getfn(x->target, g_sym.int_))(x->target, n);
    } else if (e.selector == g_sym.int_) {
        reinterpret_cast<void (*)(void *, atom_long)>(e.fn)(x->target, n);
    } else if (e.selector == g_sym.float_) {
        reinterpret_cast<void (*)(void *, double)>(e.fn)(x->target, static_cast<double>(n));
    } else {
        object_error(x->holder, "inlet: int: wrong message or type %s", e.selector->name);
    }
}

void inlet_float(inlet *x, double f)
{
    const InletExpects &e = expects_of(x);
    if (!e.selector) {
        if (is_outlet_record(x->target))
            outlet_float(static_cast<outlet *>(x->target), f);
        else if (x->target)
            reinterpret_cast<void (*)(void *, double)>(getfn(x->target, g_sym.float_))(x->target, f);
    } else if (e.selector == g_sym.float_) {
        reinterpret_cast<void (*)(void *, double)>(e.fn)(x->target, f);
    } else if (e.selector == g_sym.int_) {
        reinterpret_cast<void (*)(void *, atom_long)>(e.fn)(x->target, truncate_to_long(f));
    } else {
        object_error(x->holder, "inlet: float: wrong message or type %s", e.selector->name);
    }
}

}  // namespace ruv_messaging

namespace {

messlist *g_inlet_mess = nullptr;
std::once_flag g_inlet_once;
std::once_flag g_container_once;

template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

using bang_fn = void (*)(void *);
using pair_fn = void (*)(void *, atom_long, atom_long);
using gimme_fn = void (*)(void *, symbol *, long, atom *);

const char *name_of(symbol *s)
{
    return s && s->name ? s->name : "";
}

// ---- what a record does with a message ------------------------------------------

void inlet_bang(inlet *x)
{
    const InletExpects &e = expects_of(x);
    if (!e.selector) {
        if (is_outlet_record(x->target))
            outlet_bang(static_cast<outlet *>(x->target));
        else if (x->target)
            reinterpret_cast<bang_fn>(getfn(x->target, g_sym.bang))(x->target);
    } else if (e.selector == g_sym.bang) {
        reinterpret_cast<bang_fn>(e.fn)(x->target);
    } else {
        object_error(x->holder, "inlet: bang: wrong message %s", name_of(e.selector));
    }
}

void inlet_fixfix(inlet *x, atom_long a, atom_long b)
{
    const InletExpects &e = expects_of(x);
    if (!e.selector) {
        if (x->target) reinterpret_cast<pair_fn>(getfn(x->target, g_sym.fixfix))(x->target, a, b);
    } else if (e.selector == g_sym.fixfix) {
        reinterpret_cast<pair_fn>(e.fn)(x->target, a, b);
    } else {
        object_error(x->holder, "inlet: fixfix: wrong message or type %s", name_of(e.selector));
    }
}

void inlet_list(inlet *x, symbol *, long argc, atom *argv)
{
    const InletExpects &e = expects_of(x);
    if (!e.selector) {
        if (x->target) typedmess(x->target, g_sym.list, argc, argv);
    } else if (e.selector == g_sym.list) {
        reinterpret_cast<gimme_fn>(e.fn)(x->target, g_sym.list, argc, argv);
    } else {
        object_error(x->holder, "inlet: list: wrong message or type");
    }
}

void inlet_anything(inlet *x, symbol *s, long argc, atom *argv)
{
    const InletExpects &e = expects_of(x);
    if (!e.selector) {
        if (x->target) typedmess(x->target, s, argc, argv);
    } else if (e.selector == s) {
        reinterpret_cast<gimme_fn>(e.fn)(x->target, s, argc, argv);
    } else {
        object_error(x->holder, "inlet: wrong message or type");
    }
}

// 0 accepts a connection from an outlet of the type, non-zero refuses it.
long inlet_checkin(inlet *x, symbol *type)
{
    symbol *s = expects_of(x).selector;
    if (s) {
        const bool number = s == g_sym.int_ || s == g_sym.float_;
        if (type == s) return 0;
        if (number && (type == g_sym.int_ || type == g_sym.float_)) return 0;
        if (number && type == g_sym.list) return 0;
        return 1;
    }
    if (!x->target) return 0;
    if (egetfn(x->target, g_sym.checkin) == reinterpret_cast<method>(nullfn)) return 0;
    return reinterpret_cast<long>(object_method(x->target, g_sym.checkin, type));
}

void define_inlet_class()
{
    messaging_symbols_init();
    symbol *name = gensym("inlet");
    c_setup(nullptr, name, 0, nullptr);
    c_new(name, as_method(inlet_free), sizeof(inlet), 1, 0);
    addbang(as_method(inlet_bang));
    addint(as_method(inlet_int));
    addfloat(as_method(inlet_float));
    addmess(as_method(inlet_fixfix), "fixfix", atomtype_long, atomtype_long, 0);
    addmess(as_method(inlet_list), "list", atomtype_gimme, 0);
    addmess(as_method(inlet_anything), "anything", atomtype_gimme, 0);
    addmess(as_method(inlet_checkin), "checkin", atomtype_cant, 0);
    c_install(&g_inlet_mess);
    if (g_inlet_mess) g_inlet_class = reinterpret_cast<ruvclass *>(g_inlet_mess[0].sel);
    // Boxes' objects are mostly of the records' size: apart, they lie side by side.
    if (g_inlet_class) g_inlet_class->poollane = kInletLane;
}

void define_container_class()
{
    messaging_symbols_init();
    ruvclass *c = class_new("obex_container", nullptr, as_method(inlet_free), sizeof(inlet), nullptr, 0);
    if (!c) return;
    c->smallheader = 1;
    c->poollane = kInletLane;
    class_register(g_sym.nobox, c);
    g_container_class = c;
}

// ---- keeping the store in the first record ----------------------------------------

bool valid_holder(object *holder)
{
    return holder && object_live(holder) && has_full_header(holder);
}

inlet *record_new(object *holder, void *target, symbol *selector, symbol *methodname)
{
    inlet_initclass();
    if (!g_inlet_class) return nullptr;
    method fn = reinterpret_cast<method>(nullfn);
    if (methodname && target) fn = getfn(target, methodname);
    const uint32_t expects = expects_number(selector, fn);
    if (expects == kNoExpects) {
        error("inlet: no room for another kind of inlet (%s)", name_of(selector));
        return nullptr;
    }
    auto *r = static_cast<inlet *>(object_alloc(g_inlet_class));
    if (!r) return nullptr;
    r->expects = expects;
    r->target = target;
    r->holder = holder;
    return r;
}

// Puts r at the head; the store moves into it, and a container it replaces is freed.
void put_at_head(object *holder, inlet *r)
{
    inlet *first = holder->inlets;
    if (first) {
        if (first->obex) {
            r->obex = first->obex;
            first->obex = nullptr;
        }
        if (is_container_record(first)) object_free(first);  // unlinks itself
    }
    r->next = holder->inlets;
    holder->inlets = r;
}

void put_at_tail(object *holder, inlet *r)
{
    inlet *first = holder->inlets;
    if (first && is_container_record(first)) {
        if (first->next)
            error("%s: inlet obex_container should be only inlet, but is not",
                  object_classname(holder)->name);
        r->obex = first->obex;
        first->obex = nullptr;
        object_free(first);
        first = holder->inlets;
        if (first && r->obex) {
            // Records stood behind the container: the store belongs in the first one.
            if (!first->obex) first->obex = r->obex;
            r->obex = nullptr;
        }
    }
    inlet **link = &holder->inlets;
    while (*link) link = &(*link)->next;
    *link = r;
}

}  // namespace

// ---- classes ------------------------------------------------------------------------

void inlet_initclass(void)
{
    // Asked for by every inlet record made: once the class is there, one load answers.
    static std::atomic<bool> ready{false};
    if (ready.load(std::memory_order_acquire)) return;
    std::call_once(g_inlet_once, define_inlet_class);
    ready.store(true, std::memory_order_release);
}

void obex_container_init(void)
{
    std::call_once(g_container_once, define_container_class);
}

inlet *obex_container_new(object *holder)
{
    obex_container_init();
    if (!g_container_class) return nullptr;
    auto *r = static_cast<inlet *>(object_alloc(g_container_class));
    if (!r) return nullptr;
    r->holder = holder;
    r->target = holder;
    return r;
}

ruv_err object_obex_set_sneaky(object *x, obex_store *store)
{
    inlet *first = x->inlets;
    if (!first) {
        if (!store) return RUV_ERR_NONE;
        first = obex_container_new(x);
        if (!first) return RUV_ERR_GENERIC;
        // Released: a notification on another thread may look for the store meanwhile.
        __atomic_store_n(&x->inlets, first, __ATOMIC_RELEASE);
    }
    // A tagged word standing for a store gives way to the store, as it does in an
    // instance field.
    const auto held = reinterpret_cast<uintptr_t>(first->obex);
    if (store && held && !(held & ruv_obex_place::kTags) && first->obex != store) {
        error("object_obex_set_sneaky: already existing outlet object %s for %s",
              object_classname(first->obex)->name, object_classname(x)->name);
        return RUV_ERR_GENERIC;
    }
    __atomic_store_n(&first->obex, store, __ATOMIC_RELEASE);
    return RUV_ERR_NONE;
}

// ---- creation -----------------------------------------------------------------------

namespace {

inlet *inlet_at_head(void *holder, void *target, symbol *selector, symbol *methodname)
{
    auto *h = static_cast<object *>(holder);
    if (!valid_holder(h)) return nullptr;
    inlet *r = record_new(h, target, selector, methodname);
    if (r) put_at_head(h, r);
    return r;
}

}  // namespace

inlet *inlet4(void *holder, void *target, const char *selector, const char *methodname)
{
    return inlet_at_head(holder, target, selector ? gensym(selector) : nullptr,
                         methodname ? gensym(methodname) : nullptr);
}

inlet *inlet_new(void *owner, const char *selector)
{
    return inlet4(owner, owner, selector, selector);
}

namespace {

// The method names of numbered inlets ("in1" ... "in9", "ft1" ... "ft9"), interned
// once: nearly every object makes one or two such inlets.
struct NumberedNames {
    symbol *in[9];
    symbol *ft[9];
    NumberedNames()
    {
        for (int i = 0; i < 9; ++i) {
            const char digit = static_cast<char>('1' + i);
            const char in_name[4] = {'i', 'n', digit, 0};
            const char ft_name[4] = {'f', 't', digit, 0};
            in[i] = gensym(in_name);
            ft[i] = gensym(ft_name);
        }
    }
};

const NumberedNames &numbered_names()
{
    static const NumberedNames names;
    return names;
}

inlet *numbered_inlet(void *owner, short n, bool floats)
{
    if (n < 1 || n > 9) {
        post("- external object error:");
        post("inlet %ld out of range", static_cast<long>(n));
        return nullptr;
    }
    messaging_symbols_init();
    const NumberedNames &names = numbered_names();
    return floats ? inlet_at_head(owner, owner, g_sym.float_, names.ft[n - 1])
                  : inlet_at_head(owner, owner, g_sym.int_, names.in[n - 1]);
}

}  // namespace

inlet *intin(void *owner, short n)
{
    return numbered_inlet(owner, n, false);
}

inlet *floatin(void *owner, short n)
{
    return numbered_inlet(owner, n, true);
}

inlet *inlet_append(object *holder, void *target, symbol *selector, symbol *methodname)
{
    if (!valid_holder(holder)) return nullptr;
    inlet *r = record_new(holder, target, selector, methodname);
    if (r) put_at_tail(holder, r);
    return r;
}

inlet *inlet_insert_after(object *holder, void *target, symbol *selector, symbol *methodname, inlet *previous)
{
    if (!previous) {
        if (!valid_holder(holder)) return nullptr;
        inlet *r = record_new(holder, target, selector, methodname);
        if (r) put_at_head(holder, r);
        return r;
    }
    if (is_container_record(previous)) return inlet_append(holder, target, selector, methodname);
    if (!valid_holder(holder) || !object_live(previous) || !is_inlet_record(previous)) return nullptr;
    inlet *r = record_new(holder, target, selector, methodname);
    if (!r) return nullptr;
    r->next = previous->next;
    previous->next = r;
    return r;
}

// ---- routing -------------------------------------------------------------------------

void inlet_to(inlet *x, void *target)
{
    if (!x) return;
    x->target = target;
    topology_changed();
}

void inlet_chain(inlet *x)
{
    if (!x) return;
    if (!x->target || !object_live(x->target) || !is_outlet_record(x->target)) {
        error("inlet_chain: the inlet's target is not an outlet");
        return;
    }
    set_feeder(static_cast<outlet *>(x->target), x);
}

// ---- queries -------------------------------------------------------------------------

long inlet_count(object *x)
{
    if (!object_live(x)) return 0;
    ruvclass *c = class_of(x);
    if (!c) return 0;
    const long own = c->nofirstinlet ? 0 : 1;
    if (c->smallheader) return own;
    // An extension container at the head of the list holds the store, not an inlet:
    // the object keeps its own first inlet (a box in a patcher stores "#P" and "#B"
    // there and must still take patch cords).
    inlet *r = x->inlets;
    if (r && is_container_record(r)) return own;
    long n = own;
    for (; r; r = r->next) ++n;
    return n;
}

void *inlet_nth(object *x, long n)
{
    if (!object_live(x) || n < 0) return nullptr;
    if (!has_full_header(x)) return n == 0 ? x : nullptr;
    inlet *r = x->inlets;
    if (n == 0) return x;
    if (r && is_container_record(r)) return nullptr;
    for (long i = 1; r; r = r->next, ++i)
        if (i == n) return r;
    return nullptr;
}

long inlet_isinlet(void *x)
{
    return x && object_live(x) && is_inlet_record(x);
}

symbol *inlet_getselector(const inlet *x)
{
    return x ? expects_of(x).selector : nullptr;
}

method inlet_getmethod(const inlet *x)
{
    return x ? expects_of(x).fn : nullptr;
}

long inlet_iscontainer(void *x)
{
    return x && object_live(x) && is_container_record(x);
}

// ---- freeing -------------------------------------------------------------------------

void inlet_free(inlet *x)
{
    // Nothing may keep delivering into a record that is gone.
    outlet_disconnect_receiver(x);
    topology_changed();
    // The target may be gone already (an inlet that forwards to its holder's own
    // outlet, freed first): only a live proxy is told.
    if (x->target && object_live(x->target) && is_proxy(x->target)) proxy_forget_record(x->target, x);
    // The record may hold the word that stands for its holder's store, not a store.
    if (obex_store *st = x->obex) {
        x->obex = nullptr;
        if (!(reinterpret_cast<uintptr_t>(st) & ruv_obex_place::kTags)) object_free(st);
    }
    object *holder = x->holder;
    if (!holder || !object_live(holder) || !has_full_header(holder)) return;
    inlet **link = &holder->inlets;
    while (*link && *link != x) link = &(*link)->next;
    if (*link)
        *link = x->next;
    else
        bug("inlet: %s: didn't find it", object_classname(holder)->name);
}

void inlet_delete(inlet *x)
{
    if (!x || !object_live(x)) return;
    object *holder = x->holder;
    if (holder && object_live(holder)) {
        object *box = nullptr, *patcher = nullptr;
        object_obex_lookup(holder, g_sym.box, &box);
        object_obex_lookup(holder, g_sym.patcher, &patcher);
        if (box && patcher) object_method(patcher, g_sym.freelinesconnectedto, box, 0, x);
    }
    if (x->obex && holder && valid_holder(holder)) {
        inlet *next = x->next;
        if (!next) {
            next = obex_container_new(holder);
            if (next) x->next = next;
        }
        if (next) {
            next->obex = x->obex;
            x->obex = nullptr;
        }
    }
    object_free(x);
}

void inlet_freeall(object *x)
{
    if (!x || !object_live(x) || !has_full_header(x)) return;
    ruv_messaging::inlets_free(x);
}

void ruv_messaging::inlets_free(object *x)
{
    disconnect_live_receiver(x, ruv_dispatch_internal::class_of(x));
    while (inlet *r = x->inlets) {
        inlet *next = r->next;
        object_free(r);
        if (x->inlets == r) x->inlets = next;  // a record that did not unlink itself
    }
}

void stdinletinfo(object *, void *, long index, char *flag)
{
    if (flag && index > 0) *flag = 1;
}
