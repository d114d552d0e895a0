// Notification: an object tells itself (when it is its own client), then its
// clients in the order of its clients table, then, for a box object that is not a
// user-interface object, its box, whose clients hear it in turn.
#include <vector>

#include "kernel/containers/hashtab_internal.h"
#include "kernel/messaging/registry_internal.h"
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

// The clients of one notification. Notifying takes no lock: attachment changes
// on other threads must not overlap it (they run on the main thread, as almost
// all notifications do). But a client's own notify may detach clients, end the
// sender's registration (which frees the clients table) or free other clients, so
// the calls run over this copy and each client is checked before it is called.
class ClientSnapshot {
public:
    void take(reg_object *entry)
    {
        if (entry && entry->clients) ruv_hashtab_internal::each_value_locked(entry->clients, add, this);
    }

    void notify(symbol *name, symbol *message, object *sender, void *data) const
    {
        for (size_t i = 0; i < count_; i++) {
            object *client = i < kInline ? inline_[i] : more_[i - kInline];
            if (object_live(client)) call_notify(client, name, message, sender, data);
        }
    }

private:
    static constexpr size_t kInline = 16;

    static void add(void *value, void *self)
    {
        auto *s = static_cast<ClientSnapshot *>(self);
        auto *client = static_cast<object *>(value);
        if (s->count_ < kInline)
            s->inline_[s->count_] = client;
        else
            s->more_.push_back(client);
        s->count_++;
    }

    object *inline_[kInline];
    std::vector<object *> more_;
    size_t count_ = 0;
};

}  // namespace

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
        obex_rare *rare = obex_rare_of(st, 0);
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

ruv_err object_notify(void *xv, symbol *message, void *data)
{
    if (!object_live(xv)) return RUV_ERR_GENERIC;
    auto *x = static_cast<object *>(xv);
    obex_store *st = obex_store_of_live(x);
    if (!st) return RUV_ERR_NONE;

    if (st->rec.flags & OBEX_FLAG_SELFNOTIFY) {
        obex_rare *rare = obex_rare_of(st, 0);
        call_notify(x, rare ? rare->reg_name : nullptr, message, x, data);
        // The object may have been freed by its own notification.
        if (!object_live(x) || !(st = obex_store_of_live(x))) return RUV_ERR_NONE;
    }
    if (st->rec.flags & OBEX_FLAG_HASCLIENTS) {
        obex_rare *rare = obex_rare_of(st, 0);
        ClientSnapshot clients;
        clients.take(rare ? rare->regentry : nullptr);
        clients.notify(rare ? rare->reg_name : nullptr, message, x, data);
        if (!object_live(x) || !(st = obex_store_of_live(x))) return RUV_ERR_NONE;
    }
    ruvclass *c = ruv_dispatch_internal::class_of(x);
    if (c && (c->flags & CLASS_FLAG_BOX) && !(c->flags & CLASS_FLAG_UI)) {
        object *box = obex_box_of(st);
        if (box && box != x && object_live(box)) object_notify(box, message, data);
    }
    return RUV_ERR_NONE;
}

ruv_err object_notify_specific(void *xv, symbol *message, void *data, void *clientv)
{
    if (!object_live(xv)) return RUV_ERR_GENERIC;
    auto *x = static_cast<object *>(xv);
    if (!object_live(clientv)) return RUV_ERR_NONE;
    obex_store *st = object_obex_get(x);
    obex_rare *rare = st ? obex_rare_of(st, 0) : nullptr;
    call_notify(static_cast<object *>(clientv), rare ? rare->reg_name : nullptr, message, x, data);
    return RUV_ERR_NONE;
}
