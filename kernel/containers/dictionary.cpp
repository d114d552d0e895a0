// Dictionaries: the record with its key index (open addressing on the symbol
// pointer, grown as keys come) and its order list, entries and the ownership of
// their values, appending, the typed getters, removal, clearing, walking, change
// notification and the transaction lock.
#include "ruv/dictionary.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "dictionary_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"

namespace {

std::atomic<long> s_instances{0};

constexpr long kNoFree = ELEMENT_KEEP | ELEMENT_PLAIN;

symbol *sym_entry_new()
{
    static symbol *s = gensym("hashtab_entry_new");
    return s;
}
symbol *sym_entry_free()
{
    static symbol *s = gensym("hashtab_entry_free");
    return s;
}
symbol *sym_free()
{
    static symbol *s = gensym("hashtab_free");
    return s;
}

// ---- the key index ---------------------------------------------------------------
//
// Linear probing over a power-of-two array at most three quarters full; removal shifts
// the following run back, so there are no tombstones and a lookup is one short probe.

uint64_t mix(const symbol *key)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
}

size_t home_of(const KeyIndex &ix, const symbol *key)
{
    return static_cast<size_t>(mix(key) >> ix.shift);
}

long index_find(const KeyIndex &ix, const symbol *key)
{
    if (!ix.slots) return -1;
    const size_t mask = ix.capacity - 1;
    for (size_t i = home_of(ix, key);; i = (i + 1) & mask) {
        const IndexSlot &s = ix.slots[i];
        if (s.key == key) return static_cast<long>(i);
        if (!s.key) return -1;
    }
}

void index_place(KeyIndex &ix, symbol *key, dictionary_entry *entry)
{
    const size_t mask = ix.capacity - 1;
    size_t i = home_of(ix, key);
    while (ix.slots[i].key) i = (i + 1) & mask;
    ix.slots[i] = {key, entry};
    ix.count++;
}

bool index_resize(KeyIndex &ix, size_t capacity)
{
    auto *slots =
        static_cast<IndexSlot *>(sysmem_newptrclear(static_cast<long>(sizeof(IndexSlot) * capacity)));
    if (!slots) return false;
    KeyIndex old = ix;
    ix.slots = slots;
    ix.capacity = capacity;
    ix.count = 0;
    int bits = 0;
    while ((size_t(1) << bits) < capacity) ++bits;
    ix.shift = 64 - bits;
    for (size_t i = 0; i < old.capacity; ++i)
        if (old.slots[i].key) index_place(ix, old.slots[i].key, old.slots[i].entry);
    if (old.slots) sysmem_freeptr(old.slots);
    return true;
}

// At most three quarters full: a document's many small dictionaries keep small
// indexes, and a probe still ends within a cache line or two.
size_t capacity_for(size_t keys)
{
    size_t c = 4;
    while (c * 3 < keys * 4) c <<= 1;
    return c;
}

bool index_insert(KeyIndex &ix, symbol *key, dictionary_entry *entry)
{
    if ((ix.count + 1) * 4 > ix.capacity * 3 && !index_resize(ix, capacity_for(ix.count + 1))) return false;
    index_place(ix, key, entry);
    return true;
}

void index_erase_at(KeyIndex &ix, size_t pos)
{
    const size_t mask = ix.capacity - 1;
    size_t hole = pos;
    for (size_t j = (pos + 1) & mask; ix.slots[j].key; j = (j + 1) & mask) {
        const size_t k = home_of(ix, ix.slots[j].key);
        // The slot at j may fill the hole unless its home lies cyclically in (hole, j].
        const bool stays = hole <= j ? (hole < k && k <= j) : (hole < k || k <= j);
        if (!stays) {
            ix.slots[hole] = ix.slots[j];
            hole = j;
        }
    }
    ix.slots[hole] = {nullptr, nullptr};
    ix.count--;
}

void index_release(KeyIndex &ix)
{
    if (ix.slots) sysmem_freeptr(ix.slots);
    ix = KeyIndex{};
}

// ---- locking -------------------------------------------------------------------

// The dictionary's own lock over its index and entries, off while the dictionary
// is read-only. What was taken is remembered, so the release always matches.
class Guard {
public:
    explicit Guard(dictionary *x) : x_(x) { lock(); }
    ~Guard() { unlock(); }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
    void lock()
    {
        if (held_) return;
        locked_ = !x_->readonly.load(std::memory_order_acquire);
        if (locked_) x_->guard.lock();
        held_ = true;
    }
    void unlock()
    {
        if (!held_) return;
        if (locked_) x_->guard.unlock();
        held_ = locked_ = false;
    }

private:
    dictionary *x_;
    bool held_ = false;
    bool locked_ = false;
};

dictionary_entry *find_locked(dictionary *x, symbol *key)
{
    const long i = index_find(x->index, key);
    return i < 0 ? nullptr : x->index.slots[i].entry;
}

