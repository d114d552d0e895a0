// Threads, keys, mutexes and conditions over POSIX threads, and the questions
// which kind of thread the caller is (main, timer, audio).
#include "ruv/systhread.h"

#include <pthread.h>
#include <sched.h>
#include <stdint.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "kernel/objects/object_pool.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"

// Per-thread outlet state of timer threads; defined by the outlet layer when present.
extern "C" void outlet_thread_destroy(void) __attribute__((weak));
// The C library's mark of where the process's initial stack began.
extern "C" void *__libc_stack_end;

struct _systhread_mutex {
    pthread_mutex_t m;
};

struct _systhread_cond {
    pthread_cond_t c;
};

static_assert(sizeof(pthread_t) <= sizeof(systhread), "a thread handle fits a systhread");
static_assert(sizeof(pthread_key_t) == sizeof(systhread_key), "a key fits a systhread_key");

namespace {

constexpr size_t kStackMargin = 64 * 1024;
constexpr unsigned long kDefaultMainStack = 8UL * 1024 * 1024;
constexpr unsigned long kDefaultThreadStack = 512UL * 1024;

pthread_t g_mainthread;
std::atomic<bool> g_mainthread_known{false};
// Found on its first query; only the main thread reads or sets it.
void *g_main_stacklimit = nullptr;
unsigned long g_main_stacksize = 0;

pthread_key_t g_timerkey;  // a timer thread's stack limit; its presence marks the thread
pthread_key_t g_audiokey;  // the audio-thread counter
std::once_flag g_keys_once;

// Guards the lazy creation of mutexes; static so it works before start-up too.
pthread_mutex_t g_createmutex = PTHREAD_MUTEX_INITIALIZER;

void make_keys()
{
    pthread_key_create(&g_timerkey, nullptr);
    pthread_key_create(&g_audiokey, nullptr);
}

void ensure_keys()
{
    std::call_once(g_keys_once, make_keys);
}

pthread_t to_pthread(systhread t)
{
    return (pthread_t)(uintptr_t)t;
}
systhread from_pthread(pthread_t t)
{
    return (systhread)(uintptr_t)t;
}

unsigned long read_main_stacksize()
{
    rlimit rl;
    if (getrlimit(RLIMIT_STACK, &rl) != 0 || rl.rlim_cur == 0 || rl.rlim_cur == RLIM_INFINITY)
        return kDefaultMainStack;
    return (unsigned long)rl.rlim_cur;
}

// The lowest address of the process's initial stack as the thread library reports it
// (the page above where the stack began, less the stack's size limit, the part above
// that page counted in), found without the memory map the library reads for it: the
// stack's mapping ends just above the program's file name and the null word the
// kernel puts above it at the very top. Null when the caller is not on that stack, when
// its top is not where it should be, or when the stack has no size limit (the library
// then bounds it by the mapping below, which only the map tells).
void *initial_stack_low(void)
{
    const auto pagesize = static_cast<uintptr_t>(getauxval(AT_PAGESZ));
    const auto *execfn = reinterpret_cast<const char *>(getauxval(AT_EXECFN));
    const auto begun = reinterpret_cast<uintptr_t>(__libc_stack_end);
    rlimit rl;
    if (!pagesize || (pagesize & (pagesize - 1)) || !execfn || !begun || getrlimit(RLIMIT_STACK, &rl) != 0 ||
        rl.rlim_cur == RLIM_INFINITY)
        return nullptr;
    const uintptr_t top = reinterpret_cast<uintptr_t>(execfn) + std::strlen(execfn) + 1 + sizeof(void *);
    void *null_word = nullptr;
    std::memcpy(&null_word, reinterpret_cast<const void *>(top - sizeof(void *)), sizeof null_word);
    if ((top & (pagesize - 1)) || null_word || begun >= top) return nullptr;
    const uintptr_t end = (begun & ~(pagesize - 1)) + pagesize;
    if (rl.rlim_cur <= top - end) return nullptr;
    const uintptr_t size = (static_cast<uintptr_t>(rl.rlim_cur) - (top - end)) & ~(pagesize - 1);
    const uintptr_t low = end - size;
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return size > kStackMargin && here > low && here < top ? reinterpret_cast<void *>(low) : nullptr;
}

// The lowest address of the caller's stack plus the margin. The platform knows the
// stack's true extent; the address of a local is only an estimate (and under some
// instrumentation not on the stack at all), so it is the fallback.
void *stack_limit_now(unsigned long fallbacksize)
{
    if (systhread_ismainthread())
        if (void *low = initial_stack_low()) return static_cast<char *>(low) + kStackMargin;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void *addr = nullptr;
        size_t size = 0;
        int err = pthread_attr_getstack(&attr, &addr, &size);
        pthread_attr_destroy(&attr);
        if (err == 0 && addr && size > kStackMargin) return static_cast<char *>(addr) + kStackMargin;
    }
    // The estimate works on the address as a number: it is never dereferenced.
    volatile char local = 0;
    const uintptr_t here = reinterpret_cast<uintptr_t>(&local);
    return reinterpret_cast<void *>(here - fallbacksize + kStackMargin);
}

