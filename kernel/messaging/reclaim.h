// When a removed connection record may be freed. A send on any thread may be walking
// an outlet's list while another thread removes a connection from it, so a removed
// record is kept until every send that could still reach it has ended.
//
// The cost of ordering falls on the rare side. A thread's count of the sends running
// on it, which it keeps anyway, is written as an atomic (with no fence: the last
// exit's store is a release, a plain store where loads are not reordered with later
// stores). Before it reads those counts, the thread that frees makes every thread of
// the process pass a full barrier (membarrier), so that a thread it sees sending no
// more, or not yet, will find the record unlinked in its next send, and one it sees
// sending is waited for until its count has been seen at 0. Where the kernel offers
// no such barrier each sending thread fences its outermost entry instead. One barrier
// serves every record removed before it (reclaim.cpp says when one is paid).
#pragma once

#include <cstdint>

#include "ruv/core.h"
#include "ruv/outlet.h"

// Whether removals make every thread pass the process-wide barrier (where the kernel
// offers one) or each sending thread fences its own outermost entries, as where it
// offers none. Either way may be chosen while threads send, the barrier's only where
// the kernel offers it; tests choose the fenced way around sends of their own.
RUV_BEGIN_C
RUV_API long connections_barrier_expedited(void);
RUV_API void connections_set_barrier_expedited(long expedited);
RUV_END_C

namespace ruv_messaging {

// Why a thread frees what it can as its outermost send ends: records wait for that
// send, or were removed during it.
constexpr unsigned char kAwaited = 1, kRemovedInside = 2;

// What the threads that free records know of one sending thread.
struct SendMark {
    const int64_t *depth;   // the thread's count of sends running, 0 between sends
    unsigned char reclaim;  // kAwaited | kRemovedInside while records wait for its send
    bool fence;             // the thread fences its outermost entries itself
    bool registered;
    // The rest belongs to the threads that free, under their lock.
    bool awaited;           // the waiting records wait for this thread to be seen between sends
    SendMark *prev, *next;  // every registered mark
};

// A full barrier. The thread checker knows no fences: there a read-modify-write of a
// word of no other use stands in for it, which orders as much on the machines it
// runs on.
inline void full_fence()
{
#if defined(__SANITIZE_THREAD__)
    static int s_word;
    __atomic_fetch_add(&s_word, 0, __ATOMIC_SEQ_CST);
#else
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
#endif
}

// The thread's count of sends running goes one up; from 0, its outermost send begins,
// and no read of a connection record moves before the count is stored. True for the
// outermost.
inline bool send_mark_enter(SendMark &m, int64_t &count)
{
    const int64_t depth = count;
    __atomic_store_n(&count, depth + 1, __ATOMIC_RELAXED);
    if (depth != 0) return false;
    if (__builtin_expect(__atomic_load_n(&m.fence, __ATOMIC_RELAXED), 0))
        full_fence();
    else
        __atomic_signal_fence(__ATOMIC_SEQ_CST);
    return true;
}

// It goes to one less: true when that ends the outermost send. Every read of a record
// is done before the count is 0 again.
inline bool send_mark_leave(int64_t &count)
{
    const int64_t depth = count - 1;
    __atomic_store_n(&count, depth, __ATOMIC_RELEASE);
    return depth == 0;
}

// Whether a removed record waits for the thread's outermost send that just ended
// (reclaim_after_send then frees what it can).
inline bool send_mark_reclaim(const SendMark &m)
{
    return __atomic_load_n(&m.reclaim, __ATOMIC_RELAXED) != 0;
}

// The calling thread's mark and count of sends (both kept in its delivery state) are
// made known to the threads that free records: before its first send, and again
// before a send after send_mark_release. When the thread ends, outlet_thread_destroy
// is called for it.
void send_mark_register(SendMark &m, const int64_t *depth);
// It is forgotten (the thread ends, or its delivery state is freed).
void send_mark_release(SendMark &m);

// The outermost send of the calling thread ended with records waiting for it or
// removed during it: frees what no send can reach any more. (retire_connection,
// declared with the connections' calls, hands removed records in.)
void reclaim_after_send(SendMark &m);

}  // namespace ruv_messaging
