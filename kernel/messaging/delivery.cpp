// Message delivery: the sending entries and the frame around every send (the
// per-thread depth and stack guard, the overflow state that stops a runaway feedback
// loop and disables its top-level patcher until the user dismisses the error, the
// proxy number hidden while an owner sends, the message debugger's steps), what each
// connection does with a message, how lists reach objects, grab's rewiring of a
// receiver's outlets, and the error listener that re-enables a patcher.
//
// Sending takes no lock and allocates nothing after the thread's first send (but for
// the end of an outermost send that a removed connection waited for, which frees it
// under the lock of removed records): a typed outlet calls the method cached in each
// connection, and everything that is not the common case (monitors, tracing,
// overflow, proxies) costs one test of a value that is clear while it is not in use.
#include <atomic>
#include <mutex>
#include <utility>

#include "kernel/messaging/outlet_internal.h"
#include "kernel/messaging/reclaim.h"
#include "kernel/objects/class_internal.h"
#include "kernel/objects/kernel_firstuse.h"
#include "kernel/objects/object_registry.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/proxy.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"

using namespace ruv_messaging;

namespace {

// ---- per-thread state ---------------------------------------------------------------

struct ThreadDelivery {
    int64_t depth;         // counted sending entries running on this thread
    uintptr_t stacklimit;  // sends stop once the stack reaches it (see t_straight_limit)
    object *overflow_owner;  // whose send tripped the guard
    int64_t overflow;        // set while the thread unwinds from an overflow
    bool ready;
    SendMark mark;  // what the freeing of removed connections knows of this thread's sends
};

// Until the state is made the limit is the highest address, so that the first send
// of a thread takes the path that makes it.
constexpr ThreadDelivery kFreshState = {0, UINTPTR_MAX, nullptr, 0, false, {}};

// The library is linked by the program and its bundles, never loaded late, so the
// cheapest thread-local model serves.
__attribute__((tls_model("initial-exec"))) thread_local ThreadDelivery t_delivery = kFreshState;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the flags word image assumes little-endian");
static_assert(offsetof(outlet, flags) == offsetof(outlet, magic) + 4 &&
                  offsetof(outlet, kind) == offsetof(outlet, magic) + 5 &&
                  offsetof(outlet, fastkey) == offsetof(outlet, magic) + 6,
              "the flags word: magic, flags, kind, fastkey");

constexpr unsigned kKindShift = 40;
constexpr unsigned kKeyShift = 48;

constexpr uint64_t image(unsigned kind, uint32_t key)
{
    return (static_cast<uint64_t>(key) << kKeyShift) | (static_cast<uint64_t>(kind) << kKindShift) |
           static_cast<uint32_t>(OBJECT_MAGIC);
}

// Keys are 16 bits: once the epoch has moved that often (a class starting to use
// proxies moves it once), a key could come round again, and every send keeps to the
// general path from then on.
constexpr uint32_t kEpochsKeyed = 0xffff;

constexpr uint16_t key_of(uint32_t epoch)
{
    // 0 is the key of an outlet that may never skip the checks.
    return static_cast<uint16_t>(epoch < kEpochsKeyed ? epoch + 1 : kEpochsKeyed);
}

}  // namespace

Hot ruv_messaging::g_hot = {{0, image(KIND_BANG, key_of(0)), image(KIND_INT, key_of(0)),
                             image(KIND_FLOAT, key_of(0)), image(KIND_LIST, key_of(0))},
                            0,
                            0,
                            false,
                            1};

__thread uintptr_t ruv_messaging::t_straight_limit = UINTPTR_MAX;

namespace {

std::atomic_flag g_expect_lock = ATOMIC_FLAG_INIT;

// After any change of the overflow count, the trace switch or the epoch. Under a
// small lock so that the last writer wrote what the values are now.
void update_expect()
{
    while (g_expect_lock.test_and_set(std::memory_order_acquire)) {
    }
    const uint32_t epoch = g_hot.epoch.load(std::memory_order_acquire);
    const bool slow = g_hot.overflow.load(std::memory_order_acquire) != 0 ||
                      g_hot.trace.load(std::memory_order_acquire) || epoch >= kEpochsKeyed;
    const uint16_t key = key_of(epoch);
    for (unsigned k = KIND_BANG; k <= KIND_LIST; ++k)
        g_hot.expect[k].store(slow ? ~uint64_t{0} : image(k, key), std::memory_order_release);
    g_expect_lock.clear(std::memory_order_release);
    topology_changed();
}

void overflow_add(int32_t n)
{
    g_hot.overflow.fetch_add(n, std::memory_order_acq_rel);
    update_expect();
}

inline uint64_t flags_word(const outlet *x)
{
    return __atomic_load_n(reinterpret_cast<const word_alias *>(&x->magic), __ATOMIC_RELAXED);
}

// The flags are written by enabling and by probes while other threads send.
inline bool disabled(const outlet *x)
{
    return (__atomic_load_n(&x->flags, __ATOMIC_RELAXED) & OUTLET_FLAG_DISABLED) != 0;
}

outlet_patcher_hooks g_patcher = {};
outlet_debug_hooks g_debug = {};
std::mutex g_hooks_mutex;  // only for installing hooks

__attribute__((noinline)) void make_state(ThreadDelivery &td)
{
    td.depth = 0;
    t_straight_limit = UINTPTR_MAX;
    td.overflow_owner = nullptr;
    td.overflow = 0;
    send_mark_register(td.mark, &td.depth);
    td.stacklimit = reinterpret_cast<uintptr_t>(systhread_getstacklimit());
    messaging_symbols_init();
    td.ready = true;
}

inline ThreadDelivery &state()
{
    ThreadDelivery &td = t_delivery;
    if (__builtin_expect(!td.ready, 0)) make_state(td);
    return td;
}

// ---- the top-level patcher ------------------------------------------------------------

char *disabled_flag(object *top)
{
    return top && g_patcher.outletsdisabled ? g_patcher.outletsdisabled(top) : nullptr;
}

bool patcher_disabled(object *owner)
{
    if (!owner) return false;
    char *flag = disabled_flag(object_top_patcher_with_fallback(owner));
    return flag && *flag;
}

// Whether a send of owner must stop: this thread unwinds from an overflow, or the
// owner's patcher is disabled. Asked only while the overflow counter is not zero.
__attribute__((noinline)) bool blocked(ThreadDelivery &td, object *owner)
{
    return td.overflow || patcher_disabled(owner);
}

// ---- the error listener ----------------------------------------------------------------

struct ErrorListener {
    object ob;
    object *patcher;  // top-level patcher
    object *obj;      // whose send overflowed
    qelem *q;
};

ruvclass *g_listener_class = nullptr;

template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

void listener_free(ErrorListener *x)
{
    if (char *flag = disabled_flag(x->patcher)) *flag = 0;
    overflow_add(-1);
    if (x->q) qelem_free(x->q);
    x->q = nullptr;
}

void listener_errordismissed(ErrorListener *x)
{
    object_free(x);
}

// Main thread, from the listener's queue element.
void listener_show(ErrorListener *x)
{
    long shown = 0;
    if (g_patcher.error_obtrusive_owner)
        shown = g_patcher.error_obtrusive_owner(x->patcher, x->obj, OUTLET_STACK_OVERFLOW_TEXT,
                                                reinterpret_cast<object *>(x));
    else
        object_error(x->obj, OUTLET_STACK_OVERFLOW_TEXT);
    // Without a bar there is nothing to dismiss: the loop is broken, so send again.
    if (!shown) object_free(x);
}

}  // namespace

