// The window object of a patcher view shown inside a host program's window.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C
// Registers "vellwind" among the "nobox" classes once.
RUV_API void vellwind_initclass(void);
RUV_END_C
