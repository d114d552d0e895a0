// Registration of objects under names in namespaces: the name tables and their
// entries, registering and unregistering with owner counting, lookup by name and by
// pointer, the single-symbol form "obj:<namespace>:<name>", and unique names with
// their pool of freed names.
#include "ruv/registry.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>

#include "kernel/messaging/registry_internal.h"
#include "kernel/objects/dispatch_internal.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/object_registry.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/post.h"
#include "ruv/random.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

using namespace ruv_registry;

// Registrations kept in the pointer map; while there are none, freeing an object
// without a store need not look there.
std::atomic<long> ruv_registry::g_bare_count{0};

// Null until make_classes has run, and still null if the class could not be made; entry_new then
// returns null and registrations fail instead of allocating from no class.
ruvclass *ruv_registry::g_regentry_class = nullptr;

namespace {

// The initializer in names() fills these by position, so a symbol added here needs its gensym at
// the same place there.
struct Names {
    symbol *nobox, *box, *tazzle, *dictionary, *free, *newcopy, *subscribe_attach;
};

// The symbols are made on the first call, under the language's own guard for local statics, so any
// thread may be the first to ask.
const Names &names()
{
    static const Names n = {gensym("nobox"),           gensym("box"),  gensym("tazzle"),
                            gensym("dictionary"),      gensym("free"), gensym("newcopy"),
                            gensym("subscribe_attach")};
    return n;
}

// Registered objects that cannot have an extension store keep their registration
// in the pointer map instead: object -> this block (freed by the map).
struct BareRegistration {
    symbol *name_space;
    reg_object *entry;
};

// The entries made here (KeptEntry) carry the kept clients after the public record.
std::once_flag g_classes_once;

void reg_object_free(reg_object *e)
{
    // The clients belong to no one here: only the table goes.
    if (hashtab *clients = e->clients) {
        // Cleared before the table goes, so the entry at no time points at a freed table.
        e->clients = nullptr;
        hashtab_chuck(clients);
    }
    kept_clients_free(e);
}

void make_classes()
{
    // Sized for KeptEntry rather than reg_object: entry_new casts each block it allocates to
    // KeptEntry and writes past the public record.
    ruvclass *c = class_new("reg_object", nullptr, reinterpret_cast<method>(reg_object_free),
                            sizeof(KeptEntry), nullptr, 0);
    if (c) {
        class_register(names().nobox, c);
        g_regentry_class = c;
    }
    subscription_classes_init();
}

// Makes an entry with one owner that is not yet filed anywhere. Until a name table has taken it,
// the caller must free it on every failing path.
reg_object *entry_new(symbol *name, object *x)
{
    std::call_once(g_classes_once, make_classes);
    if (!g_regentry_class) return nullptr;
    auto *e = static_cast<reg_object *>(object_alloc(g_regentry_class));
    if (!e) return nullptr;
    e->name = name;
    e->object = x;
    e->count = 1;
    e->clients = nullptr;
    reinterpret_cast<KeptEntry *>(e)->kept = nullptr;
    return e;
}

// Read once, when name_table makes the table; the namespace symbols can be compared as pointers
// because gensym gives one symbol per text.
long slots_for(symbol *name_space)
{
    const Names &n = names();
    if (name_space == n.box || name_space == n.nobox) return 10007;
    if (name_space == n.tazzle || name_space == n.dictionary) return 1999;
    return 257;
}

const char *text_of(const symbol *s)
{
    return s && s->name ? s->name : "(null)";
}

// "obj:" + namespace + ":" + name, both parts non-empty.
bool split_single(const symbol *s, symbol **name_space, symbol **name)
{
    // The first colon after the prefix divides the parts, so "obj:box:a:b" gives namespace "box"
    // and name "a:b", while "obj::a" and "obj:box:" are refused. The outputs are written only on
    // success.
    if (!s || !s->name || std::strncmp(s->name, "obj:", 4) != 0) return false;
    const char *ns = s->name + 4;
    const char *colon = std::strchr(ns, ':');
    if (!colon || colon == ns || colon[1] == '\0') return false;
    *name_space = gensym(std::string(ns, static_cast<size_t>(colon - ns)).c_str());
    *name = gensym(colon + 1);
    return true;
}

// Looser than split_single: "obj:box" has the prefix although it does not split. object_register
// refuses every such name, since find_entry would take one that splits for a reference to another
// name.
bool has_single_prefix(const symbol *s)
{
    return s && s->name && std::strncmp(s->name, "obj:", 4) == 0;
}

// The count is a plain field of the store's record that several threads change, so its reads and
// writes here go through this reference.
std::atomic_ref<int32_t> retain_of(obex_store *st)
{
    return std::atomic_ref<int32_t>(st->rec.retain);
}

reg_object *table_entry(hashtab *table, symbol *name)
{
    void *v = nullptr;
    if (!table || !name || hashtab_lookup(table, name, &v) != RUV_ERR_NONE) return nullptr;
    return static_cast<reg_object *>(v);
}

// Takes the registered object out of a client's list of servers.
long leave_client_cb(hashtab_entry *e, void *server)
{
    object_detach_removeserver(e->value, server);
    return 0;
}

// Runs inside the region, with the caller's own copy of the registration. That copy matters: the
// pointer-map block and the entry are both given up on the way, yet the names are needed to the
// end.
void end_registration(object *x, const Registration &reg)
{
    // The object stops counting as registered before its clients hear "free", so a
    // client that unregisters or frees it from its notify finds nothing left to end.
    reg_object *e = reg.entry;
    if (obex_store *st = reg.store) {
        record_flags_set(st, OBEX_FLAG_REGISTERED, false);
        // The entry and names in the rare part stay in place during this notice and are cleared
        // only after it; the lowered flag alone makes registration_of answer no.
        object_notify(x, names().free, nullptr);
        record_flags_set(st, OBEX_FLAG_HASCLIENTS, false);
        if (obex_rare *rare = obex_rare_of(st, 0)) {
            rare->regentry = nullptr;
            rare->reg_namespace = nullptr;
            rare->reg_name = nullptr;
        }
    } else {
        if (hashtab *map = obex_registry_pointermap();
            map && hashtab_delete(map, reinterpret_cast<symbol *>(x)) == RUV_ERR_NONE)
            g_bare_count.fetch_sub(1, std::memory_order_relaxed);
        // The map no longer leads from the object to its entry, so the entry and the name are
        // handed over directly.
        notify_entry_clients(e, reg.name, names().free, x, nullptr);
    }
    // Comes after the notices and before the entry is deleted, because the client table belongs to
    // the entry. Without it the clients would go on listing an object that is no longer
    // registered.
    if (e->clients) hashtab_funall(e->clients, leave_client_cb, x);

    // The name table owns its entries; an entry that is not (or no longer) the one
    // filed under the name is left to whoever made it.
    hashtab *table = name_table(reg.name_space, false);
    // Comparing entries rather than just deleting the name protects another object's entry that
    // may by now be filed under it. The entry must not be used after this line.
    if (table && table_entry(table, reg.name) == e) hashtab_delete(table, reg.name);
    unique_name_release(reg.name);
}

// ---- unique names -----------------------------------------------------------------

constexpr size_t kPoolKeep = 10000;

// The queue and the set hold the same symbols: the queue gives the order of reuse, the set tells
// at once whether a name is already waiting. The mutex guards both and the counter.
struct UniquePool {
    std::mutex mutex;
    std::deque<symbol *> order;  // oldest first
    std::unordered_set<symbol *> members;
    uint64_t counter = 0;
};

// Never destroyed: names may come back while the process exits.
UniquePool &unique_pool()
{
    static UniquePool *pool = new UniquePool;
    return *pool;
}

}  // namespace