unsigned long thread_stacksize()
{
    pthread_attr_t attr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size ? (unsigned long)size : kDefaultThreadStack;
}

struct StartRecord {
    systhread_fn fn;
    void *arg;
    int32_t priority;
};

void *thread_start(void *p)
{
    StartRecord start = *static_cast<StartRecord *>(p);
    sysmem_freeptr(p);
    if (start.priority) systhread_setpriority(systhread_self(), start.priority);
    systhread_eliminatedenormals();
    void *result = start.fn(start.arg);
    if (systhread_istimerthread() && outlet_thread_destroy) outlet_thread_destroy();
    return result;
}

bool policy_range(pthread_t t, int *policy, sched_param *param, int *lo, int *hi, int *err)
{
    *err = pthread_getschedparam(t, policy, param);
    if (*err) return false;
    *lo = sched_get_priority_min(*policy);
    *hi = sched_get_priority_max(*policy);
    if (*lo == -1 || *hi == -1) {
        *err = errno;
        return false;
    }
    return true;
}

}  // namespace

void systhread_init(void)
{
    g_mainthread = pthread_self();
    g_main_stacksize = read_main_stacksize();
    g_main_stacklimit = nullptr;
    g_mainthread_known.store(true, std::memory_order_release);
    ensure_keys();
    critical_getdefault();
}

void systhread_shutdown(void) {}

long systhread_create(systhread_fn fn, void *arg, unsigned long, long priority, long, systhread *thread)
{
    if (!fn) return -1;
    auto *start = static_cast<StartRecord *>(sysmem_newptr(sizeof(StartRecord)));
    if (!start) return -1;
    start->fn = fn;
    start->arg = arg;
    start->priority = (int32_t)priority;
    pthread_t t;
    int err = pthread_create(&t, nullptr, thread_start, start);
    if (err) {
        sysmem_freeptr(start);
        return err;
    }
    if (thread)
        *thread = from_pthread(t);
    else
        pthread_detach(t);  // nobody can join it, so let it clean up after itself
    return 0;
}

long systhread_join(systhread thread, unsigned int *result)
{
    if (!thread) return -1;
    void *value = nullptr;
    int err = pthread_join(to_pthread(thread), &value);
    if (!err && result) *result = (unsigned int)(uintptr_t)value;
    return err;
}

long systhread_detach(systhread thread)
{
    if (!thread) return -1;
    return pthread_detach(to_pthread(thread));
}

void systhread_exit(long value)
{
    pthread_exit((void *)(intptr_t)value);
}

systhread systhread_self(void)
{
    return from_pthread(pthread_self());
}

long systhread_equal(systhread a, systhread b)
{
    return pthread_equal(to_pthread(a), to_pthread(b)) != 0;
}

