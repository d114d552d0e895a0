// Attachment of clients to registered objects: the clients table of a registry
// entry and, on the client's side, its list of servers; attaching by name and by
// pointer; and subscriptions, which attach a client to whatever registers under a
// name later.
#include <vector>

#include "kernel/messaging/registry_internal.h"
#include "kernel/objects/object_internal.h"
#include "ruv/class.h"
#include "ruv/hashtab.h"
#include "ruv/linklist.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

using namespace ruv_registry;

namespace {

symbol *s_subscribe_attach()
{
    static symbol *s = gensym("subscribe_attach");
    return s;
}

// The tables are keyed by symbol pointer, so the client's address is cast to serve as a key. It is
// only an identity: nothing here may read a name through it.
symbol *client_key(const void *client)
{
    return reinterpret_cast<symbol *>(const_cast<void *>(client));
}

// ---- subscription records ------------------------------------------------------------

struct SubscriptionEntry {
    // The object header has to stay the first member, because the memory from object_alloc is cast
    // straight to this struct.
    object ob;
    symbol *name_space;
    symbol *name;
    hashtab *subscribers;  // client -> Subscriber, freed with the entry
};

// One client's standing request for a name. It refers to the client without owning it, so its
// class is made with no free function.
struct Subscriber {
    object ob;
    symbol *name_space;
    symbol *name;
    symbol *filter;  // class name, or null / the empty symbol for any class
    object *client;
};

// Both stay null until subscription_classes_init has made the classes, and subscription_entry
// makes no new entry while either is missing.
ruvclass *g_entry_class = nullptr;
ruvclass *g_subscriber_class = nullptr;
hashtab *g_subscriptions = nullptr;  // namespace -> (name -> SubscriptionEntry); never freed

void subscription_entry_free(SubscriptionEntry *e)
{
    if (hashtab *t = e->subscribers) {
        // The field is cleared before the table goes, so the entry never points at a table being
        // freed. A null table is accepted because an entry whose hashtab_new failed is freed
        // through here too.
        e->subscribers = nullptr;
        object_free(t);
    }
}

// Finds the entry in two steps, namespace and then name. With make false nothing is created and a
// missing level gives null; with make true each missing level is added on the way. The callers
// hold the RegionLock around the call and for as long as they use the result.
SubscriptionEntry *subscription_entry(symbol *name_space, symbol *name, bool make)
{
    if (!name_space || !name) return nullptr;
    if (!g_subscriptions) {
        if (!make || !(g_subscriptions = hashtab_new(0))) return nullptr;
    }
    void *v = nullptr;
    hashtab *names = nullptr;
    if (hashtab_lookup(g_subscriptions, name_space, &v) == RUV_ERR_NONE && v) {
        names = static_cast<hashtab *>(v);
    } else {
        if (!make || !(names = hashtab_new(0))) return nullptr;
        // Stored with flags 0, not ELEMENT_PLAIN, so the outer table owns the inner one. A table
        // that could not be stored has no owner yet and must be freed here.
        if (hashtab_storeflags(g_subscriptions, name_space, names, 0) != RUV_ERR_NONE) {
            object_free(names);
            return nullptr;
        }
    }
    if (hashtab_lookup(names, name, &v) == RUV_ERR_NONE && v) return static_cast<SubscriptionEntry *>(v);
    if (!make || !g_entry_class || !g_subscriber_class) return nullptr;
    auto *e = static_cast<SubscriptionEntry *>(object_alloc(g_entry_class));
    if (!e) return nullptr;
    e->name_space = name_space;
    e->name = name;
    e->subscribers = hashtab_new(13);
    // Freeing the entry after a failure also releases its subscribers table, through
    // subscription_entry_free.
    if (!e->subscribers || hashtab_storeflags(names, name, e, 0) != RUV_ERR_NONE) {
        object_free(e);
        return nullptr;
    }
    return e;
}

// Deleting the key frees the entry and its subscribers with it, so the caller's pointer is dead
// afterwards. The namespace's table stays, even when empty, for later names.
void subscription_entry_delete(SubscriptionEntry *e)
{
    void *v = nullptr;
    if (g_subscriptions && hashtab_lookup(g_subscriptions, e->name_space, &v) == RUV_ERR_NONE && v)
        hashtab_delete(static_cast<hashtab *>(v), e->name);
}

long collect_subscriber(hashtab_entry *e, void *arg)
{
    auto *s = static_cast<Subscriber *>(e->value);
    // Copies the filter and client out, so the caller can work through the list without walking
    // the table. Returning 0 lets the walk go on.
    if (s) static_cast<std::vector<PendingAttach> *>(arg)->push_back({s->filter, s->client});
    return 0;
}

// ---- servers of a client --------------------------------------------------------------

void leave_server(object *server, object *client)
{
    if (object_isnogood(server)) return;
    Registration reg;
    if (!registration_of(server, reg) || !reg.entry->clients) return;
    hashtab *clients = reg.entry->clients;
    // Only the server's half of the link is undone here; object_detach_allservers has already
    // emptied the client's half. The key is chucked, not deleted, since the table does not own its
    // clients.
    hashtab_chuckkey(clients, client_key(client));
    kept_clients_changed(reg.entry);
    if (hashtab_getsize(clients) == 0 && reg.store) record_flags_set(reg.store, OBEX_FLAG_HASCLIENTS, false);
}

}  // namespace