// ---- shared pieces ---------------------------------------------------------------------

namespace ruv_registry {

// ---- kept clients ------------------------------------------------------------------

RegionLock::RegionLock()
{
    // The same thread may enter again while inside: object_register_unique holds the region across
    // object_register, which takes it too. Code here relies on that nesting.
    critical_enter(nullptr);
}

RegionLock::~RegionLock()
{
    critical_exit(nullptr);
}

// Finds the table of a namespace, or makes it when asked to. Null comes back for a null or ps_
// namespace, for a missing table when make is false, and when making or filing one fails.
hashtab *name_table(symbol *name_space, bool make)
{
    if (!name_space || name_space == ps_) return nullptr;
    hashtab *spaces = obex_registry_namespaces();
    if (!spaces) return nullptr;
    void *v = nullptr;
    if (hashtab_lookup(spaces, name_space, &v) == RUV_ERR_NONE && v) return static_cast<hashtab *>(v);
    if (!make) return nullptr;
    RegionLock lock;
    // Looked up a second time inside the region, as another thread may have filed the table since
    // the first look; otherwise a second table would replace it and its registrations would be
    // lost from view.
    if (hashtab_lookup(spaces, name_space, &v) == RUV_ERR_NONE && v) return static_cast<hashtab *>(v);
    hashtab *table = hashtab_new(slots_for(name_space));
    if (!table) return nullptr;
    if (hashtab_storeflags(spaces, name_space, table, 0) != RUV_ERR_NONE) {
        object_free(table);
        return nullptr;
    }
    return table;
}

// Call it inside the region. The store is filled in even when the answer is false, and
// object_unregister uses it then to reach an object that has a store but no registration.
bool registration_of(object *x, Registration &out)
{
    out = Registration{};
    out.store = object_obex_get(x);
    if (obex_store *st = out.store) {
        obex_rare *r = obex_rare_of(st, 0);
        if (!(st->rec.flags & OBEX_FLAG_REGISTERED) || !r) return false;
        out.name_space = r->reg_namespace;
        out.name = r->reg_name;
        reg_object *e = table_entry(name_table(r->reg_namespace, false), r->reg_name);
        // The entry filed under the name wins if it holds this object; otherwise the one
        // remembered in the object's own record serves, so a registration can still be ended after
        // its name went to another entry.
        out.entry = e && e->object == x ? e : r->regentry;
        return out.entry != nullptr;
    }
    void *v = nullptr;
    hashtab *map = obex_registry_pointermap();
    if (!map || hashtab_lookup(map, reinterpret_cast<symbol *>(x), &v) != RUV_ERR_NONE || !v) return false;
    auto *bare = static_cast<BareRegistration *>(v);
    out.entry = bare->entry;
    out.name_space = bare->name_space;
    // The block in the map keeps no name of its own; it is read from the entry, which must
    // therefore outlive the block.
    out.name = bare->entry->name;
    return true;
}

// Accepts a plain name or the single-symbol form: "obj:box:foo" looked up in box finds foo, but in
// any other namespace it logs an error and finds nothing. Callers hold the region for as long as
// they use the entry.
reg_object *find_entry(symbol *name_space, symbol *name, symbol **resolved_name)
{
    if (!name) return nullptr;
    symbol *single_space = nullptr, *single_name = nullptr;
    if (split_single(name, &single_space, &single_name)) {
        if (single_space != name_space) {
            error(
                "object_findregistered: looking for single sym registered object %s in namespace:%s, but "
                "found "
                "in %s",
                name->name, text_of(name_space), single_space->name);
            return nullptr;
        }
        name = single_name;
    }
    if (resolved_name) *resolved_name = name;
    reg_object *e = table_entry(name_table(name_space, false), name);
    // An entry whose object is gone counts as not found but is left in the table; object_register
    // deletes it when the name is next wanted.
    if (!e || !object_live(e->object)) return nullptr;
    return e;
}

// Ends the registration however many owners it still has, unlike object_unregister, which takes
// away one at a time.
void forget_registration(object *x)
{
    // With no registrations in the pointer map and no store there is nowhere a registration could
    // be kept, so the region need not be entered.
    if (g_bare_count.load(std::memory_order_relaxed) == 0 && !object_obex_get(x)) return;
    RegionLock lock;
    Registration reg;
    if (!registration_of(x, reg)) return;
    reg.entry->count = 0;
    end_registration(x, reg);
}

// Names not of the generated form are ignored, so end_registration can pass whatever name it has.
// A name already waiting is not queued twice, which would hand it out to two objects.
void unique_name_release(symbol *name)
{
    if (!symbol_is_unique(name)) return;
    UniquePool &pool = unique_pool();
    bool already = false;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        already = !pool.members.insert(name).second;
        if (!already) pool.order.push_back(name);
    }
    if (!g_ruv_debug) return;
    if (already)
        post("object_unregister: unique sym %s is already in the unique pool", name->name);
    else
        post("object_unregister: slating unique sym %s for reuse", name->name);
}

