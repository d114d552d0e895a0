// Notification: an object tells itself (when it is its own client), then its
// clients in the order of its clients table, then, for a box object that is not a
// user-interface object, its box, whose clients hear it in turn.
#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

#include "kernel/containers/hashtab_internal.h"
#include "kernel/messaging/registry_internal.h"
#include "kernel/objects/answers.h"
#include "kernel/objects/dispatch_internal.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/object_registry.h"
#include "ruv/class.h"
#include "ruv/hashtab.h"
#include "ruv/registry.h"

using namespace ruv_registry;

namespace {

void call_notify(object *client, symbol *name, symbol *message, object *sender, void *data)
{
    if (method fn = object_obex_notify_get(client))
        reinterpret_cast<notify_fn>(fn)(client, name, message, sender, data);
}

// A client with the notify method found for it, which holds while the client is of
// the class it was found for, that class gives its objects no methods of their own,
// and no method, attribute or class has been added or freed since.
struct Called {
    object *client;
    ruvclass *cls;  // null: the method is looked up at every call
    uint64_t methods;
    method fn;
};

Called called_for(object *client, uint64_t methods)
{
    ruvclass *c = object_live(client) ? ruv_dispatch_internal::class_of(client) : nullptr;
    if (!c || (ruv_dispatch_internal::class_flags(c) & CLASS_FLAG_OBJECT_METHODS))
        return {client, nullptr, 0, nullptr};
    return {client, c, methods, object_obex_notify_get(client)};
}

void call(const Called &k, symbol *name, symbol *message, object *sender, void *data)
{
    if (!object_live(k.client)) return;
    if (k.cls && ruv_dispatch_internal::class_of(k.client) == k.cls &&
        ruv_answers::g_changes.load(std::memory_order_acquire) == k.methods) {
        if (k.fn) reinterpret_cast<notify_fn>(k.fn)(k.client, name, message, sender, data);
        return;
    }
    call_notify(k.client, name, message, sender, data);
}

// An entry's clients in the walk order of its clients table, with their notify
// methods. The first notification that finds the list older than the last change
// of the table (or of methods anywhere) rebuilds it. One thread at a time uses the
// list; a notification that finds it in use walks the table itself, so none waits.
struct KeptClients {
    std::atomic<bool> busy{false};
    std::atomic<bool> orphaned{false};  // its entry went while it was held: its holder deletes it
    std::atomic<uint64_t> changes{1};   // bumped after every change of the clients table
    uint64_t built = 0;                 // the changes the list was built at
    uint64_t methods = 0;               // the count of method changes the notify methods were found at
    std::vector<Called> clients;
    Called self{};  // the registered object's own, when it is its own client
};

// Ends a hold of k (taken with busy).
void let_go(KeptClients *k)
{
    if (k->orphaned.load(std::memory_order_acquire))
        delete k;
    else
        k->busy.store(false, std::memory_order_release);
}

KeptClients *kept_of(reg_object *e)
{
    void **slot = kept_slot(e);
    return slot ? static_cast<KeptClients *>(std::atomic_ref<void *>(*slot).load(std::memory_order_acquire))
                : nullptr;
}

void push_client(void *value, void *list)
{
    static_cast<std::vector<Called> *>(list)->push_back({static_cast<object *>(value), nullptr, 0, nullptr});
}

void refresh(KeptClients *k, hashtab *clients)
{
    // Both read before the walk and the look-ups: a change made while they run
    // leaves the list stale for the next notification.
    const uint64_t changes = k->changes.load(std::memory_order_acquire);
    const uint64_t methods = ruv_answers::g_changes.load(std::memory_order_acquire);
    if (k->built != changes) {
        k->clients.clear();
        ruv_hashtab_internal::each_value_locked(clients, push_client, &k->clients);
        k->built = changes;
    } else if (k->methods == methods) {
        return;
    }
    for (Called &c : k->clients) c = called_for(c.client, methods);
    k->methods = methods;
}

// The clients of one notification. Notifying takes no lock: attachment changes
// on other threads must not overlap it (they run on the main thread, as almost
// all notifications do). But a client's own notify may detach clients, end the
// sender's registration (which frees the clients table) or free other clients, so
// the calls run over this copy and each client is checked before it is called.
class ClientSnapshot {
public:
    void take(reg_object *entry)
    {
        if (!entry || !entry->clients) return;
        KeptClients *k = kept_of(entry);
        if (!k) {
            ruv_hashtab_internal::each_value_locked(entry->clients, add_client, this);
            return;
        }
        if (k->busy.exchange(true, std::memory_order_acquire)) {
            ruv_hashtab_internal::each_value_locked(entry->clients, add_client, this);
            return;
        }
        refresh(k, entry->clients);
        for (const Called &c : k->clients) add(c);
        let_go(k);
    }

