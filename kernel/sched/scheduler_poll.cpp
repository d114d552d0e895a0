// Driving schedulers: the global poll (MIDI packets and due clocks interleaved, one
// of each per round, bounded by the poll throttle, with the slop rule for late
// clocks), the run of an unchained scheduler up to a time, and the poll's settings
// and questions.
#include <mutex>

#include "kernel/sched/scheduler_internal.h"
#include "ruv/mainthread.h"
#include "ruv/sysmem.h"
#include "ruv/sysmidi.h"
#include "ruv/systimer.h"

std::atomic<int64_t> g_sched_pollthrottle{SCHED_DEFAULT_POLLTHROTTLE};
// Lateness in ms below which a clock still sees its nominal time; at or beyond it, the clock sees
// the time of the poll or run.
std::atomic<double> g_sched_slop{SCHED_DEFAULT_SLOP};

namespace {

// Set by the global poll only; scheduler_run_flags leaves it alone.
std::atomic<bool> g_inpoll{false};

void set_time(scheduler *s, double t, bool audio)
{
    st(s->time, t);
    if (audio) st(s->audiotime, t);
}

// The stop key: a stopped scheduler drops what it finds instead of running it.
void drop_all(scheduler *s, bool lock)
{
    // Owners are gathered under the mutex and discarded after it is released, since clock_discard
    // wants no clock lock held.
    std::vector<void *> owners;
    if (lock) systhread_mutex_lock(s->mutex);
    for (ruv_clock *c : clocklist_drain(&s->list)) owners.push_back(c->owner);
    if (lock) systhread_mutex_unlock(s->mutex);
    clock_discard(owners);
}

// Takes one packet from the ring and hands it on at its time (or at t when it is more
// than a second old). True when there was one.
bool pass_one_packet(scheduler *g, double t, bool audio)
{
    sysmidi_packetheader header;
    sysmidi_packetdata data;
    if (sysmidi_rcvpacket(&header, &data) != 0) return false;
    // With t = 5000, a packet stamped 3900 goes out at 5000, while one stamped 4200 keeps 4200.
    double stamp = header.time < t - 1000.0 ? t : header.time;
    unsigned char *bytes = data.block ? data.block : data.bytes;
    sched_midipacket_scheduler(header.port, bytes, header.length, g, stamp);
    if (data.block) sysmem_freeptr(data.block);
    set_time(g, t, audio);
    return true;
}

}  // namespace

// False means only that the poll region was taken; a missing scheduler, a null now and a stopped
// scheduler all answer true.
bool sched_takepoll_ran(long flag, double *now)
{
    scheduler *g = g_sched_global;
    if (!g || !now) return true;
    int64_t throttle = g_sched_pollthrottle.load();
    bool audio = systhread_isaudiothread() != 0;
    if (g_sched_stop.load()) {
        drop_all(g, true);
        return true;
    }
    if (flag == 0) systhread_timerstacksetup();
    if (critical_tryenter(g->region) != 0) return false;

    double t = *now;
    set_time(g, t, audio);
    st(g->timeratpoll, systimer_gettime());
    sched_evnum_incr();
    // The old value is put back at the end, so a poll begun inside another does not clear the flag
    // for the outer one.
    bool outer = g_inpoll.exchange(true);
    bool midi = sysmidi_usingdriver() != 0;
    double slop = g_sched_slop.load();

    for (int64_t round = 0; round < throttle; ++round) {
        set_time(g, t, audio);
        bool packet = midi && pass_one_packet(g, t, audio);

        systhread_mutex_lock(g->mutex);
        ruv_clock *c = clocklist_first(&g->list);
        double logical = t;
        if (c && c->due <= t) {
            // Taken off the list under the mutex but run after its release, so the callback can
            // set or unset clocks, this one included.
            clocklist_pop(&g->list);
            // With t = 100 and a slop of 25, a clock due at 90 with nominal time 88 runs at 88;
            // one due at 60 is 40 late and runs at 100.
            if (t - c->due < slop) logical = c->nominal;
        } else {
            // From here on a null c means nothing was due, which also decides whether the loop
            // ends.
            c = nullptr;
        }
        systhread_mutex_unlock(g->mutex);

        if (c) {
            set_time(g, logical, audio);
            clock_execute(c);
        }
        if (!c && !packet) break;
    }

    // The last clock may have left its nominal time behind, so the poll ends on t again.
    set_time(g, t, audio);
    g_inpoll.store(outer);
    if (flag == 1) {
        // The timer thread waits for whatever is first now.
        systhread_mutex_lock(g->mutex);
        if (clocklist_first(&g->list)) systimer_signal();
        systhread_mutex_unlock(g->mutex);
    }
    critical_exit(g->region);
    return true;
}

