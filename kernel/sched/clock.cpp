// Clocks: timed callbacks bound to an owner and a scheduler. Making and freeing
// them, setting them at a logical time or after a delay (each set enters the
// effective scheduler's list in due-time order under its clock mutex), unsetting,
// running them in a scheduler event context or on the main thread, purge owners,
// and reading the current logical time.
#include <atomic>
#include <cmath>

#include "kernel/sched/scheduler_internal.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/eventcontext.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/systimer.h"

namespace {

ruvclass *g_clock_class = nullptr;

void clock_dofree(ruv_clock *c);

void clock_doexecute(ruv_clock *c)
{
    // Runs from the low-priority queue, whose context names the clock as its source;
    // the clock's owner is where the event comes from.
    if (eventcontext *ctx = eventcontext_get())
        if (ctx->source == reinterpret_cast<object *>(c)) ctx->source = static_cast<object *>(c->owner);
    if (c->fn) reinterpret_cast<clock_fn>(c->fn)(c->owner);
}

void clock_dofree(ruv_clock *c)
{
    if (!c) return;
    clock_unset(c);
    sched_members_lock();
    sched_member_remove(c);
    sched_owned_remove(c);
    sched_members_unlock();
    if (c->mainthread) {
        qelem_free(c->mainthread);
        c->mainthread = nullptr;
    }
}

bool refuse_nan(const char *who, double a, double b)
{
    if (!std::isnan(a) && !std::isnan(b)) return false;
    error("%s: time is not a number", who);
    return true;
}

}  // namespace

void clock_initclass()
{
    if (g_clock_class) return;
    g_clock_class =
        class_new("clock", nullptr, reinterpret_cast<method>(clock_dofree), sizeof(_clock), nullptr, 0);
    if (g_clock_class) class_register(gensym("nobox"), g_clock_class);
}

void clock_bind_setowner()
{
    gensym("clock_setowner")->thing = reinterpret_cast<void *>(clock_setowner);
}

// ---- list handling (callers hold the clock mutex) -------------------------------

scheduler *clock_lock_effective(ruv_clock *c)
{
    for (;;) {
        scheduler *e = sched_effective(ld(c->sched));
        systhread_mutex_lock(e->mutex);
        if (sched_effective(ld(c->sched)) == e) return e;
        systhread_mutex_unlock(e->mutex);
    }
}

void clock_link(scheduler *e, ruv_clock *c, double when, double offset)
{
    clocklist *l = &e->list;
    ruv_clock *first = clocklist_first(l);
    c->nominal = when;
    c->due = when + offset;
    clocklist_insert(l, c);
    // The timer thread waits for the global list's first clock: tell it when that
    // changed (by identity, so that a first clock due at 0 on an empty list counts).
    if (e == g_sched_global && clocklist_first(l) != first) systimer_signal();
}

void clock_unlink(ruv_clock *c)
{
    if (c->list) clocklist_remove(c->list, c);
}

void clock_execute(ruv_clock *c)
{
    if (c->mainthread) {
        qelem_set(c->mainthread);
        return;
    }
    EventContextScope context(EVENTCONTEXT_CLASS_SCHEDULER, EVENTCONTEXT_VARIANT_NONE, nullptr,
                              static_cast<object *>(c->owner));
    if (c->fn) reinterpret_cast<clock_fn>(c->fn)(c->owner);
}

void clock_discard(const std::vector<void *> &owners)
{
    for (void *owner : owners)
        if (owner) schedule_purgerecord(owner);
}

// ---- making and freeing ---------------------------------------------------------

ruv_clock *clock_new(void *owner, method fn)
{
    return clock_new_withscheduler(owner, fn, scheduler_fromobject(owner));
}

ruv_clock *clock_new_withscheduler(void *owner, method fn, scheduler *s)
{
    if (!fn) {
        error("clock_new: no function");
        return nullptr;
    }
    clock_initclass();
    if (!g_clock_class) return nullptr;
    auto *c = static_cast<ruv_clock *>(object_alloc(g_clock_class));
    if (!c) return nullptr;
    c->owner = owner;
    c->fn = fn;
    c->sched = s;
    if (owner && !object_isnogood(owner)) {
        c->purgeowner = static_cast<object *>(owner);
        object_obex_needsschedpurge_set(owner, 1);
    }
    sched_members_lock();
    sched_member_add(c);
    sched_owned_add(c);
    sched_members_unlock();
    return c;
}

