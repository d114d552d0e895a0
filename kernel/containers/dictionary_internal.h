// The dictionary record and the helpers its files share inside the kernel.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

#include "ruv/dictionary.h"
#include "ruv/systhread.h"

struct IndexSlot {
    symbol *key;  // null for a free slot
    dictionary_entry *entry;
};

// Open-addressing index from key to entry: capacity a power of two, at most three
// quarters full (seven of eight slots in the smallest ones but one). The slots of a
// dictionary made for a known number of keys sit in the block of its first chunk
// (borrowed: not freed with the index). A dictionary read with few keys has no slots
// at all: its keys are found by a walk over its one chunk, which a lookup of so few
// keys reads no slower than a probe, and an index of its own is made once it takes
// more keys or a second chunk (see the notes in dictionary.cpp).
struct KeyIndex {
    IndexSlot *slots = nullptr;  // null: no index, the keys are looked for in the first chunk
    uint64_t seen = 0;           // one bit of each key's hash ever placed: most missing keys are told at once
    uint32_t capacity = 0;
    uint32_t count = 0;     // live keys
    int8_t shift = 64;      // 64 - log2(capacity): the hash's top bits pick the home slot
    bool borrowed = false;  // slots live in a chunk's block
};

// A run of entries in insertion order. Chunks are only ever added at the end and
// never move while the dictionary holds them, so an entry's address stays good
// until the dictionary is compacted (never during a walk) or freed. Removed
// entries stay in place, marked by a null owner, until the next compaction.
struct EntryChunk {
    EntryChunk *next;
    int32_t capacity;
    int32_t used;  // entries placed, live or removed
    dictionary_entry *entries() { return reinterpret_cast<dictionary_entry *>(this + 1); }
};

// The dictionary's own lock: one word (a read document holds hundreds of thousands of
// dictionaries, most never locked at all), taken without a call while nobody else
// holds it; a thread that must wait sleeps on the word. Not recursive.
class DictionaryLock {
public:
    void lock()
    {
        uint32_t free = 0;
        if (!word_.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed))
            [[unlikely]]
            lock_contended();
    }
    bool try_lock()
    {
        uint32_t free = 0;
        return word_.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void unlock()
    {
        if (word_.exchange(0, std::memory_order_release) == 2) [[unlikely]]
            word_.notify_one();
    }

private:
    // 0 free, 1 held, 2 held with others (maybe) waiting.
    [[gnu::noinline]] void lock_contended()
    {
        while (word_.exchange(2, std::memory_order_acquire) != 0) word_.wait(2, std::memory_order_relaxed);
    }
    std::atomic<uint32_t> word_{0};
};

// Laid out tight (112 bytes, a multiple of 16, so that a block of entries can follow at
// once): a read document holds three for every box.
struct _dictionary {
    object ob;
    KeyIndex index;
    EntryChunk *first;  // the entries in insertion order; owned
    EntryChunk *last;
    systhread_mutex transaction;  // recursive, made on first lock; taken only by the caller
    dictionary *lent;             // defaults read in place for the keys it lacks (see below)
    int32_t removed;              // entries in the chunks that are no longer live
    int16_t walking;              // walks running over the entries
    int16_t hint;                 // keys expected (dictionary_new_hashsize), sizes the first chunk
    DictionaryLock guard;         // the dictionary's own lock over index and entries
    std::atomic<bool> readonly;   // the dictionary's own locking is off
    bool alive;
    bool embedded;  // the first chunk lies in the dictionary's own block (never freed alone)
};

