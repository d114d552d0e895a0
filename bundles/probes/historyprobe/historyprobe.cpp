// "probe.history~": the last two seconds of each probed channel as 70 vertical bars,
// one a 1/35 second, each the value of a single sample taken at that moment, with the
// channel's current value as a number at the right. Every 32nd sample is looked at;
// a slice takes the value last looked at. The bundle makes its one instance when it
// loads and puts it into the engine's visualiser list.
//
// perform owns the ring of slices; each time it writes a slice it hands a copy of the
// ring to painting, which draws the newest copy it has.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "../common/probe_shared.h"
#include "platform/audioengine/ruvaudioapi.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/common_symbols.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"

// Runs as one gated cycle shared by the audio thread and painting. prepare closes the gate, sizes
// and zeroes the buffers for the new channel count, then opens it. perform picks a routine by
// vector length; both call sample to store channel values and then step, which turns them into
// slices and publishes the ring. paintchannels scales each row from its published copy and leaves
// the numbers to Labels. Construction allocates one channel and the font before it enters the
// list; freeing leaves the list first and then waits at the gate.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr long kSlices = 70;
constexpr long kStride = 32;

struct Ring {
    std::vector<double> slices;  // channel-major, kSlices a channel
    long write = 0;              // the next slice to write, also the oldest
};

// ring, phase and blockcounter advance only in perform, so they need no lock. What painting reads
// meanwhile crosses over through shown or the atomics in current. Anything that changes the size
// of these vectors must do so behind the closed gate, or before the instance is in the list.
struct HistoryState {
    Ring ring;  // perform's own
    probes::Latest<Ring> shown;
    std::vector<std::atomic<double>> current;
    long channels = 0;
    long slicelength = 0, phase = 0, blockcounter = 0;
    probes::Labels labels;
    probes::Gate gate;
};

using probes::as_method;

}  // namespace

// The C++ members sit behind a pointer with their own new and delete, because object_alloc is
// given a class that knows only this record's size.
struct t_probehistory {
    object ob;
    HistoryState *state;
    atom_long chanheight;
};

ruvclass *s_probehistory_class = nullptr;
symbol *ps_visualizers_list = nullptr;
t_probehistory *s_probehistory_instance = nullptr;

EXPORT void probehistory_addvisualizer(t_probehistory *x)
{
    probes::add_visualizer(x);
}

EXPORT void probehistory_removevisualizer(t_probehistory *x)
{
    probes::remove_visualizer(x);
}

// Call it only while neither perform nor painting can run, since it replaces storage both use. A
// negative count becomes zero. current gets a whole new vector because atomics cannot be copied,
// which assign would need.
EXPORT void probehistory_allocvalues(t_probehistory *x, long channels)
{
    HistoryState &s = *x->state;
    const size_t n = static_cast<size_t>(std::max(channels, 0L));
    s.ring.slices.assign(n * kSlices, 0.0);
    for (Ring &r : s.shown.all()) r.slices.assign(n * kSlices, 0.0);
    s.current = std::vector<std::atomic<double>>(n);
    s.labels.shown.assign(n, 0.0);
    s.channels = static_cast<long>(n);
}

// With the count at zero, channel_ok refuses every index, so later calls touch no slices.
EXPORT void probehistory_freevalues(t_probehistory *x)
{
    probehistory_allocvalues(x, 0);
}

// Clears perform's ring only; painting keeps its copy until the next publish. Channel 2, for
// example, owns entries 140 to 209.
EXPORT void probehistory_clearslice(t_probehistory *x, long channel)
{
    HistoryState &s = *x->state;
    if (!probes::channel_ok(channel, s.channels)) return;
    std::fill_n(s.ring.slices.begin() + channel * kSlices, kSlices, 0.0);
}

EXPORT void probehistory_clearvalues(t_probehistory *x)
{
    HistoryState &s = *x->state;
    for (long c = 0; c < s.channels; ++c) probehistory_clearslice(x, c);
    s.ring.write = 0;
    // All three copies are cleared, as any of them may be the next one painting gets.
    for (Ring &r : s.shown.all()) {
        std::fill(r.slices.begin(), r.slices.end(), 0.0);
        r.write = 0;
    }
    for (auto &v : s.current) v.store(0, std::memory_order_relaxed);
    std::fill(s.labels.shown.begin(), s.labels.shown.end(), 0.0);
}

