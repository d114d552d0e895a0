// How a parameter's value moves: the three scales and their conversions, clipping
// and stepping, the per-thread setting states that keep the writers from looping,
// the value attribute's getter and setter, automation and modulation ramps with the
// tick that applies them, the speed limit and deferral of output, and the report of
// every accepted change to the hub.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel/objects/answers.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/object_registry.h"
#include "params/param_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace params {

// Carries a parameter's value between its owner, its ramps and the hub. A value set from outside
// is turned from the real scale, or from a 0 to 1 distance, into the linear scale and handed on as
// the automation value. param_object_tick() moves the ramps and either applies the result or puts
// it off to a clock or qelem. param_object_tick_finish() mixes in modulation, stores curval, sets
// the owner's value attribute and reports to the hub. Setting states kept in the thread's event
// contexts tell each step who is calling, so a set that comes back round is dropped instead of
// looping.
double round_half_away(double x)
{
    // Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where floor(x +
    // 0.5) would give -2.
    return std::trunc(x >= 0 ? x + 0.5 : x - 0.5);
}

namespace {

// Values at or below lo give lo, above hi give hi, NaN gives lo.
double clamp(double x, double lo, double hi)
{
    // NaN fails both comparisons, so without its own test it would come back unchanged and spread
    // into curval and the conversions.
    if (std::isnan(x) || x <= lo) return lo;
    return x > hi ? hi : x;
}

// The position of x in lo..hi, 0 when the range is empty.
double ratio(double x, double lo, double hi)
{
    // The test also prevents a division by zero. The result is not limited: 30 in 20..60 gives
    // 0.25, but 80 gives 1.5, so callers that need 0..1 clamp x first.
    return hi > lo ? (x - lo) / (hi - lo) : 0.0;
}

eventcontext *setting_context(object *p)
{
    // Walks outward from the innermost context and passes over those of other parameters, so a
    // nested set of another parameter does not hide this one's state.
    for (eventcontext *c = eventcontext_get(); c; c = c->enclosing)
        if (c->type == PARAM_EVENTCONTEXT && c->source == p) return c;
    return nullptr;
}

// A parameter's innermost setting state on this thread: the state (-1 without one)
// and whether it notifies (so it does without one).
struct Setting {
    // 0 is an ordinary set from outside, 1 covers handing the value on as automation, 2 covers
    // setting the owner's value attribute from curval, and 3 covers the call into the owner's own
    // method.
    long state;
    bool notify;
};

Setting setting_in(const eventcontext *c)
{
    if (!c) return {-1, true};
    // The state is the low 16 bits counted from 0x900, so 0x902 gives 2. Anything outside 0..3
    // counts as no state, yet its notify bit is still honoured.
    const long s = (c->variant & 0xffff) - 0x900;
    return {s >= 0 && s <= 3 ? s : -1, (c->variant & PARAM_NOTIFY_BIT) != 0};
}

Setting setting_of(ParamObject *p)
{
    return setting_in(setting_context(O(p)));
}

// The parameter of owner, found first in the innermost setting state: the value path
// sets the value attribute inside its parameter's state, so the parameter whose kept
// value attribute is the one being set is owner's without a look-up in owner's store.
// *setting receives that parameter's innermost setting state.
ParamObject *param_of_setting(object *owner, object *attr, Setting *setting)
{
    for (eventcontext *c = eventcontext_get(); c; c = c->enclosing) {
        // Contexts of other kinds are passed over, but the first parameter context decides: if it
        // does not match, the loop stops and the ordinary look-up follows.
        if (c->type != PARAM_EVENTCONTEXT) continue;
        if (attr && is_param(c->source)) {
            ParamObject *q = P(c->source);
            if (q->owner == owner && q->has_cached_valueattr && q->cached_valueattr == attr) {
                *setting = setting_in(c);
                return q;
            }
        }
        break;
    }
    // Without a parameter, *setting is left as it was, so the caller has to fill it beforehand.
    ParamObject *p = P(object_parameter_getparameter(owner));
    if (p) *setting = setting_of(p);
    return p;
}

bool notify_on(ParamObject *p)
{
    return param_get_notify_state(O(p)) != 0;
}

// object_setvalueof_ext(owner, ac, av, p), with whether the owner answers
// "setvalueof_ext" and the method it reaches straight (null: none, object_method
// finds its way) kept until a method, an attribute or a class changes anywhere: a
// value set asks it every time. The pair is kept as a sequence lock: bit 0 of
// owner_ext is set while a thread writes it, bit 1 is the answer, the rest the count
// of changes it was found at; a thread that finds it being written, or written
// while it read, looks the methods up itself.
long owner_setvalueof_ext(ParamObject *p, object *owner, long ac, atom *av)
{
    if (owner != p->owner || !av) return object_setvalueof_ext(owner, ac, av, p);
    const Syms &S = syms();
    std::atomic_ref<uint64_t> kept(p->owner_ext);
    std::atomic_ref<method> kept_fn(p->owner_fn);
    // Read before the methods are looked up. If something changes during the look-up, the pair is
    // stamped with the older count and found stale next time; reading the count afterwards could
    // mark an outdated method as current.
    const uint64_t changes = ruv_answers::g_changes.load(std::memory_order_acquire);
    uint64_t k = kept.load(std::memory_order_acquire);
    method fn = nullptr;
    bool have = false;
    // Zero means nothing has been kept yet. With 5 changes and an owner that answers, the word is
    // 5 << 2 | 2 = 22; shifting it back gives 5, and bit 1 gives the answer.
    if (k != 0 && !(k & 1) && (k >> 2) == changes) {
        fn = kept_fn.load(std::memory_order_relaxed);
        // The fence keeps the second read of the word from moving ahead of the read of the method.
        // If the word is unchanged, the method belongs to it.
        std::atomic_thread_fence(std::memory_order_acquire);
        have = kept.load(std::memory_order_relaxed) == k;
    }
    bool ext = (k & 2) != 0;
    if (!have) {
        ext = object_getmethod(owner, S.setvalueof_ext) != reinterpret_cast<method>(method_false);
        fn = object_method_direct(owner, ext ? S.setvalueof_ext : S.setvalueof);
        uint64_t seen = k;
        // One thread at most turns the even word odd and so becomes the writer. A thread that
        // loses goes on with the methods it found itself and stores nothing.
        if (!(seen & 1) && kept.compare_exchange_strong(seen, seen | 1, std::memory_order_acquire)) {
            // Makes the odd mark visible before the new method is, so a reader that picks up the
            // new method also sees that the word has changed.
            std::atomic_thread_fence(std::memory_order_release);
            kept_fn.store(fn, std::memory_order_relaxed);
            kept.store(changes << 2 | (ext ? 2 : 0), std::memory_order_release);
        }
    }
    void *r = nullptr;
    if (fn && object_live(owner)) {
        using Setter = void *(*)(object *, void *, void *, void *);
        // The count travels as a pointer-sized argument because the method is called through an
        // untyped pointer. The parameter is passed on only to setvalueof_ext; plain setvalueof
        // gets null there.
        void *const count = reinterpret_cast<void *>(static_cast<intptr_t>(ac));
        r = reinterpret_cast<Setter>(fn)(owner, count, av, ext ? p : nullptr);
    } else {
        r = ext ? object_method(owner, S.setvalueof_ext, ac, av, p)
                : object_method(owner, S.setvalueof, ac, av);
    }
    object_notify(owner, S.setvalueof, nullptr);
    return static_cast<long>(reinterpret_cast<intptr_t>(r));
}

}  // namespace