void outlet_error_listener_makeclass(void)
{
    DeferredMaker making(outlet_error_listener_makeclass);
    if (!making.first() || g_listener_class) return;
    messaging_symbols_init();
    ruvclass *c = class_new("outlet_error_listener", nullptr, as_method(listener_free), sizeof(ErrorListener),
                            nullptr, 0);
    if (!c) return;
    class_addmethod(c, as_method(listener_errordismissed), "errordismissed", atomtype_cant, 0);
    class_register(g_sym.nobox, c);
    g_listener_class = c;
}

namespace {

void error_listener_new(object *obj, object *top)
{
    if (!g_listener_class) outlet_error_listener_makeclass();
    auto *x = g_listener_class ? static_cast<ErrorListener *>(object_alloc(g_listener_class)) : nullptr;
    if (!x) {
        // Nobody could ever dismiss it: leave the patcher running.
        if (char *flag = disabled_flag(top)) *flag = 0;
        overflow_add(-1);
        object_error(obj, OUTLET_STACK_OVERFLOW_TEXT);
        return;
    }
    x->patcher = top;
    x->obj = obj;
    x->q = qelem_new(x, as_method(listener_show));
    if (x->q)
        qelem_set(x->q);
    else
        listener_show(x);
}

enum class Disable { now, already, nopatcher };

Disable disable_outlets(object *x)
{
    object *top = object_top_patcher_with_fallback(x);
    char *flag = disabled_flag(top);
    if (!flag) return Disable::nopatcher;
    if (*flag) return Disable::already;
    *flag = 1;
    overflow_add(1);
    error_listener_new(x, top);
    return Disable::now;
}

// The outermost send of a thread returned with work left: the overflow's patcher is
// disabled, connections removed while it ran are freed when no other send holds them.
__attribute__((noinline)) void depth_zero(ThreadDelivery &td)
{
    if (td.overflow) {
        object *owner = td.overflow_owner;
        td.overflow = 0;
        td.overflow_owner = nullptr;
        // The patcher is disabled before the thread's own count goes, so that no send
        // slips through between the two.
        Disable d = disable_outlets(owner);
        overflow_add(-1);
        // Without a patcher to show the error the stopped loop would go unnoticed.
        if (d == Disable::nopatcher) object_error(owner, "stack overflow");
    }
    if (send_mark_reclaim(td.mark)) reclaim_after_send(td.mark);
}

// A counted entry begins and ends: the first arms the straight calls' stack check.
inline void step_in(ThreadDelivery &td)
{
    if (send_mark_enter(td.mark, td.depth)) t_straight_limit = td.stacklimit;
}

inline void step_out(ThreadDelivery &td)
{
    if (!send_mark_leave(td.depth)) return;
    t_straight_limit = UINTPTR_MAX;
    if (__builtin_expect(td.overflow != 0 || send_mark_reclaim(td.mark), 0)) depth_zero(td);
}

// ---- the frame of a send -----------------------------------------------------------------

struct Frame {
    ThreadDelivery *td;
    object *owner;
    long kept;   // proxy number hidden while the owner sends
    bool proxy;  // the owner uses proxies
    bool debug;  // a debugger node was pushed for this send
};

inline bool uses_proxies(object *owner)
{
    if (!owner) return false;
    ruvclass *c = class_of(owner);
    return c && (c->flags & CLASS_FLAG_INLET_PROXIES);
}

inline void leave(Frame &f)
{
    if (__builtin_expect(f.proxy, 0)) proxy_exitoutlet_formaster(f.owner, f.kept);
    step_out(*f.td);
}

// Steps before delivery that do not need the message; false: send nothing.
inline bool begin(Frame &f, outlet *x)
{
    ThreadDelivery &td = state();
    object *owner = x->owner;
    if (__builtin_expect(g_hot.overflow.load(std::memory_order_relaxed) != 0, 0) && blocked(td, owner))
        return false;
    f.td = &td;
    f.owner = owner;
    f.kept = 0;
    f.proxy = false;
    f.debug = false;
    if (__builtin_expect(g_proxies_exist.load(std::memory_order_relaxed), 0) && uses_proxies(owner)) {
        f.proxy = true;
        f.kept = proxy_enteroutlet_formaster(owner);
    }
    step_in(td);
    return true;
}

inline bool tracing()
{
    return __builtin_expect(g_hot.trace.load(std::memory_order_relaxed), 0);
}

bool debugger_active()
{
    if (!g_hot.trace.load(std::memory_order_relaxed) || !g_debug.active) return false;
    return g_debug.active() != 0;
}

// The debugger's step on entry; false: the send is dropped (the frame is closed).
__attribute__((noinline)) bool debug_begin(Frame &f, outlet *x, symbol *selector, long count, atom *atoms)
{
    if (!debugger_active()) return true;
    const bool abort = g_debug.abortwanted && g_debug.abortwanted();
    const bool stepping = g_debug.stepping && g_debug.stepping();
    if (stepping || abort) {
        leave(f);
        if (abort) {
            if (f.td->depth == 0 && g_debug.clearabort) g_debug.clearabort();
            if (g_debug.toppushedby && g_debug.toppushedby(f.owner) && g_debug.pop_outlet)
                g_debug.pop_outlet(x);
        }
        return false;
    }
    if (g_debug.push_outlet) g_debug.push_outlet(x, selector, count, atoms);
    f.debug = true;
    return true;
}

// The debugger's step before one delivery; false: stop delivering.
__attribute__((noinline)) bool debug_target(dll *c)
{
    if (g_debug.outlet_target) g_debug.outlet_target(c);
    return !(g_debug.abortwanted && g_debug.abortwanted());
}

__attribute__((noinline)) void overflow(Frame &f)
{
    if (debugger_active() && g_debug.popall) g_debug.popall();
    ThreadDelivery &td = *f.td;
    td.overflow_owner = f.owner;
    td.overflow = 1;
    overflow_add(1);
    f.debug = false;
    leave(f);
}

// The stack guard of the entry it is inlined into.
#define RUV_STACK_GUARD(f)                                                \
    do {                                                                  \
        if (__builtin_expect(stack_pointer() <= (f).td->stacklimit, 0)) { \
            overflow(f);                                                  \
            return nullptr;                                               \
        }                                                                 \
    } while (0)

inline void end(Frame &f, outlet *x)
{
    if (__builtin_expect(f.debug, 0) && g_debug.pop_outlet) g_debug.pop_outlet(x);
    leave(f);
}

// After each delivery: stop when the thread unwinds or the patcher was disabled.
inline bool must_stop(Frame &f)
{
    return __builtin_expect(g_hot.overflow.load(std::memory_order_relaxed) != 0, 0) &&
           blocked(*f.td, f.owner);
}

void *sent()
{
    return reinterpret_cast<void *>(1);
}

long count16(long n)
{
    const long c = static_cast<short>(n);
    return c < 0 ? 0 : c;
}

atom long_atom(atom_long n)
{
    atom a;
    a.type = atomtype_long;
    a.value.v_long = n;
    return a;
}

atom float_atom(double f)
{
    atom a;
    a.type = atomtype_float;
    a.value.v_float = f;
    return a;
}

// Monitor of a connection with flags: false when the connection is dead (skip it).
__attribute__((noinline)) bool flagged(dll *c, symbol *selector, long count, atom *atoms)
{
    const int64_t flags = flags_of(c);
    if (flags & DLL_FLAG_DEAD) return false;
    if ((flags & DLL_FLAG_MONITOR) && (!(flags & DLL_FLAG_TRACED) || tracing()))
        dll_notify(c, g_sym.monitor, selector, count, atoms);
    return true;
}

// The untyped paths of bang, int and float: the receiver's method entry for exactly
// the selector, or the report.
inline messlist *entry_for(void *receiver, symbol *selector)
{
    messlist *m = object_mess(receiver, selector);
    if (__builtin_expect(!m || m->sel != selector, 0)) {
        nomess(static_cast<object *>(receiver), selector);
        return nullptr;
    }
    return m;
}

using bang_fn = void (*)(void *);
using long_fn = void (*)(void *, atom_long);
using float_fn = void (*)(void *, double);
using gimme_fn = void (*)(void *, symbol *, long, atom *);

enum class Lookup { plain, exact };

void *send_message(outlet *x, symbol *selector, long count, atom *atoms, Lookup lookup)
{
    if (outlet_probed(x)) outlet_probe_record(x, selector, count, atoms);
    Frame f;
    if (!begin(f, x)) return nullptr;
    if (tracing() && !debug_begin(f, x, selector, count, atoms)) return nullptr;
    RUV_STACK_GUARD(f);
    for (dll *c = first_connection(x); c;) {
        dll *next = next_connection(c);
        if (!(flags_of(c) & DLL_FLAG_DEAD)) {
            messlist *m = typedmess_lookup(c->receiver, selector, lookup == Lookup::exact ? 1 : 0);
            if (m) {
                if (flags_of(c) && !flagged(c, selector, count, atoms)) {
                    c = next;
                    continue;
                }
                if (f.debug && !debug_target(c)) break;
                typedmess_fun(c->receiver, m, selector, count, atoms);
                if (must_stop(f)) break;
            }
        }
        c = next;
    }
    end(f, x);
    return sent();
}

// ---- the general paths ------------------------------------------------------------------
//
// Every check in the order sends make them: the disabled outlet, the overflow state,
// the proxy number, the debugger, the stack guard, monitors and dead connections.

void deliver_list(dll *c, bool typed, long count, atom *atoms)
{
    // A list outlet calls the list method it cached; a receiver that had none gets
    // the list spread over its inlets. An empty list reaches nobody.
    if (count == 0) return;
    if (typed && c->fn != reinterpret_cast<method>(nullfn))
        reinterpret_cast<gimme_fn>(c->fn)(c->receiver, g_sym.list, count, atoms);
    else
        stdlist(static_cast<object *>(c->receiver), g_sym.list, count, atoms);
}

__attribute__((noinline)) void *bang_general(outlet *x)
{
    if (!x || disabled(x)) return nullptr;
    if (outlet_probed(x)) outlet_probe_record(x, g_sym.bang, 0, nullptr);
    refresh_fastkey(x);
    Frame f;
    if (!begin(f, x)) return nullptr;
    if (tracing() && !debug_begin(f, x, g_sym.bang, 0, nullptr)) return nullptr;
    RUV_STACK_GUARD(f);
    const bool typed = x->kind == KIND_BANG;
    for (dll *c = first_connection(x); c;) {
        dll *next = next_connection(c);
        method fn = c->fn;
        if (!typed) {
            messlist *m = (flags_of(c) & DLL_FLAG_DEAD) ? nullptr : entry_for(c->receiver, g_sym.bang);
            if (!m) {
                c = next;
                continue;
            }
            fn = m->fn;
        }
        if (__builtin_expect(flags_of(c) != 0, 0) && !flagged(c, g_sym.bang, 0, nullptr)) {
            c = next;
            continue;
        }
        if (__builtin_expect(f.debug, 0) && !debug_target(c)) break;
        reinterpret_cast<bang_fn>(fn)(c->receiver);
        if (must_stop(f)) break;
        c = next;
    }
    end(f, x);
    return sent();
}

// The int and float walks differ only in the value's type, its atom and the method's
// signature. Inlined into each entry so that the stack guard measures that entry.
template <typename T, char Kind, atom (*MakeAtom)(T)>
__attribute__((always_inline)) inline void *scalar_general(outlet *x, T value, symbol *selector)
{
    if (!x || disabled(x)) return nullptr;
    if (outlet_probed(x)) {
        const atom a = MakeAtom(value);
        outlet_probe_record(x, selector, 1, &a);
    }
    refresh_fastkey(x);
    Frame f;
    if (!begin(f, x)) return nullptr;
    if (tracing()) {
        atom a = MakeAtom(value);
        if (!debug_begin(f, x, selector, 1, &a)) return nullptr;
    }
    RUV_STACK_GUARD(f);
    const bool typed = x->kind == Kind;
    for (dll *c = first_connection(x); c;) {
        dll *next = next_connection(c);
        method fn = c->fn;
        if (!typed) {
            messlist *m = (flags_of(c) & DLL_FLAG_DEAD) ? nullptr : entry_for(c->receiver, selector);
            if (!m) {
                c = next;
                continue;
            }
            fn = m->fn;
        }
        if (__builtin_expect(flags_of(c) != 0, 0)) {
            atom a = MakeAtom(value);
            if (!flagged(c, selector, 1, &a)) {
                c = next;
                continue;
            }
        }
        if (__builtin_expect(f.debug, 0) && !debug_target(c)) break;
        reinterpret_cast<void (*)(void *, T)>(fn)(c->receiver, value);
        if (must_stop(f)) break;
        c = next;
    }
    end(f, x);
    return sent();
}

__attribute__((noinline)) void *int_general(outlet *x, atom_long n)
{
    return scalar_general<atom_long, KIND_INT, long_atom>(x, n, g_sym.int_);
}

__attribute__((noinline)) void *float_general(outlet *x, double v)
{
    return scalar_general<double, KIND_FLOAT, float_atom>(x, v, g_sym.float_);
}

__attribute__((noinline)) void *list_general(outlet *x, symbol *selector, long count, atom *atoms)
{
    if (!x || disabled(x)) return nullptr;
    if (outlet_probed(x)) outlet_probe_record(x, g_sym.list, count, atoms);
    refresh_fastkey(x);
    Frame f;
    if (!begin(f, x)) return nullptr;
    if (tracing() && !debug_begin(f, x, selector ? selector : g_sym.list, count, atoms)) return nullptr;
    RUV_STACK_GUARD(f);
    const bool typed = x->kind == KIND_LIST;
    for (dll *c = first_connection(x); c;) {
        dll *next = next_connection(c);
        if (__builtin_expect(flags_of(c) != 0, 0) && !flagged(c, g_sym.list, count, atoms)) {
            c = next;
            continue;
        }
        if (__builtin_expect(f.debug, 0) && !debug_target(c)) break;
        deliver_list(c, typed, count, atoms);
        if (must_stop(f)) break;
        c = next;
    }
    end(f, x);
    return sent();
}

// ---- the fast path ----------------------------------------------------------------------------
//
// A typed outlet sending its declared type, enabled, owned by an object without
// proxies, while no thread overflows, no patcher is disabled and tracing is off: one
// comparison of the outlet's flags word and one of the stack decide that, and each
// connection costs its cached call and one read of the overflow count.

inline bool fast(const outlet *x, unsigned kind)
{
    return flags_word(x) == g_hot.expect[kind].load(std::memory_order_relaxed) &&
           stack_pointer() > t_delivery.stacklimit;
}

// No counted send runs on this thread: a straight call now would be the outermost.
inline bool none_counted()
{
    return t_delivery.depth == 0;
}

inline void fast_begin()
{
    step_in(t_delivery);
}

inline void fast_end()
{
    step_out(t_delivery);
}

// An overflow began during the last delivery: stop when this thread unwinds or the
// sender's patcher went off.
__attribute__((noinline)) bool fast_stop(dll *c)
{
    outlet *source = dll_source(c);
    return blocked(t_delivery, source ? source->owner : nullptr);
}

__attribute__((noinline)) bool flagged_long(dll *c, atom_long n)
{
    atom a = long_atom(n);
    return flagged(c, g_sym.int_, 1, &a);
}

__attribute__((noinline)) bool flagged_float(dll *c, double v)
{
    atom a = float_atom(v);
    return flagged(c, g_sym.float_, 1, &a);
}

inline bool overflowing()
{
    return __builtin_expect(g_hot.overflow.load(std::memory_order_relaxed) != 0, 0);
}

}  // namespace

