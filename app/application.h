// The application's entry in libruv: the Ruv program hands its command line over to it.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Runs the application on the calling thread (the main thread) and returns the
// process's exit status.
RUV_API int ruv_application_main(int argc, char **argv);

// Hides every temporary window (pop-up menus, tool tips, call-outs).
RUV_API void ruv_application_hidetemporarywindows(void);

// Called as a window is closed, with the object that owns it: when that leaves no
// shown window with the menu bar (and the program is not quitting), the console
// opens, so that a menu stays to open documents and quit from. Closing the console
// itself opens nothing.
RUV_API void ruv_application_windowgone(object *owner);

RUV_END_C