double do_vellval_set(ParamObject *p, double x)
{
    if (!is_number(p)) return x;
    // Stepping comes before rounding, so a whole-number type may end beside the exact step: in
    // 0..10 with 4 steps, 6 goes to 6.67 and is stored as 7. A parameter that is not a number
    // returns x and leaves curval alone.
    double v = param_object_clip_and_step(O(p), x);
    if (p->type != PARAM_TYPE_FLOAT) v = round_half_away(v);
    p->curval = v;
    return v;
}

void write_current(ParamObject *p)
{
    // Passes curval through clipping, stepping and rounding again, so that it fits the range and
    // steps as they now stand. Neither the owner nor the hub is told.
    do_vellval_set(p, p->curval);
}

void param_object_parameter_vellval_setter(ParamObject *p, double x)
{
    if (!is_number(p) || !p->owner) return;
    const Setting setting = setting_of(p);
    // State 2 means this function is already at work further up the stack, and state 3 that the
    // owner is handling the value. Going on would set the attribute from inside its own setter,
    // without end.
    if (setting.state == 2 || setting.state == 3) return;
    // curval is stored before the value attribute is looked for, so it is up to date even for an
    // owner without one.
    const double v = do_vellval_set(p, x);
    object *va = valueattr_of(p);
    if (!va) return;
    critical_enter(p->lock);
    {
        // State 2 tells object_valueof_set() that the value comes from the parameter and must not
        // be sent back as automation. The inner block closes the state before the lock is left.
        SettingState s(p, 2, setting.notify);
        atom a;
        // curval is linear, while the owner's attribute holds the real value, so the exponent is
        // applied here.
        atom_setfloat(&a, param_object_linear2real(O(p), v));
        // The owner answers "valueof" with its own value attribute, kept here.
        if (is_valueattr_of(va, p->owner))
            object_attr_setvalueof_found(p->owner, syms().valueof, va, 1, &a);
        else
            object_attr_setvalueof(p->owner, syms().valueof, 1, &a);
    }
    critical_exit(p->lock);
}

