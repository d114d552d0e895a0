// Background tasks: a queue of requests served by four worker threads, each request
// running its task and then its completion on the worker. A request's pointer is
// only ever looked up in the service's own lists, under its mutex, so that asking
// about a request the worker has already freed never reads freed memory.
#include "ruv/backgroundtask.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

namespace {

constexpr int kWorkers = 4;
// Idle workers, cancel and join all poll at this interval instead of waiting on a signal, so each
// may notice a change roughly this much late.
constexpr long kPollMs = 5;
constexpr long kEventContextBackground = 14;

// Owns its two atom arrays, which are copies; the objects and symbols are borrowed.
struct MessageRecord {
    object *taskobj;
    symbol *tasksel;
    long taskargc;
    atom *taskargv;
    object *doneobj;
    symbol *donesel;
    long doneargc;
    atom *doneargv;
};

struct Service {
    // Guards both lists and the started flag. It is not recursive, so no function here may call
    // another that locks it while holding it.
    std::mutex mutex;
    std::vector<t_backgroundtask *> queued;  // in order
    // A request stays here until its completion has returned, which is what cancel and join wait
    // for.
    std::vector<t_backgroundtask *> running;
    systhread threads[kWorkers] = {};
    // Atomic because the workers' loop reads it without the mutex. It is never cleared, so the
    // service cannot be started again.
    std::atomic<bool> exit{false};
    bool started = false;
};

Service g_service;

void message_task(void *arguments, long, t_backgroundtask *)
{
    auto *m = static_cast<MessageRecord *>(arguments);
    if (m->taskobj) object_method_typed(m->taskobj, m->tasksel, m->taskargc, m->taskargv, nullptr);
}

void free_message(MessageRecord *m)
{
    if (!m) return;
    if (m->taskargv) sysmem_freeptr(m->taskargv);
    if (m->doneargv) sysmem_freeptr(m->doneargv);
    sysmem_freeptr(m);
}

// The completion is the record's last user, so it frees the record even when there is no object to
// notify.
void message_completion(void *arguments, long, t_backgroundtask *)
{
    auto *m = static_cast<MessageRecord *>(arguments);
    if (m->doneobj) object_method_typed(m->doneobj, m->donesel, m->doneargc, m->doneargv, nullptr);
    free_message(m);
}

// The task's address serves as the type tag: only with message_task do the arguments point to a
// MessageRecord.
bool is_message(const t_backgroundtask *r)
{
    return r->task == message_task;
}

// Frees a request that never ran, with its message record.
void discard(t_backgroundtask *r)
{
    // The completion that normally frees the record will not run, so it is freed here. Arguments
    // of other requests are left to their caller.
    if (is_message(r)) free_message(static_cast<MessageRecord *>(r->arguments));
    sysmem_freeptr(r);
}

bool contains(const std::vector<t_backgroundtask *> &v, const t_backgroundtask *r)
{
    return std::find(v.begin(), v.end(), r) != v.end();
}

void *worker(void *)
{
    Service &s = g_service;
    while (!s.exit.load()) {
        t_backgroundtask *r = nullptr;
        {
            // Both list changes happen under one lock; otherwise join could find the request in
            // neither list and report it unknown.
            std::lock_guard<std::mutex> hold(s.mutex);
            if (!s.queued.empty()) {
                r = s.queued.front();
                s.queued.erase(s.queued.begin());
                s.running.push_back(r);
            }
        }
        if (!r) {
            systhread_sleep(kPollMs);
            continue;
        }
        r->state = BACKGROUNDTASK_RUNNING;
        eventcontext_begin(kEventContextBackground, 0, nullptr, static_cast<object *>(r->arguments));
        if (r->task) r->task(r->arguments, r->value, r);
        r->state = BACKGROUNDTASK_DONE;
        if (r->completion) r->completion(r->arguments, r->value, r);
        eventcontext_end();
        {
            // The request leaves the list before it is freed, so a pointer found in either list
            // under the mutex still refers to an allocated request. Only this worker removes it
            // from the running list, so the search succeeds.
            std::lock_guard<std::mutex> hold(s.mutex);
            s.running.erase(std::find(s.running.begin(), s.running.end(), r));
        }
        sysmem_freeptr(r);
    }
    return nullptr;
}

// Starts the workers once; false when the service is stopping.
bool start()
{
    Service &s = g_service;
    std::lock_guard<std::mutex> hold(s.mutex);
    if (s.exit.load()) return false;
    if (s.started) return true;
    s.started = true;
    for (systhread &t : s.threads) {
        const long err = systhread_create(worker, nullptr, 0, 0, 0, &t);
        if (err) {
            // A null slot tells terminate that there is no thread to join.
            t = nullptr;
            error("backgroundtask thread could not be created: %d", static_cast<int>(err));
        }
    }
    return true;
}

bool concerns(const t_backgroundtask *r, const object *obj)
{
    if (r->arguments == obj) return true;
    if (!is_message(r)) return false;
    auto *m = static_cast<const MessageRecord *>(r->arguments);
    return m && (m->taskobj == obj || m->doneobj == obj);
}

// Gives null for an empty list as well as for a failed allocation; the caller then sets the count
// to zero.
atom *copy_atoms(long argc, const atom *argv)
{
    if (argc <= 0 || !argv) return nullptr;
    auto *copy = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * argc));
    if (copy) std::memcpy(copy, argv, sizeof(atom) * static_cast<size_t>(argc));
    return copy;
}

}  // namespace

