// The automatic scope: windows, captures, display copies and their painting.
#include "scope_automatic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jfont.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using scope::DisplayCopy;

namespace {

// Turns each channel's samples into a drawable trace, either a raw stretch or a capture that
// begins and ends on detector crossings. Each sample goes first into the raw window and then
// through the capture logic, which decides when one of the two is copied into the channel's back
// display copy and published. Painting reads the front copy and scales it to its own minimum and
// maximum. Setup and clear close the gate while they change the channels, and the perform and
// paint entry points do nothing unless they get through it. Publishing also asks the parent object
// for a redraw.
ruvclass *s_scope_automatic_class = nullptr;

using probes::as_method;

// The range check for the by-channel entry points. After a failed allocation the count is 0, so
// every channel gives null and the callers do nothing.
t_scope_channel *channel_of(t_scope_automatic *x, long c)
{
    ScopeState &s = *x->state;
    return c >= 0 && c < s.count ? &s.channels[c] : nullptr;
}

inline void push_memory(t_memory_window *w, double s)
{
    // At -1 or when full, writing starts over at 0 and this sample seeds the range. Older samples
    // stay in the buffer until they are overwritten.
    if (w->index == -1 || w->index >= scope::kMemory) {
        w->index = 0;
        w->min = w->max = s;
    }
    w->samples[w->index++] = s;
    w->min = std::min(w->min, s);
    w->max = std::max(w->max, s);
}

inline void append(t_period_window *w, double s)
{
    // A sample that doesn't fit is dropped whole, so count, range and sum always describe the same
    // held samples.
    if (w->count >= scope::kHeldMost || w->count >= w->capacity || !w->samples) return;
    w->samples[w->count++] = s;
    w->min = std::min(w->min, s);
    w->max = std::max(w->max, s);
    // The reference line lies at the capture's mean.
    w->accum += s;
}

void memory_copy(t_scope_automatic *x, t_scope_channel *ch);
void period_copy(t_scope_automatic *x, t_scope_channel *ch);

// One sample into the capture of the channel (the raw sample is kept; only the
// crossing test sees the filtered one).
inline void push_period(t_scope_automatic *x, t_scope_channel *ch, double s)
{
    t_period_window &p = ch->period;
    // The detector is stepped for every sample, collecting or not, so that its state follows the
    // signal without gaps.
    const bool crossed = scope::zerocross_step(&p.detector, s, nullptr) != 0;
    if (!p.collecting) {
        if (crossed) {
            // The crossing sample becomes the first of the capture. This crossing isn't counted,
            // so crossings counts the intervals completed since.
            p.collecting = 1;
            p.count = 0;
            p.crossings = 0;
            p.min = p.max = s;
            p.accum = 0;
            // Without a crossing to start a capture, the raw window is published once it holds
            // 2048 samples. memory_copy then restarts it, so a signal with no crossings refreshes
            // every 2048 samples.
            append(&p, s);
        } else if (p.crossings == 0 && ch->memory.index >= scope::kRawAfter) {
            memory_copy(x, ch);
        }
        return;
    }
    if (crossed) {
        // Five further crossings are kept and the sixth ends the capture without being stored. If
        // the detector fires every 100 samples, the copy gets 600 samples and 6 crossings, exactly
        // six intervals. The ending crossing doesn't open the next capture; that waits for the
        // following one.
        if (p.crossings++ <= 4) {
            append(&p, s);
        } else {
            p.collecting = 0;
            period_copy(x, ch);
        }
    } else if (p.count < scope::kCaptureMost) {
        // No second crossing within 2048 samples: the capture is given up and the raw window shown
        // instead. This sample isn't lost, since the caller has already put it there. If the raw
        // window stood at 1000 when the capture began, the copy holds 3048 samples.
        if (p.count >= scope::kRawAfter && p.crossings == 0)
            memory_copy(x, ch);
        else
            append(&p, s);
    } else {
        // Reached with one to five crossings counted: the capture is long enough and is shown
        // without waiting for the sixth.
        p.collecting = 0;
        period_copy(x, ch);
    }
}

// The capture buffer for a sample rate: a second of samples, but never more than a
// capture can hold (so many channels at a high rate stay small).
long capture_capacity(double sr)
{
    const long whole = static_cast<long>(sr);
    // 48000 gives 4104, 2000 gives 2000, and a rate below 1 gives 0, meaning no capture buffer.
    return whole > 0 ? std::min(whole, scope::kCaptureRoom) : 0;
}

}  // namespace

