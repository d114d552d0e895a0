// Bars, beats and units: conversions in a time signature and on a transport's
// counter (which starts at the time-signature origin), time-signature changes and the
// origin they move, and the host sync record's refresh.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kernel/time/itm_internal.h"
#include "ruv/symbol.h"

using namespace ruv_itm;

namespace {

// Length of one beat in ticks, taken as a fraction of a whole note of four quarters. With a
// resolution of 480, a denominator of 4 gives 480 and 8 gives 240. Callers clamp the denominator
// to at least 1 first, which keeps the division finite.
double beat_length(long denominator)
{
    return itm_getresolution() * 4.0 / static_cast<double>(denominator);
}

}  // namespace

// Splits a tick count into bars, beats and whole units; the fraction of x is dropped, and
// tickstobbu_relative adds it back itself. In 4/4 at a resolution of 480, 2500 ticks give bar 1,
// beat 1, unit 100, or 2.2.100 with countfrom1. Each output pointer may be null.
void itm_tickstobarbeatunits_timesig(long numerator, long denominator, double x, long *bars, long *beats,
                                     double *units, long countfrom1)
{
    if (numerator < 1) numerator = 1;
    if (denominator < 1) denominator = 1;
    const long flag = countfrom1 ? 1 : 0;
    const double b = beat_length(denominator);
    const double B = static_cast<double>(numerator) * b;
    long bar = static_cast<long>(std::trunc(x / B));
    // Denominators above four times the resolution make a beat shorter than one tick, and the
    // modulo below would then divide by zero.
    const long whole_b = std::max(1L, static_cast<long>(std::trunc(b)));
    const long r = static_cast<long>(std::trunc(std::fabs(x))) % whole_b;
    long beat;
    double unit;
    if (x >= 0) {
        beat =
            static_cast<long>(std::trunc((x - static_cast<double>(bar) * B) / b + static_cast<double>(flag)));
        unit = static_cast<double>(r);
        bar += flag;
    } else {
        // Below zero the beats are counted back from the end of the bar. With countfrom1 in 4/4,
        // -100 gives bar -1, beat 4, unit 380: the point lies 380 units into the last beat before
        // zero.
        const double absbars = std::fabs(static_cast<double>(bar));
        beat = static_cast<long>(
            std::trunc(static_cast<double>(numerator + flag) - (std::fabs(x) - B * absbars) / b));
        unit = r != 0 ? b - static_cast<double>(r) : 0;
        bar -= flag;
    }
    if (bars) *bars = bar;
    if (beats) *beats = beat;
    if (units) *units = unit;
}

void itm_barbeatunitstoticks_timesig(long numerator, long denominator, long bars, long beats, double units,
                                     double *ticks, long countfrom1)
{
    if (!ticks) return;
    if (numerator < 1) numerator = 1;
    if (denominator < 1) denominator = 1;
    if (countfrom1) {
        // A beat of 0 is left alone, so beats 0 and 1 both mean the start of the bar.
        if (beats != 0) beats -= 1;
        if (bars > 0)
            bars -= 1;
        else if (bars < 0)
            bars += 1;
    }
    const double b = beat_length(denominator);
    const double B = static_cast<double>(numerator) * b;
    if (bars >= 0) {
        *ticks = static_cast<double>(bars) * B + static_cast<double>(beats) * b + units;
    } else {
        // In a negative bar the beats still missing to the bar's end are subtracted. Counting from
        // 0 in 4/4, -1.3.380 gives -1920 - 480 + 380 = -2020, which the opposite conversion splits
        // into -1.3.380 again.
        const long rest = std::max(0L, numerator - beats);
        *ticks = -(static_cast<double>(std::labs(bars)) * B) - static_cast<double>(rest) * b + units;
    }
}

