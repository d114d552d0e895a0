// The setclock object: a named time base that client objects schedule their clocks on
// instead of the scheduler's logical time. Its time follows the numbers it receives,
// an outside time source, an extrapolation between received increments, or the
// scheduler's time scaled by a factor. Made through the legacy creator.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/clockset.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/legacy.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

// The modes that tick by themselves are the unbroken range from MODE_EXT to MODE_SMPTE, and
// setclock_clock tests for them by that range. A new mode between those two would be treated as
// ticking there.
enum : long {
    MODE_NONE = 0,
    MODE_PASS = 1,
    MODE_ADD = 2,
    MODE_EXT = 4,
    MODE_INTERP = 5,
    MODE_MUL = 6,
    MODE_SMPTE = 7
};

// The lower limit stays above 0 so that a tick which restarts itself can't ask for no delay at all
// and run without end.
constexpr double kMinInterval = 0.001;
constexpr double kMaxInterval = 50000;
constexpr double kDefaultInterval = 5;
// An outside time further than this from the setclock's time is a jump, not a drift.
constexpr double kJump = 500;

// Several setclocks may share a name, but one holds it, with its primary null, and does the work.
// The others point to it through primary, and effective() sends their input there. Master is a
// separate link: the setclock whose time drives this one's tick, or null for the scheduler. Next
// chains the setclocks through the list symbol.
struct Setclock {
    object ob;
    ruv_clock *tick;
    clockset *pending;
    symbol *name;
    long mode;
    double time;
    double lastreal;
    double factor;
    double interval;
    double step;
    // Time in units of 1/1024, used by interp: 51200 stands for a time of 50.
    double accumulator;
    double increment;
    double base;
    Setclock *master;
    Setclock *next;
    Setclock *primary;
    symbol *modename;
    outlet *out;
};

messlist *s_setclock_class = nullptr;

// No part of the program feeds the outside time sources, so they stay at 0.
double g_external_time = 0;
double g_external_smpte_time = 0;

// The thing field of this symbol is the head of the list of setclocks, linked through next.
symbol *list_symbol()
{
    static symbol *s = gensym("_clox");
    return s;
}

Setclock *first_setclock()
{
    return static_cast<Setclock *>(list_symbol()->thing);
}

// The validity check comes before the class name is read, because a name's thing may be any
// pointer or null.
bool is_setclock(void *p)
{
    static symbol *name = gensym("setclock");
    return p && !object_isnogood(p) && object_classname(p) == name;
}

double scheduler_now()
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

// One step is enough: primary is set to the holder of the name, and a holder's own primary is
// null. setclock_free keeps this true when the name passes on.
Setclock *effective(Setclock *x)
{
    return x->primary ? x->primary : x;
}

double clamp_interval(double x)
{
    return std::clamp(x, kMinInterval, kMaxInterval);
}

double current_time(Setclock *x)
{
    switch (x->mode) {
        case MODE_PASS:
        case MODE_ADD:
        case MODE_MUL:
            return x->time;
        case MODE_EXT:
            return g_external_time;
        case MODE_SMPTE:
            return g_external_smpte_time;
        default:
            return scheduler_now();
    }
}

// Starts the tick clock after `delay`, on the master's time or the scheduler's.
void start_ticking(Setclock *x, double delay)
{
    // A setclock that has never held its name has no tick clock.
    if (!x->tick) return;
    // With a master, the due time is on the master's scale: at master time 1000 a delay of 5 is
    // due at 1005, and it fires when the master's own time gets there.
    if (x->master)
        clockset_insert(x->master->pending, x->tick, x->master->time + delay);
    else
        clock_fdelay(x->tick, delay);
}

// Fires every pending clock due by the setclock's time; while one runs the time is its
// due time. A callback may free the setclock: then nothing more is touched.
bool fire_due(Setclock *x)
{
    // The target is saved because the loop overwrites the time. A callback that schedules itself
    // again then counts from its due time: with a target of 100, a clock due at 90 that asks for 5
    // more is due at 95 and still runs in this pass.
    const double until = x->time;
    while (ruv_clock *c = clockset_popdue(x->pending, until)) {
        x->time = clock_getduetime(c);
        clock_run(c);
        // The callback may have freed the setclock, so this check must come before the next access
        // to it. On false the caller must return without touching it either.
        if (object_isnogood(x)) return false;
    }
    // The loop leaves the time at the last due time, so the target is put back.
    x->time = until;
    return true;
}

