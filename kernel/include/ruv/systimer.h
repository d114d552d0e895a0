// The scheduler clock and the timer thread: the monotonic millisecond clock all
// logical time is measured against, the timer's current time the polls use as "now",
// the thread that waits for the next clock or MIDI packet and then asks the main
// thread to poll (or polls itself in overdrive), and its resynchronisation with the
// audio engine that has taken the scheduler over.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Shortest timer interval in milliseconds.
#define SYSTIMER_MININTERVAL 1.0
// Longest wait of the timer thread, milliseconds.
#define SYSTIMER_MAXWAIT 5000.0

// Starts the timer thread once (bound to "sched_start"); binds "systimer" to
// systimer_notifystartiovector. systimer_stop ends and joins the thread.
RUV_API void systimer_start(void);
RUV_API void systimer_stop(void);
// Non-zero while the timer thread runs.
RUV_API long systimer_isrunning(void);
// Non-zero when the running timer thread got its real-time scheduling policy.
RUV_API long systimer_isrealtime(void);

// The scheduler clock in milliseconds (monotonic; its origin is taken on first use).
RUV_API double systimer_gettime(void);
// Makes the scheduler clock read t now and stores t as the timer's current time.
RUV_API void systimer_settime(double t);
// The timer's current time: set by the timer thread when it finds work due; the
// main thread's poll uses it as "now".
RUV_API double systimer_getcurrenttime(void);
RUV_API void systimer_setcurrenttime(double t);

// Wakes the timer thread so that it recomputes its wait. Callers may hold the
// global clock mutex.
RUV_API void systimer_signal(void);
// One scheduler poll on the calling thread (sched_poll(0)).
RUV_API void systimer_pollaction(void);

// The interval is the larger of ms and SYSTIMER_MININTERVAL; reported only.
RUV_API void systimer_setinterval(double ms);
RUV_API double systimer_getinterval(void);

// Resynchronises the timer with the takeover time when they differ by more than
// `tolerance` milliseconds.
RUV_API void systimer_dosynctakeovertime(double tolerance);
// Start of an audio vector (bound to "systimer"): resynchronise with tolerance 1 ms.
RUV_API void systimer_notifystartiovector(void);
// The takeover record's per-vector hook: in overdrive, resynchronise (100 ms) and
// poll on the calling audio thread with the takeover time.
RUV_API void systimer_takeaction(void);

// Retired: post "isr_set: not supported!" / "inisr_set: not supported!", answer 0.
RUV_API long isr_set(long flag);
RUV_API long inisr_set(long flag);

RUV_END_C
