// The scheduler clock (monotonic milliseconds from an origin that settime moves),
// the timer's current time, and the timer thread: it sleeps under the global clock
// mutex until the first clock is due or a MIDI packet waits, then polls itself in
// overdrive or asks the main thread to poll; plus the resynchronisation with an
// audio engine that has taken the scheduler over.
#include "ruv/systimer.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "kernel/sched/scheduler_internal.h"
#include "ruv/mainthread.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

// Real-time priority of the timer thread: above every ordinary thread, below the
// audio server's threads (which usually sit from 70 up), so audio keeps precedence.
constexpr int kTimerPriority = 60;

int64_t host_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::atomic<int64_t> g_origin{0};
std::once_flag g_origin_once;

void mactimer_init()
{
    std::call_once(g_origin_once, [] { g_origin.store(host_ns()); });
}

std::atomic<double> g_currenttime{0};
std::atomic<double> g_interval{0};
std::atomic<systhread_cond> g_cond{nullptr};  // made at the first start, kept until shutdown
std::atomic<bool> g_realtime{false};
std::atomic<bool> g_rt_reported{false};

// One running timer thread. Stopping from another thread joins it; a thread told
// to stop from one of its own callbacks finishes by itself and frees its record.
struct TimerThread {
    systhread handle = nullptr;
    std::atomic<bool> exit{false};
    std::atomic<bool> detached{false};
};

std::mutex g_control;  // start and stop; never held while joining
TimerThread *g_running = nullptr;

bool move_pthread_to_realtime_scheduling_class()
{
    // The thread wakes at most every millisecond and runs briefly: a fixed real-time
    // priority that is not time-sliced against its peers serves it best.
    for (int policy : {SCHED_FIFO, SCHED_RR}) {
        sched_param sp{};
        sp.sched_priority =
            std::clamp(kTimerPriority, sched_get_priority_min(policy), sched_get_priority_max(policy));
        if (pthread_setschedparam(pthread_self(), policy, &sp) == 0) return true;
    }
    return false;
}

void wait_ms(scheduler *g, double ms)
{
    if (systhread_cond c = g_cond.load()) systhread_cond_timedwait(c, g->mutex, ms / 1000.0);
}

void *mactimer_isr(void *arg)
{
    auto *me = static_cast<TimerThread *>(arg);
    systhread_timerstacksetup();
    bool rt = move_pthread_to_realtime_scheduling_class();
    g_realtime.store(rt);
    if (!rt) {
        cpost("mactimer: move_pthread_to_realtime_scheduling_class failed!\n");
        // One console line per process: the system (a container, a user without the
        // right) refused; the timer goes on at normal priority.
        if (!g_rt_reported.exchange(true))
            post("mactimer: move_pthread_to_realtime_scheduling_class failed!");
    }
    systimer_setcurrenttime(systimer_gettime());

    scheduler *g = g_sched_global;
    if (g) {
        systhread_mutex_lock(g->mutex);
        while (!me->exit.load()) {
            bool packet = sysmidi_haspacket_nolock() != 0;
            double now = systimer_gettime();
            double wait = SYSTIMER_MAXWAIT;
            if (ruv_clock *first = clocklist_first(&g->list)) wait = std::min(wait, first->due - now);
            if (!packet && wait > 0) {
                wait_ms(g, wait);
                continue;
            }
            systimer_setcurrenttime(now);
            if (ruv_getoverdrive()) {
                systhread_mutex_unlock(g->mutex);
                bool ran = sched_takepoll_ran(0, &now);
                systhread_mutex_lock(g->mutex);
                // Another thread holds the poll region: look again a little later
                // instead of spinning until it lets go.
                if (!ran && !me->exit.load()) wait_ms(g, 1.0);
                continue;
            }
            ruvapplication_triggerschedpoll();
            wait_ms(g, 1.0);
        }
        systhread_mutex_unlock(g->mutex);
    }
    if (me->detached.load()) delete me;
    return nullptr;
}

