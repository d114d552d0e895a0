// Queue elements and the low-priority queue: a singly linked list guarded by one
// plain mutex, served on the main thread a bounded number of elements per pass.
// No callback ever runs while the mutex is held.
#include "ruv/qelem.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "kernel/sched/queue_links.h"
#include "kernel/sched/scheduler_internal.h"
#include "ruv/defer.h"
#include "ruv/eventcontext.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

namespace {

systhread_mutex g_mutex = nullptr;
qelem *g_head = nullptr;
qelem **g_tail = &g_head;  // the last element's link field, or the head pointer
std::atomic<int64_t> g_throttle{QELEM_DEFAULT_THROTTLE};
std::atomic<void *> g_disable{nullptr};
std::atomic<bool> g_inqueue{false};
std::once_flag g_bind_once;

void lock()
{
    systhread_mutex_newlock(&g_mutex, SYSTHREAD_MUTEX_NORMAL);
}

void unlock()
{
    systhread_mutex_unlock(g_mutex);
}

struct QueueLock {
    QueueLock() { lock(); }
    ~QueueLock() { unlock(); }
    QueueLock(const QueueLock &) = delete;
    QueueLock &operator=(const QueueLock &) = delete;
};

// The queued flag changes under the mutex only, but qelem_set reads it without the
// mutex: an element that is set many times between two passes then costs one load.
void set_queued(qelem *q, short on)
{
    std::atomic_ref<short>(q->queued).store(on, std::memory_order_relaxed);
}

bool is_queued(qelem *q)
{
    return std::atomic_ref<short>(q->queued).load(std::memory_order_relaxed) != 0;
}

// Unlinks q (which must be queued); mutex held. Linear: the queue is singly linked.
void unlink_locked(qelem *q)
{
    for (qelem **link = &g_head; *link; link = &(*link)->next) {
        if (*link == q) {
            *link = q->next;
            if (g_tail == &q->next) g_tail = link;
            q->next = nullptr;
            set_queued(q, 0);
            return;
        }
    }
    set_queued(q, 0);  // not found: the flag was stale
}

void append_locked(qelem *q)
{
    q->next = nullptr;
    *g_tail = q;
    g_tail = &q->next;
    set_queued(q, 1);
}

void push_front_locked(qelem *q)
{
    q->next = g_head;
    g_head = q;
    if (g_tail == &g_head) g_tail = &q->next;
    set_queued(q, 1);
}

qelem *pop_head_locked()
{
    qelem *q = g_head;
    if (!q) return nullptr;
    g_head = q->next;
    if (!g_head) g_tail = &g_head;
    q->next = nullptr;
    set_queued(q, 0);
    return q;
}

}  // namespace

// ---- elements -------------------------------------------------------------------

qelem *qelem_new(void *owner, method fn)
{
    std::call_once(g_bind_once,
                   [] { gensym("qelem_setowner")->thing = reinterpret_cast<void *>(&qelem_setowner); });
    if (!fn) return nullptr;
    auto *q = static_cast<qelem *>(sysmem_newptrclear((long)sizeof(qelem)));
    if (!q) return nullptr;
    q->owner = owner;
    q->fn = fn;
    return q;
}

void qelem_set(qelem *q)
{
    if (!q) return;
    // Queued already: its run is still to come. The fence pairs with the one the pass
    // makes between taking an element out and running it: either this load sees the
    // element out of the queue (and queues it again below), or that run sees every
    // write made before this call.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (is_queued(q)) return;
    bool was_empty;
    {
        QueueLock guard;
        was_empty = g_head == nullptr;
        if (!q->queued) append_locked(q);
    }
    if (was_empty) ruvapplication_triggerscheddequeue();
}

void qelem_front(qelem *q)
{
    if (!q) return;
    bool was_empty;
    {
        QueueLock guard;
        was_empty = g_head == nullptr;
        if (q->queued) unlink_locked(q);
        push_front_locked(q);
    }
    if (was_empty) ruvapplication_triggerscheddequeue();
}

void qelem_unset(qelem *q)
{
    if (!q) return;
    QueueLock guard;
    if (q->queued) unlink_locked(q);
}

void qelem_free(qelem *q)
{
    if (!q) return;
    qelem_unset(q);
    // A plain record of a nameless class without a free function.
    freeraw(q, nullptr);
}

void qelem_setowner(qelem *q, object *owner)
{
    if (!q) return;
    {
        QueueLock guard;
        q->purgeowner = owner;
    }
    if (owner && !object_isnogood(owner)) object_obex_needsqueuepurge_set(owner, 1);
}

