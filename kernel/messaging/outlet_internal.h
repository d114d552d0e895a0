// What the files of the messaging layer share among themselves: the classes of the
// records, the symbols the hot paths compare, the outlet kinds, class tests that
// read only live records, and the hand-over between connections and delivery.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kernel/messaging/straight.h"
#include "ruv/core.h"
#include "ruv/inlet.h"
#include "ruv/outlet.h"
#include "ruv/systhread.h"

struct outlet_record;

// The part of an outlet that few outlets need, made when an event probe is first set
// or a port's answer of where its numbers end is first kept, and freed with the
// outlet, so that readers on other threads never find it freed under them.
struct outlet_extra {
    // The outlet's declared type, kept here once the part is made (see type_extra).
    symbol *type = nullptr;
    // Where a number sent to the outlet ends up after the records that only pass it on
    // (the ports of subpatchers), and the state of the connections that answer was
    // read in; an answer of an older state is not used.
    outlet *pass_to = nullptr;
    uint64_t pass_stamp = 0;
    // OUTLET_FLAG_CACHED while a probe is set. Kept out of the flags word that sends
    // compare, so that a probed outlet keeps the fast path.
    char cached = 0;
    char notice = 0;      // set while the probe has a "setdata" on its way
    char probe_slot = 0;  // 1 + the number of the probe's methods serving it; 0 for none
    // The last-message record while a probe is or was set: each sending thread writes
    // a record of its own, and the outlet points at the one written last. Read only
    // through outlet_cache_getdata.
    outlet_record *last_record = nullptr;
    outlet_record *records = nullptr;  // every thread's record for this outlet
};