// A single atomic operation on the whole word, so a change another thread makes to a different
// flag at the same moment is not lost.
void record_flags_set(obex_store *st, int64_t flag, bool on)
{
    std::atomic_ref<int32_t> flags(st->rec.flags);
    if (on)
        flags.fetch_or(static_cast<int32_t>(flag), std::memory_order_acq_rel);
    else
        flags.fetch_and(~static_cast<int32_t>(flag), std::memory_order_acq_rel);
}

}  // namespace ruv_registry

// ---- start-up ------------------------------------------------------------------------------

void reg_object_init(void)
{
    // Shares its once-flag with entry_new, so the classes are made once whether start-up or the
    // first registration comes first.
    std::call_once(g_classes_once, make_classes);
}

// ---- registration ------------------------------------------------------------------------

void *object_register(symbol *name_space, symbol *name, void *xv)
{
    // Returns the object that holds the name afterwards, which may be x, an earlier holder of the
    // same class, or a copy of x. Callers must go on with the result, because x may have been
    // freed.
    if (!xv) return nullptr;
    if (!object_live(xv)) {
        error("object_register: %p is not a valid object", xv);
        return nullptr;
    }
    auto *x = static_cast<object *>(xv);
    obex_store *st = object_obex_enforce(x);
    // Not a failure: the registration is then kept in the pointer map.
    if (!st) cpost("trying to register object, but no obex pointer\n");

    // Registering under ps_ means giving up the present registration.
    if (name == ps_) {
        object_unregister(x);
        return x;
    }
    if (!name) name = symbol_unique();
    if (!name_space) name_space = names().nobox;
    if (g_ruv_debug) post("registering: %s in %p", name->name, static_cast<void *>(name_space));
    if (has_single_prefix(name)) {
        error("object_register: trying to register object using single symbol registered object syntax %s",
              name->name);
        return x;
    }
    hashtab *table = name_table(name_space, true);
    if (!table) return x;

    object *result = nullptr;
    bool free_new = false, copy_wanted = false, fresh = false;
    {
        RegionLock lock;
        bool need_copy = false;
        Registration current;
        if (registration_of(x, current)) {
            if (current.name_space != name_space) {
                error("object_register: object already registered in %s, cannot reregister in %s",
                      text_of(current.name_space), name_space->name);
                return nullptr;
            }
            if (current.name == name) {
                // The same object under the same name gains an owner, counted both in its store
                // and in the entry; object_unregister later takes the two down together.
                if (st) retain_of(st).fetch_add(1, std::memory_order_acq_rel);
                current.entry->count++;
                return x;
            }
            // Moving to another name: with other owners the object stays where it
            // is, and a copy takes the new name.
            if (object_unregister(x) < 0) need_copy = true;
        }

        // Looked up only after the old registration was dealt with, since ending that one notifies
        // clients and deletes an entry.
        reg_object *e = table_entry(table, name);
        if (e && !object_live(e->object)) {
            // An entry outlived its object (freed behind the registry's back): the
            // name is free again.
            hashtab_delete(table, name);
            e = nullptr;
        }
        if (e) {
            object *holder = e->object;
            // A holder of another class keeps the name and the call returns null. x is freed,
            // unless other owners keep it under its old name.
            if (object_classname(holder) != object_classname(x)) {
                free_new = !need_copy;
            } else {
                // A holder of the same class gains an owner and is returned in place of x, which
                // is freed as a duplicate unless it is still owned elsewhere.
                free_new = holder != x && !need_copy;
                object_retain(holder);
                e->count++;
                result = holder;
            }
        } else if (need_copy) {
            copy_wanted = true;
        } else {
            e = entry_new(name, x);
            if (!e) return x;
            obex_rare *rare = st ? obex_rare_of(st, 1) : nullptr;
            if (st && !rare) {
                // No table has the entry yet, so it is freed here; the same goes for the failures
                // below.
                object_free(e);
                return x;
            }
            if (!st) {
                auto *bare = static_cast<BareRegistration *>(sysmem_newptr(sizeof(BareRegistration)));
                hashtab *map = obex_registry_pointermap();
                if (!bare || !map ||
                    hashtab_storeflags(map, reinterpret_cast<symbol *>(x), bare, ELEMENT_MEMORY) !=
                        RUV_ERR_NONE) {
                    if (bare) sysmem_freeptr(bare);
                    object_free(e);
                    return x;
                }
                // Filled in after the map has taken the block, which works because registration_of
                // reads it only inside the region.
                bare->name_space = name_space;
                bare->entry = e;
                g_bare_count.fetch_add(1, std::memory_order_relaxed);
            }
            if (hashtab_storeflags(table, name, e, 0) != RUV_ERR_NONE) {
                // Takes back the pointer-map step. Deleting the key also frees the block, so only
                // the entry is left to free.
                if (!st &&
                    hashtab_delete(obex_registry_pointermap(), reinterpret_cast<symbol *>(x)) == RUV_ERR_NONE)
                    g_bare_count.fetch_sub(1, std::memory_order_relaxed);
                object_free(e);
                return x;
            }
            if (rare) {
                rare->regentry = e;
                rare->reg_namespace = name_space;
                rare->reg_name = name;
                // Raised last: registration_of trusts the rare part once it sees this flag, so the
                // entry and names must already be there.
                record_flags_set(st, OBEX_FLAG_REGISTERED, true);
            }
            fresh = true;
            result = x;
        }
    }

    // Freeing and copying run outside the region: both may call into classes, and
    // a box object's free takes its scheduler's region.
    if (free_new) freeobject(x);
    if (copy_wanted) {
        auto *copy = static_cast<object *>(object_method(x, names().newcopy));
        if (!copy || !object_live(copy)) return nullptr;
        // The copy goes through the whole procedure again, so a name taken since the region was
        // left is handled by the same rules. x keeps its old name with one owner fewer.
        return object_register(name_space, name, copy);
    }
    // Only a new filing is announced; another owner for an existing holder is not.
    if (fresh) {
        std::vector<PendingAttach> subscribers;
        if (subscribers_of(name_space, name, subscribers)) {
            symbol *classname = object_classname(x);
            for (const PendingAttach &s : subscribers) {
                if (!s.client) continue;
                // A null or ps_ filter lets every class through; any other must be the object's
                // class name.
                if (s.filter && s.filter != ps_ && s.filter != classname) continue;
                object_attach(name_space, name, s.client);
            }
            object_notify(x, names().subscribe_attach, x);
        }
    }
    return result;
}