void setclock_tick(Setclock *x)
{
    const double now = current_time(x);
    switch (x->mode) {
        case MODE_EXT:
        case MODE_SMPTE:
            // A jump keeps the pending clocks at their distance from the time.
            if (std::fabs(now - x->time) > kJump) clockset_shift(x->pending, now - x->time);
            // A difference of up to kJump is simply taken over. Going from 100 to 300, a clock due
            // at 150 fires in this tick; going from 100 to 1100, it is first moved to 1150 and
            // stays 50 away.
            x->time = now;
            break;
        case MODE_INTERP:
            x->accumulator += x->step;
            // The cap holds the time 1 short of where the next received number will put it. With
            // base 10 and increment 20 it stops at 29 until that number arrives.
            x->time = std::min(x->base + x->increment - 1, x->accumulator / 1024);
            break;
        case MODE_MUL:
            // Each tick adds interval / factor: with interval 5 and factor 2 the time gains 2.5
            // for every 5 that pass.
            x->time += x->step;
            break;
        default:
            break;
    }
    if (!fire_due(x)) return;
    // Pass and add are left out because their time moves only on input. The restart comes after
    // the callbacks, when the setclock is known to be still there.
    if (x->mode == MODE_EXT || x->mode == MODE_INTERP || x->mode == MODE_MUL || x->mode == MODE_SMPTE)
        start_ticking(x, x->interval);
}

// A null or empty name means pass. An unknown one is reported and gives MODE_NONE, in which
// received numbers are ignored and the time reads as the scheduler's.
long mode_from(symbol *s)
{
    const char *n = s ? s->name : "";
    if (!*n || !std::strcmp(n, "pass")) return MODE_PASS;
    if (!std::strcmp(n, "add")) return MODE_ADD;
    if (!std::strcmp(n, "ext")) return MODE_EXT;
    if (!std::strcmp(n, "interp")) return MODE_INTERP;
    if (!std::strcmp(n, "mul")) return MODE_MUL;
    if (!std::strcmp(n, "smpte")) return MODE_SMPTE;
    error("setclock: no mode %s", n);
    return MODE_NONE;
}

// Takes the name: binds it, makes the tick clock and starts the modes that tick by
// themselves.
void take_name(Setclock *x)
{
    // This also runs for an heir in setclock_free, which until now pointed to the setclock being
    // freed.
    x->primary = nullptr;
    // The tick runs on the scheduler of the thread that made the setclock, whose time
    // "mul" and "interp" read.
    if (!x->tick) x->tick = clock_new_withscheduler(x, as_method(setclock_tick), scheduler_get());
    x->name->thing = x;
    x->mode = mode_from(x->modename);
    if (x->mode == MODE_EXT || x->mode == MODE_SMPTE) {
        x->time = 0;
        x->lastreal = 0;
        start_ticking(x, 0);
    } else if (x->mode == MODE_MUL) {
        x->time = scheduler_now();
        // The factor can't be 0 here, since setclock_new replaces 0 with 1 and setclock_float
        // ignores it.
        x->step = x->interval / x->factor;
        x->accumulator = 0;
        start_ticking(x, 0);
    }
}

void setclock_float(Setclock *s, double f)
{
    Setclock *x = effective(s);
    // NaN or infinity is dropped, since it would stay in the time and spoil each due time worked
    // out from it.
    if (!std::isfinite(f)) return;
    switch (x->mode) {
        case MODE_PASS:
            x->time = f;
            setclock_tick(x);
            break;
        case MODE_ADD:
            x->time += f;
            setclock_tick(x);
            break;
        case MODE_INTERP: {
            // The previous span is finished first: the clocks still due in it fire, then the time
            // takes its last step of 1. With base 0 and increment 10 the time goes to 9, then 10,
            // and the new number becomes the length of the next span.
            x->time = x->base + x->increment - 1;
            if (!fire_due(x)) return;
            x->time += 1;
            x->increment = f;
            const double now = scheduler_now();
            // The scheduler time since the last number, or 1 if none has passed, so the division
            // below can't be by 0.
            const double d = now - x->lastreal > 0 ? now - x->lastreal : 1;
            // The step spreads f over as much time as the last gap took. For f 20, interval 5 and
            // a gap of 100 it is 1024, or 1 per tick, and 20 ticks cover the span.
            x->step = f * x->interval * 1024 / d;
            x->accumulator = 1024 * x->time;
            x->lastreal = now;
            x->base = x->time;
            start_ticking(x, 0);
            break;
        }
        case MODE_MUL:
            // A factor of 0 would make the step infinite, so the old factor is kept, though the
            // tick is still restarted.
            if (f != 0) {
                x->factor = f;
                x->step = x->interval / f;
                x->accumulator = 0;
            }
            start_ticking(x, 0);
            break;
        default:
            break;
    }
}

void setclock_int(Setclock *x, atom_long n)
{
    setclock_float(x, static_cast<double>(n));
}

