// Hash table: odd slot counts, one linked list of entries per slot made on first
// store, freeing of values by the table's and the entries' ownership flags,
// notifications to attached clients, and the "hashtab" and "hashtab_entry" classes.
#include "ruv/hashtab.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "kernel/containers/hashtab_internal.h"
#include "kernel/containers/linklist_internal.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/object_registry.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

ruvclass *s_hashtab_class = nullptr;
ruvclass *s_entry_class = nullptr;
std::once_flag s_hashtab_once;
// Set once both classes are made: every store makes an entry and asks for them first.
std::atomic<bool> s_hashtab_made{false};

symbol *s_sym_entry_new = nullptr;
symbol *s_sym_entry_free = nullptr;
symbol *s_sym_free = nullptr;

constexpr long kNoFree = ELEMENT_KEEP | ELEMENT_PLAIN;
constexpr long kNoMessage = ELEMENT_PLAIN | ELEMENT_MEMORY;

bool usable(const hashtab *x)
{
    return x && x->slotcount > 0;
}

// The slot array is made on the first store: most tables (every object's extension
// store among them) never hold an entry, and an empty array would cost each of them
// a slot pointer per slot.
linklist **slot_array(const hashtab *x)
{
    return __atomic_load_n(&x->slots, __ATOMIC_ACQUIRE);
}

linklist *slot_at(const hashtab *x, int64_t i)
{
    linklist **slots = slot_array(x);
    return slots ? __atomic_load_n(&slots[i], __ATOMIC_ACQUIRE) : nullptr;
}

linklist *slot_list(hashtab *x, symbol *key)
{
    return slot_at(
        x, static_cast<int64_t>(reinterpret_cast<uintptr_t>(key) % static_cast<uint64_t>(x->slotcount)));
}

