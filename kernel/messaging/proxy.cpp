// Inlet proxies: the "proxy" class, its constructors and the binding to inlet
// records, delivery to the owner with the inlet number held per thread (and in the
// owner's number location), proxy_getinlet, and hiding the number while the owner
// sends, so that its own leftmost inlet sees 0 when its output feeds back.
#include "ruv/proxy.h"

#include <mutex>

#include "kernel/messaging/outlet_internal.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

using namespace ruv_messaging;

namespace ruv_messaging {
// Turned on by the first proxy made and not cleared again here.
std::atomic<bool> g_proxies_exist{false};
ruvclass *g_proxy_class = nullptr;
}  // namespace ruv_messaging

namespace {

struct Proxy {
    // The header comes first, so a pointer to the proxy is also a pointer to an object.
    object ob;
    long *location;  // slot in the owner that holds the number during a delivery
    object *owner;
    int64_t number;
    method fn_int;  // the owner's methods, looked up once
    method fn_bang;
    method fn_float;
    method fn_list;
    symbol *mapsel;  // "anything" goes to this method of the owner when set
    inlet *record;   // the inlet record that targets the proxy
};

// The proxy whose delivery runs innermost on this thread, and its number.
__attribute__((tls_model("initial-exec"))) thread_local Proxy *t_active = nullptr;
// Kept apart from the proxy's own number because proxy_enteroutlet_formaster sets it to 0 while
// the delivery, and t_active, go on.
__attribute__((tls_model("initial-exec"))) thread_local long t_number = 0;

std::once_flag g_proxy_once;

template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// A null or freed owner gives an empty string, so the result can always be printed.
const char *classname_of(object *x)
{
    symbol *s = x && !object_isnogood(x) ? object_classname(x) : nullptr;
    return s && s->name ? s->name : "";
}

// Holds the number in the thread's active slots and the owner's location for one
// delivery; restores both afterwards.
class Delivery {
public:
    explicit Delivery(Proxy *p) : p_(p), proxy_(t_active), number_(t_number)
    {
        if (p->location) {
            // Deliveries nest like a stack: if proxy 1 fires while proxy 2 of the same owner
            // delivers, the location goes 0, 2, 1, then back to 2 and 0 as each one saves what it
            // found.
            saved_ = *p->location;
            *p->location = static_cast<long>(p->number);
        }
        t_active = p;
        t_number = static_cast<long>(p->number);
    }
    ~Delivery()
    {
        t_active = proxy_;
        t_number = number_;
        if (p_->location) *p_->location = saved_;
    }
    // A copy would restore the saved values a second time, perhaps in the middle of another
    // delivery.
    Delivery(const Delivery &) = delete;
    Delivery &operator=(const Delivery &) = delete;

private:
    Proxy *p_;
    Proxy *proxy_;
    long number_;
    long saved_ = 0;
};

void not_understood(Proxy *p, symbol *selector)
{
    error("%s doesn't understand \"%s\"", classname_of(p->owner), selector->name);
}

void proxy_bang(Proxy *p)
{
    Delivery d(p);
    // The call runs while d is alive, so the owner's method can ask proxy_getinlet or read its
    // location; the number is gone once this returns.
    if (p->fn_bang)
        reinterpret_cast<void (*)(object *)>(p->fn_bang)(p->owner);
    else
        not_understood(p, g_sym.bang);
}

void proxy_int(Proxy *p, atom_long n)
{
    Delivery d(p);
    if (p->fn_int)
        reinterpret_cast<void (*)(object *, atom_long)>(p->fn_int)(p->owner, n);
    else
        not_understood(p, g_sym.int_);
}

void proxy_float(Proxy *p, double f)
{
    Delivery d(p);
    if (p->fn_float)
        reinterpret_cast<void (*)(object *, double)>(p->fn_float)(p->owner, f);
    else
        not_understood(p, g_sym.float_);
}

void proxy_list(Proxy *p, symbol *s, long argc, atom *argv)
{
    Delivery d(p);
    // Without a list method the message goes through the general dispatch, with its selector
    // unchanged.
    if (p->fn_list)
        reinterpret_cast<void (*)(object *, symbol *, long, atom *)>(p->fn_list)(p->owner, s, argc, argv);
    else
        typedmess(p->owner, s, argc, argv);
}

void proxy_anything(Proxy *p, symbol *s, long argc, atom *argv)
{
    Delivery d(p);
    // The original selector travels as the first argument: with mapsel foo, the message "bar 1 2"
    // calls the owner's foo with s = bar and argc = 2.
    if (p->mapsel)
        object_method(p->owner, p->mapsel, s, argc, argv);
    else
        typedmess(p->owner, s, argc, argv);
}

void proxy_anythingmap(Proxy *p, symbol *s)
{
    // A null symbol removes the mapping.
    p->mapsel = s;
}

bool owner_has(Proxy *p, symbol *s)
{
    // The lookup reports a missing method as nullfn, not null, so a null test would accept every
    // selector.
    return egetfn(p->owner, s) != reinterpret_cast<method>(nullfn);
}

// 0 accepts a connection from an outlet of the type.
long proxy_checkin(Proxy *p, symbol *type)
{
    if (!p->owner || object_isnogood(p->owner)) return 1;
    if (owner_has(p, type) || owner_has(p, g_sym.anything)) return 0;
    // Only list, float and int may fall back on the owner's int or float method. An owner with
    // just a float method accepts an int outlet but refuses a bang outlet, which needs bang or
    // anything.
    if (type != g_sym.list && type != g_sym.float_ && type != g_sym.int_) return 1;
    if (owner_has(p, g_sym.int_)) return 0;
    if (!owner_has(p, g_sym.float_)) return 1;
    return 0;
}

// A proxy freed before its record leaves the record delivering nowhere rather than
// into freed memory.
void proxy_free(Proxy *p)
{
    // A record that has since been pointed at another target is left alone.
    if (p->record && !object_isnogood(p->record) && p->record->target == p) {
        p->record->target = nullptr;
        topology_changed();
    }
    p->record = nullptr;
    if (t_active == p) t_active = nullptr;
}

void define_proxy_class()
{
    messaging_symbols_init();
    ruvclass *c = class_new("proxy", nullptr, as_method(proxy_free), sizeof(Proxy), nullptr, 0);
    // The once flag is spent even so: the class stays null and every later make returns null.
    if (!c) return;
    class_addmethod(c, as_method(proxy_bang), "bang", 0);
    class_addmethod(c, as_method(proxy_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(proxy_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(proxy_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(proxy_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, as_method(proxy_anythingmap), "anythingmap", atomtype_cant, 0);
    class_addmethod(c, as_method(proxy_checkin), "checkin", atomtype_cant, 0);
    class_register(g_sym.nobox, c);
    // Set last, so that a caller coming through proxy_initclass finds either no class or one with
    // all its methods.
    g_proxy_class = c;
}

// Turns nullfn into null, so that the delivery methods can test their cached pointers directly.
method owner_method(object *owner, symbol *s)
{
    method fn = zgetfn(owner, s);
    return fn == reinterpret_cast<method>(nullfn) ? nullptr : fn;
}

Proxy *make(void *ownerv, long number, long *location)
{
    proxy_initclass();
    auto *owner = static_cast<object *>(ownerv);
    if (!g_proxy_class || !owner || object_isnogood(owner) || !has_full_header(owner)) return nullptr;
    auto *p = static_cast<Proxy *>(object_alloc(g_proxy_class));
    if (!p) return nullptr;
    p->owner = owner;
    p->number = number;
    p->location = location;
    // These four are not looked up again: a method the owner gains later is not seen through them.
    p->fn_int = owner_method(owner, g_sym.int_);
    p->fn_bang = owner_method(owner, g_sym.bang);
    p->fn_float = owner_method(owner, g_sym.float_);
    p->fn_list = owner_method(owner, g_sym.list);
    p->mapsel = nullptr;
    // Outside a delivery the location reads 0, the number of the leftmost inlet.
    if (location) *location = 0;
    p->record = nullptr;
    // The class flag makes this run for the first proxy of each owner class only, so further
    // proxies of that class do not call proxies_changed again.
    if (ruvclass *c = class_of(owner); c && !(c->flags & CLASS_FLAG_INLET_PROXIES)) {
        c->flags |= CLASS_FLAG_INLET_PROXIES;
        g_proxies_exist.store(true, std::memory_order_relaxed);
        proxies_changed();
    }
    return p;
}

// Takes over the proxy: without a record it is freed here, as no caller has seen it yet, and the
// constructor returns null.
void *bind(Proxy *p, inlet *record)
{
    if (!record) {
        object_free(p);
        return nullptr;
    }
    p->record = record;
    return p;
}

bool live_proxy(void *x)
{
    // The order matters: is_proxy reads the object's class, so null and freed pointers are turned
    // away before it.
    return x && !object_isnogood(x) && is_proxy(x);
}

}  // namespace

bool ruv_messaging::is_proxy(const void *x)
{
    return g_proxy_class && class_of(x) == g_proxy_class;
}

// The proxy must be a live one, as nothing is checked here. If it has moved to another record
// meanwhile, that newer binding is kept.
void ruv_messaging::proxy_forget_record(void *proxy, inlet *record)
{
    auto *p = static_cast<Proxy *>(proxy);
    if (p->record == record) p->record = nullptr;
}

void proxy_initclass(void)
{
    std::call_once(g_proxy_once, define_proxy_class);
}

void *proxy_new(void *owner, long number, long *location)
{
    Proxy *p = make(owner, number, location);
    return p ? bind(p, inlet4(owner, p, nullptr, nullptr)) : nullptr;
}

void *proxy_append(void *owner, long number, long *location)
{
    Proxy *p = make(owner, number, location);
    return p ? bind(p, inlet_append(static_cast<object *>(owner), p, nullptr, nullptr)) : nullptr;
}

void *proxy_insert(void *owner, long number, long *location, void *after)
{
    // The previous record is null when after is not a live proxy, or is one without a record.
    inlet *previous = live_proxy(after) ? static_cast<Proxy *>(after)->record : nullptr;
    Proxy *p = make(owner, number, location);
    if (!p) return nullptr;
    return bind(p, inlet_insert_after(static_cast<object *>(owner), p, nullptr, nullptr, previous));
}

void *proxy_new_forinlet(void *owner, long number, long *location, inlet *existing)
{
    Proxy *p = make(owner, number, location);
    // A null or freed record is no failure here, unlike in bind: the proxy is returned unbound,
    // and proxy_setinletptr can give it a record later.
    if (p && existing && !object_isnogood(existing)) {
        inlet_to(existing, p);
        p->record = existing;
    }
    return p;
}

inlet *proxy_setinletptr(void *proxy, inlet *record)
{
    if (!live_proxy(proxy)) return nullptr;
    auto *p = static_cast<Proxy *>(proxy);
    inlet *old = p->record;
    // The record given up delivers straight to the owner again. This comes before the new binding,
    // so passing the same record twice still ends with it targeting the proxy.
    if (old && !object_isnogood(old)) inlet_to(old, p->owner);
    p->record = record;
    if (record) inlet_to(record, p);
    return old;
}

inlet *proxy_getinletptr(void *proxy)
{
    return live_proxy(proxy) ? static_cast<Proxy *>(proxy)->record : nullptr;
}

void proxy_delete(void *proxy)
{
    if (!live_proxy(proxy)) return;
    auto *p = static_cast<Proxy *>(proxy);
    // The record goes first, while its target still exists.
    if (inlet *r = p->record; r && !object_isnogood(r)) inlet_delete(r);
    object_free(p);
}

long proxy_getinlet(object *x)
{
    Proxy *active = t_active;
    if (!active || !x || !has_full_header(x)) return 0;
    // The active proxy counts only if one of x's own inlets targets it. If proxy 2 of A delivers
    // and A calls into B, asking for B gives 0.
    for (inlet *r = x->inlets; r; r = r->next)
        if (r->target == active) return t_number;
    return 0;
}

// The result must be handed to proxy_exitoutlet_formaster after the send. During a delivery with
// number 2, this returns 2 and proxy_getinlet answers 0 until then. A nested call returns 0, so
// its exit changes nothing and the outermost one restores the 2.
long proxy_enteroutlet_formaster(object *owner)
{
    const long n = proxy_getinlet(owner);
    if (n) t_number = 0;
    return n;
}

void proxy_exitoutlet_formaster(object *owner, long kept)
{
    // The number is put back only if the innermost delivery on this thread still belongs to this
    // owner.
    if (kept && t_active && t_active->owner == owner) t_number = kept;
}
