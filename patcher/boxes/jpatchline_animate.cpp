// Patch cord animations: the process-wide curve animator that bends every cord
// while the curve mode changes, and one cord's slide and wobble when it is connected
// or abandoned, run by its patcher's animator; and what path building reads of them.
#include <cmath>

#include "kernel/objects/class_internal.h"
#include "patcher/boxes/jpatchline_animation.h"
#include "patcher/boxes/records_firstuse.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/eventcontext.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcheranimator.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"

// Two kinds of animation meet here. A change of the curve preference starts one shared animator,
// whose clock steps its progress from 0 to 1 and sets a qelem after each step; the qelem marks the
// cords of the patchers as changed, so their paths are rebuilt. A cord can also carry its own
// record, which the "animate" message advances and which is deleted on the last step, on
// replacement or on cancelling. jpatchline_motion_of turns both into one value for path building,
// and the shared animator takes precedence while it runs.
struct _jpatchlineanimator {
    object ob;
    ruv_clock *clock;
    qelem *q;
    double start;
    double duration;
    double progress;
    // Set from a change of the mode to the tick that reaches the end; a start time
    // of 0 is a real logical time, so it cannot stand for idle by itself.
    char running;
};
using jpatchlineanimator = _jpatchlineanimator;

namespace {

// Milliseconds between two steps, about 30 a second, so a change lasting 500 ms gets some 15
// steps.
constexpr double kCurveTickMs = 33;

ruvclass *s_animator_class = nullptr;
// Stays null until the preference is first set, so readers such as
// jpatchline_curveanimator_running must accept null.
jpatchlineanimator *s_animator = nullptr;

double global_now()
{
    double t = 0;
    scheduler_gettime(scheduler_getglobal(), &t);
    return t;
}

void refresh_line(object *line, void *)
{
    jpatchline_notifychanged(line);
}

void refresh_patcher(jpatcher *p, void *)
{
    if (!p->lines) return;
    // A copy: a view may answer "linechanged" by changing the list.
    const ObjectList lines = *p->lines;
    for (object *l : lines) refresh_line(l, nullptr);
}

// The walk over the patchers and their listeners happens here, not in the clock function, which
// only sets the qelem.
void animator_qfn(jpatchlineanimator *)
{
    jpatcher_eachpatcher(refresh_patcher, nullptr);
}

void animator_tick(jpatchlineanimator *a)
{
    const double elapsed = global_now() - a->start;
    if (elapsed < a->duration) {
        // With a duration of 500, an elapsed time of 165 gives a progress of 0.33. The clock is
        // armed again only in this branch, so the animation stops by itself.
        a->progress = a->duration > 0 ? elapsed / a->duration : 1;
        clock_fdelay(a->clock, kCurveTickMs);
    } else {
        a->progress = 1;
        a->start = 0;
        // Cleared before the last refresh is asked for: by then jpatchline_motion_of no longer
        // sees a running animator and gives the cords their resting shape.
        a->running = 0;
    }
    qelem_set(a->q);
}

void *animator_new()
{
    auto *a = static_cast<jpatchlineanimator *>(object_alloc(s_animator_class));
    if (!a) return nullptr;
    a->clock = clock_new_withscheduler(a, reinterpret_cast<method>(animator_tick), scheduler_getglobal());
    a->q = qelem_new(a, reinterpret_cast<method>(animator_qfn));
    // Either member may have failed, which is why animator_free tests both before freeing them.
    if (!a->clock || !a->q) {
        object_free(a);
        return nullptr;
    }
    return a;
}

void animator_free(jpatchlineanimator *a)
{
    if (a->clock) clock_free(a->clock);
    if (a->q) qelem_free(a->q);
}

}  // namespace

void jpatchlineanimator_makeclass(void)
{
    DeferredMaker making(jpatchlineanimator_makeclass);
    if (!making.first() || s_animator_class) return;
    ruvclass *c = class_new("jpatchlineanimator", reinterpret_cast<method>(animator_new),
                            reinterpret_cast<method>(animator_free), sizeof(jpatchlineanimator), nullptr, 0);
    if (!c) return;
    class_register(gensym("nobox"), c);
    s_animator_class = c;
}

