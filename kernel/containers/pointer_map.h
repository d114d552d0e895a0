// A map from pointers to small values kept in one open-addressed array: for the
// tables with an entry per box, cord or receiver, where a node-based map would cost
// each entry an allocation of its own and a bucket besides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace ruv_containers {

// Keys are pointers other than null (null marks a free slot); values are copied
// bitwise. Linear probing over a power-of-two slot count, at most 70 % full, and
// removal by moving the following entries back, so no slot is ever a tombstone.
// Not thread-safe: each user guards its map as it guarded the map it replaces.
template <typename K, typename V>
class PointerMap {
    static_assert(std::is_pointer_v<K>, "keys are pointers");
    static_assert(std::is_trivially_copyable_v<V>, "values are copied bitwise");

public:
    PointerMap() = default;
    PointerMap(const PointerMap &) = delete;
    PointerMap &operator=(const PointerMap &) = delete;
    ~PointerMap() { std::free(slots_); }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Empties the map and gives its memory back.
    void clear()
    {
        std::free(slots_);
        slots_ = nullptr;
        mask_ = 0;
        count_ = 0;
    }

    // Asks fn of each key, in no set order, until one answers false: whether all answered true.
    template <typename Fn>
    bool all_keys(Fn fn) const
    {
        for (size_t i = 0; i < capacity(); ++i)
            if (slots_[i].key && !fn(slots_[i].key)) return false;
        return true;
    }

    // The value stored for key, or null.
    V *find(K key) const
    {
        if (!count_ || !key) return nullptr;
        for (size_t i = home(key);; i = (i + 1) & mask_) {
            if (slots_[i].key == key) return &slots_[i].value;
            if (!slots_[i].key) return nullptr;
        }
    }

    // Stores value for key, replacing what was there; false when memory runs out.
    bool set(K key, V value)
    {
        if (!key) return false;
        if (V *found = find(key)) {
            *found = value;
            return true;
        }
        if ((count_ + 1) * 10 > capacity() * 7 && !grow()) return false;
        place(key, value);
        ++count_;
        return true;
    }

    // Removes key; false when it was not there.
    bool erase(K key)
    {
        if (!count_ || !key) return false;
        size_t i = home(key);
        while (slots_[i].key != key) {
            if (!slots_[i].key) return false;
            i = (i + 1) & mask_;
        }
        // Entries after the hole that may stand in it move back, so every probe
        // still reaches its key before a free slot.
        size_t hole = i;
        for (size_t j = (i + 1) & mask_; slots_[j].key; j = (j + 1) & mask_) {
            const size_t h = home(slots_[j].key);
            if (((j - h) & mask_) >= ((j - hole) & mask_)) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole].key = nullptr;
        --count_;
        // A table emptied by freeing a large patcher gives its memory back.
        if (count_ * 8 < capacity() && capacity() > kFirstSlots) resize(capacity() / 2);
        return true;
    }

private:
    struct Slot {
        K key;
        V value;
    };

    size_t capacity() const { return slots_ ? mask_ + 1 : 0; }

    size_t home(K key) const
    {
        // Objects lie 16 bytes apart or more: the multiply spreads the bits above those.
        const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9e3779b97f4a7c15ULL;
        return static_cast<size_t>(h >> 32) & mask_;
    }

    void place(K key, V value)
    {
        size_t i = home(key);
        while (slots_[i].key) i = (i + 1) & mask_;
        slots_[i].key = key;
        slots_[i].value = value;
    }

    static constexpr size_t kFirstSlots = 16;

    bool grow() { return resize(capacity() ? capacity() * 2 : kFirstSlots); }

    bool resize(size_t fresh)
    {
        auto *slots = static_cast<Slot *>(std::calloc(fresh, sizeof(Slot)));
        if (!slots) return false;
        Slot *old = slots_;
        const size_t oldcap = capacity();
        slots_ = slots;
        mask_ = fresh - 1;
        for (size_t i = 0; i < oldcap; ++i)
            if (old[i].key) place(old[i].key, old[i].value);
        std::free(old);
        return true;
    }

    Slot *slots_ = nullptr;
    size_t mask_ = 0;
    size_t count_ = 0;
};

}  // namespace ruv_containers