void param_object_parameter_setvellval(ParamObject *p, double x)
{
    if (!p->owner || !p->initialized) return;
    param_object_parameter_vellval_setter(p, x);
    // Runs even when the setter returned early, so the hub and the snapshots hear of the call
    // either way.
    param_object_update_values(p);
}

// Every accepted change reaches the hub; a raised suppression count only keeps the
// hub from writing it to the host as automation.
void param_object_update_values(ParamObject *p)
{
    if (object *hub = hub_of(p); hub && is_hub(hub)) hub_update_values(reinterpret_cast<Hub *>(hub), p);
    snapshots_parameter_changed_kept(p->owner, &p->snaplist_patcher, &p->snaplist, &p->snaplist_changes);
}

void param_object_tick_finish(ParamObject *p, double now)
{
    // The speed limit in param_object_tick() is measured from this moment, the last time a value
    // was really applied.
    p->lasttick = now;
    const double a = p->autoval, m = p->modval, L = p->lmin, H = p->lmax;
    double r = a;
    switch (p->modmode) {
    // Modulation m from -1 to 1 moves the value between the lower limit and a: with L = 0 and a =
    // 80, m = 1 gives 80, 0 gives 40 and -1 gives 0. No clamp is needed in that range.
    case 1: r = a * (m * 0.5 + 0.5) + L * (0.5 - m * 0.5); break;
    // The swing reaches as far as the nearer limit, equally both ways: in 0..100 with a = 80, m =
    // 0.5 gives 90 and m = -0.5 gives 70.
    case 2: r = clamp(a + m * (a <= (L + H) / 2 ? a - L : H - a), L, H); break;
    // The swing is half the whole range wherever a lies, so the clamp does real work: in 0..100
    // with a = 80, m = 0.5 gives 105, cut to 100. The next mode adds m as a plain amount.
    case 3: r = clamp(a + (H - L) * 0.5 * m, L, H); break;
    case 4: r = clamp(a + m, L, H); break;
    default: break;
    }
    // While the count is raised, param_object_tick() returns at once, so a set that the owner
    // makes in answer cannot start a second tick inside this one.
    suppress_add(p, 1);
    param_object_parameter_setvellval(p, r);
    suppress_add(p, -1);
    p->pending = 0;
}

