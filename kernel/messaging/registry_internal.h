// Pieces the registration, attachment and notification files share: the name
// tables, where an object's registration is recorded, and the subscriber hand-over
// at registration. Everything here runs with the default critical region held
// unless it says otherwise.
#pragma once

#include <atomic>
#include <vector>

#include "kernel/objects/dispatch_internal.h"
#include "ruv/object.h"
#include "ruv/registry.h"

namespace ruv_registry {

// Registrations of objects without a store (kept in the registry's pointer map).
extern std::atomic<long> g_bare_count;

// False when no object without a store is registered: freeing such an object then
// has no registration to end.
inline bool bare_registrations()
{
    return g_bare_count.load(std::memory_order_relaxed) != 0;
}

// Holds the default critical region for a scope. The region is recursive, so
// registry functions calling each other may nest these freely.
class RegionLock {
public:
    RegionLock();
    ~RegionLock();
    RegionLock(const RegionLock &) = delete;
    RegionLock &operator=(const RegionLock &) = delete;
};

// The name table of a namespace; made when missing and make is true. Null for a
// null namespace or the empty symbol.
hashtab *name_table(symbol *name_space, bool make);

// Where and how an object is registered.
struct Registration {
    obex_store *store = nullptr;  // null for an object that cannot have one
    reg_object *entry = nullptr;
    symbol *name_space = nullptr;
    symbol *name = nullptr;
};

// The registration of x, or false when x is not registered.
bool registration_of(object *x, Registration &out);

// The entry registered under name, splitting a single-symbol name first (a name
// whose namespace part differs from name_space is refused with an error). Null when
// nothing valid is registered there.
reg_object *find_entry(symbol *name_space, symbol *name, symbol **resolved_name);

// Ends x's registration whatever its count: clients are told "free", leave it,
// the entry is deleted and a unique name goes back to the pool.
void forget_registration(object *x);

// A subscriber to be attached once the region is left.
struct PendingAttach {
    symbol *filter;
    object *client;
};

// The subscribers of a namespace and name; false when no subscription entry exists.
bool subscribers_of(symbol *name_space, symbol *name, std::vector<PendingAttach> &out);

// Flag changes of a store record; atomic, since flags of one record are set from
// several threads (purge marks, registration, attachment).
void record_flags_set(obex_store *st, int64_t flag, bool on);

// A freed unique name goes back to the pool (with the region held or not).
void unique_name_release(symbol *name);

// The class of the entries the registry makes (null until the first), and their
// layout: the entry, then the slot.
extern ruvclass *g_regentry_class;
struct KeptEntry {
    reg_object e;
    void *kept;
};

// The clients of an entry as a notification walks them, kept with the entry so
// that notifying does not walk the clients table every time: made with the table
// (null for entries whose table was made elsewhere, which are walked directly),
// rebuilt by the first notification after a change. Every change of the clients
// table must be followed by kept_clients_changed. The slot is null for an entry not
// made by the registry; inline, as every notification asks it.
inline void **kept_slot(reg_object *e)
{
    return e && g_regentry_class && ruv_dispatch_internal::class_of(&e->ob) == g_regentry_class
               ? &reinterpret_cast<KeptEntry *>(e)->kept
               : nullptr;
}
void kept_clients_make(reg_object *e);
void kept_clients_changed(reg_object *e);
void kept_clients_free(reg_object *e);

// Calls notify on each client of the entry (a snapshot of the clients table, in
// its walk order), skipping clients that are gone or have no notify method.
void notify_entry_clients(reg_object *entry, symbol *name, symbol *message, object *sender, void *data);

// Makes the subscription classes (with the registry entry's class).
void subscription_classes_init();

// True when a notification of x would call no notify method but x's own: x has no
// client but itself, and is no box object whose box hears it too. Takes no lock, as
// notifying takes none.
bool notify_reaches_only_itself(object *x);

// The notify call every client receives.
using notify_fn = void *(*)(void *client, symbol *name, symbol *message, void *sender, void *data);

}  // namespace ruv_registry
