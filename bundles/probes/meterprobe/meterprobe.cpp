// "probe.meter~": one segmented level meter per probed channel, sixteen segments of
// 3 dB down from full scale and a clip segment, lit by the peak of the last signal
// vector alone, with the channel's first sample as a number at the right. The bundle
// makes its one instance when it loads and puts it into the engine's visualiser list.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "../common/probe_shared.h"
#include "ruv/class.h"
#include "ruv/common_symbols.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"

// Measures each channel's peak over a signal vector and draws it as a row of level segments. The
// signal side (perform) writes one peak and one first sample per channel into arrays that painting
// reads, and both sides enter through the gate in the shared state first. Prepare resizes those
// arrays for the channel count between closing and reopening that gate. Loading registers the
// class before it creates the instance, because creation allocates from that class.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct MeterState {
    // Atomics let perform store while painting loads. Relaxed order is enough because each value
    // is used on its own.
    std::vector<std::atomic<double>> peaks, current;
    long channels = 0;
    probes::Labels labels;
    probes::Gate gate;
};

using probes::as_method;

}  // namespace

struct t_probemeter {
    object ob;
    // Owned: created in probemeter_new, deleted and set to null in probemeter_free.
    MeterState *state;
};

ruvclass *s_probemeter_class = nullptr;
symbol *ps_visualizers_list = nullptr;

EXPORT void probemeter_addvisualizer(t_probemeter *x)
{
    probes::add_visualizer(x);
}

EXPORT void probemeter_removevisualizer(t_probemeter *x)
{
    probes::remove_visualizer(x);
}

EXPORT void probemeter_allocvalues(t_probemeter *x, long channels)
{
    MeterState &s = *x->state;
    const size_t n = static_cast<size_t>(std::max(channels, 0L));
    // Atomics can't be copied or moved one by one, so a whole new vector replaces the old one. Old
    // values are lost, and a negative count gives empty arrays.
    s.peaks = std::vector<std::atomic<double>>(n);
    s.current = std::vector<std::atomic<double>>(n);
    s.labels.shown.assign(n, 0.0);
    s.channels = static_cast<long>(n);
}

EXPORT void probemeter_freevalues(t_probemeter *x)
{
    probemeter_allocvalues(x, 0);
}

EXPORT void probemeter_clearvalues(t_probemeter *x)
{
    MeterState &s = *x->state;
    for (auto &v : s.peaks) v.store(0, std::memory_order_relaxed);
    for (auto &v : s.current) v.store(0, std::memory_order_relaxed);
    std::fill(s.labels.shown.begin(), s.labels.shown.end(), 0.0);
}

EXPORT void probemeter_initgraphics(t_probemeter *x)
{
    x->state->labels.create_font();
}

EXPORT void probemeter_prepare(t_probemeter *x, void *, long channels, double)
{
    MeterState &s = *x->state;
    // perform and paintchannels hold a GateUse while they index the arrays, so the replacement
    // must stay between close and open.
    s.gate.close();
    s.labels.refresh = 0;
    probemeter_allocvalues(x, channels);
    probemeter_clearvalues(x);
    s.gate.open();
}

EXPORT void probemeter_perform(t_probemeter *x, double **vectors, long first, long count, long n)
{
    MeterState &s = *x->state;
    probes::GateUse in(s.gate);
    if (!in || !vectors) return;
    for (long c = first; c < first + count; ++c) {
        if (!probes::channel_ok(c, s.channels)) continue;
        // vectors is indexed by the absolute channel number, not relative to first.
        const double *v = vectors[c];
        if (!v) continue;
        double peak = 0;
        // A NaN sample leaves the peak as it was, since std::max keeps its first argument when the
        // comparison is false.
        for (long i = 0; i < n; ++i) peak = std::max(peak, std::fabs(v[i]));
        if (n > 0) s.current[c].store(v[0], std::memory_order_relaxed);
        s.peaks[c].store(peak, std::memory_order_relaxed);
    }
}

