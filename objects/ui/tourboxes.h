// The boxes a stop patcher of a guided tour is made of: "tourmask" (a hole in the
// overlay, over a toolbar command or over itself), "tourbutton" (a tour action when
// clicked), "tourpatcher" (scripts the tour window) and "tourlistener" (reports the
// patch cords made in the stop).
#pragma once

#include "ruv/core.h"

RUV_API void tourmask_initclass(void);
RUV_API void tourbutton_initclass(void);
RUV_API void tourpatcher_initclass(void);
RUV_API void tourlistener_initclass(void);
