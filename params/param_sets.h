// The hub's parameter sets as the host's threads see them: a set is built on the main
// thread and published whole; readers on other threads (automation, modulation,
// ticks) hold it through a reader guard, and a set replaced by a swap is freed only
// once no reader can still hold it. The touched arrays that collect scheduled
// changes live in the set, so that a gather never frees them under a reader.
// Plain C++ with no kernel dependency, so that it can be built alone under the
// thread sanitizer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace params {

// One slot per gathered parameter: the parameter and the notify flag in force when it
// was scheduled, packed in one word (parameters are at least 2-aligned).
template <class P>
class TouchedArray {
public:
    explicit TouchedArray(size_t size) : slots_(size) {}

    size_t size() const { return slots_.size(); }
    int64_t count() const { return count_.load(std::memory_order_acquire); }

    // False when the slot is outside the array or already holds a parameter.
    bool schedule(size_t slot, P *p, bool notify)
    {
        if (slot >= slots_.size() || !p) return false;
        uintptr_t expected = 0;
        const uintptr_t word = reinterpret_cast<uintptr_t>(p) | (notify ? 1u : 0u);
        if (!slots_[slot].compare_exchange_strong(expected, word, std::memory_order_acq_rel)) return false;
        count_.fetch_add(1, std::memory_order_acq_rel);
        return true;
    }

    // Calls fn(p, notify) for each entry and empties the array.
    template <class Fn>
    void drain(Fn &&fn)
    {
        for (auto &slot : slots_) {
            const uintptr_t word = slot.exchange(0, std::memory_order_acq_rel);
            if (!word) continue;
            count_.fetch_sub(1, std::memory_order_acq_rel);
            fn(reinterpret_cast<P *>(word & ~uintptr_t(1)), (word & 1) != 0);
        }
    }

private:
    std::vector<std::atomic<uintptr_t>> slots_;
    std::atomic<int64_t> count_{0};
};

// A gathered parameter set. Counts of -1 mean not gathered.
template <class P>
struct ParamSet {
    std::vector<P *> list;     // ordered
    // The list's parameters by the name they had when they joined it (main thread);
    // a hit is trusted only when the parameter still has that name.
    std::unordered_map<const void *, P *> byname;
    std::vector<P *> indexed;  // one per index
    int64_t indexed_count = -1;
    std::vector<void *> remotes;
    int64_t remote_count = -1;
    std::vector<P *> filerefs;
    int64_t fileref_count = -1;
    bool attached = false;
    std::unique_ptr<TouchedArray<P>> touched[2];
    std::atomic<int> collecting{0};

    void make_touched(size_t n)
    {
        touched[0] = std::make_unique<TouchedArray<P>>(n);
        touched[1] = std::make_unique<TouchedArray<P>>(n);
        collecting.store(0, std::memory_order_release);
    }
    TouchedArray<P> *collector()
    {
        return touched[collecting.load(std::memory_order_acquire)].get();
    }
    // Makes the other array collect and answers the one that was collecting.
    TouchedArray<P> *switch_collector()
    {
        int was = collecting.load(std::memory_order_acquire);
        while (!collecting.compare_exchange_weak(was, was ^ 1, std::memory_order_acq_rel)) {
        }
        return touched[was].get();
    }
    // The parameter at an index, or null.
    P *at(int64_t index) const
    {
        if (index < 0 || index >= indexed_count || static_cast<size_t>(index) >= indexed.size()) return nullptr;
        return indexed[static_cast<size_t>(index)];
    }
};

// The current set, published by the main thread and read from any thread.
template <class Set>
class Published {
public:
    Published() = default;
    Published(const Published &) = delete;
    Published &operator=(const Published &) = delete;
    ~Published()
    {
        delete current_.load();
        for (Set *s : retired_) delete s;
    }

    // Holds the current set for as long as it lives.
    class Reader {
    public:
        explicit Reader(Published &p) : p_(p)
        {
            p_.readers_.fetch_add(1, std::memory_order_seq_cst);
            set_ = p_.current_.load(std::memory_order_seq_cst);
        }
        ~Reader() { p_.readers_.fetch_sub(1, std::memory_order_seq_cst); }
        Reader(const Reader &) = delete;
        Reader &operator=(const Reader &) = delete;
        Set *get() const { return set_; }
        Set *operator->() const { return set_; }
        explicit operator bool() const { return set_ != nullptr; }

    private:
        Published &p_;
        Set *set_ = nullptr;
    };

    // The current set, for the main thread that alone publishes.
    Set *current() const { return current_.load(std::memory_order_acquire); }

    // Installs a set (null for none); the one it replaces is answered so that the
    // caller can detach from its members; it is freed by a later reclaim once no
    // reader holds it.
    Set *publish(Set *next)
    {
        Set *old = current_.exchange(next, std::memory_order_seq_cst);
        if (old) retired_.push_back(old);
        return old;
    }

    // Frees the replaced sets when no reader is inside. A reader that comes in after
    // this check loads the pointer published before it, never a retired one.
    void reclaim()
    {
        if (retired_.empty() || readers_.load(std::memory_order_seq_cst) != 0) return;
        for (Set *s : retired_) delete s;
        retired_.clear();
    }

    size_t retired() const { return retired_.size(); }

private:
    std::atomic<Set *> current_{nullptr};
    std::atomic<int> readers_{0};
    std::vector<Set *> retired_;
};

}  // namespace params
