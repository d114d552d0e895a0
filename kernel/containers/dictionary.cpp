// Dictionaries: the record with its key index (open addressing on the symbol
// pointer, grown as keys come) and its entries in insertion order, the ownership of
// their values, appending, the typed getters, removal, clearing, walking, change
// notification and the transaction lock.
#include "ruv/dictionary.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "dictionary_internal.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/object_registry.h"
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

[[gnu::always_inline]] inline symbol *sym_entry_new()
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

// The key's bit in KeyIndex::seen: hash bits below those that pick the home slot of
// any index a box's entry or a class's defaults would have.
uint64_t seen_bit(const symbol *key)
{
    return uint64_t(1) << ((mix(key) >> 40) & 63);
}

long index_find(const KeyIndex &ix, const symbol *key)
{
    if (!(ix.seen & seen_bit(key))) return -1;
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
    ix.seen |= seen_bit(key);
}

// An empty index over zeroed slots (capacity a power of two); borrowed: they belong
// to a chunk.
void index_start(KeyIndex &ix, IndexSlot *slots, size_t capacity, bool borrowed)
{
    ix.slots = slots;
    ix.capacity = capacity;
    ix.count = 0;
    ix.seen = 0;
    ix.borrowed = borrowed;
    ix.shift = 64 - std::countr_zero(capacity);
}

bool index_resize(KeyIndex &ix, size_t capacity)
{
    auto *slots =
        static_cast<IndexSlot *>(sysmem_newptrclear(static_cast<long>(sizeof(IndexSlot) * capacity)));
    if (!slots) return false;
    KeyIndex old = ix;
    index_start(ix, slots, capacity, false);
    for (size_t i = 0; i < old.capacity; ++i)
        if (old.slots[i].key) index_place(ix, old.slots[i].key, old.slots[i].entry);
    if (old.slots && !old.borrowed) sysmem_freeptr(old.slots);
    return true;
}

// ---- dictionaries without an index ---------------------------------------------
//
// A dictionary read with at most kLinearMost keys keeps no slots (KeyIndex::slots
// null): every live entry is in its first chunk, where a key is looked for entry by
// entry once its bit in seen says it may be there. A box's entry read from a document
// is such a dictionary, and its index would be the largest part of it. Whatever adds
// a key that would not fit so (a second chunk, or more keys) first makes it an index
// of its own from the live entries.

constexpr size_t kLinearMost = 8;

// The live entry of key in the one chunk of a dictionary without an index.
dictionary_entry *linear_find(dictionary *x, const symbol *key)
{
    EntryChunk *c = x->first;
    if (!c) return nullptr;
    dictionary_entry *const e = c->entries();
    for (long i = 0; i < c->used; ++i)
        if (e[i].key == key && e[i].owner == x) return e + i;
    return nullptr;
}

// Gives a dictionary without an index one, of at least capacity slots, holding its
// live entries (under the lock); false, changing nothing, when memory is short.
bool index_make(dictionary *x, size_t capacity)
{
    auto *slots =
        static_cast<IndexSlot *>(sysmem_newptrclear(static_cast<long>(sizeof(IndexSlot) * capacity)));
    if (!slots) return false;
    KeyIndex ix;
    index_start(ix, slots, capacity, false);
    for (EntryChunk *c = x->first; c; c = c->next)
        for (long i = 0; i < c->used; ++i) {
            dictionary_entry *e = c->entries() + i;
            if (e->owner == x) index_place(ix, e->key, e);
        }
    ix.seen |= x->index.seen;
    x->index = ix;
    return true;
}

// At most three quarters full: a document's many small dictionaries keep small
// indexes, and a probe still ends within a cache line or two. Eight slots take seven
// keys: a box's entry of six keys and the patcher it is made in keeps its first
// index, and a probe of eight slots stays within two cache lines.
bool index_fits(size_t keys, size_t capacity)
{
    return capacity == 8 ? keys <= 7 : keys * 4 <= capacity * 3;
}

size_t capacity_for(size_t keys)
{
    size_t c = 4;
    while (!index_fits(keys, c)) c <<= 1;
    return c;
}

// Inline in the appending paths, which run once per key of every document read.
// The entry is x's next one, not yet placed.
[[gnu::always_inline]] inline bool index_insert(dictionary *x, symbol *key, dictionary_entry *entry)
{
    KeyIndex &ix = x->index;
    if (!ix.slots) [[unlikely]] {
        // Without an index, while the key still fits the first chunk.
        EntryChunk *c = x->first;
        if (c && c == x->last && entry == c->entries() + c->used && ix.count + 1 <= kLinearMost) {
            ix.count++;
            ix.seen |= seen_bit(key);
            return true;
        }
        if (!index_make(x, capacity_for(ix.count + 1))) return false;
    }
    if (!index_fits(ix.count + 1, ix.capacity) && !index_resize(ix, capacity_for(ix.count + 1))) return false;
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
    if (ix.slots && !ix.borrowed) sysmem_freeptr(ix.slots);
    ix = KeyIndex{};
}

// ---- entry storage ---------------------------------------------------------------
//
// Entries live in chunks owned by the dictionary, in insertion order: reading a
// document makes each dictionary's entries (and its index) in one block, and a walk
// runs through contiguous memory. Removal marks an entry (null owner) and leaves it in
// place, so that walks in progress and the addresses they hand out stay good; the
// chunks are compacted once removed entries outnumber live ones and nobody walks.

constexpr long kFirstChunk = 4;

IndexSlot *chunk_slots(EntryChunk *c)
{
    return reinterpret_cast<IndexSlot *>(c->entries() + c->capacity);
}

// A chunk for capacity entries followed by slots zeroed index slots (0: none).
EntryChunk *chunk_new(long capacity, size_t slots)
{
    if (capacity > INT32_MAX) return nullptr;
    const size_t bytes = sizeof(EntryChunk) + sizeof(dictionary_entry) * static_cast<size_t>(capacity) +
                         sizeof(IndexSlot) * slots;
    auto *c = static_cast<EntryChunk *>(sysmem_newptr(static_cast<long>(bytes)));
    if (!c) return nullptr;
    c->next = nullptr;
    c->capacity = static_cast<int32_t>(capacity);
    c->used = 0;
    if (slots) std::memset(static_cast<void *>(chunk_slots(c)), 0, sizeof(IndexSlot) * slots);
    return c;
}

// The chunk in x's own block, if it holds one still (it goes with the dictionary).
EntryChunk *own_chunk(const dictionary *x)
{
    return x->embedded ? x->first : nullptr;
}

// The chunks from c on but own, the one in the dictionary's own block.
void chunks_free(EntryChunk *c, const EntryChunk *own)
{
    while (c) {
        EntryChunk *next = c->next;
        if (c != own) sysmem_freeptr(c);
        c = next;
    }
}

