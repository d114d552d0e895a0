// The scope's signal blocks, exported as plain functions on small records: a DC
// blocker, a one-pole low-pass and the hysteresis-guarded zero-crossing detector built
// from them (a DC blocker, then three low-pass stages at 12 kHz).
#pragma once

#include <cstddef>

extern "C" {

typedef struct _dcblock {
    double y;     // output state
    double prev;  // previous input
} t_dcblock;

typedef struct _lowpass {
    double y;
    double a;
    double b;
} t_lowpass;

typedef struct _zerocross {
    char armed;
    t_lowpass stages[3];
    t_dcblock dc;
} t_zerocross;

__attribute__((visibility("default"))) void dcblock_clear(t_dcblock *p);
__attribute__((visibility("default"))) double dcblock_push(t_dcblock *p, double x);
// f is the corner frequency divided by the sample rate.
__attribute__((visibility("default"))) void lowpass_clear(t_lowpass *p, double f);
__attribute__((visibility("default"))) double lowpass_push(t_lowpass *p, double x);
__attribute__((visibility("default"))) void zerocross_clear(t_zerocross *p, double sr);
// 1 when the filtered signal rose above +0.05 since it last fell below -0.05.
__attribute__((visibility("default"))) long zerocross_push_sample(t_zerocross *p, double x, double *filtered);
}

static_assert(sizeof(t_dcblock) == 16 && sizeof(t_lowpass) == 24, "block records are shared with callers");
static_assert(offsetof(t_zerocross, stages) == 8 && offsetof(t_zerocross, dc) == 80 &&
                  sizeof(t_zerocross) == 96,
              "the detector's record is shared with callers");

// The detector's step, inlined into the audio path (the exported functions may be
// interposed, so calls to them are not).
namespace scope {

constexpr double kDcPole = 0.9997;
constexpr double kHigh = 0.05, kLow = -0.05;

inline long zerocross_step(t_zerocross *p, double x, double *filtered)
{
    p->dc.y = kDcPole * p->dc.y + (x - p->dc.prev);
    p->dc.prev = x;
    double y = p->dc.y;
    for (t_lowpass &stage : p->stages) y = stage.y = stage.a * y + stage.b * stage.y;
    if (filtered) *filtered = y;
    if (y > kHigh && p->armed) {
        p->armed = 0;
        return 1;
    }
    if (y < kLow) p->armed = 1;
    return 0;
}

}  // namespace scope