// The slot array, made when the table has none yet. Two threads racing to make it
// keep the first one.
linklist **slot_array_make(hashtab *x)
{
    if (linklist **slots = slot_array(x)) return slots;
    const long bytes = static_cast<long>(x->slotcount) * static_cast<long>(sizeof(linklist *));
    auto **fresh = static_cast<linklist **>(sysmem_newptrclear(bytes));
    if (!fresh) return nullptr;
    linklist **expected = nullptr;
    if (__atomic_compare_exchange_n(&x->slots, &expected, fresh, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return fresh;
    sysmem_freeptr(fresh);
    return expected;
}

// The slot of key in the slot array, made when the table has none yet.
linklist **slot_of(hashtab *x, symbol *key)
{
    linklist **slots = slot_array_make(x);
    return slots ? &slots[reinterpret_cast<uintptr_t>(key) % static_cast<uint64_t>(x->slotcount)] : nullptr;
}

// Publishes a slot list holding only `entry` in an empty slot. The entry goes in
// before the list can be seen, so no other thread can reach the list yet and the
// append takes no lock. False when the slot got a list meanwhile (*slot then holds
// it) or memory ran out (*slot stays null); the entry is still the caller's then.
bool publish_first(hashtab *x, linklist **slot, hashtab_entry *entry)
{
    linklist *fresh = linklist_new_readonly(x->readonly);
    if (!fresh) return false;
    if (ruv_linklist_internal::append_unshared(fresh, entry)) {
        linklist *expected = nullptr;
        if (__atomic_compare_exchange_n(slot, &expected, fresh, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return true;
        // The entry stays alive: only the list's element holding it goes.
        linklist_chuck(fresh);
        return false;
    }
    object_free(reinterpret_cast<object *>(fresh));
    return false;
}

// Frees a value that leaves the table, by the entry's and the table's flags.
// Only values flagged as memory or known to the object registry are freed, so
// plain values stored without flags are never handed to object_free.
void free_value(void *value, long entryflags, long tableflags)
{
    if (!value) return;
    const long f = entryflags | tableflags;
    if (f & kNoFree) return;
    if (f & ELEMENT_MEMORY)
        sysmem_freeptr(value);
    else if (object_live(static_cast<object *>(value)))
        object_free(static_cast<object *>(value));
}

bool quiet(const hashtab *x, long entryflags)
{
    return ((x->flags | entryflags) & ELEMENT_QUIET) != 0;
}

// A table with neither a store nor the word standing for one has no clients and does
// not hear of itself: nearly every table, and every store while the classes are made.
void notify(hashtab *x, symbol *message, void *data)
{
    auto *o = reinterpret_cast<object *>(x);
    if (!obex_has_place_live(o)) return;
    object_notify(o, message, data);
}

// Looks key up in its slot list under the list's lock; a copy of what callers
// need is taken before the lock goes.
struct Found {
    hashtab_entry *entry = nullptr;
    void *value = nullptr;
    long flags = 0;
};

bool find(hashtab *x, symbol *key, Found &found)
{
    linklist *list = slot_list(x, key);
    if (!list) return false;
    linklist_lock_read(list);
    for (llelem *e = list->head; e; e = e->next) {
        auto *entry = static_cast<hashtab_entry *>(e->thing);
        if (entry && entry->key == key) {
            found.entry = entry;
            found.value = entry->value;
            found.flags = entry->flags;
            break;
        }
    }
    linklist_unlock_read(list);
    return found.entry != nullptr;
}

// Store shared by hashtab_storeflags and hashtab_store_safe.
ruv_err store(hashtab *x, symbol *key, void *value, long flags, bool safe)
{
    if (!usable(x)) return RUV_ERR_GENERIC;
    const bool append = (flags & HASHTAB_STORE_APPEND) != 0;
    flags &= ~HASHTAB_STORE_APPEND;
    linklist **slot = slot_of(x, key);
    if (!slot) return RUV_ERR_OUT_OF_MEMORY;
    const long entryflags = safe ? 0 : flags;
    linklist *list = __atomic_load_n(slot, __ATOMIC_ACQUIRE);

    // A slot without a list holds nothing to replace: the entry comes with its list.
    if (!list) {
        hashtab_entry *entry = hashtab_entry_new(key, value, entryflags, x);
        if (!entry) return RUV_ERR_OUT_OF_MEMORY;
        if (publish_first(x, slot, entry)) {
            if (!quiet(x, entryflags)) notify(x, s_sym_entry_new, key);
            return RUV_ERR_NONE;
        }
        entry->value = nullptr;
        object_free(reinterpret_cast<object *>(entry));
        // Another thread's store made the slot's list meanwhile: this one goes on in it.
        list = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
        if (!list) return RUV_ERR_OUT_OF_MEMORY;
    }

    if (!append) {
        void *old = nullptr;
        long oldflags = 0, newflags = flags;
        bool replaced = false;
        linklist_lock_write(list);
        for (llelem *e = list->head; e; e = e->next) {
            auto *entry = static_cast<hashtab_entry *>(e->thing);
            if (entry && entry->key == key) {
                old = entry->value;
                oldflags = entry->flags;
                // Released: a method table's entries are read without a lock.
                __atomic_store_n(&entry->value, value, __ATOMIC_RELEASE);
                if (!safe) entry->flags = flags;
                newflags = entry->flags;
                replaced = true;
                break;
            }
        }
        linklist_unlock_write(list);
        if (replaced) {
            // Storing the value that is already there must leave it alive.
            if (!safe && old != value) free_value(old, oldflags, x->flags);
            if (!quiet(x, newflags)) notify(x, s_sym_entry_new, key);
            return RUV_ERR_NONE;
        }
    }

    hashtab_entry *entry = hashtab_entry_new(key, value, entryflags, x);
    if (!entry) return RUV_ERR_OUT_OF_MEMORY;
    if (linklist_append(list, entry) < 0) {
        entry->value = nullptr;
        object_free(reinterpret_cast<object *>(entry));
        return RUV_ERR_OUT_OF_MEMORY;
    }
    if (!quiet(x, entryflags)) notify(x, s_sym_entry_new, key);
    return RUV_ERR_NONE;
}

// Removes the entry of key; with keepvalue the value is detached first.
ruv_err remove(hashtab *x, symbol *key, bool keepvalue)
{
    if (!usable(x)) return RUV_ERR_GENERIC;
    Found found;
    if (!find(x, key, found)) return RUV_ERR_GENERIC;
    hashtab_entry *entry = found.entry;
    // A value the table does not own is detached before clients hear of the
    // removal; one that is only being taken out is detached after.
    if ((x->flags | entry->flags) & kNoFree) entry->value = nullptr;
    if (!quiet(x, entry->flags)) notify(x, s_sym_entry_free, key);
    linklist *list = slot_list(x, key);
    if (keepvalue && list) {
        // A client may have removed the entry meanwhile: touch it only while it is still listed.
        linklist_lock_write(list);
        for (llelem *e = list->head; e; e = e->next) {
            if (e->thing == entry) {
                entry->value = nullptr;
                break;
            }
        }
        linklist_unlock_write(list);
    }
    // During a walk of the slot the entry is freed at once and its element swept later.
    linklist_deleteobject(list, entry);
    return RUV_ERR_NONE;
}

// Walk of every entry in slot order. The slot array is read afresh for every
// slot, since callbacks may clear the table.
template <class Visit>
void each_entry(hashtab *x, Visit &&visit)
{
    for (int64_t i = 0; usable(x) && i < x->slotcount; ++i) {
        linklist *list = slot_at(x, i);
        if (!list) continue;
        linklist_funall(
            list,
            [](void *obj, void *arg) -> long {
                (*static_cast<Visit *>(arg))(static_cast<hashtab_entry *>(obj));
                return 0;
            },
            &visit);
    }
}

// Entries in slot order, within a slot in insertion order, under each slot's lock.
template <class Visit>
void each_entry_locked(hashtab *x, Visit &&visit)
{
    for (int64_t i = 0; i < x->slotcount; ++i) {
        linklist *list = slot_at(x, i);
        if (!list) continue;
        linklist_lock_read(list);
        for (llelem *e = list->head; e; e = e->next)
            if (e->thing) visit(static_cast<hashtab_entry *>(e->thing));
        linklist_unlock_read(list);
    }
}

// Empties every slot. When the table stays, a slot list that a walk is still
// going over is only cleared, so the walk finds a list that is still there.
void free_slots(hashtab *x, bool tablestays)
{
    linklist **slots = slot_array(x);
    if (!slots) return;
    for (int64_t i = 0; i < x->slotcount; ++i) {
        linklist *list = __atomic_load_n(&slots[i], __ATOMIC_ACQUIRE);
        if (!list) continue;
        if (tablestays && linklist_isiterating(list)) {
            linklist_clear(list);
        } else {
            __atomic_store_n(&slots[i], static_cast<linklist *>(nullptr), __ATOMIC_RELEASE);
            object_free(reinterpret_cast<object *>(list));
        }
    }
}

inline long word_to_long(void *w)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(w));
}
inline void *long_to_word(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

}  // namespace

// ===========================================================================
// Entries

hashtab_entry *hashtab_entry_new(symbol *key, void *value, long flags, hashtab *owner)
{
    hashtab_initclass();
    if (!s_entry_class) return nullptr;
    auto *x = reinterpret_cast<hashtab_entry *>(object_alloc(s_entry_class));
    if (!x) return nullptr;
    x->key = key;
    x->value = value;
    x->flags = flags;
    x->owner = owner;
    return x;
}

void hashtab_entry_free(hashtab_entry *x)
{
    if (!x) return;
    free_value(x->value, x->flags, x->owner ? x->owner->flags : 0);
    x->value = nullptr;
}

void *hashtab_entry_forward(hashtab_entry *x, symbol *selector, void *p1, void *p2, void *p3, void *p4,
                            void *p5, void *p6, void *p7)
{
    if (!x || !x->value || (x->flags & kNoMessage)) return nullptr;
    if (!object_live(static_cast<object *>(x->value))) return nullptr;
    return object_method_imp(x->value, selector, p1, p2, p3, p4, p5, p6, p7, nullptr);
}

long hashtab_entry_objfun(hashtab_entry *x, linklist_fn fn, void *arg)
{
    if (!x || !fn || !x->value || !object_live(static_cast<object *>(x->value))) return 0;
    return fn(x->value, arg);
}

// ===========================================================================
// Creation and disposal

hashtab *hashtab_new(long slotcount)
{
    hashtab_initclass();
    if (!s_hashtab_class) return nullptr;
    if (slotcount <= 0) slotcount = HASHTAB_DEFAULT_SLOTS;
    if (slotcount % 2 == 0) ++slotcount;
    if (slotcount > SYSMEM_MAXSIZE / static_cast<long>(sizeof(linklist *))) return nullptr;
    auto *x = reinterpret_cast<hashtab *>(object_alloc(s_hashtab_class));
    if (!x) return nullptr;
    x->slotcount = slotcount;
    x->slots = nullptr;
    x->readonly = 0;
    x->flags = 0;
    return x;
}

void hashtab_free(hashtab *x)
{
    if (!x) return;
    if (linklist **slots = slot_array(x)) {
        free_slots(x, false);
        x->slots = nullptr;
        sysmem_freeptr(slots);
    }
    if (!(x->flags & ELEMENT_QUIET)) notify(x, s_sym_free, nullptr);
}

// ===========================================================================
// Store and lookup

ruv_err hashtab_store(hashtab *x, symbol *key, void *value)
{
    return store(x, key, value, 0, false);
}

ruv_err hashtab_storelong(hashtab *x, symbol *key, atom_long value)
{
    return store(x, key, reinterpret_cast<void *>(static_cast<intptr_t>(value)), ELEMENT_PLAIN, false);
}

ruv_err hashtab_storesym(hashtab *x, symbol *key, symbol *value)
{
    return store(x, key, value, ELEMENT_PLAIN, false);
}

ruv_err hashtab_storeflags(hashtab *x, symbol *key, void *value, long flags)
{
    return store(x, key, value, flags, false);
}

ruv_err hashtab_store_safe(hashtab *x, symbol *key, void *value)
{
    return store(x, key, value, 0, true);
}

ruv_err hashtab_lookup(hashtab *x, symbol *key, void **value)
{
    if (value) *value = nullptr;
    if (!usable(x) || !value) return RUV_ERR_GENERIC;
    Found found;
    if (!find(x, key, found)) return RUV_ERR_GENERIC;
    *value = found.value;
    return RUV_ERR_NONE;
}

ruv_err hashtab_lookuplong(hashtab *x, symbol *key, atom_long *value)
{
    if (value) *value = 0;
    void *v = nullptr;
    if (!value || hashtab_lookup(x, key, &v) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    *value = static_cast<atom_long>(reinterpret_cast<intptr_t>(v));
    return RUV_ERR_NONE;
}

ruv_err hashtab_lookupsym(hashtab *x, symbol *key, symbol **value)
{
    if (value) *value = nullptr;
    void *v = nullptr;
    if (!value || hashtab_lookup(x, key, &v) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    *value = static_cast<symbol *>(v);
    return RUV_ERR_NONE;
}

ruv_err hashtab_lookupentry(hashtab *x, symbol *key, hashtab_entry **entry)
{
    if (entry) *entry = nullptr;
    if (!usable(x) || !entry) return RUV_ERR_GENERIC;
    Found found;
    if (!find(x, key, found)) return RUV_ERR_GENERIC;
    *entry = found.entry;
    return RUV_ERR_NONE;
}

ruv_err hashtab_lookupflags(hashtab *x, symbol *key, void **value, long *flags)
{
    if (value) *value = nullptr;
    if (flags) *flags = 0;
    if (!usable(x)) return RUV_ERR_GENERIC;
    Found found;
    if (!find(x, key, found)) return RUV_ERR_GENERIC;
    if (value) *value = found.value;
    if (flags) *flags = found.flags;
    return RUV_ERR_NONE;
}

// ===========================================================================
// Removal

ruv_err hashtab_delete(hashtab *x, symbol *key)
{
    return remove(x, key, false);
}

ruv_err hashtab_chuckkey(hashtab *x, symbol *key)
{
    return remove(x, key, true);
}

ruv_err hashtab_clear(hashtab *x)
{
    if (!usable(x)) return RUV_ERR_GENERIC;
    free_slots(x, true);
    if (!(x->flags & ELEMENT_QUIET)) notify(x, s_sym_free, nullptr);
    return RUV_ERR_GENERIC;
}

ruv_err hashtab_chuck(hashtab *x)
{
    if (!x) return RUV_ERR_GENERIC;
    if (usable(x)) each_entry_locked(x, [](hashtab_entry *e) { e->value = nullptr; });
    if (!(x->flags & ELEMENT_QUIET)) notify(x, s_sym_free, nullptr);
    object_free(reinterpret_cast<object *>(x));
    return RUV_ERR_GENERIC;
}

// ===========================================================================
// Size and keys

long hashtab_getsize(hashtab *x)
{
    if (!usable(x)) return 0;
    linklist **slots = slot_array(x);
    if (!slots) return 0;
    long size = 0;
    for (int64_t i = 0; i < x->slotcount; ++i)
        if (linklist *list = __atomic_load_n(&slots[i], __ATOMIC_ACQUIRE)) size += linklist_getsize(list);
    return size;
}

ruv_err hashtab_getkeys(hashtab *x, long *count, symbol ***keys)
{
    if (!usable(x) || !count || !keys) return RUV_ERR_GENERIC;
    const long size = hashtab_getsize(x);
    if (size == 0) {
        *count = 0;
        *keys = nullptr;
        return RUV_ERR_NONE;
    }
    long capacity = *count;
    if (capacity <= 0 || !*keys) {
        *keys = static_cast<symbol **>(sysmem_newptr(size * static_cast<long>(sizeof(symbol *))));
        if (!*keys) {
            *count = 0;
            return RUV_ERR_OUT_OF_MEMORY;
        }
        capacity = size;
    }
    long n = 0;
    symbol **out = *keys;
    each_entry_locked(x, [&](hashtab_entry *e) {
        if (n < capacity) out[n++] = e->key;
    });
    *count = n;
    return RUV_ERR_NONE;
}

// ===========================================================================
// Walks

void hashtab_funall(hashtab *x, hashtab_fn fn, void *arg)
{
    if (!usable(x) || !fn) return;
    each_entry(x, [&](hashtab_entry *e) { fn(e, arg); });
}

void ruv_hashtab_internal::each_value_locked(hashtab *x, void (*fn)(void *value, void *arg), void *arg)
{
    if (!usable(x) || !fn) return;
    each_entry_locked(x, [&](hashtab_entry *e) { fn(e->value, arg); });
}

void ruv_hashtab_internal::entries_locked(hashtab *x, std::vector<std::pair<symbol *, void *>> &out)
{
    if (!usable(x)) return;
    each_entry_locked(x, [&](hashtab_entry *e) { out.emplace_back(e->key, e->value); });
}

namespace {
thread_local hashtab_cmpfn t_entry_cmp = nullptr;
long entry_cmp(void *a, void *b)
{
    return t_entry_cmp(static_cast<hashtab_entry *>(a), static_cast<hashtab_entry *>(b));
}
}  // namespace

ruv_err hashtab_funall_sorted(hashtab *x, hashtab_fn fn, void *arg, hashtab_cmpfn cmp)
{
    if (!usable(x) || !fn || !cmp) return RUV_ERR_GENERIC;
    linklist *entries = hashtab_entriestolinklist(x, nullptr);
    if (!entries) return RUV_ERR_NONE;
    const hashtab_cmpfn saved = t_entry_cmp;
    t_entry_cmp = cmp;
    linklist_sort(entries, entry_cmp);
    t_entry_cmp = saved;
    struct Call {
        hashtab_fn fn;
        void *arg;
    } call{fn, arg};
    linklist_funall(
        entries,
        [](void *e, void *c) -> long {
            auto *call = static_cast<Call *>(c);
            call->fn(static_cast<hashtab_entry *>(e), call->arg);
            return 0;
        },
        &call);
    linklist_chuck(entries);
    return RUV_ERR_NONE;
}

ruv_err hashtab_objfunall(hashtab *x, linklist_fn fn, void *arg)
{
    if (!usable(x) || !fn) return RUV_ERR_GENERIC;
    each_entry(x, [&](hashtab_entry *e) { hashtab_entry_objfun(e, fn, arg); });
    return RUV_ERR_NONE;
}

ruv_err hashtab_methodall_imp(void *xv, void *selector, void *p1, void *p2, void *p3, void *p4, void *p5,
                              void *p6, void *p7)
{
    auto *x = static_cast<hashtab *>(xv);
    if (!usable(x) || !selector) return RUV_ERR_GENERIC;
    if (x->flags & kNoMessage) return RUV_ERR_NONE;
    each_entry(x, [&](hashtab_entry *e) {
        hashtab_entry_forward(e, static_cast<symbol *>(selector), p1, p2, p3, p4, p5, p6, p7);
    });
    return RUV_ERR_NONE;
}

// The exported variadic form, for C callers (C++ callers reach the padding template).
extern "C" RUV_API ruv_err hashtab_methodall(hashtab *x, symbol *selector, ...);

ruv_err hashtab_methodall(hashtab *x, symbol *selector, ...)
{
    void *p[7];
    va_list ap;
    va_start(ap, selector);
    for (void *&w : p) w = va_arg(ap, void *);
    va_end(ap);
    return hashtab_methodall_imp(x, selector, p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
}

ruv_err hashtab_findfirst(hashtab *x, void **value, linklist_fn fn, void *arg)
{
    if (value) *value = nullptr;
    if (!usable(x) || !fn) return RUV_ERR_GENERIC;
    struct Test {
        linklist_fn fn;
        void *arg;
    } test{fn, arg};
    for (int64_t i = 0; i < x->slotcount; ++i) {
        linklist *list = slot_at(x, i);
        void *found = nullptr;
        if (!list) continue;
        linklist_findfirst(
            list, &found,
            [](void *e, void *t) -> long {
                auto *test = static_cast<Test *>(t);
                return test->fn(static_cast<hashtab_entry *>(e)->value, test->arg);
            },
            &test);
        if (found) {
            if (value) *value = static_cast<hashtab_entry *>(found)->value;
            return RUV_ERR_NONE;
        }
    }
    return RUV_ERR_GENERIC;
}

// ===========================================================================
// Flags

ruv_err hashtab_readonly(hashtab *x, long readonly)
{
    if (!usable(x)) return RUV_ERR_GENERIC;
    // A table read-only already has made every slot list since read-only as well:
    // class set-up marks the same tables again as it registers a class.
    if (readonly && x->readonly) return RUV_ERR_NONE;
    x->readonly = readonly;
    // A table that never held an entry has no slot lists to switch.
    linklist **slots = slot_array(x);
    if (!slots) return RUV_ERR_NONE;
    for (int64_t i = 0; i < x->slotcount; ++i)
        if (linklist *list = __atomic_load_n(&slots[i], __ATOMIC_ACQUIRE)) linklist_readonly(list, readonly);
    return RUV_ERR_NONE;
}

ruv_err hashtab_flags(hashtab *x, long flags)
{
    if (!x) return RUV_ERR_GENERIC;
    x->flags = flags;
    return RUV_ERR_NONE;
}

long hashtab_getflags(hashtab *x)
{
    return x ? x->flags : 0;
}

ruv_err hashtab_keyflags(hashtab *x, symbol *key, long flags)
{
    // Only the entry's word changes: the entry record itself always belongs to
    // its slot list, so deleting or clearing never leaves it behind.
    if (!usable(x)) return RUV_ERR_GENERIC;
    linklist *list = slot_list(x, key);
    if (!list) return RUV_ERR_GENERIC;
    bool found = false;
    linklist_lock_write(list);
    for (llelem *e = list->head; e; e = e->next) {
        auto *entry = static_cast<hashtab_entry *>(e->thing);
        if (entry && entry->key == key) {
            entry->flags = flags;
            found = true;
            break;
        }
    }
    linklist_unlock_write(list);
    return found ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

long hashtab_getkeyflags(hashtab *x, symbol *key)
{
    if (!usable(x)) return 0;
    Found found;
    return find(x, key, found) ? found.flags : 0;
}

// ===========================================================================
// Lists of values and entries

static linklist *to_linklist(hashtab *x, linklist *list, bool entries)
{
    if (!usable(x)) return list;
    if (!list && hashtab_getsize(x) == 0) return nullptr;
    // The values are gathered first: appending under a slot's lock could meet
    // that same list when the caller passes one of the table's own lists.
    long count = 0;
    void **items = nullptr;
    const long size = hashtab_getsize(x);
    if (size > 0) items = static_cast<void **>(sysmem_newptr(size * static_cast<long>(sizeof(void *))));
    if (items) {
        each_entry_locked(x, [&](hashtab_entry *e) {
            if (count < size) items[count++] = entries ? static_cast<void *>(e) : e->value;
        });
    }
    if (!list) list = linklist_new();
    if (list)
        for (long i = 0; i < count; ++i) linklist_append(list, items[i]);
    sysmem_freeptr(items);
    return list;
}

linklist *hashtab_tolinklist(hashtab *x, linklist *list)
{
    return to_linklist(x, list, false);
}

linklist *hashtab_entriestolinklist(hashtab *x, linklist *list)
{
    return to_linklist(x, list, true);
}

// ===========================================================================
// Statistics

void hashtab_print(hashtab *x)
{
    if (!usable(x)) return;
    long total = 0, used = 0, most = 0;
    for (int64_t i = 0; i < x->slotcount; ++i) {
        linklist *list = slot_at(x, i);
        if (!list) continue;
        const long n = linklist_getsize(list);
        post("slot[%d] contains %d entries", static_cast<int>(i), static_cast<int>(n));
        total += n;
        ++used;
        if (n > most) most = n;
    }
    post("total size is %d entries", static_cast<int>(total));
    post("using %d out of %d slots", static_cast<int>(used), static_cast<int>(x->slotcount));
    // A table that never held anything has no average to divide out.
    post("average entries per non-empty slot is %f", used ? static_cast<double>(total) / used : 0.0);
    post("maximum entries in a slot is %d", static_cast<int>(most));
}

// ===========================================================================
// The classes. Methods take and return words, as object_method passes them.

namespace {

using W = void *;
hashtab *T(W x)
{
    return static_cast<hashtab *>(x);
}
symbol *S(W s)
{
    return static_cast<symbol *>(s);
}

W m_new(W slots)
{
    return hashtab_new(word_to_long(slots));
}
W m_free(W x)
{
    hashtab_free(T(x));
    return nullptr;
}
W m_entry_new(W)
{
    return hashtab_entry_new(nullptr, nullptr, 0, nullptr);
}
W m_entry_free(W x)
{
    hashtab_entry_free(static_cast<hashtab_entry *>(x));
    return nullptr;
}
W m_class_hashtab(W)
{
    return long_to_word(1);
}
W m_store(W x, W k, W v)
{
    return long_to_word(hashtab_store(T(x), S(k), v));
}
W m_lookup(W x, W k, W out)
{
    return long_to_word(hashtab_lookup(T(x), S(k), static_cast<void **>(out)));
}
W m_delete(W x, W k)
{
    return long_to_word(hashtab_delete(T(x), S(k)));
}
W m_clear(W x)
{
    return long_to_word(hashtab_clear(T(x)));
}
W m_chuckkey(W x, W k)
{
    return long_to_word(hashtab_chuckkey(T(x), S(k)));
}
W m_chuck(W x)
{
    return long_to_word(hashtab_chuck(T(x)));
}
W m_getsize(W x)
{
    return long_to_word(hashtab_getsize(T(x)));
}
W m_print(W x)
{
    hashtab_print(T(x));
    return nullptr;
}
W m_findfirst(W x, W out, W fn, W arg)
{
    return long_to_word(
        hashtab_findfirst(T(x), static_cast<void **>(out), reinterpret_cast<linklist_fn>(fn), arg));
}
W m_methodall(W x, W s, W p1, W p2, W p3, W p4, W p5, W p6, W p7)
{
    return long_to_word(hashtab_methodall_imp(x, s, p1, p2, p3, p4, p5, p6, p7));
}
W m_funall(W x, W fn, W arg)
{
    hashtab_funall(T(x), reinterpret_cast<hashtab_fn>(fn), arg);
    return nullptr;
}
W m_funall_sorted(W x, W fn, W arg, W cmp)
{
    return long_to_word(hashtab_funall_sorted(T(x), reinterpret_cast<hashtab_fn>(fn), arg,
                                              reinterpret_cast<hashtab_cmpfn>(cmp)));
}
W m_objfunall(W x, W fn, W arg)
{
    return long_to_word(hashtab_objfunall(T(x), reinterpret_cast<linklist_fn>(fn), arg));
}
W m_getkeys(W x, W count, W keys)
{
    return long_to_word(hashtab_getkeys(T(x), static_cast<long *>(count), static_cast<symbol ***>(keys)));
}
W m_readonly(W x, W r)
{
    return long_to_word(hashtab_readonly(T(x), word_to_long(r)));
}
W m_flags(W x, W f)
{
    return long_to_word(hashtab_flags(T(x), word_to_long(f)));
}
W m_getflags(W x)
{
    return long_to_word(hashtab_getflags(T(x)));
}
W m_storeflags(W x, W k, W v, W f)
{
    return long_to_word(hashtab_storeflags(T(x), S(k), v, word_to_long(f)));
}
W m_lookupflags(W x, W k, W v, W f)
{
    return long_to_word(hashtab_lookupflags(T(x), S(k), static_cast<void **>(v), static_cast<long *>(f)));
}
W m_lookupentry(W x, W k, W e)
{
    return long_to_word(hashtab_lookupentry(T(x), S(k), static_cast<hashtab_entry **>(e)));
}
W m_keyflags(W x, W k, W f)
{
    return long_to_word(hashtab_keyflags(T(x), S(k), word_to_long(f)));
}
W m_getkeyflags(W x, W k)
{
    return long_to_word(hashtab_getkeyflags(T(x), S(k)));
}
W m_tolinklist(W x, W l)
{
    return hashtab_tolinklist(T(x), static_cast<linklist *>(l));
}

W m_entry_forward(W x, W s, W p1, W p2, W p3, W p4, W p5, W p6, W p7)
{
    return hashtab_entry_forward(static_cast<hashtab_entry *>(x), S(s), p1, p2, p3, p4, p5, p6, p7);
}
W m_entry_objfun(W x, W fn, W arg)
{
    return long_to_word(
        hashtab_entry_objfun(static_cast<hashtab_entry *>(x), reinterpret_cast<linklist_fn>(fn), arg));
}

struct MethodEntry {
    const char *name;
    method fn;
};

template <size_t N>
void add_methods(ruvclass *c, const MethodEntry (&methods)[N])
{
    for (const MethodEntry &m : methods) class_addmethod(c, m.fn, m.name, atomtype_cant, 0);
}

void make_classes()
{
    s_sym_entry_new = gensym("hashtab_entry_new");
    s_sym_entry_free = gensym("hashtab_entry_free");
    s_sym_free = gensym("hashtab_free");

    ruvclass *entry = class_new("hashtab_entry", reinterpret_cast<method>(m_entry_new),
                                reinterpret_cast<method>(m_entry_free),
                                static_cast<long>(sizeof(hashtab_entry)), nullptr, 0);
    if (entry) {
        const MethodEntry methods[] = {
            {"forward", reinterpret_cast<method>(m_entry_forward)},
            {"objfun", reinterpret_cast<method>(m_entry_objfun)},
        };
        add_methods(entry, methods);
        entry->flags |= CLASS_FLAG_DONT_ZERO;
    }

    ruvclass *table = class_new("hashtab", reinterpret_cast<method>(m_new), reinterpret_cast<method>(m_free),
                                static_cast<long>(sizeof(hashtab)), nullptr, atomtype_long, 0);
    if (table) {
        const MethodEntry methods[] = {
            {"class_hashtab", reinterpret_cast<method>(m_class_hashtab)},
            {"store", reinterpret_cast<method>(m_store)},
            {"lookup", reinterpret_cast<method>(m_lookup)},
            {"delete", reinterpret_cast<method>(m_delete)},
            {"clear", reinterpret_cast<method>(m_clear)},
            {"chuckkey", reinterpret_cast<method>(m_chuckkey)},
            {"chuck", reinterpret_cast<method>(m_chuck)},
            {"getsize", reinterpret_cast<method>(m_getsize)},
            {"print", reinterpret_cast<method>(m_print)},
            {"findfirst", reinterpret_cast<method>(m_findfirst)},
            {"methodall", reinterpret_cast<method>(m_methodall)},
            {"funall", reinterpret_cast<method>(m_funall)},
            {"funall_sorted", reinterpret_cast<method>(m_funall_sorted)},
            {"objfunall", reinterpret_cast<method>(m_objfunall)},
            {"getkeys", reinterpret_cast<method>(m_getkeys)},
            {"readonly", reinterpret_cast<method>(m_readonly)},
            {"flags", reinterpret_cast<method>(m_flags)},
            {"getflags", reinterpret_cast<method>(m_getflags)},
            {"storeflags", reinterpret_cast<method>(m_storeflags)},
            {"lookupflags", reinterpret_cast<method>(m_lookupflags)},
            {"lookupentry", reinterpret_cast<method>(m_lookupentry)},
            {"keyflags", reinterpret_cast<method>(m_keyflags)},
            {"getkeyflags", reinterpret_cast<method>(m_getkeyflags)},
            {"tolinklist", reinterpret_cast<method>(m_tolinklist)},
        };
        add_methods(table, methods);
        table->flags |= CLASS_FLAG_DONT_ZERO;
    }
    s_entry_class = entry;
    s_hashtab_class = table;
}

}  // namespace

void hashtab_initclass(void)
{
    if (s_hashtab_made.load(std::memory_order_acquire)) return;
    linklist_initclass();
    std::call_once(s_hashtab_once, make_classes);
    s_hashtab_made.store(true, std::memory_order_release);
}

ruvclass *hashtab_getclass(void)
{
    return s_hashtab_class;
}

ruvclass *hashtab_entry_getclass(void)
{
    return s_entry_class;
}