// ---- the raw window ---------------------------------------------------------------------

void memory_window_alloc(t_memory_window *w)
{
    w->samples =
        static_cast<double *>(sysmem_newptrclear(scope::kMemory * static_cast<long>(sizeof(double))));
    // Makes the first push seed min and max from its sample rather than from the zeros below. A
    // failed allocation shows as null samples, which scope_automatic_allocxvars checks.
    w->index = -1;
    w->min = w->max = 0;
}

void memory_window_free(t_memory_window *w)
{
    if (w->samples) sysmem_freeptr(w->samples);
    w->samples = nullptr;
}

void memory_window_push(t_memory_window *w, double s)
{
    push_memory(w, s);
}

void memory_window_copy_samples(t_memory_window *from, t_memory_window *to)
{
    if (!from->samples || !to->samples) return;
    const long start = from->index < 0 || from->index >= scope::kMemory ? 0 : from->index;
    for (long i = 0; i < scope::kMemory; ++i) {
        // Unrolls the buffer from the next write position, the oldest sample once the window has
        // wrapped. With index 1000, sample 1000 goes to 0 and sample 0 goes to 3096.
        const double v = from->samples[(start + i) % scope::kMemory];
        to->samples[i] = v;
        to->min = i == 0 ? v : std::min(to->min, v);
        to->max = i == 0 ? v : std::max(to->max, v);
    }
    // Marks the target as full, so the next push into it starts again at 0.
    to->index = scope::kMemory;
}

namespace {

// Publishes the raw window as mode 0 and abandons any capture in progress. The copy must be
// complete before publish, because from then on painting may pick it up.
void memory_copy(t_scope_automatic *x, t_scope_channel *ch)
{
    t_memory_window &m = ch->memory;
    ch->period.collecting = 0;
    DisplayCopy &d = ch->display.back();
    d.mode = 0;
    d.count = m.index;
    d.crossings = 0;
    d.min = m.min;
    d.max = m.max;
    d.ref = 0;
    if (m.index > 0) std::copy_n(m.samples, m.index, d.samples.begin());
    ch->display.publish();
    // Restarts the window, so successive raw copies share no samples.
    m.index = -1;
    ch->period.count = 0;
    scope_automatic_redraw(x);
}

// Publishes the capture as mode 1, then empties it. The raw window's index also goes back to 0, so
// a raw copy needs another 2048 samples without a new capture.
void period_copy(t_scope_automatic *x, t_scope_channel *ch)
{
    t_period_window &p = ch->period;
    DisplayCopy &d = ch->display.back();
    d.mode = 1;
    d.count = std::min<long>(p.count, static_cast<long>(d.samples.size()));
    d.crossings = p.crossings;
    d.min = p.min;
    d.max = p.max;
    // The mean of the held samples, used as the height of the reference line. An empty capture
    // gives 0 instead of dividing by zero.
    d.ref = p.count > 0 ? p.accum / static_cast<double>(p.count) : 0;
    if (d.count > 0) std::copy_n(p.samples, d.count, d.samples.begin());
    ch->display.publish();
    p.count = 0;
    p.crossings = 0;
    ch->memory.index = 0;
    scope_automatic_redraw(x);
}

}  // namespace

void memory_window_prepare_for_redraw(t_scope_automatic *x, long channel)
{
    if (t_scope_channel *ch = channel_of(x, channel)) memory_copy(x, ch);
}

// ---- the capture ----------------------------------------------------------------------------

