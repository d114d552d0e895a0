// Whether a debugger watches this process, and a break into it that only happens
// when one does.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// 1 when a tracer (a debugger) is attached to this process ("TracerPid" of
// /proc/self/status is not 0), else 0.
long ruv_debugger_attached(void);
// Stops in the attached debugger; does nothing when none is attached, so that the
// trap can never end the program.
void ruv_debugger_break(void);

RUV_END_C
