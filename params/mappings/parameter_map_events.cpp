// Source events of the parameter mappings: key presses and MIDI reports named as
// sources, 14-bit controller pairing, learning from the next event of the learning
// type, and applying every mapping of a source (pickup, relative decoding, the
// continuous curve or the trigger modes) to its parameter.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kernel/messaging/notify_batch.h"
#include "params/mappings/parameter_map_internal.h"
#include "params/param_internal.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/patcher.h"
#include "ruv/patcher_context.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysmidi.h"

namespace params::mappings {

namespace {

// The last control change whose controller was 0 to 31: the most significant part of
// a 14-bit pair waits here for its least significant part. Only the thread that
// drains MIDI input touches it.
struct Remembered {
    // Cleared by a note, a bend, forget_controller, and a controller above 31 that completes no
    // pair. Report types that are not handled leave it alone.
    bool valid = false;
    midi_eventnotification report{};
} g_last;

double nearest(double x)
{
    return std::round(x);  // halves away from zero
}

// Not a number gives 0, since both comparisons fail; apply_pickup relies on this when a range is
// empty and the division is 0 / 0.
double clamp01(double a)
{
    if (a > 0 && a < 1) return a;
    return a >= 1 ? 1 : 0;
}

// Reads the first atom of the parameter's value, normalised or in its own units. On failure out is
// left untouched; the returned buffer is freed either way.
bool value_of(object *patcher, symbol *name, double *out, bool normalised)
{
    long n = 0;
    atom *av = nullptr;
    const long r = parameter_api_getvalue_impl(patcher, name, &n, &av, normalised ? 1 : 0);
    const bool ok = r == 0 && n > 0 && av;
    if (ok) *out = atom_getfloat(av);
    sysmem_freeptr(av);
    return ok;
}

// Events hold just the read lock while they update this field, so two threads can meet here; the
// atomic access keeps the double whole. The const_cast is needed because the record arrives as
// const.
double memory(const _parameter_mapinfo &r)
{
    return std::atomic_ref<double>(const_cast<double &>(r.pickupmemory)).load(std::memory_order_relaxed);
}

void remember(_parameter_mapinfo &r, double x)
{
    std::atomic_ref<double>(r.pickupmemory).store(x, std::memory_order_relaxed);
}

// Answers non-zero when the value is not to be applied (nor any later mapping).
long apply_pickup(Table *t, _parameter_mapinfo &r, double *v)
{
    const double x = *v;
    const double prev = memory(r);
    if (r.pickup == 0) {
        // The position is kept even with pickup off, so that switching pickup on later starts from
        // where the control really is.
        remember(r, x);
        return 0;
    }
    double p = 0;
    parameter_info info{};
    // With no value to compare against, the control cannot be matched to the parameter and the
    // event is held back.
    if (!value_of(t->patcher, r.dstname, &p, true) ||
        parameter_api_getinfo(t->patcher, r.dstname, &info) != 0) {
        remember(r, x);
        return -1;
    }
    const double span = info.max - info.min;
    // Converts the parameter's value into the control's own 0 to 1 scale. For a parameter of 0 to
    // 100 mapped to 20 to 60 and standing at 0.3, lo is 0.2, hi is 0.6 and target is 0.25. A
    // reversed mapping, 60 to 20, gives 0.75.
    const double lo = clamp01((r.min - info.min) / span), hi = clamp01((r.max - info.min) / span);
    const double target = clamp01((p - lo) / (hi - lo));
    // The control has met the value, now or at the previous event, so it takes over.
    if (std::fabs(prev - target) <= kEpsilon || std::fabs(x - target) <= kEpsilon) {
        remember(r, x);
        return 0;
    }
    // Fast moves can jump over the value: from 0.2 to 0.6 with the target at 0.5 the two
    // differences have opposite signs, which counts as meeting it.
    if ((prev - target < 0) != (x - target < 0)) {
        remember(r, x);
        return 0;
    }
    // Mode 1 holds the parameter still until the control reaches or crosses its value.
    if (r.pickup == 1) {
        remember(r, x);
        return -1;
    }
    if (r.pickup != 2) return 0;
    // Mode 2 moves the parameter before the control has met it. A control heading towards the
    // target pushes the value 0.002 further in its own direction; the other cases blend the two
    // positions.
    const double d = x - prev;
    double out;
    if (std::fabs(d) <= kEpsilon)
        out = 0.9 * target + 0.09999999999999998 * x;
    else if (d > 0 && target > x)
        out = target + 0.002;
    else if (d < 0 && x > target)
        out = target - 0.002;
    else {
        // Within 0 to 1, k is 0 unless the distance is a full 1, so g is normally 0.81. With the
        // target at 0.5 and the control moving away from 0.6 to 0.7, the result is 0.19 * 0.7 +
        // 0.81 * 0.5 = 0.538.
        const double k = std::trunc(std::fabs(x - target));
        const double g = 0.9 * (0.9 + 0.1 * k);
        out = (1 - g) * x + g * target;
    }
    // The control's real position is remembered, not the blended result, because the next event is
    // compared with the control's movement.
    remember(r, x);
    *v = out;
    return 0;
}

// Turns the raw value of a relative encoder into a signed count d of -3 to 3, then into a new
// absolute position. Events without the MIDI7 flag, or with relative off, keep the position they
// came with.
long apply_relative(Table *t, const SourceEvent &e, const _parameter_mapinfo &r, double *v)
{
    if (!(r.flags & PARAMETER_MAP_FLAG_MIDI7) || r.relative == 0) return 0;
    const long raw = static_cast<long>(atom_getlong(&e.raw));
    long d = 0;
    switch (r.relative) {
        // Mode 1 wraps at 128, so 127 means -1 and 125 means -3. Modes 2 and 3 count from a centre
        // of 64 and 16, so 61 and 13 both mean -3.
        case 1:
            if (raw >= 1 && raw <= 3)
                d = raw;
            else if (raw >= 125 && raw <= 127)
                d = raw - 128;
            break;
        case 2:
            if ((raw >= 65 && raw <= 67) || (raw >= 61 && raw <= 63)) d = raw - 64;
            break;
        case 3:
            if ((raw >= 17 && raw <= 19) || (raw >= 13 && raw <= 15)) d = raw - 16;
            break;
        default:
            break;
    }
    // A raw value outside the recognised ones is no movement, and the event must not be taken as
    // an absolute position.
    if (d == 0) return -1;
    double c = 0;
    if (!value_of(t->patcher, r.dstname, &c, false)) return 0;
    const double lo = std::fmin(r.min, r.max), hi = std::fmax(r.min, r.max), range = hi - lo;
    // The row is the size of d, which the decoding above keeps between 1 and 3, and the column
    // depends on the range. Over 0 to 127 one click up from 64 adds 1 and gives 65 / 127, about
    // 0.512.
    static const double kSteps[3][3] = {{1, 0.1, 0.01}, {5, 0.5, 0.05}, {10, 1, 0.1}};
    const int column = range > 20 ? 0 : range > 1 ? 1 : 2;
    const double step = kSteps[std::labs(d) - 1][column];
    const double cur = std::fmin(std::fmax(c, lo), hi);
    double out = (cur - lo) / range + (d > 0 ? step / range : -step / range);
    // Written as a negated test so that the not-a-number of an empty range also ends up as 0.
    if (!(out > 0))
        out = 0;
    else if (out >= 1)
        out = 1;
    *v = out;
    return 0;
}

struct Focus {
    object *box = nullptr;
};

// Fills in box only when the view reports a focused one; otherwise it stays null and learn lets
// the event pass.
long focus_one(jpatcher *p, void *data)
{
    object *view = jpatcher_get_firstview(reinterpret_cast<object *>(p));
    if (!view) return 0;
    auto *box = static_cast<object *>(object_method(view, S("getlearningfocusbox")));
    if (!box) return 0;
    static_cast<Focus *>(data)->box = box;
    return 1;
}

// Answers true when learning took the event (nothing more is to happen with it).
bool learn(Table *t, SourceEvent *e)
{
    // This is the name parameter_map_source_key_newevent_keycode builds for modifiers 0 and code
    // -7, so the two formats have to stay in step.
    static symbol *const backspace = gensym("0.modifiers.-7.code.key"), *const key = S("key");
    const bool remove_request = e->srctype == key && e->srcname == backspace;
    // Tested before any lock is taken, because every event passes through here and learning is
    // usually off.
    if (!std::atomic_ref<char>(t->learning).load(std::memory_order_acquire)) return false;
    symbol *learntype = std::atomic_ref<symbol *>(t->learntype).load(std::memory_order_acquire);
    if (!(remove_request || e->srctype == learntype)) return false;
    Focus f;
    long result = 0;
    jpatcher_traverse(reinterpret_cast<jpatcher *>(t->patcher), focus_one, &f, &result);
    symbol *dst = f.box ? parameter_api_getparamname(t->patcher, f.box) : nullptr;
    if (!dst) return false;
    if (remove_request) {
        rdlock(t);
        // The mapping looked up is that of the type being learned, not of the key: while MIDI is
        // learned, the key removes the box's MIDI mapping. The key counts as used even if there
        // was nothing to remove.
        _parameter_mapinfo *stored = lookup_dst(t, learntype, dst);
        const _parameter_mapinfo copy = stored ? *stored : _parameter_mapinfo{};
        rdunlock(t);
        if (stored && remove_edit(t, copy, true) == 0) e->result |= 1;
        return true;
    }
    // The entry is copied and the lock released first, because create and docreate take the
    // table's lock themselves.
    rdlock(t);
    _parameter_mapinfo *stored = lookup_dst(t, e->srctype, dst);
    const _parameter_mapinfo copy = stored ? *stored : _parameter_mapinfo{};
    rdunlock(t);
    if (!stored) {
        _parameter_mapinfo proto;
        parameter_mapinfo_init(&proto);
        proto.owner = t->patcher;
        proto.srctype = e->srctype;
        proto.srcname = e->srcname;
        proto.flags = e->flags;
        proto.dstname = dst;
        create(t, proto);
        e->result |= 1;
        return true;
    }
    _parameter_map_source *s = e->source;
    const bool same =
        s && s->isequal ? s->isequal(s->provider, copy.srcname, e->srcname) != 0 : copy.srcname == e->srcname;
    // Already mapped to this source, so the event is not consumed and drives the parameter as
    // usual.
    if (same) return false;
    // Relearning changes just the source and its flags; range, curve and modes carry over from the
    // existing mapping.
    _parameter_mapinfo next = copy;
    next.srcname = e->srcname;
    next.flags = e->flags;
    docreate(t, next);
    e->result |= 1;
    return true;
}

struct Pending {
    _parameter_mapinfo record;
    double out;
};

// Sets one parameter and then arms its feedback. While the set runs, t_arming makes
// feedback_process ignore this destination, which would otherwise send the value straight back to
// the controller being moved.
void finalize(Table *t, SourceEvent *e, const _parameter_mapinfo &r, double out, object *hub)
{
    atom a;
    atom_setfloat(&a, out);
    static symbol *const midi = S("midi");
    const bool arms = e->srctype == midi && e->report;
    // Saved and restored because setting a parameter runs the patch, which can lead to another
    // event on this thread.
    const Arming outer = t_arming;
    if (arms) t_arming = {t, r.dstname};
    const long set = params::api_setvalue_through(hub, t->patcher, r.dstname, 1, &a);
    t_arming = outer;
    if (set == 0) arm_after_event(t, e, r);
}

}  // namespace

void forget_controller()
{
    g_last.valid = false;
}

void events_init()
{
    forget_controller();
}

// Answers 0 in all cases; whether something was done is reported in bit 0 of the event's result.
long event(Table *t, SourceEvent *e)
{
    if (!t || !e || !t->patcher) return 0;
    if (jpatcher_is_in_ruvtilde(reinterpret_cast<jpatcher *>(t->patcher))) return 0;
    if (learn(t, e)) return 0;
    // The values are worked out under the read lock and applied after it: setting a
    // parameter runs the patch, which may edit this very table.
    std::vector<Pending> pending;
    rdlock(t);
    if (Destinations *dsts = getsrcdict(t, e->srctype, e->srcname)) {
        for (symbol *dst : *dsts) {
            _parameter_mapinfo *r = lookup_dst(t, e->srctype, dst);
            if (!r || !r->active) continue;
            double value = e->position;
            // A held pickup or an unusable relative value ends the loop for the later destinations
            // too, while those already pending are still set. A custommap that refuses skips just
            // its own destination.
            if (apply_pickup(t, *r, &value) != 0) break;
            if (apply_relative(t, *e, *r, &value) != 0) break;
            _parameter_map_source *s = e->source;
            double out = 0;
            if (s && s->custommap) {
                if (s->custommap(s->provider, r, &out, value) != 0) continue;
            } else {
                out = parameter_map_default_mapping(r, value);
            }
            // The record is stored by value, since the table's entry may be gone by the time
            // finalize uses it.
            pending.push_back({*r, out});
            e->result |= 1;
        }
    }
    rdunlock(t);
    // One source often drives many parameters: their hub is found once.
    object *hub = pending.empty() ? nullptr : params::api_hub_of(t->patcher);
    // They are set at one moment: each scheduler's time is read once.
    params::Moment moment;
    ruv_registry::NotifyBatch batch;
    for (const Pending &p : pending) finalize(t, e, p.record, p.out, hub);
    return 0;
}

}  // namespace params::mappings

