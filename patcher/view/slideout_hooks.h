// What a patcher view asks of the browser above it, which it may not include: the
// in-patcher browser that slides out over the view. The browser fills it in as its
// classes register; left empty, no view has a slide-out.
#pragma once

#include "ruv/core.h"

struct SlideOutHooks {
    // The browser shown for the view (freeing it closes it), or null.
    object *(*shown_for)(object *view);
};

RUV_API SlideOutHooks &slideout_hooks();