// The smallest and largest of the channel's slices as painting sees them.
void sliceminmax(const Ring &r, long channel, double *lo, double *hi)
{
    // Both starting values give way to the first slice as long as the samples lie between them.
    double mn = 1000000000.0, mx = -100000000.0;
    for (long k = 0; k < kSlices; ++k) {
        const double v = r.slices[channel * kSlices + k];
        mn = std::min(mn, v);
        mx = std::max(mx, v);
    }
    if (lo) *lo = mn;
    if (hi) *hi = mx;
}

EXPORT void probehistory_sliceminmax(t_probehistory *x, long channel, double *lo, double *hi)
{
    HistoryState &s = *x->state;
    if (!probes::channel_ok(channel, s.channels)) return;
    sliceminmax(s.ring, channel, lo, hi);
}

EXPORT void probehistory_initgraphics(t_probehistory *x)
{
    x->state->labels.create_font();
}

EXPORT void probehistory_prepare(t_probehistory *x, void *, long channels, double sr)
{
    HistoryState &s = *x->state;
    // Waits for a running perform or paint to leave; those that arrive before open() return
    // without touching the vectors being replaced.
    s.gate.close();
    s.slicelength = static_cast<long>(sr * 0.02857142857142857);
    s.labels.refresh = 0;
    s.blockcounter = 0;
    s.phase = 0;
    probehistory_allocvalues(x, channels);
    probehistory_clearvalues(x);
    s.gate.open();
}

namespace {

// One step of 32 samples: a new slice once the phase has passed a slice's length.
void step(HistoryState &s)
{
    // At 48000 Hz the slice length is 1371: 43 steps raise the phase to 1376, and the next step
    // writes a slice and carries the remaining 5 over, so the rounding to 32 samples is not lost.
    if (s.phase < s.slicelength) {
        s.phase += kStride;
        return;
    }
    for (long c = 0; c < s.channels; ++c)
        s.ring.slices[c * kSlices + s.ring.write] = s.current[c].load(std::memory_order_relaxed);
    s.ring.write = s.ring.write >= kSlices - 1 ? 0 : s.ring.write + 1;
    s.phase -= s.slicelength;
    Ring &out = s.shown.back();
    // allocvalues gave both vectors the same size, so the copy allocates nothing on the audio
    // thread. The write index travels with it, since painting needs it to find the oldest slice.
    std::copy(s.ring.slices.begin(), s.ring.slices.end(), out.slices.begin());
    out.write = s.ring.write;
    s.shown.publish();
}

void sample(HistoryState &s, double **vectors, long first, long count, long j)
{
    // vectors is indexed by the absolute channel, not from first. A null vector leaves the
    // channel's last value standing, and that value goes into the next slice too.
    for (long c = first; c < first + count; ++c)
        if (probes::channel_ok(c, s.channels) && vectors[c])
            s.current[c].store(vectors[c][j], std::memory_order_relaxed);
}

}  // namespace

// Vectors shorter than 32 samples: one look every 32 samples counted over vectors.
EXPORT void probehistory_subalias_perform(t_probehistory *x, double **vectors, long first, long count, long n)
{
    HistoryState &s = *x->state;
    if (s.blockcounter == 0 && n > 0) {
        sample(s, vectors, first, count, 0);
        step(s);
    }
    // With vectors of 16, the counter goes 16, then 32 and back to 0, so every second vector is
    // looked at.
    s.blockcounter += n;
    if (s.blockcounter >= kStride) s.blockcounter = 0;
}

// Vectors of 32 samples or more: a look at every 32nd sample.
EXPORT void probehistory_superalias_perform(t_probehistory *x, double **vectors, long first, long count,
                                            long n)
{
    HistoryState &s = *x->state;
    // sample comes before step, so a slice written here holds the value just taken. A vector of 64
    // is looked at in samples 0 and 32.
    for (long j = 0; j < n; j += kStride) {
        sample(s, vectors, first, count, j);
        step(s);
    }
}

EXPORT void probehistory_perform(t_probehistory *x, double **vectors, long first, long count, long n)
{
    probes::GateUse in(x->state->gate);
    if (!in || !vectors || n <= 0) return;
    if (n < kStride)
        probehistory_subalias_perform(x, vectors, first, count, n);
    else
        probehistory_superalias_perform(x, vectors, first, count, n);
}

