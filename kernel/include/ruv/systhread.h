// Threads, mutexes, conditions, read-write locks, thread-specific keys, the
// thread-kind questions (main, timer, audio) and critical regions.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

typedef void *systhread;                           // the platform thread handle
typedef struct _systhread_mutex *systhread_mutex;  // platform mutex storage
typedef struct _systhread_cond *systhread_cond;    // platform condition storage
typedef struct _systhread_rwlock *systhread_rwlock;
typedef unsigned int systhread_key;
typedef struct _critical *critical;  // a recursive mutex used as a critical region

typedef void *(*systhread_fn)(void *arg);

// Mutex kinds (flags of systhread_mutex_new).
enum { SYSTHREAD_MUTEX_NORMAL = 0, SYSTHREAD_MUTEX_ERRORCHECK = 1, SYSTHREAD_MUTEX_RECURSIVE = 2 };

// Read-write lock kinds.
enum {
    SYSTHREAD_RWLOCK_SYSTEM = 0,  // a platform read-write lock
    SYSTHREAD_RWLOCK_LIGHT = 1    // spinning counts, for short sections on time-critical threads
};

// Priority scale of systhread_setpriority / systhread_getpriority.
#define SYSTHREAD_PRIORITY_MIN (-30)
#define SYSTHREAD_PRIORITY_MAX 30

// Start-up: records the main thread and its stack limit, makes the keys, the
// creation mutex and the default critical region. Runs before any other service.
RUV_API void systhread_init(void);
RUV_API void systhread_shutdown(void);

RUV_API long systhread_create(systhread_fn fn, void *arg, unsigned long stacksize, long priority, long flags,
                              systhread *thread);
RUV_API long systhread_join(systhread thread, unsigned int *result);
RUV_API long systhread_detach(systhread thread);
RUV_API void systhread_exit(long value);
RUV_API systhread systhread_self(void);
RUV_API long systhread_equal(systhread a, systhread b);
// ms > 0: milliseconds; ms <= 0: |ms| microseconds.
RUV_API void systhread_sleep(long ms);
RUV_API long systhread_setpriority(systhread thread, long priority);
RUV_API long systhread_getpriority(systhread thread);
RUV_API long systhread_terminate(systhread thread);
RUV_API void systhread_eliminatedenormals(void);

RUV_API short systhread_ismainthread(void);
RUV_API short systhread_istimerthread(void);
RUV_API void systhread_timerstacksetup(void);
RUV_API unsigned long systhread_getstacksize(void);
// The calling thread's stack limit, computed now.
RUV_API void *systhread_getstackbase(void);
// The calling thread's recorded stack limit: the main thread's from start-up, a
// timer thread's from systhread_timerstacksetup, otherwise computed now.
RUV_API void *systhread_getstacklimit(void);

RUV_API void systhread_markasaudiothread_begin(void);
RUV_API void systhread_markasaudiothread_end(void);
RUV_API short systhread_isaudiothread(void);

// Keys: destructors are refused (posted as an error, -1).
RUV_API long systhread_key_create(systhread_key *key, void (*destructor)(void *));
RUV_API long systhread_key_delete(systhread_key key);
RUV_API long systhread_setspecific(systhread_key key, const void *value);
RUV_API void *systhread_getspecific(systhread_key key);

RUV_API long systhread_mutex_new(systhread_mutex *m, long flags);
RUV_API long systhread_mutex_free(systhread_mutex m);
RUV_API long systhread_mutex_lock(systhread_mutex m);
RUV_API long systhread_mutex_unlock(systhread_mutex m);
RUV_API long systhread_mutex_trylock(systhread_mutex m);
// Creates *m on first use (under the process-wide creation mutex), then locks it.
RUV_API long systhread_mutex_newlock(systhread_mutex *m, long flags);

RUV_API long systhread_cond_new(systhread_cond *c, long flags);
RUV_API long systhread_cond_free(systhread_cond c);
RUV_API long systhread_cond_wait(systhread_cond c, systhread_mutex m);
// Waits at most `seconds`; answers ETIMEDOUT on a time-out.
RUV_API long systhread_cond_timedwait(systhread_cond c, systhread_mutex m, double seconds);
RUV_API long systhread_cond_signal(systhread_cond c);
RUV_API long systhread_cond_broadcast(systhread_cond c);

RUV_API long systhread_rwlock_new(systhread_rwlock *rw, long kind);
RUV_API long systhread_rwlock_free(systhread_rwlock rw);
RUV_API long systhread_rwlock_rdlock(systhread_rwlock rw);
RUV_API long systhread_rwlock_tryrdlock(systhread_rwlock rw);
RUV_API long systhread_rwlock_rdunlock(systhread_rwlock rw);
RUV_API long systhread_rwlock_wrlock(systhread_rwlock rw);
RUV_API long systhread_rwlock_trywrlock(systhread_rwlock rw);
RUV_API long systhread_rwlock_wrunlock(systhread_rwlock rw);
// Light kind only (-1 for the system kind): milliseconds a lock call may spin
// before it gives up with -1; 0 spins without limit.
RUV_API long systhread_rwlock_setspintime(systhread_rwlock rw, double ms);
RUV_API long systhread_rwlock_getspintime(systhread_rwlock rw, double *ms);

// Critical regions. A null region or (critical)-1 means the default region.
RUV_API void critical_new(critical *c);
RUV_API void critical_free(critical c);
RUV_API void critical_enter(critical c);
RUV_API void critical_exit(critical c);
// 0 when entered, else the platform's busy code.
RUV_API short critical_tryenter(critical c);
// The process-wide default region; the global scheduler uses it as its poll region.
RUV_API critical critical_getdefault(void);

RUV_END_C