void ruv_messaging::refresh_fastkey(outlet *x)
{
    // The epoch first: a class flag set before the epoch moved is then seen.
    const uint32_t epoch = g_hot.epoch.load(std::memory_order_acquire);
    const uint16_t key = uses_proxies(x->owner) ? 0 : key_of(epoch);
    // Every send on the general path comes here: only a change counts.
    if (__atomic_exchange_n(&x->fastkey, key, __ATOMIC_RELAXED) != key) topology_changed();
}

void ruv_messaging::topology_changed()
{
    g_hot.topology.fetch_add(1, std::memory_order_acq_rel);
}

void ruv_messaging::proxies_changed()
{
    g_hot.epoch.fetch_add(1, std::memory_order_acq_rel);
    update_expect();
}

// ---- sending entries -------------------------------------------------------------------

namespace {

// The walks of outlets with several connections (or one with monitor flags), after
// the fast checks passed. One loop for every kind: `passes` checks a flagged
// connection, `call` delivers to one; all are forced inline so that each walk compiles
// to the loop it would be if written out by hand.
template <class Passes, class Call>
__attribute__((always_inline)) inline void *walk(outlet *x, Passes passes, Call call)
{
    fast_begin();
    for (dll *c = first_connection(x); c;) {
        dll *next = next_connection(c);
        if (__builtin_expect(fast_quiet(c), 1) || passes(c)) {
            call(c);
            if (overflowing() && fast_stop(c)) break;
        }
        c = next;
    }
    fast_end();
    return sent();
}

// clang-format off (it cannot lay out attributes on lambdas)
__attribute__((noinline)) void *bang_walk(outlet *x)
{
    return walk(
        x, [](dll * c) __attribute__((always_inline)) { return flagged(c, g_sym.bang, 0, nullptr); },
        [](dll * c) __attribute__((always_inline)) { reinterpret_cast<bang_fn>(c->fn)(c->receiver); });
}

__attribute__((noinline)) void *int_walk(outlet *x, atom_long n)
{
    return walk(
        x, [n](dll * c) __attribute__((always_inline)) { return flagged_long(c, n); },
        [n](dll * c) __attribute__((always_inline)) { reinterpret_cast<long_fn>(c->fn)(c->receiver, n); });
}

__attribute__((noinline)) void *float_walk(outlet *x, double v)
{
    return walk(
        x, [v](dll * c) __attribute__((always_inline)) { return flagged_float(c, v); },
        [v](dll * c) __attribute__((always_inline)) { reinterpret_cast<float_fn>(c->fn)(c->receiver, v); });
}

__attribute__((noinline)) void *list_walk(outlet *x, long count, atom *atoms)
{
    return walk(
        x, [ count,
             atoms ](dll * c) __attribute__((always_inline)) { return flagged(c, g_sym.list, count, atoms); },
        [ count, atoms ](dll * c) __attribute__((always_inline)) { deliver_list(c, true, count, atoms); });
}

// The methods of probed outlets, each serving the outlet in its slot (the receiver the
// send passes is not used): the message is recorded, then goes to the only
// connection as from the fast path, or through the walk. The record is written inline
// when it can be (outlet_probe_quick); else the whole record is made out of line,
// which keeps the inline path free of calls but the one that delivers.
template <class Call, class Walk>
__attribute__((always_inline)) inline void deliver_probed(outlet *x, Call call, Walk walk)
{
    dll *c = first_connection(x);
    if (__builtin_expect(c && !next_connection(c) && fast_quiet(c), 1))
        call(c);
    else
        walk(x);
}

inline outlet *slot_outlet(int slot)
{
    return g_probe_slots[slot].load(std::memory_order_acquire);
}

// clang-format off (it cannot lay out attributes on lambdas)
__attribute__((always_inline)) inline void bang_deliver(outlet *x)
{
    deliver_probed(
        x, [](dll * c) __attribute__((always_inline)) { reinterpret_cast<bang_fn>(c->fn)(c->receiver); },
        [](outlet * o) __attribute__((always_inline)) { bang_walk(o); });
}

__attribute__((always_inline)) inline void int_deliver(outlet *x, atom_long n)
{
    deliver_probed(
        x, [n](dll * c) __attribute__((always_inline)) { reinterpret_cast<long_fn>(c->fn)(c->receiver, n); },
        [n](outlet * o) __attribute__((always_inline)) { int_walk(o, n); });
}

__attribute__((always_inline)) inline void float_deliver(outlet *x, double v)
{
    deliver_probed(
        x, [v](dll * c) __attribute__((always_inline)) { reinterpret_cast<float_fn>(c->fn)(c->receiver, v); },
        [v](outlet * o) __attribute__((always_inline)) { float_walk(o, v); });
}
// clang-format on

__attribute__((noinline)) void bang_recorded(outlet *x)
{
    outlet_probe_record(x, g_sym.bang, 0, nullptr);
    bang_deliver(x);
}

__attribute__((noinline)) void int_recorded(outlet *x, atom_long n)
{
    const atom a = long_atom(n);
    outlet_probe_record(x, g_sym.int_, 1, &a);
    int_deliver(x, n);
}

__attribute__((noinline)) void float_recorded(outlet *x, double v)
{
    const atom a = float_atom(v);
    outlet_probe_record(x, g_sym.float_, 1, &a);
    float_deliver(x, v);
}

template <int Slot>
void bang_probed(void *)
{
    outlet *x = slot_outlet(Slot);
    if (__builtin_expect(!outlet_probe_quick(x, g_sym.bang, 0, atomtype_none, atom_word{}), 0))
        return bang_recorded(x);
    bang_deliver(x);
}

template <int Slot>
void int_probed(void *, atom_long n)
{
    outlet *x = slot_outlet(Slot);
    if (__builtin_expect(!outlet_probe_quick(x, g_sym.int_, 1, atomtype_long, atom_word{.v_long = n}), 0))
        return int_recorded(x, n);
    int_deliver(x, n);
}

template <int Slot>
void float_probed(void *, double v)
{
    outlet *x = slot_outlet(Slot);
    if (__builtin_expect(!outlet_probe_quick(x, g_sym.float_, 1, atomtype_float, atom_word{.v_float = v}), 0))
        return float_recorded(x, v);
    float_deliver(x, v);
}

template <int Slot>
void list_probed(void *, symbol *, long count, atom *atoms)
{
    outlet *x = slot_outlet(Slot);
    outlet_probe_record(x, g_sym.list, count, atoms);
    deliver_probed(
        x, [=](dll *c) { deliver_list(c, true, count, atoms); },
        [=](outlet *o) { list_walk(o, count, atoms); });
}

// Every kind's method of every slot, by kind and slot.
template <std::size_t... Slot>
method probe_method_of(char kind, int slot, std::index_sequence<Slot...>)
{
    static const method table[][kProbeSlots] = {
        {reinterpret_cast<method>(bang_probed<Slot>)...},
        {reinterpret_cast<method>(int_probed<Slot>)...},
        {reinterpret_cast<method>(float_probed<Slot>)...},
        {reinterpret_cast<method>(list_probed<Slot>)...},
    };
    if (kind < KIND_BANG || kind > KIND_LIST || slot < 0 || slot >= kProbeSlots) return nullptr;
    return table[kind - KIND_BANG][slot];
}

}  // namespace

