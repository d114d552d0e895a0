// Quit tasks: functions that run once at shutdown, newest first.
#include <mutex>

#include "ruv/sysmem.h"
#include "ruv/sysservices.h"

namespace {

std::mutex g_lock;
t_quittask *g_tasks = nullptr;

// Takes the first task matching fn (and arg when asked) out of the list.
t_quittask *take(quittask_fn fn, void *arg, bool match_arg)
{
    for (t_quittask **at = &g_tasks; *at; at = &(*at)->next) {
        t_quittask *t = *at;
        if (t->fn == fn && (!match_arg || t->arg == arg)) {
            *at = t->next;
            return t;
        }
    }
    return nullptr;
}

}  // namespace

t_quittask *quittask_install(quittask_fn fn, void *arg)
{
    auto *t = static_cast<t_quittask *>(sysmem_newptr(sizeof(t_quittask)));
    if (!t) return nullptr;
    t->fn = fn;
    t->arg = arg;
    std::lock_guard<std::mutex> hold(g_lock);
    t->next = g_tasks;
    g_tasks = t;
    return t;
}

void quittask_remove(quittask_fn fn)
{
    std::unique_lock<std::mutex> hold(g_lock);
    t_quittask *t = take(fn, nullptr, false);
    hold.unlock();
    if (t) sysmem_freeptr(t);
}

void quittask_remove2(quittask_fn fn, void *arg)
{
    std::unique_lock<std::mutex> hold(g_lock);
    t_quittask *t = take(fn, arg, true);
    hold.unlock();
    if (t) sysmem_freeptr(t);
}

void quittask_exec(void)
{
    for (;;) {
        t_quittask *t = nullptr;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            t = g_tasks;
            if (t) g_tasks = t->next;
        }
        if (!t) return;
        // The task runs without the lock, so it may install or remove others.
        if (t->fn) t->fn(t->arg);
        sysmem_freeptr(t);
    }
}
