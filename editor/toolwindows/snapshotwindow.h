// The snapshot window "snapshotwindow" (nobox): made by class name with the first
// snapshot object (or none) and the holder view whose side bar shows it (or none).
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

RUV_API void snapshotwindow_initclass(void);
// Leaves "snapshotwindow" and its list box "snapshotlistview" to be made when first
// asked for by name.
void snapshotwindow_registerdeferred(void);
// Whether a patcher with nothing selected shows its own snapshots (shared by all windows).
RUV_API long snapshotwindow_showpatchersnapshots(void);

RUV_END_C
