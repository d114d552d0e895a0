// The lock-free queue: one producer and one consumer share a ring of fixed-size
// slots through two counters that each side changes only by atomic additions.
#include "ruv/lockfreequeue.h"

#include <cstring>

#include "ruv/sysmem.h"

namespace {

// Largest capacity and element size: the counters advance by 2 per element and wrap
// at 2^32, so a capacity up to 2^30 keeps every slot reachable without ambiguity.
constexpr int64_t kMaxCapacity = int64_t(1) << 30;
constexpr int64_t kMaxElementSize = int64_t(1) << 20;

int64_t round_up_pow2(int64_t n)
{
    int64_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

uint32_t load(const uint32_t *counter)
{
    return __atomic_load_n(counter, __ATOMIC_ACQUIRE);
}

uint32_t bump(uint32_t *counter)
{
    return __atomic_fetch_add(counter, 1u, __ATOMIC_SEQ_CST);
}

char *slot_of(lockfreequeue *q, uint32_t counter)
{
    uint64_t index = (uint64_t)(counter >> 1) & (uint64_t)(q->capacity - 1);
    return q->buffer + index * (uint64_t)q->elementsize;
}

}  // namespace

lockfreequeue *lockfreequeue_new(long capacity, long elementsize)
{
    int64_t cap = capacity < 2 ? 32 : capacity;
    int64_t size = elementsize <= 0 ? 8 : elementsize;
    if (cap > kMaxCapacity || size > kMaxElementSize) return nullptr;
    cap = round_up_pow2(cap);
    size = round_up_pow2(size);

    auto *q = static_cast<lockfreequeue *>(sysmem_newptrclear((long)sizeof(lockfreequeue)));
    if (!q) return nullptr;
    q->buffer = static_cast<char *>(sysmem_newptrclear((long)(cap * size)));
    if (!q->buffer) {
        sysmem_freeptr(q);
        return nullptr;
    }
    q->capacity = cap;
    q->twicecapacity = cap * 2;
    q->elementsize = size;
    return q;
}

long lockfreequeue_push(lockfreequeue *q, const void *element)
{
    if (!q || !element) return LOCKFREEQUEUE_FULL;
    uint32_t w = load(&q->write);
    uint32_t r = load(&q->read);
    // The difference is taken in 32 bits, so it stays right when the counters wrap.
    int64_t d = (int64_t)(uint32_t)(w - r);
    if (d == q->twicecapacity) return LOCKFREEQUEUE_FULL;
    if (d == q->twicecapacity - 1) return LOCKFREEQUEUE_BUSY;
    uint32_t old = bump(&q->write);
    std::memcpy(slot_of(q, old), element, (size_t)q->elementsize);
    bump(&q->write);
    return LOCKFREEQUEUE_OK;
}

long lockfreequeue_pop(lockfreequeue *q, void *element)
{
    if (!q || !element) return LOCKFREEQUEUE_EMPTY;
    uint32_t w = load(&q->write);
    uint32_t r = load(&q->read);
    if (w == r) return LOCKFREEQUEUE_EMPTY;
    if ((uint32_t)(w - r) == 1) return LOCKFREEQUEUE_BUSY;
    uint32_t old = bump(&q->read);
    std::memcpy(element, slot_of(q, old), (size_t)q->elementsize);
    bump(&q->read);
    return LOCKFREEQUEUE_OK;
}

long lockfreequeue_count(lockfreequeue *q)
{
    if (!q) return 0;
    uint32_t w = load(&q->write);
    uint32_t r = load(&q->read);
    return (long)((uint32_t)(w - r) / 2);
}

void lockfreequeue_free(lockfreequeue *q)
{
    if (!q) return;
    sysmem_freeptr(q->buffer);
    sysmem_freeptr(q);
}
