// The live-object registry inside libruv: the set of every object made by
// object_alloc and not yet freed, which object_isnogood consults before it reads
// anything of an object. The membership test is inline so that the dispatch path
// pays for two loads of small hot tables and one bit test.
//
// Layout: a sparse bitmap keyed by address. Objects come from sysmem_newptr, whose
// blocks are 16-byte aligned, so each 16-byte block of the user address space (47
// bits) has one bit: one table of leaf pointers (one slot per 16 MB, 64 MB of
// address space that costs memory only for the pages of slots in use, a page per
// 8 GB) points at leaves of 2^20 bits. A membership test is then two dependent loads
// and a bit test. Objects made close in time lie close in memory, so adding,
// removing and testing them touch few cache lines, however many objects are live.
// The table is mapped on first use and leaves are made on first use by whichever
// thread needs them (installed with a compare-and-swap); neither is ever freed, so
// a reader never follows a pointer to freed memory; bits are set and cleared with
// atomic or/and, so neither readers nor writers lock. A leaf is mapped pages of its
// own: object_registry_trim gives back those whose every bit is clear (after a large
// document goes), and a reader of such a page reads zeros either way.
//
// A pointer the bitmap cannot hold (not 16-byte aligned, or above the 47-bit user
// space) goes to a small locked side set instead; none is expected, and while the
// side set is empty the test for such a pointer is one relaxed load.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ruv/core.h"

namespace ruv_registry {

constexpr unsigned kBlockShift = 4;  // 16-byte blocks: one bit each
constexpr unsigned kLeafShift = 24;  // a leaf covers 16 MB
constexpr unsigned kAddressBits = 47;
constexpr size_t kLeafSlots = size_t{1} << (kAddressBits - kLeafShift);        // 8,388,608
constexpr size_t kLeafWords = (size_t{1} << (kLeafShift - kBlockShift)) / 64;  // 16384 (128 KB)

constexpr size_t kLeafPageWords = 512;  // the words of a 4 KB page of a leaf
static_assert(kLeafWords / kLeafPageWords <= 32, "a leaf's written pages fit one mask");

struct Leaf {
    std::atomic<uint64_t> words[kLeafWords];
    // The pages of words that ever had a bit set (a bit per kLeafPageWords words): a
    // walk over the live objects reads only those, and leaves the untouched pages of
    // the leaf unmapped.
    std::atomic<uint32_t> written;
};

// The table of leaves (kLeafSlots slots), null until the first object is registered.
extern std::atomic<std::atomic<Leaf *> *> g_leaves;
extern std::atomic<size_t> g_side_count;  // pointers held by the side set
// The count of removals so far: while it stays the same, every object found live
// before is live still, so a caller that ran callbacks between two tests of the same
// object may skip the second. A cache line of its own: every free writes it, while
// the live test reads the table pointer.
struct alignas(64) RemovalCount {
    std::atomic<uint64_t> n{0};
};
extern RemovalCount g_removals;

bool side_contains(uintptr_t p);

// Not 16-byte aligned, or above the user space: one test of the bits that say so.
inline bool outside_bitmap(uintptr_t a)
{
    constexpr uintptr_t kOutside =
        ((uintptr_t{1} << kBlockShift) - 1) | ~((uintptr_t{1} << kAddressBits) - 1);
    return (a & kOutside) != 0;
}

inline bool contains(const void *p)
{
    const auto a = reinterpret_cast<uintptr_t>(p);
    if (outside_bitmap(a)) [[unlikely]]
        return g_side_count.load(std::memory_order_relaxed) != 0 && side_contains(a);
    // The acquire loads pair with the release of the add (and of the table and leaf
    // installs), so once the bit is seen, the object's header written before it is too.
    const std::atomic<Leaf *> *table = g_leaves.load(std::memory_order_acquire);
    if (!table) [[unlikely]]
        return false;
    const Leaf *l = table[a >> kLeafShift].load(std::memory_order_acquire);
    if (!l) return false;
    const uint64_t w = l->words[(a >> (kBlockShift + 6)) & (kLeafWords - 1)].load(std::memory_order_acquire);
    return (w >> ((a >> kBlockShift) & 63)) & 1;
}

}  // namespace ruv_registry

// What object_isnogood answers, negated and inline, for the library's own paths
// that test objects many times per box: a call per test costs as much as the test.
// Registered is tested first, so nothing of x is read unless it is a live object.
inline bool object_live(const void *x)
{
    return x && ruv_registry::contains(x) && object_magic_ok(static_cast<const object *>(x));
}

// The count of objects that left the registry so far (see g_removals).
inline uint64_t object_registry_removals()
{
    return ruv_registry::g_removals.n.load(std::memory_order_relaxed);
}

// Called by object_alloc once the header is written (false: out of memory for the
// registry's own tables, the object is not registered and must not be handed out),
// and by freeing just before the memory goes.
bool object_registry_add(const void *p);
void object_registry_remove(const void *p);
// 1 when a live object of class c is registered, 0 when none is, -1 when the walk had
// no memory to start. It reads every registered object's header: for set-up questions
// asked once per class, never per object.
long object_registry_holds_instance_of(const ruvclass *c);
// The number of live objects of class c, counting up to most (the walk stops there),
// or -1 as above; the same kind of walk, for the same kind of question.
RUV_API long object_registry_count_instances_of(const ruvclass *c, long most);
// Gives back the leaf pages that hold no live object. An object registered while
// this runs is registered again once it is done, so no bit is lost.
RUV_API void object_registry_trim(void);
