// Read-write locks behind one interface: the platform's lock, and a light lock
// of two spinning counts for short sections on time-critical threads.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "ruv/systhread.h"

namespace {

// Table of operations that makes the two kinds of lock interchangeable. systhread_rwlock_new picks
// a kind and stores the address of its constant table in the lock; the public functions at the end
// turn a null handle into -1 and otherwise call through that table. Zero means success, and
// anything else is -1 or an error code passed on from pthread.
struct RwOps {
    long (*rdlock)(systhread_rwlock);
    long (*tryrdlock)(systhread_rwlock);
    long (*rdunlock)(systhread_rwlock);
    long (*wrlock)(systhread_rwlock);
    long (*trywrlock)(systhread_rwlock);
    long (*wrunlock)(systhread_rwlock);
    void (*free)(systhread_rwlock);
    long (*setspintime)(systhread_rwlock, double);  // null for the system kind
    long (*getspintime)(systhread_rwlock, double *);
};

}  // namespace

// The part a handle points at. It has to stay the first member of both lock structs, because sys()
// and light() cast the handle straight back to the whole struct.
struct _systhread_rwlock {
    const RwOps *ops;
};

namespace {

struct SystemLock {
    _systhread_rwlock base;
    pthread_rwlock_t lock;
};

struct LightLock {
    _systhread_rwlock base;
    std::atomic<double> spintime;  // milliseconds; 0 waits without limit
    // Readers inside, plus those that have raised the count and are about to back out, so it can
    // be above zero for a moment with nobody reading.
    std::atomic<int32_t> readers;
    // Raised only with writermutex held, so it is 0 or 1; 1 means a writer is inside or waiting
    // for the readers to leave.
    std::atomic<int32_t> writers;
    pthread_mutex_t writermutex;  // writers take turns
};

SystemLock *sys(systhread_rwlock rw)
{
    return reinterpret_cast<SystemLock *>(rw);
}
LightLock *light(systhread_rwlock rw)
{
    return reinterpret_cast<LightLock *>(rw);
}

long sys_rdlock(systhread_rwlock rw)
{
    return pthread_rwlock_rdlock(&sys(rw)->lock);
}
long sys_tryrdlock(systhread_rwlock rw)
{
    return pthread_rwlock_tryrdlock(&sys(rw)->lock);
}
long sys_unlock(systhread_rwlock rw)
{
    return pthread_rwlock_unlock(&sys(rw)->lock);
}
long sys_wrlock(systhread_rwlock rw)
{
    return pthread_rwlock_wrlock(&sys(rw)->lock);
}
long sys_trywrlock(systhread_rwlock rw)
{
    return pthread_rwlock_trywrlock(&sys(rw)->lock);
}
void sys_free(systhread_rwlock rw)
{
    pthread_rwlock_destroy(&sys(rw)->lock);
}

const RwOps kSystemOps = {sys_rdlock, sys_tryrdlock, sys_unlock, sys_wrlock, sys_trywrlock,
                          sys_unlock, sys_free,      nullptr,    nullptr};

// Busy wait with a pause, yielding the processor now and then so that a spinner
// on a loaded machine does not starve the thread it waits for.
class Spinner {
public:
    // The deadline is fixed once, here, so the limit covers the whole wait and not each pause.
    explicit Spinner(double ms) : limited_(ms > 0)
    {
        if (limited_)
            deadline_ = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double, std::milli>(ms));
    }
    bool expired() const { return limited_ && std::chrono::steady_clock::now() > deadline_; }
    void pause()
    {
        // Calls 64, 128 and so on give up the processor; the calls between only pause, or return
        // at once on other processors.
        if (++spins_ % 64 == 0) {
            sched_yield();
        } else {
#if defined(__x86_64__) || defined(__i386__)
            _mm_pause();
#endif
        }
    }

private:
    bool limited_;
    std::chrono::steady_clock::time_point deadline_{};
    unsigned spins_ = 0;
};

// A reader that finds a writer registered backs its count out before it waits:
// the writer waits for the reader count to fall, so a reader that kept its count
// raised while waiting for the writer would stall both.
long light_rdlock(systhread_rwlock rw)
{
    LightLock *l = light(rw);
    Spinner spin(l->spintime.load(std::memory_order_relaxed));
    for (;;) {
        // Reader and writer each raise their own count first and then read the other's. Sequential
        // consistency guarantees that at least one of them sees the other; with weaker ordering
        // both could read 0 and enter together.
        l->readers.fetch_add(1, std::memory_order_seq_cst);
        if (l->writers.load(std::memory_order_seq_cst) == 0) return 0;
        l->readers.fetch_sub(1, std::memory_order_seq_cst);
        // Once the writer has gone the outer loop starts over with the raise, since another writer
        // may register in between. The limit is tested only while a writer is present.
        while (l->writers.load(std::memory_order_acquire) != 0) {
            if (spin.expired()) return -1;
            spin.pause();
        }
    }
}

long light_tryrdlock(systhread_rwlock rw)
{
    LightLock *l = light(rw);
    l->readers.fetch_add(1, std::memory_order_seq_cst);
    if (l->writers.load(std::memory_order_seq_cst) != 0) {
        l->readers.fetch_sub(1, std::memory_order_seq_cst);
        return -1;
    }
    return 0;
}

long light_rdunlock(systhread_rwlock rw)
{
    // Release order lets a writer that sees the count at 0 rely on this reader's accesses being
    // finished.
    light(rw)->readers.fetch_sub(1, std::memory_order_release);
    return 0;
}

