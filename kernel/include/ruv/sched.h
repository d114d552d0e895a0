// Logical time: schedulers (the global one, per-patcher ones chained to it, and
// unchained ones their owner runs), clocks (timed callbacks on a scheduler), the
// global poll with its throttle and slop, the purge of a freed object's clocks, and
// the scheduler controls around them (stop and resume, suspend notices, the audio
// engine's takeover, the MIDI packet hand-over, start-up and shutdown, diagnostics
// and the hooks published in symbols' binding slots).
#pragma once

#include "ruv/core.h"
#include "ruv/systhread.h"

RUV_BEGIN_C

// A scheduler: a kernel object of class "scheduler" ("nobox"). Opaque.
typedef struct _scheduler scheduler;
// A clock: a kernel object of class "clock". Opaque. (Not "clock": that name is the C
// library's processor-time function.)
typedef struct _clock ruv_clock;

// A clock's callback, called as fn(owner).
typedef void (*clock_fn)(void *owner);

// Defaults of the poll throttle (clocks and MIDI packets per poll) and of the slop
// (milliseconds a clock may be late and still run at its nominal time).
#define SCHED_DEFAULT_POLLTHROTTLE 40
#define SCHED_DEFAULT_SLOP 25.0

// Flags of scheduler_run_flags.
enum {
    SCHEDULER_RUN_NOSTACKSETUP = 0x1,  // do not record the caller's stack base
    SCHEDULER_RUN_NOLOCK = 0x2         // the caller holds the poll region and the clock mutex, or runs alone
};

// ---- schedulers -------------------------------------------------------------

// A new scheduler: time 0, no clocks, not chained. Null when memory runs out. Free it
// with object_free.
RUV_API scheduler *scheduler_new(void);
// The class's free function (object_free calls it): unsets the scheduler's clocks;
// clocks that outlive it act as clocks of no scheduler (global list, takeover time).
RUV_API void scheduler_free(scheduler *s);

// The calling thread's current scheduler (the global one when none is set).
RUV_API scheduler *scheduler_get(void);
// Makes s current for the calling thread (null: none) and answers the previous one
// (the global one when none was set).
RUV_API scheduler *scheduler_set(scheduler *s);
RUV_API scheduler *scheduler_getglobal(void);
// The scheduler of an object's timed work: its "#S" entry, else its patcher's (then
// remembered under the object's "#S"), else the global scheduler.
RUV_API scheduler *scheduler_fromobject(void *obj);

// The object that owns the scheduler (a top-level patcher), or null. The attribute
// "owner" reads it.
RUV_API object *scheduler_getowner(scheduler *s);
RUV_API void scheduler_setowner(scheduler *s, object *owner);

// Chains (flag nonzero) or unchains the scheduler, moving its pending clocks into the
// list of the new state. 0, or -1 for the global scheduler or a bad scheduler.
RUV_API ruv_err scheduler_chaintoglobal(scheduler *s, long flag);
RUV_API long scheduler_ischained(scheduler *s);
// Marks the scheduler as driven by a plug-in host: its time is read as stored.
RUV_API void scheduler_is_run_by_pluginterface(scheduler *s);

// Runs an unchained scheduler: fires its clocks due at or before `until` (at most the
// poll throttle's number), then sets its time to `until`.
RUV_API void scheduler_run(scheduler *s, double until);
RUV_API void scheduler_run_flags(scheduler *s, long flags, double until);

// Logical time in milliseconds. settime with null sets the takeover time and the
// global scheduler's time. gettime on an audio thread gives the audio-thread time.
RUV_API void scheduler_settime(scheduler *s, double t);
RUV_API void scheduler_gettime(scheduler *s, double *t);
RUV_API void scheduler_gettime_nocache(scheduler *s, double *t);
RUV_API void scheduler_setaudioschedulertime(scheduler *s, double t);
RUV_API void scheduler_getaudioschedulertime(scheduler *s, double *t);
// Adds offset to the scheduler's time and to the due time of each of its clocks.
RUV_API void scheduler_shift(scheduler *s, double offset);

