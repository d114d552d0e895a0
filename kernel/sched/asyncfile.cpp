// Asynchronous file requests: one file thread takes reads, writes, closes and
// end-of-file requests from a fixed ring of 4,096 slots, one after another. A
// synchronous caller waits for its own request to be done, not for its slot, which
// a later request may reuse as soon as the thread has taken it.
#include <atomic>
#include <mutex>

#include "ruv/backgroundtask.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/systhread.h"

// Pins the sizes at compile time: a changed field or other padding stops the build.
static_assert(sizeof(t_backgroundtask) == 56, "a background request is 56 bytes");
static_assert(sizeof(t_asyncfile_handle) == 16, "an asynchronous file handle is 16 bytes");
static_assert(sizeof(t_asyncfile_params) == 72, "request parameters are 72 bytes");

namespace {

constexpr long kPollMs = 5;
// asyncfile_makerequest sets kQueued; the file thread sets kTaken when it removes the request from
// the ring and kDone when it has finished.
enum SlotState : int32_t { kDone = 0, kQueued = 1, kTaken = 2 };

struct Slot {
    int32_t state = kDone;
    t_asyncfile_params *params = nullptr;
    std::atomic<bool> *finished = nullptr;  // the synchronous caller's own flag
};

// `head` is the oldest waiting request and `count` the number waiting; the next free slot is (head
// + count) % 4,096. With head 4,095 and count 2 the requests are in slots 4,095 and 0, and the
// next goes to slot 1. The mutex guards the slots, these two numbers and the thread handle.
struct Ring {
    std::mutex mutex;
    Slot slots[ASYNCFILE_RING_SIZE];
    long head = 0;
    long count = 0;
    std::atomic<bool> exit{false};
    systhread thread = nullptr;
    bool started = false;
};

Ring g_ring;

// Runs on the file thread without the ring's lock, so requests can be queued during slow file
// work. The outcome goes into p->result, 0 for success; a request without an open file gets -1.
void perform(t_asyncfile_params *p)
{
    sysfile *f = p->handle ? p->handle->file : nullptr;
    if (!f) {
        p->result = -1;
        return;
    }
    switch (p->type) {
        case ASYNCFILE_READ:
        case ASYNCFILE_WRITE: {
            p->countdone = 0;
            p->result = sysfile_setpos(f, SYSFILE_FROMSTART, p->position);
            // When the position cannot be set, nothing is moved and countdone stays 0.
            if (p->result) break;
            sysfile_offset count = p->count;
            p->result = p->type == ASYNCFILE_READ ? sysfile_readnocache(f, &count, p->buffer)
                                                  : sysfile_writenocache(f, &count, p->buffer);
            // What was actually moved: a read that meets the end of the file moves less.
            p->countdone = count;
            break;
        }
        case ASYNCFILE_CLOSE:
            p->result = sysfile_close(f);
            // The pointer is cleared only after a successful close; asyncfile_close looks at it to
            // see whether the file is still open.
            if (!p->result) p->handle->file = nullptr;
            break;
        case ASYNCFILE_GETEOF: {
            sysfile_offset eof = 0;
            p->result = sysfile_geteof(f, &eof);
            if (!p->result) p->position = eof;
            break;
        }
        case ASYNCFILE_SETEOF:
            p->result = sysfile_seteof(f, p->position);
            break;
        default:
            p->result = -1;
    }
}

// Takes requests in the order they were queued. For each it does the file work, runs the callback
// on this thread, then releases the slot, and last wakes a synchronous caller.
void *file_thread(void *)
{
    Ring &r = g_ring;
    for (;;) {
        Slot *slot = nullptr;
        t_asyncfile_params *p = nullptr;
        std::atomic<bool> *finished = nullptr;
        {
            std::lock_guard<std::mutex> hold(r.mutex);
            if (r.count > 0) {
                slot = &r.slots[r.head];
                slot->state = kTaken;
                // Copied while the lock is held, since a later request may overwrite the slot once
                // it is out of the ring.
                p = slot->params;
                finished = slot->finished;
                r.head = (r.head + 1) % ASYNCFILE_RING_SIZE;
                r.count--;
            }
        }
        if (!slot) {
            systhread_sleep(kPollMs);
            continue;
        }
        // Read before the callback, which may free or reuse the parameters; after the callback
        // nothing reads them here, only the pointer is compared.
        const bool stop = p->type == ASYNCFILE_STOP;
        if (!stop) perform(p);
        if (p->callback) p->callback(p);
        {
            std::lock_guard<std::mutex> hold(r.mutex);
            // The slot may hold a newer request by now. Its state is then kQueued, even if it uses
            // the same parameters, and must not be marked done.
            if (slot->params == p && slot->state == kTaken) slot->state = kDone;
        }
        // The flag is on the caller's stack and may be gone as soon as it is set, so this is its
        // last use. Release here and acquire in the waiting loop make the results visible to the
        // caller.
        if (finished) finished->store(true, std::memory_order_release);
        if (stop) break;
    }
    return nullptr;
}

void terminate_task(void *)
{
    asyncfile_terminate();
}

}  // namespace

