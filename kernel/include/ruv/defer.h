// Deferred, scheduled and spawned calls: a function called with a receiver, a
// selector and a copy of an atom list on the main thread (defer and its forms), on
// the receiver's scheduler at a logical time (schedule and its forms), repeatedly
// on the main thread (spawned tasks); and the schedule queue, which hands single
// values from a real-time thread to the global scheduler without locks.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// The function of deferred, scheduled and spawned calls is called as
//   fn(receiver, selector, argc, argv)
// with the record's own copy of the atoms (argv null when argc is 0).
typedef void (*defer_fn)(void *receiver, symbol *selector, long argc, atom *argv);
// A spawned task answers the delay in milliseconds to its next run: > 0 after that
// delay, 0 at the next queue pass, < 0 ends the task.
typedef int64_t (*spawn_taskfn)(void *receiver, symbol *selector, long argc, atom *argv);
// Called when a spawned task ends, with the task's record (not the receiver).
typedef void (*spawn_freefn)(void *record, symbol *selector, long argc, atom *argv);

// Longest atom list a deferred, scheduled or spawned call copies; longer lists are
// refused with a console error.
#define DEFER_MAXATOMS 32767

// Early start-up: the low-priority queue's state (before any element is set).
RUV_API void defer_init(void);

// On the main thread calls fn at once and answers null; elsewhere as defer_low.
RUV_API void *defer(void *receiver, method fn, symbol *selector, long argc, atom *argv);
RUV_API void *defer_medium(void *receiver, method fn, symbol *selector, long argc, atom *argv);
// Always queues (at the tail; defer_front at the head) and answers the record. The
// receiver becomes the purge owner unless the selector is "idlepriority"; a call
// whose receiver is no longer a valid object is dropped when it comes to run.
RUV_API void *defer_low(void *receiver, method fn, symbol *selector, long argc, atom *argv);
RUV_API void *defer_front(void *receiver, method fn, symbol *selector, long argc, atom *argv);
// Queues through the redraw queue: runs in the next redraw pass, after the
// low-priority queue. The receiver becomes the purge owner.
RUV_API void *defer_sys_low(void *receiver, method fn, symbol *selector, long argc, atom *argv);

// Scheduled calls on the receiver's scheduler. schedule / schedulef: at a logical
// time (a time already past runs at the next poll); schedule_delay / schedule_fdelay:
// after a delay; schedule_defer / schedule_fdefer: after a delay, then handed to
// defer. Answer 0, or -1 when nothing was scheduled (console error).
RUV_API ruv_err schedule(void *receiver, method fn, long when, symbol *selector, long argc, atom *argv);
RUV_API ruv_err schedulef(void *receiver, method fn, double when, symbol *selector, long argc, atom *argv);
RUV_API ruv_err schedule_delay(void *receiver, method fn, long delay, symbol *selector, long argc,
                               atom *argv);
RUV_API ruv_err schedule_fdelay(void *receiver, method fn, double delay, symbol *selector, long argc,
                                atom *argv);
RUV_API ruv_err schedule_defer(void *receiver, method fn, long delay, symbol *selector, long argc,
                               atom *argv);
RUV_API ruv_err schedule_fdefer(void *receiver, method fn, double delay, symbol *selector, long argc,
                                atom *argv);

// For the scheduler's clock purge: when owner is a scheduled-call record, frees it
// (with its atom copy and its clock, which is already off every list) and answers 1;
// else answers 0. Called without any clock lock held.
RUV_API long schedule_purgerecord(void *owner);

// Schedule queue: values pushed by one producer thread reach fn(owner, value) on
// the global scheduler, at most 32 per firing of the queue's clock.
typedef struct _schedulequeue schedulequeue;
typedef void (*schedulequeue_fn)(void *owner, void *value);
#define SCHEDULE_QUEUE_SIZE 32
RUV_API schedulequeue *schedule_queue_new(void *owner, method fn);
// 0, or -1 when the queue refused the value (full, or the other side busy).
RUV_API ruv_err schedule_queue(schedulequeue *queue, void *value);
// Frees the queue (object_free does the same): the values still held are run first.
RUV_API void schedule_queue_free(schedulequeue *queue);

// Spawned tasks (main thread): queued at the head when front is nonzero, else at the
// tail. Answers the record.
RUV_API void *spawn_new(void *receiver, method task, method freefn, symbol *selector, long argc, atom *argv,
                        long front);
// Ends the task at its next run (a null record is ignored).
RUV_API void spawn_kill(void *record);

RUV_END_C