void systhread_sleep(long ms)
{
    timespec ts;
    if (ms > 0) {
        ts.tv_sec = ms / 1000;
        ts.tv_nsec = (ms % 1000) * 1000000L;
    } else {
        long us = -ms;
        ts.tv_sec = us / 1000000;
        ts.tv_nsec = (us % 1000000) * 1000L;
    }
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

long systhread_setpriority(systhread thread, long priority)
{
    if (!thread) return -1;
    int policy, lo, hi, err;
    sched_param param;
    if (!policy_range(to_pthread(thread), &policy, &param, &lo, &hi, &err)) return err;
    if (priority < SYSTHREAD_PRIORITY_MIN) priority = SYSTHREAD_PRIORITY_MIN;
    if (priority > SYSTHREAD_PRIORITY_MAX) priority = SYSTHREAD_PRIORITY_MAX;
    double x =
        (double)(priority - SYSTHREAD_PRIORITY_MIN) / (SYSTHREAD_PRIORITY_MAX - SYSTHREAD_PRIORITY_MIN);
    param.sched_priority = (int)((1.0 - x) * lo + x * hi);
    return pthread_setschedparam(to_pthread(thread), policy, &param);
}

long systhread_getpriority(systhread thread)
{
    if (!thread) return 0;
    int policy, lo, hi, err;
    sched_param param;
    if (!policy_range(to_pthread(thread), &policy, &param, &lo, &hi, &err)) return 0;
    if (hi == lo) return 0;  // a policy with a single level sits in the middle of the scale
    double x = (double)(param.sched_priority - lo) / (double)(hi - lo);
    return (long)(x * (SYSTHREAD_PRIORITY_MAX - SYSTHREAD_PRIORITY_MIN) + SYSTHREAD_PRIORITY_MIN);
}

long systhread_terminate(systhread)
{
    return 0;
}

void systhread_eliminatedenormals(void)
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() | 0x8040);  // flush-to-zero and denormals-are-zero
#elif defined(__aarch64__)
    uint64_t fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    fpcr |= (1ULL << 24);
    __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#endif
}

short systhread_ismainthread(void)
{
    return g_mainthread_known.load(std::memory_order_acquire) && pthread_equal(pthread_self(), g_mainthread);
}

short systhread_istimerthread(void)
{
    ensure_keys();
    return pthread_getspecific(g_timerkey) != nullptr;
}

void systhread_timerstacksetup(void)
{
    if (systhread_ismainthread()) return;
    ensure_keys();
    pthread_setspecific(g_timerkey, stack_limit_now(thread_stacksize()));
}

unsigned long systhread_getstacksize(void)
{
    if (systhread_ismainthread()) return g_main_stacksize;
    return thread_stacksize();
}

void *systhread_getstackbase(void)
{
    return stack_limit_now(systhread_getstacksize());
}

void *systhread_getstacklimit(void)
{
    if (systhread_ismainthread()) {
        if (!g_main_stacklimit) g_main_stacklimit = stack_limit_now(g_main_stacksize);
        return g_main_stacklimit;
    }
    ensure_keys();
    if (void *limit = pthread_getspecific(g_timerkey)) return limit;
    // Asking the platform reads the process's memory map: once per thread is enough.
    thread_local void *t_limit = nullptr;
    if (!t_limit) t_limit = systhread_getstackbase();
    return t_limit;
}

void systhread_markasaudiothread_begin(void)
{
    ensure_keys();
    auto n = (intptr_t)pthread_getspecific(g_audiokey);
    pthread_setspecific(g_audiokey, (void *)(n + 1));
}

void systhread_markasaudiothread_end(void)
{
    ensure_keys();
    auto n = (intptr_t)pthread_getspecific(g_audiokey);
    pthread_setspecific(g_audiokey, (void *)(n - 1));
}

short systhread_isaudiothread(void)
{
    ensure_keys();
    return pthread_getspecific(g_audiokey) != nullptr;
}

long systhread_key_create(systhread_key *key, void (*destructor)(void *))
{
    if (!key) return -1;
    if (destructor) {
        error("systhread_key_create: destructor must be NULL!");
        return -1;
    }
    pthread_key_t k;
    int err = pthread_key_create(&k, nullptr);
    if (!err) *key = k;
    return err;
}

long systhread_key_delete(systhread_key key)
{
    return pthread_key_delete(key);
}

long systhread_setspecific(systhread_key key, const void *value)
{
    return pthread_setspecific(key, value);
}

void *systhread_getspecific(systhread_key key)
{
    return pthread_getspecific(key);
}

