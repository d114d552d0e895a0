// The live-object registry: the writers' side of the address bitmap (making mid
// tables and leaves on first use, setting and clearing bits), the side set for
// pointers the bitmap cannot hold, and object_isnogood. The layout and the
// lock-free membership test are described in object_registry.h.
#include "kernel/objects/object_registry.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>

#include "ruv/object.h"

namespace ruv_registry {

constinit std::atomic<Mid *> g_top[kTopSlots] = {};
constinit std::atomic<size_t> g_side_count{0};

namespace {

// Zero-filled memory: calloc of blocks this size maps fresh pages, so a leaf only
// costs memory for the parts of its 16 MB that ever held objects.
template <typename T>
T *make_zeroed()
{
    return static_cast<T *>(std::calloc(1, sizeof(T)));
}

// The slot's table, made and installed if it is still empty. A thread that loses
// the race frees its own copy, which nobody else has seen.
template <typename T>
[[gnu::noinline]] T *ensure_slow(std::atomic<T *> &slot)
{
    T *cur = nullptr;
    T *fresh = make_zeroed<T>();
    if (!fresh) return nullptr;
    if (slot.compare_exchange_strong(cur, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) return fresh;
    std::free(fresh);
    return cur;
}

template <typename T>
inline T *ensure(std::atomic<T *> &slot)
{
    if (T *cur = slot.load(std::memory_order_acquire)) [[likely]]
        return cur;
    return ensure_slow(slot);
}

// The word holding a's bit; with create, the tables on the way are made as needed
// (null only when that fails for lack of memory).
inline std::atomic<uint64_t> *word_for(uintptr_t a, bool create)
{
    std::atomic<Mid *> &top = g_top[a >> kMidShift];
    Mid *m = create ? ensure(top) : top.load(std::memory_order_acquire);
    if (!m) return nullptr;
    std::atomic<Leaf *> &mid = m->leaves[(a >> kLeafShift) & (kMidSlots - 1)];
    Leaf *l = create ? ensure(mid) : mid.load(std::memory_order_acquire);
    if (!l) return nullptr;
    return &l->words[(a >> (kBlockShift + 6)) & (kLeafWords - 1)];
}

inline uint64_t bit_for(uintptr_t a)
{
    return uint64_t{1} << ((a >> kBlockShift) & 63);
}

// Kept for the life of the process (never destroyed), since objects may be freed
// by other static destructors at exit.
struct Side {
    std::mutex mutex;
    std::unordered_set<uintptr_t> set;
};

Side &side()
{
    static Side *s = new Side;
    return *s;
}

bool side_add(uintptr_t a)
{
    Side &s = side();
    std::lock_guard<std::mutex> lock(s.mutex);
    try {
        if (s.set.insert(a).second) g_side_count.fetch_add(1, std::memory_order_release);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

void side_remove(uintptr_t a)
{
    if (g_side_count.load(std::memory_order_relaxed) == 0) return;
    Side &s = side();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.set.erase(a)) g_side_count.fetch_sub(1, std::memory_order_release);
}

}  // namespace

bool side_contains(uintptr_t a)
{
    Side &s = side();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.set.count(a) != 0;
}

}  // namespace ruv_registry

using namespace ruv_registry;

bool object_registry_add(const void *p)
{
    const auto a = reinterpret_cast<uintptr_t>(p);
    if (outside_bitmap(a)) [[unlikely]]
        return side_add(a);
    std::atomic<uint64_t> *w = word_for(a, true);
    if (!w) return false;
    w->fetch_or(bit_for(a), std::memory_order_release);
    return true;
}

void object_registry_remove(const void *p)
{
    const auto a = reinterpret_cast<uintptr_t>(p);
    if (outside_bitmap(a)) [[unlikely]] {
        side_remove(a);
        return;
    }
    if (std::atomic<uint64_t> *w = word_for(a, false)) w->fetch_and(~bit_for(a), std::memory_order_release);
}

long object_isnogood(void *x)
{
    return !object_live(x);
}
