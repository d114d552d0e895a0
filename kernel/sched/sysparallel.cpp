// Parallel worker tasks: a task hands all its workers but the last to the threads of
// a pool (the process-wide low-priority pool, or a pool of its own), runs the last
// on the calling thread and waits for the others. Pool threads are made once and
// kept; between executions they spin briefly before they sleep, so that a task run
// over and over (audio work, one block after another) wakes them without a system
// call.
#include "ruv/sysparallel.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "kernel/objects/class_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/linklist.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"
#include "ruv/systimer.h"

namespace {

// Splits a task's work over its workers and returns once all the handed-out ones are done.
// sysparallel_task_execute gets a pool from pool_of, claims it through executing, and lets
// hand_over put workers into slots. hand_over raises busy and moves a slot from kIdle to kRun;
// threadproc runs the worker, sets the slot back to kIdle and lowers busy through finished, which
// wakes the caller at zero. The classes and the shared pool come from sysparallel_init, so it must
// run before an object is allocated, and both constructors call it.
enum SlotState : int { kIdle = 0, kRun = 1, kQuit = 3 };

// How long an idle pool thread, and a caller waiting for its workers, look before
// they sleep.
constexpr auto kSpin = std::chrono::microseconds(200);

// Tells the processor that this is a spin loop, which eases the load on a sibling hardware thread;
// on other architectures it does nothing.
inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Returns true as soon as done() holds, and false if it still fails when the time is up. The
// caller must then sleep by its own means.
template <typename Done>
bool spin_until(Done done)
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (unsigned i = 0;; ++i) {
        if (done()) return true;
        cpu_relax();
        // The clock is read once in 64 rounds, first at i = 63, to keep the loop cheap. The last
        // call of done() catches a change made since the previous look.
        if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) return done();
    }
}

}  // namespace

// One pool thread and its mailbox. Worker i of a task goes to slot i, and the thread is made at
// the first hand-over to that slot.
struct PoolSlot {
    systhread thread = nullptr;
    systhread_mutex mutex = nullptr;
    systhread_cond cond = nullptr;
    // Written before state becomes kRun and read after kRun is seen; the release and acquire on
    // state order it, so relaxed access is enough here.
    std::atomic<t_sysparallel_worker *> worker{nullptr};
    // hand_over sets kRun, the pool thread sets kIdle again when the worker returns, and pool_free
    // sets kQuit.
    std::atomic<int> state{kIdle};
    bool sleeping = false;  // under the mutex
    t_sysparallel_pool *pool = nullptr;
};

struct _sysparallel_pool {
    PoolSlot slots[SYSPARALLEL_MAX_WORKERS];
    // Workers handed to slots and not yet finished; the caller waits for it to reach zero.
    std::atomic<int64_t> busy{0};
    // One execution at a time: a second caller is refused instead of sharing the
    // busy count with the first.
    std::atomic<bool> executing{false};
    // Used with cond only for the caller's sleep in sysparallel_task_execute; the counters above
    // are atomic and need no lock.
    systhread_mutex mutex = nullptr;
    systhread_cond cond = nullptr;
    char priority = 0;
};

