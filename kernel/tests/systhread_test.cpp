// Threads and locks: thread start and join, thread-kind marks, keys, mutexes,
// critical regions, both read-write lock kinds and timed condition waits.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "console_capture.h"
#include "ruv/post.h"
#include "ruv/systhread.h"

namespace {

using Clock = std::chrono::steady_clock;

// Gives fractions of a millisecond. The steady clock does not jump when the system time is set, so
// the bounds in these tests hold.
double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs fn on a kernel thread and answers what it returned.
template <typename F>
auto on_thread(F fn) -> decltype(fn())
{
    using R = decltype(fn());
    // The job lives on the caller's stack and the new thread writes its result there, so the join
    // must come before this function returns. R needs a default value, because the result exists
    // before fn has run.
    struct Job {
        F fn;
        R result;
    } job{fn, R{}};
    systhread t = nullptr;
    // The lambda captures nothing, so it converts to the plain function pointer that the call
    // takes. Everything the thread needs travels through the job pointer.
    EXPECT_EQ(systhread_create(
                  [](void *arg) -> void * {
                      auto *j = static_cast<Job *>(arg);
                      j->result = j->fn();
                      return nullptr;
                  },
                  &job, 0, 0, 0, &t),
              0);
    // The join also makes the thread's write to the result visible here, so reading it needs no
    // lock.
    EXPECT_EQ(systhread_join(t, nullptr), 0);
    return job.result;
}

}  // namespace

TEST(Systhread, JoinGivesTheLowBitsOfTheResult)
{
    systhread t = nullptr;
    // The thread returns its own argument. The result is an unsigned int, so of 0x1234567890 only
    // the low 32 bits, 0x34567890, come back.
    ASSERT_EQ(systhread_create([](void *arg) -> void * { return arg; },
                               reinterpret_cast<void *>(uintptr_t{0x1234567890}), 0, 0, 0, &t),
              0);
    unsigned int result = 0;
    EXPECT_EQ(systhread_join(t, &result), 0);
    EXPECT_EQ(result, 0x34567890u);
    EXPECT_EQ(systhread_join(nullptr, &result), -1);
    EXPECT_EQ(systhread_create(nullptr, nullptr, 0, 0, 0, &t), -1);
}

TEST(Systhread, MainThreadIsTheOneThatStartedTheKernel)
{
    // This holds only if the tests run on the same thread that started the kernel.
    EXPECT_TRUE(systhread_ismainthread());
    EXPECT_FALSE(on_thread([] { return (bool)systhread_ismainthread(); }));
    EXPECT_TRUE(systhread_equal(systhread_self(), systhread_self()));
    // The capture is evaluated on the main thread, so the new thread compares its own handle with
    // the main thread's and not with itself.
    EXPECT_FALSE(
        on_thread([main = systhread_self()] { return (bool)systhread_equal(main, systhread_self()); }));
}

TEST(Systhread, TimerMarkIsPerThreadAndNeverOnTheMainThread)
{
    // On the main thread the setup call must have no effect on the mark, which the next line
    // checks.
    systhread_timerstacksetup();
    EXPECT_FALSE(systhread_istimerthread()) << "the main thread is never a timer thread";
    struct Seen {
        bool before, after;
        char *limit;
        char *local;
    };
    Seen seen = on_thread([] {
        bool before = systhread_istimerthread();
        systhread_timerstacksetup();
        return Seen{before, (bool)systhread_istimerthread(), static_cast<char *>(systhread_getstacklimit()),
                    static_cast<char *>(__builtin_frame_address(0))};
    });
    EXPECT_FALSE(seen.before);
    EXPECT_TRUE(seen.after);
    // The limit lies below the thread's frames, at least the safety margin below.
    EXPECT_LT(seen.limit, seen.local);
    // The mark set on the other thread must not show up here, nor on a thread started after the
    // marked one has ended.
    EXPECT_FALSE(systhread_istimerthread());
    EXPECT_FALSE(on_thread([] { return (bool)systhread_istimerthread(); })) << "a fresh thread is unmarked";
}

