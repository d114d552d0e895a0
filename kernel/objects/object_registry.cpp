// The live-object registry: the writers' side of the address bitmap (making mid
// tables and leaves on first use, setting and clearing bits, giving back the pages
// of leaves that hold no live object), the side set for pointers the bitmap cannot
// hold, and object_isnogood. The layout and the
// lock-free membership test are described in object_registry.h.
#include "kernel/objects/object_registry.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>

#include "ruv/object.h"

namespace ruv_registry {

constinit std::atomic<Mid *> g_top[kTopSlots] = {};
constinit std::atomic<size_t> g_side_count{0};

namespace {

// Odd while a trim runs; every trim moves it on by two.
std::atomic<uint64_t> g_trim_generation{0};

std::mutex &trim_mutex()
{
    static std::mutex *m = new std::mutex;
    return *m;
}

template <typename T>
T *make_zeroed()
{
    return static_cast<T *>(std::calloc(1, sizeof(T)));
}

template <typename T>
void free_zeroed(T *t)
{
    std::free(t);
}

// A leaf is fresh mapped pages (calloc may hand out reused heap memory and clear all
// of it), so it costs memory only for the parts of its 16 MB that held objects, and
// its pages can be given back.
template <>
Leaf *make_zeroed<Leaf>()
{
    void *p = mmap(nullptr, sizeof(Leaf), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<Leaf *>(p);
}

template <>
void free_zeroed<Leaf>(Leaf *l)
{
    munmap(l, sizeof(Leaf));
}

// The slot's table, made and installed if it is still empty. A thread that loses
// the race frees its own copy, which nobody else has seen.
template <typename T>
[[gnu::noinline]] T *ensure_slow(std::atomic<T *> &slot)
{
    T *cur = nullptr;
    T *fresh = make_zeroed<T>();
    if (!fresh) return nullptr;
    if (slot.compare_exchange_strong(cur, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
        return fresh;
    free_zeroed(fresh);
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
    // A trim that overlapped the bit's setting may have given its page back after it
    // found the page clear: the bit is set again once the trim is done. One that
    // began after the setting sees the bit (all three are in one total order).
    const uint64_t before = g_trim_generation.load(std::memory_order_seq_cst);
    w->fetch_or(bit_for(a), std::memory_order_seq_cst);
    if ((before & 1) || g_trim_generation.load(std::memory_order_seq_cst) != before) [[unlikely]] {
        std::lock_guard<std::mutex> lock(trim_mutex());
        w->fetch_or(bit_for(a), std::memory_order_release);
    }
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

void object_registry_trim(void)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (page == 0 || page % sizeof(uint64_t) || sizeof(Leaf) % page) return;
    const size_t words_per_page = page / sizeof(uint64_t);
    std::lock_guard<std::mutex> lock(trim_mutex());
    g_trim_generation.fetch_add(1, std::memory_order_seq_cst);
    for (std::atomic<Mid *> &top : g_top) {
        Mid *m = top.load(std::memory_order_acquire);
        if (!m) continue;
        for (std::atomic<Leaf *> &slot : m->leaves) {
            Leaf *l = slot.load(std::memory_order_acquire);
            if (!l) continue;
            // Runs of clear pages go back in one call each.
            size_t run = 0;
            for (size_t p = 0; p <= kLeafWords / words_per_page; ++p) {
                bool clear = p < kLeafWords / words_per_page;
                for (size_t i = 0; clear && i < words_per_page; ++i)
                    clear = l->words[p * words_per_page + i].load(std::memory_order_seq_cst) == 0;
                if (clear) {
                    ++run;
                    continue;
                }
                if (run)
                    madvise(reinterpret_cast<char *>(l->words) + (p - run) * page, run * page, MADV_DONTNEED);
                run = 0;
            }
        }
    }
    g_trim_generation.fetch_add(1, std::memory_order_seq_cst);
}

long object_isnogood(void *x)
{
    return !object_live(x);
}