// A thread that holds the read lock must not call this: its own count would keep the wait from
// ending, for ever when the spin time is 0.
long light_wrlock(systhread_rwlock rw)
{
    LightLock *l = light(rw);
    // The clock starts before the mutex is taken, so time spent behind another writer counts, but
    // only the wait for readers can time out.
    Spinner spin(l->spintime.load(std::memory_order_relaxed));
    int err = pthread_mutex_lock(&l->writermutex);
    if (err) return err;
    // Registering before the wait turns new readers away, so a steady stream of them cannot hold
    // the writer off.
    l->writers.fetch_add(1, std::memory_order_seq_cst);
    while (l->readers.load(std::memory_order_seq_cst) != 0) {
        if (spin.expired()) {
            l->writers.fetch_sub(1, std::memory_order_seq_cst);
            pthread_mutex_unlock(&l->writermutex);
            return -1;
        }
        spin.pause();
    }
    return 0;
}

long light_trywrlock(systhread_rwlock rw)
{
    LightLock *l = light(rw);
    if (pthread_mutex_trylock(&l->writermutex) != 0) return -1;
    l->writers.fetch_add(1, std::memory_order_seq_cst);
    // A reader that is just backing out also counts here, so the try can fail although no one
    // holds the lock.
    if (l->readers.load(std::memory_order_seq_cst) != 0) {
        l->writers.fetch_sub(1, std::memory_order_seq_cst);
        pthread_mutex_unlock(&l->writermutex);
        return -1;
    }
    return 0;
}

long light_wrunlock(systhread_rwlock rw)
{
    LightLock *l = light(rw);
    // Publishes the writer's changes to readers that then see 0. The mutex goes last, so the next
    // writer registers only after this one has left.
    l->writers.fetch_sub(1, std::memory_order_release);
    return pthread_mutex_unlock(&l->writermutex);
}

void light_free(systhread_rwlock rw)
{
    pthread_mutex_destroy(&light(rw)->writermutex);
}

long light_setspintime(systhread_rwlock rw, double ms)
{
    // A negative time is stored as 0, which means no limit. Waits already under way keep the limit
    // they began with.
    light(rw)->spintime.store(ms > 0 ? ms : 0, std::memory_order_relaxed);
    return 0;
}

long light_getspintime(systhread_rwlock rw, double *ms)
{
    if (!ms) return -1;
    *ms = light(rw)->spintime.load(std::memory_order_relaxed);
    return 0;
}

const RwOps kLightOps = {light_rdlock, light_tryrdlock,   light_rdunlock,
                         light_wrlock, light_trywrlock,   light_wrunlock,
                         light_free,   light_setspintime, light_getspintime};

}  // namespace

// The handle stays null unless the lock was fully set up; an unknown kind answers -1.
long systhread_rwlock_new(systhread_rwlock *rw, long kind)
{
    if (!rw) return -1;
    *rw = nullptr;
    if (kind == SYSTHREAD_RWLOCK_SYSTEM) {
        auto *l = new (std::nothrow) SystemLock;
        if (!l) return RUV_ERR_OUT_OF_MEMORY;
        l->base.ops = &kSystemOps;
        int err = pthread_rwlock_init(&l->lock, nullptr);
        if (err) {
            delete l;
            return err;
        }
        *rw = &l->base;
        return 0;
    }
    if (kind == SYSTHREAD_RWLOCK_LIGHT) {
        auto *l = new (std::nothrow) LightLock;
        if (!l) return RUV_ERR_OUT_OF_MEMORY;
        l->base.ops = &kLightOps;
        l->spintime.store(0);
        l->readers.store(0);
        l->writers.store(0);
        int err = pthread_mutex_init(&l->writermutex, nullptr);
        if (err) {
            delete l;
            return err;
        }
        *rw = &l->base;
        return 0;
    }
    return -1;
}

long systhread_rwlock_free(systhread_rwlock rw)
{
    if (!rw) return -1;
    rw->ops->free(rw);
    // The table's free entry destroys only the pthread object. The table's address then tells the
    // real type, which delete needs because the base has no virtual destructor.
    if (rw->ops == &kSystemOps)
        delete sys(rw);
    else
        delete light(rw);
    return 0;
}

long systhread_rwlock_rdlock(systhread_rwlock rw)
{
    return rw ? rw->ops->rdlock(rw) : -1;
}
long systhread_rwlock_tryrdlock(systhread_rwlock rw)
{
    return rw ? rw->ops->tryrdlock(rw) : -1;
}
long systhread_rwlock_rdunlock(systhread_rwlock rw)
{
    return rw ? rw->ops->rdunlock(rw) : -1;
}
long systhread_rwlock_wrlock(systhread_rwlock rw)
{
    return rw ? rw->ops->wrlock(rw) : -1;
}
long systhread_rwlock_trywrlock(systhread_rwlock rw)
{
    return rw ? rw->ops->trywrlock(rw) : -1;
}
long systhread_rwlock_wrunlock(systhread_rwlock rw)
{
    return rw ? rw->ops->wrunlock(rw) : -1;
}

long systhread_rwlock_setspintime(systhread_rwlock rw, double ms)
{
    if (!rw || !rw->ops->setspintime) return -1;
    return rw->ops->setspintime(rw, ms);
}

long systhread_rwlock_getspintime(systhread_rwlock rw, double *ms)
{
    if (!rw || !rw->ops->getspintime) return -1;
    return rw->ops->getspintime(rw, ms);
}
