// Time values: the "time" class, making and freeing values, storing what was parsed,
// milliseconds, ticks and phase, scheduling on the scheduler clock (on a setclock's
// time when the value's time base names one) or the transport clock (plain,
// quantised, limited), listening to the transport and time-signature updates.
#include <cmath>
#include <cstring>

#include "kernel/time/itm_internal.h"
#include "kernel/time/timevalue_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

using namespace ruv_time;

namespace {

// Keeps each value both as ticks and as milliseconds and turns it into timed callbacks. Parsing
// decides through the fixed-unit flag which form counts: a fixed value runs on the scheduler clock
// or a setclock, the others run on the transport clock and follow its tempo. Values hang on their
// owner's interface, which holds the transport and the table of names. time_initclasses has to run
// first, or no value can be made. Limited scheduling keeps its state in nextallowed, pending and
// quantize, shared by time_schedule_limit and time_tick.
ruvclass *g_time_class = nullptr;

// The most atoms a value is read from: the selector and 63 more.
constexpr long kWorkingAtoms = 64;

bool fixed(const timeobject *t)
{
    return (t->flags & TIME_FLAG_FIXEDUNIT) != 0;
}

// For a value in samples the count is what holds, so its milliseconds are worked out again before
// use in case the sampling rate has changed: 441 samples at 44100 give 441 / 44.1 = 10 ms.
void recompute_samples_ms(timeobject *t)
{
    if (t->unit == syms().samples) t->ms = t->samples / (itm_getsr(time_getitm(t)) * 0.001);
}

void call_back(timeobject *t)
{
    if (!t->callback) return;
    if (t->defer)
        defer(t->target, t->callback, nullptr, 0, nullptr);
    else
        reinterpret_cast<void (*)(void *)>(t->callback)(t->target);
}

double scheduler_now(timeobject *t)
{
    double now = 0;
    object_getftime(t->owner, &now);
    return now;
}

// The setclock bound to the value's time base, or null when the base is the
// scheduler's time. The setclock is a box class above the kernel: it is reached
// through the direct methods it answers ("fdelay", "getftime"), not its functions.
object *setclock_of(const timeobject *t)
{
    static symbol *const setclock = gensym("setclock");
    symbol *base = t->timebase;
    if (!base || base == syms().empty) return nullptr;
    // The name leads to whatever object is bound to its symbol, so the class is checked too; an
    // unbound name or another kind of object falls back to the scheduler's time.
    auto *o = static_cast<object *>(base->thing);
    return o && !object_isnogood(o) && object_classname(o) == setclock ? o : nullptr;
}

// The time of the value's base: the setclock's, or the owner's scheduler's.
double base_now(timeobject *t)
{
    static symbol *const getftime = gensym("getftime");
    object *sc = setclock_of(t);
    if (!sc) return scheduler_now(t);
    double now = 0;
    object_method(sc, getftime, &now);
    return now;
}

// Sets the scheduler clock after ms on the value's base.
void base_fdelay(timeobject *t, double ms)
{
    static symbol *const fdelay = gensym("fdelay");
    if (!t->clock) return;
    object *sc = setclock_of(t);
    method m = sc ? object_getmethod(sc, fdelay) : nullptr;
    // Null and method_false both count as no method, so a setclock without "fdelay" ends up on the
    // scheduler clock, just as no setclock does.
    if (!m || m == reinterpret_cast<method>(method_false)) {
        clock_fdelay(t->clock, ms);
        return;
    }
    reinterpret_cast<void (*)(object *, ruv_clock *, double)>(m)(sc, t->clock, ms);
}

long quantum_of(timeobject *q)
{
    // Fractions of a tick are cut off, so 120.7 gives 120; 0 stands for no quantising.
    return q ? static_cast<long>(std::trunc(time_getticks(q))) : 0;
}

void publish_ms(timeobject *t)
{
    if (t->listenattr && t->owner && !object_isnogood(t->owner))
        object_attr_setfloat(t->owner, t->listenattr, time_getms(t));
}

// Answers with the target, which differs from the owner when time_new_custom was given one.
void *time_getowner_method(timeobject *t)
{
    return t->target;
}

void *time_notify(timeobject *t, symbol *, symbol *msg, void *sender, void *data)
{
    const Symbols &s = syms();
    if (msg == s.attr_modified) {
        auto *name =
            data && !object_isnogood(data) ? static_cast<symbol *>(object_method(data, s.getname)) : nullptr;
        // A tempo change leaves the ticks alone and alters only the milliseconds they last, so
        // publishing is enough. The sender is compared because another object may have an
        // attribute of the same name.
        if (name == s.tempo && sender == time_getitm(t)) publish_ms(t);
    } else if (msg == s.timesigchanged) {
        time_updatetimesignature(t);
    }
    return nullptr;
}

void time_free(timeobject *t)
{
    if (t->owner && !object_isnogood(t->owner)) {
        if (itm_interface *face = interface_of(t->owner)) {
            void *found = nullptr;
            // The entry goes only if it still leads to this value; a newer value stored under the
            // same name must stay findable.
            if (face->values && hashtab_lookup(face->values, t->name, &found) == RUV_ERR_NONE && found == t)
                hashtab_chuckkey(face->values, t->name);
            if (t->listening && face->transport) object_detach_byptr(t, face->transport);
        }
    }
    t->listening = 0;
    t->face = nullptr;
    if (t->clock) clock_free(t->clock);
    if (t->tclock) object_free(t->tclock);
    t->clock = nullptr;
    t->tclock = nullptr;
}

}  // namespace