symbol *object_register_unique(symbol *name_space, symbol *name, void *x)
{
    if (!name_space || !name || !x) return nullptr;
    hashtab *table = name_table(name_space, true);
    if (!table) return nullptr;

    // Choosing the name and taking it happen in one stay in the region, so no other
    // registration takes the chosen name in between.
    RegionLock lock;
    symbol *chosen = name;
    if (table_entry(table, name)) {
        std::string base = name->name;
        // A suffix already there is dropped before counting: if "foo[3]" is taken, the base is
        // "foo" and the names tried are "foo[1]", "foo[2]" and so on. A name without a bracket is
        // kept whole.
        base = base.substr(0, base.find('['));
        for (long i = 1;; i++) {
            chosen = gensym((base + "[" + std::to_string(i) + "]").c_str());
            if (!table_entry(table, chosen)) break;
        }
    }
    if (object_register(name_space, chosen, x) != x) return nullptr;
    // object_register also returns x on some paths that filed nothing, so the table is asked
    // whether x really holds the name.
    reg_object *e = table_entry(table, chosen);
    return e && e->object == x ? chosen : nullptr;
}

// Gives up one owner. RUV_ERR_GENERIC here means that other owners remain and the object stays
// registered, which object_register takes as the sign that it needs a copy.
ruv_err object_unregister(void *xv)
{
    if (!object_live(xv)) return RUV_ERR_NONE;
    auto *x = static_cast<object *>(xv);
    // Without a store an object is registered only through the pointer map, which is
    // empty while no such registration exists: most objects freed (strings, arrays,
    // dictionaries and their entries) need neither the lock nor the look-up.
    // Nor does an object whose store was never registered and does not hear of itself.
    if (g_bare_count.load(std::memory_order_relaxed) == 0) {
        obex_store *st = obex_store_of_live(x);
        if (!st) return RUV_ERR_NONE;
        const int32_t flags = std::atomic_ref<int32_t>(st->rec.flags).load(std::memory_order_acquire);
        if (!(flags & (OBEX_FLAG_REGISTERED | OBEX_FLAG_SELFNOTIFY))) return RUV_ERR_NONE;
    }
    bool stays = false;
    RegionLock lock;
    Registration reg;
    if (registration_of(x, reg)) {
        reg_object *e = reg.entry;
        // The last owner: the count falls to 0 and the registration ends below. With a count of 2
        // and a retain count of 2, the other branch leaves both at 1 and the object stays.
        if (e->count < 2) {
            e->count--;
        } else {
            // Without a store there is no owner count to lower; the registration
            // count alone says how many owners remain.
            if (reg.store)
                object_release_canfree(x);
            else
                e->count--;
            stays = true;
        }
        if (g_ruv_debug)
            post("unregistering: %s in %p. ref count now %d", text_of(reg.name),
                 static_cast<void *>(reg.name_space), static_cast<int>(e->count));
        if (e->count <= 0) end_registration(x, reg);
    } else if (obex_store *st = reg.store) {
        // An object with no registration but the self-notify flag still hears its own "free",
        // provided no owner is left.
        if (retain_of(st).load(std::memory_order_acquire) <= 0 && (st->rec.flags & OBEX_FLAG_SELFNOTIFY))
            object_notify(x, names().free, nullptr);
    }
    return stays ? RUV_ERR_GENERIC : RUV_ERR_NONE;
}