TEST(Systhread, AudioMarksNest)
{
    // The marks are counted: the depth goes 0, 2, 1, 0, which reads as false, true, true, false.
    // With a simple flag the first end would already clear the mark and the third value would be
    // false.
    auto marks = on_thread([] {
        std::vector<bool> m;
        m.push_back(systhread_isaudiothread());
        systhread_markasaudiothread_begin();
        systhread_markasaudiothread_begin();
        m.push_back(systhread_isaudiothread());
        systhread_markasaudiothread_end();
        m.push_back(systhread_isaudiothread());
        systhread_markasaudiothread_end();
        m.push_back(systhread_isaudiothread());
        return m;
    });
    EXPECT_EQ(marks, (std::vector<bool>{false, true, true, false}));
    EXPECT_FALSE(systhread_isaudiothread());
}

TEST(Systhread, StackLimitsLieInsideTheStack)
{
    // The frame address, not a local's: instrumented builds may keep locals off the stack.
    auto *here = static_cast<char *>(__builtin_frame_address(0));
    auto *limit = static_cast<char *>(systhread_getstacklimit());
    // The stack grows downwards, so the limit must lie below the current frame, and the limit plus
    // the stack's size must lie above it.
    EXPECT_LT(limit, here);
    EXPECT_GT(limit + systhread_getstacksize(), here);
    EXPECT_GE(systhread_getstacksize(), 64UL * 1024);
    EXPECT_GT(on_thread([] { return systhread_getstacksize(); }), 0UL);
}

// The main thread's stack is bounded where the thread library puts it, though its
// memory map is no longer read for it: the lowest address the library reports, plus
// the margin that the recursion checks keep. Asked again it is the same.
TEST(Systhread, TheMainThreadsStackBaseIsWhereTheThreadLibraryPutsIt)
{
    ASSERT_TRUE(systhread_ismainthread());
    pthread_attr_t attr;
    // This GNU extension fills the attributes of a running thread. They may own memory, so they
    // are destroyed as soon as the address and size have been read.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    void *addr = nullptr;
    size_t size = 0;
    ASSERT_EQ(pthread_attr_getstack(&attr, &addr, &size), 0);
    pthread_attr_destroy(&attr);
    // The library reports the lowest address of the stack and the margin of 64 KB is added on top.
    // A stack starting at 0x10000000 would give 0x10010000.
    char *expected = static_cast<char *>(addr) + 64 * 1024;
    EXPECT_EQ(static_cast<char *>(systhread_getstackbase()), expected)
        << "the library's stack is [" << addr << ", +" << size << ")";
    EXPECT_EQ(static_cast<char *>(systhread_getstacklimit()), expected);
    // The base is asked for a second time, after the limit, to show that the answer does not
    // change between calls.
    EXPECT_EQ(static_cast<char *>(systhread_getstackbase()), expected);
}

TEST(Systhread, NewThreadsFlushDenormals)
{
#if defined(__x86_64__)
    unsigned csr = on_thread([] { return _mm_getcsr(); });
    // Bit 15 of the SSE control register flushes denormal results to zero and bit 6 reads denormal
    // operands as zero. The mask leaves out the other bits, and both of these must be set.
    EXPECT_EQ(csr & 0x8040u, 0x8040u);
    float result = on_thread([] {
        // Volatile keeps the compiler from working out the product itself, which would bypass the
        // thread's floating-point mode. The smallest normal float is about 1.18e-38, so even the
        // doubled value of 2e-39 is denormal and must come out as 0.
        volatile float tiny = 1e-39f;  // a denormal
        volatile float two = 2.0f;
        return tiny * two;
    });
    EXPECT_EQ(result, 0.0f);
#else
    GTEST_SKIP() << "checked on x86-64 only";
#endif
}