// ---- symbols and the class ----------------------------------------------------------------

const ruv_time::Symbols &ruv_time::syms()
{
    // The list is positional and must follow the order of the fields in Symbols. They all have the
    // same type, so a swapped pair would compile and silently mix up two names.
    static const Symbols s = {
        gensym(""),
        gensym("list"),
        gensym("ms"),
        gensym("hh:mm:ss"),
        gensym("ticks"),
        gensym("bars.beats.units"),
        gensym("bbu"),
        gensym("notevalues"),
        gensym("hz"),
        gensym("samples"),
        gensym("time"),
        gensym("#S"),
        gensym("canschedule"),
        gensym("reschedule"),
        gensym("getname"),
        gensym("tempo"),
        gensym("attr_modified"),
        gensym("timesigchanged"),
        gensym("nobox"),
        gensym("<default>"),
        gensym("__masterclock__"),
        gensym("quantize"),
        gensym("transport"),
        gensym("timeobj"),
    };
    return s;
}

ruvclass *ruv_time::time_class()
{
    return g_time_class;
}

void ruv_itm::time_initclasses()
{
    // Later calls keep the class already made; if class_new failed, the pointer is still null and
    // the next call tries again.
    if (!g_time_class) {
        ruvclass *c =
            class_new("time", nullptr, reinterpret_cast<method>(time_free), sizeof(timeobject), nullptr, 0);
        if (c) {
            class_addmethod(c, reinterpret_cast<method>(time_getowner_method), "getowner", atomtype_cant, 0);
            class_addmethod(c, reinterpret_cast<method>(time_notify), "notify", atomtype_cant, 0);
            class_register(syms().nobox, c);
        }
        g_time_class = c;
    }
    interface_initclass();
}

void ruv_itm::time_updatetimesignature_of(object *timeobject_)
{
    // The cast is valid only for this class, so other objects, and calls made before the class
    // exists, are ignored.
    if (g_time_class && object_class(timeobject_) == g_time_class)
        time_updatetimesignature(reinterpret_cast<timeobject *>(timeobject_));
}

// ---- making and finding ------------------------------------------------------------------------

timeobject *time_new(object *owner, symbol *name, method callback, long flags)
{
    return time_new_custom(owner, name, callback, flags, owner);
}