std::atomic<outlet *> ruv_messaging::g_probe_slots[kProbeSlots];

method ruv_messaging::probe_method(char kind, int slot)
{
    return probe_method_of(kind, slot, std::make_index_sequence<kProbeSlots>{});
}

namespace {

// Whether the checks the fast path skips are not in use for an untyped outlet (its
// flags word is the image of an int outlet's, but untyped) and the stack has room.
inline bool untyped_fast(const outlet *x)
{
    const uint64_t untyped = g_hot.expect[KIND_INT].load(std::memory_order_relaxed) & ~(uint64_t{0xff} << kKindShift);
    return flags_word(x) == untyped && stack_pointer() > t_delivery.stacklimit;
}

// An untyped outlet whose only connection is an inlet record, while untyped_fast holds:
// that record; else null.
inline inlet *through(const outlet *x)
{
    const uint64_t stamp = straight_stamp();
    if (straight_method(x) != through_marker() || !untyped_fast(x)) return nullptr;
    void *record = straight_receiver(x);
    return straight_unchanged(stamp) ? static_cast<inlet *>(record) : nullptr;
}

// The outlet a record passes on through (a subpatcher's inlet to its inlet box's
// outlet, an outlet box's inlet to the subpatcher's outlet), skipping more that only
// pass on, so that a chain of subpatchers costs one send per few patchers; null when
// the record does something else. Skipping uses no stack; the limit is for a cord
// that brings a port back to itself, which must still reach the stack guard.
outlet *passed_on(inlet *r)
{
    if (expects_of(r).selector || !is_outlet_record(r->target)) return nullptr;
    auto *o = static_cast<outlet *>(r->target);
    for (int skipped = 0; skipped < 8; ++skipped) {
        inlet *next = through(o);
        if (!next || expects_of(next).selector || !is_outlet_record(next->target)) break;
        o = static_cast<outlet *>(next->target);
    }
    return o;
}

// Taken by whoever keeps an answer of passed_on in an outlet; one who finds it taken
// keeps nothing.
std::atomic_flag g_pass_lock = ATOMIC_FLAG_INIT;

// Where a number sent to x ends up, as kept in x while nothing it was worked out from
// changed, when the checks the fast path skips are not in use; else null.
inline outlet *kept_pass(const outlet *x)
{
    const outlet_extra *e = extra_of(x);
    if (!e || __atomic_load_n(&e->pass_stamp, __ATOMIC_ACQUIRE) != g_hot.topology.load(std::memory_order_relaxed))
        return nullptr;
    return untyped_fast(x) ? __atomic_load_n(&e->pass_to, __ATOMIC_RELAXED) : nullptr;
}

// passed_on for the record r that x passes its numbers to, kept in x for the next
// number. Kept only when nothing changed while it was worked out: a keeper that
// started before a change keeps nothing after it.
__attribute__((noinline)) outlet *pass_and_keep(outlet *x, inlet *r)
{
    const uint64_t stamp = g_hot.topology.load(std::memory_order_acquire);
    outlet *o = passed_on(r);
    // Without memory for the outlet's rare part the answer is worked out each time.
    outlet_extra *e = o ? extra_made(x) : nullptr;
    if (!e || g_pass_lock.test_and_set(std::memory_order_acquire)) return o;
    if (g_hot.topology.load(std::memory_order_acquire) == stamp) {
        __atomic_store_n(&e->pass_stamp, uint64_t{0}, __ATOMIC_RELAXED);
        __atomic_store_n(&e->pass_to, o, __ATOMIC_RELAXED);
        __atomic_store_n(&e->pass_stamp, stamp, __ATOMIC_RELEASE);
    }
    g_pass_lock.clear(std::memory_order_release);
    return o;
}

// The sends of bang, int and float other than to one connection called straight:
// an outlet that passes its numbers on, a record, the walk and the general path. Out
// of line, so that the straight call keeps no register of its own across the call.

// The outermost straight call, counted around the same entry, in which it is nested.
template <class Entry>
__attribute__((always_inline)) inline void *outermost(Entry entry)
{
    fast_begin();
    entry();
    fast_end();
    return sent();
}

__attribute__((noinline)) void *bang_other(outlet *x)
{
    if (x == nullptr || !fast(x, KIND_BANG)) return bang_general(x);
    if (none_counted() && straight_method(x)) return outermost([x] { outlet_bang(x); });
    return bang_walk(x);
}

__attribute__((noinline)) void *int_other(outlet *x, atom_long n)
{
    if (x != nullptr && fast(x, KIND_INT)) {
        if (none_counted() && straight_method(x)) return outermost([x, n] { outlet_int(x, n); });
        return int_walk(x, n);
    }
    if (outlet *o = x ? kept_pass(x) : nullptr) {
        fast_begin();
        outlet_int(o, n);
        fast_end();
        return sent();
    }
    inlet *r = x ? through(x) : nullptr;
    if (!r) return int_general(x, n);
    fast_begin();
    // A subpatcher's inlet passes on through its outlet.
    if (outlet *o = pass_and_keep(x, r))
        outlet_int(o, n);
    else
        inlet_int(r, n);
    fast_end();
    return sent();
}

__attribute__((noinline)) void *float_other(outlet *x, double v)
{
    if (x != nullptr && fast(x, KIND_FLOAT)) {
        if (none_counted() && straight_method(x)) return outermost([x, v] { outlet_float(x, v); });
        return float_walk(x, v);
    }
    if (outlet *o = x ? kept_pass(x) : nullptr) {
        fast_begin();
        outlet_float(o, v);
        fast_end();
        return sent();
    }
    inlet *r = x ? through(x) : nullptr;
    if (!r) return float_general(x, v);
    fast_begin();
    if (outlet *o = pass_and_keep(x, r))
        outlet_float(o, v);
    else
        inlet_float(r, v);
    fast_end();
    return sent();
}

}  // namespace

