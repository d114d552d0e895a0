// The patcher's table of its boxes by id: one word per slot, the box's address with a
// few bits of its id's hash beside it, the id itself read from the box. A table of
// 100,000 boxes holds 1 MB, where one keeping each id beside its box held 4 MB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/containers/open_slots.h"
#include "patcher/boxes/box_id.h"
#include "ruv/core.h"

// Open addressing (open_slots.h), at most 80 % full.
// Every box leaves the table as it is freed, so a box found is read without first
// reading its header (a cord's two look-ups then touch of each box only the line it
// reads next); the live-object registry's bit still has to be set. Once the patcher
// frees its boxes without taking them out (boxes_leave), a box found is checked to be
// a live box before its id is read.
class BoxIdTable {
public:
    BoxIdTable() = default;
    BoxIdTable(const BoxIdTable &) = delete;
    BoxIdTable &operator=(const BoxIdTable &) = delete;
    ~BoxIdTable();

    size_t size() const { return count_; }
    // The live box of that id, or null.
    object *find(BoxIdKey key) const;
    // Enters the box under its id, in place of a box of the same id; false when memory
    // runs out or the box has no id.
    bool insert(object *box);
    // Takes the box out when it is the one entered under its id.
    void erase(object *box);
    // Room for that many boxes without growing.
    void reserve(size_t boxes);
    // The boxes in it are about to be freed without being taken out.
    void boxes_leave() { leaving_ = true; }

    // Once a document's boxes and cords are made, its cords have found their boxes and
    // the table is needed again only by a later look-up (a new box's id, a paste, a
    // script naming a box by id): it gives its memory back and sleeps, entering no box
    // and taking none out, until the patcher wakes it for a look-up and enters the
    // boxes it then has.
    void sleep();
    bool dormant() const { return dormant_; }
    // Room for that many boxes, awake; the patcher then enters its boxes.
    void wake(size_t boxes)
    {
        dormant_ = false;
        reserve(boxes);
    }

private:
    static constexpr size_t kFirstSlots = 16;

    static uint64_t hash(BoxIdKey key) { return static_cast<uint64_t>(key) * 0x9e3779b97f4a7c15ULL; }
    size_t capacity() const { return slots_ ? mask_ + 1 : 0; }
    // Numbered ids that follow one another share a run of eight slots, one cache line,
    // at a place the hash of their run picks: a large document's boxes, made and
    // connected mostly in the order of their ids, then read the table nearly in order
    // instead of at a random place each. Any other id goes where its hash points.
    size_t home(BoxIdKey key) const
    {
        if (!boxid_is_number(key)) return static_cast<size_t>(hash(key) >> 32) & mask_;
        const uint64_t n = key >> 1;
        return ((static_cast<size_t>(hash(n >> 3) >> 32) & ~size_t{7}) + (n & 7)) & mask_;
    }
    uintptr_t tag(uint64_t h) const { return tags_.tag(h); }
    object *box_in(uintptr_t slot) const { return reinterpret_cast<object *>(tags_.address(slot)); }
    static BoxIdKey key_of(const object *box);
    void place(object *box);
    bool resize(size_t slots);

    uintptr_t *slots_ = nullptr;
    size_t mask_ = 0;
    size_t count_ = 0;
    OpenSlotTags tags_;
    bool leaving_ = false;
    bool dormant_ = false;
};