using namespace params::mappings;

// The name puts the modifiers first: code 97 without modifiers gives "0.modifiers.97.code.key". No
// report is passed, so key events arm no MIDI feedback.
long parameter_map_source_key_newevent_keycode(long code, long modifiers, long down)
{
    char name[64];
    std::snprintf(name, sizeof name, "%ld.modifiers.%ld.code.key", modifiers, code);
    return parameter_map_global_sourceevent_flags(gensym("key"), gensym(name), nullptr, down ? 1 : 0,
                                                  down ? 1.0 : 0.0, -1);
}

long parameter_map_source_midi_newevent(void *data)
{
    auto *report = static_cast<midi_eventnotification *>(data);
    if (!report) return -1;
    long number = report->data1;
    const char *kind = nullptr;
    long raw = 0, flags = -1;
    double position = 0;
    switch (report->type) {
        case 0:
        case 1:
            kind = "note";
            // A type 1 report with data2 0 counts as a release, like type 0. The position is just
            // on or off; the strength survives in raw.
            raw = report->type == 1 ? report->data2 : 0;
            position = raw ? 1.0 : 0.0;
            flags = PARAMETER_MAP_FLAG_TRIGGER | PARAMETER_MAP_FLAG_MIDI7;
            g_last.valid = false;
            break;
        case 6:
            kind = "bend";
            raw = report->data2;
            // Joins two seven-bit halves: data2 64 and data1 0 give 8192 / 16383, just over the
            // middle.
            position = static_cast<double>(((report->data2 & 127) << 7) | (report->data1 & 127)) / 16383.0;
            g_last.valid = false;
            break;
        case 3: {
            raw = report->data2;
            kind = "ctrl";
            long msb = -1;
            const midi_eventnotification &l = g_last.report;
            // Controllers 32 to 63 carry the low half of the controller 32 below. If 7 with 64 is
            // followed by 39 with 0 on the same channel and port, the event becomes controller 7
            // of kind ctrl14 at 8192 / 16383.
            if (number >= 32 && number <= 63 && g_last.valid && l.type == 3 && l.data1 == number - 32 &&
                l.channel == report->channel && l.portname == report->portname &&
                l.portabbrev == report->portabbrev) {
                kind = "ctrl14";
                number -= 32;
                // Must be read before g_last.report is overwritten below, because l refers to that
                // same record.
                msb = l.data2;
            }
            if (number >= 0 && number <= 31) {
                g_last.report = *report;
                g_last.valid = true;
            } else {
                g_last.valid = false;
            }
            position = msb >= 0 ? static_cast<double>(((msb & 127) << 7) | (report->data2 & 127)) / 16383.0
                                : report->data2 / 127.0;
            break;
        }
        default:
            return -1;
    }
    char name[96];
    const long channel = static_cast<long>(report->channel);
    // Typical names are "bend.1.chan.midi" and "7.ctrl.1.chan.2.port.midi". The feedback code
    // parses these names, so their format cannot change here alone.
    if (std::strcmp(kind, "bend") == 0) {
        if (report->portabbrev)
            std::snprintf(name, sizeof name, "%s.%ld.chan.%d.port.midi", kind, channel, report->portabbrev);
        else
            std::snprintf(name, sizeof name, "%s.%ld.chan.midi", kind, channel);
    } else if (report->portabbrev) {
        std::snprintf(name, sizeof name, "%ld.%s.%ld.chan.%d.port.midi", number, kind, channel,
                      report->portabbrev);
    } else {
        std::snprintf(name, sizeof name, "%ld.%s.%ld.chan.midi", number, kind, channel);
    }
    return parameter_map_global_sourceevent_flags(gensym("midi"), gensym(name), report, raw, position, flags);
}