// A new last chunk for capacity entries (under the lock). The first chunk of a
// dictionary without an index brings the index's slots along.
EntryChunk *chunk_add(dictionary *x, long capacity)
{
    const bool with_index = !x->first && !x->index.slots;
    const size_t slots = with_index ? capacity_for(static_cast<size_t>(capacity)) : 0;
    EntryChunk *fresh = chunk_new(capacity, slots);
    if (!fresh) return nullptr;
    if (with_index) index_start(x->index, chunk_slots(fresh), slots, true);
    if (x->last)
        x->last->next = fresh;
    else
        x->first = fresh;
    x->last = fresh;
    return fresh;
}

// Room for one more entry at the end of the order (under the lock): the last chunk's
// next place, a new chunk when it is full.
[[gnu::always_inline]] inline dictionary_entry *entry_room(dictionary *x)
{
    EntryChunk *c = x->last;
    if (!c || c->used == c->capacity) {
        long capacity = kFirstChunk;
        if (c) {
            // Half again what the dictionary holds: still geometric, yet one entry added
            // to a dictionary read at its exact size (a box's "#P" while its object is
            // made from it) takes a small chunk, not one twice the size of the last.
            long held = 0;
            for (EntryChunk *k = x->first; k; k = k->next) held += k->capacity;
            capacity = std::max(kFirstChunk, held / 2);
        } else if (x->hint > capacity) {
            capacity = x->hint;
        }
        c = chunk_add(x, capacity);
        if (!c) return nullptr;
    }
    return c->entries() + c->used;
}

static_assert(sizeof(dictionary_entry) % 16 == 0 && sizeof(EntryChunk) % 16 == 0,
              "entries in a chunk must stay 16-byte aligned, as objects are");

// The header of an entry kept in a chunk: an object of the entry class like any
// other (it answers the entry's messages) once a walk hands it out. Most entries are
// only ever reached by key, so an entry joins the live objects (and carries the
// object magic) from the first walk that hands it out until it leaves.
const object &entry_header()
{
    static const object header = [] {
        dictionary_initclass();
        ruvclass *c = dictionary_entry_getclass();
        // No object magic until a walk hands the entry out.
        object h{};
        h.mlist = c && c->mlist ? c->mlist + 1 : nullptr;
        return h;
    }();
    return header;
}

// Makes e a live entry of x, not yet among the live objects.
void entry_enlist(dictionary *x, dictionary_entry *e, const object &header)
{
    e->ob = header;
    e->owner = x;
    e->spare = nullptr;
}

bool entry_listed(const dictionary_entry *e)
{
    return e->ob.magic == OBJECT_MAGIC;
}

// An entry handed out by a walk is an object of the entry class from then on (it
// stays a plain entry when the registry has no room).
dictionary_entry *entry_handed_out(dictionary_entry *e)
{
    if (e && !entry_listed(e) && object_registry_add(e)) e->ob.magic = OBJECT_MAGIC;
    return e;
}

void entry_unlist(dictionary_entry *e)
{
    if (entry_listed(e)) object_registry_remove(e);
    e->ob.magic = 0;
}

// e is no longer an entry of its dictionary (its value already taken).
void entry_retire(dictionary *x, dictionary_entry *e)
{
    entry_unlist(e);
    e->owner = nullptr;
    e->value = atom{};
    ++x->removed;
}

// Fills the place entry_room gave and counts it as used.
dictionary_entry *entry_place(dictionary *x, symbol *key, const atom &value, long flags,
                              const object &header = entry_header())
{
    dictionary_entry *e = x->last->entries() + x->last->used;
    e->key = key;
    e->value = value;
    e->flags = flags;
    entry_enlist(x, e, header);
    x->last->used++;
    return e;
}

// The first live entry at or after position pos of chunk c (moving on through the
// chunks), or null; c and pos then name it.
dictionary_entry *live_from(dictionary *x, EntryChunk *&c, long &pos)
{
    for (; c; c = c->next, pos = 0) {
        for (; pos < c->used; ++pos) {
            dictionary_entry *e = c->entries() + pos;
            if (e->owner == x) return e;
        }
    }
    return nullptr;
}

// Moves the live entries into one chunk with its own index, dropping the removed
// ones (under the lock, with no walk running). Nothing changes when memory is short
// (false).
bool compact(dictionary *x)
{
    const long live = static_cast<long>(x->index.count);
    if (live == 0) {
        index_release(x->index);
        chunks_free(x->first, own_chunk(x));
        x->embedded = false;
        x->first = x->last = nullptr;
        x->removed = 0;
        return true;
    }
    const size_t slots = capacity_for(static_cast<size_t>(live));
    EntryChunk *fresh = chunk_new(live, slots);
    if (!fresh) return false;
    KeyIndex ix;
    index_start(ix, chunk_slots(fresh), slots, true);
    EntryChunk *c = x->first;
    long pos = 0;
    while (dictionary_entry *e = live_from(x, c, pos)) {
        dictionary_entry *moved = fresh->entries() + fresh->used;
        *moved = *e;
        moved->owner = x;
        if (entry_listed(e) && !object_registry_add(moved)) {
            // The registry has no room: keep everything where it is.
            for (long i = 0; i < fresh->used; ++i)
                if (entry_listed(fresh->entries() + i)) object_registry_remove(fresh->entries() + i);
            sysmem_freeptr(fresh);
            return false;
        }
        fresh->used++;
        index_place(ix, moved->key, moved);
        ++pos;
    }
    // The old places are no longer objects.
    for (EntryChunk *old = x->first; old; old = old->next)
        for (long i = 0; i < old->used; ++i)
            if (old->entries()[i].owner == x && entry_listed(old->entries() + i))
                object_registry_remove(old->entries() + i);
    index_release(x->index);
    chunks_free(x->first, own_chunk(x));
    x->embedded = false;
    x->index = ix;
    x->first = x->last = fresh;
    x->removed = 0;
    return true;
}