namespace {

ruvclass *g_task_class = nullptr;
ruvclass *g_worker_class = nullptr;
// Shared by the tasks whose priority asks for no pool of their own. It is never stored in a task's
// pool field, so freeing a task leaves it alone.
t_sysparallel_pool *g_low_pool = nullptr;

// The real-time parameters high-priority workers take: from the first thread that
// asks for a high-priority pool (normally the audio thread), or the timer's own
// when that thread is not a real-time one.
struct HighPolicy {
    std::once_flag once;
    int policy = SCHED_FIFO;
    sched_param param{};
} g_high;
std::atomic<bool> g_policy_reported{false};

// Must run on the asking thread, before the pool's threads start, because apply_priority reads
// g_high from those threads. Later calls change nothing.
void record_high_policy()
{
    std::call_once(g_high.once, [] {
        int policy = 0;
        sched_param param{};
        const int err = pthread_getschedparam(pthread_self(), &policy, &param);
        if (err) {
            post("get_threadpolicy() time constraint failed. %d", err);
            // Leads to the fallback below, as for a thread that is not real-time.
            policy = SCHED_OTHER;
        }
        if (policy == SCHED_FIFO || policy == SCHED_RR) {
            g_high.policy = policy;
            g_high.param = param;
        } else {
            g_high.policy = SCHED_FIFO;
            // The clamp keeps the value legal for the platform: with Linux's range of 1 to 99, 60
            // stays 60.
            g_high.param.sched_priority =
                std::clamp(60, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
        }
    });
}

// Acts on the calling thread, so threadproc calls it first. HIGH wins when MEDIUM is set too; with
// neither bit the thread keeps the priority it was created with.
void apply_priority(char priority)
{
    if (priority & SYSPARALLEL_PRIORITY_HIGH) {
        const int err = pthread_setschedparam(pthread_self(), g_high.policy, &g_high.param);
        // Refused in a container or without the right: said once, the thread runs on.
        if (err && !g_policy_reported.exchange(true))
            post("set_threadpolicy() time constraint failed. %d", err);
    } else if (priority & SYSPARALLEL_PRIORITY_MEDIUM) {
        systhread_setpriority(systhread_self(), 15);
    }
}

void finished(t_sysparallel_pool *pool)
{
    // fetch_sub gives the old value, so 1 means this was the last worker. Broadcasting under the
    // mutex keeps the wake-up from falling between the caller's look at busy and its wait.
    if (pool->busy.fetch_sub(1) == 1) {
        systhread_mutex_lock(pool->mutex);
        systhread_cond_broadcast(pool->cond);
        systhread_mutex_unlock(pool->mutex);
    }
}

// Holds the slot's mutex while a worker runs and lets go of it only to spin or sleep. pool_free
// therefore can't write kQuit in the middle of a worker and have it overwritten by kIdle.
void *threadproc(void *arg)
{
    auto *slot = static_cast<PoolSlot *>(arg);
    apply_priority(slot->pool->priority);
    systhread_mutex_lock(slot->mutex);
    for (;;) {
        const int state = slot->state.load(std::memory_order_acquire);
        if (state == kRun) {
            sysparallel_worker_execute(slot->worker.load(std::memory_order_relaxed));
            // The slot must be idle before busy drops: once busy is zero the next execution may
            // start, and a slot still marked kRun would be refused by hand_over.
            slot->state.store(kIdle, std::memory_order_release);
            finished(slot->pool);
            continue;
        }
        if (state == kQuit) break;
        // Look a little while without the mutex, then sleep until signalled.
        systhread_mutex_unlock(slot->mutex);
        spin_until([slot] { return slot->state.load(std::memory_order_acquire) != kIdle; });
        systhread_mutex_lock(slot->mutex);
        // The state is set to kRun or kQuit under this mutex, so after this second look no change
        // can slip in before the wait releases it. A wake-up without cause just goes round the
        // loop again.
        if (slot->state.load(std::memory_order_acquire) != kIdle) continue;
        slot->sleeping = true;
        systhread_cond_wait(slot->cond, slot->mutex);
        slot->sleeping = false;
    }
    systhread_mutex_unlock(slot->mutex);
    return nullptr;
}

// Sets up the slots but starts no thread, so an unused pool costs only memory and locks.
t_sysparallel_pool *pool_new(char priority)
{
    auto *pool = new (std::nothrow) t_sysparallel_pool;
    if (!pool) return nullptr;
    pool->priority = priority;
    systhread_mutex_new(&pool->mutex, 0);
    systhread_cond_new(&pool->cond, 0);
    for (PoolSlot &s : pool->slots) {
        systhread_mutex_new(&s.mutex, 0);
        systhread_cond_new(&s.cond, 0);
        // threadproc receives only its slot and finds the priority and the busy count through this
        // pointer.
        s.pool = pool;
    }
    return pool;
}

// Stops and joins the threads before the pool's own mutex and condition go, since a thread may
// still be inside finished() after the caller has seen busy reach zero. Null is accepted.
void pool_free(t_sysparallel_pool *pool)
{
    if (!pool) return;
    for (PoolSlot &s : pool->slots) {
        if (s.thread) {
            systhread_mutex_lock(s.mutex);
            s.state.store(kQuit, std::memory_order_release);
            systhread_cond_signal(s.cond);
            systhread_mutex_unlock(s.mutex);
            systhread_join(s.thread, nullptr);
        }
        systhread_cond_free(s.cond);
        systhread_mutex_free(s.mutex);
    }
    systhread_cond_free(pool->cond);
    systhread_mutex_free(pool->mutex);
    delete pool;
}

// Picks the shared pool, or makes the task's own on first use. An own pool keeps the priority it
// was made with: changing the attribute later does not alter its threads.
t_sysparallel_pool *pool_of(t_sysparallel_task *t)
{
    const char p = t->priority;
    const bool own = (p & (SYSPARALLEL_PRIORITY_TASK_LOCAL | SYSPARALLEL_PRIORITY_TASK_LOCAL_ALT |
                           SYSPARALLEL_PRIORITY_MEDIUM | SYSPARALLEL_PRIORITY_HIGH)) != 0;
    if (!own) return g_low_pool;
    if (p & SYSPARALLEL_PRIORITY_HIGH) record_high_policy();
    if (!t->pool) t->pool = pool_new(p);
    return t->pool;
}

// Returns false, with busy and state as they were, when the slot can't take the worker; the caller
// must then run it.
bool hand_over(t_sysparallel_pool *pool, long index, t_sysparallel_worker *w)
{
    PoolSlot &s = pool->slots[index];
    // Looked at before locking, because a running thread holds the mutex and the lock would block
    // until its worker ended.
    if (s.state.load(std::memory_order_acquire) != kIdle) return false;
    systhread_mutex_lock(s.mutex);
    s.worker.store(w, std::memory_order_relaxed);
    // Counted before kRun is published; otherwise the thread could finish first and take busy
    // below its true value.
    pool->busy.fetch_add(1);
    s.state.store(kRun, std::memory_order_release);
    // The new thread's first lock waits for this mutex, so s.thread is written and any failure
    // undone before it can look at the slot.
    if (!s.thread && systhread_create(threadproc, &s, 0, 0, 0, &s.thread) != 0) {
        s.thread = nullptr;
        s.state.store(kIdle, std::memory_order_release);
        systhread_mutex_unlock(s.mutex);
        pool->busy.fetch_sub(1);
        return false;
    }
    // A spinning thread sees the state by itself, so only a sleeping one needs the signal and its
    // possible system call.
    if (s.sleeping) systhread_cond_signal(s.cond);
    systhread_mutex_unlock(s.mutex);
    return true;
}

long processor_count()
{
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? n : 1;
}

// Zero means one worker per online processor, a negative count its magnitude, and the result is
// capped: -3 gives 3.
long clamp_count(long n)
{
    if (n == 0) n = processor_count();
    n = std::labs(n);
    return std::min<long>(n, SYSPARALLEL_MAX_WORKERS);
}

// Workers hold their own copy of the procedure, so it is written to them too, up to
// maxworkercount, including those a lowered workercount leaves out for now.
void task_workerproc(t_sysparallel_task *t, method fn)
{
    t->workerproc = fn;
    for (long i = 0; i < t->maxworkercount; ++i)
        if (t->workers[i]) t->workers[i]->workerproc = fn;
}

void task_data(t_sysparallel_task *t, void *data)
{
    t->data = data;
    for (long i = 0; i < t->maxworkercount; ++i)
        if (t->workers[i]) t->workers[i]->data = data;
}

// Carries the long result in the pointer that a message returns, so -1 survives the round trip
// through intptr_t.
void *task_execute_method(t_sysparallel_task *t)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(sysparallel_task_execute(t)));
}

