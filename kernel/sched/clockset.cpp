// Clock sets: a clock list like a scheduler's, kept and fired by an object on its own
// time base. The clocks stay linked through their own list links, so every clock call
// that takes a clock off its list (unset, free, setting it elsewhere) also takes it off
// the set. Changes lock the clock's own scheduler, as clock_unset does.
#include "ruv/clockset.h"

#include <cmath>

#include "kernel/sched/scheduler_internal.h"
#include "ruv/sysmem.h"

struct _clockset {
    clocklist list;
};

clockset *clockset_new(void)
{
    auto *set = static_cast<clockset *>(sysmem_newptrclear(sizeof(clockset)));
    if (set) clocklist_init(&set->list);
    return set;
}

void clockset_free(clockset *set)
{
    if (!set) return;
    while (ruv_clock *c = clocklist_first(&set->list)) {
        scheduler *e = clock_lock_effective(c);
        if (c->list == &set->list) clocklist_remove(&set->list, c);
        systhread_mutex_unlock(e->mutex);
    }
    sysmem_freeptr(set);
}

long clockset_insert(clockset *set, ruv_clock *c, double due)
{
    if (!set || !c || !std::isfinite(due)) return -1;
    scheduler *e = clock_lock_effective(c);
    clock_unlink(c);
    c->due = c->nominal = due;
    clocklist_insert(&set->list, c);
    systhread_mutex_unlock(e->mutex);
    if (c->mainthread) qelem_unset(c->mainthread);
    return 0;
}

ruv_clock *clockset_popdue(clockset *set, double time)
{
    if (!set) return nullptr;
    for (;;) {
        ruv_clock *c = clocklist_first(&set->list);
        if (!c || c->due > time) return nullptr;
        scheduler *e = clock_lock_effective(c);
        // Another thread may have unset it while we waited for its lock.
        const bool ours = clocklist_first(&set->list) == c;
        if (ours) clocklist_pop(&set->list);
        systhread_mutex_unlock(e->mutex);
        if (ours) return c;
    }
}

long clockset_count(clockset *set)
{
    return set ? set->list.count : 0;
}

void clockset_shift(clockset *set, double delta)
{
    if (!set || !std::isfinite(delta)) return;
    // The same delta for every clock keeps the order, so the links stay as they are.
    for (ruv_clock *c = clocklist_first(&set->list); c; c = c->links.next[0]) {
        c->due += delta;
        c->nominal += delta;
    }
}

void clockset_foreach(clockset *set, clockset_visit_fn visit, void *data)
{
    if (!set || !visit) return;
    long i = 0;
    for (ruv_clock *c = clocklist_first(&set->list); c; c = c->links.next[0])
        visit(data, i++, c->due, c->fn, c->owner);
}

void clock_run(ruv_clock *c)
{
    if (c) clock_execute(c);
}