EXPORT void probemeter_paintchannels(t_probemeter *x, t_jgraphics *g, long first, long count, jrgba *signal,
                                     jrgba *text, long width, long, long chanheight)
{
    MeterState &s = *x->state;
    probes::GateUse in(s.gate);
    if (!in || !g || !signal || !text) return;
    const double w = static_cast<double>(width), h = static_cast<double>(chanheight);
    // One sixteenth of the width left beside the number: 160 units give segments 10 apart, each
    // drawn 9 wide to leave a gap.
    const double seg = std::round((w - 4 - s.labels.textwidth) * 0.0625);
    for (long i = 0; i < count; ++i) {
        const long c = first + i;
        if (!probes::channel_ok(c, s.channels)) continue;
        // The floor keeps log10 away from zero, whose infinite result lround can't convert.
        const double p = std::max(s.peaks[c].load(std::memory_order_relaxed), 0.000001);
        // 20/3 segments per decade is one per 3 dB. A peak of 0.5 gives -2.01 + 16.5 = 14.49, so
        // 14 segments; 0.1 gives 9.83, so 10; 1.0 gives 17, cut to 16 below.
        const long n = std::lround(std::log10(p) * 6.666666666666667 + 16.5);
        const long lit = n < 0 ? 0 : std::min(n, 16L);
        const jrgba colour = probes::row_colour(*signal, i);
        jgraphics_set_source_jrgba(g, &colour);
        for (long k = 0; k < lit; ++k) jgraphics_rectangle_fill_fast(g, k * seg, i * h + 2, seg - 1, h - 4);
        // Tested on the peak itself, because all sixteen segments are already lit from about -3
        // dB.
        if (p >= 1.0) jgraphics_rectangle_fill_fast(g, 16 * seg, i * h + 2, seg - 1, h - 4);
    }
    s.labels.draw(g, s.current.data(), s.channels, first, count, *text, width, chanheight);
}

EXPORT void probemeter_getname(t_probemeter *, char *name)
{
    if (name) sprintf_tr(name, "Meter");
}

// Nothing is reset here, so the last stored peaks stay until the next perform, prepare or clear.
EXPORT void probemeter_stop(t_probemeter *) {}

EXPORT void *probemeter_new(void)
{
    auto *x = static_cast<t_probemeter *>(object_alloc(s_probemeter_class));
    if (!x) return nullptr;
    x->state = new MeterState();
    probemeter_allocvalues(x, 1);
    probemeter_clearvalues(x);
    probemeter_initgraphics(x);
    // Added last, so that the listed object already has its state, arrays and font.
    probemeter_addvisualizer(x);
    return x;
}

EXPORT void probemeter_free(t_probemeter *x)
{
    // Taken off the list before its state is torn down.
    probemeter_removevisualizer(x);
    if (!x->state) return;
    x->state->gate.close();
    x->state->labels.destroy_font();
    delete x->state;
    x->state = nullptr;
}

EXPORT void probemeter_initclass(void)
{
    if (s_probemeter_class) return;
    ruvclass *c = probes::visualizer_class(
        "probe.meter~", static_cast<long>(sizeof(t_probemeter)),
        {as_method(probemeter_new), as_method(probemeter_free), as_method(probemeter_prepare), as_method(probemeter_perform),
         as_method(probemeter_paintchannels), as_method(probemeter_getname), as_method(probemeter_stop)});
    class_register(gensym("nobox"), c);
    s_probemeter_class = c;
}

// The one instance, made when the bundle loads.
t_probemeter *s_probemeter_instance = nullptr;

EXPORT void ext_main(void *)
{
    common_symbols_init();
    probemeter_initclass();
    ps_visualizers_list = gensym("__visualizers_list__");
    if (!s_probemeter_instance) s_probemeter_instance = static_cast<t_probemeter *>(probemeter_new());
}
