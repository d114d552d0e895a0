// Notification: an object tells itself (when it is its own client), then its
// clients in the order of its clients table, then, for a box object that is not a
// user-interface object, its box, whose clients hear it in turn.
//
// The clients a notification walks are a list kept with the registry entry and
// never changed once published: attaching and detaching (under the registry's
// region) build a new list from the clients table and swap it in, and a walk that
// finds the notify methods in a list older than the last method change swaps in a
// copy with them found again. So notifying takes no lock and may run on any thread
// while others attach, detach or add methods. A list swapped out is retired and
// freed once no walk can hold it: every walk counts itself in a count of walkers
// before it reads the entry's list, and retired lists go only when the count is
// seen at zero after they were taken off the retired stack (a walk that read one
// before it was swapped out had counted itself by then); a walk inside another on
// the same thread is covered by the outer one. That is the simplest sound scheme for
// walks as short as these; the last walker to leave frees what the walks themselves
// retired.
#include <atomic>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "kernel/containers/hashtab_internal.h"
#include "kernel/messaging/notify_batch.h"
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
// methods found at the count of method changes `methods` (kUnresolved: not yet).
struct ClientList {
    static constexpr uint64_t kUnresolved = ~uint64_t{0};
    uint64_t methods = kUnresolved;
    std::vector<Called> clients;
    ClientList *next_retired = nullptr;
};

// ---- retiring lists ---------------------------------------------------------------

std::atomic<long> g_walkers{0};
std::atomic<ClientList *> g_retired{nullptr};

void push_retired(ClientList *first, ClientList *last)
{
    last->next_retired = g_retired.load(std::memory_order_relaxed);
    while (!g_retired.compare_exchange_weak(last->next_retired, first, std::memory_order_seq_cst,
                                            std::memory_order_relaxed)) {
    }
}

// Frees the retired lists when no walk is under way; else leaves them for later.
void collect_retired()
{
    if (g_walkers.load(std::memory_order_seq_cst) != 0 || !g_retired.load(std::memory_order_relaxed)) return;
    ClientList *taken = g_retired.exchange(nullptr, std::memory_order_seq_cst);
    if (!taken) return;
    if (g_walkers.load(std::memory_order_seq_cst) == 0) {
        while (taken) delete std::exchange(taken, taken->next_retired);
        return;
    }
    ClientList *last = taken;
    while (last->next_retired) last = last->next_retired;
    push_retired(taken, last);
}

void retire(ClientList *list)
{
    if (!list) return;
    push_retired(list, list);
    collect_retired();
}

// Walks under way on this thread: only the outermost counts itself in g_walkers, as
// clients' notify methods notify in turn.
__attribute__((tls_model("initial-exec"))) thread_local unsigned t_walk_depth = 0;

void walk_enter()
{
    if (t_walk_depth++ == 0) g_walkers.fetch_add(1, std::memory_order_seq_cst);
}

void walk_leave()
{
    if (--t_walk_depth == 0 && g_walkers.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
        g_retired.load(std::memory_order_relaxed)) [[unlikely]]
        collect_retired();
}

// One walk over kept lists, for its whole length: lists read inside it stay.
class Walk {
public:
    Walk() { walk_enter(); }
    ~Walk() { walk_leave(); }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;
};

std::atomic<ClientList *> *list_slot(reg_object *e)
{
    void **slot = kept_slot(e);
    return slot ? reinterpret_cast<std::atomic<ClientList *> *>(slot) : nullptr;
}
static_assert(sizeof(std::atomic<ClientList *>) == sizeof(void *) &&
              std::atomic<ClientList *>::is_always_lock_free);

// The entry's list with its notify methods found at the current count of changes,
// swapped in for the one read when that was older. Inside a Walk.
ClientList *current_list(std::atomic<ClientList *> &slot)
{
    ClientList *list = slot.load(std::memory_order_seq_cst);
    if (!list) return nullptr;
    // Read before the look-ups: a change made while they run leaves the copy stale.
    const uint64_t methods = ruv_answers::g_changes.load(std::memory_order_acquire);
    if (list->methods == methods) return list;
    auto *fresh = new (std::nothrow) ClientList;
    if (!fresh) return list;  // each call then finds its method itself
    try {
        fresh->clients.reserve(list->clients.size());
    } catch (const std::bad_alloc &) {
        delete fresh;
        return list;
    }
    for (const Called &c : list->clients) fresh->clients.push_back(called_for(c.client, methods));
    fresh->methods = methods;
    ClientList *expected = list;
    if (slot.compare_exchange_strong(expected, fresh, std::memory_order_seq_cst)) {
        retire(list);
        return fresh;
    }
    // The clients changed meanwhile: this walk goes over the list it began with.
    delete fresh;
    return list;
}

void push_client(void *value, void *list)
{
    static_cast<std::vector<Called> *>(list)->push_back({static_cast<object *>(value), nullptr, 0, nullptr});
}