namespace {

jpatchlineanimator *curve_animator()
{
    if (s_animator) return s_animator;
    if (!s_animator_class) jpatchlineanimator_makeclass();
    if (!s_animator_class) return nullptr;
    // A failure leaves the pointer null, so the next change of the preference tries again.
    s_animator = static_cast<jpatchlineanimator *>(animator_new());
    return s_animator;
}

ruv_err get_curved(object *, object *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setlong(*av, g_jpatchline_curved);
    *ac = 1;
    return RUV_ERR_NONE;
}

ruv_err set_curved(object *, object *, long ac, atom *av)
{
    const atom_long v = ac > 0 && av ? atom_getlong(av) : 0;
    // Shift slows the change to 2500 ms; otherwise turning curves on takes 1000 ms and turning
    // them off 500 ms. A call without a value counts as off.
    const double duration = (jkeyboard_getcurrentmodifiers() & eShiftKey) ? 2500 : v ? 1000 : 500;
    // Stored before the early returns below, so the mode holds even when there is no animator or
    // the program is starting up and nothing is animated.
    g_jpatchline_curved = v ? 1 : 0;
    jpatchlineanimator *a = curve_animator();
    if (!a) return RUV_ERR_NONE;
    const eventcontext *ctx = eventcontext_get();
    if (ctx && ctx->type == EVENTCONTEXT_CLASS_STARTUP) return RUV_ERR_NONE;
    // A change made while the animation runs starts it over from 0 with the new duration, since
    // there is only one set of these fields.
    a->start = global_now();
    a->progress = 0;
    a->duration = duration;
    a->running = 1;
    clock_fdelay(a->clock, 0);
    return RUV_ERR_NONE;
}

// The patcher animator's call: the record is the cord's own, or the task is stale.
void line_animate(jpatchline *x, jpatchline_animation *record, long done, double progress)
{
    // The pointer is compared before it is read: a stale task may carry a record that has already
    // been deleted.
    if (!record || record != jpatchline_cachevalues(x).animation) return;
    record->progress = progress;
    if (done) {
        // Read now because the record is deleted on the next line, while the answer decides
        // whether the cord goes too.
        const bool retract = record->retract != 0;
        delete record;
        jpatchline_cacheof(x)->animation = nullptr;
        if (retract) {
            // The cord ends its own life here, so nothing after this may touch x; the return skips
            // jpatchline_changed.
            object_free(x);
            return;
        }
    }
    // Drops the cached path, so that the next build picks up the new progress, or the resting
    // shape when the record is gone.
    jpatchline_changed(x);
}

}  // namespace

bool jpatchline_curveanimator_running(double *progress)
{
    const jpatchlineanimator *a = s_animator;
    const bool running = a && a->running && a->progress < 1;
    // The caller's value is written only when the answer is true.
    if (running && progress) *progress = a->progress;
    return running;
}

jpatchline_motion jpatchline_motion_of(jpatchline *x)
{
    // A reveal of 1 and a bend of 1 mean rest: the ends are in place and the wobble has died out.
    jpatchline_motion m{g_jpatchline_curved != 0, 1, 1, false, false, 0, 0};
    double progress = 0;
    if (jpatchline_curveanimator_running(&progress)) {
        m.bend = progress;
        // Curved even when the mode has just been turned off, so the cords wobble first and become
        // straight when the animation ends.
        m.curved = true;
    } else if (const jpatchline_animation *a = jpatchline_cachevalues(x).animation) {
        m.curved = true;
        if (a->retract) {
            m.reveal = a->progress;
        } else if (a->progress < a->split) {
            m.reveal = a->progress / a->split;
        } else {
            m.bend = a->split < 1 ? (a->progress - a->split) / (1 - a->split) : 1;
        }
        m.movestart = a->startfromorigin != 0;
        m.moveend = a->endfromorigin != 0;
        m.originx = a->originx;
        m.originy = a->originy;
    }
    return m;
}

