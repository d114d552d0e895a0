// The small-object pool: size classes of slabs cut from one reserved stretch of
// address space, a lock per size class, and slabs that give their pages back once
// empty.
#include "kernel/objects/object_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "kernel/objects/object_registry.h"
#include "kernel/objects/prefault.h"
#include "kernel/objects/spin_lock.h"
#include "ruv/post.h"
#if RUV_ADDRESS_CHECKED
#include <sanitizer/asan_interface.h>
#define RUV_POOL_CHECKED 1
#define RUV_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define RUV_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define RUV_POOL_CHECKED 0
#define RUV_POOL_POISON(p, n) ((void)(p), (void)(n))
#define RUV_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t kGranule = 16;
constexpr size_t kClasses = OBJECT_POOL_MAX / kGranule;
// Lane 0 is shared by every size; the others serve the few classes that ask for one.
constexpr size_t kLanes = OBJECT_POOL_LANES;
constexpr size_t kSlabBytes = size_t{64} << 10;
// Address space only: pages are resident once written, and go back when their slab
// empties.
constexpr size_t kReserveBytes = size_t{32} << 30;
// Emptied slabs kept resident for the next blocks of any size (512 KB), so that
// making and freeing a few objects again and again does not fault pages in each time,
// while a freed patcher's memory goes back to the system.
constexpr size_t kWarmSlabs = 8;
// A slab's slots are handed out from its start on, so the pages ahead of the last
// fresh slot are about to be written: they are made resident this much at a time once
// the slots pass the slab's first page, which writing the slab's head made resident
// (many size classes, and most lanes, hold a few blocks only, all on that page).
constexpr size_t kAheadBytes = size_t{16} << 10;
constexpr size_t kHeadPageBytes = size_t{4} << 10;

// The head of each slab; its slots follow, 16-byte aligned.
struct Slab {
    Slab *next;  // in its size class's list of slabs with a free slot
    Slab *prev;
    void *free;      // freed slots, each holding the next
    uint32_t used;   // slots given out
    uint32_t fresh;  // slots from this index on were never given out
    uint32_t capacity;
    uint32_t cls;  // lane * kClasses + size class
    uint32_t ahead;  // bytes from the slab's start made resident ahead of its fresh slots
    // Its pages went back to the system once: what object_pool_warm made resident is gone.
    uint32_t faulted_out;
};
constexpr size_t kHeader = 64;
static_assert(sizeof(Slab) <= kHeader, "the slab head fits before the first slot");

size_t slot_bytes(size_t cls)
{
    return (cls % kClasses + 1) * kGranule;
}

struct SizeClass {
    SpinLock lock;
    Slab *partial = nullptr;  // slabs with at least one free slot
};

SizeClass g_classes[kLanes * kClasses];

// The reserved stretch: [g_base, g_end) once reserved, both null before or when the
// reservation failed.
std::atomic<char *> g_base{nullptr};
std::atomic<char *> g_end{nullptr};
std::once_flag g_reserve_once;
std::atomic<size_t> g_slabs{0};  // slabs carved and not given back

// Carving new slabs and reusing given-back ones; taken inside a class's lock.
std::mutex g_space_lock;
char *g_next = nullptr;    // the first slab never carved
char *g_warm[kWarmSlabs];  // emptied slabs still resident
size_t g_warm_count = 0;
std::vector<char *> g_given_back;  // slabs whose pages went back to the system
// The stretch from this address to g_warm_end was made resident by object_pool_warm:
// slots there need no call of their own to make their pages resident ahead.
std::atomic<char *> g_warm_from{nullptr};
std::atomic<char *> g_warm_end{nullptr};

void reserve()
{
    // Writable from the start, so that no slab costs a system call; where the system
    // accounts for every writable page up front the mapping fails and objects keep
    // blocks of their own.
    // Aligned to a large page (a whole number of slabs). The first slabs are small
    // pages: a start-up carves a megabyte and a quarter of them, and a large page would
    // keep the rest of its two megabytes resident for nothing.
    static_assert(kPrefaultLargePage % kSlabBytes == 0, "a large page holds whole slabs");
    void *m = mmap(nullptr, kReserveBytes + kPrefaultLargePage, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) return;
    auto start = reinterpret_cast<uintptr_t>(m);
    auto aligned = (start + kPrefaultLargePage - 1) & ~(uintptr_t{kPrefaultLargePage} - 1);
    g_next = reinterpret_cast<char *>(aligned);
    g_end.store(g_next + kReserveBytes, std::memory_order_release);
    g_base.store(g_next, std::memory_order_release);
}

