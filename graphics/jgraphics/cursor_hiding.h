// Hiding the mouse pointer over our windows, a service of the application's desktop
// shell, which sits above the drawing layers and fills the two entries in as the
// library loads. Until it does, hiding and showing do nothing. Main thread only.
#pragma once

#include "ruv/core.h"

struct CursorHidingHooks {
    void (*hide)();
    void (*show)();
};

// The one table, filled in by the shell.
RUV_API CursorHidingHooks &cursor_hiding_hooks();
RUV_API void desktop_cursor_hide();
RUV_API void desktop_cursor_show();

// Whether the pointer is hidden through the shell's service. While it is, our look and
// feel answers no pointer for every component, so that a move, which makes the toolkit
// show the pointer of the component under it, keeps it hidden.
RUV_API bool desktop_cursor_hidden();