EXPORT void probehistory_paintchannels(t_probehistory *x, t_jgraphics *g, long first, long count,
                                       jrgba *signal, jrgba *text, long width, long, long chanheight)
{
    HistoryState &s = *x->state;
    // Held to the end of the call, so that prepare cannot replace the ring or current while the
    // bars and labels are drawn.
    probes::GateUse in(s.gate);
    if (!in || !g || !signal || !text) return;
    const Ring &r = s.shown.front();
    const long h = chanheight;
    jgraphics_set_line_width(g, 1);
    for (long i = 0; i < count; ++i) {
        const long c = first + i;
        if (!probes::channel_ok(c, s.channels)) continue;
        const jrgba colour = probes::row_colour(*signal, i);
        jgraphics_set_source_jrgba(g, &colour);
        double lo = 0, hi = 0;
        sliceminmax(r, c, &lo, &hi);
        const double *slices = r.slices.data() + c * kSlices;
        if (lo >= 0 || hi <= 0) {
            // A channel of one sign gets the full row, negative values rising from the bottom as
            // well. The floor of 1.0 keeps small values small: at height 20, a peak of 0.5 in row
            // 0 draws from 19 up to 10.
            const double scale = std::max({std::fabs(hi), std::fabs(lo), 1.0});
            const double base = static_cast<double>((i + 1) * h - 1);
            for (long k = kSlices - 1; k >= 0; --k) {
                // write points at the oldest slice, so k = 0 is the oldest at the left. With write
                // at 3, k = 69 gives 72 % 70 = 2, the newest slice.
                const double v = slices[(r.write + k) % kSlices];
                jgraphics_move_to(g, k, base);
                jgraphics_line_to(g, k, base - std::fabs(v) / scale * static_cast<double>(h - 2));
            }
        } else {
            // Mixed signs share a middle line and one scale, so the larger side fills its half. At
            // height 20, with lo -0.5 and hi 0.25, row 0 reaches down to 19 and up to 5.5 around
            // 10.
            const double scale = std::max({-lo, hi, 0.01});
            const double middle = static_cast<double>(i * h + h / 2);
            for (long k = kSlices - 1; k >= 0; --k) {
                const double v = slices[(r.write + k) % kSlices];
                jgraphics_move_to(g, k, middle);
                jgraphics_line_to(g, k, middle - v / scale * static_cast<double>(h - 2) * 0.5);
            }
        }
        jgraphics_stroke(g);
    }
    s.labels.draw(g, s.current.data(), s.channels, first, count, *text, width, chanheight);
}

EXPORT void probehistory_getname(t_probehistory *, char *name)
{
    if (name) sprintf_tr(name, "History");
}

EXPORT void probehistory_stop(t_probehistory *) {}

EXPORT void *probehistory_new(void)
{
    auto *x = static_cast<t_probehistory *>(object_alloc(s_probehistory_class));
    if (!x) return nullptr;
    x->state = new HistoryState();
    x->chanheight = 20;
    x->state->slicelength = static_cast<long>(sys_getsr() * 0.028571429f);
    probehistory_allocvalues(x, 1);
    probehistory_clearvalues(x);
    probehistory_initgraphics(x);
    // Comes last, because the instance can be reached through the list from here on.
    probehistory_addvisualizer(x);
    return x;
}

EXPORT void probehistory_free(t_probehistory *x)
{
    probehistory_removevisualizer(x);
    if (!x->state) return;
    // Painting may still be using the font and perform the ring, so both must be out before either
    // is released.
    x->state->gate.close();
    x->state->labels.destroy_font();
    delete x->state;
    x->state = nullptr;
}

EXPORT void probehistory_initclass(void)
{
    if (s_probehistory_class) return;
    ruvclass *c = probes::visualizer_class(
        "probe.history~", static_cast<long>(sizeof(t_probehistory)),
        {as_method(probehistory_new), as_method(probehistory_free), as_method(probehistory_prepare), as_method(probehistory_perform),
         as_method(probehistory_paintchannels), as_method(probehistory_getname), as_method(probehistory_stop)});
    class_addattr(c, attr_offset_new("chanheight", gensym("long"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_probehistory, chanheight))));
    class_register(gensym("nobox"), c);
    s_probehistory_class = c;
}

EXPORT void ext_main(void *)
{
    common_symbols_init();
    probehistory_initclass();
    ps_visualizers_list = gensym("__visualizers_list__");
    // Needs the class from probehistory_initclass; a repeated call keeps the instance already
    // made.
    if (!s_probehistory_instance) s_probehistory_instance = static_cast<t_probehistory *>(probehistory_new());
}
