// The redraw queue: coalescing elements of class "sysqelem" (box redraws and
// defer_sys_low calls), a list in order of setting guarded by its own critical
// region, served on the main thread after the low-priority queue with a throttle
// and an optional minimum time between passes.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "kernel/sched/queue_links.h"
#include "kernel/sched/redrawqueue.h"
#include "ruv/class.h"
#include "ruv/eventcontext.h"
#include "ruv/linklist.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"

namespace {

struct Sysqelem {
    object ob;
    void *spare1;
    void *spare2;
    method fn;  // called as fn(arg, element)
    void *arg;
    // Written in the region; read outside it by the tests of a set element.
    std::atomic<char> queued;
    uint64_t order;  // when it was last set, in the count of sets
};

ruvclass *g_class = nullptr;
linklist *g_list = nullptr;
critical g_region = nullptr;
std::once_flag g_init_once;
std::atomic<int64_t> g_throttle{1000};
std::atomic<double> g_flushrate{33.333333};
double g_lastpass = 0;  // main thread only
uint64_t g_sets = 0;     // elements set so far (in the region)

struct Region {
    Region() { critical_enter(g_region); }
    ~Region() { critical_exit(g_region); }
    Region(const Region &) = delete;
    Region &operator=(const Region &) = delete;
};

void *sysqelem_construct(void *arg, method fn, void *spare1, void *spare2)
{
    if (!g_class) return nullptr;
    auto *e = static_cast<Sysqelem *>(object_alloc(g_class));
    if (!e) return nullptr;
    e->arg = arg;
    e->fn = fn;
    e->spare1 = spare1;
    e->spare2 = spare2;
    return e;
}

void sysqelem_freefn(Sysqelem *e)
{
    sysqelem_unset(reinterpret_cast<object *>(e));
}

long sysqelem_unset_method(Sysqelem *e)
{
    return sysqelem_unset(reinterpret_cast<object *>(e));
}

void sysqelem_set_method(Sysqelem *e)
{
    sysqelem_set(reinterpret_cast<object *>(e));
}

void make_class()
{
    ruvclass *c = class_new("sysqelem", reinterpret_cast<method>(sysqelem_construct),
                            reinterpret_cast<method>(sysqelem_freefn), (long)sizeof(Sysqelem), nullptr,
                            atomtype_cant, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(sysqelem_set_method), "set", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(sysqelem_unset_method), "unset", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    critical_new(&g_region);
    g_list = linklist_new();
    linklist_flags(g_list, ELEMENT_PLAIN);
    g_class = c;
}

Sysqelem *as_element(object *element)
{
    if (!element || !g_class || object_isnogood(element) || object_class(element) != g_class) return nullptr;
    return reinterpret_cast<Sysqelem *>(element);
}

// Takes the first element off the list (unset), unless it was set after the set
// numbered `last`, and answers it with its function and argument, read inside the
// region.
Sysqelem *take_first(uint64_t last, method *fn, void **arg)
{
    Region guard;
    auto *e = static_cast<Sysqelem *>(linklist_getindex(g_list, 0));
    if (!e || e->order > last) return nullptr;
    linklist_chuckindex(g_list, 0);
    e->queued = 0;
    *fn = e->fn;
    *arg = e->arg;
    return e;
}

}  // namespace

void sysqelem_initclass(void)
{
    std::call_once(g_init_once, make_class);
}

object *sysqelem_new(void *owner, method fn, void *spare1, void *spare2)
{
    sysqelem_initclass();
    return static_cast<object *>(sysqelem_construct(owner, fn, spare1, spare2));
}

bool sysqelem_waiting(object *element)
{
    Sysqelem *e = as_element(element);
    if (!e) return false;
    // Orders the caller's writes before the test, as the pass orders its unset before
    // its callback's reads: either the test sees the unset, or the callback sees the
    // writes.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return e->queued.load(std::memory_order_relaxed) != 0;
}

void sysqelem_set(object *element)
{
    Sysqelem *e = as_element(element);
    if (!e) return;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (e->queued.load(std::memory_order_relaxed)) return;
    bool was_empty = false;
    {
        Region guard;
        if (e->queued) return;
        was_empty = linklist_getsize(g_list) == 0;
        e->queued = 1;
        e->order = ++g_sets;
        linklist_append(g_list, e);
    }
    if (was_empty) ruvapplication_triggersysqelemdequeue();
}

long sysqelem_unset(object *element)
{
    Sysqelem *e = as_element(element);
    if (!e) return 0;
    long removed = 0;
    {
        Region guard;
        if (!e->queued) return 0;
        e->queued = 0;
        removed = linklist_chuckobject(g_list, e) == RUV_ERR_NONE ? 1 : 0;
    }
    // A caller that runs the element's work itself reads after the unset (see
    // sysqelem_waiting).
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return removed;
}

void sysqelem_setthrottle(int64_t n, int64_t *old)
{
    int64_t previous = g_throttle.load(std::memory_order_relaxed);
    if (old) *old = previous;
    if (n != -1) g_throttle.store(n, std::memory_order_relaxed);
}

void sysqelem_setflushrate(double ms)
{
    g_flushrate.store(ms, std::memory_order_relaxed);
}

double sysqelem_getflushrate(void)
{
    return g_flushrate.load(std::memory_order_relaxed);
}

void sysqelem_dequeue(void)
{
    if (!g_class) return;
    const int64_t throttle = g_throttle.load(std::memory_order_relaxed);
    const double flushrate = g_flushrate.load(std::memory_order_relaxed);
    const double now = mainthread_now();
    bool run = !(flushrate < 0 && now - g_lastpass <= -flushrate);
    if (run) {
        // A pass serves what was set before it began. An element set again while the
        // pass runs (by its own callback, or by another thread while a redraw is under
        // way) waits for the next pass, which keeps to the interval between passes.
        uint64_t last;
        {
            Region guard;
            last = g_sets;
        }
        int64_t count = 0;
        for (; count < throttle; ++count) {
            method fn = nullptr;
            void *arg = nullptr;
            Sysqelem *e = take_first(last, &fn, &arg);
            if (!e) break;
            if (!fn) continue;
            // The unset before what the callback reads (see sysqelem_waiting).
            std::atomic_thread_fence(std::memory_order_seq_cst);
            EventContextScope context(EVENTCONTEXT_CLASS_SYSQUEUE, EVENTCONTEXT_VARIANT_NONE, nullptr,
                                      static_cast<object *>(arg));
            reinterpret_cast<void (*)(void *, object *)>(fn)(arg, reinterpret_cast<object *>(e));
        }
        g_lastpass = now;
    }
    bool waiting;
    {
        Region guard;
        waiting = linklist_getsize(g_list) > 0;
    }
    if (waiting) ruvapplication_triggersysqelemdequeue();
}

void sysqelem_unset_matching(bool (*match)(method fn, void *owner, void *arg), void *arg,
                             std::vector<void *> &owners)
{
    if (!g_class) return;
    Region guard;
    // One walk over the elements (the region keeps every other user of the list out).
    for (llelem *el = g_list->head; el;) {
        llelem *next = el->next;
        auto *e = static_cast<Sysqelem *>(el->thing);
        if (e && !el->dead && match(e->fn, e->arg, arg)) {
            linklist_chuckptr(g_list, el);
            e->queued = 0;
            owners.push_back(e->arg);
        }
        el = next;
    }
}