// ---- lookup ------------------------------------------------------------------------------------

reg_object *object_findregistered_regob(symbol *name_space, symbol *name)
{
    RegionLock lock;
    return find_entry(name_space, name, nullptr);
}

// No owner is added for the caller, and the region is left on return; a caller that keeps the
// object needs object_retain.
void *object_findregistered(symbol *name_space, symbol *name)
{
    RegionLock lock;
    reg_object *e = find_entry(name_space, name, nullptr);
    return e ? e->object : nullptr;
}

ruv_err object_findregisteredbyptr(symbol **name_space, symbol **name, void *x)
{
    // Cleared before any check, so the name is null on every failure, while the namespace is left
    // as it was.
    if (name) *name = nullptr;
    if (!name_space || !name || !object_live(x)) return RUV_ERR_GENERIC;
    RegionLock lock;
    Registration reg;
    if (!registration_of(static_cast<object *>(x), reg)) return RUV_ERR_GENERIC;
    *name_space = reg.name_space;
    *name = reg.name;
    return RUV_ERR_NONE;
}

ruv_err object_register_getnames(symbol *name_space, long *count, symbol ***list)
{
    // Asks for the table to be made, so a namespace nobody has used yet gets an empty one instead
    // of an error.
    hashtab *table = name_table(name_space, true);
    if (!table) return RUV_ERR_GENERIC;
    return hashtab_getkeys(table, count, list);
}