namespace {

void do_defer_qelem(ParamObject *p, atom_long arg)
{
    double now = 0;
    // The time is read afresh because this runs some time after the tick that put the output off.
    object_getftime(p, &now);
    if (arg) {
        // The contexts of the call that caused the output are gone by now, so a new state that
        // notifies is opened around it.
        SettingState s(p, 0, true);
        param_object_tick_finish(p, now);
    } else {
        param_object_tick_finish(p, now);
    }
}

void defer_qfn(ParamObject *p)
{
    do_defer_qelem(p, p->deferarg);
}

void defer_set(ParamObject *p, atom_long arg)
{
    // Made at the first deferral and kept until free_timers(). The argument is stored before the
    // qelem is set, since the function may run as soon as it is.
    if (!p->deferq) p->deferq = qelem_new(p, reinterpret_cast<method>(defer_qfn));
    p->deferarg = arg;
    if (p->deferq) qelem_set(p->deferq);
}

void speedlim_cfn(ParamObject *p)
{
    // The clock has fired, so the flag is taken down first; a tick arriving now has nothing to
    // unset.
    std::atomic_ref<char>(p->speedclock_armed).store(0, std::memory_order_release);
    if (p->defer) defer_set(p, 1);
    else do_defer_qelem(p, 1);
}

}  // namespace

namespace {

// The moment of this thread: how many Moments live, and the last scheduler read in it.
struct MomentSlot {
    int depth = 0;
    scheduler *sched = nullptr;
    double time = 0;
};
// Each thread has its own moment, so no lock is needed and one thread's remembered time does not
// reach another.
thread_local MomentSlot t_moment;

}  // namespace

Moment::Moment()
{
    // Moments nest, and the outermost one forgets the remembered scheduler on entry and again on
    // exit, so no time is carried from one moment into the next.
    if (t_moment.depth++ == 0) t_moment.sched = nullptr;
}

Moment::~Moment()
{
    if (--t_moment.depth == 0) t_moment.sched = nullptr;
}

double moment_time(scheduler *s)
{
    MomentSlot &m = t_moment;
    double t = 0;
    // Repeated reads within a moment give the same time, so parameters on one scheduler are ticked
    // as if at once. One scheduler is remembered at a time: asking for another replaces it, and
    // coming back reads the time anew.
    if (m.depth > 0 && s && m.sched == s) return m.time;
    scheduler_gettime(s, &t);
    if (m.depth > 0 && s) {
        m.sched = s;
        m.time = t;
    }
    return t;
}

double moment_time_of(ParamObject *p)
{
    double t = 0;
    if (t_moment.depth > 0) return moment_time(scheduler_fromobject(p));
    object_getftime(p, &t);
    return t;
}

void replace_speedclock(ParamObject *p, scheduler *s)
{
    // An existing clock on the same scheduler is kept, along with any delay running on it.
    // Changing the scheduler frees the clock and its delay, so the armed flag has to be cleared
    // too.
    if (p->speedclock && p->clocksched == s) return;
    p->clocksched = s;
    if (p->speedclock) clock_free(p->speedclock);
    std::atomic_ref<char>(p->speedclock_armed).store(0, std::memory_order_release);
    p->speedclock = s ? clock_new_withscheduler(p, reinterpret_cast<method>(speedlim_cfn), s)
                      : clock_new(p, reinterpret_cast<method>(speedlim_cfn));
}

void free_timers(ParamObject *p)
{
    if (p->speedclock) clock_free(p->speedclock);
    if (p->deferq) qelem_free(p->deferq);
    if (p->gestureq) qelem_free(p->gestureq);
    // The pointers are cleared so that a second call frees nothing and defer_set() does not set a
    // freed qelem.
    p->speedclock = nullptr;
    p->deferq = p->gestureq = nullptr;
}