void notify(dictionary *x, symbol *message, symbol *key, long flags)
{
    if (flags & ELEMENT_QUIET) return;
    // Clients live in the extension store, which a dictionary keeps at the head of its
    // inlet list once it has one: without a store there is nobody to tell.
    if (!__atomic_load_n(&x->ob.inlets, __ATOMIC_ACQUIRE)) return;
    object_notify(x, message, key);
}

// ---- values ----------------------------------------------------------------------

// What a value needs when it leaves the dictionary, taken under the lock and run
// after it (free functions may come back into the dictionary).
struct Release {
    atom value{};
    long flags = 0;
    void run() const { dictionary_value_release(&value, flags); }
};

bool is_class(void *o, const char *name)
{
    if (!o || object_isnogood(o)) return false;
    symbol *s = object_classname(o);
    return s && std::strcmp(s->name, name) == 0;
}

// A string object under the lock becomes a symbol; the object to free (when the
// holder owned it) goes to doomed.
void convert_string(atom *a, bool owned, void *&doomed)
{
    if (a->type != atomtype_obj || !atomisstring(a)) return;
    void *o = a->value.v_obj;
    const char *text = string_getptr(static_cast<string *>(o));
    symbol *s = gensym(text ? text : "");
    a->type = atomtype_sym;
    a->value.v_sym = s ? s : ps_;
    if (owned) doomed = o;
}

// Converts the string objects an entry holds: its own value, or the atoms of the
// atom array it holds. Objects freed after the lock goes, as the owner owned them.
struct Doomed {
    void *one = nullptr;
    atom *many = nullptr;  // string objects collected from an atom array
    long count = 0;
    ~Doomed()
    {
        if (one) object_free(one);
        for (long i = 0; i < count; ++i) object_free(many[i].value.v_obj);
        if (many) sysmem_freeptr(many);
    }
};

void convert_entry_strings(dictionary_entry *e, Doomed &doomed)
{
    const bool owned = !(e->flags & (kNoFree | ELEMENT_MEMORY));
    convert_string(&e->value, owned, doomed.one);
    if (e->value.type != atomtype_obj || !atomisatomarray(&e->value)) return;
    auto *array = static_cast<atomarray *>(e->value.value.v_obj);
    const bool children = (array->flags & ATOMARRAY_FLAG_FREECHILDREN) != 0;
    for (int64_t i = 0; i < array->ac; ++i) {
        atom *a = array->av + i;
        if (a->type != atomtype_obj || !atomisstring(a)) continue;
        void *gone = nullptr;
        convert_string(a, children, gone);
        if (!gone) continue;
        if (!doomed.many)
            doomed.many = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom) * array->ac)));
        if (doomed.many) {
            doomed.many[doomed.count].value.v_obj = gone;
            doomed.count++;
        } else {
            object_free(gone);  // no room to defer it: the array no longer refers to it
        }
    }
}

}  // namespace

// ===========================================================================
// Kernel-internal helpers shared by the dictionary's files

void dictionary_value_release(const atom *value, long flags)
{
    if (value->type != atomtype_obj || !value->value.v_obj) return;
    if (flags & kNoFree) return;
    if (flags & ELEMENT_MEMORY) {
        sysmem_freeptr(value->value.v_obj);
        return;
    }
    if (!object_isnogood(value->value.v_obj)) object_free(value->value.v_obj);
}

// ===========================================================================
// Entries

dictionary_entry *dictionary_entry_make(symbol *key, const atom *value, long flags)
{
    dictionary_initclass();
    ruvclass *c = dictionary_entry_getclass();
    if (!c) return nullptr;
    auto *e = static_cast<dictionary_entry *>(object_alloc(c));
    if (!e) return nullptr;
    e->key = key;
    e->value = *value;
    e->flags = flags;
    e->elem = nullptr;
    e->owner = nullptr;
    return e;
}

void dictionary_entry_free(dictionary_entry *e)
{
    if (!e) return;
    const atom value = e->value;
    e->value = atom{};
    dictionary_value_release(&value, e->flags);
}

symbol *dictionary_entry_getkey(dictionary_entry *e)
{
    return e ? e->key : nullptr;
}

void dictionary_entry_getvalue(dictionary_entry *e, atom *value)
{
    if (e && value) *value = e->value;
}

void dictionary_entry_getvalues(dictionary_entry *e, long *ac, atom **av)
{
    if (!e || !ac || !av) return;
    Doomed doomed;
    {
        dictionary *owner = dictionary_entry_owner(e);
        if (owner) {
            Guard guard(owner);
            convert_entry_strings(e, doomed);
        } else {
            convert_entry_strings(e, doomed);
        }
    }
    if (e->value.type == atomtype_obj && atomisatomarray(&e->value)) {
        atomarray_getatoms(static_cast<atomarray *>(e->value.value.v_obj), ac, av);
    } else {
        *ac = 1;
        *av = &e->value;
    }
}

