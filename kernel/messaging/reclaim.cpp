// Removed connection records, kept until no send can be standing on them (see
// reclaim.h). Records wait in two lists, linked through their prev fields (a dead
// record's prev is not read again): those that wait for the threads that were sending
// when their waits were set (marked awaited), and those removed since, which get
// waits of their own once the first are freed. Each awaited thread is asked to try
// again at the end of its outermost send, and every removal tries too, so that the
// last of them to be seen between sends frees the records. Everything here runs
// under one lock but the sending threads' counts.
#include "kernel/messaging/reclaim.h"

#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "kernel/messaging/outlet_internal.h"
#include "ruv/object.h"

namespace ruv_messaging {
namespace {

std::mutex g_mutex;
SendMark *g_marks = nullptr;  // every registered mark
dll *g_waiting = nullptr;     // freed once every awaited mark changed
dll *g_fresh = nullptr;       // removed since the waits were set
bool g_set_up = false;
bool g_expedited = false;  // membarrier serves: sending threads need no fence of their own
pthread_key_t g_thread_end;

long membarrier(int command)
{
    return syscall(__NR_membarrier, command, 0, 0);
}

// Every sending thread has passed a full barrier since the caller's unlinks: false when
// no way to make sure of it is left, and nothing may be freed.
bool fence_everyone()
{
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
        dll *next = c->prev;
        c->prev = nullptr;
        object_free(c);
        c = next;
    }
}

bool sending(const SendMark *m)
{
    return __atomic_load_n(m->depth, __ATOMIC_ACQUIRE) != 0;
}

// Sets the waits of the fresh records: every thread sending now. True when none is,
// and they can go at once.
bool set_waits()
{
    bool none = true;
    for (SendMark *m = g_marks; m; m = m->next) {
        m->awaited = sending(m);
        if (m->awaited) {
            none = false;
            __atomic_store_n(&m->reclaim, 1, __ATOMIC_RELAXED);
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

// What can be freed now, taken off the lists.
dll *reclaimable()
{
    if ((!g_waiting && !g_fresh) || !fence_everyone()) return nullptr;
    dll *free_now = nullptr;
    if (g_waiting && waits_passed()) {
        free_now = g_waiting;
        g_waiting = nullptr;
    }
    if (!g_waiting && g_fresh) {
        if (set_waits()) {
            // Both lists go: the fresh one after the one freed already.
            dll **end = &free_now;
            while (*end) end = &(*end)->prev;
            *end = g_fresh;
        } else {
            g_waiting = g_fresh;
        }
        g_fresh = nullptr;
    }
    return free_now;
}

void reclaim()
{
    dll *free_now;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        free_now = reclaimable();
    }
    free_list(free_now);
}

// Once, before the first mark is known: the kind of fence the sending threads need is
// fixed for the program's run before any of them sends.
void set_up()
{
    g_set_up = true;
    const long commands = membarrier(MEMBARRIER_CMD_QUERY);
    g_expedited = commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) &&
                  membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
    pthread_key_create(&g_thread_end, thread_ends);
    std::atexit(reclaim);
}

}  // namespace

void send_mark_register(SendMark &m, const int64_t *depth)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_set_up) set_up();
        if (m.registered) return;
        m.depth = depth;
        m.fence = !g_expedited;
        m.awaited = false;
        m.prev = nullptr;
        m.next = g_marks;
        if (g_marks) g_marks->prev = &m;
        g_marks = &m;
        m.registered = true;
    }
    pthread_setspecific(g_thread_end, &m);
}

void send_mark_release(SendMark &m)
{
    bool awaited;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!m.registered) return;
        awaited = m.awaited;
        // A thread that ends has left its sends: whatever waited for it waits no more.
        if (m.prev)
            m.prev->next = m.next;
        else
            g_marks = m.next;
        if (m.next) m.next->prev = m.prev;
        m.prev = m.next = nullptr;
        m.awaited = false;
        m.registered = false;
    }
    pthread_setspecific(g_thread_end, nullptr);
    if (awaited) reclaim();
}

void retire_connection(dll *c)
{
    dll *free_now;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        c->prev = g_fresh;
        g_fresh = c;
        free_now = reclaimable();
    }
    free_list(free_now);
}

void reclaim_after_send(SendMark &m)
{
    __atomic_store_n(&m.reclaim, 0, __ATOMIC_RELAXED);
    reclaim();
}

}  // namespace ruv_messaging