long systhread_mutex_new(systhread_mutex *m, long flags)
{
    if (!m) return -1;
    // Plain mutexes are made by the thousand (every attribute, every slot of a table):
    // a small block of the object pool, set up as the initialiser does, costs a tenth
    // of an allocator block set up through attributes.
    if (!(flags & (SYSTHREAD_MUTEX_RECURSIVE | SYSTHREAD_MUTEX_ERRORCHECK))) {
        if (void *block = object_pool_allocate(sizeof(_systhread_mutex))) {
            *m = new (block) _systhread_mutex{PTHREAD_MUTEX_INITIALIZER};
            return 0;
        }
    }
    auto *mx = new (std::nothrow) _systhread_mutex;
    if (!mx) return RUV_ERR_OUT_OF_MEMORY;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    int type = (flags & SYSTHREAD_MUTEX_RECURSIVE)    ? PTHREAD_MUTEX_RECURSIVE
               : (flags & SYSTHREAD_MUTEX_ERRORCHECK) ? PTHREAD_MUTEX_ERRORCHECK
                                                      : PTHREAD_MUTEX_NORMAL;
    pthread_mutexattr_settype(&attr, type);
    int err = pthread_mutex_init(&mx->m, &attr);
    pthread_mutexattr_destroy(&attr);
    if (err) {
        delete mx;
        return err;
    }
    *m = mx;
    return 0;
}

long systhread_mutex_free(systhread_mutex m)
{
    if (!m) return -1;
    int err = pthread_mutex_destroy(&m->m);
    if (object_pool_owns(m))
        object_pool_release(m);
    else
        delete m;
    return err;
}

long systhread_mutex_lock(systhread_mutex m)
{
    return m ? pthread_mutex_lock(&m->m) : -1;
}

long systhread_mutex_unlock(systhread_mutex m)
{
    return m ? pthread_mutex_unlock(&m->m) : -1;
}

long systhread_mutex_trylock(systhread_mutex m)
{
    return m ? pthread_mutex_trylock(&m->m) : -1;
}

long systhread_mutex_newlock(systhread_mutex *m, long flags)
{
    if (!m) return -1;
    systhread_mutex mx = __atomic_load_n(m, __ATOMIC_ACQUIRE);
    if (!mx) {
        pthread_mutex_lock(&g_createmutex);
        mx = __atomic_load_n(m, __ATOMIC_RELAXED);
        if (!mx) {
            long err = systhread_mutex_new(&mx, flags);
            if (err) {
                pthread_mutex_unlock(&g_createmutex);
                return err;
            }
            __atomic_store_n(m, mx, __ATOMIC_RELEASE);
        }
        pthread_mutex_unlock(&g_createmutex);
    }
    return systhread_mutex_lock(mx);
}

long systhread_cond_new(systhread_cond *c, long)
{
    if (!c) return -1;
    auto *cv = new (std::nothrow) _systhread_cond;
    if (!cv) return RUV_ERR_OUT_OF_MEMORY;
    // Timed waits measure on the monotonic clock, so a change of wall-clock time
    // neither stretches nor cuts them.
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    int err = pthread_cond_init(&cv->c, &attr);
    pthread_condattr_destroy(&attr);
    if (err) {
        delete cv;
        return err;
    }
    *c = cv;
    return 0;
}

long systhread_cond_free(systhread_cond c)
{
    if (!c) return -1;
    int err = pthread_cond_destroy(&c->c);
    delete c;
    return err;
}

long systhread_cond_wait(systhread_cond c, systhread_mutex m)
{
    if (!c || !m) return -1;
    return pthread_cond_wait(&c->c, &m->m);
}

long systhread_cond_timedwait(systhread_cond c, systhread_mutex m, double seconds)
{
    if (!c || !m) return -1;
    if (!(seconds > 0)) seconds = 0;  // also for NaN
    if (seconds >= 2147483648.0) seconds = 31536000.0;
    double whole = std::floor(seconds);
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += (time_t)whole;
    deadline.tv_nsec += (long)((seconds - whole) * 1e9);
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return pthread_cond_timedwait(&c->c, &m->m, &deadline);
}

long systhread_cond_signal(systhread_cond c)
{
    return c ? pthread_cond_signal(&c->c) : -1;
}

long systhread_cond_broadcast(systhread_cond c)
{
    return c ? pthread_cond_broadcast(&c->c) : -1;
}