// ===========================================================================
// Creation and disposal

dictionary *dictionary_new(void)
{
    return dictionary_new_hashsize(0);
}

namespace {

dictionary *make_dictionary(long slots, bool unlocked)
{
    dictionary_initclass();
    ruvclass *c = dictionary_getclass();
    if (!c) return nullptr;
    auto *x = static_cast<dictionary *>(object_alloc(c));
    if (!x) return nullptr;
    new (&x->guard) std::mutex();
    new (&x->readonly) std::atomic<long>(unlocked ? 1 : 0);
    x->index = KeyIndex{};
    x->transaction = nullptr;
    // A list made read-only gets its lock only if it is ever switched back.
    x->order = unlocked ? linklist_new_readonly(1) : linklist_new();
    x->alive = true;
    s_instances.fetch_add(1, std::memory_order_relaxed);
    if (!x->order) {
        object_free(x);
        return nullptr;
    }
    // Only sizes beyond the default are worth reserving: small dictionaries grow from 8.
    if (slots > HASHTAB_DEFAULT_SLOTS) index_resize(x->index, capacity_for(static_cast<size_t>(slots)));
    return x;
}

}  // namespace

dictionary *dictionary_new_hashsize(long slots)
{
    return make_dictionary(slots, false);
}

dictionary *dictionary_new_unlocked(long slots)
{
    return make_dictionary(slots, true);
}

void dictionary_free(dictionary *x)
{
    if (!x || !x->alive) return;
    notify(x, sym_free(), nullptr, 0);
    linklist *order = x->order;
    {
        Guard guard(x);
        index_release(x->index);
        x->order = nullptr;
    }
    if (order) object_free(order);  // frees every entry and so every owned value
    if (x->transaction) systhread_mutex_free(x->transaction);
    x->transaction = nullptr;
    x->alive = false;
    x->guard.~mutex();
    s_instances.fetch_sub(1, std::memory_order_relaxed);
}

long dictionary_instancecount(void)
{
    return s_instances.load(std::memory_order_relaxed);
}

namespace {
// Marks the entries that a clear takes away, so that entries appended meanwhile stay.
char s_cleared_mark;
dictionary *const kCleared = reinterpret_cast<dictionary *>(&s_cleared_mark);

long cleared_cb(void *entry, void *)
{
    return static_cast<dictionary_entry *>(entry)->owner == kCleared;
}
}  // namespace

dictionary *dictionary_entry_owner(dictionary_entry *e)
{
    return (e && e->owner != kCleared) ? e->owner : nullptr;
}

ruv_err dictionary_clear(dictionary *x)
{
    if (!x || !x->order) return RUV_ERR_GENERIC;
    {
        Guard guard(x);
        index_release(x->index);
        linklist_lock_read(x->order);
        for (llelem *e = x->order->head; e; e = e->next) {
            auto *entry = static_cast<dictionary_entry *>(e->thing);
            if (entry && entry->owner == x) entry->owner = kCleared;
        }
        linklist_unlock_read(x->order);
    }
    notify(x, sym_free(), nullptr, 0);
    // A pruning walk frees the entries after the lock and stays safe inside another walk.
    linklist_prune(x->order, cleared_cb, nullptr, 0);
    return RUV_ERR_NONE;
}

void dictionary_reserve(dictionary *x, long keys)
{
    if (!x || keys <= 0) return;
    Guard guard(x);
    const size_t want = capacity_for(static_cast<size_t>(keys));
    if (want > x->index.capacity) index_resize(x->index, want);
}

bool dictionary_stored_atoms(dictionary *x, symbol *key, long *ac, atom **av, long *flags)
{
    if (!x || !key) return false;
    Guard guard(x);
    dictionary_entry *e = find_locked(x, key);
    if (!e) return false;
    if (flags) *flags = e->flags;
    if (e->value.type == atomtype_obj && atomisatomarray(&e->value)) {
        auto *array = static_cast<atomarray *>(e->value.value.v_obj);
        *ac = static_cast<long>(array->ac);
        *av = array->av;
        if (flags && !(array->flags & ATOMARRAY_FLAG_FREECHILDREN)) *flags |= ELEMENT_KEEP;
    } else {
        *ac = 1;
        *av = &e->value;
    }
    return true;
}

ruv_err dictionary_readonly(dictionary *x, long readonly)
{
    if (!x) return RUV_ERR_GENERIC;
    x->readonly.store(readonly ? 1 : 0, std::memory_order_release);
    linklist_readonly(x->order, readonly);
    return RUV_ERR_NONE;
}

void dictionary_transaction_lock(dictionary *x)
{
    if (!x) return;
    systhread_mutex_newlock(&x->transaction, SYSTHREAD_MUTEX_RECURSIVE);
}