timeobject *time_new_custom(object *owner, symbol *name, method callback, long flags, object *target)
{
    const Symbols &s = syms();
    if (!g_time_class || !owner || object_isnogood(owner) || !name) return nullptr;
    itm_interface *face = interface_of(owner);
    if (!face) {
        // The first value of an owner makes the interface and stores it with the owner; later
        // values find it there and share its transport.
        face = interface_new(owner, s.empty);
        if (!face) return nullptr;
        object_obex_store(owner, s.timekey, reinterpret_cast<object *>(face));
    }
    auto *t = static_cast<timeobject *>(object_alloc(g_time_class));
    if (!t) return nullptr;
    hashtab_store(face->values, name, t);
    object_obex_storeflags(t, s.schedkey, reinterpret_cast<object *>(scheduler_fromobject(owner)),
                           ELEMENT_PLAIN);
    t->owner = owner;
    t->face = face;
    t->target = target ? target : owner;
    t->name = name;
    t->flags = flags;
    t->callback = callback;
    t->unit = (flags & TIME_FLAG_TICKSMODE) ? s.ticks : s.ms;
    t->eventlist = s.empty;
    t->timebase = s.empty;
    if (flags & TIME_FLAG_CLOCKS) {
        // With the tick flag both clocks call time_tick on the value, which goes on to the target
        // and honours defer. Without it they call the callback directly with the owner. Limited
        // scheduling relies on the tick form, as time_tick is what clears pending once a delayed
        // call has fired.
        const bool viatick = (flags & TIME_FLAG_TICKCALLBACK) != 0;
        object *clockowner = viatick ? reinterpret_cast<object *>(t) : owner;
        method fn = viatick ? reinterpret_cast<method>(time_tick) : callback;
        // Without the tick flag a null callback leaves both clocks null, and the scheduling
        // functions then set nothing.
        if (fn) {
            t->clock = clock_new(clockowner, fn);
            t->tclock =
                itmclock_new(clockowner, reinterpret_cast<object *>(t), fn, 0, flags & TIME_FLAG_PERMANENT);
        }
    }
    return t;
}

timeobject *time_getnamed(object *owner, symbol *name)
{
    if (!owner || object_isnogood(owner)) return nullptr;
    itm_interface *face = interface_of(owner);
    void *found = nullptr;
    if (!face || !face->values || hashtab_lookup(face->values, name, &found) != RUV_ERR_NONE) return nullptr;
    return static_cast<timeobject *>(found);
}

itm *time_getitm(timeobject *t)
{
    // Read through the interface at each call, so a change of its transport reaches the values
    // sharing it at once.
    return t && t->face ? t->face->transport : nullptr;
}

// ---- the value ------------------------------------------------------------------------------

void ruv_time::setparse(timeobject *t, long argc, atom *argv)
{
    const Symbols &s = syms();
    itm *x = time_getitm(t);
    double ticks = 0, ms = 0;
    symbol *unit = nullptr;
    // Parsing works on copies, so input that is refused below leaves the value as it was.
    itm_bbu bbu = t->bbu;
    char isbbu = 0;
    if (itm_parse(x, argc, argv, t->flags, &ticks, &ms, &unit, &bbu, &isbbu) != 0) return;
    // A value that is not a number changes nothing (with the positive flag, neither
    // may a value that is negative both ways).
    if (std::isnan(ticks) || std::isnan(ms)) return;
    if ((t->flags & TIME_FLAG_POSITIVE) && !(ticks >= 0) && !(ms >= 0)) return;
    t->ticks = ticks;
    t->ms = ms;
    t->unit = unit;
    t->bbu = bbu;
    if (itm_isunitfixed(unit)) {
        t->flags |= TIME_FLAG_FIXEDUNIT;
        // The count is derived from the parsed milliseconds, 10 ms at 44100 giving 441, and from
        // then on the milliseconds are derived from the count.
        if (unit == s.samples) t->samples = itm_getsr(x) * ms * 0.001;
    } else {
        t->flags &= ~TIME_FLAG_FIXEDUNIT;
    }
    if (isbbu)
        t->flags |= TIME_FLAG_BBUSOURCE;
    else
        t->flags &= ~TIME_FLAG_BBUSOURCE;
    // A permanent value reschedules itself whenever it changes. This comes after the flags are
    // stored, because they choose the clock.
    if (t->flags & TIME_FLAG_PERMANENT) time_mayschedule(t, nullptr);
    if (t->listening) publish_ms(t);
}

