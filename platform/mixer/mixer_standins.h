// Stand-ins for the audio engine's mixer classes ("nobox"), for a program without the
// engine: "mixer_global", "mixer_gaincontrol" (the float attribute "gain", a linear
// amplitude, 1 at first) and "mixer_audiometer" (the attribute "peakvalue": one float
// per channel in decibels, -200 for both until set). Each takes the message "patcher"
// naming what it belongs to, and keeps it; there is no sound to route or measure.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers each of the three classes that no engine registered yet. Once.
RUV_API void mixer_standins_initclass(void);
// The atoms of the last "patcher" message a stand-in took (none before the first):
// *count atoms at *values, owned by the object and valid until its next "patcher".
// -1 for an object that is not a stand-in.
RUV_API ruv_err mixer_standin_getroute(object *x, long *count, atom **values);

RUV_END_C