// Each entry: the outlet's only connection called straight from the outlet record when
// the fast checks pass (every hop of a chain of simple boxes), uncounted inside the
// counted outermost send; else the rest above. The entries of numbers start a cache
// line of their own, so that a hop's cost does not change with where the rest of the
// library's code happens to place them.

__attribute__((aligned(64))) void *outlet_bang(outlet *x)
{
    if (__builtin_expect(!call_straight<bang_fn>(x, KIND_BANG), 0)) return bang_other(x);
    return sent();
}

__attribute__((aligned(64))) void *outlet_int(outlet *x, atom_long n)
{
    if (__builtin_expect(!call_straight<long_fn>(x, KIND_INT, n), 0)) return int_other(x, n);
    return sent();
}

__attribute__((aligned(64))) void *outlet_float(outlet *x, double v)
{
    if (__builtin_expect(!call_straight<float_fn>(x, KIND_FLOAT, v), 0)) return float_other(x, v);
    return sent();
}

void *outlet_list(outlet *x, symbol *selector, long count, atom *atoms)
{
    count = count16(count);
    if (!atoms) count = 0;
    if (__builtin_expect(x == nullptr || count == 0 || !fast(x, KIND_LIST), 0))
        return list_general(x, selector, count, atoms);
    const uint64_t stamp = straight_stamp();
    method fn = straight_method(x);
    void *receiver = fn ? straight_receiver(x) : nullptr;
    if (__builtin_expect(!fn || !straight_unchanged(stamp), 0)) return list_walk(x, count, atoms);
    fast_begin();
    reinterpret_cast<gimme_fn>(fn)(receiver, g_sym.list, count, atoms);
    fast_end();
    return sent();
}

