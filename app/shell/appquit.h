// The quit attempt and marking document windows clean: a quit asks every window to
// close (each may ask to save, and a cancel keeps the application running) and only
// then ends the main loop.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// The quit attempt: non-zero when the quit goes ahead, 0 when it was refused (while
// the message debugger holds a stop), cancelled by a window, or already running.
RUV_API long wind_quit(void);
// Every document window's patcher is marked clean, so that closing it asks nothing.
RUV_API void wind_allclean(void);
// The window's patcher (its "patcher" attribute, else its owner view's) is marked clean.
RUV_API void wind_clean(object *window);

RUV_END_C

// The quit a signal asks for: every document is marked clean and whatever dialogue or
// menu is showing is dismissed, so that nothing asks or waits for an answer; a quit
// attempt already in its dialogues goes on to the end instead of being cancelled. A
// stop of the message debugger is aborted, and the quit follows once it has unwound.
void wind_quit_unasked(void);