void ruv_registry::subscription_classes_init()
{
    symbol *nobox = gensym("nobox");
    if (ruvclass *c = class_new("reg_object_subscription_entry", nullptr,
                                reinterpret_cast<method>(subscription_entry_free), sizeof(SubscriptionEntry),
                                nullptr, 0)) {
        class_register(nobox, c);
        g_entry_class = c;
    }
    if (ruvclass *c = class_new("reg_object_subscriber", nullptr, nullptr, sizeof(Subscriber), nullptr, 0)) {
        class_register(nobox, c);
        g_subscriber_class = c;
    }
}

// Appends to out without clearing it. False means no entry exists for the name, in which case out
// is untouched.
bool ruv_registry::subscribers_of(symbol *name_space, symbol *name, std::vector<PendingAttach> &out)
{
    RegionLock lock;
    SubscriptionEntry *e = subscription_entry(name_space, name, false);
    if (!e) return false;
    hashtab_funall(e->subscribers, collect_subscriber, &out);
    return true;
}

// ---- attaching by name -----------------------------------------------------------------------

void *object_attach(symbol *name_space, symbol *name, void *clientv)
{
    if (!clientv || object_isnogood(clientv)) return nullptr;
    auto *client = static_cast<object *>(clientv);
    RegionLock lock;
    reg_object *e = find_entry(name_space, name, nullptr);
    if (!e) return nullptr;
    object *x = e->object;
    obex_store *st = object_obex_get(x);
    // An object attached to itself is recorded only as a flag. It enters neither its own clients
    // table nor its list of servers, so object_detach must treat this case apart too.
    if (client == x) {
        kept_clients_make(e);
        if (st) record_flags_set(st, OBEX_FLAG_SELFNOTIFY, true);
        return x;
    }
    if (!e->clients) {
        if (!(e->clients = hashtab_new(13))) return nullptr;
        kept_clients_make(e);
    }
    void *already = nullptr;
    // A repeated attach succeeds but changes nothing. Going on would put the server in the
    // client's list a second time, because object_attach_addserver does not look for duplicates.
    if (hashtab_lookup(e->clients, client_key(client), &already) == RUV_ERR_NONE) {
        if (g_ruv_debug)
            post("object_attach: object %p is already attached to object %p", static_cast<void *>(client),
                 static_cast<void *>(x));
        return x;
    }
    // ELEMENT_PLAIN keeps the table from owning the client, so dropping the table or a key leaves
    // the client alive.
    const bool stored =
        hashtab_storeflags(e->clients, client_key(client), client, ELEMENT_PLAIN) == RUV_ERR_NONE;
    kept_clients_changed(e);
    // The flag and the client's server list are touched only after the store succeeded, so a
    // failed attach leaves no half link.
    if (!stored) return nullptr;
    if (st) record_flags_set(st, OBEX_FLAG_HASCLIENTS, true);
    object_attach_addserver(client, x);
    return x;
}

