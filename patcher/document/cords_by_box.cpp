// The cords of a patcher by the box each came from: one cord in its slot, a list past one.
#include "patcher/document/cords_by_box.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "patcher/boxes/jpatchline_internal.h"
#include "kernel/containers/open_slots.h"

bool remove_newest(std::vector<object *> &list, object *o)
{
    for (auto it = list.end(); it != list.begin();) {
        --it;
        if (*it == o) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

CordsByBox::~CordsByBox()
{
    for (size_t i = 0; i < capacity(); ++i) delete list_of(held_at(i));
    open_slots_free(slots_, capacity());
}

object *CordsByBox::box_of(uintptr_t held)
{
    const std::vector<object *> *list = list_of(held);
    const object *cord = list ? list->front() : reinterpret_cast<object *>(held);
    return reinterpret_cast<const jpatchline *>(cord)->box1;
}

size_t CordsByBox::home_of_slot(uintptr_t slot) const
{
    if (tagged_ && !(slot & 1) && mask_ < (size_t{1} << kTagBits)) {
        const uint64_t t = (slot >> kTagShift) << 3 | ((slot & kLowTagBits) >> 1);
        return static_cast<size_t>(t >> (shift_ - (64 - kTagBits)));
    }
    return home(box_of(tagged_ ? slot & kAddressBits : slot));
}

size_t CordsByBox::slot_of(const object *box) const
{
    if (!count_) return kNone;
    const uintptr_t t = tag(box);
    for (size_t i = home(box);; i = (i + 1) & mask_) {
        const uintptr_t slot = slots_[i];
        if (!slot) return kNone;
        if (tagged_ && !(slot & 1) && (slot & ~kAddressBits) != t) continue;
        if (box_of(held_at(i)) == box) return i;
    }
}

// Puts a slot's word, tag and all, in the first free slot from its home.
void CordsByBox::place(uintptr_t slot)
{
    size_t i = home_of_slot(slot);
    while (slots_[i]) i = (i + 1) & mask_;
    slots_[i] = slot;
}

bool CordsByBox::resize(size_t slots)
{
    auto *fresh = open_slots_alloc(slots);
    if (!fresh) return false;
    uintptr_t *old = slots_;
    const size_t oldcap = capacity();
    slots_ = fresh;
    mask_ = slots - 1;
    shift_ = 64;
    for (size_t n = slots; n > 1; n >>= 1) --shift_;
    for (size_t i = 0; i < oldcap; ++i)
        if (old[i]) place(old[i]);
    open_slots_free(old, oldcap);
    return true;
}

// An address reaching into the tag bits turns the tags off for good (the slots keep
// their places, which follow from the box).
void CordsByBox::untag_if_needed(uintptr_t held)
{
    if (!tagged_ || !(held & ~kAddressBits)) return;
    for (size_t i = 0; i < capacity(); ++i) slots_[i] &= kAddressBits;
    tagged_ = false;
}

// Room for one more slot.
bool CordsByBox::fits()
{
    return (count_ + 1) * 5 <= capacity() * 4 || resize(capacity() ? capacity() * 2 : kFirstSlots);
}

void CordsByBox::erase_at(size_t at)
{
    open_slots_erase(slots_, mask_, at, [this](uintptr_t slot) { return home_of_slot(slot); });
    --count_;
    // A table emptied by deleting many cords gives its memory back.
    if (count_ * 8 < capacity() && capacity() > kFirstSlots) resize(capacity() / 2);
}

void CordsByBox::sleep()
{
    for (size_t i = 0; i < capacity(); ++i) delete list_of(held_at(i));
    open_slots_free(slots_, capacity());
    slots_ = nullptr;
    mask_ = 0;
    shift_ = 63;
    count_ = 0;
    std::vector<object *>().swap(unboxed_);
    dormant_ = true;
}

bool CordsByBox::add(object *box, object *line)
{
    if (!line) return false;
    if (dormant_) return !box || reinterpret_cast<const jpatchline *>(line)->box1 == box;
    if (!box) {
        unboxed_.push_back(line);
        return true;
    }
    if (reinterpret_cast<const jpatchline *>(line)->box1 != box) return false;
    // Whether in a slot or in a list, the cord may stand in a slot of its own later.
    untag_if_needed(reinterpret_cast<uintptr_t>(line));
    const size_t at = slot_of(box);
    if (at == kNone) {
        if (!fits()) return false;
        place(reinterpret_cast<uintptr_t>(line) | tag(box));
        ++count_;
        return true;
    }
    const uintptr_t held = held_at(at);
    if (std::vector<object *> *list = list_of(held)) {
        list->push_back(line);
        return true;
    }
    auto *list = new (std::nothrow) std::vector<object *>{reinterpret_cast<object *>(held), line};
    if (!list) return false;
    const auto listed = reinterpret_cast<uintptr_t>(list) | 1;
    untag_if_needed(listed);
    slots_[at] = listed;
    return true;
}

bool CordsByBox::remove(object *box, object *line)
{
    if (dormant_) return false;
    if (!box) return remove_newest(unboxed_, line);
    const size_t at = slot_of(box);
    if (at == kNone) return false;
    const uintptr_t held = held_at(at);
    std::vector<object *> *list = list_of(held);
    if (!list) {
        if (reinterpret_cast<object *>(held) != line) return false;
        erase_at(at);
        return true;
    }
    if (!remove_newest(*list, line)) return false;
    // Back to one cord in the slot.
    if (list->size() == 1) {
        slots_[at] = reinterpret_cast<uintptr_t>(list->front()) | tag(box);
        delete list;
    }
    return true;
}

bool CordsByBox::remove_anywhere(object *line)
{
    if (dormant_) return false;
    if (remove(nullptr, line)) return true;
    for (size_t i = 0; i < capacity(); ++i) {
        const uintptr_t held = held_at(i);
        if (!held) continue;
        const std::vector<object *> *list = list_of(held);
        const bool here = list ? std::find(list->begin(), list->end(), line) != list->end()
                               : reinterpret_cast<object *>(held) == line;
        if (here) return remove(box_of(held), line);
    }
    return false;
}
