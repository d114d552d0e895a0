// The load bracket and the load-bang queue. Objects made while a document loads want
// their load bang only once the whole document (with everything it loads itself)
// exists, so they are queued and served when the outermost load ends, inside a
// loading event context of the load-bang kind. Suspension holds the queue back across
// loads (a device host reloading several documents); the last resume serves it.
#include <algorithm>
#include <mutex>
#include <vector>

#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

char g_loader_inlowload = 0;

namespace {

std::recursive_mutex g_lock;
std::vector<object *> g_queue;
long g_depth = 0;
long g_suspended = 0;

// Sends the queued load bangs, in queue order. An object freed meanwhile has left the
// queue (loadbang_dequeue), and one that answers nothing is skipped. Objects queued
// while the bangs run (a load bang that makes objects) are served in the same pass.
void serve_queue()
{
    EventContextScope context(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_LOADBANG, nullptr, nullptr);
    symbol *loadbang = gensym("loadbang");
    for (;;) {
        object *x = nullptr;
        {
            std::lock_guard guard(g_lock);
            if (g_queue.empty()) return;
            x = g_queue.front();
            g_queue.erase(g_queue.begin());
        }
        if (object_isnogood(x)) continue;
        if (zgetfn(x, loadbang)) object_method(x, loadbang);
    }
}

}  // namespace

void lowload_preload(void)
{
    std::lock_guard guard(g_lock);
    if (g_depth == 0 && g_suspended == 0) g_queue.clear();
    g_depth++;
    g_loader_inlowload = 1;
}

void lowload_postload(void)
{
    bool serve = false;
    {
        std::lock_guard guard(g_lock);
        if (g_depth == 0) return;
        if (--g_depth > 0) return;
        g_loader_inlowload = 0;
        serve = g_suspended == 0;
    }
    if (serve) serve_queue();
}

void loadbang_enqueue(object *x)
{
    if (!x) return;
    bool now = false;
    {
        std::lock_guard guard(g_lock);
        if (std::find(g_queue.begin(), g_queue.end(), x) != g_queue.end()) return;
        g_queue.push_back(x);
        now = g_depth == 0 && g_suspended == 0;
    }
    if (now) serve_queue();
}

void loadbang_dequeue(object *x)
{
    std::lock_guard guard(g_lock);
    g_queue.erase(std::remove(g_queue.begin(), g_queue.end(), x), g_queue.end());
}

void loadbang_suspend(void)
{
    std::lock_guard guard(g_lock);
    if (g_suspended == 0) g_queue.clear();
    g_suspended++;
}

void loadbang_resume(void)
{
    bool serve = false;
    {
        std::lock_guard guard(g_lock);
        if (g_suspended == 0) return;
        serve = --g_suspended == 0 && g_depth == 0;
    }
    if (serve) serve_queue();
}

long loadbang_suspended(void)
{
    std::lock_guard guard(g_lock);
    return g_suspended;
}

long noloadbangdisable_get(void)
{
    return 0;
}