void compact_if_sparse(dictionary *x)
{
    if (x->walking != 0 || x->removed == 0) return;
    const long live = static_cast<long>(x->index.count);
    if (live == 0 || (x->removed >= 8 && x->removed > live)) compact(x);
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

// Inline: every getter and append comes through here.
[[gnu::always_inline]] inline dictionary_entry *find_locked(dictionary *x, symbol *key)
{
    const KeyIndex &ix = x->index;
    if (!(ix.seen & seen_bit(key))) return nullptr;
    if (!ix.slots) return linear_find(x, key);
    const size_t mask = ix.capacity - 1;
    for (size_t i = home_of(ix, key);; i = (i + 1) & mask) {
        const IndexSlot &s = ix.slots[i];
        if (s.key == key) return s.entry;
        if (!s.key) return nullptr;
    }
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

// Class names are symbols: the same name is the same symbol.
bool is_class(void *o, const symbol *name)
{
    return o && object_live(o) && object_classname(o) == name;
}

symbol *sym_dictionary()
{
    static symbol *s = gensym("dictionary");
    return s;
}
symbol *sym_atomarray()
{
    static symbol *s = gensym("atomarray");
    return s;
}
symbol *sym_string()
{
    static symbol *s = gensym("string");
    return s;
}

// A string object under the lock becomes a symbol; the object to free (when the
// holder owned it) goes to doomed.
void string_to_symbol(atom *a, bool owned, void *&doomed)
{
    void *o = a->value.v_obj;
    const char *text = string_getptr(static_cast<string *>(o));
    symbol *s = gensym(text ? text : "");
    a->type = atomtype_sym;
    a->value.v_sym = s ? s : ps_;
    if (owned) doomed = o;
}

void convert_string(atom *a, bool owned, void *&doomed)
{
    if (a->type == atomtype_obj && atomisstring(a)) string_to_symbol(a, owned, doomed);
}

// Converts the string objects an entry holds: its own value, or the atoms of the
// atom array it holds. Objects freed after the lock goes, as the owner owned them.
// A saved cord end or a box's few words hold one or two strings: those wait in
// place, only longer arrays take a block.
struct Doomed {
    static constexpr long k_inline = 4;
    void *one = nullptr;
    void *few[k_inline] = {};
    void **many = nullptr;  // string objects collected from an atom array, past the few
    long count = 0;
    long capacity = 0;
    ~Doomed()
    {
        if (one) object_free(one);
        for (long i = 0; i < count; ++i) object_free(i < k_inline ? few[i] : many[i - k_inline]);
        if (many) sysmem_freeptr(many);
    }
    // False when there is no room to defer it.
    bool add(void *o, long most)
    {
        if (count < k_inline) {
            few[count++] = o;
            return true;
        }
        if (!many) {
            capacity = most - k_inline;
            many = static_cast<void **>(sysmem_newptr(static_cast<long>(sizeof(void *) * capacity)));
            if (!many) return false;
        }
        if (count - k_inline >= capacity) return false;
        many[count - k_inline] = o;
        count++;
        return true;
    }
};

// Answers the atom array the entry holds (after the conversion), or null. The value's
// class is looked at once: every read of a box's entry comes through here.
atomarray *convert_entry_strings(dictionary_entry *e, Doomed &doomed)
{
    if (e->value.type != atomtype_obj || !e->value.value.v_obj) return nullptr;
    symbol *cls = object_live(e->value.value.v_obj) ? object_classname(e->value.value.v_obj) : nullptr;
    if (cls == sym_string()) {
        const bool owned = !(e->flags & (kNoFree | ELEMENT_MEMORY));
        string_to_symbol(&e->value, owned, doomed.one);
        return nullptr;
    }
    if (cls != sym_atomarray()) return nullptr;
    auto *array = static_cast<atomarray *>(e->value.value.v_obj);
    const bool children = (array->flags & ATOMARRAY_FLAG_FREECHILDREN) != 0;
    for (int64_t i = 0; i < array->ac; ++i) {
        atom *a = array->av + i;
        if (a->type != atomtype_obj || !atomisstring(a)) continue;
        void *gone = nullptr;
        convert_string(a, children, gone);
        if (!gone) continue;
        // With no room to defer it, it goes now: the array no longer refers to it.
        if (!doomed.add(gone, static_cast<long>(array->ac))) object_free(gone);
    }
    return array;
}

// ---- lent defaults ---------------------------------------------------------------

// A lent entry for the key x lacks, or null.
dictionary_entry *find_lent(dictionary *x, symbol *key)
{
    return x->lent ? find_locked(x->lent, key) : nullptr;
}

// Copies the lent defaults that x lacks to its end, as dictionary_copyunique_defaults
// does (under x's lock; the lender is read-only and takes none).
[[gnu::noinline]] void take_in_lent_now(dictionary *x)
{
    dictionary *from = x->lent;
    x->lent = nullptr;
    for (EntryChunk *c = from->first; c; c = c->next)
        for (long i = 0; i < c->used; ++i) {
            dictionary_entry *e = c->entries() + i;
            if (e->owner != from || find_locked(x, e->key)) continue;
            atom value = e->value;
            object *clone = nullptr;
            if (value.type == atomtype_obj) {
                clone = value.value.v_obj ? object_clone(static_cast<object *>(value.value.v_obj)) : nullptr;
                if (!clone)
                    cpost("dictionary_copyunique_defaults_cb: non-clonable entity for key %s; class is %s\n",
                          e->key->name, sym_atomarray()->name);
                value.value.v_obj = clone;
            }
            dictionary_entry *room = entry_room(x);
            if (!room || !index_insert(x, e->key, room)) {
                if (clone) object_free(clone);
                return;
            }
            entry_place(x, e->key, value, 0);
        }
}

[[gnu::always_inline]] inline void take_in_lent(dictionary *x)
{
    if (x->lent) take_in_lent_now(x);
}

// Whether every value of d can be read in place of its copy: plain atoms, or arrays
// of plain atoms (which a copy clones as they are and no getter converts).
bool lendable(dictionary *d)
{
    for (EntryChunk *c = d->first; c; c = c->next)
        for (long i = 0; i < c->used; ++i) {
            const dictionary_entry *e = c->entries() + i;
            if (e->owner != d || e->value.type != atomtype_obj) continue;
            void *o = e->value.value.v_obj;
            if (!o || !object_live(o) || object_classname(o) != sym_atomarray()) return false;
            const auto *array = static_cast<const atomarray *>(o);
            for (int64_t k = 0; k < array->ac; ++k)
                if (array->av[k].type == atomtype_obj) return false;
        }
    return true;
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
    if (object_live(value->value.v_obj)) object_free(value->value.v_obj);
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

// The value of a repeated key replaces the one its entry holds.
void take_repeated(dictionary_entry *e, const atom &value)
{
    const atom old = e->value;
    const long oldflags = e->flags;
    e->value = value;
    e->flags = 0;
    const bool same =
        old.type == atomtype_obj && value.type == atomtype_obj && old.value.v_obj == value.value.v_obj;
    if (!same) dictionary_value_release(&old, oldflags);
}

// place_pairs for a dictionary without an index, whose one chunk has room for them.
long place_pairs_linear(dictionary *x, const atom *pairs, long npairs, const object &header)
{
    EntryChunk *const c = x->first;
    dictionary_entry *const begin = c->entries();
    dictionary_entry *const from = begin + c->used;
    dictionary_entry *next = from;  // where the next new entry goes
    uint64_t seen = x->index.seen;
    long i = 0;
    for (; i < npairs; ++i) {
        const atom &k = pairs[2 * i];
        const atom &value = pairs[2 * i + 1];
        symbol *key = k.type == atomtype_sym ? k.value.v_sym : nullptr;
        if (!key || (value.type == atomtype_obj && value.value.v_obj == x)) break;
        const uint64_t bit = seen_bit(key);
        if (seen & bit) {
            // A repeated key keeps its place and takes the later value.
            dictionary_entry *e = begin;
            while (e != next && !(e->key == key && e->owner == x)) ++e;
            if (e != next) {
                take_repeated(e, value);
                continue;
            }
        }
        dictionary_entry *e = next++;
        e->key = key;
        e->value = value;
        e->flags = 0;
        entry_enlist(x, e, header);
        seen |= bit;
    }
    c->used += static_cast<int32_t>(next - from);
    x->index.count += static_cast<uint32_t>(next - from);
    x->index.seen = seen;
    return i;
}

// Appends the key and value pairs to x, whose last chunk and index have room for all
// of them (under the lock, or before any other thread sees x); the pairs placed: all
// of them, or the index of the first whose key is not a symbol or whose value is x.
long place_pairs(dictionary *x, const atom *pairs, long npairs)
{
    const object &header = entry_header();
    if (!x->index.slots) return place_pairs_linear(x, pairs, npairs, header);
    KeyIndex &ix = x->index;
    IndexSlot *const slots = ix.slots;
    const size_t mask = ix.capacity - 1;
    const int shift = ix.shift;
    EntryChunk *const c = x->last;
    dictionary_entry *const first = c->entries() + c->used;
    dictionary_entry *next = first;  // where the next new entry goes
    uint64_t seen = ix.seen;
    long i = 0;
    for (; i < npairs; ++i) {
        const atom &k = pairs[2 * i];
        const atom &value = pairs[2 * i + 1];
        symbol *key = k.type == atomtype_sym ? k.value.v_sym : nullptr;
        if (!key || (value.type == atomtype_obj && value.value.v_obj == x)) break;
        // One probe finds the key or the free slot it goes to (the index has room for
        // every pair, so nothing moves meanwhile).
        const uint64_t h = mix(key);
        size_t slot = static_cast<size_t>(h >> shift);
        while (slots[slot].key && slots[slot].key != key) slot = (slot + 1) & mask;
        if (dictionary_entry *e = slots[slot].entry) {
            // A repeated key keeps its place and takes the later value.
            take_repeated(e, value);
            continue;
        }
        dictionary_entry *e = next++;
        e->key = key;
        e->value = value;
        e->flags = 0;
        entry_enlist(x, e, header);
        slots[slot] = {key, e};
        seen |= uint64_t(1) << ((h >> 40) & 63);
    }
    c->used += next - first;
    ix.count += static_cast<size_t>(next - first);
    ix.seen = seen;
    return i;
}

// With extra bytes after the record in the same block (*tail the first of them).
dictionary *make_dictionary(long slots, bool unlocked, long extra = 0, char **tail = nullptr)
{
    dictionary_initclass();
    ruvclass *c = dictionary_getclass();
    if (!c) return nullptr;
    char *after = nullptr;
    auto *x = static_cast<dictionary *>(object_alloc_extra(c, extra, &after));
    if (!x) return nullptr;
    if (tail) *tail = after;
    new (&x->guard) DictionaryLock();
    new (&x->readonly) std::atomic<bool>(unlocked);
    x->index = KeyIndex{};
    x->first = x->last = nullptr;
    x->removed = 0;
    x->walking = 0;
    // Small dictionaries grow from a few entries; a known size is made at once.
    // Clamped: a larger hint would only make the first chunk larger than those after it.
    x->hint = slots > kFirstChunk ? static_cast<int16_t>(std::min<long>(slots, INT16_MAX)) : 0;
    x->transaction = nullptr;
    x->lent = nullptr;
    x->alive = true;
    x->embedded = false;
    s_instances.fetch_add(1, std::memory_order_relaxed);
    return x;
}

// Takes every live entry's value out of the dictionary (under the lock): the values
// go to out in order, to be released after the lock; the entries are marked removed.
// With nobody walking the chunks go at once, else when the last walk ends.
void take_all(dictionary *x, std::vector<Release> &out)
{
    try {
        out.reserve(x->index.count);
    } catch (const std::bad_alloc &) {
    }
    EntryChunk *c = x->first;
    long pos = 0;
    while (dictionary_entry *e = live_from(x, c, pos)) {
        try {
            out.push_back(Release{e->value, e->flags});
        } catch (const std::bad_alloc &) {
            // No room to defer it: the value is kept rather than freed under the lock.
        }
        entry_retire(x, e);
        ++pos;
    }
    index_release(x->index);
    compact_if_sparse(x);
}

void release_all(const std::vector<Release> &values)
{
    for (const Release &r : values) r.run();
}

}  // namespace

dictionary *dictionary_new_hashsize(long slots)
{
    return make_dictionary(slots, false);
}

dictionary *dictionary_new_pairs(atom *pairs, long npairs, long room)
{
    if (npairs < 0 || (npairs > 0 && !pairs)) return nullptr;
    if (room < npairs) room = npairs;
    // The values not placed are freed.
    auto drop = [&](long from = 0) -> dictionary * {
        for (long i = from; i < npairs; ++i) dictionary_value_release(&pairs[2 * i + 1], 0);
        return nullptr;
    };
    if (room == 0) {
        dictionary *x = make_dictionary(0, true);
        return x ? x : drop();
    }
    // The chunk starts on a 16-byte boundary after the record, as entries must: the
    // record of a dictionary ends that many bytes short of one (the extra bytes follow
    // it at once, in a block aligned as objects are). Few keys take no index.
    const size_t slots =
        static_cast<size_t>(room) <= kLinearMost ? 0 : capacity_for(static_cast<size_t>(room));
    constexpr size_t pad = (16 - sizeof(dictionary) % 16) % 16;
    const size_t content =
        sizeof(EntryChunk) + sizeof(dictionary_entry) * static_cast<size_t>(room) + sizeof(IndexSlot) * slots;
    const size_t bytes = pad + content;
    if (bytes > static_cast<size_t>(SYSMEM_MAXSIZE)) return drop();
    char *tail = nullptr;
    dictionary *x = make_dictionary(room, true, static_cast<long>(bytes), &tail);
    if (!x || !tail) {
        if (x) object_free(x);
        return drop();
    }
    auto *c = reinterpret_cast<EntryChunk *>((reinterpret_cast<uintptr_t>(tail) + 15) & ~uintptr_t(15));
    if (reinterpret_cast<char *>(c) + content > tail + bytes) {
        // A subclass's record ends elsewhere: the entries take a chunk of their own,
        // with an index.
        if (!chunk_add(x, room)) {
            object_free(x);
            return drop();
        }
    } else {
        c->next = nullptr;
        c->capacity = static_cast<int32_t>(room);
        c->used = 0;
        x->embedded = true;
        if (slots) {
            std::memset(static_cast<void *>(chunk_slots(c)), 0, sizeof(IndexSlot) * slots);
            index_start(x->index, chunk_slots(c), slots, true);
        }
        x->first = x->last = c;
    }
    const long placed = place_pairs(x, pairs, npairs);
    if (placed < npairs) {
        object_free(x);
        return drop(placed);
    }
    return x;
}

namespace {

// A dictionary nested thousands deep (a document can hold one) would need a stack
// frame per level to free. Past kFreeDepth levels the objects held are set aside
// instead, and the outermost dictionary_free of the thread frees them one after
// another. Plain data, so that it still serves after the thread's destructors ran
// (the last frees of a program come from its exit handlers).
constexpr int kFreeDepth = 32;
struct PendingFrees {
    object **items;
    size_t count, capacity;
};
thread_local int t_free_depth = 0;
thread_local PendingFrees t_pending = {nullptr, 0, 0};

void set_aside(object *o)
{
    PendingFrees &p = t_pending;
    if (p.count == p.capacity) {
        const size_t capacity = p.capacity ? p.capacity * 2 : 256;
        auto *items = static_cast<object **>(std::realloc(p.items, capacity * sizeof(object *)));
        if (!items) {  // no room to set it aside: free it here after all
            object_free(o);
            return;
        }
        p.items = items;
        p.capacity = capacity;
    }
    p.items[p.count++] = o;
}

bool frees_an_object(const atom *value, long flags)
{
    return value->type == atomtype_obj && value->value.v_obj && !(flags & (kNoFree | ELEMENT_MEMORY)) &&
           object_live(value->value.v_obj);
}

}  // namespace

void dictionary_free(dictionary *x)
{
    if (!x || !x->alive) return;
    const bool outermost = t_free_depth++ == 0;
    notify(x, sym_free(), nullptr, 0);
    EntryChunk *chunks = nullptr;
    const EntryChunk *own = nullptr;
    {
        Guard guard(x);
        x->alive = false;
        x->lent = nullptr;
        index_release(x->index);
        chunks = x->first;
        own = own_chunk(x);
        x->embedded = false;
        x->first = x->last = nullptr;
        x->removed = 0;
    }
    // The values go in order, after the lock (their free functions may look at x).
    for (EntryChunk *c = chunks; c; c = c->next)
        for (long i = 0; i < c->used; ++i) {
            dictionary_entry *e = c->entries() + i;
            if (e->owner != x) continue;
            entry_unlist(e);
            e->owner = nullptr;
            if (t_free_depth > kFreeDepth && frees_an_object(&e->value, e->flags))
                set_aside(static_cast<object *>(e->value.value.v_obj));
            else
                dictionary_value_release(&e->value, e->flags);
        }
    chunks_free(chunks, own);
    if (x->transaction) systhread_mutex_free(x->transaction);
    x->transaction = nullptr;
    x->guard.~DictionaryLock();
    s_instances.fetch_sub(1, std::memory_order_relaxed);
    if (outermost && t_pending.count) {
        // In the order they were set aside; freeing one may set more aside behind it.
        for (size_t i = 0; i < t_pending.count; ++i)
            if (object_live(t_pending.items[i])) object_free(t_pending.items[i]);
        std::free(t_pending.items);
        t_pending = {nullptr, 0, 0};
    }
    --t_free_depth;
}

long dictionary_instancecount(void)
{
    return s_instances.load(std::memory_order_relaxed);
}

dictionary *dictionary_entry_owner(dictionary_entry *e)
{
    return e ? e->owner : nullptr;
}

ruv_err dictionary_clear(dictionary *x)
{
    if (!x || !x->alive) return RUV_ERR_GENERIC;
    std::vector<Release> values;
    {
        Guard guard(x);
        x->lent = nullptr;
        take_all(x, values);
    }
    notify(x, sym_free(), nullptr, 0);
    release_all(values);
    return RUV_ERR_NONE;
}

namespace {

// Exchanges the entries (and their index) of two dictionaries, both locked by the
// caller; each entry's owner follows its new dictionary. False, changing nothing,
// when memory is short.
bool swap_entries(dictionary *a, dictionary *b)
{
    // Entries in a dictionary's own block cannot change hands: they move to a chunk
    // of their own first.
    for (dictionary *x : {a, b})
        if (x->first && x->embedded && !compact(x)) return false;
    take_in_lent(a);
    take_in_lent(b);
    std::swap(a->index, b->index);
    std::swap(a->first, b->first);
    std::swap(a->last, b->last);
    std::swap(a->removed, b->removed);
    for (dictionary *x : {a, b}) {
        dictionary *other = x == a ? b : a;
        for (EntryChunk *c = x->first; c; c = c->next)
            for (long i = 0; i < c->used; ++i) {
                dictionary_entry *e = c->entries() + i;
                if (e->owner == other) e->owner = x;
            }
    }
    return true;
}

// x takes from's entries (and index) after its own, which it marks removed, their
// values going to earlier: both locked by the caller, x walked. Its chunks stay where
// the walks are, and the walks go on into the new entries, as into appended ones. False,
// changing nothing, when memory is short.
bool take_entries_walked(dictionary *x, dictionary *from, std::vector<Release> &earlier)
{
    // from's entries leave its own block for a chunk that can change hands, and come
    // with an index: after x's chunks they are not all in the first one.
    if (from->first && from->embedded && !compact(from)) return false;
    if (from->first && !from->index.slots && !index_make(from, capacity_for(from->index.count))) return false;
    take_in_lent(from);
    x->lent = nullptr;
    take_all(x, earlier);
    for (EntryChunk *c = from->first; c; c = c->next)
        for (long i = 0; i < c->used; ++i)
            if (c->entries()[i].owner == from) c->entries()[i].owner = x;
    if (from->first) {
        if (x->last)
            x->last->next = from->first;
        else
            x->first = from->first;
        x->last = from->last;
    }
    x->index = from->index;
    x->removed += from->removed;
    from->index = KeyIndex{};
    from->first = from->last = nullptr;
    from->removed = 0;
    return true;
}

}  // namespace

bool dictionary_replace_entries(dictionary *x, dictionary *from)
{
    std::vector<Release> earlier;
    bool replaced = false;
    {
        // Both are locked in address order, so two exchanges can never wait on each other.
        dictionary *first = x < from ? x : from;
        dictionary *second = x < from ? from : x;
        std::scoped_lock lock(first->guard, second->guard);
        replaced = x->walking != 0 ? take_entries_walked(x, from, earlier) : swap_entries(x, from);
    }
    release_all(earlier);
    return replaced;
}

void dictionary_reserve(dictionary *x, long keys)
{
    if (!x || keys <= 0) return;
    Guard guard(x);
    // Room for the entries too, in one chunk (which brings the index along when the
    // dictionary has neither yet): grown key by key, a dictionary took a chunk every
    // few keys and a new index each time it doubled.
    const long more = keys - static_cast<long>(x->index.count);
    if (more > 0 && (!x->last || x->last->capacity - x->last->used < more)) chunk_add(x, more);
    const size_t want = capacity_for(static_cast<size_t>(keys));
    if (!x->index.slots) {
        // Without an index while the keys fit its one chunk.
        if (x->first && (x->first != x->last || static_cast<size_t>(keys) > kLinearMost)) index_make(x, want);
    } else if (want > x->index.capacity) {
        index_resize(x->index, want);
    }
}

bool dictionary_lend_defaults(dictionary *x, dictionary *defaults)
{
    if (!x || !defaults || x == defaults) return false;
    Guard guard(x);
    if (!x->alive) return false;
    if (x->lent == defaults) return true;
    // Clients hear of every entry added: those dictionaries take copies.
    if (__atomic_load_n(&x->ob.inlets, __ATOMIC_ACQUIRE) || !lendable(defaults)) return false;
    take_in_lent(x);
    x->lent = defaults;
    return true;
}

bool dictionary_stored_atoms(dictionary *x, symbol *key, long *ac, atom **av, long *flags)
{
    if (!x || !key) return false;
    Guard guard(x);
    dictionary_entry *e = find_locked(x, key);
    // The caller may change the stored atoms: a default becomes the dictionary's own.
    if (!e && find_lent(x, key)) {
        take_in_lent(x);
        e = find_locked(x, key);
    }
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

PeekKeys::PeekKeys(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (count_ == kMost) break;
        symbol *key = gensym(name);
        if (slot_of(key) >= 0) continue;
        size_t i = place_of(key);
        while (place_key_[i]) i = (i + 1) & (kPlaces - 1);
        place_key_[i] = key;
        place_slot_[i] = static_cast<unsigned char>(count_);
        keys_[count_++] = key;
    }
}

namespace {

// What an entry found for a peek holds (lent defaults hold plain atoms or arrays of
// them only).
void peek_at(dictionary_entry *e, bool lent, DictionaryPeek &p)
{
    p.lent = lent;
    p.value = &e->value;
    p.kind = PeekKind::Plain;
    p.ac = 1;
    p.av = &e->value;
    p.text = nullptr;
    if (e->value.type != atomtype_obj || !e->value.value.v_obj) return;
    void *o = e->value.value.v_obj;
    symbol *cls = lent ? sym_atomarray() : object_live(o) ? object_classname(o) : nullptr;
    if (cls == sym_string()) {
        const char *t = string_getptr(static_cast<string *>(o));
        p.kind = PeekKind::String;
        p.text = t ? t : "";
    } else if (cls == sym_atomarray()) {
        auto *array = static_cast<atomarray *>(o);
        p.ac = static_cast<long>(array->ac);
        p.av = array->av;
        for (long k = 0; k < p.ac; ++k)
            if (p.av[k].type == atomtype_obj) p.kind = PeekKind::Mixed;
    }
}

// Every entry of d whose key is asked for, where the slot is still empty.
void peek_walk(dictionary *d, bool lent, const PeekKeys &keys, DictionaryPeek *out)
{
    for (EntryChunk *c = d->first; c; c = c->next) {
        dictionary_entry *const begin = c->entries();
        for (long i = 0; i < c->used; ++i) {
            dictionary_entry *e = begin + i;
            if (e->owner != d) continue;
            const long slot = keys.slot_of(e->key);
            if (slot >= 0 && out[slot].kind == PeekKind::Missing) peek_at(e, lent, out[slot]);
        }
    }
}

}  // namespace

void dictionary_peek_entries(dictionary *x, const PeekKeys &keys, DictionaryPeek *out)
{
    if (!out) return;
    const long n = keys.count();
    for (long i = 0; i < n; ++i) out[i].kind = PeekKind::Missing;
    if (!x) return;
    Guard guard(x);
    if (!x->alive) return;
    dictionary *lender = x->lent;
    const size_t entries = x->index.count + (lender ? lender->index.count : 0);
    if (entries < static_cast<size_t>(2 * n)) {
        // The dictionary's own entries first: a lent default stands for a key it lacks.
        peek_walk(x, false, keys, out);
        if (lender) peek_walk(lender, true, keys, out);
        return;
    }
    for (long i = 0; i < n; ++i) {
        symbol *key = keys.key(i);
        // Most keys asked for are missing: the bit of their hash tells at once.
        const uint64_t bit = seen_bit(key);
        dictionary_entry *e = (x->index.seen & bit) ? find_locked(x, key) : nullptr;
        if (e)
            peek_at(e, false, out[i]);
        else if (lender && (lender->index.seen & bit) && (e = find_locked(lender, key)))
            peek_at(e, true, out[i]);
    }
}

ruv_err dictionary_readonly(dictionary *x, long readonly)
{
    if (!x) return RUV_ERR_GENERIC;
    x->readonly.store(readonly != 0, std::memory_order_release);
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
    // Made once and kept: every new object of a class asks, and the class's extras
    // answer from any thread; only making it needs the lock.
    if (auto *d = static_cast<dictionary *>(class_extra_lookup(c, key))) return d;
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
        clone = (o && object_live(o)) ? object_clone(static_cast<object *>(o)) : nullptr;
        if (clone) {
            stored.value.v_obj = clone;
        } else {
            cpost("dictionary_appendatom_flags: non-clonable object; class is %s",
                  (o && object_live(o)) ? object_classname(o)->name : "<NULL>");
            flags = ELEMENT_KEEP | (flags & ELEMENT_QUIET);
        }
    }
    // On failure the caller keeps its value; only a clone made here is dropped.
    auto fail = [&]() {
        if (clone) object_free(clone);
        return RUV_ERR_GENERIC;
    };

    Release old;
    bool replaced = false;
    {
        Guard guard(x);
        if (!x->alive) {
            guard.unlock();
            return fail();
        }
        // A new key comes after the defaults, a default's key takes its place.
        if (x->lent && !find_locked(x, key)) take_in_lent(x);
        if (dictionary_entry *e = find_locked(x, key)) {
            old.value = e->value;
            old.flags = e->flags;
            e->value = stored;
            e->flags = flags;
            replaced = true;
        } else {
            dictionary_entry *room = entry_room(x);
            if (!room || !index_insert(x, key, room)) {
                guard.unlock();
                return fail();
            }
            entry_place(x, key, stored, flags);
        }
    }
    // The very object being stored again must stay alive.
    if (replaced && !(old.value.type == atomtype_obj && stored.type == atomtype_obj &&
                      old.value.value.v_obj == stored.value.v_obj))
        old.run();
    notify(x, sym_entry_new(), key, flags);
    return RUV_ERR_NONE;
}

long dictionary_append_absent(dictionary *x, symbol *key, const atom *value)
{
    if (!x || !key || !value || value->type == atomtype_obj) return -1;
    {
        Guard guard(x);
        if (!x->alive) return -1;
        if (find_locked(x, key)) return 0;
        take_in_lent(x);
        if (find_locked(x, key)) return 0;
        dictionary_entry *room = entry_room(x);
        if (!room || !index_insert(x, key, room)) return -1;
        entry_place(x, key, *value, 0);
    }
    notify(x, sym_entry_new(), key, 0);
    return 1;
}

ruv_err dictionary_appendatom(dictionary *x, symbol *key, const atom *value)
{
    return dictionary_appendatom_flags(x, key, value, 0);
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
    if (!is_class(value, sym_dictionary())) return RUV_ERR_GENERIC;
    return dictionary_appendobject_flags(x, key, value, 0);
}

ruv_err dictionary_appendatomarray(dictionary *x, symbol *key, object *value)
{
    if (!is_class(value, sym_atomarray())) return RUV_ERR_GENERIC;
    return dictionary_appendobject_flags(x, key, value, 0);
}

ruv_err dictionary_appendatoms_flags(dictionary *x, symbol *key, long ac, const atom *av, long flags)
{
    if (!x || !key || ac < 0 || (ac > 0 && !av)) return RUV_ERR_GENERIC;
    // Plain copies go into the array's own block; clones are made first.
    const bool clone = (flags & DICTIONARY_CLONE) != 0;
    atomarray *array = atomarray_new(clone ? 0 : ac, clone ? nullptr : av);
    if (!array) return RUV_ERR_GENERIC;
    if (!clone && atomarray_getsize(array) != ac) {
        object_free(array);
        return RUV_ERR_GENERIC;
    }
    if (clone && ac > 0) {
        long n = 0;
        atom *copy = nullptr;
        const ruv_err err = cloneatoms(ac, av, &n, &copy);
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

// Whether the caller hands out an object the value holds.
enum class Hands { Value, Object };

// The entry's atom, copied out under the lock (strings converted first when asked).
// A lent default is read in place, but an object handed out must be the
// dictionary's own.
bool read_atom(dictionary *x, symbol *key, Convert convert, atom &out, Hands hands = Hands::Value)
{
    if (!x || !key) return false;
    Doomed doomed;
    Guard guard(x);
    dictionary_entry *e = find_locked(x, key);
    if (!e && x->lent) {
        dictionary_entry *lent = find_lent(x, key);
        if (!lent) return false;
        if (hands == Hands::Value || lent->value.type != atomtype_obj) {
            out = lent->value;
            return true;
        }
        take_in_lent(x);
        e = find_locked(x, key);
    }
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
    if (!value || !read_atom(x, key, Convert::Yes, a, Hands::Object)) return RUV_ERR_GENERIC;
    *value = a;
    return RUV_ERR_NONE;
}

ruv_err dictionary_getobject(dictionary *x, symbol *key, object **value)
{
    if (!value) return RUV_ERR_GENERIC;
    atom a;
    if (!read_atom(x, key, Convert::Yes, a, Hands::Object) || a.type != atomtype_obj) {
        *value = nullptr;
        return RUV_ERR_GENERIC;
    }
    *value = static_cast<object *>(a.value.v_obj);
    return RUV_ERR_NONE;
}

ruv_err dictionary_getdictionary(dictionary *x, symbol *key, object **value)
{
    atom a;
    if (!value || !read_atom(x, key, Convert::No, a, Hands::Object) || a.type != atomtype_obj)
        return RUV_ERR_GENERIC;
    *value = static_cast<object *>(a.value.v_obj);
    return is_class(a.value.v_obj, sym_dictionary()) ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

ruv_err dictionary_getatomarray(dictionary *x, symbol *key, object **value)
{
    if (!value) return RUV_ERR_GENERIC;
    atom a;
    if (!read_atom(x, key, Convert::No, a, Hands::Object) || a.type != atomtype_obj) {
        *value = nullptr;
        return RUV_ERR_GENERIC;
    }
    *value = static_cast<object *>(a.value.v_obj);
    return is_class(a.value.v_obj, sym_atomarray()) ? RUV_ERR_NONE : RUV_ERR_GENERIC;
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
    if (!e) {
        // A lent default's atoms are read where they are (plain atoms, nothing to convert).
        dictionary_entry *lent = find_lent(x, key);
        if (!lent) return RUV_ERR_GENERIC;
        if (lent->value.type == atomtype_obj) {
            auto *array = static_cast<atomarray *>(lent->value.value.v_obj);
            *ac = static_cast<long>(array->ac);
            *av = array->av;
        } else {
            *ac = 1;
            *av = &lent->value;
        }
        return RUV_ERR_NONE;
    }
    if (atomarray *array = convert_entry_strings(e, doomed)) {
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
    return find_locked(x, key) || find_lent(x, key) ? 1 : 0;
}

long dictionary_entryisdictionary(dictionary *x, symbol *key)
{
    atom a;
    return read_atom(x, key, Convert::No, a) && a.type == atomtype_obj &&
           is_class(a.value.v_obj, sym_dictionary());
}

long dictionary_entryisatomarray(dictionary *x, symbol *key)
{
    atom a;
    return read_atom(x, key, Convert::No, a) && a.type == atomtype_obj &&
           is_class(a.value.v_obj, sym_atomarray());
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
    take_in_lent(x);
    return static_cast<atom_long>(x->index.count);
}

ruv_err dictionary_getkeys_ordered(dictionary *x, long *count, symbol ***keys)
{
    if (!x || !count || !keys) return RUV_ERR_GENERIC;
    Guard guard(x);
    take_in_lent(x);
    *count = 0;
    *keys = nullptr;
    const long n = static_cast<long>(x->index.count);
    if (n == 0) return RUV_ERR_NONE;
    auto *out = static_cast<symbol **>(sysmem_newptr(static_cast<long>(sizeof(symbol *)) * n));
    if (!out) return RUV_ERR_GENERIC;
    long i = 0;
    EntryChunk *c = x->first;
    long pos = 0;
    while (i < n) {
        dictionary_entry *e = live_from(x, c, pos);
        if (!e) break;
        out[i++] = e->key;
        ++pos;
    }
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
    take_in_lent(x);
    if (index >= static_cast<long>(x->index.count)) return nullptr;
    EntryChunk *c = x->first;
    long pos = 0;
    for (long i = 0;; ++i, ++pos) {
        dictionary_entry *e = live_from(x, c, pos);
        if (!e) return nullptr;
        if (i == index) return e->key;
    }
}

namespace {

// A walk over the live entries in order. While it runs the chunks are not
// compacted, so entries keep their addresses; entries appended meanwhile are met,
// removed ones skipped. The lock is taken only to step, never around the callback.
class Walk {
public:
    explicit Walk(dictionary *x, bool hand_out = true) : x_(x), hand_out_(hand_out)
    {
        Guard guard(x_);
        take_in_lent(x_);
        ++x_->walking;
    }
    ~Walk()
    {
        Guard guard(x_);
        if (--x_->walking == 0 && x_->alive) compact_if_sparse(x_);
    }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    dictionary_entry *next()
    {
        Guard guard(x_);
        if (!x_->alive) return nullptr;
        if (!started_) {
            c_ = x_->first;
            started_ = true;
        }
        dictionary_entry *e = live_from(x_, c_, pos_);
        if (e) ++pos_;
        return hand_out_ ? entry_handed_out(e) : e;
    }

private:
    dictionary *x_;
    bool hand_out_;
    EntryChunk *c_ = nullptr;
    long pos_ = 0;
    bool started_ = false;
};

}  // namespace

void dictionary_funall(dictionary *x, dictionary_fn fn, void *arg)
{
    if (!x || !fn || !x->alive) return;
    Walk walk(x);
    while (dictionary_entry *e = walk.next()) fn(e, arg);
}

void dictionary_read_entries(dictionary *x, dictionary_fn fn, void *arg)
{
    if (!x || !fn || !x->alive) return;
    Walk walk(x, false);
    while (dictionary_entry *e = walk.next()) fn(e, arg);
}

long dictionary_own_keys(dictionary *x, symbol **keys, long most)
{
    if (!x || !x->alive) return 0;
    Guard guard(x);
    long n = 0;
    for (EntryChunk *c = x->first; c; c = c->next)
        for (long pos = 0; pos < c->used; ++pos) {
            const dictionary_entry *e = c->entries() + pos;
            if (e->owner != x) continue;
            if (n < most) keys[n] = e->key;
            ++n;
        }
    return n;
}

void dictionary_prefetch_values(dictionary *x, int level)
{
    // Racy by design: the loads are relaxed, and a stale pointer only wastes a fetch.
    EntryChunk *c = __atomic_load_n(&x->first, __ATOMIC_RELAXED);
    if (!c) return;
    const long used = __atomic_load_n(&c->used, __ATOMIC_RELAXED);
    dictionary_entry *const begin = c->entries();
    if (level > 0) {
        // One level down: through a dictionary holding a single dictionary.
        if (used != 1 || __atomic_load_n(&begin[0].value.type, __ATOMIC_RELAXED) != atomtype_obj) return;
        auto *inner = static_cast<object *>(__atomic_load_n(&begin[0].value.value.v_obj, __ATOMIC_RELAXED));
        if (!inner || !object_magic_ok(inner)) return;
        if (__atomic_load_n(&inner->mlist, __ATOMIC_RELAXED) != x->ob.mlist) return;
        dictionary_prefetch_values(reinterpret_cast<dictionary *>(inner), level - 1);
        return;
    }
    for (long i = 0; i < used && i < 8; ++i) {
        if (__atomic_load_n(&begin[i].value.type, __ATOMIC_RELAXED) != atomtype_obj) continue;
        const char *o =
            static_cast<const char *>(__atomic_load_n(&begin[i].value.value.v_obj, __ATOMIC_RELAXED));
        // A value's record and what follows it in its block (a string's text, an
        // array's atoms; the first entries of a small dictionary, fetched deeper when
        // there are few values to fetch).
        const int lines = used <= 2 ? 6 : 2;
        for (int line = 0; line < lines; ++line) __builtin_prefetch(o + 64 * line);
    }
}

namespace {

template <bool hand_out>
void walk_locked(dictionary *x, dictionary_fn fn, void *arg)
{
    if (!x || !fn) return;
    Guard guard(x);
    if (!x->alive) return;
    take_in_lent(x);
    ++x->walking;
    for (EntryChunk *c = x->first; c; c = c->next) {
        dictionary_entry *const begin = c->entries();
        // Ask for every value object of the chunk at once: the fetches overlap instead
        // of each waiting its turn as the walk reaches it.
        if (EntryChunk *n = c->next) __builtin_prefetch(n);
        for (long i = 0; i < c->used; ++i)
            if (begin[i].value.type == atomtype_obj) __builtin_prefetch(begin[i].value.value.v_obj);
        for (long i = 0; i < c->used; ++i) {
            dictionary_entry *e = begin + i;
            if (e->owner != x) continue;
            if constexpr (hand_out) entry_handed_out(e);
            fn(e, arg);
        }
    }
    --x->walking;
}

}  // namespace

void dictionary_funall_locked(dictionary *x, dictionary_fn fn, void *arg)
{
    walk_locked<true>(x, fn, arg);
}

void dictionary_read_entries_locked(dictionary *x, dictionary_fn fn, void *arg)
{
    walk_locked<false>(x, fn, arg);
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
        // Removing a default's key removes the default too.
        if (find_lent(x, key)) take_in_lent(x);
        dictionary_entry *e = find_locked(x, key);
        if (!e) return RUV_ERR_GENERIC;
        flags = e->flags;
    }
    // Clients hear of the removal while the entry is still there to look at.
    notify(x, sym_entry_free(), key, flags);
    Release gone;
    {
        Guard guard(x);
        dictionary_entry *e = nullptr;
        if (!x->index.slots) {
            e = (x->index.seen & seen_bit(key)) ? linear_find(x, key) : nullptr;
            if (e) x->index.count--;
        } else if (const long i = index_find(x->index, key); i >= 0) {
            e = x->index.slots[i].entry;
            index_erase_at(x->index, static_cast<size_t>(i));
        }
        if (!e) return RUV_ERR_NONE;  // a client removed it meanwhile
        if (freevalue) gone = Release{e->value, e->flags};
        entry_retire(x, e);
        compact_if_sparse(x);
    }
    gone.run();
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
    if (!patcher || !d || !object_live(patcher)) return nullptr;
    atom arg;
    atom_setobj(&arg, d);
    atom result{};
    if (object_method_typed(patcher, s_newobject, 1, &arg, &result) < 0) return nullptr;
    return result.type == atomtype_obj ? static_cast<object *>(result.value.v_obj) : nullptr;
}