void qelem_idleset(qelem *q)
{
    qelem_set(q);
}

void qelem_idlefront(qelem *q)
{
    qelem_front(q);
}

void qelem_idleunset(qelem *q)
{
    qelem_unset(q);
}

void qelem_idlefree(qelem *q)
{
    qelem_free(q);
}

void qelem_critical_enter(void)
{
    lock();
}

void qelem_critical_exit(void)
{
    unlock();
}

short qelem_isset(qelem *q)
{
    if (!q) return 0;
    QueueLock guard;
    return q->queued ? 1 : 0;
}

// ---- the pass -------------------------------------------------------------------

void sched_dequeue(void)
{
    if (g_disable.load(std::memory_order_acquire)) {
        ruvapplication_triggerscheddequeue();
        return;
    }
    const int64_t throttle = g_throttle.load(std::memory_order_relaxed);
    // The stop key is read here once the key-state services exist; until then
    // (and always without a display) it is never down.

    // A pass may run inside a nested dispatch loop started by an outer pass's callback.
    struct InQueue {
        bool outer = g_inqueue.exchange(true, std::memory_order_relaxed);
        ~InQueue() { g_inqueue.store(outer, std::memory_order_relaxed); }
    } inqueue;
    sched_evnum_incr();

    // Only the elements waiting now run in this pass (up to the throttle): an element
    // that sets itself again goes behind the others and waits for the next pass.
    int64_t budget = 0;
    lock();
    for (qelem *q = g_head; q && budget < throttle; q = q->next) ++budget;
    int64_t ran = 0;
    while (g_head) {
        if (ran >= budget) {
            unlock();
            ruvapplication_triggerscheddequeue();
            return;
        }
        qelem *q = pop_head_locked();
        void *owner = q->owner;
        method fn = q->fn;
        unlock();
        // Pairs with the fence of qelem_set's unlocked test (see there).
        std::atomic_thread_fence(std::memory_order_seq_cst);
        ++ran;
        {
            EventContextScope context(EVENTCONTEXT_CLASS_QUEUE, EVENTCONTEXT_VARIANT_NONE, nullptr,
                                      static_cast<object *>(owner));
            reinterpret_cast<void (*)(void *)>(fn)(owner);
        }
        lock();
    }
    unlock();
}

bool queue_haswaiting()
{
    QueueLock guard;
    return g_head != nullptr;
}

long sched_idledequeue(void)
{
    const int64_t throttle = g_throttle.load(std::memory_order_relaxed);
    int64_t n = 0;
    QueueLock guard;
    for (qelem *q = g_head; q && n < throttle; q = q->next) ++n;
    return n < 10 ? 1 : 0;
}

short sched_isinqueue(void)
{
    return (systhread_ismainthread() && g_inqueue.load(std::memory_order_relaxed)) ? 1 : 0;
}

int64_t sched_setqueuethrottle(int64_t n, int64_t *old)
{
    int64_t previous = g_throttle.load(std::memory_order_relaxed);
    if (old) *old = previous;
    if (n != -1) g_throttle.store(n, std::memory_order_relaxed);
    return previous;
}

void *sched_disablequeue(void *value)
{
    return g_disable.exchange(value, std::memory_order_acq_rel);
}

void sched_printqueue(void)
{
    std::vector<qelem *> queued;
    {
        QueueLock guard;
        for (qelem *q = g_head; q; q = q->next) queued.push_back(q);
    }
    long number = 0;
    for (qelem *q : queued)
        post("%ld: %lx", ++number, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(q)));
}

long sched_queuecount(void)
{
    long n = 0;
    QueueLock guard;
    for (qelem *q = g_head; q; q = q->next) ++n;
    return n;
}

// ---- purging ----------------------------------------------------------------------

void sched_purgeqelems(object *obj)
{
    if (!obj) return;
    std::vector<void *> owners;
    {
        QueueLock guard;
        for (qelem **link = &g_head; *link;) {
            qelem *q = *link;
            if (q->purgeowner != obj) {
                link = &q->next;
                continue;
            }
            *link = q->next;
            if (g_tail == &q->next) g_tail = link;
            q->next = nullptr;
            set_queued(q, 0);
            owners.push_back(q->owner);
        }
    }
    // Outside the mutex: freeing a record frees its element, which takes the mutex.
    for (void *owner : owners) queue_record_purge(owner);
    defer_purge_redrawcalls(obj);
}

// ---- start-up --------------------------------------------------------------------

void defer_init(void)
{
    QueueLock guard;
    g_head = nullptr;
    g_tail = &g_head;
}