long backgroundtask_execute(void *arguments, long value, backgroundtask_fn task, backgroundtask_fn completion,
                            t_backgroundtask **request, void *userpointer)
{
    if (request) *request = nullptr;
    if (!start()) return -1;
    auto *r = static_cast<t_backgroundtask *>(sysmem_newptrclear(sizeof(t_backgroundtask)));
    if (!r) return -1;
    r->userpointer = userpointer;
    r->state = BACKGROUNDTASK_QUEUED;
    r->arguments = arguments;
    r->value = value;
    r->task = task;
    r->completion = completion;
    Service &s = g_service;
    std::lock_guard<std::mutex> hold(s.mutex);
    // Terminate may have run since start() released the mutex. A request queued now would have no
    // worker to run or free it.
    if (s.exit.load()) {
        sysmem_freeptr(r);
        return -1;
    }
    // Stored before the mutex is released, so the caller's handle is set before a worker can take
    // the request.
    if (request) *request = r;
    s.queued.push_back(r);
    return 0;
}

long backgroundtask_execute_method(object *taskobj, symbol *tasksel, long taskargc, atom *taskargv,
                                   object *doneobj, symbol *donesel, long doneargc, atom *doneargv,
                                   t_backgroundtask **request, void *userpointer)
{
    if (request) *request = nullptr;
    auto *m = static_cast<MessageRecord *>(sysmem_newptrclear(sizeof(MessageRecord)));
    if (!m) return -1;
    *m = {taskobj, tasksel, taskargc, copy_atoms(taskargc, taskargv),
          doneobj, donesel, doneargc, copy_atoms(doneargc, doneargv)};
    // Keeps count and pointer in step: a count of 3 with a null atom list becomes 0, and the
    // message goes out without atoms.
    if (!m->taskargv) m->taskargc = 0;
    if (!m->doneargv) m->doneargc = 0;
    const long result = backgroundtask_execute(m, 0, message_task, message_completion, request, userpointer);
    // On failure no request took over the record. On success it must not be touched here, since a
    // worker may already have run the completion and freed it.
    if (result != 0) free_message(m);
    return result;
}

// Returns 1 only if the request was running and has now finished. A queued request is dropped
// without its task or completion and gives 0, as does an unknown one.
long backgroundtask_cancel(t_backgroundtask *request)
{
    Service &s = g_service;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        if (!s.started || !request) return 0;
        auto it = std::find(s.queued.begin(), s.queued.end(), request);
        if (it != s.queued.end()) {
            s.queued.erase(it);
            discard(request);
            return 0;
        }
        if (!contains(s.running, request)) return 0;
    }
    // Running: it leaves the running list only after its completion ran.
    for (;;) {
        systhread_sleep(kPollMs);
        std::lock_guard<std::mutex> hold(s.mutex);
        if (!contains(s.running, request)) return 1;
    }
}

// Returns 0 once a request seen in a list has left both, and -1 if it was in neither at the first
// look. Before the service has started the result is 0 for any pointer.
long backgroundtask_join(t_backgroundtask *request)
{
    Service &s = g_service;
    bool waited = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(s.mutex);
            if (!s.started) return 0;
            if (!request || (!contains(s.queued, request) && !contains(s.running, request)))
                return waited ? 0 : -1;
        }
        systhread_sleep(kPollMs);
        waited = true;
    }
}

namespace {

// Returns a snapshot, so that callers can cancel or join each entry after the mutex is released.
// Entries may finish meanwhile, so they may only be looked up, not dereferenced; requests queued
// later are not included.
std::vector<t_backgroundtask *> requests_of(object *obj)
{
    std::vector<t_backgroundtask *> found;
    Service &s = g_service;
    std::lock_guard<std::mutex> hold(s.mutex);
    for (auto *list : {&s.queued, &s.running})
        for (t_backgroundtask *r : *list)
            if (concerns(r, obj)) found.push_back(r);
    return found;
}

}  // namespace

// Drops the object's queued requests and waits for its running ones.
void backgroundtask_purge_object(object *obj)
{
    if (!obj) return;
    for (t_backgroundtask *r : requests_of(obj)) backgroundtask_cancel(r);
}

void backgroundtask_join_object(object *obj)
{
    if (!obj) return;
    for (t_backgroundtask *r : requests_of(obj)) backgroundtask_join(r);
}

void backgroundtask_terminate(void)
{
    Service &s = g_service;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        if (!s.started || s.exit.load()) return;
        // Set under the mutex, so execute either queues before this point, and the request is run
        // or discarded, or sees the flag and refuses.
        s.exit.store(true);
    }
    // The mutex must be free during the joins, because a worker finishing its current request
    // needs it to leave the running list.
    for (systhread &t : s.threads) {
        if (t) systhread_join(t, nullptr);
        t = nullptr;
    }
    std::lock_guard<std::mutex> hold(s.mutex);
    // Whatever is still queued is freed without running its task or completion.
    for (t_backgroundtask *r : s.queued) discard(r);
    s.queued.clear();
}
