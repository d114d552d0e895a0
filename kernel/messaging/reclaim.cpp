// Removed connection records, kept until no send can be standing on them (see
// reclaim.h). Records wait in two lists, linked through their rprev fields (a dead
// record's rprev is not read again): the fresh ones, removed since the last barrier,
// and the waiting ones, which wait for the threads that were sending after it (marked
// awaited) to be seen between sends. Each awaited thread looks again as its outermost
// send ends, so the last of them frees the list; a check of the waits costs no
// barrier, since each of those threads passed one after the records were unlinked.
//
// The barrier interrupts every processor running a thread of the program, the audio
// thread's among them, so it is not paid for every removal: fresh records wait for it
// until many have gathered, or a while has passed since the last, or the removing
// thread's own send ends. A lone removal then frees its record at once (or as the
// sends that could reach it end), and closing a large patcher pays a barrier per
// batch of its cords, not per cord. Where no other thread has ever sent, nothing
// needs the barrier. Everything here runs under one lock but the sending threads'
// counts.
#include "kernel/messaging/reclaim.h"

#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

#include "kernel/messaging/outlet_internal.h"
#include "ruv/object.h"

namespace ruv_messaging {
namespace {

using Clock = std::chrono::steady_clock;

// Fresh records gathered before a barrier is paid for them, and the pause after
// which the next removal pays it whatever the count.
constexpr long kBatch = 256;
constexpr Clock::duration kPause = std::chrono::milliseconds(2);

std::mutex g_mutex;
SendMark *g_marks = nullptr;  // every registered mark
dll *g_waiting = nullptr;
dll *g_fresh = nullptr;
long g_fresh_count = 0;
Clock::time_point g_last_barrier;
bool g_set_up = false;
bool g_registered = false;  // membarrier may be asked for the barrier
bool g_expedited = false;   // it is: sending threads need no fence of their own
// Registering for the barrier makes the kernel wait for every processor (it took 17 ms
// here), so it is asked for only once a removal finds other threads sending, on a
// thread of its own, while the sending threads fence their entries; a caller that
// chose the way itself is not overruled when it completes.
bool g_registration_asked = false;
bool g_way_chosen = false;
pthread_key_t g_thread_end;

// The calling thread's registered mark, or null.
__thread SendMark *t_mark = nullptr;

long membarrier(int command)
{
    return syscall(__NR_membarrier, command, 0, 0);
}

bool others_registered()
{
    for (SendMark *m = g_marks; m; m = m->next)
        if (m != t_mark) return true;
    return false;
}

// Every sending thread has passed a full barrier since the caller's unlinks: false when
// no way to make sure of it is left, and nothing may be freed.
bool fence_everyone()
{
    // A thread that is not registered has never sent, and its first send registers
    // under the lock, after which it finds every record unlinked.
    if (!others_registered()) return true;
    g_last_barrier = Clock::now();
    if (!g_expedited) {
        // The sending threads fence their entries.
        full_fence();
        return true;
    }
    if (membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return true;
    // Slower, and for every process, but the same barrier.
    return membarrier(MEMBARRIER_CMD_GLOBAL) == 0;
}

void thread_ends(void *)
{
    outlet_thread_destroy();
}

// The records of a list, unlinked from it; freed by the caller outside the lock.
void free_list(dll *c)
{
    while (c) {
        dll *next = c->rprev;
        c->rprev = nullptr;
        object_free(c);
        c = next;
    }
}

bool sending(const SendMark *m)
{
    return __atomic_load_n(m->depth, __ATOMIC_ACQUIRE) != 0;
}

// After a barrier: the fresh records wait for every thread sending now. True when none
// is, and they can go at once.
bool set_waits()
{
    bool none = true;
    for (SendMark *m = g_marks; m; m = m->next) {
        m->awaited = sending(m);
        if (m->awaited) {
            none = false;
            __atomic_fetch_or(&m->reclaim, kAwaited, __ATOMIC_RELAXED);
        }
    }
    return none;
}

// Whether every awaited thread is between sends now (and so has left the send it was
// in); those that are are awaited no more.
bool waits_passed()
{
    bool passed = true;
    for (SendMark *m = g_marks; m; m = m->next) {
        if (!m->awaited) continue;
        if (sending(m))
            passed = false;
        else
            m->awaited = false;
    }
    return passed;
}

// What can be freed now, taken off the lists: the waiting records once their waits
// passed; then, unless the caller leaves them for a later barrier, the fresh ones,
// which wait in their turn if a thread is sending.
dll *reclaimable(bool barrier)
{
    dll *free_now = nullptr;
    if (g_waiting && waits_passed()) {
        free_now = g_waiting;
        g_waiting = nullptr;
    }
    if (g_waiting || !g_fresh || !barrier || !fence_everyone()) return free_now;
    if (set_waits()) {
        // Both lists go: the fresh one after the one freed already.
        dll **end = &free_now;
        while (*end) end = &(*end)->rprev;
        *end = g_fresh;
    } else {
        g_waiting = g_fresh;
    }
    g_fresh = nullptr;
    g_fresh_count = 0;
    return free_now;
}

void reclaim(bool barrier)
{
    dll *free_now;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        free_now = reclaimable(barrier);
    }
    free_list(free_now);
}

// At quit, whatever no thread still sending can reach.
void reclaim_at_quit()
{
    reclaim(true);
}

// Once, before the first mark is known: the kind of fence the sending threads need is
// fixed for the program's run before any of them sends.
void set_up()
{
    g_set_up = true;
    pthread_key_create(&g_thread_end, thread_ends);
    std::atexit(reclaim_at_quit);
}

// Whether the process could register for the barrier (called without the lock: the
// registration is slow).
bool register_for_barrier()
{
    const long commands = membarrier(MEMBARRIER_CMD_QUERY);
    return commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) &&
           membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}

// With the lock: the barrier serves from now on; a thread that still fences does no
// harm.
void use_barrier()
{
    g_expedited = true;
    for (SendMark *m = g_marks; m; m = m->next) __atomic_store_n(&m->fence, false, __ATOMIC_RELAXED);
}

// With the lock, once: the registration runs on a thread of its own and switches to
// the barrier when it is done. Without a thread the fenced way stays.
void ask_for_registration()
{
    if (g_registration_asked) return;
    g_registration_asked = true;
    try {
        std::thread([] {
            const bool registered = register_for_barrier();
            std::lock_guard<std::mutex> lock(g_mutex);
            g_registered = g_registered || registered;
            if (g_registered && !g_way_chosen && !g_expedited) use_barrier();
        }).detach();
    } catch (const std::exception &) {
    }
}

}  // namespace