void param_object_tick(ParamObject *p, bool force, double now)
{
    if (!p->initialized || suppressed(p) != 0) return;
    const double elapsed = now - p->lasttick;
    // A change waiting in a ramp is applied even within the same millisecond as the
    // last tick; only a tick with nothing to do is skipped then.
    if (!force && elapsed == 0 && p->arate == 0 && p->mrate == 0 && !p->pending) return;
    if (std::trunc(elapsed) < 0) p->lasttick = 0;
    // Taking the flag and clearing it in one step means the clock is unset only if it was waiting.
    // It is armed again below if the speed limit still applies.
    if (p->speedclock && std::atomic_ref<char>(p->speedclock_armed).exchange(0, std::memory_order_acq_rel))
        clock_unset(p->speedclock);
    bool moved = false;
    auto ramp = [&](double &value, double &rate, double &stamp, double &remain) {
        if (rate == 0) return false;
        double dt = now - stamp;
        // Cutting dt to what remains stops the ramp at its end: at rate 2 with 10 left, a tick 15
        // later adds 20, not 30. With nothing left dt becomes 0 and the rate is added whole, so a
        // ramp without length is a jump: rate 5 adds 5 and ends.
        if (dt > 0) dt = std::min(dt, remain);
        if (dt > 0) {
            value += rate * dt;
            remain -= dt;
        } else {
            value += rate;
        }
        stamp = now;
        if (remain <= 0) rate = 0;
        // Remembers that the value has moved but has not been applied. If the output is put off
        // below, a later tick still sees work to do, even with both rates at 0.
        p->pending = 1;
        return true;
    };
    moved = ramp(p->autoval, p->arate, p->astamp, p->aremain);
    // Both ramps are advanced before either result is tested; joining the calls with || would skip
    // modulation whenever automation moved.
    const bool modmoved = ramp(p->modval, p->mrate, p->mstamp, p->mremain);
    if (!modmoved && !force && !moved && !p->pending) return;
    // The speed limit and deferral hold back notifying output alone; a quiet set is applied at
    // once on the calling thread.
    if (notify_on(p)) {
        if (p->speedlim > elapsed && p->speedclock) {
            // Armed before the delay is started, so that a clock firing at once clears the flag
            // last. With a limit of 50 and 20 elapsed, the delay is 30.
            std::atomic_ref<char>(p->speedclock_armed).store(1, std::memory_order_release);
            clock_fdelay(p->speedclock, p->speedlim - elapsed);
            return;
        }
        if (!systhread_ismainthread() && p->defer) {
            defer_set(p, 1);
            return;
        }
    }
    param_object_tick_finish(p, now);
}

void param_object_parameter_setblobval(ParamObject *p, long ac, atom *av)
{
    if (!is_blob_stored(p)) return;
    std::vector<atom> fixed(static_cast<size_t>(std::max<long>(ac, 0)));
    for (long i = 0; i < ac; ++i) param_atom_fix_objects(av + i, &fixed[i], false);
    // The new array is made from copies before the old one is freed, so av may point into the
    // stored value itself. A negative count is treated as an empty list.
    atomarray *next = atomarray_new(ac, fixed.data());
    if (next) atomarray_flags(next, 1);
    if (p->stored) object_free(p->stored);
    p->stored = next;
}

long object_valueof_get(object *owner, object *, long *ac, atom **av)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    // Values that are not numbers are the owner's to give, in whatever length it likes.
    if (!p || !is_number(p)) return object_getvalueof_ext(owner, ac, av, p);
    double v = 0;
    // With notification on, the owner is asked for its present value, and 0 stands if it gives
    // none. In a quiet set the last value kept in display is used, so the owner is not called.
    if (notify_on(p)) {
        long n = 0;
        atom *got = nullptr;
        if (object_getvalueof_ext(owner, &n, &got, p) == RUV_ERR_NONE && n > 0) v = atom_getfloat(got);
        sysmem_freeptr(got);
    } else {
        v = p->display;
    }
    // Whole-number types are cut downward, not rounded as in do_vellval_set(): 2.7 reads as 2 and
    // -0.5 as -1.
    if (p->type != PARAM_TYPE_FLOAT) v = std::floor(v);
    atom a;
    atom_setfloat(&a, v);
    char alloc = 0;
    if (atom_alloc_array(1, ac, av, &alloc) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    **av = a;
    return RUV_ERR_NONE;
}