void period_window_alloc(t_period_window *w, long capacity)
{
    // An unchanged capacity keeps the buffer and its contents. Any other non-zero size frees the
    // old buffer first, so its samples are lost.
    if (capacity == 0 || capacity == w->capacity) return;
    period_window_free(w);
    w->samples = static_cast<double *>(sysmem_newptrclear(capacity * static_cast<long>(sizeof(double))));
    // On failure the capacity is 0, and append drops whatever it is given.
    w->capacity = w->samples ? capacity : 0;
}

void period_window_free(t_period_window *w)
{
    if (w->samples) sysmem_freeptr(w->samples);
    w->samples = nullptr;
    w->capacity = 0;
}

// Resets the capture and its detector but keeps the buffer and its capacity.
void period_window_clear(t_period_window *w, double sr)
{
    w->collecting = 0;
    w->count = 0;
    w->crossings = 0;
    w->min = w->max = w->accum = w->ref = 0;
    zerocross_clear(&w->detector, sr);
}

void period_window_append_sample(t_period_window *w, double s)
{
    append(w, s);
}

void period_window_prepare_for_redraw(t_scope_automatic *x, long channel)
{
    if (t_scope_channel *ch = channel_of(x, channel)) period_copy(x, ch);
}

void period_window_push(t_scope_automatic *x, long channel, double s)
{
    if (t_scope_channel *ch = channel_of(x, channel)) push_period(x, ch, s);
}

// ---- set-up ---------------------------------------------------------------------------------

void scope_automatic_freexvars(t_scope_automatic *x)
{
    // Both buffers of a channel are raw pointers that the array's destructor doesn't release, so
    // they must be freed before the reset.
    ScopeState &s = *x->state;
    for (long c = 0; c < s.count; ++c) {
        memory_window_free(&s.channels[c].memory);
        period_window_free(&s.channels[c].period);
    }
    s.channels.reset();
    s.count = 0;
}

