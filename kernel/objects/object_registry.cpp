// The live-object registry: the writers' side of the address bitmap (mapping the
// table of leaves and making leaves on first use, setting and clearing bits, giving
// back the pages of leaves that hold no live object), the side set for pointers the
// bitmap cannot hold, object_isnogood, and the walk over every live object that counts
// the objects of a class. The layout and the lock-free membership test are described
// in object_registry.h.
#include "kernel/objects/object_registry.h"

#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "ruv/object.h"

namespace ruv_registry {

constinit std::atomic<std::atomic<Leaf *> *> g_leaves{nullptr};
constinit std::atomic<size_t> g_side_count{0};
constinit RemovalCount g_removals;

namespace {

// Odd while a trim runs; every trim moves it on by two.
std::atomic<uint64_t> g_trim_generation{0};

std::mutex &trim_mutex()
{
    static std::mutex *m = new std::mutex;
    return *m;
}

// Every leaf made, in the order made, with the first address it covers, for the trim
// and the walks: the table has millions of slots and a handful of leaves. Filled
// under its mutex; leaves are never freed.
struct MadeLeaf {
    Leaf *leaf;
    uintptr_t base;
};
struct Made {
    std::mutex mutex;
    std::vector<MadeLeaf> leaves;
};

Made &made()
{
    static Made *m = new Made;
    return *m;
}

// Fresh mapped pages: the table and each leaf cost memory only for the pages that
// are written (a leaf's for the parts of its 16 MB that held objects, the table's a
// page per 8 GB of address space in use), and a leaf's pages can be given back.
// The table is reserved without an up-front charge where the system counts every
// writable page: it is address space, of which a few pages are ever written.
template <typename T>
T *map_zeroed(size_t bytes, int extra_flags = 0)
{
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | extra_flags, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<T *>(p);
}

// The table, mapped and installed on first use. A thread that loses the race gives
// its own mapping back, which nobody else has seen.
[[gnu::noinline]] std::atomic<Leaf *> *table_slow()
{
    std::atomic<Leaf *> *cur = nullptr;
    auto *fresh = map_zeroed<std::atomic<Leaf *>>(kLeafSlots * sizeof(std::atomic<Leaf *>), MAP_NORESERVE);
    if (!fresh) return nullptr;
    if (g_leaves.compare_exchange_strong(cur, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
        return fresh;
    munmap(fresh, kLeafSlots * sizeof(std::atomic<Leaf *>));
    return cur;
}

// The slot's leaf, made and installed if it is still empty. Made under the list's
// mutex (once per 16 MB of objects), and noted in the list before it can be seen.
[[gnu::noinline]] Leaf *leaf_slow(std::atomic<Leaf *> &slot, uintptr_t base)
{
    Made &m = made();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (Leaf *cur = slot.load(std::memory_order_acquire)) return cur;
    Leaf *fresh = map_zeroed<Leaf>(sizeof(Leaf));
    if (!fresh) return nullptr;
    try {
        m.leaves.push_back({fresh, base});
    } catch (const std::bad_alloc &) {
        munmap(fresh, sizeof(Leaf));
        return nullptr;
    }
    slot.store(fresh, std::memory_order_release);
    return fresh;
}

// The word holding a's bit; with create, the table and leaf on the way are made as
// needed (null only when that fails for lack of memory). *leaf, when given, receives
// the leaf holding the word.
inline std::atomic<uint64_t> *word_for(uintptr_t a, bool create, Leaf **leaf = nullptr)
{
    std::atomic<Leaf *> *table = g_leaves.load(std::memory_order_acquire);
    if (!table) [[unlikely]] {
        if (!create || !(table = table_slow())) return nullptr;
    }
    std::atomic<Leaf *> &slot = table[a >> kLeafShift];
    Leaf *l = slot.load(std::memory_order_acquire);
    if (!l) [[unlikely]] {
        if (!create || !(l = leaf_slow(slot, a >> kLeafShift << kLeafShift))) return nullptr;
    }
    if (leaf) *leaf = l;
    return &l->words[(a >> (kBlockShift + 6)) & (kLeafWords - 1)];
}

// Notes that the page of the leaf holding w has had a bit set.
inline void note_written(Leaf *l, const std::atomic<uint64_t> *w)
{
    const uint32_t page = uint32_t{1} << ((w - l->words) / kLeafPageWords);
    if (!(l->written.load(std::memory_order_relaxed) & page)) l->written.fetch_or(page, std::memory_order_seq_cst);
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

namespace {

// A copy of the list of leaves, taken under its mutex; false when memory runs out.
bool made_leaves(std::vector<MadeLeaf> &out)
{
    Made &m = made();
    std::lock_guard<std::mutex> made_lock(m.mutex);
    try {
        out = m.leaves;
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool of_class(uintptr_t a, const ruvclass *c)
{
    const auto *x = reinterpret_cast<const object *>(a);
    return object_magic_ok(x) && x->mlist && reinterpret_cast<const ruvclass *>(x->mlist[-1].sel) == c;
}

}  // namespace

}  // namespace ruv_registry

using namespace ruv_registry;

bool object_registry_add(const void *p)
{
    const auto a = reinterpret_cast<uintptr_t>(p);
    if (outside_bitmap(a)) [[unlikely]]
        return side_add(a);
    Leaf *leaf = nullptr;
    std::atomic<uint64_t> *w = word_for(a, true, &leaf);
    if (!w) return false;
    // Noted before the bit, so that a walk that finds the bit finds its page noted.
    note_written(leaf, w);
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
    g_removals.n.fetch_add(1, std::memory_order_relaxed);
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
    if (page == 0 || page % sizeof(uint64_t) || sizeof(Leaf::words) % page) return;
    const size_t words_per_page = page / sizeof(uint64_t);
    std::lock_guard<std::mutex> lock(trim_mutex());
    std::vector<MadeLeaf> leaves;
    if (!made_leaves(leaves)) return;  // nothing is given back this time
    g_trim_generation.fetch_add(1, std::memory_order_seq_cst);
    for (const MadeLeaf &made_leaf : leaves) {
        Leaf *l = made_leaf.leaf;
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
    g_trim_generation.fetch_add(1, std::memory_order_seq_cst);
}

long object_isnogood(void *x)
{
    return !object_live(x);
}

long object_registry_count_instances_of(const ruvclass *c, long most)
{
    if (!c || most <= 0) return 0;
    std::vector<MadeLeaf> leaves;
    if (!made_leaves(leaves)) return -1;
    long found = 0;
    for (const MadeLeaf &made_leaf : leaves) {
        const uint32_t written = made_leaf.leaf->written.load(std::memory_order_seq_cst);
        for (size_t i = 0; i < kLeafWords; ++i) {
            if (!(written & (uint32_t{1} << (i / kLeafPageWords)))) {
                i += kLeafPageWords - 1;  // a page no bit was ever set in
                continue;
            }
            uint64_t w = made_leaf.leaf->words[i].load(std::memory_order_acquire);
            for (; w; w &= w - 1) {
                const size_t block = i * 64 + static_cast<size_t>(std::countr_zero(w));
                if (of_class(made_leaf.base + (block << kBlockShift), c) && ++found == most) return found;
            }
        }
    }
    std::vector<uintptr_t> side_set;
    {
        Side &s = side();
        std::lock_guard<std::mutex> lock(s.mutex);
        try {
            side_set.assign(s.set.begin(), s.set.end());
        } catch (const std::bad_alloc &) {
            return -1;
        }
    }
    for (uintptr_t a : side_set)
        if (of_class(a, c) && ++found == most) return found;
    return found;
}

long object_registry_holds_instance_of(const ruvclass *c)
{
    return object_registry_count_instances_of(c, 1);
}