void clock_free(ruv_clock *c)
{
    if (c) object_free(c);
}

// ---- setting and unsetting ---------------------------------------------------------

void clock_fset2(ruv_clock *c, double when, double offset)
{
    if (!c || !g_sched_global || refuse_nan("clock_fset", when, offset)) return;
    scheduler *e = clock_lock_effective(c);
    clock_unlink(c);
    clock_link(e, c, when, offset);
    systhread_mutex_unlock(e->mutex);
}

void clock_fset(ruv_clock *c, double when)
{
    clock_fset2(c, when, 0);
}

void clock_set(ruv_clock *c, long when)
{
    clock_fset2(c, static_cast<double>(when), 0);
}

void clock_fdelay2(ruv_clock *c, double delay, double offset)
{
    if (!c || !g_sched_global || refuse_nan("clock_fdelay", delay, offset)) return;
    scheduler *s = ld(c->sched);
    double now = 0;
    if (s)
        scheduler_gettime(s, &now);
    else
        now = ld(g_sched_takeover.time);
    if (refuse_nan("clock_fdelay", now, 0)) return;
    scheduler *e = clock_lock_effective(c);
    clock_unlink(c);
    clock_link(e, c, now + delay, offset);
    systhread_mutex_unlock(e->mutex);
}

void clock_fdelay(ruv_clock *c, double delay)
{
    clock_fdelay2(c, delay, 0);
}

void clock_delay(ruv_clock *c, long delay)
{
    clock_fdelay2(c, static_cast<double>(delay < 0 ? 0 : delay), 0);
}

long clock_unset(ruv_clock *c)
{
    if (!c || !g_sched_global) return 0;
    // In no list and with no run waiting on the main thread: nothing to take back. A
    // set made on another thread at the same time may land before or after this
    // either way, as with the mutex.
    if (!std::atomic_ref<clocklist *>(c->list).load(std::memory_order_acquire) && !c->mainthread) return 0;
    scheduler *e = clock_lock_effective(c);
    long wasset = c->list != nullptr;
    clock_unlink(c);
    systhread_mutex_unlock(e->mutex);
    if (c->mainthread) qelem_unset(c->mainthread);
    return wasset;
}

long clock_isset(ruv_clock *c)
{
    if (!c || !g_sched_global) return 0;
    scheduler *e = clock_lock_effective(c);
    long set = c->list != nullptr;
    systhread_mutex_unlock(e->mutex);
    return set;
}

long clock_isset_nolock(ruv_clock *c)
{
    return c && c->list ? 1 : 0;
}

double clock_getduetime(ruv_clock *c)
{
    return c ? c->due : 0;
}

double clock_getnominaltime(ruv_clock *c)
{
    return c ? c->nominal : 0;
}

scheduler *clock_getscheduler(ruv_clock *c)
{
    return c ? ld(c->sched) : nullptr;
}

// ---- main thread and owners ---------------------------------------------------------

void clock_set_mainthread(ruv_clock *c, long flag)
{
    if (!c) return;
    if (flag && !c->mainthread) {
        c->mainthread = qelem_new(c, reinterpret_cast<method>(clock_doexecute));
        // A queued run must not outlive the owner either.
        if (c->mainthread && c->purgeowner) qelem_setowner(c->mainthread, c->purgeowner);
    } else if (!flag && c->mainthread) {
        qelem_free(c->mainthread);
        c->mainthread = nullptr;
    }
}

void clock_setowner(ruv_clock *c, void *obj)
{
    if (!c) return;
    sched_members_lock();
    sched_owned_remove(c);
    c->purgeowner = static_cast<object *>(obj);
    sched_owned_add(c);
    sched_members_unlock();
    if (obj && !object_isnogood(obj)) object_obex_needsschedpurge_set(obj, 1);
    if (c->mainthread && c->purgeowner) qelem_setowner(c->mainthread, c->purgeowner);
}

void *clock_getowner(ruv_clock *c)
{
    return c ? c->purgeowner : nullptr;
}

// ---- the current time ---------------------------------------------------------------

void clock_getftime(double *t)
{
    scheduler_gettime(scheduler_get(), t);
}

double clock_returntime(void)
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

void clock_getftime_nocache(double *t)
{
    scheduler_gettime_nocache(scheduler_get(), t);
}

void object_getftime(void *obj, double *t)
{
    scheduler_gettime(scheduler_fromobject(obj), t);
}
