// The main thread's side of the kernel: the main-thread event handler's entry
// points (raise a pending flag from any thread; the handler then serves the
// low-priority queue, the redraw queue and one scheduler poll on the toolkit's
// message thread, each no more often than its interval allows), the application
// object's nested dispatch loops and overdrive switch, and the redraw queue.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Default wait between two services of the same kind, in milliseconds.
#define RUVAPPLICATION_EVENTINTERVAL 2.0
#define RUVAPPLICATION_REDRAWINTERVAL 33.3333

// Start-up (early, on the main thread): the toolkit's message manager, whose
// message thread is the calling thread. Shutdown frees the handler and the toolkit's
// singletons.
void mainthread_init(void);
void mainthread_shutdown(void);

// Raise the handler's queue, redraw or poll flag (any thread). Nothing happens
// before the application's event handler exists (ruvapplication_init).
RUV_API void ruvapplication_triggerscheddequeue(void);
RUV_API void ruvapplication_triggersysqelemdequeue(void);
RUV_API void ruvapplication_triggerschedpoll(void);

// Makes the single ruvapplication object (bound to "ruvapplication") with its event
// handler on the main thread, hands it the event interval and raises the redraw
// flag and then the queue flag once. A second call does nothing.
RUV_API void ruvapplication_init(void);
// Frees the ruvapplication object and its handler (shutdown).
RUV_API void ruvapplication_free(void);
// The ruvapplication object, or null.
RUV_API object *ruvapplication_get(void);

// The handler's event interval in milliseconds (values below 0 are taken as 0).
RUV_API void ruvapplication_seteventinterval(double ms);
RUV_API double ruvapplication_geteventinterval(void);

// Nested dispatch loops (main thread): run serves the toolkit's messages and timers
// in slices of 10 ms until the matching quit. quit with a nonzero flag and no loop
// running asks the toolkit application to quit; otherwise it ends the innermost loop.
RUV_API void ruvapplication_run(void);
RUV_API void ruvapplication_quit(long flag);
// Loops running now.
RUV_API long ruvapplication_runlevel(void);
// Serves the toolkit's messages and timers on the main thread for about ms
// milliseconds (0: what is pending now) and returns; for headless runs and tests.
RUV_API void ruvapplication_runfor(double ms);

// Overdrive: while on, the timer thread polls the scheduler itself and the main
// thread does not. The byte lives here so that its address can be published.
RUV_API extern char g_ruv_overdrive;
RUV_API char ruv_getoverdrive(void);
// Switches overdrive (tells the scheduler through sched_preempt when it changes).
RUV_API void ruv_overdrive(long flag);

// Debug statistics: kernel code records counters under a key with a printf-like atom
// format and asks first whether anyone listens. Nobody does in this system:
// setformat answers 0, setatoms -1, isenabled 0, and nothing is kept.
RUV_API long ruvdebug_setformat(symbol *key, const char *format, ...);
RUV_API long ruvdebug_setatoms(symbol *key, long count, atom *atoms);
RUV_API long ruvdebug_isenabled(void);

// Services the handler ran since start-up (one per invoke), for diagnostics.
RUV_API int64_t ruvapplication_servicecount(void);

// ---- the redraw queue -----------------------------------------------------

// The "sysqelem" class, the list and its region (safe to call more than once).
RUV_API void sysqelem_initclass(void);
// A redraw element calling fn(owner, element) in a redraw pass.
RUV_API object *sysqelem_new(void *owner, method fn, void *spare1, void *spare2);
// Queues the element unless it is queued; raises the redraw flag when the queue was empty.
RUV_API void sysqelem_set(object *element);
// Takes it out of the queue: 1 when it was queued, else 0. Also its free function.
RUV_API long sysqelem_unset(object *element);
// Redraw throttle: *old gets the old value; n is set unless it is -1.
RUV_API void sysqelem_setthrottle(int64_t n, int64_t *old);
// Flush rate in milliseconds (the application's refresh rate sets 1000 / rate).
// A negative value is a minimum time between two redraw passes.
RUV_API void sysqelem_setflushrate(double ms);
RUV_API double sysqelem_getflushrate(void);
// One redraw pass (main thread).
RUV_API void sysqelem_dequeue(void);

RUV_END_C