namespace ruv_messaging {

struct Symbols {
    symbol *bang, *int_, *float_, *list, *anything, *checkin, *fixfix, *monitor, *userconnect,
        *freelinesconnectedto, *errordismissed, *jpatcher, *patcher, *box, *nobox;
};

// Filled by messaging_symbols_init (every class set-up of this layer calls it first).
extern Symbols g_sym;
void messaging_symbols_init();

// Class records, set once their classes are made.
extern ruvclass *g_inlet_class;
extern ruvclass *g_outlet_class;
extern ruvclass *g_container_class;
extern ruvclass *g_proxy_class;

// The pool's lanes of inlet records and extension containers, of outlets and of
// connections.
constexpr char kInletLane = 1;
constexpr char kOutletLane = 2;
constexpr char kConnectionLane = 3;

// Ensures the inlet and outlet classes exist.
void records_init();

// Makes `in` the feeder of x (inlet_chain); outlet_free forgets it.
void set_feeder(outlet *x, inlet *in);
// The outlets connected to a receiver (an inlet record, say), the newest connection's
// first: its chain of incoming connections.
std::vector<outlet *> feeding_outlets(const void *receiver);

inline ruvclass *class_of(const void *x)
{
    const messlist *m = static_cast<const object *>(x)->mlist;
    return m ? reinterpret_cast<ruvclass *>(m[-1].sel) : nullptr;
}

// For pointers known to be live records or objects (receivers of connections,
// records of an inlet list): no registry lookup.
inline bool is_inlet_record(const void *x)
{
    return x && g_inlet_class && class_of(x) == g_inlet_class;
}
inline bool is_outlet_record(const void *x)
{
    return x && g_outlet_class && class_of(x) == g_outlet_class;
}
inline bool is_container_record(const void *x)
{
    return x && g_container_class && class_of(x) == g_container_class;
}
inline bool has_full_header(const void *x)
{
    ruvclass *c = class_of(x);
    return c && !c->smallheader;
}

char kind_of(symbol *type);

// The bit of the outlet's type word that says it holds the rarely used part.
constexpr uintptr_t kTypeWordExtra = 1;

// The outlet's rarely used part, or null while nothing needed it.
inline outlet_extra *extra_of(const outlet *x)
{
    const uintptr_t w = __atomic_load_n(&x->type_extra, __ATOMIC_ACQUIRE);
    return __builtin_expect((w & kTypeWordExtra) != 0, 0) ? reinterpret_cast<outlet_extra *>(w & ~kTypeWordExtra)
                                                          : nullptr;
}
// The same, made now if need be; null only when its memory cannot be had. Any thread.
outlet_extra *extra_made(outlet *x);
// Frees it (the outlet is being freed, and nothing else reads it).
void extra_free(outlet *x);
// The declared type, wherever the outlet keeps it, and its change.
symbol *type_of(const outlet *x);
void set_type(outlet *x, symbol *type);

// Truncation toward zero that stays defined for values no integer holds.
inline atom_long truncate_to_long(double f)
{
    if (std::isnan(f)) return 0;
    if (f >= 9223372036854775807.0) return INT64_MAX;
    if (f <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<atom_long>(f);
}

// ---- connections and delivery ------------------------------------------------------

// Frees a connection that was unlinked (and marked dead) once no send on any thread
// can still be standing on it, so that a send walking the list can step past it: at
// once when none runs, else as the last send that began before the removal returns
// (or that thread's next one), at a later removal, or when the program quits
// (reclaim.cpp).
void retire_connection(dll *c);

// The inlet records that a proxy may be bound to forget it (inlet.cpp -> proxy.cpp).
void proxy_forget_record(void *proxy, inlet *record);
bool is_proxy(const void *x);

// Set when the first proxy of any class is made: until then sends skip the test.
extern std::atomic<bool> g_proxies_exist;

// Recomputes the outlet's fast-path key from its flags, kind and owner; called
// whenever one of them changes.
void refresh_fastkey(outlet *x);
// An outlet's connections as a send walks them. Sends on other threads walk the list
// while connections change: its links are read and written whole, and a connection is
// complete before a link to it is written.
inline dll *first_connection(const outlet *x)
{
    return __atomic_load_n(&x->connections, __ATOMIC_ACQUIRE);
}
inline dll *next_connection(const dll *c)
{
    return __atomic_load_n(&c->next, __ATOMIC_ACQUIRE);
}
inline int64_t flags_of(const dll *c)
{
    return dll_flags(c);
}
inline void set_link(dll **link, dll *to)
{
    __atomic_store_n(link, to, __ATOMIC_RELEASE);
}
// A connection the fast path may call as if it had no flags: the break bit is read
// only by the message debugger, which runs while tracing is on, a traced monitor is
// called only then, and tracing keeps every send off the fast path.
inline bool fast_quiet(const dll *c)
{
    const int64_t flags = flags_of(c);
    const int64_t ignored = (flags & DLL_FLAG_TRACED) ? DLL_FLAG_BREAK | DLL_FLAG_MONITOR | DLL_FLAG_TRACED
                                                      : DLL_FLAG_BREAK;
    return (flags & ~ignored) == 0;
}
// Recomputes the outlet's single-connection cache; called whenever its connection
// list, a connection's flags, or its kind changes.
void refresh_fastconn(outlet *x);
// A class has started using proxies: every outlet's key must be recomputed.
void proxies_changed();
// Connections, a record's target or an outlet's flags changed: where numbers pass
// through to, as outlets keep it, is worked out again.
void topology_changed();

// outlet_freeall and inlet_freeall for an object that freeing has just found live
// and of full header, without testing it again.
void outlets_free(object *x);
void inlets_free(object *x);
// outlet_disconnect_receiver for an object of class c that the caller found live.
void disconnect_live_receiver(object *x, ruvclass *c);

// What inlet records expect and call for it, one entry for each pair in use; the
// records keep its number. Entries are written once, before their number is given to
// a record, and never change.
struct InletExpects {
    symbol *selector;
    method fn;
};
constexpr uint32_t kInletExpectsMost = 1u << 16;
constexpr uint32_t kNoExpects = UINT32_MAX;
extern InletExpects g_inlet_expects[kInletExpectsMost] __attribute__((visibility("hidden")));
inline const InletExpects &expects_of(const inlet *x)
{
    return g_inlet_expects[x->expects];
}

// Inlet record methods, called directly where a list is spread over the records.
void inlet_int(inlet *x, atom_long n);
void inlet_float(inlet *x, double f);

// What the single-connection cache of an untyped outlet holds when its only
// connection is an inlet record: its numbers go straight to the record.
inline method through_marker()
{
    return reinterpret_cast<method>(&inlet_int);
}

// ---- event probes ----------------------------------------------------------------------

// The lock of the last-message records (made by outlet_cache_init).
systhread_mutex outlet_cache_mutex();
// Keeps a message sent by an outlet whose caching is on and tells its probe. Takes no
// lock but on the first message after the probe was last told.
void outlet_probe_record(outlet *x, symbol *selector, long count, const atom *atoms);
// Tells the probe of a message unless a notice is already on its way.
void outlet_probe_announce(outlet *x);
// A whole copy of the last-message record (never one a writer was halfway through),
// and the number of messages recorded.
void outlet_probe_read(const outlet *x, symbol **selector, std::vector<atom> &atoms, int64_t *stamp);
// Frees the record's room for lists (the outlet is being freed).
void outlet_probe_free_record(outlet *x);
// Drops the probe of an outlet being freed.
void outlet_probe_forget(outlet *x);
inline bool outlet_probed(const outlet *x)
{
    const outlet_extra *e = extra_of(x);
    return __builtin_expect(e != nullptr, 0) &&
           __builtin_expect((__atomic_load_n(&e->cached, __ATOMIC_RELAXED) & OUTLET_FLAG_CACHED) != 0, 0);
}
// The probe's methods: a probed outlet that holds one keeps the method of its kind as
// its single-connection cache, whatever its connections; the method records each
// message the fast path sends and delivers it as the fast path would. A method finds
// its outlet in its slot, never in the receiver the send passes, so that a send racing
// a change of the probe pairs either method with the receiver it reads. Slots are
// handed out in turn, so that a send still running the method of a probe just cleared
// finds the same outlet in it. While every slot is taken a probed outlet sets
// OUTLET_FLAG_CACHED in its flags as well, which keeps its sends on the general path.
constexpr int kProbeSlots = 16;
extern std::atomic<outlet *> g_probe_slots[kProbeSlots];
method probe_method(char kind, int slot);

}  // namespace ruv_messaging

// One thread's record of the messages it sent through an outlet. Only that thread
// writes it, so a write is plain ordered stores under the sequence count.
struct outlet_record {
    std::atomic<outlet *> out{nullptr};         // the outlet it belongs to, or null while free
    std::atomic<const void *> writer{nullptr};  // the thread writing it
    int64_t seq = 0;                            // twice the messages written; odd while writing
    symbol *selector = nullptr;
    int64_t count = 0;
    atom one = {};
    atom *room = nullptr;                // lists, with a header of its capacity
    outlet_record *sibling = nullptr;    // the next record of the same outlet
    outlet_record *next_made = nullptr;  // every record ever made
};

namespace ruv_messaging {

// The calling thread's name for its records (its address), and the records it wrote
// last, most recent first.
constexpr int kProbeRemembered = 4;
extern __thread char t_probe_writer __attribute__((tls_model("initial-exec")));
extern __thread outlet_record *t_probe_records[kProbeRemembered] __attribute__((tls_model("initial-exec")));

inline bool probe_record_mine(const outlet_record *r, const outlet *x)
{
    return r && r->out.load(std::memory_order_relaxed) == x &&
           r->writer.load(std::memory_order_relaxed) == static_cast<const void *>(&t_probe_writer);
}

inline int64_t probe_begin(outlet_record *r)
{
    const int64_t seq = r->seq;
    __atomic_store_n(&r->seq, seq + 1, __ATOMIC_RELAXED);
    // What follows is not seen before the count turned odd.
    std::atomic_thread_fence(std::memory_order_release);
    return seq;
}

inline void probe_end(outlet_record *r, int64_t seq, symbol *selector, int64_t count)
{
    __atomic_store_n(&r->selector, selector, __ATOMIC_RELAXED);
    __atomic_store_n(&r->count, count, __ATOMIC_RELAXED);
    __atomic_store_n(&r->seq, seq + 2, __ATOMIC_RELEASE);
}

// For a probed outlet, whose rarely used part exists.
inline void probe_notice(outlet *x)
{
    if (__builtin_expect(!__atomic_load_n(&extra_of(x)->notice, __ATOMIC_RELAXED), 0)) outlet_probe_announce(x);
}

// outlet_probe_record for a message of at most one atom, inline while the record
// written last is the calling thread's and the probe has a notice on its way, so that
// one thread sending through the outlet never looks its record up; false, with
// nothing written, otherwise.
inline bool outlet_probe_quick(outlet *x, symbol *selector, long count, short type, atom_word value)
{
    outlet_extra *e = extra_of(x);
    // Acquired: the record may be one another thread has just made and published.
    outlet_record *r = e ? __atomic_load_n(&e->last_record, __ATOMIC_ACQUIRE) : nullptr;
    if (__builtin_expect(!r || r->writer.load(std::memory_order_relaxed) != &t_probe_writer ||
                             !__atomic_load_n(&e->notice, __ATOMIC_RELAXED),
                         0))
        return false;
    const int64_t seq = probe_begin(r);
    if (count) {
        __atomic_store_n(&r->one.type, type, __ATOMIC_RELAXED);
        __atomic_store_n(&r->one.value.v_long, value.v_long, __ATOMIC_RELAXED);
    }
    probe_end(r, seq, selector, count);
    return true;
}

}  // namespace ruv_messaging
