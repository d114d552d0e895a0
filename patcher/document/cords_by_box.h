// The cords of a patcher by the box each came from when it was listed: finding a cord
// looks at the few leaving its box rather than at every cord. Nearly every box has one
// cord or none leaving it, so one cord is held in its slot of the table and only a box
// with more has a list of its own. A slot is one word and holds no box: a cord listed
// under a box keeps that box as its outlet end for good, so the box is read from the
// cord (or the first cord of the list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ruv/core.h"

// Takes o out of list, the newest match first; false when it is not there.
bool remove_newest(std::vector<object *> &list, object *o);

class RUV_API CordsByBox {
public:
    CordsByBox() = default;
    CordsByBox(const CordsByBox &) = delete;
    CordsByBox &operator=(const CordsByBox &) = delete;
    ~CordsByBox();

    // Lists line, the newest, under box (null: a cord begun at its inlet end); false
    // when memory runs out, or when box is not the cord's outlet end.
    bool add(object *box, object *line);
    // Takes line out of the list of box; false when it is not there.
    bool remove(object *box, object *line);
    // Takes line out of whichever list holds it; false when none does.
    bool remove_anywhere(object *line);
    // Once a document's cords are made the table is needed again only by a later
    // look-up (a new cord checked against the ones there, a script finding a cord): it
    // gives its memory back and sleeps, listing no cord and taking none out, until the
    // patcher wakes it for a look-up and lists the cords it then has.
    void sleep();
    bool dormant() const { return dormant_; }
    void wake() { dormant_ = false; }

    // The newest cord under box that match answers true for, or null.
    template <typename Fn>
    object *newest(object *box, Fn match) const
    {
        if (dormant_) return nullptr;
        if (!box) return newest_in(unboxed_, match);
        const size_t at = slot_of(box);
        if (at == kNone) return nullptr;
        const uintptr_t held = held_at(at);
        if (const std::vector<object *> *list = list_of(held)) return newest_in(*list, match);
        object *one = reinterpret_cast<object *>(held);
        return match(one) ? one : nullptr;
    }

private:
    static constexpr size_t kNone = SIZE_MAX;
    static constexpr size_t kFirstSlots = 16;
    // A cord's slot keeps kTagBits of its box's hash in the bits its address leaves
    // free: the 16 above the address and the three below the 16-byte alignment (the
    // lowest bit marks a list). As a slot's home is the highest of those bits, a table
    // of up to 2^kTagBits slots finds every cord's home from its slot alone, so that
    // growing the table or closing a hole reads no cord; and a probe reads a cord only
    // when the tag matches.
    static constexpr int kTagShift = 48;
    static constexpr int kTagBits = 19;
    static constexpr uintptr_t kLowTagBits = 0xe;
    static constexpr uintptr_t kAddressBits = ((uintptr_t{1} << kTagShift) - 1) & ~kLowTagBits;

    // A slot holds, below its tag, the one cord, or its list with the lowest bit set.
    static std::vector<object *> *list_of(uintptr_t held)
    {
        return held & 1 ? reinterpret_cast<std::vector<object *> *>(held & ~uintptr_t{1}) : nullptr;
    }
    template <typename Fn>
    static object *newest_in(const std::vector<object *> &list, Fn match)
    {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (match(*it)) return *it;
        return nullptr;
    }
    // Home and tag are the top bits of the product, where every bit of the address
    // counts. Its middle bits would not do: boxes at the same place in successive blocks
    // of the object pool lie a fixed stride apart, and for some strides the products
    // agree on bits 32 to 50, so that such boxes shared a home and a tag, and a probe
    // for one read the cords of the others (out of the cache in a large patcher).
    static uint64_t hash(const object *box) { return (reinterpret_cast<uintptr_t>(box) >> 4) * 0x9e3779b97f4a7c15ULL; }
    // The box a slot's cords are listed under, read from its cord or first cord.
    static object *box_of(uintptr_t held);
    size_t capacity() const { return slots_ ? mask_ + 1 : 0; }
    // What slot i holds below its tag.
    uintptr_t held_at(size_t i) const { return tagged_ ? slots_[i] & kAddressBits : slots_[i]; }
    // The tag's bits of the hash, of which a slot's home is the highest.
    static uint64_t tag_bits(const object *box) { return hash(box) >> (64 - kTagBits); }
    size_t home(const object *box) const { return static_cast<size_t>(hash(box) >> shift_); }
    // The home of what a slot holds, from its tag when it has one that tells.
    size_t home_of_slot(uintptr_t slot) const;
    // The tag of box's cords as it stands in their slot; none once an address is seen
    // to use those bits. A list's address stands untagged (its slot is one of the few
    // a probe reads through), so that the table is seen to hold the list it owns.
    uintptr_t tag(const object *box) const
    {
        if (!tagged_) return 0;
        const uint64_t t = tag_bits(box);
        return static_cast<uintptr_t>(t >> 3) << kTagShift | static_cast<uintptr_t>(t & 7) << 1;
    }
    uintptr_t tag_of(uintptr_t held, const object *box) const { return held & 1 ? 0 : tag(box); }
    size_t slot_of(const object *box) const;
    void untag_if_needed(uintptr_t held);
    bool fits();
    void place(uintptr_t slot);
    bool resize(size_t slots);
    void erase_at(size_t at);

    uintptr_t *slots_ = nullptr;
    size_t mask_ = 0;
    // 64 less the log of the capacity: a home is that many bits of the hash from the top
    // (no home is asked of an empty table).
    int shift_ = 63;
    size_t count_ = 0;
    bool tagged_ = true;
    bool dormant_ = false;
    std::vector<object *> unboxed_;
};