void dictionary_transaction_unlock(dictionary *x)
{
    if (x && x->transaction) systhread_mutex_unlock(x->transaction);
}

dictionary *dictionary_prototypefromclass(ruvclass *c)
{
    static std::mutex made;
    if (!c) return nullptr;
    static symbol *key = gensym("prototype");
    std::lock_guard<std::mutex> lock(made);
    auto *d = static_cast<dictionary *>(class_extra_lookup(c, key));
    if (d) return d;
    d = dictionary_new();
    if (!d) return nullptr;
    dictionary_readonly(d, 1);
    class_extra_store(c, key, reinterpret_cast<object *>(d));
    return d;
}

// ===========================================================================
// Appending

ruv_err dictionary_appendatom_flags(dictionary *x, symbol *key, const atom *value, long flags)
{
    if (!x || !key || !value) return RUV_ERR_GENERIC;
    atom stored = *value;
    // A dictionary inside itself could never be freed, copied or written.
    if (stored.type == atomtype_obj && stored.value.v_obj == x) return RUV_ERR_GENERIC;
    object *clone = nullptr;
    if ((flags & ~ELEMENT_QUIET) == DICTIONARY_CLONE && stored.type == atomtype_obj) {
        void *o = stored.value.v_obj;
        clone = (o && !object_isnogood(o)) ? object_clone(static_cast<object *>(o)) : nullptr;
        if (clone) {
            stored.value.v_obj = clone;
        } else {
            cpost("dictionary_appendatom_flags: non-clonable object; class is %s",
                  (o && !object_isnogood(o)) ? object_classname(o)->name : "<NULL>");
            flags = ELEMENT_KEEP | (flags & ELEMENT_QUIET);
        }
    }
    // On failure the caller keeps its value; only a clone made here is dropped.
    auto fail = [&](dictionary_entry *unused) {
        if (unused) {
            unused->value = atom{};
            object_free(unused);
        }
        if (clone) object_free(clone);
        return RUV_ERR_GENERIC;
    };

    dictionary_entry *fresh = nullptr;
    for (;;) {
        Release old;
        bool replaced = false;
        {
            Guard guard(x);
            if (!x->order) {
                guard.unlock();
                return fail(fresh);
            }
            if (dictionary_entry *e = find_locked(x, key)) {
                old.value = e->value;
                old.flags = e->flags;
                e->value = stored;
                e->flags = flags;
                replaced = true;
            } else if (fresh) {
                if (!index_insert(x->index, key, fresh)) {
                    guard.unlock();
                    return fail(fresh);
                }
                fresh->owner = x;
                if (linklist_append(x->order, fresh) < 0) {
                    index_erase_at(x->index, static_cast<size_t>(index_find(x->index, key)));
                    guard.unlock();
                    return fail(fresh);
                }
                // Appends to the order happen only here, under this lock: the tail is ours.
                linklist_lock_read(x->order);
                if (x->order->tail && x->order->tail->thing == fresh) fresh->elem = x->order->tail;
                linklist_unlock_read(x->order);
            }
        }
        if (replaced) {
            if (fresh) {
                // Another thread added the key meanwhile: the spare entry goes unused.
                fresh->value = atom{};
                object_free(fresh);
            }
            // The very object being stored again must stay alive.
            if (!(old.value.type == atomtype_obj && stored.type == atomtype_obj &&
                  old.value.value.v_obj == stored.value.v_obj))
                old.run();
            notify(x, sym_entry_new(), key, flags);
            return RUV_ERR_NONE;
        }
        if (fresh) {
            notify(x, sym_entry_new(), key, flags);
            return RUV_ERR_NONE;
        }
        // Made outside the lock, then placed on the next round.
        fresh = dictionary_entry_make(key, &stored, flags);
        if (!fresh) return fail(nullptr);
    }
}

ruv_err dictionary_appendatom(dictionary *x, symbol *key, const atom *value)
{
    return dictionary_appendatom_flags(x, key, value, 0);
}

