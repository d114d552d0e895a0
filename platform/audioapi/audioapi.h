// The calls of the audio engine stand-in that bundles and the application use.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics.h"

#define AUDIOAPI_EXPORT extern "C" __attribute__((visibility("default")))

// The engine's sample rate (44,100 while no driver runs).
AUDIOAPI_EXPORT float sys_getsr(void);

// Makes the visualiser list in the binding slot of "__visualizers_list__", loads the
// scope, history and meter bundles (in that order, which is the order the signal
// bubble steps through them) and binds "visualizers_activate",
// "visualizers_paintchannels" and "visualizers_getname". Once; later calls do nothing.
AUDIOAPI_EXPORT void visualizers_load(void);

// The functions bound to the three names, by the visualiser's index in the list.
AUDIOAPI_EXPORT void visualizers_activate(void *, long index, long first, long count);
AUDIOAPI_EXPORT void visualizers_paintchannels(t_jgraphics *g, long first, long count, const jrgba *signal,
                                               const jrgba *text, long width, long height, long lineheight,
                                               long index);
AUDIOAPI_EXPORT void visualizers_getname(void *, long index, char *text, long size);