void ruv_itm::tickstobbu_relative(itm *x, double ticks, long *bars, long *beats, double *units)
{
    long n = 4, d = 4;
    itm_gettimesignature(x, &n, &d);
    // With fewer than one beat per bar the carry loop below would never end.
    if (n < 1) n = 1;
    const double dist = ticks - x->originticks;
    long bar = 0, beat = 0;
    double unit = 0;
    itm_tickstobarbeatunits_timesig(n, d, dist, &bar, &beat, &unit, 0);
    // The split works in whole units, so the fraction of the distance is added back here, together
    // with the units the origin itself stood at.
    unit = x->originunits + unit + (dist - std::trunc(dist));
    const double resolution = itm_getresolution();
    if (unit >= resolution) {
        beat += 1;
        unit -= resolution;
    }
    // The distance counts from 0 while the origin's beat counts from 1, so the sum counts from 1
    // and a bar is full only above n. In 4/4, two beats after an origin on beat 3 make 5, which
    // becomes beat 1 of the next bar.
    beat += x->originbeat;
    while (beat > n) {
        beat -= n;
        bar += 1;
    }
    bar += x->originbar;
    if (bars) *bars = bar;
    if (beats) *beats = beat;
    if (units) *units = unit;
}

// Inverse of tickstobbu_relative. The caller must pass a non-null ticks pointer, as
// itm_barbeatunitstoticks checks before calling.
void ruv_itm::bbutoticks_relative(itm *x, long bars, long beats, double units, double *ticks)
{
    long n = 4, d = 4;
    itm_gettimesignature(x, &n, &d);
    if (n < 1) n = 1;
    // Bars before the origin's bar are counted from tick 0 in the current signature, not from the
    // origin.
    if (bars < x->originbar) {
        itm_barbeatunitstoticks_timesig(n, d, bars, beats, units, ticks, 1);
        return;
    }
    long db = bars - x->originbar;
    long dbeats = beats - x->originbeat;
    double du = units - x->originunits;
    // Borrows as in a written subtraction: missing units take one beat, then missing beats take
    // one bar of n beats.
    if (du < 0) {
        dbeats -= 1;
        du += itm_getresolution();
    }
    if (dbeats < 0) {
        db -= 1;
        dbeats += n;
    }
    double form = 0;
    itm_barbeatunitstoticks_timesig(n, d, db, dbeats, du, &form, 0);
    // A negative distance is a point inside the origin's bar but ahead of the origin. With the
    // origin at 3.3.0 in 4/4, 3.1.0 borrows to bar -1, beat 2, giving -2880, and is therefore
    // counted from tick 0 instead.
    if (form < 0)
        itm_barbeatunitstoticks_timesig(n, d, bars, beats, units, ticks, 1);
    else
        *ticks = x->originticks + form;
}

// A nonzero position asks for the counter reading, which depends on the origin; otherwise ticks is
// a plain length counted from zero in the current signature.
void itm_tickstobarbeatunits(itm *x, double ticks, long *bars, long *beats, double *units, long position)
{
    if (!x) return;
    if (position) {
        tickstobbu_relative(x, ticks, bars, beats, units);
        return;
    }
    long n = 4, d = 4;
    itm_gettimesignature(x, &n, &d);
    itm_tickstobarbeatunits_timesig(n, d, ticks, bars, beats, units, 0);
}

void itm_barbeatunitstoticks(itm *x, long bars, long beats, double units, double *ticks, long position)
{
    if (!x || !ticks) return;
    if (position) {
        bbutoticks_relative(x, bars, beats, units, ticks);
        return;
    }
    long n = 4, d = 4;
    itm_gettimesignature(x, &n, &d);
    itm_barbeatunitstoticks_timesig(n, d, bars, beats, units, ticks, 0);
}

// ---- time signatures ---------------------------------------------------------------------

void ruv_itm::settimesigorigin(itm *x, double oldticks, double newticks)
{
    // The origin stays where it is for positions before zero and for transports that follow
    // another source.
    if (newticks < 0 || !is_internal(x->source)) return;
    long bar = 0, beat = 0;
    double units = 0;
    // After a jump backwards the old origin no longer lies behind the position, so bars are
    // counted afresh from tick 0 and raised to count from 1.
    if (oldticks > newticks) {
        itm_tickstobarbeatunits_timesig(x->numerator, x->denominator, newticks, &bar, &beat, &units, 0);
        bar += 1;
        if (x->resetbarcount) {
            beat = 1;
            units = 0;
        } else {
            beat += 1;
        }
    } else {
        // Moving forward continues the count from the old origin, so this must read the origin
        // fields before they are overwritten below.
        tickstobbu_relative(x, newticks, &bar, &beat, &units);
        if (x->resetbarcount) {
            // With resetbarcount a bar already under way is closed: 5.3.0 becomes 6.1.0. A
            // position barely into the bar stays in it, so 5.1.100 becomes 5.1.0.
            if (beat > 1 || units > 240) {
                beat = 1;
                bar += 1;
            }
            units = 0;
        }
    }
    x->originticks = newticks;
    x->originbar = bar;
    x->originbeat = beat;
    x->originunits = units;
}