void time_setvalue(timeobject *t, symbol *selector, long argc, atom *argv)
{
    if (!t || argc < 0 || (argc > 0 && !argv)) return;
    const Symbols &s = syms();
    atom work[kWorkingAtoms];
    long n = 0;
    // "list" carries no content and is dropped; another selector is itself the first atom of the
    // value.
    if (selector && selector != s.list) atom_setsym(work + n++, selector);
    const long room = kWorkingAtoms - n;
    if (argc <= room) {
        for (long i = 0; i < argc; ++i) work[n++] = argv[i];
    } else {
        // Too long: the first atoms and the last one (where the unit stands).
        for (long i = 0; i < room - 1; ++i) work[n++] = argv[i];
        // With a selector and 70 arguments room is 63: arguments 0 to 61 and argument 69 are kept,
        // which fills the 64 atoms exactly.
        work[n++] = argv[argc - 1];
    }
    setparse(t, n, work);
}

double time_getms(timeobject *t)
{
    if (!t) return 0;
    if (fixed(t)) {
        recompute_samples_ms(t);
        return t->ms;
    }
    // The stored milliseconds date from the last parse or signature change, so they are worked out
    // anew at the current tempo.
    return itm_tickstoms(time_getitm(t), t->ticks);
}

double time_getticks(timeobject *t)
{
    if (!t) return 0;
    if (fixed(t)) return itm_mstoticks(time_getitm(t), time_getms(t));
    return t->ticks;
}

long time_isfixedunit(timeobject *t)
{
    return t && fixed(t) ? 1 : 0;
}

symbol *time_getunit(timeobject *t)
{
    return t ? t->unit : nullptr;
}

long time_getflags(timeobject *t)
{
    return t ? t->flags : 0;
}

void time_getphase(timeobject *t, double *phase, double *slope, double *ticks)
{
    if (!t) return;
    // A fixed value has no place in the transport's cycle. Only the phase is written here; slope
    // and ticks keep what the caller put in them.
    if (fixed(t)) {
        if (phase) *phase = 0;
        return;
    }
    itm *x = time_getitm(t);
    const double position = itm_getticks(x);
    const double period = t->ticks;
    if (ticks) *ticks = position;
    // Position 1200 with a period of 480 leaves 240, a phase of 0.5. The test for 0 avoids a
    // division by zero.
    if (phase) *phase = period == 0 ? 0 : std::fmod(position, period) / period;
    if (slope) {
        // The slope is the phase gained per sample: a period lasting 22050 samples gives 1 /
        // 22050, and a stopped transport gives 0.
        const double samples = period != 0 ? itm_tickstosamps(x, period) : 0;
        *slope = (itm_getstate(x) && period != 0 && samples != 0) ? 1.0 / samples : 0;
    }
}

// ---- scheduling ---------------------------------------------------------------------------------

double time_calcquantize(timeobject *t, itm *x, timeobject *q)
{
    if (!t) return 0;
    const double ticks = t->ticks;
    const double grid = q ? time_getticks(q) : 0;
    if (grid == 0) return ticks;
    const double c = itm_getticks(x) + ticks;
    const double r = c / grid;
    double e = std::trunc(r);
    // Normally the due point goes to the nearest grid line. When the grid is wider than the delay
    // it goes up instead, since the line below may already be past: at 1000 with a delay of 100
    // and a grid of 480, 1100 would fall back to 960, so it goes to 1440.
    if (r - e > 0.49 || (grid > ticks && r - e > 0)) e += 1;
    // The shift from the due point to its grid line is added to the delay. In that example it is
    // 1440 - 1100 = 340, and the delay becomes 440.
    const double k = grid * e - c;
    return ticks + k < 0 ? ticks - k : ticks + k;
}

void time_mayschedule(timeobject *t, timeobject *q)
{
    if (!t) return;
    if (t->flags & TIME_FLAG_ASKSCHEDULE) {
        // The owner has the last word: a zero answer schedules nothing and leaves a clock that is
        // already running alone.
        if (!object_method(t->owner, syms().canschedule, t->name)) return;
    }
    time_schedule(t, q);
}

