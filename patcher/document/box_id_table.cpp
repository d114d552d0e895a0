// The patcher's table of boxes by id (see box_id_table.h).
#include "patcher/document/box_id_table.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "kernel/containers/open_slots.h"
#include "kernel/objects/object_registry.h"
#include "patcher/document/jpatcher_internal.h"

// Keeps boxes in a linearly probed array whose words join a box's address with a tag from its id's
// hash. Searches start at the id's home slot and step on, wrapping by the mask, until they meet
// the box or an empty slot, so the array must keep an empty slot. The tag spares reading most
// boxes that do not match, and the id in the box decides. A box's id must therefore stay the same,
// and readable, while the box is entered.
BoxIdTable::~BoxIdTable()
{
    open_slots_free(slots_, capacity());
}

BoxIdKey BoxIdTable::key_of(const object *box)
{
    return jbox_idkey(reinterpret_cast<const jbox *>(box));
}

object *BoxIdTable::find(BoxIdKey key) const
{
    if (!count_ || !key) return nullptr;
    const uintptr_t t = tag(hash(key));
    for (size_t i = home(key);; i = (i + 1) & mask_) {
        const uintptr_t slot = slots_[i];
        if (!slot) return nullptr;
        if (!tags_.may_match(slot, t)) continue;
        object *box = box_in(slot);
        if (leaving_ ? !jbox_valid(box) : !ruv_registry::contains(box)) continue;
        if (key_of(box) == key) return box;
    }
}

void BoxIdTable::place(object *box)
{
    const BoxIdKey key = key_of(box);
    size_t i = home(key);
    while (slots_[i]) i = (i + 1) & mask_;
    slots_[i] = reinterpret_cast<uintptr_t>(box) | tag(hash(key));
}

bool BoxIdTable::resize(size_t slots)
{
    auto *fresh = open_slots_alloc(slots);
    if (!fresh) return false;
    uintptr_t *old = slots_;
    // Read before slots_ and mask_ change, since capacity() is computed from them and place()
    // probes with the new ones.
    const size_t oldcap = capacity();
    slots_ = fresh;
    mask_ = slots - 1;
    for (size_t i = 0; i < oldcap; ++i)
        if (old[i]) place(box_in(old[i]));
    open_slots_free(old, oldcap);
    return true;
}

bool BoxIdTable::insert(object *box)
{
    const BoxIdKey key = box ? key_of(box) : 0;
    if (!key) return false;
    if (dormant_) return true;
    tags_.admit(box, slots_, capacity());
    // With 16 slots the twelfth box fits (60 against 64), while the thirteenth (65) doubles the
    // array first.
    if ((count_ + 1) * 5 > capacity() * 4 && !resize(capacity() ? capacity() * 2 : kFirstSlots)) return false;
    const uintptr_t t = tag(hash(key));
    size_t i = home(key);
    for (; slots_[i]; i = (i + 1) & mask_) {
        if (!tags_.may_match(slots_[i], t)) continue;
        if (key_of(box_in(slots_[i])) == key) {
            slots_[i] = reinterpret_cast<uintptr_t>(box) | t;
            return true;
        }
    }
    slots_[i] = reinterpret_cast<uintptr_t>(box) | t;
    ++count_;
    return true;
}

// Matches by address, not id: a box that insert() replaced with another of the same id finds
// nothing here, and the newer one stays.
void BoxIdTable::erase(object *box)
{
    const BoxIdKey key = box ? key_of(box) : 0;
    if (!count_ || !key) return;
    size_t i = home(key);
    while (box_in(slots_[i]) != box) {
        if (!slots_[i]) return;
        i = (i + 1) & mask_;
    }
    open_slots_erase(slots_, mask_, i, [this](uintptr_t slot) { return home(key_of(box_in(slot))); });
    --count_;
    // A table emptied by deleting many boxes gives its memory back.
    if (count_ * 8 < capacity() && capacity() > kFirstSlots) resize(capacity() / 2);
}

void BoxIdTable::sleep()
{
    open_slots_free(slots_, capacity());
    slots_ = nullptr;
    mask_ = 0;
    count_ = 0;
    dormant_ = true;
}

void BoxIdTable::reserve(size_t boxes)
{
    if (dormant_) return;
    // For 100 boxes this gives 127, rounded up to 128 slots, and the hundredth insert stays under
    // the growth limit (500 against 512).
    const size_t need = std::bit_ceil((boxes + 1) * 5 / 4 + 1);
    if (need > capacity()) resize(std::max(need, kFirstSlots));
}