void *outlet_anything(outlet *x, symbol *selector, long count, atom *atoms)
{
    if (!x || disabled(x)) return nullptr;
    if (selector == g_sym.list) return outlet_list(x, selector, count, atoms);
    if (!selector) {
        error("bad message");
        return nullptr;
    }
    count = count16(count);
    if (!atoms) count = 0;
    return send_message(x, selector, count, atoms, Lookup::plain);
}

void *outlet_anything_exact(outlet *x, symbol *selector, long count, atom *atoms)
{
    if (!x || disabled(x)) return nullptr;
    if (!selector) {
        error("bad message");
        return nullptr;
    }
    count = count16(count);
    if (!atoms) count = 0;
    return send_message(x, selector, count, atoms, Lookup::exact);
}

void *outlet_substmess(outlet *x, outlet *substitutes, symbol *selector, long count, atom *atoms)
{
    if (!x || disabled(x)) return nullptr;
    count = count16(count);
    if (!atoms) count = 0;
    Frame f;
    if (!begin(f, x)) return nullptr;
    if (tracing() && !debug_begin(f, x, selector, count, atoms)) return nullptr;
    RUV_STACK_GUARD(f);
    for (dll *c = first_connection(x); c;) {
        dll *next = next_connection(c);
        if (flags_of(c) & DLL_FLAG_DEAD) {
            c = next;
            continue;
        }
        void *receiver = c->receiver;
        if (is_inlet_record(receiver)) {
            object *holder = static_cast<inlet *>(receiver)->holder;
            if (!holder || !object_live(holder)) {
                error("grab: can only connect to leftmost inlet");
                c = next;
                continue;
            }
            receiver = holder;
        }
        if (__builtin_expect(f.debug, 0) && !debug_target(c)) break;
        substmess(static_cast<object *>(receiver), x, substitutes, selector, count, atoms);
        if (must_stop(f)) break;
        c = next;
    }
    end(f, x);
    return sent();
}