// Gives the symbol only while a live object is registered under the name, so the result can be
// resolved at the time it is made.
symbol *reg_object_singlesym(symbol *name_space, symbol *name)
{
    if (!name_space || !name || !object_findregistered(name_space, name)) return nullptr;
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, "obj:%s:%s", name_space->name, name->name);
    return gensym(buffer);
}

ruv_err reg_object_singlesym_split(symbol *s, symbol **name_space, symbol **name)
{
    symbol *ns = nullptr, *n = nullptr;
    // Splitting is not enough: an object must be registered there now. On failure both outputs are
    // set to null, and either pointer may be null itself.
    bool ok = split_single(s, &ns, &n) && object_findregistered(ns, n);
    if (name_space) *name_space = ok ? ns : nullptr;
    if (name) *name = ok ? n : nullptr;
    return ok ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

// ---- unique names --------------------------------------------------------------------------------

symbol *symbol_unique(void)
{
    UniquePool &pool = unique_pool();
    symbol *reused = nullptr;
    char text[48];
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        // A freed name is reused only once more than kPoolKeep are waiting: with 10001 queued the
        // oldest goes out and 10000 stay. A name thus rests for a long time before it can mean
        // another object.
        if (pool.order.size() > kPoolKeep) {
            reused = pool.order.front();
            pool.order.pop_front();
            pool.members.erase(reused);
        } else {
            uint64_t n = ++pool.counter;
            // With 7 from the generator and a counter of 42 the text is "u007000042": the letter,
            // three digits and six digits, the ten characters symbol_is_unique looks for.
            std::snprintf(text, sizeof text, "u%03ld%06" PRIu64, rerand() % 1000, n);
        }
    }
    if (reused) {
        if (g_ruv_debug) post("symbol_unique: reusing %s", reused->name);
        return reused;
    }
    return gensym(text);
}

