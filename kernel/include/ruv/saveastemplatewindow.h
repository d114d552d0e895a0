// The Save As Template window over a patcher view (File > Save As Template).
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers the window's controller class ("saveastemplatewindow" in "box").
RUV_API void saveastemplatewindow_initclass(void);
// Opens the window over the view (the one already open over it comes back); its
// controller, or null.
RUV_API object *saveastemplatewindow_open(object *view);
// The controller of the window open over the view, or null.
RUV_API object *saveastemplatewindow_forview(object *view);

RUV_END_C