void time_schedule(timeobject *t, timeobject *q)
{
    if (!t) return;
    if (fixed(t)) {
        recompute_samples_ms(t);
        // Quantising applies to transport time only, so q has no effect here.
        base_fdelay(t, t->ms);
        return;
    }
    itm *x = time_getitm(t);
    if (!t->tclock || !x) return;
    // A permanent position is set as an absolute point on the transport, not as a delay from now,
    // and is not quantised.
    if ((t->flags & TIME_FLAG_PERMANENT) && (t->flags & TIME_FLAG_POSITION)) {
        itmclock_set(t->tclock, x, nullptr, t->ticks);
        return;
    }
    const double delay = q ? time_calcquantize(t, x, q) : t->ticks;
    itmclock_delay(t->tclock, x, nullptr, quantum_of(q), delay);
}

void time_now(timeobject *t, timeobject *q)
{
    if (!t) return;
    if (fixed(t)) {
        // Even "now" goes through the clock with a delay of 0 instead of calling back from inside
        // this function.
        base_fdelay(t, 0);
        return;
    }
    itm *x = time_getitm(t);
    if (!t->tclock || !x) return;
    if ((t->flags & TIME_FLAG_PERMANENT) && (t->flags & TIME_FLAG_POSITION)) {
        itmclock_set(t->tclock, x, nullptr, 0);
        return;
    }
    double delay = 0;
    if (q) {
        // time_calcquantize reads the delay from the value itself, so 0 is put there for the call
        // and the real ticks are restored afterwards. The result is the distance to the next grid
        // line: 440 at position 1000 with a grid of 480, and 0 on a line.
        const double kept = t->ticks;
        t->ticks = 0;
        delay = time_calcquantize(t, x, q);
        t->ticks = kept;
    }
    itmclock_delay(t->tclock, x, nullptr, quantum_of(q), delay);
}

void time_stop(timeobject *t)
{
    if (!t) return;
    // Both: the unit may have changed since the value was scheduled.
    if (t->clock) clock_unset(t->clock);
    if (t->tclock) itmclock_unset(t->tclock);
    // Left set, it would make time_schedule_limit take the cancelled call for one still due and
    // return early.
    t->pending = 0;
}

void time_schedule_limit(timeobject *t, timeobject *q)
{
    // One delayed call answers for the requests that arrive while it is pending.
    if (!t || t->pending) return;
    if (!fixed(t)) {
        itm *x = time_getitm(t);
        if (!x) return;
        const double a = q ? time_calcquantize(t, x, q) : t->ticks;
        // Kept so that time_tick can work out the next interval on the same grid; q must therefore
        // live until the delayed call has fired.
        t->quantize = q;
        const double p = itm_getticks(x);
        // The transport may have jumped back. With nextallowed at 2000, an interval of 480 and the
        // position now 0, waiting for 2000 would silence the value, so the limit restarts at the
        // present position.
        if (p - t->nextallowed < -a) t->nextallowed = p;
        if (p >= t->nextallowed) {
            call_back(t);
            t->pending = 0;
            t->nextallowed = p + a;
        } else if (t->tclock) {
            t->pending = 1;
            itmclock_delay(t->tclock, x, nullptr, quantum_of(q), t->nextallowed - p);
        }
        return;
    }
    // The limit is kept in scheduler time even when a setclock is named, and the delay below is
    // set on the scheduler clock to match.
    const double now = scheduler_now(t);
    if (now >= t->nextallowed) {
        recompute_samples_ms(t);
        // With 100 ms, a call at 1000 moves the limit to 1100, and a request at 1030 is then
        // delayed by 70.
        t->nextallowed = now + t->ms;
        call_back(t);
        t->pending = 0;
    } else if (t->clock) {
        t->pending = 1;
        clock_fdelay(t->clock, t->nextallowed - now);
    }
}