    // The clients table itself, in its walk order.
    void take_table(reg_object *entry)
    {
        if (entry && entry->clients)
            ruv_hashtab_internal::each_value_locked(entry->clients, add_client, this);
    }

    void notify(symbol *name, symbol *message, object *sender, void *data) const
    {
        for (size_t i = 0; i < count_; i++)
            call(i < kInline ? inline_[i] : more_[i - kInline], name, message, sender, data);
    }

private:
    static constexpr size_t kInline = 16;

    static void add_client(void *value, void *self)
    {
        static_cast<ClientSnapshot *>(self)->add({static_cast<object *>(value), nullptr, 0, nullptr});
    }

    void add(const Called &c)
    {
        if (count_ < kInline)
            inline_[count_] = c;
        else
            more_.push_back(c);
        count_++;
    }

    Called inline_[kInline];
    std::vector<Called> more_;
    size_t count_ = 0;
};

// Tells the clients of entry (which has a clients table) over its kept list, held for
// the whole walk: the list changes only when refreshed, by the thread that holds it,
// so the walk sees the clients as they were when it began, as a copy would. An entry
// that goes while its list is walked leaves the list to the walk to delete. False,
// telling no one, when the entry keeps no list or another walk holds it: the caller
// walks a copy of the table then.
bool notify_kept(reg_object *entry, symbol *name, symbol *message, object *sender, void *data)
{
    KeptClients *k = kept_of(entry);
    if (!k || k->busy.exchange(true, std::memory_order_acquire)) return false;
    refresh(k, entry->clients);
    for (size_t i = 0; i < k->clients.size(); i++) call(k->clients[i], name, message, sender, data);
    let_go(k);
    return true;
}

// The registered object x told first, as its own client.
void notify_self(object *x, reg_object *entry, symbol *name, symbol *message, void *data)
{
    KeptClients *k = entry ? kept_of(entry) : nullptr;
    if (!k || k->busy.exchange(true, std::memory_order_acquire)) {
        call_notify(x, name, message, x, data);
        return;
    }
    const uint64_t methods = ruv_answers::g_changes.load(std::memory_order_acquire);
    if (k->self.client != x || k->self.methods != methods) k->self = called_for(x, methods);
    const Called self = k->self;
    let_go(k);
    call(self, name, message, x, data);
}

}  // namespace

void ruv_registry::kept_clients_make(reg_object *e)
{
    void **slot = kept_slot(e);
    if (!slot || kept_of(e)) return;
    std::atomic_ref<void *>(*slot).store(new (std::nothrow) KeptClients, std::memory_order_release);
}

void ruv_registry::kept_clients_changed(reg_object *e)
{
    if (KeptClients *k = e ? kept_of(e) : nullptr) k->changes.fetch_add(1, std::memory_order_acq_rel);
}