void *outlet_fanmess(outlet *x, outlet *substitutes, symbol *selector, long count, atom *atoms)
{
    if (!x || disabled(x)) return nullptr;
    count = count16(count);
    if (!atoms) count = 0;
    Frame f;
    if (!begin(f, x)) return nullptr;
    RUV_STACK_GUARD(f);
    for (dll *c = first_connection(x); c;) {
        dll *next = next_connection(c);
        if (!(flags_of(c) & DLL_FLAG_DEAD) && is_outlet_record(c->receiver)) {
            outlet_substmess(static_cast<outlet *>(c->receiver), substitutes, selector, count, atoms);
            if (must_stop(f)) break;
        }
        c = next;
    }
    end(f, x);
    return sent();
}

void *outlet_atoms(outlet *x, long count, atom *atoms)
{
    count = count16(count);
    if (!x || count == 0 || !atoms) return nullptr;
    const atom &first = atoms[0];
    if (count == 1) {
        switch (first.type) {
            case atomtype_long:
                return outlet_int(x, first.value.v_long);
            case atomtype_float:
                return outlet_float(x, first.value.v_float);
            case atomtype_sym:
                return first.value.v_sym ? outlet_anything(x, first.value.v_sym, 0, nullptr) : nullptr;
            default:
                return nullptr;
        }
    }
    switch (first.type) {
        case atomtype_long:
        case atomtype_float:
            return outlet_list(x, g_sym.list, count, atoms);
        case atomtype_sym:
            return first.value.v_sym ? outlet_anything(x, first.value.v_sym, count - 1, atoms + 1) : nullptr;
        default:
            return nullptr;
    }
}

void outlet_msg(outlet *x, symbol *classname, symbol *selector, void *a1, void *a2)
{
    if (!x || !object_live(x) || !is_outlet_record(x) || !selector) return;
    // Counted as a send: its walk holds connections that another thread may remove.
    ThreadDelivery &td = state();
    step_in(td);
    for (dll *c = first_connection(x); c;) {
        dll *next = next_connection(c);
        if (!(flags_of(c) & DLL_FLAG_DEAD) && is_inlet_record(c->receiver)) {
            object *holder = static_cast<inlet *>(c->receiver)->holder;
            if (holder && object_live(holder) && object_classname_compare(holder, classname))
                object_method(holder, selector, a1, a2);
        }
        c = next;
    }
    step_out(td);
}