// A new dictionary with its own locking off from the start, as dictionary_readonly(d, 1)
// leaves it, without ever making the lock (for the reader's dictionaries, which only
// one thread sees while they are built), holding the npairs key and value pairs
// (pairs[2i] a symbol atom, pairs[2i + 1] the value, flags 0) as so many
// dictionary_appendatom calls would, without telling clients (it has none): a
// repeated key keeps its first place and takes the later value. Its entries and
// index lie in the dictionary's own block, sized for room entries (at least npairs).
// Takes every value; null, with the values freed, when memory is short or a key is
// not a symbol.
dictionary *dictionary_new_pairs(atom *pairs, long npairs, long room);
// Appends a value that holds no object (flags 0, clients told) unless the key is
// there already: 1 appended, 0 present, -1 refused or out of memory. One look-up
// where asking and then appending take two.
long dictionary_append_absent(dictionary *x, symbol *key, const atom *value);
// x takes from's entries (and their index), each entry's owner following it; from is
// left with x's earlier entries, or none when a walk over x runs (x then keeps its
// chunks where the walk is, its earlier entries removed and their values freed, and
// the walk goes on into the new entries). Takes both locks. False, changing nothing,
// when memory is short.
bool dictionary_replace_entries(dictionary *x, dictionary *from);
// dictionary_funall for a kernel reader that reads each entry's key, value and flags
// only and keeps no entry: the entries are not made objects for it.
void dictionary_read_entries(dictionary *x, dictionary_fn fn, void *arg);
// The same for dictionary_funall_locked.
void dictionary_read_entries_locked(dictionary *x, dictionary_fn fn, void *arg);
// Asks the memory system for the value objects of x's first entries (a hint for
// walks that will soon reach them; takes no lock). With a level above 0, for those of
// the dictionary that x holds as its only value, that many levels down.
void dictionary_prefetch_values(dictionary *x, int level);
// Frees a value leaving the dictionary, by its entry flags.
void dictionary_value_release(const atom *value, long flags);
// A new entry (not yet in any dictionary).
dictionary_entry *dictionary_entry_make(symbol *key, const atom *value, long flags);
// The entry's free function: frees the value it owns.
void dictionary_entry_free(dictionary_entry *e);
// The dictionary holding the entry, or null once it was removed or cleared.
dictionary *dictionary_entry_owner(dictionary_entry *e);
// Lets x answer the keys it lacks from defaults, a class's prototype (complete once
// its class is registered, and never changed after), as if they had been copied to
// its end (dictionary_copyunique_defaults) without copying them: key look-ups read
// them in place, and whatever walks, counts, removes or adds keys, or hands out a
// default's object or stored atoms, first copies them in, in the prototype's order
// and with object values cloned, so that it sees the very entries a copy would have
// made. False, and nothing lent, when defaults hold values a copy would convert or
// that are not arrays of plain atoms, or x has clients to tell of new entries: the
// caller copies them then.
bool dictionary_lend_defaults(dictionary *x, dictionary *defaults);
// The keys of x's own entries in their order (lent defaults are not among them and
// stay lent), the first `most` of them into keys: answers how many there are, which
// may be more than most.
long dictionary_own_keys(dictionary *x, symbol **keys, long most);
// class_buildprototype from the class's attributes as its table holds them (names and
// attribute objects, in the table's order), read by the caller.
void class_buildprototype_of(ruvclass *c, const std::vector<std::pair<symbol *, void *>> &attributes);
// Makes room in the index for this many keys.
void dictionary_reserve(dictionary *x, long keys);
// The stored atoms of key without any conversion (an atom array's own atoms, else
// the entry's atom) and the entry's flags; false when the key is missing.
bool dictionary_stored_atoms(dictionary *x, symbol *key, long *ac, atom **av, long *flags);

// What dictionary_peek_entries found of one key.
enum class PeekKind : unsigned char {
    Missing,  // neither the dictionary nor its lent defaults hold the key
    Plain,    // the atoms need no conversion: av and ac are what dictionary_getatoms answers
    String,   // the entry holds a string object (value; text its text, unconverted)
    Mixed,    // an atom array holding objects: read it through the ordinary getters
};
// The other fields are set only for a key that was found.
struct DictionaryPeek {
    PeekKind kind = PeekKind::Missing;
    bool lent;    // read from the lent defaults, not the dictionary's own entry
    atom *value;  // the entry's own atom (an array is one object atom)
    long ac;      // the stored atoms (an array's atoms, else the one atom)
    atom *av;
    const char *text;
};
// A fixed set of keys that a reader asks many small dictionaries for, each key's
// place in the answer found by a small table made once.
class PeekKeys {
public:
    static constexpr long kMost = 40;
    PeekKeys(std::initializer_list<const char *> names);
    long count() const { return count_; }
    symbol *key(long slot) const { return keys_[slot]; }
    symbol *const *keys() const { return keys_; }
    // The key's place among the keys, or -1.
    long slot_of(const symbol *key) const
    {
        for (size_t i = place_of(key);; i = (i + 1) & (kPlaces - 1)) {
            if (place_key_[i] == key) return place_slot_[i];
            if (!place_key_[i]) return -1;
        }
    }

private:
    static constexpr size_t kPlaces = 64;
    static size_t place_of(const symbol *key)
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> 58);
    }
    long count_ = 0;
    symbol *keys_[kMost] = {};
    symbol *place_key_[kPlaces] = {};
    unsigned char place_slot_[kPlaces] = {};
};
// What x holds of each of the keys (out: one per key, in their order), under one lock
// and converting nothing, where asking a getter for each takes the lock and a look-up
// in two places every time: for a reader that asks small dictionaries for many keys,
// most of them missing. With more keys than the dictionary has entries, its entries
// are walked once instead. The pointers stay good as those of dictionary_getatoms do.
void dictionary_peek_entries(dictionary *x, const PeekKeys &keys, DictionaryPeek *out);