void send_mark_register(SendMark &m, const int64_t *depth)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_set_up) set_up();
        if (m.registered) return;
        m.depth = depth;
        __atomic_store_n(&m.fence, !g_expedited, __ATOMIC_RELAXED);
        m.awaited = false;
        m.prev = nullptr;
        m.next = g_marks;
        if (g_marks) g_marks->prev = &m;
        g_marks = &m;
        m.registered = true;
        t_mark = &m;
    }
    pthread_setspecific(g_thread_end, &m);
}

void send_mark_release(SendMark &m)
{
    bool awaited;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!m.registered) return;
        // A thread that ends has left its sends: whatever waited for it waits no more.
        awaited = m.awaited;
        if (m.prev)
            m.prev->next = m.next;
        else
            g_marks = m.next;
        if (m.next) m.next->prev = m.prev;
        m.prev = m.next = nullptr;
        m.awaited = false;
        m.registered = false;
        t_mark = nullptr;
    }
    pthread_setspecific(g_thread_end, nullptr);
    if (awaited) reclaim(false);
}

void retire_connection(dll *c)
{
    dll *free_now = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        c->rprev = g_fresh;
        g_fresh = c;
        ++g_fresh_count;
        if (t_mark && sending(t_mark)) {
            // This thread's own send may stand on it: it looks again as that send ends.
            __atomic_fetch_or(&t_mark->reclaim, kRemovedInside, __ATOMIC_RELAXED);
        } else {
            const bool others = others_registered();
            if (others) ask_for_registration();
            const bool barrier = !others || g_fresh_count >= kBatch || Clock::now() - g_last_barrier >= kPause;
            free_now = reclaimable(barrier);
        }
    }
    free_list(free_now);
}

void reclaim_after_send(SendMark &m)
{
    const unsigned char why = __atomic_exchange_n(&m.reclaim, 0, __ATOMIC_RELAXED);
    // A send that was only awaited checks the waits, which needs no barrier: the
    // records removed since wait for a removal to pay one.
    reclaim((why & kRemovedInside) != 0);
}

}  // namespace ruv_messaging

using namespace ruv_messaging;

long connections_barrier_expedited(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_expedited ? 1 : 0;
}

void connections_set_barrier_expedited(long on)
{
    const bool expedited = on != 0;
    bool registered = false;
    if (expedited) {
        std::unique_lock<std::mutex> lock(g_mutex);
        registered = g_registered;
        lock.unlock();
        if (!registered) registered = register_for_barrier();
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_set_up) set_up();
    g_way_chosen = true;
    g_registered = g_registered || registered;
    if (expedited == g_expedited || (expedited && !g_registered)) return;
    if (expedited) {
        use_barrier();
        return;
    }
    // Every thread is told to fence, and one last barrier makes sure each has seen it
    // before its next entry: removals then rely on those fences alone.
    for (SendMark *m = g_marks; m; m = m->next) __atomic_store_n(&m->fence, true, __ATOMIC_RELAXED);
    if (membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) g_expedited = false;
}