Slab *slab_of(const void *p)
{
    return reinterpret_cast<Slab *>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t{kSlabBytes} - 1));
}

void push_front(Slab *&head, Slab *s)
{
    s->prev = nullptr;
    s->next = head;
    if (head) head->prev = s;
    head = s;
}

void unlink(Slab *&head, Slab *s)
{
    if (s->prev)
        s->prev->next = s->next;
    else
        head = s->next;
    if (s->next) s->next->prev = s->prev;
    s->next = s->prev = nullptr;
}

Slab *new_slab(size_t cls)
{
    std::call_once(g_reserve_once, reserve);
    char *end = g_end.load(std::memory_order_acquire);
    if (!end) return nullptr;
    char *m = nullptr;
    bool faulted_out = false, warm = false;
    {
        std::lock_guard<std::mutex> guard(g_space_lock);
        if (g_warm_count > 0) {
            m = g_warm[--g_warm_count];
            warm = true;
        } else if (!g_given_back.empty()) {
            m = g_given_back.back();
            g_given_back.pop_back();
            faulted_out = true;
            g_slabs.fetch_add(1, std::memory_order_relaxed);
        } else if (g_next && g_next + kSlabBytes <= end) {
            m = g_next;
            g_next += kSlabBytes;
            g_slabs.fetch_add(1, std::memory_order_relaxed);
        } else {
            return nullptr;
        }
    }
    auto *s = reinterpret_cast<Slab *>(m);
    s->next = s->prev = nullptr;
    s->free = nullptr;
    s->used = 0;
    s->fresh = 0;
    s->capacity = static_cast<uint32_t>((kSlabBytes - kHeader) / slot_bytes(cls));
    s->cls = static_cast<uint32_t>(cls);
    // A warm slab's pages stayed resident as far as its last use made them so: asking
    // for them again would cost a system call each time a few objects come and go.
    if (!warm) {
        // The stores above wrote the first page: no system call is needed for it.
        s->ahead = static_cast<uint32_t>(kHeadPageBytes);
        s->faulted_out = faulted_out ? 1 : 0;
    }
    RUV_POOL_POISON(m + kHeader, kSlabBytes - kHeader);
    return s;
}

// An emptied slab waits warm for reuse, or, past the few kept so, its pages go back
// to the system and its addresses wait for reuse.
void give_back(Slab *s)
{
    char *m = reinterpret_cast<char *>(s);
    {
        std::lock_guard<std::mutex> guard(g_space_lock);
        if (g_warm_count < kWarmSlabs) {
            g_warm[g_warm_count++] = m;
            return;
        }
    }
    RUV_POOL_UNPOISON(m, kSlabBytes);
    madvise(m, kSlabBytes, MADV_DONTNEED);
    g_slabs.fetch_sub(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(g_space_lock);
    try {
        g_given_back.push_back(m);
    } catch (...) {
        // Without room to note it the stretch is lost as address space, not memory.
    }
}

}  // namespace

void *object_pool_allocate(size_t size)
{
    return object_pool_allocate_lane(size, 0);
}

