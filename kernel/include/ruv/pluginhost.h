// The hosting of audio plug-ins and audio devices: the plug-in wrapper
// "jpluginwrapper", its editor view, and the audio-device wrapper "jaudiowrapper" with
// its type list "jaw_typelist", all made by name in the "nobox" namespace and driven
// with plain arguments.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers "jpluginwrapper" and "jpluginwrapper_editorview", and makes the process's
// plug-in format manager and preset-format registry.
RUV_API void jpluginwrapper_initclass(void);
// Registers "jaw_typelist" and "jaudiowrapper", and lists the audio device types.
RUV_API void jaudiowrapper_initclass(void);

RUV_END_C
