// Spawned tasks: a function run on the main thread again and again, each run
// answering the delay to the next; a clock carries the delay and a queue element
// the run. A freed receiver's task is removed with its pending clock or element.
#include <cstdint>

#include "kernel/sched/queue_links.h"
#include "ruv/defer.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/sysmem.h"

namespace {

struct SpawnRecord {
    messlist *mlist;
    long magic;
    void *receiver;
    symbol *selector;
    method task;
    method freefn;
    short argc;
    atom *argv;
    qelem *element;
    short front;
    short killed;
    int64_t lastdelay;
    ruv_clock *clock;
};

void spawn_record_free(SpawnRecord *r)
{
    qelem_free(r->element);
    r->element = nullptr;
    if (r->clock) clock_free(r->clock);
    r->clock = nullptr;
    if (r->freefn) reinterpret_cast<spawn_freefn>(r->freefn)(r, r->selector, r->argc, r->argv);
    if (r->argv) sysmem_freeptr(r->argv);
    r->argv = nullptr;
}

ruvclass *spawn_class()
{
    static ruvclass *c = queue_recordclass(reinterpret_cast<method>(spawn_record_free), sizeof(SpawnRecord));
    return c;
}

void queue_again(SpawnRecord *r)
{
    if (r->front)
        qelem_front(r->element);
    else
        qelem_set(r->element);
}

void spawn_run(SpawnRecord *r)
{
    bool receiver_ok = !r->receiver || !object_isnogood(r->receiver);
    if (r->killed || !receiver_ok || !r->task) {
        object_free(r);
        return;
    }
    int64_t delay = reinterpret_cast<spawn_taskfn>(r->task)(r->receiver, r->selector, r->argc, r->argv);
    // The task may have killed itself or freed its receiver while it ran.
    if (delay < 0 || r->killed || (r->receiver && object_isnogood(r->receiver))) {
        object_free(r);
    } else if (delay > 0) {
        r->lastdelay = delay;
        clock_delay(r->clock, (long)delay);
    } else {
        queue_again(r);
    }
}

void spawn_clockfired(SpawnRecord *r)
{
    queue_again(r);
}

}  // namespace

bool spawn_record_purge(void *owner)
{
    if (!queue_isrecord(owner, spawn_class())) return false;
    object_free(owner);
    return true;
}

void *spawn_new(void *receiver, method task, method freefn, symbol *selector, long argc, atom *argv,
                long front)
{
    ruvclass *c = spawn_class();
    if (!c) return nullptr;
    short count = 0;
    atom *copy = nullptr;
    if (!queue_copyatoms("spawn_new", argc, argv, &count, &copy)) return nullptr;
    auto *r = static_cast<SpawnRecord *>(object_alloc(c));
    if (!r) {
        if (copy) sysmem_freeptr(copy);
        return nullptr;
    }
    r->receiver = receiver;
    r->selector = selector;
    r->task = task;
    r->freefn = freefn;
    r->argc = count;
    r->argv = copy;
    r->front = front ? 1 : 0;
    r->element = qelem_new(r, reinterpret_cast<method>(spawn_run));
    r->clock = clock_new_withscheduler(r, reinterpret_cast<method>(spawn_clockfired),
                                       scheduler_fromobject(receiver));
    if (!r->element || !r->clock) {
        r->freefn = nullptr;  // nothing of the task ran: its free function is not owed
        object_free(r);
        return nullptr;
    }
    // The receiver's freeing removes the task wherever it waits: in the queue or on its clock.
    if (receiver && !object_isnogood(receiver)) {
        qelem_setowner(r->element, static_cast<object *>(receiver));
        clock_setowner(r->clock, receiver);
        object_obex_needsschedpurge_set(receiver, 1);
    }
    queue_again(r);
    return r;
}

void spawn_kill(void *record)
{
    if (!record) return;
    if (!queue_isrecord(record, spawn_class())) {
        error("spawn_kill: %p is not a spawned task", record);
        return;
    }
    static_cast<SpawnRecord *>(record)->killed = 1;
}