void ruv_itm::updatepermtimesignature(itm *x)
{
    // A copy: the updates reschedule clocks into the list being walked.
    std::vector<itmclock *> clocks;
    for (auto &[key, c] : x->lists->permanent.clocks) clocks.push_back(c);
    for (itmclock *c : clocks)
        if (c->timeobject && !object_isnogood(c->timeobject)) time_updatetimesignature_of(c->timeobject);
    // The updates may have moved clocks, so the first one due is looked up again and armed unless
    // it is already lastperm.
    itmclock *next = x->lists->permanent.first_from(itm_getticks(x));
    if (next && next != x->lastperm) pokeperm(x, next->time);
}

void itm_settimesignature(itm *x, long numerator, long denominator)
{
    itm_settimesignature_base(x, numerator, denominator, -1, -1);
}

// Passing -1 for originticks or originbar means "not given". If either is given, the origin is
// placed explicitly on beat 1 with no units, and the missing one is taken from the current
// position.
void itm_settimesignature_base(itm *x, long numerator, long denominator, double originticks, long originbar)
{
    if (!x) return;
    if (originbar != -1 || originticks != -1) {
        const double p = itm_getticks(x);
        long bar = 0;
        // Must run before originticks changes, because the current bar is read relative to the old
        // origin.
        if (originbar == -1) tickstobbu_relative(x, p, &bar, nullptr, nullptr);
        x->originticks = originticks == -1 ? p : originticks;
        x->originbar = originbar == -1 ? bar : originbar;
        x->originbeat = 1;
        x->originunits = 0;
    } else {
        // Runs before the new numerator and denominator are stored, so the bars behind the
        // position are counted in the old signature.
        settimesigorigin(x, 0, itm_getticks(x));
    }
    // A signature of no beats, or beats of no length, has no bars to count: both
    // become 1.
    if (numerator < 1) numerator = 1;
    if (denominator < 1) denominator = 1;
    // Compared after clamping, so setting 0/4 on a 1/4 transport counts as no change and notifies
    // nobody.
    const bool changed = numerator != x->numerator || denominator != x->denominator;
    x->numerator = numerator;
    x->denominator = denominator;
    if (changed) {
        object_notify(x, gensym("timesigchanged"), nullptr);
        updatepermtimesignature(x);
        x->timesigpending = 1;
    }
}

// ---- the host sync record ------------------------------------------------------------------

void itm_syncproc(itm_syncrecord *r)
{
    // Refreshes the record in place from the transport it points to; without a transport the
    // record is left untouched.
    if (!r || !r->transport) return;
    itm *x = r->transport;
    r->reserved1 = 0;
    r->reserved2 = 0;
    r->flags = 0;
    r->state = itm_getstate(x);
    long n = 4, d = 4;
    itm_gettimesignature(x, &n, &d);
    if (d < 1) d = 1;
    r->numerator = n;
    r->denominator = d;
    // Beat length in quarter notes: 0.5 for a denominator of 8.
    r->beatlength = static_cast<float>(4.0 / static_cast<double>(d));
    const double p = itm_getticks(x);
    long bar = 0, beat = 0;
    double units = 0;
    tickstobbu_relative(x, p, &bar, &beat, &units);
    const double resolution = itm_getresolution();
    r->bar = bar;
    r->beat = beat;
    // Units and position are given in quarter notes, so 240 units at a resolution of 480 become
    // 0.5.
    r->units = units / resolution;
    r->position = p / resolution;
    r->flags |= 0x1e;
    const double tempo = itm_gettempo(x);
    const double sr = itm_getsr(x);
    // Samples per quarter note: 44100 Hz at tempo 120 gives 22050.
    r->samplesperbeat = sr * 60.0 / tempo;
    r->tempo = tempo;
}