void scope_automatic_allocxvars(t_scope_automatic *x, long channels, double sr)
{
    ScopeState &s = *x->state;
    const long n = std::max(channels, 0L);
    const long capacity = capture_capacity(sr);
    bool ok = true;
    try {
        s.channels = std::make_unique<t_scope_channel[]>(static_cast<size_t>(n));
        // Set before the loop so that a failure part way frees all channels. Those not yet reached
        // hold null pointers, which the free functions skip.
        s.count = n;
        for (long c = 0; c < n && ok; ++c) {
            t_scope_channel &ch = s.channels[c];
            ch.memory = {};
            ch.period = {};
            memory_window_alloc(&ch.memory);
            if (capacity > 0) period_window_alloc(&ch.period, capacity);
            // A missing capture buffer counts as failure only if one was asked for.
            ok = ch.memory.samples && (capacity == 0 || ch.period.samples);
            for (DisplayCopy &d : ch.display.all()) {
                d = DisplayCopy{};
                // Sized here for the larger of the two sources, so that the copies made while
                // audio runs need no allocation. At 48000 that is 4104.
                d.samples.assign(static_cast<size_t>(std::max(scope::kMemory, capacity)), 0.0);
            }
        }
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    if (!ok) {
        scope_automatic_freexvars(x);
        error("scope_automatic~: no memory for %ld channels", n);
    }
}

void scope_automatic_setup(t_scope_automatic *x, long channels, double sr)
{
    ScopeState &s = *x->state;
    // A repeated call with the same layout keeps the traces. After a failed allocation channels is
    // null, so the same arguments try again.
    if (channels == s.count && sr == s.sr && s.channels) return;
    s.gate.close();
    scope_automatic_freexvars(x);
    s.sr = sr;
    scope_automatic_allocxvars(x, channels, sr);
    s.gate.open();
}

void scope_automatic_clearxvars(t_scope_automatic *x)
{
    ScopeState &s = *x->state;
    s.gate.close();
    for (long c = 0; c < s.count; ++c) {
        t_scope_channel &ch = s.channels[c];
        period_window_clear(&ch.period, s.sr);
        for (DisplayCopy &d : ch.display.all()) {
            // All copies are treated alike, since any may be shown next. Captures are emptied, and
            // their zero range paints as a flat line, while raw copies keep their samples and
            // range.
            d.count = d.mode == 1 ? 0 : d.count;
            d.crossings = 0;
            if (d.mode == 1) d.min = d.max = d.ref = 0;
        }
    }
    s.gate.open();
}

// ---- the audio thread -----------------------------------------------------------------------

void scope_automatic_perform_channel(t_scope_automatic *x, long channel, double *vector, long n)
{
    probes::GateUse in(x->state->gate);
    // Looked up only once the gate is held, because setup replaces the channel array while it is
    // closed.
    t_scope_channel *ch = in ? channel_of(x, channel) : nullptr;
    if (!ch || !vector) return;
    for (long i = 0; i < n; ++i) {
        // The raw window comes first, since push_period may publish it at once and the copy should
        // include this sample.
        push_memory(&ch->memory, vector[i]);
        push_period(x, ch, vector[i]);
    }
}

void scope_automatic_redraw(t_scope_automatic *x)
{
    if (x->parent && !object_isnogood(x->parent)) object_method(x->parent, gensym("redraw"));
}

// ---- painting -------------------------------------------------------------------------------

const DisplayCopy *scope_automatic_display(t_scope_automatic *x, long channel)
{
    t_scope_channel *ch = channel_of(x, channel);
    return ch ? &ch->display.front() : nullptr;
}

// Reduces count samples to n points by averaging those that fall into each point. Eight samples
// into four points average in pairs; two samples into four fill points 0 and 2, and points 1 and 3
// repeat them. Returns 0 and leaves points untouched when either size isn't positive.
long scope_automatic_simplify_array(const double *samples, long count, double *points, long n)
{
    if (n <= 0 || count <= 0) return 0;
    std::fill_n(points, n, 0.0);
    std::vector<long> members(static_cast<size_t>(n), 0);
    for (long i = 0; i < count; ++i) {
        // Worked out in double so that i * n can't overflow a long; the minimum guards the last
        // index against rounding.
        const long k = std::min(n - 1, static_cast<long>((static_cast<double>(i) * n) / count));
        points[k] += samples[i];
        ++members[k];
    }
    // A point no sample fell into takes its predecessor's value.
    for (long k = 0; k < n; ++k)
        points[k] = members[k] ? points[k] / members[k] : (k > 0 ? points[k - 1] : 0.0);
    return n;
}

void scope_automatic_paint_wave(t_jgraphics *g, const DisplayCopy *d, double *points, long npoints,
                                const jrgba *wave, double alpha, const jrgba *refline, long showref,
                                double rx, double ry, double rw, double rh)
{
    const double lo = d->min, hi = d->max;
    jrgba colour = *wave;
    colour.alpha *= alpha;
    // A flat range would divide by zero in y_of, so it becomes a line at mid height. A new display
    // copy, with its zero range and no samples, is drawn this way too.
    if (hi == lo) {
        jgraphics_set_source_jrgba(g, &colour);
        jgraphics_move_to(g, rx, ry + rh / 2);
        jgraphics_line_to(g, rx + rw, ry + rh / 2);
        jgraphics_stroke(g);
        return;
    }
    if (hi < lo) return;
    // The lowest value lands on the bottom edge and the highest on the top; with a range of -1 to
    // 1, zero lies in the middle.
    auto y_of = [&](double v) { return ry + rh + (lo - v) / (hi - lo) * rh; };
    long c = d->count;
    if (d->mode == 0) {
        if (c <= 0) return;
        double lastx = 0, lasty = y_of(d->samples[0]);
        jgraphics_move_to(g, rx, lasty);
        bool have = false;
        double candidate = lasty;
        for (long i = 1; i < c; ++i) {
            const double x = static_cast<double>(i) / c * rw;
            const double y = y_of(d->samples[i]);
            // Among the samples since the last drawn point, keeps the one furthest from it in
            // height, so that short peaks survive the thinning.
            if (!have || std::fabs(y - lasty) > std::fabs(candidate - lasty)) candidate = y;
            have = true;
            // Draws a line only after more than one unit across: 4096 samples over 200 units give
            // one line per 21 samples.
            if (x > lastx + 1) {
                jgraphics_line_to(g, rx + x, candidate);
                lastx = x;
                lasty = candidate;
                have = false;
            }
        }
    } else {
        if (c < 3) return;
        const double *values = d->samples.data();
        // With at least as many samples as points, the averaged points are drawn instead, which
        // bounds the path length. A shorter capture is drawn sample by sample.
        if (c >= npoints && points && npoints > 0) {
            c = scope_automatic_simplify_array(d->samples.data(), c, points, npoints);
            values = points;
        }
        jgraphics_move_to(g, rx, y_of(values[0]));
        for (long i = 1; i < c; ++i)
            jgraphics_line_to(g, rx + static_cast<double>(i) / c * rw, y_of(values[i]));
    }
    jgraphics_set_source_jrgba(g, &colour);
    jgraphics_stroke(g);
    // Stroked separately, after the wave, because it has its own colour. Raw copies have no mean
    // to show.
    if (d->mode == 1 && showref && refline) {
        jgraphics_set_source_jrgba(g, refline);
        jgraphics_move_to(g, rx, y_of(d->ref));
        jgraphics_line_to(g, rx + rw, y_of(d->ref));
        jgraphics_stroke(g);
    }
}

void scope_automatic_paint_channel(t_scope_automatic *x, t_jgraphics *g, long channel, jrgba *wave,
                                   jrgba *refline, double rx, double ry, double rw, double rh)
{
    probes::GateUse in(x->state->gate);
    if (!in || !g || !wave) return;
    const DisplayCopy *d = scope_automatic_display(x, channel);
    if (!d) return;
    // About two points per unit of width. The reference line is switched off in the call below.
    const long n = static_cast<long>(2 * rw + 1);
    std::vector<double> points(static_cast<size_t>(std::max(n, 1L)));
    scope_automatic_paint_wave(g, d, points.data(), n, wave, 1.0, refline, 0, rx, ry, rw, rh);
}

namespace {

void value_text(double v, char *text, size_t size)
{
    const double m = std::fabs(v);
    // Decibels are added only between 0.001 and 5, which also keeps zero out of the logarithm: 0.5
    // reads "0.500 (-6.0dB)".
    if (m > 0.001 && m < 5)
        std::snprintf(text, size, "%.3f (%.1fdB)", v, 20 * std::log10(m));
    else
        std::snprintf(text, size, "%.3f", v);
}

void count_text(const DisplayCopy &d, double sr, double width, char *text, size_t size)
{
    text[0] = 0;
    // A copy that was never filled has count -1 and is reported as 0.
    const long count = std::max(d.count, 0L);
    if (d.mode == 0) {
        if (width >= 180)
            std::snprintf(text, size, "%ld samples", count);
        else if (width >= 140)
            std::snprintf(text, size, "%ld samps", count);
        else if (width >= 100)
            std::snprintf(text, size, "%ld", count);
        return;
    }
    // Leaves before the division by crossings below, and writes its text at any width.
    if (count == 0 || d.crossings == 0) {
        std::snprintf(text, size, "samples %ld", count);
        return;
    }
    if (width < 100) return;
    if (width < 140) {
        std::snprintf(text, size, "%ld", count);
        return;
    }
    if (width < 180) {
        std::snprintf(text, size, "%ld samps", count);
        return;
    }
    // Average interval between crossings: 600 samples with 6 crossings give 100, and at a rate of
    // 48000 that reads 480.00 Hz. The division drops any fraction.
    const long per = count / d.crossings;
    const double f = per > 0 ? sr / static_cast<double>(per) : 0;
    std::snprintf(text, size, width < 195 ? "%ld samps (%.2f Hz)" : "%ld samples (%.2f Hz)", count, f);
}

}  // namespace

void scope_automatic_counttext(t_scope_automatic *x, long channel, double width, char *text, long size)
{
    if (!text || size <= 0) return;
    text[0] = 0;
    if (const DisplayCopy *d = scope_automatic_display(x, channel))
        count_text(*d, x->state->sr, width, text, static_cast<size_t>(size));
}

void scope_automatic_paint(t_scope_automatic *x, t_jgraphics *g, jrgba *textbg, jrgba *refline, jrgba *wave,
                           long highlighted, double rx, double ry, double rw, double rh)
{
    probes::GateUse in(x->state->gate);
    if (!in || !g || !wave) return;
    const long n = 2 * static_cast<long>(rw + 1);
    std::vector<double> points(static_cast<size_t>(std::max(n, 1L)));
    t_jfont *font = jfont_create("Lato", 0, 0, 10);
    t_jtextlayout *layout = jtextlayout_withbgcolor(g, textbg);
    double mw = 0, m = 0;
    jfont_text_measure(font, "M", &mw, &m);
    char text[128];
    // All channels are laid over one another in the same rectangle, each scaled to its own range,
    // and share one font and layout.
    for (long c = 0; c < x->state->count; ++c) {
        const DisplayCopy *d = scope_automatic_display(x, c);
        // highlighted counts from 1, so 0 highlights none. The highlighted channel gets the
        // labels, full opacity and the reference line; the others are drawn at 0.3.
        const bool hot = c + 1 == highlighted;
        if (hot) {
            auto label = [&](const char *t, double lx, double ly, double lw, double lh, long just) {
                jtextlayout_set(layout, t, font, rx + lx, ry + ly, lw, lh, just, 0);
                jtextlayout_settextcolor(layout, wave);
                jtextlayout_draw(layout, g);
            };
            value_text(d->max, text, sizeof text);
            label(text, 2, 2, rw, 20, JGRAPHICS_TEXT_JUSTIFICATION_TOP);
            value_text(d->min, text, sizeof text);
            label(text, 2, 2, rw, rh - 4, JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM);
            count_text(*d, x->state->sr, rw, text, sizeof text);
            if (text[0]) label(text, 2, 2, rw - 4, rh - 4, 18);
        }
        scope_automatic_paint_wave(g, d, points.data(), n, wave, hot ? 1.0 : 0.3, refline, hot, rx + m,
                                   ry + m, rw, rh - 2 * m);
    }
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

// ---- the class ------------------------------------------------------------------------------

void *scope_automatic_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_scope_automatic *>(object_alloc(s_scope_automatic_class));
    if (!x) return nullptr;
    // Set before the arguments are processed, because parent is itself an attribute they may fill
    // in.
    x->parent = nullptr;
    x->state = new ScopeState();
    attr_args_process(x, static_cast<short>(argc), argv);
    return x;
}

void scope_automatic_free(t_scope_automatic *x)
{
    if (!x->state) return;
    x->state->gate.close();
    // Must come before the delete, which wouldn't release the sample buffers.
    scope_automatic_freexvars(x);
    delete x->state;
    x->state = nullptr;
}

void scope_automatic_initclass(void)
{
    // Makes repeated calls harmless. It has to run before scope_automatic_new, which allocates
    // from this class.
    if (s_scope_automatic_class) return;
    ruvclass *c =
        class_new("scope_automatic~", as_method(scope_automatic_new), as_method(scope_automatic_free),
                  static_cast<long>(sizeof(t_scope_automatic)), nullptr, atomtype_gimme, 0);
    class_addmethod(c, as_method(scope_automatic_setup), "setup", atomtype_cant, 0);
    class_addmethod(c, as_method(scope_automatic_clearxvars), "clear", 0);
    class_addmethod(c, as_method(scope_automatic_perform_channel), "perform_channel", atomtype_cant, 0);
    class_addmethod(c, as_method(scope_automatic_paint_channel), "paint_channel", atomtype_cant, 0);
    class_addmethod(c, as_method(scope_automatic_paint), "paint", atomtype_cant, 0);
    // Stored straight into the struct by its offset; scope_automatic_redraw reads it to find whom
    // to notify.
    class_addattr(c, attr_offset_new("parent", gensym("object"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_scope_automatic, parent))));
    class_register(gensym("nobox"), c);
    s_scope_automatic_class = c;
}
