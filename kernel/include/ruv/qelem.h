// Queue elements and the low-priority queue: coalescing requests, from any thread,
// to call a function once on the main thread; the main thread's bounded pass over
// the queue, its throttle and disable switch, and the purge of a freed owner's
// pending elements.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// A queue element: not a kernel object (no validity magic). Setting an element
// that is already queued does nothing, so a burst of requests costs one call.
typedef struct _qelem {
    struct _qelem *next;  // first field: the queue's head pointer stands in for an element
    void *owner;          // passed to the callback
    method fn;            // called as fn(owner) on the main thread
    short queued;         // 1 while in the queue
    object *purgeowner;   // freeing this object removes the element from the queue
} qelem;

// Default number of elements one pass of the low-priority queue runs.
#define QELEM_DEFAULT_THROTTLE 100

// A new unqueued element (null when fn is null or memory runs out). The first call
// binds qelem_setowner to the symbol "qelem_setowner".
RUV_API qelem *qelem_new(void *owner, method fn);
// Queues the element at the tail unless it is queued; wakes the main thread when
// the queue was empty. Any thread.
RUV_API void qelem_set(qelem *q);
// Queues the element at the head (moving it there when already queued).
RUV_API void qelem_front(qelem *q);
// Takes the element out of the queue when it is queued.
RUV_API void qelem_unset(qelem *q);
// Unsets and frees the element.
RUV_API void qelem_free(qelem *q);
// Sets the purge owner; a non-null owner is marked as needing a queue purge.
RUV_API void qelem_setowner(qelem *q, object *owner);
// The idle forms act on the low-priority queue too.
RUV_API void qelem_idleset(qelem *q);
RUV_API void qelem_idlefront(qelem *q);
RUV_API void qelem_idleunset(qelem *q);
RUV_API void qelem_idlefree(qelem *q);
// The queue mutex (made on first use). No callback may run while it is held.
RUV_API void qelem_critical_enter(void);
RUV_API void qelem_critical_exit(void);
// True while the element is queued.
RUV_API short qelem_isset(qelem *q);

// One pass of the low-priority queue (main thread): runs the elements queued when
// the pass began, at most the throttle's number, each inside a "queue" event
// context whose source is the element's owner. Elements left over get a pass of
// their own, which is requested.
RUV_API void sched_dequeue(void);
// The idle list is never filled; answers 1 when fewer than 10 elements wait in the
// low-priority queue, else 0.
RUV_API long sched_idledequeue(void);
// Removes every queued element whose purge owner is obj (deferred-call records among
// them are freed without being called). The object layer calls it when it frees an
// object marked as needing a queue purge; also purges obj's spawned tasks.
RUV_API void sched_purgeqelems(object *obj);
// True on the main thread while a pass of the low-priority queue runs.
RUV_API short sched_isinqueue(void);
// Queue throttle: stores the old value in *old (when old is given), sets n unless it
// is -1, answers the old value. A throttle of 0 or less runs nothing per pass.
RUV_API int64_t sched_setqueuethrottle(int64_t n, int64_t *old);
// While the value is non-null the low-priority queue is not run (passes only ask
// for another pass). Answers the previous value.
RUV_API void *sched_disablequeue(void *value);
// Posts "%ld: %lx" (number from 1, element address) per queued element.
RUV_API void sched_printqueue(void);
// Elements in the low-priority queue now.
RUV_API long sched_queuecount(void);

RUV_END_C

#ifdef __cplusplus
static_assert(offsetof(qelem, owner) == 8 && offsetof(qelem, fn) == 16 && offsetof(qelem, queued) == 24 &&
                  offsetof(qelem, purgeowner) == 32,
              "qelem layout");
#endif