// Does nothing while started, so asyncfile_create can call it each time. If the thread cannot be
// made, `started` stays true and requests return -1.
void asyncfile_init(void)
{
    Ring &r = g_ring;
    {
        std::lock_guard<std::mutex> hold(r.mutex);
        if (r.started) return;
        r.started = true;
        r.exit.store(false);
        const long err = systhread_create(file_thread, nullptr, 0, 0, 0, &r.thread);
        if (err) {
            r.thread = nullptr;
            error("asyncfile thread could not be created: %d", static_cast<int>(err));
        }
    }
    quittask_install(terminate_task, nullptr);
}

// Only the pointer is queued, so the parameters must stay valid until the callback has run or a
// synchronous call returns. A callback must not make a synchronous request: it would wait for the
// thread it is running on. 0 means the request was queued; the outcome of the work is in
// params->result.
long asyncfile_makerequest(t_asyncfile_params *params)
{
    if (!params) return -1;
    Ring &r = g_ring;
    std::atomic<bool> finished{false};
    const bool sync = params->flags & ASYNCFILE_FLAG_SYNCHRONOUS;
    {
        std::lock_guard<std::mutex> hold(r.mutex);
        if (!r.thread) return -1;
        if (r.count >= ASYNCFILE_RING_SIZE) return -1;
        // Once termination has begun only the stop request gets in, so no other request can be
        // queued behind it.
        if (r.exit.load() && params->type != ASYNCFILE_STOP) return -1;
        Slot &slot = r.slots[(r.head + r.count) % ASYNCFILE_RING_SIZE];
        slot.state = kQueued;
        slot.params = params;
        slot.finished = sync ? &finished : nullptr;
        r.count++;
    }
    if (sync)
        while (!finished.load(std::memory_order_acquire)) systhread_sleep(kPollMs);
    return 0;
}

// Write permissions create the file, others open an existing one. From the opening step on,
// *handle is set even when the result is non-zero, and the caller has to release it with
// asyncfile_close.
short asyncfile_create(const char *name, short path, long permission, long typecode,
                       t_asyncfile_handle **handle, long value)
{
    if (handle) *handle = nullptr;
    if (!handle || !name) return -1;
    asyncfile_init();
    auto *h = static_cast<t_asyncfile_handle *>(sysmem_newptrclear(sizeof(t_asyncfile_handle)));
    if (!h) return -1;
    h->value = static_cast<int32_t>(value);
    h->permission = static_cast<int32_t>(permission);
    short err = 0;
    if (permission == WRITE_PERM || permission == RW_PERM) {
        err = path_createsysfile(name, path, typecode, &h->file);
        // A new file opens for writing only; one asked for reading too is opened
        // again that way once it exists.
        if (!err && permission == RW_PERM) {
            sysfile_close(h->file);
            h->file = nullptr;
            err = path_opensysfile(name, path, &h->file, RW_PERM);
        }
    } else
        err = path_opensysfile(name, path, &h->file, static_cast<short>(permission));
    *handle = h;
    return err;
}