TEST(Systhread, SleepUnits)
{
    auto start = Clock::now();
    systhread_sleep(5);
    double slept = ms_since(start);
    EXPECT_GE(slept, 4.9);
    EXPECT_LT(slept, 1000.0);

    start = Clock::now();
    // Positive values are milliseconds and negative ones microseconds, so -250 sleeps for 0.25 ms.
    // The lower bounds sit just under the requested times, and the upper ones are wide enough for
    // a busy machine.
    systhread_sleep(-250);  // microseconds
    slept = ms_since(start);
    EXPECT_GE(slept, 0.24);
    EXPECT_LT(slept, 200.0);
}

TEST(Systhread, PriorityScaleOnTheDefaultPolicy)
{
    // The default policy has a single level: every point of the scale maps to it.
    auto result = on_thread([] {
        std::vector<long> r;
        // Each point adds two values, the result of setting and the priority read back, so three
        // points give the six zeros expected below.
        for (long p : {30L, -30L, 0L}) {
            r.push_back(systhread_setpriority(systhread_self(), p));
            r.push_back(systhread_getpriority(systhread_self()));
        }
        return r;
    });
    EXPECT_EQ(result, (std::vector<long>{0, 0, 0, 0, 0, 0}));
}

TEST(Systhread, PriorityScaleOnARealTimePolicy)
{
    struct Levels {
        int refused;
        std::vector<int> set;
        std::vector<long> got;
    };
    // The policy is changed on a thread of its own, so the main thread keeps its policy for the
    // tests that follow.
    Levels levels = on_thread([] {
        Levels l{};
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        // Real-time policies usually need a privilege. The error is carried back instead of being
        // asserted here, so that the main thread can skip the test.
        l.refused = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        if (l.refused) return l;
        for (long p : {30L, -30L, 0L}) {
            systhread_setpriority(systhread_self(), p);
            int policy;
            pthread_getschedparam(pthread_self(), &policy, &param);
            l.set.push_back(param.sched_priority);
            l.got.push_back(systhread_getpriority(systhread_self()));
        }
        return l;
    });
    // The skip must come before the checks: after a refusal both vectors are empty and got[0]
    // would read past the end.
    if (levels.refused) GTEST_SKIP() << "real-time policy refused here (" << levels.refused << ")";
    int lo = sched_get_priority_min(SCHED_FIFO), hi = sched_get_priority_max(SCHED_FIFO);
    // The scale from -30 to 30 is spread evenly over the policy's levels. Linux has 1 to 99 for
    // SCHED_FIFO, so 30 gives 99, -30 gives 1 and 0 gives 0.5 + 49.5 = 50.
    EXPECT_EQ(levels.set, (std::vector<int>{hi, lo, (int)(0.5 * lo + 0.5 * hi)}));
    EXPECT_EQ(levels.got[0], 30);
    EXPECT_EQ(levels.got[1], -30);
    // Levels are whole numbers, so the middle of the scale may come back one off after the two
    // conversions.
    EXPECT_NEAR(levels.got[2], 0, 1);
}

TEST(SysthreadKey, DestructorsAreRefusedWithAnError)
{
    ConsoleCapture cap;
    // A recognisable start value shows that the refused call does not write to the key.
    systhread_key key = 12345;
    EXPECT_EQ(systhread_key_create(&key, [](void *) {}), -1);
    EXPECT_EQ(key, 12345u) << "no key was made";
    ASSERT_EQ(cap.rows().size(), 1u);
    EXPECT_EQ(cap.rows()[0].kind, 1);
    EXPECT_EQ(cap.rows()[0].text, "systhread_key_create: destructor must be NULL!");
    EXPECT_EQ(systhread_key_create(nullptr, nullptr), -1);
}