void *task_cancel_method(t_sysparallel_task *t)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(sysparallel_task_cancel(t)));
}

void *worker_execute_method(t_sysparallel_worker *w)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(sysparallel_worker_execute(w)));
}

void make_classes()
{
    ruvclass *t = class_new("sysparallel_task", nullptr, reinterpret_cast<method>(sysparallel_task_free),
                            sizeof(t_sysparallel_task), nullptr, 0);
    class_obexoffset_set(t, offsetof(t_sysparallel_task, obex));
    class_addmethod(t, reinterpret_cast<method>(task_execute_method), "execute", 0);
    class_addmethod(t, reinterpret_cast<method>(task_cancel_method), "cancel", 0);
    class_addmethod(t, reinterpret_cast<method>(task_workerproc), "workerproc", atomtype_cant, 0);
    class_addmethod(t, reinterpret_cast<method>(task_data), "data", atomtype_cant, 0);
    class_addattr(t, attr_offset_new("priority", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_sysparallel_task, priority)));
    class_addattr(t, attr_offset_new("benchmark", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_sysparallel_task, benchmark)));
    class_addattr(t, attr_offset_new("iteration", gensym("long"), 0, nullptr, nullptr,
                                     offsetof(t_sysparallel_task, iteration)));
    // The times are results of a benchmarked run, so they can be read but not set as attributes.
    class_addattr(t, attr_offset_new("begintime", gensym("float64"), ATTR_FLAG_NOSET, nullptr, nullptr,
                                     offsetof(t_sysparallel_task, begintime)));
    class_addattr(t, attr_offset_new("endtime", gensym("float64"), ATTR_FLAG_NOSET, nullptr, nullptr,
                                     offsetof(t_sysparallel_task, endtime)));
    class_register(gensym("nobox"), t);
    g_task_class = t;

    ruvclass *w = class_new("sysparallel_worker", nullptr, reinterpret_cast<method>(sysparallel_worker_free),
                            sizeof(t_sysparallel_worker), nullptr, 0);
    class_obexoffset_set(w, offsetof(t_sysparallel_worker, obex));
    class_addmethod(w, reinterpret_cast<method>(worker_execute_method), "execute", 0);
    class_addattr(w, attr_offset_new("id", gensym("long"), ATTR_FLAG_NOSET, nullptr, nullptr,
                                     offsetof(t_sysparallel_worker, id)));
    class_addattr(w, attr_offset_new("begintime", gensym("float64"), ATTR_FLAG_NOSET, nullptr, nullptr,
                                     offsetof(t_sysparallel_worker, begintime)));
    class_addattr(w, attr_offset_new("endtime", gensym("float64"), ATTR_FLAG_NOSET, nullptr, nullptr,
                                     offsetof(t_sysparallel_worker, endtime)));
    class_register(gensym("nobox"), w);
    g_worker_class = w;
    // Made along with the classes, so that it is there before a first task can ask for it.
    g_low_pool = pool_new(SYSPARALLEL_PRIORITY_LOW);
}

}  // namespace