ruv_err dictionary_append_pairs(dictionary *x, atom *pairs, long npairs)
{
    auto drop_from = [&](long i) {
        for (; i < npairs; ++i) dictionary_value_release(&pairs[2 * i + 1], 0);
        return RUV_ERR_GENERIC;
    };
    if (!x || npairs < 0 || !x->order || x->readonly.load(std::memory_order_relaxed) != 1)
        return drop_from(0);
    if (npairs == 0) return RUV_ERR_NONE;
    const size_t want = capacity_for(x->index.count + static_cast<size_t>(npairs));
    if (want > x->index.capacity && !index_resize(x->index, want)) return drop_from(0);
    dictionary_initclass();
    ruvclass *entry_class = dictionary_entry_getclass();
    if (!entry_class) return drop_from(0);
    for (long i = 0; i < npairs; ++i) {
        const atom &k = pairs[2 * i];
        const atom &value = pairs[2 * i + 1];
        symbol *key = k.type == atomtype_sym ? k.value.v_sym : nullptr;
        if (!key || (value.type == atomtype_obj && value.value.v_obj == x)) return drop_from(i);
        // One probe finds the key or the free slot it goes to (the index has room for
        // every pair, so nothing moves meanwhile).
        const size_t mask = x->index.capacity - 1;
        size_t slot = home_of(x->index, key);
        while (x->index.slots[slot].key && x->index.slots[slot].key != key) slot = (slot + 1) & mask;
        if (dictionary_entry *e = x->index.slots[slot].entry) {
            // A repeated key keeps its place and takes the later value.
            const atom old = e->value;
            const long oldflags = e->flags;
            e->value = value;
            e->flags = 0;
            const bool same = old.type == atomtype_obj && value.type == atomtype_obj &&
                              old.value.v_obj == value.value.v_obj;
            if (!same) dictionary_value_release(&old, oldflags);
            continue;
        }
        auto *e = static_cast<dictionary_entry *>(object_alloc(entry_class));
        if (!e) return drop_from(i);
        e->key = key;
        e->value = value;
        e->flags = 0;
        e->elem = nullptr;
        e->owner = x;
        if (linklist_append(x->order, e) < 0) {
            e->value = atom{};
            object_free(e);
            return drop_from(i);
        }
        x->index.slots[slot] = {key, e};
        x->index.count++;
        // The list is the dictionary's own and nobody else sees it yet: its tail is e's.
        if (x->order->tail && x->order->tail->thing == e) e->elem = x->order->tail;
    }
    return RUV_ERR_NONE;
}

ruv_err dictionary_appendlong(dictionary *x, symbol *key, atom_long value)
{
    atom a;
    atom_setlong(&a, value);
    return dictionary_appendatom_flags(x, key, &a, 0);
}

ruv_err dictionary_appendfloat(dictionary *x, symbol *key, double value)
{
    atom a;
    atom_setfloat(&a, value);
    return dictionary_appendatom_flags(x, key, &a, 0);
}

ruv_err dictionary_appendsym(dictionary *x, symbol *key, symbol *value)
{
    atom a;
    atom_setsym(&a, value);
    return dictionary_appendatom_flags(x, key, &a, 0);
}

ruv_err dictionary_appendobject_flags(dictionary *x, symbol *key, object *value, long flags)
{
    atom a;
    atom_setobj(&a, value);
    return dictionary_appendatom_flags(x, key, &a, flags);
}

ruv_err dictionary_appendobject(dictionary *x, symbol *key, object *value)
{
    return dictionary_appendobject_flags(x, key, value, 0);
}

ruv_err dictionary_appendstring(dictionary *x, symbol *key, const char *text)
{
    if (!x || !key) return RUV_ERR_GENERIC;
    string *s = string_new(text ? text : "");
    if (!s) return RUV_ERR_GENERIC;
    ruv_err err = dictionary_appendobject_flags(x, key, reinterpret_cast<object *>(s), 0);
    if (err != RUV_ERR_NONE) object_free(s);
    return err;
}

ruv_err dictionary_appenddictionary(dictionary *x, symbol *key, object *value)
{
    if (!is_class(value, "dictionary")) return RUV_ERR_GENERIC;
    return dictionary_appendobject_flags(x, key, value, 0);
}

ruv_err dictionary_appendatomarray(dictionary *x, symbol *key, object *value)
{
    if (!is_class(value, "atomarray")) return RUV_ERR_GENERIC;
    return dictionary_appendobject_flags(x, key, value, 0);
}

ruv_err dictionary_appendatoms_flags(dictionary *x, symbol *key, long ac, const atom *av, long flags)
{
    if (!x || !key || ac < 0 || (ac > 0 && !av)) return RUV_ERR_GENERIC;
    atomarray *array = atomarray_new(0, nullptr);
    if (!array) return RUV_ERR_GENERIC;
    if (ac > 0) {
        long n = 0;
        atom *copy = nullptr;
        const ruv_err err =
            (flags & DICTIONARY_CLONE) ? cloneatoms(ac, av, &n, &copy) : copyatoms(ac, av, &n, &copy);
        if (err != RUV_ERR_NONE || !copy) {
            object_free(array);
            return RUV_ERR_GENERIC;
        }
        // The array takes the copied block as it is.
        array->av = copy;
        array->ac = n;
    }
    if (!(flags & kNoFree)) array->flags |= ATOMARRAY_FLAG_FREECHILDREN;
    ruv_err err =
        dictionary_appendobject_flags(x, key, reinterpret_cast<object *>(array), flags & ELEMENT_QUIET);
    if (err != RUV_ERR_NONE) {
        // The caller keeps its objects: the array must not free them.
        array->flags = 0;
        object_free(array);
    }
    return err;
}