long object_valueof_set(object *owner, object *attr, long ac, atom *av)
{
    Setting setting{-1, true};
    ParamObject *p = param_of_setting(owner, attr, &setting);
    if (ac <= 0 || !av || !p) return RUV_ERR_NONE;
    const long state = setting.state;
    // The owner's own method is running and has set its value attribute again. Dropping the set
    // here ends the loop.
    if (state == 3) return RUV_ERR_NONE;
    if (is_number(p)) {
        const double x = atom_getfloat(av);
        if (state == -1 || state == 0) {
            {
                SettingState s(p, 1, setting.notify);
                // From outside, the value goes in as automation, so modulation, stepping and the
                // speed limit apply to it. When it is applied, this setter is reached again in
                // state 2, and that pass tells the owner.
                param_object_set_automation_value(O(p), param_object_real2linear(O(p), x));
            }
            param_object_parameter_setblobval(p, ac, av);
        } else if (state == 2) {
            // Kept before the owner is called and even when it is not, since the getter reads
            // display while notification is off.
            p->display = x;
            if (setting.notify) {
                SettingState s(p, 3, true);
                atom a;
                atom_setfloat(&a, x);
                owner_setvalueof_ext(p, owner, 1, &a);
            }
            param_object_parameter_setblobval(p, ac, av);
        }
        return RUV_ERR_NONE;
    }
    if (!p->initialized) return RUV_ERR_NONE;
    param_object_parameter_setblobval(p, ac, av);
    long n = ac;
    if (p->type == PARAM_TYPE_FILE) {
        // A file parameter takes a single symbol. Anything else stops before the owner is called,
        // though the list has already been stored above.
        if (atom_gettype(av) != atomtype_sym) return RUV_ERR_NONE;
        n = 1;
    }
    long result = RUV_ERR_NONE;
    if (setting.notify) {
        SettingState s(p, 3, true);
        result = owner_setvalueof_ext(p, owner, n, av);
    }
    // Sent whether or not the owner was called, so those watching the parameter hear of quiet
    // changes as well.
    object_notify(p, syms().attr_modified, attr);
    return result;
}

}  // namespace params

using namespace params;

double param_object_linear2real(object *po, double x)
{
    ParamObject *p = P(po);
    const double lo = lo_of(p), hi = hi_of(p);
    // Clamping first keeps the ratio within 0..1, so pow() gets no negative base. In 0..100 with
    // exponent 2, a linear 50 becomes 100 * 0.5^2 = 25.
    x = clamp(x, lo, hi);
    if (p->exponent != 1.0) return lo + (hi - lo) * std::pow(ratio(x, lo, hi), p->exponent);
    return x;
}

double param_object_real2linear(object *po, double x)
{
    ParamObject *p = P(po);
    const double lo = lo_of(p), hi = hi_of(p);
    x = clamp(x, lo, hi);
    // Undoes param_object_linear2real() with the inverse power: 25 in 0..100 with exponent 2 gives
    // 50 again. An exponent of 0 has no inverse, so x is then just clamped.
    if (p->exponent != 1.0 && p->exponent != 0.0)
        return lo + (hi - lo) * std::pow(ratio(x, lo, hi), 1.0 / p->exponent);
    return x;
}

double param_object_distance2real(object *po, double d)
{
    ParamObject *p = P(po);
    const double lo = lo_of(p), hi = hi_of(p);
    d = clamp(d, 0.0, 1.0);
    double r = param_object_linear2real(po, lo + (hi - lo) * d);
    // Rounded here so that the caller gets a value the parameter can hold: distance 0.5 over 0..5
    // with exponent 1 gives 2.5, returned as 3.
    if (p->type == PARAM_TYPE_INT || p->type == PARAM_TYPE_ENUM) r = round_half_away(r);
    return r;
}

double param_object_real2distance(object *po, double x)
{
    ParamObject *p = P(po);
    const double lo = lo_of(p), hi = hi_of(p);
    return ratio(param_object_real2linear(po, clamp(x, lo, hi)), lo, hi);
}

double param_object_clip_and_step(object *po, double x)
{
    ParamObject *p = P(po);
    if (!is_number(p)) return x;
    if (p->type == PARAM_TYPE_ENUM) {
        if (p->enumcount <= 0) return x > 0 ? -1 : 0;
        if (std::isnan(x) || x <= 0) return 0;
        // The result is an index, at most one below the count: 4 entries allow 0 to 3. A fraction
        // is kept here and rounded in do_vellval_set().
        return std::min(x, static_cast<double>(p->enumcount - 1));
    }
    double v = clamp(x, p->mmin, p->mmax);
    // steps counts positions including both ends, hence the minus one: 0..100 with 5 steps has a
    // spacing of 25, and 60 lands on 50. Below 2 the range is continuous, which also avoids
    // dividing by zero.
    if (p->steps >= 2 && p->mmax > p->mmin) {
        const double step = (p->mmax - p->mmin) / static_cast<double>(p->steps - 1);
        v = p->mmin + step * round_half_away((v - p->mmin) / step);
    }
    return v;
}