// The clock mutex, poll region and first clock of the effective scheduler (the
// global one when s is chained or null). Freeing box objects and changing
// connections take the poll region.
RUV_API systhread_mutex scheduler_get_clock_mutex(scheduler *s);
RUV_API critical scheduler_get_timer_critical(scheduler *s);
RUV_API ruv_clock *scheduler_getclkset(scheduler *s);

// Removes, without running them, every pending clock of scheduler s whose purge owner
// is obj (scheduled-call records among their owners are freed).
RUV_API void scheduler_purgeclocks(scheduler *s, void *obj);
// What freeing an object marked as needing a scheduler purge does: removes every
// pending clock whose purge owner is obj, whichever scheduler it was made for.
RUV_API void sched_purgeobject(object *obj);
// What freeing an object does last for the scheduler: frees the scheduler the object
// owns (whose "owner" is obj), if any. The object layer calls it for every object.
RUV_API void sched_freeownedscheduler(object *obj);

// True when overdrive is on or a scheduler other than the global one is unchained:
// then kernel code may run on more than one thread.
RUV_API long scheduler_any_threads_possible(void);
// Schedulers in existence (the global one included).
RUV_API long scheduler_count(void);

// Object layer start-up (obex_init): the class, the per-thread key and the global
// scheduler, whose poll region is the default critical region. Shutdown frees it.
RUV_API void scheduler_init(void);
RUV_API void scheduler_shutdown(void);

// ---- clocks -------------------------------------------------------------------

// A new unset clock on the owner's scheduler. A valid kernel object as owner becomes
// the purge owner and is marked as needing a scheduler purge. Null for a null fn.
RUV_API ruv_clock *clock_new(void *owner, method fn);
RUV_API ruv_clock *clock_new_withscheduler(void *owner, method fn, scheduler *s);
// Unsets and frees the clock (object_free does the same).
RUV_API void clock_free(ruv_clock *c);

// Setting a clock that is set moves it. Times are logical milliseconds: fset sets
// the nominal time `when`, due at when + offset; fdelay sets nominal = the
// scheduler's time + delay. clock_delay takes a negative delay as 0; a negative
// floating-point delay makes the clock due in the past. A time that is not a number
// is refused with a console error and leaves the clock as it was.
RUV_API void clock_set(ruv_clock *c, long when);
RUV_API void clock_fset(ruv_clock *c, double when);
RUV_API void clock_fset2(ruv_clock *c, double when, double offset);
RUV_API void clock_delay(ruv_clock *c, long delay);
RUV_API void clock_fdelay(ruv_clock *c, double delay);
RUV_API void clock_fdelay2(ruv_clock *c, double delay, double offset);
// Unsets the clock (and its main-thread element); 1 when it was set, else 0.
RUV_API long clock_unset(ruv_clock *c);
// Whether the clock is in a list (under the clock mutex; _nolock without it).
RUV_API long clock_isset(ruv_clock *c);
RUV_API long clock_isset_nolock(ruv_clock *c);
// The clock's due and nominal times (meaningful while it is set).
RUV_API double clock_getduetime(ruv_clock *c);
RUV_API double clock_getnominaltime(ruv_clock *c);
RUV_API scheduler *clock_getscheduler(ruv_clock *c);

// With a nonzero flag, firing the clock only sets a queue element that runs the
// callback on the main thread; a zero flag goes back to running it in the poll.
RUV_API void clock_set_mainthread(ruv_clock *c, long flag);
// Sets the purge owner (bound to the symbol "clock_setowner").
RUV_API void clock_setowner(ruv_clock *c, void *obj);
RUV_API void *clock_getowner(ruv_clock *c);

// The current scheduler's time (clock_returntime answers it).
RUV_API void clock_getftime(double *t);
RUV_API double clock_returntime(void);
RUV_API void clock_getftime_nocache(double *t);
// The time of the object's scheduler.
RUV_API void object_getftime(void *obj, double *t);