// Registered by name as the object layer starts and made at the first look-up of one
// of its classes or the first task, whichever comes first.
void sysparallel_init(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        DeferredMaker making(sysparallel_init);
        if (making.first()) make_classes();
    });
}

long sysparallel_processorcount(void)
{
    return processor_count();
}

t_sysparallel_task *sysparallel_task_new(void *data, method fn, long workers)
{
    if (!fn) return nullptr;
    sysparallel_init();
    auto *t = static_cast<t_sysparallel_task *>(object_alloc(g_task_class));
    if (!t) return nullptr;
    t->data = data;
    t->workerproc = fn;
    const long count = clamp_count(workers);
    // Sized for the maximum and cleared, whatever the count, so sysparallel_task_free can scan the
    // full array even if creation stops halfway: if the third worker fails, two are freed and the
    // rest are null.
    t->workers = static_cast<t_sysparallel_worker **>(
        sysmem_newptrclear(static_cast<long>(sizeof(t_sysparallel_worker *)) * SYSPARALLEL_MAX_WORKERS));
    if (!t->workers) {
        object_free(t);
        return nullptr;
    }
    // maxworkercount stays at the number of workers made; workercount is how many of them the next
    // execution uses.
    t->maxworkercount = count;
    t->workercount = count;
    for (long i = 0; i < count; ++i) {
        t_sysparallel_worker *w = sysparallel_worker_new(data, fn, t);
        if (!w) {
            object_free(t);
            return nullptr;
        }
        w->id = i;
        t->workers[i] = w;
    }
    return t;
}

// Can lower the count and raise it again, but not beyond the workers made: on a task created with
// 4, asking for 8 gives 4 and -2 gives 2.
long sysparallel_task_workercount(t_sysparallel_task *task, long workers)
{
    if (!task) return -1;
    task->workercount = std::min<long>(clamp_count(workers), task->maxworkercount);
    return 0;
}