long param_get_setting_state(object *p)
{
    return setting_in(setting_context(p)).state;
}

long param_get_notify_state(object *p)
{
    return setting_in(setting_context(p)).notify ? 1 : 0;
}

void param_begin_setting_state(object *p, long state, long notify, long fallback)
{
    // Each begin needs its end on the same thread, in reverse order: the end closes a context
    // without looking at the parameter it is given.
    eventcontext_begin(PARAM_EVENTCONTEXT, setting_variant(state, notify, fallback), nullptr, p);
}

void param_end_setting_state(object *)
{
    eventcontext_end();
}

namespace {

// What object_attr_getfloat(owner, "valueof") answers, read through the parameter's
// kept value attribute when the owner answers "valueof" with it, without finding the
// attribute again.
double owner_value(ParamObject *p, object *owner)
{
    object *va = p->owner == owner ? valueattr_of(p) : nullptr;
    if (!va || !is_valueattr_of(va, owner)) return object_attr_getfloat(owner, syms().valueof);
    atom local{};
    long count = 1;
    atom *values = &local;
    double v = 0;
    // A getter may allocate even when given an array.
    if (object_attr_getvalueof_found(owner, syms().valueof, va, &count, &values) == RUV_ERR_NONE && count >= 1 &&
        values)
        v = atom_getfloat(values);
    // Freed only if the getter replaced the pointer with an array of its own; the local atom lives
    // on the stack.
    if (values && values != &local) sysmem_freeptr(values);
    return v;
}

}  // namespace

long params::value_set(object *owner, long kind, double *distance, double *value, char change, bool readback)
{
    return value_set_of(P(object_parameter_getparameter(owner)), owner, kind, distance, value, change,
                        readback);
}

// Kinds 0 and 3 take a distance, 1 and 4 a real value, and 2 only reads; the no-notify kinds keep
// the owner from being called. The result is -1 where a set is refused or cannot be carried out
// because of the state or type, and otherwise 0, also when there is no parameter or value
// attribute.
long params::value_set_of(ParamObject *p, object *owner, long kind, double *distance, double *value,
                          char change, bool readback)
{
    if (!p || !(p->owner == owner ? valueattr_of(p) : owner_valueattr(owner))) return 0;
    const long state = param_get_setting_state(O(p));
    if (state == 2) return -1;
    const bool quiet = kind == PARAM_VALUE_SET_DISTANCE_NONOTIFY || kind == PARAM_VALUE_SET_REAL_NONOTIFY;
    // An outer state is repeated, not replaced by 0, so that a set made from inside the owner's
    // method is still recognised as state 3 further down.
    SettingState s(p, state == -1 ? 0 : state, !quiet);
    p->userchange = change ? 1 : 0;
    const double lo = lo_of(p), hi = hi_of(p);
    if (!is_number(p)) {
        switch (kind) {
        // A value that is not a number has no place in a range, so it cannot be set by distance.
        case 0:
        case 3: return -1;
        case 1:
        case 4:
            if (state != 3 && value) {
                atom a;
                atom_setfloat(&a, *value);
                object_attr_setvalueof(owner, syms().valueof, 1, &a);
            }
            if (distance) *distance = 0;
            return 0;
        case 2:
            if (value) *value = 0;
            if (distance) *distance = 0;
            return 0;
        default: return 0;
        }
    }
    if (kind == 2) {
        if (value) *value = object_attr_getfloat(owner, syms().valueof);
        // The distance is worked out from the value just read, so a caller who wants it has to
        // pass value as well.
        if (distance && value) *distance = param_object_real2distance(O(p), *value);
        return 0;
    }
    if (kind < 0 || kind > 4) return 0;
    double x = 0;
    if (kind == 0 || kind == 3) x = param_object_distance2real(O(p), distance ? *distance : 0);
    else x = value ? *value : 0;
    // Inside the owner's method nothing is set. The caller still gets the matching figure on the
    // other scale, and -1 tells it that the set did not happen.
    if (state == 3) {
        if ((kind == 0 || kind == 3) && value) *value = x;
        if ((kind == 1 || kind == 4) && distance) *distance = param_object_real2distance(O(p), x);
        return -1;
    }
    param_object_set_automation_value(O(p), param_object_real2linear(O(p), x));
    // Replaces the requested value with what the owner now answers, which may differ after
    // clipping and stepping. The distance likewise comes from curval, not from the request.
    if (value && readback) *value = owner_value(p, owner);
    if (distance) *distance = ratio(p->curval, lo, hi);
    return 0;
}

