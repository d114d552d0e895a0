// Scheduled calls (a receiver's function with a copy of the atoms, run by the
// receiver's scheduler at a logical time, or handed to defer then) and the schedule
// queue (single values from one real-time thread to the global scheduler through a
// lock-free queue: no lock and no allocation on the producer's side).
#include <algorithm>
#include <cmath>

#include "kernel/sched/queue_links.h"
#include "ruv/defer.h"
#include "ruv/lockfreequeue.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/sysmem.h"

namespace {

// One pending call. The record owns its atoms and its clock, and it lives until schedule_fire has
// run it or schedule_purgerecord drops it.
struct ScheduleRecord {
    messlist *mlist;
    long magic;
    void *receiver;
    symbol *selector;
    method fn;
    short argc;
    atom *argv;
    ruv_clock *clock;
    char handtodefer;
};

void schedule_record_free(ScheduleRecord *r)
{
    if (r->argv) sysmem_freeptr(r->argv);
    r->argv = nullptr;
    if (r->clock) clock_free(r->clock);
    r->clock = nullptr;
}

// The class is made on first use, and the static initialiser runs once even when several threads
// arrive together.
ruvclass *schedule_class()
{
    static ruvclass *c =
        queue_recordclass(reinterpret_cast<method>(schedule_record_free), sizeof(ScheduleRecord));
    return c;
}

void schedule_fire(ScheduleRecord *r)
{
    // The receiver is looked at again here because it may have gone bad while the call waited. A
    // null receiver is allowed, and the function then runs with null.
    if (r->fn && (!r->receiver || !object_isnogood(r->receiver))) {
        if (r->handtodefer)
            defer(r->receiver, r->fn, r->selector, r->argc, r->argv);
        else
            reinterpret_cast<defer_fn>(r->fn)(r->receiver, r->selector, r->argc, r->argv);
    }
    // The record goes last, since the call above still reads its atoms. A skipped call is freed
    // here as well.
    object_free(r);
}

enum class When { at, after };

ruv_err schedule_call(const char *caller, void *receiver, method fn, When kind, double t, symbol *selector,
                      long argc, atom *argv, bool handtodefer)
{
    // NaN compares false with everything, so std::max below would turn an absolute NaN time into a
    // delay of 0 and run the call at once.
    if (std::isnan(t)) {
        error("%s: the time is not a number", caller);
        return RUV_ERR_GENERIC;
    }
    ruvclass *c = schedule_class();
    if (!c) return RUV_ERR_GENERIC;
    bool nomemory = false;
    auto *r = queue_callrecord<ScheduleRecord>(caller, c, receiver, fn, selector, argc, argv, &nomemory);
    if (!r) return nomemory ? RUV_ERR_OUT_OF_MEMORY : RUV_ERR_GENERIC;
    r->handtodefer = handtodefer ? 1 : 0;
    r->clock =
        clock_new_withscheduler(r, reinterpret_cast<method>(schedule_fire), scheduler_fromobject(receiver));
    // The record's free function tests each member, so a record without a clock can be freed
    // whole.
    if (!r->clock) {
        object_free(r);
        return RUV_ERR_GENERIC;
    }
    // The receiver is tied to the clock before the clock is set, so a pending call can already be
    // found through its receiver.
    if (receiver && !object_isnogood(receiver)) {
        object_obex_needsschedpurge_set(receiver, 1);
        clock_setowner(r->clock, receiver);
    }
    double delay = t;
    // An absolute time becomes a delay from the current logical time: with now at 1200, a time of
    // 1500 gives 300, while 1000 gives -200, which is raised to 0.
    if (kind == When::at) {
        double now = 0;
        clock_getftime(&now);
        delay = std::max(0.0, t - now);
    }
    // Setting the clock comes last: from here the call may fire on another thread and free r, so r
    // must not be touched afterwards.
    clock_fdelay(r->clock, delay);
    return RUV_ERR_NONE;
}

}  // namespace

ruv_err schedule(void *receiver, method fn, long when, symbol *selector, long argc, atom *argv)
{
    return schedule_call("schedule", receiver, fn, When::at, (double)when, selector, argc, argv, false);
}

ruv_err schedulef(void *receiver, method fn, double when, symbol *selector, long argc, atom *argv)
{
    return schedule_call("schedulef", receiver, fn, When::at, when, selector, argc, argv, false);
}