TEST(SysthreadKey, ValuesArePerThread)
{
    systhread_key key;
    ASSERT_EQ(systhread_key_create(&key, nullptr), 0);
    int mine = 1, theirs = 2;
    EXPECT_EQ(systhread_setspecific(key, &mine), 0);
    // The other thread must see null although the main thread has set a value, and what it stores
    // must not replace the main thread's pointer.
    void *seen = on_thread([key, &theirs] {
        void *before = systhread_getspecific(key);
        systhread_setspecific(key, &theirs);
        return before;
    });
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(systhread_getspecific(key), &mine);
    EXPECT_EQ(systhread_key_delete(key), 0);
}

TEST(SysthreadMutex, KindsBehaveAsAsked)
{
    systhread_mutex plain, checking, recursive;
    ASSERT_EQ(systhread_mutex_new(&plain, SYSTHREAD_MUTEX_NORMAL), 0);
    ASSERT_EQ(systhread_mutex_new(&checking, SYSTHREAD_MUTEX_ERRORCHECK), 0);
    ASSERT_EQ(systhread_mutex_new(&recursive, SYSTHREAD_MUTEX_RECURSIVE | SYSTHREAD_MUTEX_ERRORCHECK), 0);

    // Only the error-checking mutex is unlocked without being held, because POSIX leaves that
    // undefined for a normal one.
    EXPECT_EQ(systhread_mutex_unlock(checking), EPERM) << "unlocking a mutex nobody holds";
    EXPECT_EQ(systhread_mutex_lock(recursive), 0);
    // With error checking alone, a second lock by the owner would fail with EDEADLK.
    EXPECT_EQ(systhread_mutex_lock(recursive), 0) << "the recursive bit wins over error checking";
    EXPECT_EQ(systhread_mutex_lock(plain), 0);
    // The attempts come from another thread because the owner of a recursive mutex could take it
    // again.
    EXPECT_EQ(on_thread([plain] { return systhread_mutex_trylock(plain); }), EBUSY);
    EXPECT_EQ(on_thread([recursive] { return systhread_mutex_trylock(recursive); }), EBUSY);
    systhread_mutex_unlock(plain);
    // Two locks need two unlocks. Destroying a mutex that is still locked is undefined, so all of
    // them are released before they are freed.
    systhread_mutex_unlock(recursive);
    systhread_mutex_unlock(recursive);
    EXPECT_EQ(systhread_mutex_lock(nullptr), -1);
    systhread_mutex_free(plain);
    systhread_mutex_free(checking);
    systhread_mutex_free(recursive);
}

TEST(SysthreadMutex, NewlockMakesOneMutexUnderRacingThreads)
{
    // The mutex starts as null and newlock makes it on first use, then returns with it locked.
    // Whichever thread gets there first, all eight must end up with the same mutex.
    systhread_mutex lazy = nullptr;
    long counter = 0;
    constexpr int kThreads = 8, kRounds = 2000;
    std::vector<std::thread> threads;
    // Holds the threads back until all have been started, so that they reach the first newlock
    // together.
    std::atomic<bool> go{false};
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kRounds; i++) {
                ASSERT_EQ(systhread_mutex_newlock(&lazy, 0), 0);
                // The counter is deliberately not atomic. If two threads held different mutexes,
                // increments could get lost and the total would fall short of 8 * 2000 = 16000.
                counter++;
                systhread_mutex_unlock(lazy);
            }
        });
    go = true;
    for (auto &th : threads) th.join();
    EXPECT_EQ(counter, (long)kThreads * kRounds);
    systhread_mutex_free(lazy);
}

