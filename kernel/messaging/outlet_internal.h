// What the files of the messaging layer share among themselves: the classes of the
// records, the symbols the hot paths compare, the outlet kinds, class tests that
// read only live records, and the hand-over between connections and delivery.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include "ruv/core.h"
#include "ruv/inlet.h"
#include "ruv/outlet.h"
#include "ruv/systhread.h"

namespace ruv_messaging {

// Which sending entry an outlet's cached methods serve.
enum : char { KIND_OTHER = 0, KIND_BANG = 1, KIND_INT = 2, KIND_FLOAT = 3, KIND_LIST = 4 };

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

// Ensures the inlet and outlet classes exist.
void records_init();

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

// Truncation toward zero that stays defined for values no integer holds.
inline atom_long truncate_to_long(double f)
{
    if (std::isnan(f)) return 0;
    if (f >= 9223372036854775807.0) return INT64_MAX;
    if (f <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<atom_long>(f);
}

// ---- connections and delivery ------------------------------------------------------

// Frees a connection that was unlinked (and marked dead): at once when no send runs
// on this thread, else when the thread's outermost send returns, so that a send
// walking the list can step past it.
void retire_connection(dll *c);

// The inlet records that a proxy may be bound to forget it (inlet.cpp -> proxy.cpp).
void proxy_forget_record(void *proxy, inlet *record);
bool is_proxy(const void *x);

// Set when the first proxy of any class is made: until then sends skip the test.
extern std::atomic<bool> g_proxies_exist;

// Recomputes the outlet's fast-path key from its flags, kind and owner; called
// whenever one of them changes.
void refresh_fastkey(outlet *x);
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
// Keeps a message sent by an outlet whose caching is on and tells its probe.
void outlet_probe_record(outlet *x, symbol *selector, long count, const atom *atoms);
// Drops the probe of an outlet being freed.
void outlet_probe_forget(outlet *x);
inline bool outlet_probed(const outlet *x)
{
    return __builtin_expect((x->flags & OUTLET_FLAG_CACHED) != 0, 0);
}

}  // namespace ruv_messaging