// A negative delay counts as 0, so -5 runs as soon as the scheduler gets to it.
ruv_err schedule_delay(void *receiver, method fn, long delay, symbol *selector, long argc, atom *argv)
{
    return schedule_call("schedule_delay", receiver, fn, When::after, (double)std::max(0L, delay), selector,
                         argc, argv, false);
}

ruv_err schedule_fdelay(void *receiver, method fn, double delay, symbol *selector, long argc, atom *argv)
{
    return schedule_call("schedule_fdelay", receiver, fn, When::after, delay, selector, argc, argv, false);
}

ruv_err schedule_defer(void *receiver, method fn, long delay, symbol *selector, long argc, atom *argv)
{
    return schedule_call("schedule_defer", receiver, fn, When::after, (double)std::max(0L, delay), selector,
                         argc, argv, true);
}

ruv_err schedule_fdefer(void *receiver, method fn, double delay, symbol *selector, long argc, atom *argv)
{
    return schedule_call("schedule_fdefer", receiver, fn, When::after, delay, selector, argc, argv, true);
}

// Dropping a record discards its call without running it. The result is 0 when the owner is
// neither a record of this kind nor one that spawn_record_purge takes.
long schedule_purgerecord(void *owner)
{
    if (queue_isrecord(owner, schedule_class())) {
        object_free(owner);
        return 1;
    }
    return spawn_record_purge(owner) ? 1 : 0;
}

// ---- the schedule queue -----------------------------------------------------------

struct _schedulequeue {
    messlist *mlist;
    long magic;
    void *owner;
    lockfreequeue *queue;
    ruv_clock *clock;
    method fn;
};

namespace {

// One firing: at most one queue's worth, so that a producer that never stops cannot
// hold the scheduler. An entry is taken only when it is run.
void schedulequeue_run(schedulequeue *q)
{
    // Values left when the count runs out were pushed during this run, and their own pushes set
    // the clock again for another firing.
    for (int i = 0; i < SCHEDULE_QUEUE_SIZE; ++i) {
        void *value = nullptr;
        if (lockfreequeue_pop(q->queue, &value) != LOCKFREEQUEUE_OK) break;
        reinterpret_cast<schedulequeue_fn>(q->fn)(q->owner, value);
    }
}

void schedulequeue_free(schedulequeue *q)
{
    // The clock goes first so that it starts no further run. Values still queued are then handed
    // to the function on the freeing thread, so the owner must still be usable at this point.
    if (q->clock) clock_free(q->clock);
    q->clock = nullptr;
    if (q->queue) {
        schedulequeue_run(q);
        lockfreequeue_free(q->queue);
    }
    q->queue = nullptr;
}

ruvclass *schedulequeue_class()
{
    static ruvclass *c =
        queue_recordclass(reinterpret_cast<method>(schedulequeue_free), sizeof(schedulequeue));
    return c;
}

}  // namespace

schedulequeue *schedule_queue_new(void *owner, method fn)
{
    if (!fn) {
        error("schedule_queue_new: no function");
        return nullptr;
    }
    ruvclass *c = schedulequeue_class();
    if (!c) return nullptr;
    auto *q = static_cast<schedulequeue *>(object_alloc(c));
    if (!q) return nullptr;
    q->owner = owner;
    q->fn = fn;
    q->queue = lockfreequeue_new(SCHEDULE_QUEUE_SIZE, sizeof(void *));
    // The queue object has no scheduler of its own: its clock runs on the global one.
    q->clock = clock_new_withscheduler(q, reinterpret_cast<method>(schedulequeue_run), scheduler_getglobal());
    if (!q->queue || !q->clock) {
        object_free(q);
        return nullptr;
    }
    return q;
}

ruv_err schedule_queue(schedulequeue *queue, void *value)
{
    if (!queue || !queue->queue) return RUV_ERR_GENERIC;
    // A full queue refuses the value and the caller gets an error; nothing waits for room.
    if (lockfreequeue_push(queue->queue, &value) != LOCKFREEQUEUE_OK) return RUV_ERR_GENERIC;
    // The clock is set only after the push. In the other order a firing could find the queue empty
    // and leave the value waiting for the next push.
    clock_fdelay(queue->clock, 0.0);
    return RUV_ERR_NONE;
}

void schedule_queue_free(schedulequeue *queue)
{
    if (queue && queue_isrecord(queue, schedulequeue_class())) object_free(queue);
}