TEST(SysthreadCond, TimedWaitTimesOutAndWakes)
{
    systhread_mutex m;
    systhread_cond c;
    ASSERT_EQ(systhread_mutex_new(&m, 0), 0);
    ASSERT_EQ(systhread_cond_new(&c, 0), 0);

    systhread_mutex_lock(m);
    auto start = Clock::now();
    // The time-out is in seconds, so 0.05 is 50 ms. The lower bound of 45 ms allows for some
    // coarseness in the clocks.
    EXPECT_EQ(systhread_cond_timedwait(c, m, 0.05), ETIMEDOUT);
    double waited = ms_since(start);
    EXPECT_GE(waited, 45.0);
    EXPECT_LT(waited, 2000.0);
    // A negative time-out counts as already expired and gives the same error as one that ran out.
    EXPECT_EQ(systhread_cond_timedwait(c, m, -1.0), ETIMEDOUT);
    systhread_mutex_unlock(m);

    // A huge time-out still waits (it does not wrap into the past), and a signal ends it.
    for (double limit : {5.0, 1e12}) {
        bool ready = false;
        std::thread signaller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            systhread_mutex_lock(m);
            // The flag changes under the mutex, so the waiter either sees it before waiting or is
            // already waiting when the signal comes. The signal cannot fall between its check and
            // its wait.
            ready = true;
            systhread_cond_signal(c);
            systhread_mutex_unlock(m);
        });
        systhread_mutex_lock(m);
        start = Clock::now();
        // The loop checks the flag again after each wake-up, because a condition wait may end
        // without a signal. It stops on any error, so a time-out reaches the check below.
        long err = 0;
        while (!ready && err == 0) err = systhread_cond_timedwait(c, m, limit);
        systhread_mutex_unlock(m);
        // The join also ensures that the signaller has finished with the mutex and the condition
        // before they are freed.
        signaller.join();
        EXPECT_EQ(err, 0) << limit;
        EXPECT_TRUE(ready);
        EXPECT_LT(ms_since(start), 3000.0);
    }
    systhread_cond_free(c);
    systhread_mutex_free(m);
}

TEST(CriticalRegion, RecursiveForItsOwnerRefusedToOthers)
{
    critical region = nullptr;
    critical_new(&region);
    ASSERT_NE(region, nullptr);
    critical_enter(region);
    critical_enter(region);
    // The owner's attempt succeeds and raises the depth to 3, so three exits are needed before
    // another thread can get in.
    EXPECT_EQ(critical_tryenter(region), 0);
    EXPECT_EQ(on_thread([region] { return (long)critical_tryenter(region); }), EBUSY);
    critical_exit(region);
    critical_exit(region);
    EXPECT_EQ(on_thread([region] { return (long)critical_tryenter(region); }), EBUSY) << "still held once";
    critical_exit(region);
    EXPECT_EQ(on_thread([region] {
                  long r = critical_tryenter(region);
                  // Only the thread that entered may leave, so the helper thread gives the region
                  // back itself before it ends.
                  if (r == 0) critical_exit(region);
                  return r;
              }),
              0);
    critical_free(region);
}

TEST(CriticalRegion, NullAndMinusOneAreTheDefaultRegion)
{
    critical def = critical_getdefault();
    ASSERT_NE(def, nullptr);
    critical minus_one = reinterpret_cast<critical>(-1);
    // The region is entered under one name and tried under all three from other threads. EBUSY for
    // each shows that they share one lock.
    for (critical entered : {(critical) nullptr, minus_one}) {
        critical_enter(entered);
        EXPECT_EQ(on_thread([def] { return (long)critical_tryenter(def); }), EBUSY);
        EXPECT_EQ(on_thread([] { return (long)critical_tryenter(nullptr); }), EBUSY);
        EXPECT_EQ(on_thread([minus_one] { return (long)critical_tryenter(minus_one); }), EBUSY);
        critical_exit(entered);
    }
    EXPECT_EQ(on_thread([def] {
                  long r = critical_tryenter(def);
                  if (r == 0) critical_exit(def);
                  return r;
              }),
              0);
    critical_free(nullptr);  // the default region is never freed
    critical_free(def);
    // Entering again after both calls to free shows that the default region still works.
    EXPECT_EQ(critical_tryenter(nullptr), 0);
    critical_exit(nullptr);
}