ruv_err object_detach(symbol *name_space, symbol *name, void *clientv)
{
    if (!clientv) return RUV_ERR_GENERIC;
    auto *client = static_cast<object *>(clientv);
    RegionLock lock;
    reg_object *e = find_entry(name_space, name, nullptr);
    if (!e) return RUV_ERR_GENERIC;
    object *x = e->object;
    obex_store *st = object_obex_get(x);
    if (client == x) {
        if (st) record_flags_set(st, OBEX_FLAG_SELFNOTIFY, false);
        return RUV_ERR_NONE;
    }
    if (!e->clients) {
        if (st) record_flags_set(st, OBEX_FLAG_HASCLIENTS, false);
        return RUV_ERR_GENERIC;
    }
    // Detaching a client that was not attached still returns RUV_ERR_NONE; the result of the
    // removal only decides whether the client's server list needs changing.
    bool was_there = hashtab_chuckkey(e->clients, client_key(client)) == RUV_ERR_NONE;
    kept_clients_changed(e);
    if (hashtab_getsize(e->clients) == 0 && st) record_flags_set(st, OBEX_FLAG_HASCLIENTS, false);
    if (was_there) {
        object_detach_removeserver(client, x);
    } else if (g_ruv_debug) {
        post("object_detach: object %p wasn't attached to object %p", static_cast<void *>(client),
             static_cast<void *>(x));
    }
    return RUV_ERR_NONE;
}

// ---- attaching by pointer ----------------------------------------------------------------------

ruv_err object_attach_byptr(void *client, void *x)
{
    symbol *ns = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&ns, &name, x) != RUV_ERR_NONE) {
        error("object_attach_byptr: %s is not registered. trying to attach %s", object_classname(x)->name,
              object_classname(client)->name);
        return RUV_ERR_GENERIC;
    }
    return object_attach(ns, name, client) ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

// An object that is already registered keeps its own namespace and name_space is ignored. The
// result of object_register is not checked because object_attach_byptr looks the object up again
// and reports a failure.
ruv_err object_attach_byptr_register(void *client, void *x, symbol *name_space)
{
    symbol *ns = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&ns, &name, x) != RUV_ERR_NONE) object_register(name_space, nullptr, x);
    return object_attach_byptr(client, x);
}

ruv_err object_detach_byptr(void *client, void *x)
{
    symbol *ns = nullptr, *name = nullptr;
    ruv_err err = object_findregisteredbyptr(&ns, &name, x);
    // The returned error tells only whether x is registered, not whether the client was attached
    // to it.
    if (err == RUV_ERR_NONE) object_detach(ns, name, client);
    return err;
}

// ---- flags -------------------------------------------------------------------------------------------

ruv_err object_obex_autostimulate_set(void *x, long on)
{
    // The word standing for a store says it too: every box hears of itself.
    if (object_live(x) && obex_place_set_heard(static_cast<object *>(x), on != 0)) return RUV_ERR_NONE;
    obex_store *st = object_obex_enforce(x);
    if (!st) return RUV_ERR_GENERIC;
    record_flags_set(st, OBEX_FLAG_SELFNOTIFY, on != 0);
    return RUV_ERR_NONE;
}

// Sets the flag alone and leaves the clients table as it is. A later attach or detach by name
// writes the flag again from the table's state.
ruv_err object_obex_has_clients_set(void *x, long on)
{
    obex_store *st = object_obex_enforce(x);
    if (!st) return RUV_ERR_GENERIC;
    record_flags_set(st, OBEX_FLAG_HASCLIENTS, on != 0);
    return RUV_ERR_NONE;
}

// ---- servers of a client ---------------------------------------------------------------------------

void object_attach_addserver(void *client, void *server)
{
    // object_attach calls this while holding its own RegionLock, so the lock has to allow nesting
    // on one thread.
    RegionLock lock;
    obex_store *st = object_obex_enforce(client);
    obex_rare *rare = st && server ? obex_rare_of(st, 1) : nullptr;
    if (!rare) return;
    obex_rare &r = *rare;
    // The field servers changes meaning with servercount: null at 0, the server itself at 1, a
    // linklist from 2 up. Adding A stores A directly; adding B builds the list [A, B] with count
    // 2; removing A puts B back as a bare pointer with count 1.
    if (r.servercount <= 0) {
        r.servers = server;
        r.servercount = 1;
        return;
    }
    if (r.servercount == 1) {
        linklist *list = linklist_new();
        if (!list) return;
        // The list must not own the servers, or freeing it would free them.
        linklist_flags(list, ELEMENT_PLAIN);
        linklist_append(list, r.servers);
        r.servers = list;
    }
    linklist_append(static_cast<linklist *>(r.servers), server);
    r.servercount++;
}