void setclock_set(Setclock *s, double f)
{
    Setclock *x = effective(s);
    if (!std::isfinite(f)) return;
    if (x->mode == MODE_PASS || x->mode == MODE_ADD)
        x->time = f;
    else
        x->time += f;
    // Ticking at once fires the clocks that the new time has made due, without waiting for further
    // input.
    setclock_tick(x);
}

void setclock_ft1(Setclock *s, double f)
{
    Setclock *x = effective(s);
    if (!std::isfinite(f)) return;
    x->interval = clamp_interval(f);
    // The step depends on the interval, so it is worked out again to keep the speed: with factor
    // 2, going from interval 5 to 10 changes it from 2.5 to 5.
    if (x->mode == MODE_MUL) {
        if (x->factor == 0) x->factor = 1;
        x->step = x->interval / x->factor;
        x->accumulator = 0;
    }
}

void setclock_reset(Setclock *s, double f)
{
    Setclock *x = effective(s);
    if (x->mode != MODE_INTERP || !std::isfinite(f)) return;
    x->time = x->base = f;
    x->accumulator = 1024 * f;
    x->lastreal = f;
}

void setclock_clock(Setclock *x, symbol *s)
{
    if (x->mode == MODE_NONE) return;
    Setclock *master = nullptr;
    // An empty name goes back to the scheduler. A name that isn't a setclock's is reported and
    // leaves the present master in place.
    if (s && *s->name) {
        if (!is_setclock(s->thing)) {
            object_error(&x->ob, "%s not a setclock", s->name);
            return;
        }
        master = static_cast<Setclock *>(s->thing);
    }
    x->master = master;
    if (x->mode >= MODE_EXT && x->mode <= MODE_SMPTE) {
        // The tick may still wait on the old time base, so it is taken off there before it starts
        // on the new one.
        clock_unset(x->tick);
        start_ticking(x, 0);
    }
}

void setclock_bang(Setclock *x)
{
    Setclock *p = effective(x);
    if (p->mode == MODE_NONE) return;
    outlet_float(x->out, p->time);
}

void post_pending(void *data, long index, double due, method fn, void *owner)
{
    // The owner of a waiting clock may be null or already gone. Its class is then not read, and a
    // question mark is printed.
    symbol *cls = owner && !object_isnogood(owner) ? object_classname(owner) : nullptr;
    object_post(static_cast<object *>(data), " %ld time %.4f fun %lx owner %s", index, due,
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(fn)), cls ? cls->name : "?");
}

void setclock_dblclick(Setclock *x)
{
    object_post(&x->ob, "setclock %s at %.4f:", x->name ? x->name->name : "", x->time);
    clockset_foreach(x->pending, post_pending, x);
}

void setclock_delay_method(Setclock *x, ruv_clock *c, long delay)
{
    setclock_delay(x, c, delay);
}

void setclock_fdelay_method(Setclock *x, ruv_clock *c, double delay)
{
    setclock_fdelay(x, c, delay);
}

void setclock_unset_method(Setclock *x, ruv_clock *c)
{
    setclock_unset(x, c);
}

// For time values on the setclock's name, which the kernel keeps below this class.
void setclock_getftime_method(Setclock *x, double *time)
{
    setclock_getftime(x, time);
}

void setclock_assist(Setclock *, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET && index == 0)
        std::strcpy(text, " Time Values or Adjustments");
    else if (kind == ASSIST_INLET && index == 1)
        std::strcpy(text, " Time Update Interval");
    else if (kind == ASSIST_OUTLET)
        std::strcpy(text, " Current Time of Clock (bang Message)");
}

// A setclock that isn't on the list, as when its creation failed, changes nothing here.
void unlink_from_list(Setclock *x)
{
    symbol *head = list_symbol();
    if (head->thing == x) {
        head->thing = x->next;
        return;
    }
    for (Setclock *s = first_setclock(); s; s = s->next)
        if (s->next == x) {
            s->next = x->next;
            return;
        }
}

void setclock_free(Setclock *x)
{
    // Clocks of setclocks that follow this one move back to the scheduler.
    for (Setclock *s = first_setclock(); s; s = s->next)
        if (s->master == x) {
            s->master = nullptr;
            // These ticks wait in the pending set that is about to be freed, so they must be moved
            // out first. A delay of 0 lets them tick at once.
            if (s->tick && clock_isset(s->tick)) clock_fdelay(s->tick, 0);
        }
    clockset_free(x->pending);
    x->pending = nullptr;
    if (x->tick) clock_free(x->tick);
    x->tick = nullptr;
    if (x->name && x->name->thing == x) {
        // The first setclock found that shares the name becomes the heir, which is the newest, as
        // new ones go to the front. The remaining ones are pointed at it, so none keeps a link to
        // the freed holder.
        Setclock *heir = nullptr;
        for (Setclock *s = first_setclock(); s; s = s->next)
            if (s->primary == x) {
                if (!heir) {
                    heir = s;
                } else {
                    s->primary = heir;
                }
            }
        if (heir)
            take_name(heir);
        else
            x->name->thing = nullptr;
    }
    unlink_from_list(x);
}

