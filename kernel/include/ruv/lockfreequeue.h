// The lock-free queue: a bounded first-in, first-out channel of fixed-size
// elements between one producer thread and one consumer thread, with no lock,
// no allocation and no system call after it is made.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// The queue record. Each counter advances by 2 per element: an even value means
// its side is idle, an odd value that it is copying an element. The slot of a
// counter value c is (c / 2) mod capacity; the queue holds (write - read) / 2
// elements. Only the queue's own functions touch the counters.
typedef struct _lockfreequeue {
    uint32_t write;    // producer's counter
    uint32_t read;     // consumer's counter
    int64_t capacity;  // elements, a power of two
    int64_t twicecapacity;
    int64_t elementsize;  // bytes, a power of two
    char *buffer;         // capacity * elementsize bytes, zeroed at creation
} lockfreequeue;

// Results of push and pop.
enum {
    LOCKFREEQUEUE_OK = 0,
    LOCKFREEQUEUE_FULL = 1,  // push: full; pop: empty
    LOCKFREEQUEUE_BUSY = 2   // the other side is in the middle of the one element that decides: try later
};
#define LOCKFREEQUEUE_EMPTY LOCKFREEQUEUE_FULL

// A capacity below 2 becomes 32, an element size of 0 or less becomes 8; both are
// rounded up to a power of two. Null when memory runs out or the sizes are absurd.
RUV_API lockfreequeue *lockfreequeue_new(long capacity, long elementsize);
// Copies one element (elementsize bytes) in: 0, 1 full, 2 full while the consumer
// is copying out (try later). Producer thread only.
RUV_API long lockfreequeue_push(lockfreequeue *q, const void *element);
// Copies the oldest element out: 0, 1 empty, 2 the only element is still being
// written (try later). Consumer thread only.
RUV_API long lockfreequeue_pop(lockfreequeue *q, void *element);
// Elements held now (a snapshot; exact only when neither side is working).
RUV_API long lockfreequeue_count(lockfreequeue *q);
RUV_API void lockfreequeue_free(lockfreequeue *q);

RUV_END_C

#ifdef __cplusplus
static_assert(offsetof(lockfreequeue, read) == 4 && offsetof(lockfreequeue, capacity) == 8 &&
                  offsetof(lockfreequeue, elementsize) == 24 && offsetof(lockfreequeue, buffer) == 32,
              "lockfreequeue layout");
#endif
