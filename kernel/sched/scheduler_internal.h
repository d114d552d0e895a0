// Records of schedulers and clocks, the time-ordered clock list they share, and what
// the scheduler's files (scheduler, clocks, scheduler control, timer thread, MIDI
// packet ring) use among themselves. Not part of the kernel API.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/systhread.h"

// Fields read outside the lock that guards their writer (times, flags read by other
// threads) go through these relaxed accessors.
template <typename T>
inline T ld(const T &v)
{
    return std::atomic_ref<T>(const_cast<T &>(v)).load(std::memory_order_relaxed);
}
template <typename T>
inline void st(T &v, T value)
{
    std::atomic_ref<T>(v).store(value, std::memory_order_relaxed);
}

// ---- the clock list ---------------------------------------------------------------
//
// A skip list ordered by (due time, set number): the set number grows with every
// insertion, so clocks due at the same time stay in the order they were set, and
// insertion costs O(log n) whatever the pattern of delays. Level 0 is the plain
// time-ordered list that the poll takes its clocks from.

constexpr int kClockLevels = 16;

struct clocklinks {
    ruv_clock *next[kClockLevels];
};

struct clocklist {
    clocklinks head;
    int levels;  // levels in use, 1..kClockLevels
    long count;
    uint64_t setcount;  // set number of the last insertion
    uint64_t random;    // state of the level generator
    // The last clock linked on each level (null: the level is empty), so that a clock
    // due at or after every other one, the common case, is appended without a walk.
    ruv_clock *tail[kClockLevels];
};

void clocklist_init(clocklist *l);
// Links c (not in any list) by its due time behind every clock due at or before it.
void clocklist_insert(clocklist *l, ruv_clock *c);
// Unlinks c, which must be in l.
void clocklist_remove(clocklist *l, ruv_clock *c);
// The first clock, or null; pop unlinks and answers it.
inline ruv_clock *clocklist_first(const clocklist *l)
{
    return l->head.next[0];
}
ruv_clock *clocklist_pop(clocklist *l);
// Unlinks every clock, answering them in order; each one's list slot is cleared.
std::vector<ruv_clock *> clocklist_drain(clocklist *l);

// ---- records ------------------------------------------------------------------------

struct _scheduler {
    object ob;
    object *owner;
    clocklist list;         // this scheduler's own clocks (the global one: every chained clock)
    double time;            // logical time, ms
    double audiotime;       // logical time seen from audio threads; 0: not set
    double timeratpoll;     // scheduler clock when the last poll or run began
    double cached;          // last estimate handed out outside a poll
    systhread_mutex mutex;  // the clock mutex
    critical region;        // the poll region
    long chained;           // changed under both the global and this clock mutex
    char hostdriven;
    char global;
    ruv_clock *members;  // every clock made for this scheduler (under the membership lock)
};

struct _clock {
    object ob;
    clocklinks links;  // links.next[0] is the next clock of the list
    void *owner;       // passed to the callback
    method fn;
    clocklist *list;  // the list the clock is in; null when unset
    double due;
    double nominal;
    scheduler *sched;  // null: no scheduler (global list, takeover time)
    object *purgeowner;
    qelem *mainthread;
    uint64_t setnumber;                    // order among equal due times
    int levels;                            // levels of the skip list the clock is linked on
    ruv_clock *member_prev, *member_next;  // the scheduler's members
    ruv_clock *owned_prev, *owned_next;    // the clocks of the same purge owner
};

// ---- shared state and helpers ------------------------------------------------

extern scheduler *g_sched_global;

// True while every scheduler but the global one is chained to it: every scheduler's
// poll region is then the global one's. A scheduler being made, unchained or freed
// counts as not chained while it changes.
bool sched_all_chained();

// The scheduler whose list and clock mutex serve s: the global one for a chained
// scheduler or none.
inline scheduler *sched_effective(scheduler *s)
{
    return (!s || ld(s->chained)) ? g_sched_global : s;
}

// Locks the clock mutex of the clock's effective scheduler and answers that scheduler
// (the chained state may change while the caller waits, hence the check).
scheduler *clock_lock_effective(ruv_clock *c);
// Links c into the list of scheduler e (whose mutex the caller holds) as due at
// when + offset with nominal time when; wakes the timer thread when the global list's
// first clock changed.
void clock_link(scheduler *e, ruv_clock *c, double when, double offset);
// Unlinks c from its list (the caller holds the mutex of the list's scheduler).
void clock_unlink(ruv_clock *c);
// Runs a clock taken off its list (no clock lock held).
void clock_execute(ruv_clock *c);
// Clocks taken off a list without running: frees the scheduled-call records among
// their owners. No clock lock may be held.
void clock_discard(const std::vector<void *> &owners);

// Membership lock: the chains of clocks by scheduler and by purge owner. A leaf:
// taken after a clock mutex, never before one.
void sched_members_lock();
void sched_members_unlock();
// The first clock whose purge owner is obj (chain through owned_next), under the lock.
ruv_clock *sched_owned_first(void *obj);
void sched_member_add(ruv_clock *c);
void sched_member_remove(ruv_clock *c);
void sched_owned_add(ruv_clock *c);
void sched_owned_remove(ruv_clock *c);

// The thread's current scheduler as stored (null: none), to restore it exactly.
scheduler *scheduler_current_raw();
void scheduler_restore_current(scheduler *s);
// The global poll; false when another poll held the poll region and nothing ran.
bool sched_takepoll_ran(long flag, double *now);

void clock_initclass();
void clock_bind_setowner();

// Poll settings and state read by the scheduler's files.
extern std::atomic<int64_t> g_sched_pollthrottle;
extern std::atomic<double> g_sched_slop;
extern std::atomic<int32_t> g_sched_stop;
extern sched_takeover g_sched_takeover;

// The timer's side, for the scheduler's files.
void systimer_shutdown();
// Whether a packet waits; the caller holds the global clock mutex.
long sysmidi_haspacket_nolock();
// Frees the ring (scheduler shutdown).
void sysmidi_ring_shutdown();

// Outside services that arrive with later layers; null until they exist.
extern "C" {
void evnum_incr(void) __attribute__((weak));
void sysabout_post(void) __attribute__((weak));
void sysmidi_init(void) __attribute__((weak));
void sysmidi_stop(void) __attribute__((weak));
}

inline void sched_evnum_incr()
{
    if (evnum_incr) evnum_incr();
}
