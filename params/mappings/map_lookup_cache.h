// The one-entry cache of a mapping table's last lookup (source type, source name ->
// the destinations of that source). Events of one control repeat the same source,
// so each event usually costs one comparison. Lookups run under the table's read
// lock on the MIDI thread and the main thread at once, so the cache has a guard of
// its own: readers of the table may both write it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace params::mappings {

template <class Key, class Found>
class LookupCache {
public:
    // The cached entry for (type, name), or what miss() finds, which is then cached.
    template <class Miss>
    Found *lookup(Key *type, Key *name, Miss &&miss)
    {
        {
            std::lock_guard<std::mutex> hold(guard_);
            if (type_ && type_ == type && name_ == name) {
                hits_.fetch_add(1, std::memory_order_relaxed);
                return found_;
            }
        }
        misses_.fetch_add(1, std::memory_order_relaxed);
        Found *f = miss();
        std::lock_guard<std::mutex> hold(guard_);
        type_ = type;
        name_ = name;
        found_ = f;
        return f;
    }
    void set(Key *type, Key *name, Found *found)
    {
        std::lock_guard<std::mutex> hold(guard_);
        type_ = type;
        name_ = name;
        found_ = found;
    }
    // Forgets the entry when it names that source (any source when name is null).
    void clear(Key *name = nullptr)
    {
        std::lock_guard<std::mutex> hold(guard_);
        if (name && name != name_) return;
        type_ = name_ = nullptr;
        found_ = nullptr;
    }
    uint64_t hits() const { return hits_.load(std::memory_order_relaxed); }
    uint64_t misses() const { return misses_.load(std::memory_order_relaxed); }

private:
    std::mutex guard_;
    Key *type_ = nullptr;
    Key *name_ = nullptr;
    Found *found_ = nullptr;
    std::atomic<uint64_t> hits_{0}, misses_{0};
};

}  // namespace params::mappings
