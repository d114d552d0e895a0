// The toggle, button, menu, drop area, arrows, line and device toolbar boxes: their
// class set-up, called by the bundle's entry, and the routines the bundle exports
// beside them.
#pragma once

#include "bundles/vellwidgets/vellutils.h"

VELL_API void vellline_initclass(void);
VELL_API void velltoggle_initclass(void);
VELL_API void vellbutton_initclass(void);
VELL_API void vellarrows_initclass(void);
VELL_API void velltoolbar_initclass(void);
VELL_API void velldrop_initclass(void);
VELL_API void vellmenu_initclass(void);