// ---- the global poll -----------------------------------------------------------

// One poll of the global scheduler with the timer's current time as now: flag 1 from
// the main thread, 0 from the timer thread. Runs on one thread at a time; a poll that
// finds another one running returns at once.
RUV_API void sched_poll(long flag);
RUV_API void sched_takepoll(long flag, double *now);

// Settings: the old value goes to *old (when given) and is answered; n (slop) is set
// unless it is -1 (-1.0).
RUV_API int64_t sched_setpollthrottle(int64_t n, int64_t *old);
RUV_API double sched_setslop(double *old, double slop);

// Whether the caller is inside the scheduler's poll (see the scheduler's notes), and
// whether it is the timer thread.
RUV_API long sched_isinpoll(void);
RUV_API long isr(void);

// ---- scheduler control ----------------------------------------------------------

// The stop key: the first call after a resume empties the global clock list and shows
// "Choose Resume to restart the scheduler."; until sched_restart every poll drops the
// clocks it finds.
RUV_API void sched_stop(void);
RUV_API void sched_restart(void);
RUV_API long sched_isstopped(void);
// Suspend and resume: the flag, and the notice 0 or 1 sent out of the outlet in the
// "##suspend##" slot from the main thread.
RUV_API void sched_suspend(void);
RUV_API void sched_resume(void);
RUV_API long sched_issuspended(void);
// While a modal file dialog is up (and one second after it closes) the stop key is
// ignored. Answers the previous modal-dialog flag.
RUV_API long sched_ignorecancel(long flag);
// Whether the low-priority queue pass may honour the stop key now, and that pass's
// step: when it may and the user holds the stop key, stop the scheduler.
RUV_API long sched_stopkey_enabled(void);
RUV_API void sched_checkstopkey(void);

// The takeover record, published in the binding slot of "__takeover" for the audio
// engine. Its layout is read from outside and must not change.
typedef struct _sched_takeover {
    void (*takeaction)(void);      // systimer_takeaction: once per audio vector
    void (*settakeover)(void *p);  // sched_set_takeover
    double time;                   // logical time the audio engine drives
    double samples_per_ms;         // 44.1
    double ms_per_sample;          // 1 / 44.1
    double samples_per_ms_2;       // 44.1
    double ms_per_sample_2;        // 1 / 44.1
    void *dummytime;               // points at a dummy time word
    long reserved;                 // 0
    char *overdrive;               // the overdrive flag byte
} sched_takeover;

RUV_API sched_takeover *sched_gettakeover(void);
// The audio engine takes over the scheduler (non-null p) or gives it back (null).
RUV_API void sched_set_takeover(void *p);
RUV_API long sched_istakenover(void);
// Overdrive changed from old to new while taken over.
RUV_API void sched_preempt(long oldflag, long newflag);

// Hands one MIDI packet to the input objects on a scheduler (null: the global one) at
// the given time (bound to "sched_midipacket_scheduler"). A null port does nothing.
struct _midiportinfo;
RUV_API void sched_midipacket_scheduler(struct _midiportinfo *port, unsigned char *data, long length,
                                        scheduler *s, double time);

// Main start-up: binds the published hooks and writes the takeover record; starts the
// MIDI system; starts the timer thread. Shutdown: sched_close stops them.
RUV_API void sched_init(void);
RUV_API void sched_midiinit(void);
RUV_API void sched_start(void);
RUV_API void sched_close(void);
RUV_API long sched_isclosing(void);

// Diagnostics: "time %.4f", then "%3ld: t %8.2f %8.2f" per pending global clock.
RUV_API void sched_takedump(void);
RUV_API void sched_printthreads(void);

RUV_END_C

#ifdef __cplusplus
static_assert(offsetof(sched_takeover, time) == 16 && offsetof(sched_takeover, dummytime) == 56 &&
                  offsetof(sched_takeover, reserved) == 64 && offsetof(sched_takeover, overdrive) == 72 &&
                  sizeof(sched_takeover) == 80,
              "takeover record layout");
#endif