ruv_err dictionary_appendatoms(dictionary *x, symbol *key, long ac, const atom *av)
{
    return dictionary_appendatoms_flags(x, key, ac, av, 0);
}

ruv_err dictionary_appendbinbuf(dictionary *x, symbol *key, void *b)
{
    if (!x || !key || !b) return RUV_ERR_GENERIC;
    long n = 0;
    atom *atoms = nullptr;
    if (binbuf_copyatoms(static_cast<binbuf *>(b), &n, &atoms) != RUV_ERR_NONE || n <= 0 || !atoms) {
        if (atoms) sysmem_freeptr(atoms);
        return RUV_ERR_GENERIC;
    }
    // Objects in the atoms stay the binbuf's: the array does not take them.
    const ruv_err err = dictionary_appendatoms_flags(x, key, n, atoms, ELEMENT_KEEP);
    sysmem_freeptr(atoms);
    return err;
}

// ===========================================================================
// Getters

namespace {

enum class Convert { No, Yes };

// The entry's atom, copied out under the lock (strings converted first when asked).
bool read_atom(dictionary *x, symbol *key, Convert convert, atom &out)
{
    if (!x || !key) return false;
    Doomed doomed;
    Guard guard(x);
    dictionary_entry *e = find_locked(x, key);
    if (!e) return false;
    if (convert == Convert::Yes) convert_entry_strings(e, doomed);
    out = e->value;
    guard.unlock();
    return true;
}

}  // namespace

ruv_err dictionary_getlong(dictionary *x, symbol *key, atom_long *value)
{
    atom a;
    if (!value || !read_atom(x, key, Convert::Yes, a)) return RUV_ERR_GENERIC;
    *value = atom_getlong(&a);
    return RUV_ERR_NONE;
}

ruv_err dictionary_getfloat(dictionary *x, symbol *key, double *value)
{
    atom a;
    if (!value || !read_atom(x, key, Convert::Yes, a)) return RUV_ERR_GENERIC;
    *value = atom_getfloat(&a);
    return RUV_ERR_NONE;
}

ruv_err dictionary_getsym(dictionary *x, symbol *key, symbol **value)
{
    atom a;
    if (!value || !read_atom(x, key, Convert::Yes, a)) return RUV_ERR_GENERIC;
    if (a.type != atomtype_sym) {
        *value = ps_;
        return RUV_ERR_GENERIC;
    }
    *value = a.value.v_sym ? a.value.v_sym : ps_;
    return RUV_ERR_NONE;
}

ruv_err dictionary_getatom(dictionary *x, symbol *key, atom *value)
{
    atom a;
    if (!value || !read_atom(x, key, Convert::Yes, a)) return RUV_ERR_GENERIC;
    *value = a;
    return RUV_ERR_NONE;
}

ruv_err dictionary_getobject(dictionary *x, symbol *key, object **value)
{
    if (!value) return RUV_ERR_GENERIC;
    atom a;
    if (!read_atom(x, key, Convert::Yes, a) || a.type != atomtype_obj) {
        *value = nullptr;
        return RUV_ERR_GENERIC;
    }
    *value = static_cast<object *>(a.value.v_obj);
    return RUV_ERR_NONE;
}