long symbol_is_unique(symbol *s)
{
    // Judged by form alone: any "u" followed by nine digits passes, whether or not symbol_unique
    // made it.
    if (!s || !s->name || s->name[0] != 'u' || std::strlen(s->name) != 10) return 0;
    for (int i = 1; i < 10; i++)
        if (s->name[i] < '0' || s->name[i] > '9') return 0;
    return 1;
}

// ---- owners ----------------------------------------------------------------------------------------

ruv_err object_retain(void *x)
{
    // Makes the store if the object has none yet, whereas object_release_canfree only looks for
    // one.
    obex_store *st = object_obex_enforce(x);
    if (!st) return RUV_ERR_GENERIC;
    retain_of(st).fetch_add(1, std::memory_order_acq_rel);
    return RUV_ERR_NONE;
}

void object_release(void *x)
{
    freeobject(static_cast<object *>(x));
}

// Returns 1 when the caller gave up the last owner and may free the object, or when there is no
// store to count in.
long object_release_canfree(void *x)
{
    obex_store *st = object_obex_get(x);
    if (!st) return 1;
    RegionLock lock;
    // fetch_sub gives the old value, hence the further 1 taken off. From 2 the count goes to 1,
    // the registration loses an owner too and the answer is 0; from 1 it goes to 0 and the
    // registration is left alone.
    if (retain_of(st).fetch_sub(1, std::memory_order_acq_rel) - 1 > 0) {
        object_decrement_registered(x);
        return 0;
    }
    return 1;
}

void object_decrement_registered(void *x)
{
    RegionLock lock;
    Registration reg;
    // The last registration owner is not taken away here, so the count stays at 1 or more; only
    // object_unregister and forget_registration end a registration.
    if (!object_live(x) || !registration_of(static_cast<object *>(x), reg) || reg.entry->count <= 1) return;
    reg.entry->count--;
    if (g_ruv_debug)
        post("decrementing: %s in %p. ref count now %d", text_of(reg.name),
             static_cast<void *>(reg.name_space), static_cast<int>(reg.entry->count));
}