// ---- delivery helpers ------------------------------------------------------------------

void stdlist(object *x, symbol *selector, long count, atom *atoms)
{
    count = count16(count);
    if (!x || count == 0 || !atoms) return;
    if (__builtin_expect(!g_sym.list, 0)) messaging_symbols_init();
    ruvclass *c = class_of(x);
    if (c && c->smallheader) {
        reinterpret_cast<gimme_fn>(getfn(x, g_sym.list))(x, selector, count, atoms);
        return;
    }
    if (method fn = zgetfn(x, g_sym.list); fn && fn != reinterpret_cast<method>(nullfn)) {
        reinterpret_cast<gimme_fn>(fn)(x, selector, count, atoms);
        return;
    }
    if (!c) return;
    if (count > 1) {
        inlet *r = x->inlets;
        if (r && is_container_record(r)) r = nullptr;
        for (long i = 1; i < count && r; ++i, r = r->next) {
            if (atoms[i].type == atomtype_long)
                inlet_int(r, atoms[i].value.v_long);
            else if (atoms[i].type == atomtype_float)
                inlet_float(r, atoms[i].value.v_float);
        }
    }
    if (atoms[0].type == atomtype_long)
        reinterpret_cast<long_fn>(getfn(x, g_sym.int_))(x, atoms[0].value.v_long);
    else if (atoms[0].type == atomtype_float)
        reinterpret_cast<float_fn>(getfn(x, g_sym.float_))(x, atoms[0].value.v_float);
}

void stdfloat(object *x, double f)
{
    if (!x) return;
    messaging_symbols_init();
    reinterpret_cast<long_fn>(egetfn(x, g_sym.int_))(x, truncate_to_long(f));
}

void nomess(object *x, symbol *selector)
{
    if (!x || !object_live(x))
        error("bad receiver");
    else if (!selector)
        error("bad message");
    else
        object_error(x, "doesn't understand \"%s\"", selector->name);
}

void substmess(object *receiver, outlet *sending, outlet *substitutes, symbol *selector, long count,
               atom *atoms)
{
    if (!receiver || !object_live(receiver) || !selector) return;
    struct Saved {
        outlet *o;
        dll *connections;
        symbol *type;
        char kind;
    };
    constexpr int kMost = 60;
    Saved saved[kMost];
    int n = 0;
    if (has_full_header(receiver)) {
        outlet *ro = receiver->outlets;
        for (outlet *so = substitutes; ro && so && so != sending && n < kMost; ro = ro->next, so = so->next) {
            saved[n++] = {ro, ro->connections, type_of(ro), ro->kind};
            ro->connections = so->connections;
            set_type(ro, type_of(so));
            ro->kind = so->kind;
            refresh_fastconn(ro);
        }
    }
    typedmess(receiver, selector, count16(count), atoms);
    for (int i = 0; i < n; ++i) {
        saved[i].o->connections = saved[i].connections;
        set_type(saved[i].o, saved[i].type);
        saved[i].o->kind = saved[i].kind;
        refresh_fastconn(saved[i].o);
    }
}

// ---- the top-level patcher and the guard ------------------------------------------------

object *object_top_patcher(object *x)
{
    if (!x || !object_live(x)) return nullptr;
    messaging_symbols_init();
    object *p = nullptr;
    object_obex_lookup(x, g_sym.patcher, &p);
    if (!p && object_classname(x) == g_sym.jpatcher) p = x;
    if (!p || !object_live(p)) return nullptr;
    if (g_patcher.toppatcher) {
        object *top = g_patcher.toppatcher(p);
        if (top) return top;
    }
    return p;
}

object *object_top_patcher_with_fallback(object *x)
{
    object *top = object_top_patcher(x);
    if (top || !x || !object_live(x) || !has_full_header(x)) return top;
    outlet *o = x->outlets;
    if (!o || !o->connections) return nullptr;
    void *r = o->connections->receiver;
    if (is_inlet_record(r)) return object_top_patcher(static_cast<inlet *>(r)->holder);
    if (is_outlet_record(r)) return object_top_patcher(static_cast<outlet *>(r)->owner);
    return object_top_patcher(static_cast<object *>(r));
}

void object_patcher_disableoutlets(object *x)
{
    disable_outlets(x);
}

void outlet_set_patcher_hooks(const outlet_patcher_hooks *hooks)
{
    std::lock_guard<std::mutex> lock(g_hooks_mutex);
    g_patcher = hooks ? *hooks : outlet_patcher_hooks{};
}

long outlet_overflow_count(void)
{
    return g_hot.overflow.load(std::memory_order_acquire);
}

// ---- the message debugger's seam ----------------------------------------------------------

void outlet_trace_set(long on)
{
    g_hot.trace.store(on != 0, std::memory_order_release);
    update_expect();
}

long outlet_trace_get(void)
{
    return g_hot.trace.load(std::memory_order_relaxed) ? 1 : 0;
}

void outlet_set_debug_hooks(const outlet_debug_hooks *hooks)
{
    std::lock_guard<std::mutex> lock(g_hooks_mutex);
    g_debug = hooks ? *hooks : outlet_debug_hooks{};
}

void outlet_get_debug_hooks(outlet_debug_hooks *hooks)
{
    std::lock_guard<std::mutex> lock(g_hooks_mutex);
    if (hooks) *hooks = g_debug;
}

// ---- per-thread state ---------------------------------------------------------------------

void outlet_thread_destroy(void)
{
    ThreadDelivery &td = t_delivery;
    if (!td.ready) return;
    send_mark_release(td.mark);
    td = kFreshState;
    t_straight_limit = UINTPTR_MAX;
}

long outlet_thread_depth(void)
{
    return t_delivery.ready ? static_cast<long>(t_delivery.depth) : 0;
}
