// The snapshot window "snapshotwindow" (nobox): made by class name with the first
// snapshot object (or none) and the holder view whose side bar shows it (or none).
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

RUV_API void snapshotwindow_initclass(void);
// Whether a patcher with nothing selected shows its own snapshots (shared by all windows).
RUV_API long snapshotwindow_showpatchersnapshots(void);

RUV_END_C
