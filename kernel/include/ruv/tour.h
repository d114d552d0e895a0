// Guided tours: a tour document names a sequence of stop patchers, shown one at a time
// over the dimmed content of a tour window of their own; the stop's masks keep parts of
// the window's toolbars visible and working, its buttons move through the tour, and
// while a stop is shown the window offers only the commands the stop points at.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers "tourguide" with the holder and the four tour boxes.
RUV_API void tourguide_initclass(void);
// Starts the tour of that document name; nothing when it has no stops.
RUV_API void ruv_showtour(symbol *name);
// The start-up tour when the preference asks for it, or always when forced.
RUV_API void ruv_startuptour(short force);

RUV_END_C