void setclock_setup()
{
    c_new(gensym("setclock"), as_method(setclock_free), sizeof(Setclock), 0, 0);
    c_addmess(as_method(setclock_int), gensym("int"), atomtype_long, 0);
    c_addmess(as_method(setclock_float), gensym("float"), atomtype_float, 0);
    c_addmess(as_method(setclock_set), gensym("set"), atomtype_float, 0);
    c_addmess(as_method(setclock_ft1), gensym("ft1"), atomtype_float, 0);
    c_addmess(as_method(setclock_reset), gensym("reset"), atomtype_deffloat, 0);
    c_addmess(as_method(setclock_clock), gensym("clock"), atomtype_defsym, 0);
    c_addmess(as_method(setclock_bang), gensym("bang"), 0);
    c_addmess(as_method(setclock_dblclick), gensym("dblclick"), atomtype_cant, 0);
    c_addmess(as_method(setclock_delay_method), gensym("delay"), atomtype_cant, 0);
    c_addmess(as_method(setclock_fdelay_method), gensym("fdelay"), atomtype_cant, 0);
    c_addmess(as_method(setclock_unset_method), gensym("unset"), atomtype_cant, 0);
    c_addmess(as_method(setclock_getftime_method), gensym("getftime"), atomtype_cant, 0);
    c_addmess(as_method(setclock_assist), gensym("assist"), atomtype_cant, 0);
}

Setclock *as_setclock(void *p)
{
    if (!is_setclock(p)) return nullptr;
    return effective(static_cast<Setclock *>(p));
}

}  // namespace

void *setclock_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv || argv[0].type != atomtype_sym || !argv[0].value.v_sym) {
        object_error(static_cast<object *>(gensym("#B")->thing), "setclock: bad arguments");
        return nullptr;
    }
    symbol *name = argv[0].value.v_sym;
    symbol *modename = argc > 1 && argv[1].type == atomtype_sym ? argv[1].value.v_sym : empty_symbol();
    // The step is divided by the factor, so 0 and values that aren't finite become 1.
    double factor = argc > 2 ? atom_getfloat(argv + 2) : 1;
    if (factor == 0 || !std::isfinite(factor)) factor = 1;
    auto *x = static_cast<Setclock *>(box_obj_new(&s_setclock_class, as_method(setclock_setup)));
    if (!x) return nullptr;
    // This comes before the name is bound, so a failure here leaves the name untouched.
    x->pending = clockset_new();
    if (!x->pending) {
        object_free(x);
        return nullptr;
    }
    floatin(x, 1);
    x->out = outlet_new(x, nullptr);
    x->name = name;
    x->modename = modename;
    x->interval = kDefaultInterval;
    x->factor = factor;
    // Name, mode name, interval and factor must be set by now, as take_name reads them. If the
    // name belongs to another setclock, this one follows it; if something else holds it, the
    // object is still made but stays in MODE_NONE.
    if (is_setclock(name->thing))
        x->primary = static_cast<Setclock *>(name->thing);
    else if (name->thing)
        object_error(&x->ob, "%s in use", name->name);
    else
        take_name(x);
    x->next = first_setclock();
    list_symbol()->thing = x;
    return x;
}

void setclock_fdelay(void *setclock, void *clock, double delay)
{
    auto *c = static_cast<ruv_clock *>(clock);
    if (!c) return;
    Setclock *x = as_setclock(setclock);
    // Without a valid setclock the clock runs on the scheduler, so callers may pass null.
    if (!x) {
        clock_fdelay(c, delay);
        return;
    }
    if (!std::isfinite(delay)) return;
    // The delay counts from the setclock's stored time, which inside a callback is the due time of
    // the clock being run. The set used is the name holder's, since as_setclock has already
    // followed primary.
    clockset_insert(x->pending, c, x->time + delay);
}

void setclock_delay(void *setclock, void *clock, long delay)
{
    setclock_fdelay(setclock, clock, static_cast<double>(delay));
}

void setclock_unset(void *, void *clock)
{
    // The setclock isn't needed, as the clock alone is enough to cancel it.
    if (clock) clock_unset(static_cast<ruv_clock *>(clock));
}

double setclock_fgettime(void *setclock)
{
    Setclock *x = as_setclock(setclock);
    return x ? current_time(x) : scheduler_now();
}

void setclock_getftime(void *setclock, double *time)
{
    double t = setclock_fgettime(setclock);
    if (time) *time = t;
}

long setclock_gettime(void *setclock)
{
    return static_cast<long>(truncate_long(setclock_fgettime(setclock)));
}