void object_detach_removeserver(void *client, void *server)
{
    RegionLock lock;
    obex_store *st = object_obex_get(client);
    obex_rare *rare = st ? obex_rare_of(st, 0) : nullptr;
    if (!rare) return;
    obex_rare &r = *rare;
    if (r.servercount == 1) {
        if (r.servers == server) {
            r.servers = nullptr;
            r.servercount = 0;
        }
    } else if (r.servercount >= 2) {
        auto *list = static_cast<linklist *>(r.servers);
        // The count drops only when the server was really in the list. At one left, the survivor
        // is read out before the list is discarded, which restores the bare pointer form.
        if (linklist_chuckobject(list, server) == 0 && --r.servercount == 1) {
            r.servers = linklist_getindex(list, 0);
            linklist_chuck(list);
        }
    }
}

void object_detach_allservers(object *x)
{
    RegionLock lock;
    obex_store *st = object_obex_get(x);
    obex_rare *rare = st ? obex_rare_of(st, 0) : nullptr;
    if (!rare || rare->servercount <= 0 || !rare->servers) return;
    std::vector<object *> servers;
    obex_rare &r = *rare;
    if (r.servercount == 1) {
        servers.push_back(static_cast<object *>(r.servers));
    } else {
        auto *list = static_cast<linklist *>(r.servers);
        for (long i = 0, n = linklist_getsize(list); i < n; i++)
            servers.push_back(static_cast<object *>(linklist_getindex(list, i)));
        linklist_chuck(list);
    }
    // The client's side is emptied before any server is visited, so the loop works from the copied
    // vector and no longer depends on the list discarded above.
    r.servers = nullptr;
    r.servercount = 0;
    for (object *server : servers) leave_server(server, x);
}

// ---- subscription ------------------------------------------------------------------------------------

void *object_subscribe(symbol *name_space, symbol *name, symbol *classname, void *clientv)
{
    if (!clientv || object_isnogood(clientv)) return nullptr;
    auto *client = static_cast<object *>(clientv);
    reg_object_init();
    {
        RegionLock lock;
        SubscriptionEntry *e = subscription_entry(name_space, name, true);
        if (!e) return nullptr;
        void *already = nullptr;
        if (hashtab_lookup(e->subscribers, client_key(client), &already) == RUV_ERR_NONE) return nullptr;
        auto *s = static_cast<Subscriber *>(object_alloc(g_subscriber_class));
        if (!s) return nullptr;
        s->name_space = name_space;
        s->name = name;
        s->filter = classname;
        s->client = client;
        if (hashtab_storeflags(e->subscribers, client_key(client), s, 0) != RUV_ERR_NONE) {
            object_free(s);
            return nullptr;
        }
    }
    // The record is stored before this attach, and the block above has released its lock, so the
    // notification is sent without this function holding it.
    void *x = object_attach(name_space, name, client);
    if (x) object_notify_specific(x, s_subscribe_attach(), x, client);
    return x;
}

// The class name argument is unused, since a client has at most one subscription per name.
ruv_err object_unsubscribe(symbol *name_space, symbol *name, symbol *, void *client)
{
    {
        RegionLock lock;
        SubscriptionEntry *e = subscription_entry(name_space, name, false);
        void *v = nullptr;
        if (!e || !client || hashtab_lookup(e->subscribers, client_key(client), &v) != RUV_ERR_NONE)
            return RUV_ERR_GENERIC;
        hashtab_delete(e->subscribers, client_key(client));
        // The entry goes with its last subscriber, so e must not be used after this.
        if (hashtab_getsize(e->subscribers) == 0) subscription_entry_delete(e);
    }
    // Ends the attachment even if the client made it by a direct object_attach, as both ways share
    // one link. The result is ignored because the name may have no object registered.
    object_detach(name_space, name, client);
    return RUV_ERR_NONE;
}
