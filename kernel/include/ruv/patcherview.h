// The patcher view's own exported calls: the drawing context a box paints with,
// and the view under a screen point.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _jgraphics;

// Stores the context a box is painting with (-1 for what is not a patcher view).
RUV_API ruv_err patcherview_set_jgraphics(object *pv, struct _jgraphics *g);
// The view of the first canvas found walking up from the desktop component at the
// screen point, or null.
RUV_API object *patcherview_findpatcherview(int x, int y);

RUV_END_C