void *object_pool_allocate_lane(size_t size, long lane)
{
    if (size == 0 || size > OBJECT_POOL_MAX || lane < 0 || lane >= static_cast<long>(kLanes)) return nullptr;
    const size_t cls = static_cast<size_t>(lane) * kClasses + (size - 1) / kGranule;
    const size_t bytes = slot_bytes(cls);
    SizeClass &k = g_classes[cls];
    char *p;
    char *ahead_from = nullptr;
    size_t ahead_bytes = 0;
    bool faulted_out = false;
    {
        std::lock_guard<SpinLock> guard(k.lock);
        Slab *s = k.partial;
        if (!s) {
            s = new_slab(cls);
            if (!s) return nullptr;
            push_front(k.partial, s);
        }
        if (s->free) {
            p = static_cast<char *>(s->free);
            RUV_POOL_UNPOISON(p, bytes);
            s->free = *reinterpret_cast<void **>(p);
        } else {
            p = reinterpret_cast<char *>(s) + kHeader + size_t{s->fresh++} * bytes;
            RUV_POOL_UNPOISON(p, bytes);
            const size_t end = static_cast<size_t>(p - reinterpret_cast<char *>(s)) + bytes;
            if (end > s->ahead) [[unlikely]] {
                const size_t ahead = std::min(kSlabBytes, (end + kAheadBytes - 1) / kAheadBytes * kAheadBytes);
                ahead_from = reinterpret_cast<char *>(s) + s->ahead;
                ahead_bytes = ahead - s->ahead;
                s->ahead = static_cast<uint32_t>(ahead);
                faulted_out = s->faulted_out != 0;
            }
        }
        if (++s->used == s->capacity) unlink(k.partial, s);
    }
    // Outside the lock: only a hint, and a system call.
    if (ahead_bytes) {
        char *from = g_warm_from.load(std::memory_order_acquire);
        const bool warm = !faulted_out && from && ahead_from >= from &&
                          ahead_from + ahead_bytes <= g_warm_end.load(std::memory_order_relaxed);
        if (!warm) prefault_pages(ahead_from, ahead_bytes);
    }
    return p;
}

void object_pool_warm(size_t bytes)
{
    std::call_once(g_reserve_once, reserve);
    char *base = g_base.load(std::memory_order_acquire);
    if (!base) return;
    bytes = std::min(bytes, kReserveBytes) / kSlabBytes * kSlabBytes;
    if (bytes == 0 || g_warm_from.load(std::memory_order_acquire)) return;
    // One call for the whole stretch, in place of one for each slab as it is carved;
    // once it is marked, those slabs skip their own calls.
    prefault_pages(base, bytes);
    g_warm_end.store(base + bytes, std::memory_order_relaxed);
    g_warm_from.store(base, std::memory_order_release);
}

long object_pool_owns(const void *p)
{
    const char *base = g_base.load(std::memory_order_relaxed);
    return base && static_cast<const char *>(p) >= base &&
           static_cast<const char *>(p) < g_end.load(std::memory_order_relaxed);
}

void object_pool_release(void *p)
{
    if (!p) return;
    Slab *s = slab_of(p);
    SizeClass &k = g_classes[s->cls];
    const size_t bytes = slot_bytes(s->cls);
    Slab *empty = nullptr;
    {
        std::lock_guard<SpinLock> guard(k.lock);
        const bool was_full = s->used == s->capacity;
        *static_cast<void **>(p) = s->free;
        s->free = p;
        RUV_POOL_POISON(p, bytes);
        if (was_full) push_front(k.partial, s);
        if (--s->used == 0) {
            unlink(k.partial, s);
            empty = s;
        }
    }
    if (empty) give_back(empty);
}

size_t object_pool_bytes(void)
{
    return g_slabs.load(std::memory_order_relaxed) * kSlabBytes;
}

namespace ruv_pool {
constinit std::atomic<const ruvclass *> g_apart[kApartMax] = {};
constinit std::atomic<uint64_t> g_apart_bits{0};
}  // namespace ruv_pool

void object_pool_keep_apart(const ruvclass *c)
{
    if (!c || ruv_pool::kept_apart(c)) return;
    // Freeing tells a kept-apart block by its class: objects the class made before took
    // their blocks elsewhere, and would be freed the wrong way.
    if (object_registry_holds_instance_of(c) != 0) {
        error("object_pool_keep_apart: %s has objects already: not kept apart",
              c->name && c->name->name ? c->name->name : "");
        return;
    }
    for (auto &slot : ruv_pool::g_apart) {
        const ruvclass *none = nullptr;
        if (slot.load(std::memory_order_relaxed) == c) return;
        if (slot.compare_exchange_strong(none, c, std::memory_order_release)) {
            ruv_pool::g_apart_bits.fetch_or(ruv_pool::apart_bit(c), std::memory_order_release);
            return;
        }
    }
}

long object_pool_kept_apart(const ruvclass *c)
{
    return ruv_pool::kept_apart(c);
}

long object_pool_serves_objects(void)
{
    static_assert(ruv_pool::kServesObjects == !RUV_POOL_CHECKED, "one answer for both forms");
    return ruv_pool::kServesObjects;
}