TEST(SysthreadRwlock, KindsAndSpinTime)
{
    // The junk start value shows that a refused kind sets the handle to null, so the caller is not
    // left with a stale pointer.
    systhread_rwlock rw = reinterpret_cast<systhread_rwlock>(1);
    EXPECT_EQ(systhread_rwlock_new(&rw, 2), -1);
    EXPECT_EQ(rw, nullptr);
    EXPECT_EQ(systhread_rwlock_new(nullptr, 0), -1);

    systhread_rwlock sys, lite;
    ASSERT_EQ(systhread_rwlock_new(&sys, SYSTHREAD_RWLOCK_SYSTEM), 0);
    ASSERT_EQ(systhread_rwlock_new(&lite, SYSTHREAD_RWLOCK_LIGHT), 0);
    double ms = -1;
    // Spin time exists only for the light kind. The system kind refuses both setting and reading
    // it, while a new light lock starts at 0.
    EXPECT_EQ(systhread_rwlock_setspintime(sys, 5), -1);
    EXPECT_EQ(systhread_rwlock_getspintime(sys, &ms), -1);
    EXPECT_EQ(systhread_rwlock_getspintime(lite, &ms), 0);
    EXPECT_EQ(ms, 0.0);
    EXPECT_EQ(systhread_rwlock_setspintime(lite, 2.5), 0);
    EXPECT_EQ(systhread_rwlock_getspintime(lite, &ms), 0);
    EXPECT_EQ(ms, 2.5);
    EXPECT_EQ(systhread_rwlock_getspintime(lite, nullptr), -1);
    EXPECT_EQ(systhread_rwlock_getspintime(nullptr, &ms), -1);
    EXPECT_EQ(systhread_rwlock_rdlock(nullptr), -1);

    for (systhread_rwlock lock : {sys, lite}) {
        EXPECT_EQ(systhread_rwlock_rdlock(lock), 0);
        EXPECT_EQ(on_thread([lock] {
                      // The helper thread releases the read lock it got. Otherwise the write lock
                      // taken further down would wait for a reader that no longer exists.
                      long r = systhread_rwlock_tryrdlock(lock);
                      if (r == 0) systhread_rwlock_rdunlock(lock);
                      return r;
                  }),
                  0)
            << "readers share";
        // A non-zero result means that nothing was taken, so there is nothing to release. The
        // failed attempt must also leave no trace, or the write lock below could not be taken.
        EXPECT_NE(on_thread([lock] { return systhread_rwlock_trywrlock(lock); }), 0);
        EXPECT_EQ(systhread_rwlock_rdunlock(lock), 0);
        EXPECT_EQ(systhread_rwlock_wrlock(lock), 0);
        EXPECT_NE(on_thread([lock] { return systhread_rwlock_tryrdlock(lock); }), 0);
        EXPECT_NE(on_thread([lock] { return systhread_rwlock_trywrlock(lock); }), 0);
        EXPECT_EQ(systhread_rwlock_wrunlock(lock), 0);
        EXPECT_EQ(systhread_rwlock_trywrlock(lock), 0);
        EXPECT_EQ(systhread_rwlock_wrunlock(lock), 0);
    }
    EXPECT_EQ(systhread_rwlock_free(sys), 0);
    EXPECT_EQ(systhread_rwlock_free(lite), 0);
}