void signal_locked()
{
    scheduler *g = g_sched_global;
    if (!g) return;
    systhread_mutex_lock(g->mutex);
    systimer_signal();
    systhread_mutex_unlock(g->mutex);
}

}  // namespace

// ---- the scheduler clock ---------------------------------------------------------------

double systimer_gettime(void)
{
    mactimer_init();
    return static_cast<double>(host_ns() - g_origin.load()) * 1e-6;
}

void systimer_settime(double t)
{
    if (!std::isfinite(t)) return;
    mactimer_init();
    g_currenttime.store(t);
    g_origin.store(host_ns() - static_cast<int64_t>(std::llround(t * 1e6)));
}

double systimer_getcurrenttime(void)
{
    return g_currenttime.load();
}

void systimer_setcurrenttime(double t)
{
    g_currenttime.store(t);
}

void systimer_setinterval(double ms)
{
    g_interval.store(ms > SYSTIMER_MININTERVAL ? ms : SYSTIMER_MININTERVAL);
}

double systimer_getinterval(void)
{
    return g_interval.load();
}

// ---- the thread ----------------------------------------------------------------------------

void systimer_start(void)
{
    std::lock_guard<std::mutex> lock(g_control);
    if (g_running || !g_sched_global) return;
    mactimer_init();
    gensym("systimer")->thing = reinterpret_cast<void *>(systimer_notifystartiovector);
    if (!g_cond.load()) {
        systhread_cond c = nullptr;
        if (systhread_cond_new(&c, 0) == 0) g_cond.store(c);
    }
    if (g_interval.load() == 0) systimer_setinterval(1);
    auto *t = new TimerThread;
    long err = systhread_create(mactimer_isr, t, 0, 0, 0, &t->handle);
    if (err != 0) {
        error("mactimer thread could not be created: %ld", err);
        delete t;
        return;
    }
    g_running = t;
}

void systimer_stop(void)
{
    TimerThread *t = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_control);
        t = g_running;
        g_running = nullptr;
    }
    if (!t) return;
    t->exit.store(true);
    if (systhread_equal(systhread_self(), t->handle)) {
        // Stopped from one of its own callbacks: it ends when the callback returns.
        t->detached.store(true);
        systhread_detach(t->handle);
        return;
    }
    signal_locked();
    systhread_join(t->handle, nullptr);
    delete t;
    g_realtime.store(false);
}

long systimer_isrunning(void)
{
    std::lock_guard<std::mutex> lock(g_control);
    return g_running ? 1 : 0;
}

long systimer_isrealtime(void)
{
    return systimer_isrunning() && g_realtime.load() ? 1 : 0;
}

void systimer_signal(void)
{
    if (systhread_cond c = g_cond.load()) systhread_cond_signal(c);
}

void systimer_shutdown()
{
    systimer_stop();
    if (systhread_cond c = g_cond.exchange(nullptr)) systhread_cond_free(c);
}

void systimer_pollaction(void)
{
    sched_poll(0);
}

// ---- the audio engine's takeover ------------------------------------------------------------

void systimer_dosynctakeovertime(double tolerance)
{
    double takeover = ld(g_sched_takeover.time);
    if (std::fabs(systimer_gettime() - takeover) > tolerance) systimer_settime(takeover);
}

void systimer_notifystartiovector(void)
{
    systimer_dosynctakeovertime(1);
}

void systimer_takeaction(void)
{
    if (!ruv_getoverdrive()) return;
    systimer_dosynctakeovertime(100);
    double now = ld(g_sched_takeover.time);
    sched_takepoll(0, &now);
}

// ---- retired ------------------------------------------------------------------------------

long isr_set(long)
{
    post("isr_set: not supported!");
    return 0;
}

long inisr_set(long)
{
    post("inisr_set: not supported!");
    return 0;
}
