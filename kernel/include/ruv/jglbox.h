// The native view host of boxes drawn by an outside renderer into a native window:
// a box object makes a "jglbox" (namespace "nobox") with itself as its one argument,
// and the jglbox shows, in each patcher view, a component at the box's place holding
// an X window of its own ("nativewindow" gives its id). Mouse events over the window
// reach the box's component (right clicks the patcher view); the owner hears
// "patcherview_vis", "patcherview_invis" and "boxscreenrectchanged" with the view.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers the class once.
RUV_API void jglbox_initclass(void);

RUV_END_C
