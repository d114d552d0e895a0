// The scope's signal blocks, exported as plain functions on small records: a DC
// blocker, a one-pole low-pass and the hysteresis-guarded zero-crossing detector built
// from them (a DC blocker, then three low-pass stages at 12 kHz).
#pragma once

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
