// The automatic scope "scope_automatic~": per channel a raw window of the last 4,096
// samples and a capture of whole periods, started and ended by the zero-crossing
// detector; a finished capture (or a signal that shows no period for 2,048 samples)
// becomes the channel's display copy, which painting draws scaled to its own range.
//
// The windows belong to the audio thread. A display copy is handed to painting through
// three copies per channel, so that painting never reads one being written.
#pragma once

#include <memory>
#include <vector>

#include "../common/probe_shared.h"
#include "ruv/core.h"
#include "ruv/jgraphics.h"
#include "scope_blocks.h"

#define SCOPE_EXPORT extern "C" __attribute__((visibility("default")))

namespace scope {

constexpr long kMemory = 4096;
constexpr long kRawAfter = 2048;
constexpr long kCaptureMost = 4096;
constexpr long kHeldMost = 44100;
// The most a capture can come to hold: 4,096 samples, and one at each of the five
// crossings that do not end it. A capture buffer needs no more than this, whatever the
// sample rate.
constexpr long kCaptureRoom = kCaptureMost + 8;

// What painting shows of a channel: mode 0 the raw window, mode 1 a capture of periods.
struct DisplayCopy {
    char mode = 0;
    long count = -1;
    long crossings = 0;
    double min = 0, max = 0, ref = 0;
    std::vector<double> samples;
};

}  // namespace scope

struct t_memory_window {
    double *samples;
    long index;  // -1: start again
    double min, max;
};

struct t_period_window {
    char collecting;
    long capacity;
    double *samples;
    long count;
    t_zerocross detector;
    long crossings;
    double min, max, accum, ref;
};

struct t_scope_channel {
    t_memory_window memory;
    t_period_window period;
    probes::Latest<scope::DisplayCopy> display;
};

struct ScopeState {
    std::unique_ptr<t_scope_channel[]> channels;
    long count = 0;
    double sr = 0;
    probes::Gate gate;
};

struct t_scope_automatic {
    object ob;
    object *parent;
    ScopeState *state;
};

SCOPE_EXPORT void memory_window_alloc(t_memory_window *w);
SCOPE_EXPORT void memory_window_free(t_memory_window *w);
SCOPE_EXPORT void memory_window_push(t_memory_window *w, double s);
SCOPE_EXPORT void memory_window_copy_samples(t_memory_window *from, t_memory_window *to);
SCOPE_EXPORT void memory_window_prepare_for_redraw(t_scope_automatic *x, long channel);
SCOPE_EXPORT void period_window_alloc(t_period_window *w, long capacity);
SCOPE_EXPORT void period_window_free(t_period_window *w);
SCOPE_EXPORT void period_window_clear(t_period_window *w, double sr);
SCOPE_EXPORT void period_window_append_sample(t_period_window *w, double s);
SCOPE_EXPORT void period_window_push(t_scope_automatic *x, long channel, double s);
SCOPE_EXPORT void period_window_prepare_for_redraw(t_scope_automatic *x, long channel);

SCOPE_EXPORT void scope_automatic_setup(t_scope_automatic *x, long channels, double sr);
SCOPE_EXPORT void scope_automatic_allocxvars(t_scope_automatic *x, long channels, double sr);
SCOPE_EXPORT void scope_automatic_freexvars(t_scope_automatic *x);
SCOPE_EXPORT void scope_automatic_clearxvars(t_scope_automatic *x);
SCOPE_EXPORT void scope_automatic_perform_channel(t_scope_automatic *x, long channel, double *vector, long n);
SCOPE_EXPORT void scope_automatic_paint_channel(t_scope_automatic *x, t_jgraphics *g, long channel,
                                                jrgba *wave, jrgba *refline, double rx, double ry, double rw,
                                                double rh);
SCOPE_EXPORT void scope_automatic_paint(t_scope_automatic *x, t_jgraphics *g, jrgba *textbg, jrgba *refline,
                                        jrgba *wave, long highlighted, double rx, double ry, double rw,
                                        double rh);
SCOPE_EXPORT void scope_automatic_paint_wave(t_jgraphics *g, const scope::DisplayCopy *d, double *points,
                                             long npoints, const jrgba *wave, double alpha,
                                             const jrgba *refline, long showref, double rx, double ry,
                                             double rw, double rh);
SCOPE_EXPORT long scope_automatic_simplify_array(const double *samples, long count, double *points, long n);
SCOPE_EXPORT void scope_automatic_redraw(t_scope_automatic *x);
// The sample-count label of the channel's display copy for a width (empty when none).
SCOPE_EXPORT void scope_automatic_counttext(t_scope_automatic *x, long channel, double width, char *text,
                                            long size);
// The copy painting draws now (main thread), or null for a channel not prepared.
SCOPE_EXPORT const scope::DisplayCopy *scope_automatic_display(t_scope_automatic *x, long channel);
SCOPE_EXPORT void scope_automatic_initclass(void);
SCOPE_EXPORT void *scope_automatic_new(symbol *s, long argc, atom *argv);
SCOPE_EXPORT void scope_automatic_free(t_scope_automatic *x);

// The visualiser "probe.scope~": forwards to its automatic scope.
struct t_probescope {
    object ob;
    t_scope_automatic *automatic;
    method perform_channel;
    method paint_channel;
};