ruv_err dictionary_getdictionary(dictionary *x, symbol *key, object **value)
{
    atom a;
    if (!value || !read_atom(x, key, Convert::No, a) || a.type != atomtype_obj) return RUV_ERR_GENERIC;
    *value = static_cast<object *>(a.value.v_obj);
    return is_class(a.value.v_obj, "dictionary") ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

ruv_err dictionary_getatomarray(dictionary *x, symbol *key, object **value)
{
    if (!value) return RUV_ERR_GENERIC;
    atom a;
    if (!read_atom(x, key, Convert::No, a) || a.type != atomtype_obj) {
        *value = nullptr;
        return RUV_ERR_GENERIC;
    }
    *value = static_cast<object *>(a.value.v_obj);
    return is_class(a.value.v_obj, "atomarray") ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

ruv_err dictionary_getstring(dictionary *x, symbol *key, const char **value)
{
    static const char *const dollars[] = {"$0", "$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9"};
    atom a;
    if (!value || !read_atom(x, key, Convert::No, a)) return RUV_ERR_GENERIC;
    const char *text = "";
    switch (a.type) {
        case atomtype_obj:
            if (atomisstring(&a)) {
                const char *t = string_getptr(static_cast<string *>(a.value.v_obj));
                if (t) text = t;
            }
            break;
        case atomtype_sym:
            if (a.value.v_sym) text = a.value.v_sym->name;
            break;
        case atomtype_semi:
            text = ";";
            break;
        case atomtype_comma:
            text = ",";
            break;
        case atomtype_dollar: {
            const atom_long n = a.value.v_long;
            text = dollars[(n >= 0 && n <= 9) ? n : 0];
            break;
        }
        case atomtype_dollsym: {
            // Interned, so the text outlives the call like every other answer here.
            const char *name = a.value.v_sym ? a.value.v_sym->name : "";
            const size_t n = std::strlen(name);
            char small[256];
            char *buf =
                n + 2 <= sizeof small ? small : static_cast<char *>(sysmem_newptr(static_cast<long>(n + 2)));
            if (buf) {
                buf[0] = '$';
                std::memcpy(buf + 1, name, n + 1);
                if (symbol *s = gensym(buf)) text = s->name;
                if (buf != small) sysmem_freeptr(buf);
            }
            break;
        }
        default:
            break;
    }
    *value = text;
    return RUV_ERR_NONE;
}

ruv_err dictionary_getatoms(dictionary *x, symbol *key, long *ac, atom **av)
{
    if (!x || !key || !ac || !av) return RUV_ERR_GENERIC;
    Doomed doomed;
    Guard guard(x);
    dictionary_entry *e = find_locked(x, key);
    if (!e) return RUV_ERR_GENERIC;
    convert_entry_strings(e, doomed);
    if (e->value.type == atomtype_obj && atomisatomarray(&e->value)) {
        auto *array = static_cast<atomarray *>(e->value.value.v_obj);
        *ac = static_cast<long>(array->ac);
        *av = array->av;
    } else {
        *ac = 1;
        *av = &e->value;
    }
    guard.unlock();
    return RUV_ERR_NONE;
}

ruv_err dictionary_copyatoms(dictionary *x, symbol *key, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_GENERIC;
    long n = 0;
    atom *stored = nullptr;
    if (dictionary_getatoms(x, key, &n, &stored) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    return copyatoms(n, stored, ac, av);
}

ruv_err dictionary_getdeflong(dictionary *x, symbol *key, atom_long *value, atom_long def)
{
    const ruv_err err = dictionary_getlong(x, key, value);
    if (err != RUV_ERR_NONE && value) *value = def;
    return err;
}

ruv_err dictionary_getdeffloat(dictionary *x, symbol *key, double *value, double def)
{
    const ruv_err err = dictionary_getfloat(x, key, value);
    if (err != RUV_ERR_NONE && value) *value = def;
    return err;
}

ruv_err dictionary_getdefsym(dictionary *x, symbol *key, symbol **value, symbol *def)
{
    const ruv_err err = dictionary_getsym(x, key, value);
    if (err != RUV_ERR_NONE && value) *value = def;
    return err;
}

ruv_err dictionary_getdefatom(dictionary *x, symbol *key, atom *value, atom *def)
{
    const ruv_err err = dictionary_getatom(x, key, value);
    if (err != RUV_ERR_NONE && value && def) *value = *def;
    return err;
}

ruv_err dictionary_getdefstring(dictionary *x, symbol *key, const char **value, const char *def)
{
    const ruv_err err = dictionary_getstring(x, key, value);
    if (err != RUV_ERR_NONE && value) *value = def;
    return err;
}

ruv_err dictionary_getdefatoms(dictionary *x, symbol *key, long *ac, atom **av, atom *def)
{
    const ruv_err err = dictionary_getatoms(x, key, ac, av);
    if (err != RUV_ERR_NONE && av) *av = def;
    return err;
}

ruv_err dictionary_copydefatoms(dictionary *x, symbol *key, long *ac, atom **av, atom *def)
{
    return dictionary_getdefatoms(x, key, ac, av, def);
}

// ===========================================================================
// Tests, keys and walks

long dictionary_hasentry(dictionary *x, symbol *key)
{
    if (!x || !key) return 0;
    Guard guard(x);
    return find_locked(x, key) ? 1 : 0;
}

long dictionary_entryisdictionary(dictionary *x, symbol *key)
{
    atom a;
    return read_atom(x, key, Convert::No, a) && a.type == atomtype_obj &&
           is_class(a.value.v_obj, "dictionary");
}

long dictionary_entryisatomarray(dictionary *x, symbol *key)
{
    atom a;
    return read_atom(x, key, Convert::No, a) && a.type == atomtype_obj &&
           is_class(a.value.v_obj, "atomarray");
}

long dictionary_entryisstring(dictionary *x, symbol *key)
{
    atom a;
    return read_atom(x, key, Convert::No, a) && atomisstring(&a);
}

atom_long dictionary_getentrycount(dictionary *x)
{
    if (!x) return 0;
    Guard guard(x);
    return static_cast<atom_long>(x->index.count);
}

ruv_err dictionary_getkeys_ordered(dictionary *x, long *count, symbol ***keys)
{
    if (!x || !count || !keys) return RUV_ERR_GENERIC;
    Guard guard(x);
    *count = 0;
    *keys = nullptr;
    const long n = static_cast<long>(x->index.count);
    if (n == 0 || !x->order) return RUV_ERR_NONE;
    auto *out = static_cast<symbol **>(sysmem_newptr(static_cast<long>(sizeof(symbol *)) * n));
    if (!out) return RUV_ERR_GENERIC;
    long i = 0;
    linklist_lock_read(x->order);
    for (llelem *e = x->order->head; e && i < n; e = e->next) {
        auto *entry = static_cast<dictionary_entry *>(e->thing);
        if (entry && entry->owner == x) out[i++] = entry->key;
    }
    linklist_unlock_read(x->order);
    *count = i;
    *keys = out;
    return RUV_ERR_NONE;
}

ruv_err dictionary_getkeys(dictionary *x, long *count, symbol ***keys)
{
    return dictionary_getkeys_ordered(x, count, keys);
}

void dictionary_freekeys(dictionary *, long, symbol **keys)
{
    if (keys) sysmem_freeptr(keys);
}

symbol *dictionary_getorderedkey(dictionary *x, long index)
{
    if (!x || index < 0) return nullptr;
    Guard guard(x);
    if (!x->order) return nullptr;
    symbol *key = nullptr;
    linklist_lock_read(x->order);
    long i = 0;
    for (llelem *e = x->order->head; e; e = e->next) {
        auto *entry = static_cast<dictionary_entry *>(e->thing);
        if (!entry || entry->owner != x) continue;
        if (i++ == index) {
            key = entry->key;
            break;
        }
    }
    linklist_unlock_read(x->order);
    return key;
}

namespace {
struct FunallArgs {
    dictionary_fn fn;
    void *arg;
};
long funall_cb(void *entry, void *arg)
{
    auto *a = static_cast<FunallArgs *>(arg);
    a->fn(static_cast<dictionary_entry *>(entry), a->arg);
    return 0;
}
}  // namespace

void dictionary_funall(dictionary *x, dictionary_fn fn, void *arg)
{
    if (!x || !fn || !x->order) return;
    FunallArgs args{fn, arg};
    linklist_funall(x->order, funall_cb, &args);
}

void dictionary_funall_locked(dictionary *x, dictionary_fn fn, void *arg)
{
    if (!x || !fn) return;
    Guard guard(x);
    if (!x->order) return;
    linklist_lock_read(x->order);
    for (llelem *e = x->order->head; e; e = e->next) {
        // A walk of a large document is a chase through memory: ask for the next
        // element's entry and the one after while this one is being handled.
        if (llelem *n = e->next) {
            __builtin_prefetch(n->thing);
            __builtin_prefetch(n->next);
        }
        auto *entry = static_cast<dictionary_entry *>(e->thing);
        if (!entry || e->dead || entry->owner != x) continue;
        if (entry->value.type == atomtype_obj) __builtin_prefetch(entry->value.value.v_obj);
        fn(entry, arg);
    }
    linklist_unlock_read(x->order);
}

// ===========================================================================
// Removal

namespace {

ruv_err remove_entry(dictionary *x, symbol *key, bool freevalue)
{
    if (!x || !key) return RUV_ERR_GENERIC;
    long flags = 0;
    {
        Guard guard(x);
        dictionary_entry *e = find_locked(x, key);
        if (!e) return RUV_ERR_GENERIC;
        flags = e->flags;
    }
    // Clients hear of the removal while the entry is still there to look at.
    notify(x, sym_entry_free(), key, flags);
    dictionary_entry *e = nullptr;
    {
        Guard guard(x);
        const long i = index_find(x->index, key);
        if (i < 0) return RUV_ERR_NONE;  // a client removed it meanwhile
        e = x->index.slots[i].entry;
        index_erase_at(x->index, static_cast<size_t>(i));
        e->owner = nullptr;
        if (!freevalue) e->value = atom{};
    }
    // The element is known for every entry placed by an append; frees the entry.
    if (e->elem)
        linklist_deleteptr(x->order, e->elem);
    else
        linklist_deleteobject(x->order, e);
    return RUV_ERR_NONE;
}

}  // namespace

ruv_err dictionary_deleteentry(dictionary *x, symbol *key)
{
    return remove_entry(x, key, true);
}

ruv_err dictionary_chuckentry(dictionary *x, symbol *key)
{
    return remove_entry(x, key, false);
}

// ===========================================================================
// Boxes from descriptions

object *newobject_fromdictionary(object *patcher, dictionary *d)
{
    static symbol *s_newobject = gensym("newobject");
    if (!patcher || !d || object_isnogood(patcher)) return nullptr;
    atom arg;
    atom_setobj(&arg, d);
    atom result{};
    if (object_method_typed(patcher, s_newobject, 1, &arg, &result) < 0) return nullptr;
    return result.type == atomtype_obj ? static_cast<object *>(result.value.v_obj) : nullptr;
}