void sched_takepoll(long flag, double *now)
{
    sched_takepoll_ran(flag, now);
}

void sched_poll(long flag)
{
    double now = systimer_getcurrenttime();
    sched_takepoll(flag, &now);
}

void scheduler_run(scheduler *s, double until)
{
    scheduler_run_flags(s, 0, until);
}

void scheduler_run_flags(scheduler *s, long flags, double until)
{
    if (!s || !s->mutex) return;
    bool nolock = (flags & SCHEDULER_RUN_NOLOCK) != 0;
    int64_t throttle = g_sched_pollthrottle.load();
    bool audio = systhread_isaudiothread() != 0;
    double savedaudio = ld(s->audiotime);
    st(s->timeratpoll, systimer_gettime());
    if (g_sched_stop.load()) {
        drop_all(s, !nolock);
        return;
    }
    if (!(flags & SCHEDULER_RUN_NOSTACKSETUP)) systhread_timerstacksetup();
    // Leaves before the current scheduler is changed, so there is nothing to restore.
    if (!nolock && critical_tryenter(s->region) != 0) return;

    sched_evnum_incr();
    scheduler *previous = scheduler_current_raw();
    scheduler_restore_current(s);
    double slop = g_sched_slop.load();
    if (!nolock) systhread_mutex_lock(s->mutex);
    for (int64_t round = 0; round < throttle; ++round) {
        ruv_clock *c = clocklist_first(&s->list);
        // The limit applies to the nominal time, not the due time: with until = 101, a clock of
        // nominal time 100 due at 103 still runs.
        if (!c || c->nominal > until) break;
        // Lateness is measured from the scheduler's own time, which each round moves, so a clock
        // due ahead of it counts as negative lateness.
        double logical = ld(s->time) - c->due < slop ? c->nominal : until;
        set_time(s, logical, audio);
        clocklist_pop(&s->list);
        // Released around the callback, which may set clocks on this same scheduler; the next
        // round therefore reads the first clock afresh.
        if (!nolock) systhread_mutex_unlock(s->mutex);
        clock_execute(c);
        if (!nolock) systhread_mutex_lock(s->mutex);
    }
    if (!nolock) systhread_mutex_unlock(s->mutex);
    // Time reaches until even when the throttle ended the loop early; clocks left over stay listed
    // for the next run.
    st(s->time, until);
    if (audio) st(s->audiotime, savedaudio);
    if (!nolock) critical_exit(s->region);
    scheduler_restore_current(previous);
}

// ---- settings and questions --------------------------------------------------------

int64_t sched_setpollthrottle(int64_t n, int64_t *old)
{
    int64_t previous = g_sched_pollthrottle.load();
    if (old) *old = previous;
    // Passing -1 only asks for the current value.
    if (n != -1) g_sched_pollthrottle.store(n);
    return previous;
}

double sched_setslop(double *old, double slop)
{
    double previous = g_sched_slop.load();
    if (old) *old = previous;
    if (slop != -1.0) g_sched_slop.store(slop);
    return previous;
}

long sched_isinpoll(void)
{
    if (scheduler_any_threads_possible()) return systhread_istimerthread() ? 1 : 0;
    // Without scheduler threads the poll flag decides, but it is shared by all threads, so only
    // the main thread may take it as its own.
    return !ruv_getoverdrive() && systhread_ismainthread() && g_inpoll.load() ? 1 : 0;
}

long isr(void)
{
    return systhread_istimerthread() ? 1 : 0;
}