TEST(SysthreadRwlock, LightLockGivesUpAfterItsSpinTime)
{
    systhread_rwlock rw;
    ASSERT_EQ(systhread_rwlock_new(&rw, SYSTHREAD_RWLOCK_LIGHT), 0);
    ASSERT_EQ(systhread_rwlock_setspintime(rw, 10), 0);

    ASSERT_EQ(systhread_rwlock_rdlock(rw), 0);  // a reader holds it for longer than the spin time
    // The blocking call runs on another thread while this one keeps its read lock. The spin time
    // is 10 ms, so the writer must try for about that long and then answer -1 instead of waiting
    // on.
    auto [result, waited] = on_thread([rw] {
        auto start = Clock::now();
        long r = systhread_rwlock_wrlock(rw);
        return std::make_pair(r, ms_since(start));
    });
    EXPECT_EQ(result, -1);
    EXPECT_GE(waited, 9.0);
    EXPECT_LT(waited, 2000.0);
    systhread_rwlock_rdunlock(rw);
    // The same call must now succeed. If the writer that gave up were still counted, the lock
    // would look taken although nobody holds it.
    EXPECT_EQ(on_thread([rw] {
                  long r = systhread_rwlock_wrlock(rw);
                  if (r == 0) systhread_rwlock_wrunlock(rw);
                  return r;
              }),
              0)
        << "the timed-out writer left the counts as they were";

    // The same check the other way round: a held write lock makes a reader give up after the spin
    // time.
    ASSERT_EQ(systhread_rwlock_wrlock(rw), 0);
    auto [rresult, rwaited] = on_thread([rw] {
        auto start = Clock::now();
        long r = systhread_rwlock_rdlock(rw);
        return std::make_pair(r, ms_since(start));
    });
    EXPECT_EQ(rresult, -1);
    EXPECT_GE(rwaited, 9.0);
    EXPECT_LT(rwaited, 2000.0);
    systhread_rwlock_wrunlock(rw);
    EXPECT_EQ(systhread_rwlock_tryrdlock(rw), 0);
    systhread_rwlock_rdunlock(rw);
    systhread_rwlock_free(rw);
}

TEST(SysthreadRwlock, LightLockWithoutSpinTimeNeverStalls)
{
    // Readers arriving while a writer registers and the writer itself must not
    // wait for each other. Threads own the shared state so that a stall fails
    // the test instead of hanging it.
    struct Shared {
        systhread_rwlock rw = nullptr;
        long a = 0, b = 0;  // written together under the write lock
        std::atomic<long> torn{0};
        std::atomic<int> finished{0};
        std::promise<void> done;
    };
    auto shared = std::make_shared<Shared>();
    ASSERT_EQ(systhread_rwlock_new(&shared->rw, SYSTHREAD_RWLOCK_LIGHT), 0);
    constexpr int kReaders = 6, kWriters = 2, kRounds = 20000;
    for (int i = 0; i < kReaders + kWriters; i++) {
        // Threads 0 and 1 write, and threads 2 to 7 read.
        bool writer = i < kWriters;
        std::thread([shared, writer] {
            for (int r = 0; r < kRounds; r++) {
                if (writer) {
                    systhread_rwlock_wrlock(shared->rw);
                    shared->a++;
                    shared->b++;
                    systhread_rwlock_wrunlock(shared->rw);
                } else {
                    systhread_rwlock_rdlock(shared->rw);
                    // Writers change a and b under one write lock, so a reader may never find them
                    // different. Mismatches are counted and checked once at the end.
                    if (shared->a != shared->b) shared->torn++;
                    systhread_rwlock_rdunlock(shared->rw);
                }
            }
            // The atomic increment gives each thread a different number, so exactly one sees 8 and
            // sets the promise. Setting it twice would throw.
            if (++shared->finished == kReaders + kWriters) shared->done.set_value();
        }).detach();
    }
    auto status = shared->done.get_future().wait_for(std::chrono::seconds(60));
    // The assertion ends the test on a stall, before a and b are read and before the lock is
    // freed, since stalled threads would still be using them.
    ASSERT_EQ(status, std::future_status::ready) << "readers and writers stalled each other";
    // The promise is set after the last thread has finished its rounds, so plain reads are enough
    // here. Two writers with 20000 rounds each give 40000, and a lower total would mean lost
    // writes.
    EXPECT_EQ(shared->a, (long)kWriters * kRounds);
    EXPECT_EQ(shared->torn.load(), 0) << "a reader saw a write in progress";
    systhread_rwlock_free(shared->rw);
}