void ruv_registry::kept_clients_free(reg_object *e)
{
    void **slot = kept_slot(e);
    if (!slot) return;
    auto *k = static_cast<KeptClients *>(std::atomic_ref<void *>(*slot).exchange(nullptr));
    // Held by a walk on this thread (whose clients ended the registration): the walk
    // deletes it when it is done.
    if (k && k->busy.load(std::memory_order_acquire)) {
        k->orphaned.store(true, std::memory_order_release);
        return;
    }
    delete k;
}

void ruv_registry::notify_entry_clients(reg_object *entry, symbol *name, symbol *message, object *sender,
                                        void *data)
{
    ClientSnapshot clients;
    clients.take(entry);
    clients.notify(name, message, sender, data);
}

bool ruv_registry::notify_reaches_only_itself(object *x)
{
    if (!object_live(x)) return true;
    obex_store *st = obex_store_of_live(x);
    if (!st) return true;
    if (st->rec.flags & OBEX_FLAG_HASCLIENTS) {
        obex_rare *rare = obex_rare_peek(st);
        hashtab *clients = rare && rare->regentry ? rare->regentry->clients : nullptr;
        const long n = clients ? hashtab_getsize(clients) : 0;
        void *self = nullptr;
        if (n > 1 ||
            (n == 1 &&
             (hashtab_lookup(clients, reinterpret_cast<symbol *>(x), &self) != RUV_ERR_NONE || self != x)))
            return false;
    }
    ruvclass *c = object_class(x);
    return !(c && (c->flags & CLASS_FLAG_BOX) && !(c->flags & CLASS_FLAG_UI));
}

namespace {

// Tells x (found live), then, while x is a box object that is not a user-interface
// object, its box in the same way. x is tested again after each step that ran
// callbacks, which may have freed it, unless no object has been freed since.
void notify_live(object *x, symbol *message, void *data)
{
    for (;;) {
        obex_store *st = obex_store_of_live(x);
        if (!st) return;
        uint64_t removals = object_registry_removals();
        const auto gone = [&] {
            const uint64_t now = object_registry_removals();
            if (now == removals) return false;
            removals = now;
            return !object_live(x) || !(st = obex_store_of_live(x));
        };
        if (st->rec.flags & OBEX_FLAG_SELFNOTIFY) {
            obex_rare *rare = obex_rare_peek(st);
            notify_self(x, rare ? rare->regentry : nullptr, rare ? rare->reg_name : nullptr, message, data);
            if (gone()) return;
        }
        if (st->rec.flags & OBEX_FLAG_HASCLIENTS) {
            obex_rare *rare = obex_rare_peek(st);
            reg_object *entry = rare ? rare->regentry : nullptr;
            if (entry && entry->clients && !notify_kept(entry, rare->reg_name, message, x, data)) {
                ClientSnapshot clients;
                clients.take_table(entry);
                clients.notify(rare->reg_name, message, x, data);
            }
            if (gone()) return;
        }
        ruvclass *c = ruv_dispatch_internal::class_of(x);
        if (!c || !(c->flags & CLASS_FLAG_BOX) || (c->flags & CLASS_FLAG_UI)) return;
        object *box = obex_box_of(st);
        if (!box || box == x || !object_live(box)) return;
        x = box;
    }
}

}  // namespace

ruv_err object_notify(void *xv, symbol *message, void *data)
{
    if (!object_live(xv)) return RUV_ERR_GENERIC;
    notify_live(static_cast<object *>(xv), message, data);
    return RUV_ERR_NONE;
}

ruv_err object_notify_specific(void *xv, symbol *message, void *data, void *clientv)
{
    if (!object_live(xv)) return RUV_ERR_GENERIC;
    auto *x = static_cast<object *>(xv);
    if (!object_live(clientv)) return RUV_ERR_NONE;
    obex_store *st = object_obex_get(x);
    obex_rare *rare = st ? obex_rare_peek(st) : nullptr;
    call_notify(static_cast<object *>(clientv), rare ? rare->reg_name : nullptr, message, x, data);
    return RUV_ERR_NONE;
}