void time_tick(timeobject *t)
{
    if (!t) return;
    // Read before the callback, which may schedule or stop the value and so change the flag.
    const bool waspending = t->pending != 0;
    call_back(t);
    t->pending = 0;
    // Only a call held back by the limit moves nextallowed, counted from the moment it fired;
    // ordinary scheduled ticks leave the limit alone.
    if (!waspending) return;
    if (!fixed(t)) {
        itm *x = time_getitm(t);
        const double a = t->quantize ? time_calcquantize(t, x, t->quantize) : t->ticks;
        t->nextallowed = itm_getticks(x) + a;
    } else {
        recompute_samples_ms(t);
        t->nextallowed = scheduler_now(t) + t->ms;
    }
}

// ---- listening and the time base -----------------------------------------------------------------

void time_listen(timeobject *t, symbol *attributename, long flags)
{
    if (!t || !attributename) return;
    itm *x = time_getitm(t);
    if (!x) return;
    t->listenattr = attributename;
    if (!t->listening) {
        // Tempo does not alter the milliseconds of a fixed value, so with this flag it is neither
        // attached nor published.
        if ((flags & TIME_FLAG_LISTENTEMPO) && fixed(t)) return;
        if (object_attach_byptr(t, x) == RUV_ERR_NONE) t->listening = 1;
    }
    publish_ms(t);
}

void time_setclock(timeobject *t, symbol *timebase)
{
    if (!t) return;
    double remaining = -1;
    if (t->clock && clock_isset(t->clock)) {
        // Must be measured before the time base changes, since base_now reads it: due at 1500 with
        // the old base at 1200 leaves 300. The initial -1 means that no clock was running.
        remaining = clock_getduetime(t->clock) - base_now(t);
        clock_unset(t->clock);
    }
    t->timebase = timebase ? timebase : syms().empty;
    // What remained of the delay goes on with the new base's time.
    if (remaining >= 0) base_fdelay(t, remaining);
}

void time_enable_attributes(timeobject *t)
{
    if (!t || !t->owner || object_isnogood(t->owner)) return;
    const Symbols &s = syms();
    const long disable = fixed(t) ? 1 : 0;
    // Quantising and the choice of transport matter only to values in transport time, so they are
    // disabled for fixed ones; an owner without the attribute is passed over.
    if (object_attr_get(t->owner, s.quantize)) object_attr_setdisabled(t->owner, s.quantize, disable);
    if (object_attr_get(t->owner, s.transport)) object_attr_setdisabled(t->owner, s.transport, disable);
}

long time_comparecounter(timeobject *t, itm *x)
{
    if (!t || !x) return 0;
    long bars = 0, beats = 0;
    double units = 0;
    itm_tickstobarbeatunits(x, itm_getticks(x), &bars, &beats, &units, 1);
    // The sign tells where the counter stands: 1 before the stored position, -1 past it, 0 on it.
    // The larger part decides first, so bar 3 beat 1 is past bar 2 beat 4, and fractions of a unit
    // are ignored.
    auto cmp = [](double now, double stored) -> long { return now < stored ? 1 : (now > stored ? -1 : 0); };
    if (long c = cmp(static_cast<double>(bars), static_cast<double>(t->bbu.bars))) return c;
    if (long c = cmp(static_cast<double>(beats), static_cast<double>(t->bbu.beats))) return c;
    return cmp(std::trunc(units), static_cast<double>(t->bbu.units));
}

void time_updatetimesignature(timeobject *t)
{
    // Only a value given in bars, beats and units changes its length in ticks with the signature.
    if (!t || !(t->flags & TIME_FLAG_BBUSOURCE)) return;
    itm *x = time_getitm(t);
    if (!x) return;
    const bool position = (t->flags & TIME_FLAG_POSITION) != 0;
    // A position the transport has already passed keeps its ticks.
    if (position && time_comparecounter(t, x) < 0) return;
    double ticks = 0;
    itm_barbeatunitstoticks(x, t->bbu.bars, t->bbu.beats, static_cast<double>(t->bbu.units), &ticks,
                            position ? 1 : 0);
    t->ticks = ticks;
    t->ms = itm_tickstoms(x, ticks);
    // The ticks have moved, so a permanent value has to be set again or its clock would still aim
    // at the old point.
    if (fixed(t))
        publish_ms(t);
    else if (t->flags & TIME_FLAG_PERMANENT)
        time_mayschedule(t, nullptr);
}