long object_parameter_value_set(object *owner, long kind, double *distance, double *value, char change)
{
    return value_set(owner, kind, distance, value, change, true);
}

long object_parameter_value_get(object *owner, long kind, long scale, double *out)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    if (!out) return 0;
    if (!p) {
        *out = 0;
        return 0;
    }
    // Kind 2 leaves *out untouched, so the caller's earlier content stays.
    if (kind == 2) return 0;
    object *va = p->owner == owner ? valueattr_of(p) : owner_valueattr(owner);
    // autoval is the value before modulation, curval the one after it, and both are linear. Scale
    // 2 turns the result into the real value and 0 into a distance; other scales leave it linear.
    double v = kind == 1 ? p->autoval : (va ? p->curval : 0);
    if (scale == 2) v = param_object_linear2real(O(p), v);
    else if (scale == 0) v = ratio(v, lo_of(p), hi_of(p));
    *out = v;
    return 0;
}

static long setvalueof_common(object *owner, long count, atom *atoms, char change, bool quiet)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    if (!p) return 0;
    p->userchange = change ? 1 : 0;
    // A number uses the first atom and ignores the rest. Other types pass the whole list to the
    // value attribute, where a quiet call depends on the state its caller has opened.
    if (is_number(p) && count > 0 && atoms) {
        double x = atom_getfloat(atoms);
        return object_parameter_value_set(owner, quiet ? 4 : 1, nullptr, &x, change);
    }
    return object_attr_setvalueof(owner, syms().valueof, count, atoms);
}

long object_parameter_value_setvalueof(object *owner, long count, atom *atoms, char change)
{
    return setvalueof_common(owner, count, atoms, change, false);
}

long object_parameter_value_setvalueof_nonotify(object *owner, long count, atom *atoms, char change)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    if (!p) return 0;
    const long state = param_get_setting_state(O(p));
    // Covers the types that are not numbers, whose path has no quiet kind of its own. Without this
    // state their owner would be called.
    SettingState s(p, state == -1 ? 0 : state, false);
    return setvalueof_common(owner, count, atoms, change, true);
}

long object_parameter_value_getvalueof(object *owner, long *count, atom **atoms)
{
    return object_attr_getvalueof(owner, syms().valueof, count, atoms);
}

static void do_value_changed(object *owner, bool quiet, char change)
{
    ParamObject *p = P(object_parameter_getparameter(owner));
    if (!p) return;
    if (p->type == PARAM_TYPE_FILE && device_is_vell(plugdevice_of(p))) {
        p->userchange = change ? 1 : 0;
        object_notify(p, syms().attr_modified, owner_valueattr(owner));
        return;
    }
    long n = 0;
    atom *av = nullptr;
    // Reads the owner's present value and sets it again through the parameter, so that a change
    // the owner made by itself reaches curval and the hub. An owner that gives no value leaves all
    // as it was.
    if (object_attr_getvalueof(owner, syms().valueof, &n, &av) != RUV_ERR_NONE || n <= 0) {
        sysmem_freeptr(av);
        return;
    }
    if (quiet) object_parameter_value_setvalueof_nonotify(owner, n, av, change);
    else object_parameter_value_setvalueof(owner, n, av, change);
    sysmem_freeptr(av);
}

long object_parameter_value_changed(object *owner, char change)
{
    do_value_changed(owner, false, change);
    return 0;
}

long object_parameter_value_changed_nonotify(object *owner, char change)
{
    do_value_changed(owner, true, change);
    return 0;
}
