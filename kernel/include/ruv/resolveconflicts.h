// The resolve-conflicts window of a patcher loaded from a device document: its packed
// files that conflict with files on disk, one row each, and the merge action chosen
// for each. Main thread only.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers "resolveconflicts" and "rcviewer" (once; showing the window does it too).
RUV_API void resolveconflicts_initclass(void);
// What a patcher's "resolveconflicts" does: opens its window, or brings it to the
// front, and brings its rows in line with the collective.
RUV_API void resolveconflicts_show(object *patcher);
// The table box of the patcher's open window, or null.
RUV_API object *resolveconflicts_viewer(object *patcher);

RUV_END_C