double parameter_map_default_mapping(_parameter_mapinfo *x, double position)
{
    if (!x) return 0;
    // A position of 0 has no logarithm, so near-zero values become exactly 0, skip the curve below
    // and give exactly min.
    double b = std::fabs(position) <= kEpsilon ? 0 : position;
    const int64_t s = x->steps;
    // Steps are intervals, not levels: with 4 steps a position of 0.4 becomes 1.6 quarters, rounds
    // to 2 and gives 0.5. A single step sends any positive position to 1.
    if (s > 1 && b != 0)
        b = (1.0 / s) * nearest(b / (1.0 / s));
    else if (s == 1 && b > 0)
        b = 1;
    // Raises b to the exponent: 0.5 with exponent 2 becomes 0.25, which over 0 to 127 gives 31.75.
    if (b != 0 && std::fabs(x->exponent - 1) > kEpsilon) b = std::exp(std::log(b) * x->exponent);
    return (x->max - x->min) * b + x->min;
}

namespace {

// Jumps to whichever end is farther away: 30 in a range of 0 to 100 goes to 100. A value exactly
// in the middle goes to min.
long trigger_toggle(_parameter_mapinfo *x, double *out, double current)
{
    *out = std::fabs(current - x->min) < std::fabs(current - x->max) ? x->max : x->min;
    return 0;
}

}  // namespace

