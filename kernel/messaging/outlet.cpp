// Outlet records: their class (an outlet that receives a message sends it on, which
// is how patcher inlet boxes pass messages through), the symbols the layer compares,
// making outlets at the head, the tail or behind another, the queries of patchers and
// patch cords, the last-message record, enabling, telling owners that their patch
// cords changed, freeing and deleting.
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "kernel/messaging/outlet_internal.h"
#include "kernel/objects/object_registry.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/legacy.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

using namespace ruv_messaging;

namespace ruv_messaging {

// All null until messaging_symbols_init fills it, so code comparing against these symbols must
// have run that first.
Symbols g_sym = {};
ruvclass *g_outlet_class = nullptr;

void messaging_symbols_init()
{
    // Asked for by every record made: once the symbols are there, one load answers.
    static std::atomic<bool> ready{false};
    if (ready.load(std::memory_order_acquire)) return;
    static std::once_flag once;
    std::call_once(once, [] {
        // The initialiser is positional: the order here must match the field order of Symbols. The
        // thirteenth and fourteenth entries, "#P" and "#B", land in g_sym.patcher and g_sym.box.
        g_sym = {gensym("bang"),
                 gensym("int"),
                 gensym("float"),
                 gensym("list"),
                 gensym("anything"),
                 gensym("checkin"),
                 gensym("fixfix"),
                 gensym("monitor"),
                 gensym("userconnect"),
                 gensym("freelinesconnectedto"),
                 gensym("errordismissed"),
                 gensym("jpatcher"),
                 gensym("#P"),
                 gensym("#B"),
                 gensym("nobox")};
    });
    // Released only after g_sym is filled, so a thread that loads true with acquire also sees
    // every symbol.
    ready.store(true, std::memory_order_release);
}

// Compares symbol addresses, not text, which works because gensym returns one symbol per name. A
// null type and a type outside the four named ones both give KIND_OTHER.
char kind_of(symbol *type)
{
    if (!type) return KIND_OTHER;
    if (type == g_sym.bang) return KIND_BANG;
    if (type == g_sym.int_) return KIND_INT;
    if (type == g_sym.float_) return KIND_FLOAT;
    if (type == g_sym.list) return KIND_LIST;
    return KIND_OTHER;
}

// The type word holds either the plain type pointer or, with its lowest bit set, the address of an
// outlet_extra that then holds the type. Allocation alignment leaves that bit free in both
// pointers.
outlet_extra *extra_made(outlet *x)
{
    if (outlet_extra *e = extra_of(x)) return e;
    auto *made = new (std::nothrow) outlet_extra();
    if (!made) return nullptr;
    uintptr_t expected = __atomic_load_n(&x->type_extra, __ATOMIC_ACQUIRE);
    // Two threads may make it at once: the first published stays. The type moves
    // into it as it is published.
    for (;;) {
        if (expected & kTypeWordExtra) {
            // Another thread published first. Its part is already visible to readers, so this one,
            // which nobody has seen, is dropped.
            delete made;
            return reinterpret_cast<outlet_extra *>(expected & ~kTypeWordExtra);
        }
        // Copied again on each round, because a failed exchange reloads expected and the type may
        // have changed since. The release in the exchange makes the copied type visible along with
        // the part.
        made->type = reinterpret_cast<symbol *>(expected);
        if (__atomic_compare_exchange_n(&x->type_extra, &expected, reinterpret_cast<uintptr_t>(made) | kTypeWordExtra,
                                        false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return made;
    }
}

// Puts the type back into the word as a plain pointer before deleting, so type_of still answers
// afterwards. These are plain accesses, so no other thread may be using the outlet by now.
void extra_free(outlet *x)
{
    if (outlet_extra *e = extra_of(x)) {
        x->type_extra = reinterpret_cast<uintptr_t>(e->type);
        delete e;
    }
}

symbol *type_of(const outlet *x)
{
    const uintptr_t w = __atomic_load_n(&x->type_extra, __ATOMIC_ACQUIRE);
    if (w & kTypeWordExtra)
        return __atomic_load_n(&reinterpret_cast<const outlet_extra *>(w & ~kTypeWordExtra)->type, __ATOMIC_ACQUIRE);
    return reinterpret_cast<symbol *>(w);
}

// Changes the type word only. The outlet's kind and fast-path key are derived from the type
// separately, so a caller must bring them up to date, as record_new does.
void set_type(outlet *x, symbol *type)
{
    uintptr_t expected = __atomic_load_n(&x->type_extra, __ATOMIC_ACQUIRE);
    for (;;) {
        if (expected & kTypeWordExtra) {
            __atomic_store_n(&reinterpret_cast<outlet_extra *>(expected & ~kTypeWordExtra)->type, type,
                             __ATOMIC_RELEASE);
            return;
        }
        // The part may be published meanwhile: then the type goes into it.
        if (__atomic_compare_exchange_n(&x->type_extra, &expected, reinterpret_cast<uintptr_t>(type), false,
                                        __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return;
    }
}

}  // namespace ruv_messaging

namespace {

messlist *g_outlet_mess = nullptr;
std::once_flag g_outlet_once;
systhread_mutex g_cache_mutex = nullptr;
std::once_flag g_cache_once;

// Erases a function's signature for the class tables. Whoever calls the result must cast it back
// to the true signature first, as call_userconnect does.
template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

void define_outlet_class()
{
    messaging_symbols_init();
    symbol *name = gensym("outlet");
    c_setup(nullptr, name, 0, nullptr);
    // outlet_free is registered as the class's free routine, so object_free on an outlet runs it.
    // That is how outlet_delete and outlets_free reach the unlinking code.
    c_new(name, as_method(outlet_free), sizeof(outlet), 1, 0);
    addbang(as_method(outlet_bang));
    addint(as_method(outlet_int));
    addfloat(as_method(outlet_float));
    addmess(as_method(outlet_list), "list", atomtype_gimme, 0);
    addmess(as_method(outlet_anything), "anything", atomtype_gimme, 0);
    c_install(&g_outlet_mess);
    // The selector field of entry 0 carries the class record rather than a symbol. It is the same
    // value class_of reads from an object, so the two can be compared by address.
    if (g_outlet_mess) g_outlet_class = reinterpret_cast<ruvclass *>(g_outlet_mess[0].sel);
    if (g_outlet_class) g_outlet_class->poollane = kOutletLane;
}

// Null is allowed and makes an outlet that belongs to no list. Any other owner needs the full
// header, since the outlet list head is kept there.
bool valid_owner(object *owner)
{
    return !owner || (object_live(owner) && has_full_header(owner));
}

// Makes the record but does not link it; each caller chooses the place in the owner's list.
outlet *record_new(object *owner, symbol *type)
{
    records_init();
    if (!g_outlet_class || !valid_owner(owner)) return nullptr;
    auto *o = static_cast<outlet *>(object_alloc(g_outlet_class));
    if (!o) return nullptr;
    o->owner = owner;
    set_type(o, type);
    o->kind = kind_of(type);
    // Comes last because the key is computed from the owner and kind set just above.
    refresh_fastkey(o);
    return o;
}

bool live_outlet(outlet *x)
{
    return x && object_live(x) && is_outlet_record(x);
}

void call_userconnect(outlet *o)
{
    object *owner = o->owner;
    if (!owner || !object_live(owner)) return;
    // Both null and nullfn count as the owner having no such method, so owners that do not care
    // about patch cords are skipped.
    method fn = zgetfn(owner, g_sym.userconnect);
    if (fn && fn != reinterpret_cast<method>(nullfn))
        reinterpret_cast<void (*)(object *, outlet *)>(fn)(owner, o);
}

// The inlets that feed outlets: only the outlets of patchers' ports have one, so they
// are kept beside the records rather than in every outlet of every box. Never freed:
// outlets are freed until the process ends.
std::mutex g_feeders_mutex;
std::unordered_map<const outlet *, inlet *> *g_feeders = nullptr;  // made with the first
// Set once and never cleared. While it is false, lookups skip the lock; once it reads true,
// g_feeders is known to exist and needs no null test.
std::atomic<bool> g_any_feeder{false};

inlet *feeder_of(const outlet *x)
{
    if (!g_any_feeder.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard<std::mutex> lock(g_feeders_mutex);
    auto it = g_feeders->find(x);
    return it == g_feeders->end() ? nullptr : it->second;
}

// The outlet's feeder, which it no longer has.
inlet *take_feeder(const outlet *x)
{
    if (!g_any_feeder.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard<std::mutex> lock(g_feeders_mutex);
    auto it = g_feeders->find(x);
    if (it == g_feeders->end()) return nullptr;
    inlet *in = it->second;
    // Found and erased under one lock, so of two callers only one gets the feeder.
    g_feeders->erase(it);
    return in;
}

// Walks upstream from a port's outlet to the outlets feeding its inlet, repeating for those that
// are ports themselves, and calls userconnect on the owners of the ordinary outlets it reaches.
// Depths 0 to 256 are followed; at 257 the walk stops.
void checkchain_depth(outlet *x, int depth)
{
    // Chains of patcher inlets are as deep as the patcher nesting; a cycle is a fault
    // of the chain, not a reason to run out of stack.
    inlet *feeder = depth > 256 ? nullptr : feeder_of(x);
    if (!feeder) return;
    for (outlet *o : feeding_outlets(feeder)) {
        if (!o || !is_outlet_record(o)) continue;
        if (feeder_of(o))
            checkchain_depth(o, depth + 1);
        else
            call_userconnect(o);
    }
}

}  // namespace

// A second call for the same outlet replaces its earlier feeder.
void ruv_messaging::set_feeder(outlet *x, inlet *in)
{
    std::lock_guard<std::mutex> lock(g_feeders_mutex);
    if (!g_feeders) g_feeders = new std::unordered_map<const outlet *, inlet *>();
    (*g_feeders)[x] = in;
    g_any_feeder.store(true, std::memory_order_release);
}

void ruv_messaging::records_init()
{
    static std::atomic<bool> ready{false};
    if (ready.load(std::memory_order_acquire)) return;
    messaging_symbols_init();
    std::call_once(g_outlet_once, define_outlet_class);
    // Threads that arrive before ready is set may each run these two calls, so both must tolerate
    // being repeated.
    inlet_initclass();
    dll_initclass();
    ready.store(true, std::memory_order_release);
}

// ---- creation -----------------------------------------------------------------------

outlet *outlet_new(void *owner, const char *type)
{
    records_init();
    auto *o = record_new(static_cast<object *>(owner), type ? gensym(type) : nullptr);
    if (o && o->owner) {
        // Links at the head, so creation order is reversed: making A and then B gives the list B,
        // A, and outlet_nth(owner, 0) is B. outlet_append keeps the order A, B.
        o->next = o->owner->outlets;
        o->owner->outlets = o;
    }
    return o;
}

outlet *bangout(void *owner)
{
    return outlet_new(owner, "bang");
}

outlet *intout(void *owner)
{
    return outlet_new(owner, "int");
}

outlet *floatout(void *owner)
{
    return outlet_new(owner, "float");
}

outlet *listout(void *owner)
{
    return outlet_new(owner, "list");
}

outlet *outlet_append(object *owner, symbol *, symbol *type)
{
    outlet *o = record_new(owner, type);
    if (o && owner) {
        outlet **link = &owner->outlets;
        while (*link) link = &(*link)->next;
        *link = o;
    }
    return o;
}

// A null previous means the head of the list; otherwise it should already be in owner's list. It
// is tested before anything is allocated, so a stale one leaves nothing behind. Without an owner
// the new outlet is returned unlinked.
outlet *outlet_insert_after(object *owner, symbol *, symbol *type, outlet *previous)
{
    if (previous && !live_outlet(previous)) return nullptr;
    outlet *o = record_new(owner, type);
    if (!o || !owner) return o;
    if (previous) {
        o->next = previous->next;
        previous->next = o;
    } else {
        o->next = owner->outlets;
        owner->outlets = o;
    }
    return o;
}

// ---- queries -------------------------------------------------------------------------

long outlet_count(object *x)
{
    if (!object_live(x) || !has_full_header(x)) return 0;
    long n = 0;
    for (outlet *o = x->outlets; o; o = o->next) ++n;
    return n;
}

outlet *outlet_nth(object *x, long n)
{
    if (!object_live(x) || !has_full_header(x) || n < 0) return nullptr;
    outlet *o = x->outlets;
    for (long i = 0; o && i < n; ++i) o = o->next;
    return o;
}

void *outlet_get(outlet *x)
{
    if (!live_outlet(x) || !x->connections) return nullptr;
    return x->connections->receiver;
}

// The receiver may be given as the connected record itself or as the object holding the connected
// inlet. outlet_getorder matches only the connected record.
long outlet_connected(outlet *x, object *receiver)
{
    if (!live_outlet(x) || !receiver) return 0;
    for (dll *c = x->connections; c; c = c->next) {
        if (c->receiver == receiver) return 1;
        if (is_inlet_record(c->receiver) && static_cast<inlet *>(c->receiver)->holder == receiver) return 1;
    }
    return 0;
}

// Zero-based position in the connection list, or -1 when there is no such connection; 0 is
// therefore a valid find.
long outlet_getorder(outlet *x, void *receiver)
{
    if (!live_outlet(x)) return -1;
    long i = 0;
    for (dll *c = x->connections; c; c = c->next, ++i)
        if (c->receiver == receiver) return i;
    return -1;
}

long outlet_ordinal(outlet *x)
{
    if (!live_outlet(x) || !x->owner || !object_live(x->owner)) return 0;
    long i = 0;
    for (outlet *o = x->owner->outlets; o; o = o->next, ++i)
        if (o == x) return i;
    return i;
}

long outlet_hasmultipleconnections(outlet *x)
{
    return live_outlet(x) && x->connections && x->connections->next ? 1 : 0;
}

long outlet_isoutlet(void *x)
{
    return live_outlet(static_cast<outlet *>(x)) ? 1 : 0;
}

symbol *outlet_gettype(const outlet *x)
{
    return x ? type_of(x) : nullptr;
}

void outlet_enable(outlet *x, long on)
{
    if (!live_outlet(x)) return;
    // Stored whole: sends on other threads read the flags meanwhile.
    const char flags = __atomic_load_n(&x->flags, __ATOMIC_RELAXED);
    __atomic_store_n(&x->flags,
                     static_cast<char>(on ? flags & ~OUTLET_FLAG_DISABLED : flags | OUTLET_FLAG_DISABLED),
                     __ATOMIC_RELEASE);
    // The key depends on the flags, so sends would go on using the old state without this.
    // topology_changed likewise makes outlets drop kept answers of where numbers end up.
    refresh_fastkey(x);
    topology_changed();
}

// ---- the last-message record -----------------------------------------------------------

void outlet_cache_init(void)
{
    std::call_once(g_cache_once, [] { systhread_mutex_new(&g_cache_mutex, SYSTHREAD_MUTEX_NORMAL); });
}

// Null until outlet_cache_init has run.
systhread_mutex ruv_messaging::outlet_cache_mutex()
{
    return g_cache_mutex;
}

// Returns whether a probe is set now, and still hands out the last record if one remains. With
// five atoms recorded, a caller's buffer with *count 2 gets the first two, and *count 8 is lowered
// to 5. With *count 0 or a null *atoms, a buffer is allocated with sysmem_newptr and becomes the
// caller's to free.
long outlet_cache_getdata(outlet *x, symbol **selector, long *count, atom **atoms, int64_t *stamp)
{
    if (!live_outlet(x)) return 0;
    const long held = outlet_probed(x) ? 1 : 0;
    if (!selector || !count || !atoms) return held;
    std::vector<atom> copy;
    int64_t recorded_stamp = 0;
    outlet_probe_read(x, selector, copy, &recorded_stamp);
    const long recorded = static_cast<long>(copy.size());
    if (*count > 0 && *atoms) {
        if (*count > recorded) *count = recorded;
    } else {
        *count = recorded;
        *atoms = recorded > 0 ? static_cast<atom *>(sysmem_newptr(recorded * (long)sizeof(atom))) : nullptr;
        // Covers both an empty record and a failed allocation, so the copy below never writes
        // through null.
        if (!*atoms) *count = 0;
    }
    if (*count > 0) std::memcpy(*atoms, copy.data(), static_cast<size_t>(*count) * sizeof(atom));
    if (stamp) *stamp = recorded_stamp;
    return held;
}

// ---- notification of patch-cord changes ------------------------------------------------

void outlet_notify(outlet *x)
{
    if (!live_outlet(x)) return;
    if (feeder_of(x))
        checkchain(x);
    else
        call_userconnect(x);
}

void checkchain(outlet *x)
{
    if (live_outlet(x)) checkchain_depth(x, 0);
}

// ---- freeing ----------------------------------------------------------------------------

void outlet_free(outlet *x)
{
    outlet_probe_forget(x);
    while (x->connections) outlet_rm(x, x->connections->receiver);
    outlet_disconnect_receiver(x);
    // The feeder may have been given another target since, so its pointer is cleared only if it
    // still leads here.
    if (inlet *feeder = take_feeder(x); feeder && object_live(feeder) && feeder->target == x)
        feeder->target = nullptr;
    topology_changed();
    // An owner that is already gone, or has no full header, has no list to unlink from.
    if (object *owner = x->owner; owner && object_live(owner) && has_full_header(owner)) {
        outlet **link = &owner->outlets;
        while (*link && *link != x) link = &(*link)->next;
        if (*link)
            *link = x->next;
        else
            bug("outlet: %s: didn't find it", object_classname(owner)->name);
    }
    outlet_probe_free_record(x);
    // Last, because the probe's records are reached through this part.
    extra_free(x);
}

void outlet_delete(outlet *x)
{
    if (!live_outlet(x)) return;
    if (object *owner = x->owner; owner && object_live(owner)) {
        object *box = nullptr, *patcher = nullptr;
        // The patcher is asked to remove the patch cords while the outlet still exists. An owner
        // without both a box and a patcher goes straight to object_free.
        object_obex_lookup(owner, g_sym.box, &box);
        object_obex_lookup(owner, g_sym.patcher, &patcher);
        if (box && patcher) object_method(patcher, g_sym.freelinesconnectedto, box, 0, x);
    }
    object_free(x);
}

void outlet_freeall(object *x)
{
    if (!x || !object_live(x) || !has_full_header(x)) return;
    ruv_messaging::outlets_free(x);
}

void ruv_messaging::outlets_free(object *x)
{
    while (outlet *o = x->outlets) {
        // Read before the outlet is freed, since o must not be read afterwards. Normally
        // outlet_free has already moved the head on; the test below keeps the loop from meeting
        // the same outlet again.
        outlet *next = o->next;
        object_free(o);
        if (x->outlets == o) x->outlets = next;  // an outlet that did not unlink itself
    }
}

inlet *outlet_feeder(outlet *x)
{
    return live_outlet(x) ? feeder_of(x) : nullptr;
}