long asyncfile_read(t_asyncfile_params *params)
{
    if (!params) return -1;
    params->type = ASYNCFILE_READ;
    return asyncfile_makerequest(params);
}

long asyncfile_write(t_asyncfile_params *params)
{
    if (!params) return -1;
    params->type = ASYNCFILE_WRITE;
    return asyncfile_makerequest(params);
}

namespace {

// Queues a request kept on this stack frame and waits for it, which is why it must be synchronous.
// `position` goes in and comes back out: SETEOF reads it, GETEOF fills it.
long synchronous(t_asyncfile_handle *handle, int32_t type, int64_t *position)
{
    t_asyncfile_params p{};
    p.handle = handle;
    p.type = type;
    p.flags = ASYNCFILE_FLAG_SYNCHRONOUS;
    p.position = position ? *position : 0;
    if (asyncfile_makerequest(&p) != 0) return -1;
    if (position) *position = p.position;
    return static_cast<long>(p.result);
}

}  // namespace

// The close goes through the ring, so reads and writes queued earlier for this file are done
// first. The handle is freed in any case and must not be used again.
long asyncfile_close(t_asyncfile_handle *handle)
{
    if (!handle) return 0;
    if (handle->file && synchronous(handle, ASYNCFILE_CLOSE, nullptr) != 0 && handle->file) {
        // The file thread is gone: the file is still closed rather than leaked.
        sysfile_close(handle->file);
        handle->file = nullptr;
    }
    sysmem_freeptr(handle);
    return 0;
}

// *eof is 0 when the request fails, since the position starts at 0 and is changed only on success.
long asyncfile_geteof(t_asyncfile_handle *handle, int64_t *eof)
{
    int64_t pos = 0;
    const long result = synchronous(handle, ASYNCFILE_GETEOF, &pos);
    if (eof) *eof = pos;
    return result;
}

long asyncfile_seteof(t_asyncfile_handle *handle, int64_t eof)
{
    return synchronous(handle, ASYNCFILE_SETEOF, &eof);
}

t_asyncfile_params *asyncfile_params_new(void)
{
    return static_cast<t_asyncfile_params *>(sysmem_newptrclear(sizeof(t_asyncfile_params)));
}

void asyncfile_params_default(t_asyncfile_params *params)
{
    if (params) *params = t_asyncfile_params{};
}

void asyncfile_params_free(t_asyncfile_params *params)
{
    if (params) sysmem_freeptr(params);
}

// Callbacks are plain function pointers: nothing is allocated, so asyncfile_callback_free has
// nothing to do.
asyncfile_callback asyncfile_callback_new(asyncfile_callback fn)
{
    return fn;
}

void asyncfile_callback_free(asyncfile_callback) {}

void asyncfile_terminate(void)
{
    Ring &r = g_ring;
    {
        std::lock_guard<std::mutex> hold(r.mutex);
        if (!r.started || !r.thread || r.exit.load()) return;
        // Set under the lock, so of several callers only the first goes on to stop and join the
        // thread.
        r.exit.store(true);
    }
    t_asyncfile_params stop{};
    stop.type = ASYNCFILE_STOP;
    stop.flags = ASYNCFILE_FLAG_SYNCHRONOUS;
    // Queued behind the waiting requests, which are therefore carried out before the thread sees
    // the stop.
    asyncfile_makerequest(&stop);
    systhread thread = nullptr;
    {
        std::lock_guard<std::mutex> hold(r.mutex);
        thread = r.thread;
        // Clearing the handle makes later requests return -1, and clearing `started` lets
        // asyncfile_init start a new thread. The join comes after the lock is released, because
        // the thread takes it too.
        r.thread = nullptr;
        r.started = false;
    }
    if (thread) systhread_join(thread, nullptr);
}