jpatchline_animation *jpatchline_wiggle_record(jpatchline *x, long ms)
{
    jpatcheranimator *a = jpatcheranimator_get(x->patcher);
    if (!a) return nullptr;
    jpatchline_cache *k = jpatchline_cacheblock(x);
    if (!k) return nullptr;
    if (k->animation) {
        // The patcher animator's task holds the record's address, so it is cancelled before the
        // record is deleted.
        jpatcheranimator_canceltasks(a, reinterpret_cast<object *>(x));
        delete k->animation;
        k->animation = nullptr;
    }
    // All zero: no slide, no retraction and a split of 0, which is a plain wobble. Callers fill in
    // the rest after the task has been added.
    auto *record = new jpatchline_animation{};
    k->animation = record;
    // A result other than zero means the task was not taken, so nothing would ever finish the
    // record and it is withdrawn.
    if (jpatcheranimator_addtask(a, reinterpret_cast<object *>(x), record, static_cast<double>(ms))) {
        delete record;
        k->animation = nullptr;
        return nullptr;
    }
    return record;
}

void jpatchline_wiggle(object *l, long ms)
{
    if (jpatchline *x = jpatchline_cast(l)) jpatchline_wiggle_record(x, ms);
}

void jpatchline_free_animated(object *l, long ms)
{
    jpatchline *x = jpatchline_cast(l);
    if (!x) return;
    jpatchline_animation *record = jpatchline_wiggle_record(x, ms);
    // Without an animator to finish it, the cord goes at once rather than never.
    if (!record) {
        object_free(x);
        return;
    }
    double px = 0, py = 0;
    if (x->box1) {
        // Read before the segment is removed: without a destination box the end point is the last
        // bend, which the next line takes away. The cord then slides from that place towards what
        // remains.
        jpatchline_endpoint(x, &px, &py);
        jpatchline_removesegment(l, -1);
        record->endfromorigin = 1;
        record->startfromorigin = 0;
    } else {
        jpatchline_startpoint(x, &px, &py);
        jpatchline_removesegment(l, 0);
        record->startfromorigin = 1;
        record->endfromorigin = 0;
    }
    record->originx = px;
    record->originy = py;
    record->split = 1;
    // Makes the last step in line_animate free the cord.
    record->retract = 1;
}

void jpatchline_animateconnection(jpatchline *x, long ms, int completed, double ox, double oy)
{
    jpatchline_animation *record = jpatchline_wiggle_record(x, ms);
    if (!record) return;
    if (!completed) return;  // both ends were known: a wobble only
    double px = 0, py = 0;
    if (completed == 2) {
        record->endfromorigin = 1;
        jpatchline_endpoint(x, &px, &py);
    } else {
        record->startfromorigin = 1;
        jpatchline_startpoint(x, &px, &py);
    }
    record->originx = ox;
    record->originy = oy;
    // A loose end more than 10 units from its port slides for the first quarter of the time; a
    // nearer one goes straight to the wobble and the origin has no effect.
    record->split = std::hypot(px - ox, py - oy) > 10 ? 0.25 : 0;
}

void jpatchline_cancelanimations(object *l)
{
    jpatchline *x = jpatchline_cast(l);
    if (!x || !jpatchline_cachevalues(x).animation) return;
    // The record is deleted below even when there is no valid patcher to ask. A cord that was
    // retracting is not freed by cancelling.
    if (jpatcher_valid(x->patcher) && x->patcher->animator)
        jpatcheranimator_canceltasks(x->patcher->animator, l);
    delete jpatchline_cacheof(x)->animation;
    jpatchline_cacheof(x)->animation = nullptr;
}

void jpatchline_animate_addtoclass(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(line_animate), "animate", atomtype_cant, 0);
}

void jpatchline_definepreferences()
{
    preferences_define("patchline_curved", "long", "Curved Patch Cords", "onoff", "Patching", 0,
                       reinterpret_cast<method>(get_curved), reinterpret_cast<method>(set_curved), 0);
}
