// Memory for small objects: slabs of one size class each (16-byte steps up to 512
// bytes), cut from one reserved stretch of address space. Records made by the
// hundred thousand (boxes, their objects and extension stores, inlets, outlets,
// cords, connections) then cost their size rounded to 16 bytes, with no allocator
// header, and they do not sit among the short-lived blocks of a document being read,
// whose pages can go back to the system once it is freed. A slab whose last block is
// freed gives its pages back (the last 8 emptied, 512 KB, are kept warm against churn).
//
// object_alloc takes its memory here except in address-checked builds, where each
// object keeps a block of its own so that the checker and the leak checker see every
// misuse (the pool itself works there too, and its slots are poisoned while free),
// and except for the few classes kept apart: the kernel's containers that a document
// being read makes by the hundred thousand and frees again, which would otherwise
// leave slabs of the records that stay half empty.
#pragma once

#include <cstddef>

#include "ruv/core.h"

// Address-checked builds: GCC says so with __SANITIZE_ADDRESS__, clang only through
// __has_feature (the fuzz targets are built with clang).
#if defined(__SANITIZE_ADDRESS__)
#define RUV_ADDRESS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUV_ADDRESS_CHECKED 1
#endif
#endif
#ifndef RUV_ADDRESS_CHECKED
#define RUV_ADDRESS_CHECKED 0
#endif

RUV_BEGIN_C

// Largest block the pool serves.
#define OBJECT_POOL_MAX 512
// Lanes of slabs: 0 shared by every block of a size, the others each kept for the
// blocks asked of it.
#define OBJECT_POOL_LANES 4

// A 16-byte aligned block of at least size bytes, not zeroed; null when size is 0
// or above OBJECT_POOL_MAX, or the pool's space cannot be had (the caller then
// takes memory elsewhere). Safe from any thread.
RUV_API void *object_pool_allocate(size_t size);
// The same from the slabs of a lane (from 0 to OBJECT_POOL_LANES - 1; null for
// another): records of a kind made beside one another in great numbers stay out of
// the slabs of other classes of their size, which then lie closer together (an
// object's records sit among other objects' records, not between objects).
RUV_API void *object_pool_allocate_lane(size_t size, long lane);
// True when p is a block of the pool (given out or free).
RUV_API long object_pool_owns(const void *p);
// Gives back a block of object_pool_allocate.
RUV_API void object_pool_release(void *p);
// Bytes of the slabs the pool holds now, free slots included: what it costs.
RUV_API size_t object_pool_bytes(void);
// True when object_alloc takes its memory from the pool in this build.
RUV_API long object_pool_serves_objects(void);
// Instances of c take blocks of their own (at most 8 classes; set up when the class is
// made, before its first instance: their blocks are told from others by their class).
// A class that has live objects already is refused with a console error.
RUV_API void object_pool_keep_apart(const struct ruvclass *c);
RUV_API long object_pool_kept_apart(const struct ruvclass *c);
// Makes the first `bytes` of the stretch resident, where the slabs carved first lie
// (what the pages hold does not change, so any thread may call it at any time): at the
// program's start, so that the start-up's slabs find their pages made resident already.
RUV_API void object_pool_warm(size_t bytes);

RUV_END_C

#ifdef __cplusplus
#include <atomic>
#include <cstdint>

// The answers of object_pool_serves_objects and object_pool_kept_apart, inline for
// object_alloc, which asks both for every object it makes.
namespace ruv_pool {

#if RUV_ADDRESS_CHECKED
constexpr bool kServesObjects = false;
#else
constexpr bool kServesObjects = true;
#endif

constexpr int kApartMax = 8;
// The classes kept apart, filled from the front and never emptied.
extern std::atomic<const ruvclass *> g_apart[kApartMax];
// One bit for each class kept apart, at a place taken from its address, set once the
// class is in the list: most classes find their bit clear and need not read the list.
extern std::atomic<uint64_t> g_apart_bits;

inline uint64_t apart_bit(const ruvclass *c)
{
    return uint64_t{1} << ((reinterpret_cast<uintptr_t>(c) >> 4) & 63);
}

inline bool kept_apart(const ruvclass *c)
{
    if (!(g_apart_bits.load(std::memory_order_acquire) & apart_bit(c))) return false;
    for (const auto &slot : g_apart) {
        const ruvclass *k = slot.load(std::memory_order_acquire);
        if (!k) return false;
        if (k == c) return true;
    }
    return false;
}

}  // namespace ruv_pool
#endif