// The clients of one notification, for the entries that keep no list: a copy of
// the table, as a client's own notify may detach clients, end the sender's
// registration (which frees the clients table) or free other clients. Each client
// is checked before it is called.
class ClientSnapshot {
public:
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

// Tells the clients of entry over its kept list, as it was when the walk began.
// False, telling no one, when the entry keeps no list: the caller walks a copy of
// the table then.
bool notify_kept(reg_object *entry, symbol *name, symbol *message, object *sender, void *data)
{
    std::atomic<ClientList *> *slot = list_slot(entry);
    if (!slot) return false;
    Walk walk;
    ClientList *list = current_list(*slot);
    if (!list) return false;
    for (const Called &c : list->clients) call(c, name, message, sender, data);
    return true;
}

// Tells the clients of entry, over its kept list or a copy of its table.
void notify_clients(reg_object *entry, symbol *name, symbol *message, object *sender, void *data)
{
    if (!entry || notify_kept(entry, name, message, sender, data)) return;
    ClientSnapshot clients;
    clients.take_table(entry);
    clients.notify(name, message, sender, data);
}

// Whether x's registration has a client other than x: from its kept list, else its table.
bool has_other_clients(object *x, obex_rare *rare)
{
    reg_object *entry = rare ? rare->regentry : nullptr;
    if (std::atomic<ClientList *> *slot = list_slot(entry)) {
        Walk walk;
        if (const ClientList *list = slot->load(std::memory_order_seq_cst)) {
            const size_t n = list->clients.size();
            return n > 1 || (n == 1 && list->clients[0].client != x);
        }
    }
    hashtab *clients = entry ? entry->clients : nullptr;
    const long n = clients ? hashtab_getsize(clients) : 0;
    void *self = nullptr;
    return n > 1 ||
           (n == 1 &&
            (hashtab_lookup(clients, reinterpret_cast<symbol *>(x), &self) != RUV_ERR_NONE || self != x));
}

}  // namespace

ruv_registry::NotifyBatch::NotifyBatch()
{
    walk_enter();
}

ruv_registry::NotifyBatch::~NotifyBatch()
{
    walk_leave();
}

void ruv_registry::kept_clients_make(reg_object *e)
{
    std::atomic<ClientList *> *slot = list_slot(e);
    if (!slot || slot->load(std::memory_order_acquire)) return;
    kept_clients_changed(e);
}

void ruv_registry::kept_clients_changed(reg_object *e)
{
    std::atomic<ClientList *> *slot = list_slot(e);
    if (!slot) return;
    ClientList *fresh = new (std::nothrow) ClientList;
    if (fresh) {
        try {
            if (e->clients) ruv_hashtab_internal::each_value_locked(e->clients, push_client, &fresh->clients);
        } catch (const std::bad_alloc &) {
            delete fresh;
            fresh = nullptr;  // the entry's clients are walked from the table until the next change
        }
    }
    retire(slot->exchange(fresh, std::memory_order_seq_cst));
}

void ruv_registry::kept_clients_free(reg_object *e)
{
    if (std::atomic<ClientList *> *slot = list_slot(e))
        retire(slot->exchange(nullptr, std::memory_order_seq_cst));
}

void ruv_registry::notify_entry_clients(reg_object *entry, symbol *name, symbol *message, object *sender,
                                        void *data)
{
    notify_clients(entry, name, message, sender, data);
}

bool ruv_registry::notify_reaches_only_itself(object *x)
{
    if (!object_live(x)) return true;
    obex_store *st = obex_store_of_live(x);
    if (!st && !obex_place_word_of_live(x)) return true;
    if (st && (st->rec.flags & OBEX_FLAG_HASCLIENTS) && has_other_clients(x, obex_rare_peek(st))) return false;
    ruvclass *c = object_class(x);
    return !(c && (c->flags & CLASS_FLAG_BOX) && !(c->flags & CLASS_FLAG_UI));
}

namespace {

// The flags of a store's record, which another thread may change (attaching).
int32_t record_flags(obex_store *st)
{
    return std::atomic_ref<int32_t>(st->rec.flags).load(std::memory_order_acquire);
}

// Tells x (found live), then, while x is a box object that is not a user-interface
// object, its box in the same way. x is tested again after each step that ran
// callbacks, which may have freed it, unless no object has been freed since.
void notify_live(object *x, symbol *message, void *data)
{
    for (;;) {
        obex_store *st = obex_store_of_live(x);
        if (!st) {
            // The word standing for a store holds no clients, but may say that the
            // object hears of itself, and name its box.
            uintptr_t word = obex_place_word_of_live(x);
            if (!word) return;
            if (word & ruv_obex_place::kHeard) {
                const uint64_t removals = object_registry_removals();
                call_notify(x, nullptr, message, x, data);
                if (object_registry_removals() != removals && !object_live(x)) return;
                word = obex_place_word_of_live(x);
            }
            ruvclass *c = ruv_dispatch_internal::class_of(x);
            if (!c || !(c->flags & CLASS_FLAG_BOX) || (c->flags & CLASS_FLAG_UI)) return;
            // A store may have taken the word's place while the object heard.
            obex_store *now = word ? nullptr : obex_store_of_live(x);
            object *box = word ? obex_place_box(x, word) : now ? obex_box_of(now) : nullptr;
            if (!box || box == x || !object_live(box)) return;
            x = box;
            continue;
        }
        uint64_t removals = object_registry_removals();
        const auto gone = [&] {
            const uint64_t now = object_registry_removals();
            if (now == removals) return false;
            removals = now;
            return !object_live(x) || !(st = obex_store_of_live(x));
        };
        if (record_flags(st) & OBEX_FLAG_SELFNOTIFY) {
            obex_rare *rare = obex_rare_peek(st);
            call_notify(x, rare ? rare->reg_name : nullptr, message, x, data);
            if (gone()) return;
        }
        if (record_flags(st) & OBEX_FLAG_HASCLIENTS) {
            obex_rare *rare = obex_rare_peek(st);
            if (reg_object *entry = rare ? rare->regentry : nullptr)
                notify_clients(entry, rare->reg_name, message, x, data);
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
