// The patcher animator: tasks of objects (cords sliding and wobbling) advanced every
// 33 ms while any exist, the first call at once. Its clock fires in the scheduler's poll, on the patcher's
// scheduler, and hands the logical time it fired at to a queue element, so that the
// tasks run on the main thread and measure their progress in logical time.
#include <atomic>
#include <cmath>
#include <vector>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/patcheranimator_internal.h"
#include "ruv/dispatch.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"

namespace {

constexpr double kTickMs = 33;

struct Task {
    object *x;  // null once cancelled
    void *data;
    double duration;
    double start;
};

}  // namespace

struct _jpatcheranimator {
    scheduler *sched;
    ruv_clock *clock;
    qelem *q;
    std::vector<Task> tasks;
    std::atomic<double> firedat;
    // The ticks fall 33 ms apart from the start of the task that set the animator
    // going, however late the main thread runs each.
    double origin;
    // While a tick runs, cancelled tasks are only blanked, and dropped after it.
    bool ticking;
    // A free asked for during a tick waits until the tick is over.
    bool dying;
};

namespace {

double now_of(jpatcheranimator *a)
{
    double t = 0;
    scheduler_gettime(a->sched, &t);
    return t;
}

void drop_blanks(jpatcheranimator *a)
{
    std::erase_if(a->tasks, [](const Task &t) { return !t.x; });
}

void destroy(jpatcheranimator *a)
{
    clock_free(a->clock);
    qelem_free(a->q);
    delete a;
}

// In the poll: only the time is taken here.
void clock_fired(jpatcheranimator *a)
{
    a->firedat.store(now_of(a), std::memory_order_release);
    qelem_set(a->q);
}

void tick(jpatcheranimator *a)
{
    static symbol *const animate = gensym("animate");
    const double now = a->firedat.load(std::memory_order_acquire);
    a->ticking = true;
    // Tasks added by a call start with the next tick.
    const size_t count = a->tasks.size();
    for (size_t k = 0; k < count && !a->dying; ++k) {
        const Task t = a->tasks[k];
        if (!t.x) continue;
        const double elapsed = now - t.start;
        const bool done = !(t.duration > 0) || elapsed >= t.duration;
        if (done) a->tasks[k].x = nullptr;
        auto fn = reinterpret_cast<jpatcheranimator_fn>(zgetfn(t.x, animate));
        if (fn) fn(t.x, t.data, done ? 1 : 0, done ? 1.0 : elapsed > 0 ? elapsed / t.duration : 0.0);
    }
    a->ticking = false;
    if (a->dying) {
        destroy(a);
        return;
    }
    drop_blanks(a);
    if (a->tasks.empty()) return;
    // The next tick of the grid after this one (a hair of rounding is no tick gone by).
    const double ticks = std::floor((now - a->origin) / kTickMs + 1e-6) + 1;
    clock_fset(a->clock, a->origin + ticks * kTickMs);
}

}  // namespace

jpatcheranimator *jpatcheranimator_get(jpatcher *p)
{
    if (!jpatcher_valid(p) || p->freed) return nullptr;
    if (p->animator) return p->animator;
    auto *a = new jpatcheranimator{scheduler_fromobject(p), nullptr, nullptr, {}, {0.0}, 0.0, false, false};
    a->clock = clock_new_withscheduler(a, reinterpret_cast<method>(clock_fired), a->sched);
    a->q = qelem_new(a, reinterpret_cast<method>(tick));
    if (!a->clock || !a->q) {
        if (a->clock) clock_free(a->clock);
        if (a->q) qelem_free(a->q);
        delete a;
        return nullptr;
    }
    p->animator = a;
    return a;
}

long jpatcheranimator_addtask(jpatcheranimator *a, object *x, void *data, double duration)
{
    if (!a || !x || a->dying) return -1;
    const double now = now_of(a);
    a->tasks.push_back({x, data, duration, now});
    // The first frame of an animation is drawn at once; a task joining others waits
    // for their next tick, which a running tick sets when it ends.
    if (a->tasks.size() == 1 && !a->ticking) {
        a->origin = now;
        clock_fdelay(a->clock, 0);
    }
    return 0;
}

void jpatcheranimator_canceltasks(jpatcheranimator *a, object *x)
{
    if (!a || !x) return;
    for (Task &t : a->tasks)
        if (t.x == x) t.x = nullptr;
    if (a->ticking) return;
    drop_blanks(a);
    if (a->tasks.empty()) {
        clock_unset(a->clock);
        qelem_unset(a->q);
    }
}

void jpatcheranimator_free(jpatcheranimator *a)
{
    if (!a) return;
    clock_unset(a->clock);
    qelem_unset(a->q);
    if (a->ticking) {
        a->dying = true;
        return;
    }
    destroy(a);
}
