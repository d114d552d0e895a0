// Open addressing over tables of one word a slot (the patcher's boxes by id and cords
// by box, the connection layer's receivers): linear probing over a power-of-two slot
// count, where a removal moves the entries after it back, so that no slot is ever a
// tombstone.
#pragma once

#include <cstddef>
#include <cstdint>

// A zeroed array of that many slots, or null when memory runs out; freed with
// open_slots_free and the same count. A table of a megabyte or more is mapped on its
// own: freeing it gives its pages back at once and leaves the allocator's thresholds
// as they were (freeing a large block of its own makes the allocator keep every later
// block up to that size in its heap, where pages freed after a trim stay resident).
uintptr_t *open_slots_alloc(size_t slots);
void open_slots_free(uintptr_t *slots, size_t count);

// The tags of a table whose slots hold an address with 16 bits of its entry's hash
// above it (bits 48 to 63, which no user-space address reaches here), so that a probe
// reads an entry only where those bits match. An entry whose address does reach into
// them turns the tags off for good: every slot keeps its place (a place follows from
// the hash alone) and loses its tag.
class OpenSlotTags {
public:
    // The bits of the slot's entry's hash it is stored with; none once the tags are off.
    uintptr_t tag(uint64_t hash) const
    {
        return on_ ? static_cast<uintptr_t>((hash >> 16) & 0xffff) << kShift : 0;
    }
    // The address a slot holds.
    uintptr_t address(uintptr_t slot) const { return on_ ? slot & kAddressBits : slot; }
    // Whether a slot stored with its tag may hold an entry of tag t.
    bool may_match(uintptr_t slot, uintptr_t t) const { return !on_ || (slot & ~kAddressBits) == t; }
    // The hash bits a slot was stored with (those tag() takes, in its lowest 16 bits),
    // or -1 when the tags are off and it has none.
    int64_t bits(uintptr_t slot) const { return on_ ? static_cast<int64_t>(slot >> kShift) : -1; }
    // Before an entry at that address is stored among the count slots.
    void admit(const void *entry, uintptr_t *slots, size_t count)
    {
        if (!on_ || !(reinterpret_cast<uintptr_t>(entry) & ~kAddressBits)) return;
        for (size_t i = 0; i < count; ++i) slots[i] &= kAddressBits;
        on_ = false;
    }

private:
    static constexpr int kShift = 48;
    static constexpr uintptr_t kAddressBits = (uintptr_t{1} << kShift) - 1;
    bool on_ = true;
};

// Empties slot `at` of slots (mask + 1 of them): each entry after it, up to the next
// free slot, that may stand in the hole moves back into it, so every probe still
// reaches its entry before a free slot. home_of(entry) is the slot its probe starts at.
template <typename HomeOf>
void open_slots_erase(uintptr_t *slots, size_t mask, size_t at, HomeOf home_of)
{
    size_t hole = at;
    for (size_t j = (at + 1) & mask; slots[j]; j = (j + 1) & mask) {
        const size_t from = home_of(slots[j]);
        if (((j - from) & mask) >= ((j - hole) & mask)) {
            slots[hole] = slots[j];
            hole = j;
        }
    }
    slots[hole] = 0;
}