long sysparallel_task_execute(t_sysparallel_task *task)
{
    if (!task || !task->workers) return -1;
    t_sysparallel_pool *pool = pool_of(task);
    // The exchange comes last, so the flag is taken only by a call that goes on to clear it. A
    // worker on the shared pool that executes another task of that pool gets -1 here.
    if (!pool || pool->busy.load() > 0 || pool->executing.exchange(true)) return -1;
    // Read once, so a worker changing workercount can't alter this run; the value is written back
    // at the end, which drops such a change.
    const atom_long count = task->workercount;
    if (task->benchmark) task->begintime = systimer_gettime();
    // With this flag the loop is skipped and just the worker with the highest index runs.
    if (!(task->runflags & SYSPARALLEL_RUN_CALLER_ONLY)) {
        // With a count of 4, workers 0, 1 and 2 go to slots 0, 1 and 2, and worker 3 runs below on
        // this thread.
        for (long i = 0; i + 1 < count; ++i) {
            // A slot that cannot take the worker (no thread could be made) leaves
            // it to the caller rather than losing its share of the work.
            if (!hand_over(pool, i, task->workers[i])) sysparallel_worker_execute(task->workers[i]);
        }
    }
    if (count > 0) sysparallel_worker_execute(task->workers[count - 1]);
    if (count > 1 && !spin_until([pool] { return pool->busy.load() == 0; })) {
        systhread_mutex_lock(pool->mutex);
        while (pool->busy.load() > 0) systhread_cond_wait(pool->cond, pool->mutex);
        systhread_mutex_unlock(pool->mutex);
    }
    if (task->benchmark) task->endtime = systimer_gettime();
    task->workercount = count;
    // Released only after busy has reached zero, so the next execution finds the slots idle.
    pool->executing.store(false);
    return 0;
}

// Only raises a flag: it interrupts no worker, and sysparallel_task_execute neither tests nor
// clears it.
long sysparallel_task_cancel(t_sysparallel_task *task)
{
    if (task) task->cancel = 1;
    return 0;
}

void sysparallel_task_free(t_sysparallel_task *task)
{
    if (!task) return;
    // The pool goes first: joining its threads makes sure none of them still uses a worker freed
    // below.
    pool_free(task->pool);
    task->pool = nullptr;
    if (task->workers) {
        for (long i = 0; i < SYSPARALLEL_MAX_WORKERS; ++i)
            if (task->workers[i]) object_free(task->workers[i]);
        sysmem_freeptr(task->workers);
        task->workers = nullptr;
    }
}

// Prints the times of the last run made with benchmark on; other runs leave them untouched.
void sysparallel_task_benchprint(t_sysparallel_task *task)
{
    if (!task) return;
    post("SYSPARALLEL BENCH");
    post("PROCESSOR COUNT: %d", static_cast<int>(processor_count()));
    post("WORKER COUNT: %d", static_cast<int>(task->workercount));
    post("TOTAL TASK TIME:  %f", task->endtime - task->begintime);
    double total = 0;
    for (long i = 0; i < task->workercount; ++i) {
        t_sysparallel_worker *w = task->workers ? task->workers[i] : nullptr;
        if (!w) {
            post("error trying to print worker[%d]", static_cast<int>(i));
            continue;
        }
        post("WORKER[%d] TIME:  %f", static_cast<int>(i), w->endtime - w->begintime);
        // Workers overlap in time, so the sum can exceed the task's time: three that take 2.0 each
        // side by side add up to 6.0, with an average of 2.0.
        total += w->endtime - w->begintime;
    }
    post("AVERAGE WORKER TIME: %f",
         task->workercount > 0 ? total / static_cast<double>(task->workercount) : 0.0);
}

// Ties the worker to the task but does not enter it in task->workers; sysparallel_task_new does
// that and sets the id.
t_sysparallel_worker *sysparallel_worker_new(void *data, method fn, t_sysparallel_task *task)
{
    if (!fn || !task) return nullptr;
    sysparallel_init();
    auto *w = static_cast<t_sysparallel_worker *>(object_alloc(g_worker_class));
    if (!w) return nullptr;
    w->data = data;
    w->workerproc = fn;
    w->task = task;
    return w;
}

long sysparallel_worker_execute(t_sysparallel_worker *worker)
{
    if (!worker) return -1;
    const bool bench = worker->task && worker->task->benchmark;
    if (bench) worker->begintime = systimer_gettime();
    // The procedure gets the worker, not the data, and reaches data, id and task through it.
    reinterpret_cast<sysparallel_workerproc>(worker->workerproc)(worker);
    if (bench) worker->endtime = systimer_gettime();
    return 0;
}

// Nothing to release: data and task are borrowed pointers.
void sysparallel_worker_free(t_sysparallel_worker *) {}