// Answers 0 with a value in out, or -1 when this event is to set nothing. Apart from mode 1, which
// follows press and release, the modes ignore the release.
long parameter_map_default_trigger(_parameter_mapinfo *x, double *out, double position)
{
    if (!x || !out) return -1;
    const bool release = std::fabs(position) <= kEpsilon;
    double current = 0;
    switch (x->trigger) {
        case 0:
            if (release || !value_of(x->owner, x->dstname, &current, false)) return -1;
            return trigger_toggle(x, out, current);
        case 1:
            *out = release ? x->min : x->max;
            return 0;
        case 2: {
            parameter_info info{};
            if (release || parameter_api_getinfo(x->owner, x->dstname, &info) != 0 ||
                !value_of(x->owner, x->dstname, &current, false))
                return -1;
            if (info.type == PARAM_TYPE_FLOAT) return trigger_toggle(x, out, current);
            // Steps by one towards max and wraps to min: in 0 to 3 the value after 3 is 0. In a
            // reversed range, 3 to 0, it counts down and wraps from 0 to 3. Equal ends keep the
            // current value.
            if (std::fabs(x->min - x->max) <= kEpsilon) {
                *out = current;
            } else if (x->min < x->max) {
                *out = current + 1 > x->max ? x->min : current + 1;
            } else {
                *out = current - 1 < x->max ? x->min : current - 1;
            }
            return 0;
        }
        case 3:
            if (release || !value_of(x->owner, x->dstname, &current, false)) return -1;
            *out = current;
            return 0;
        default:
            return -1;
    }
}
