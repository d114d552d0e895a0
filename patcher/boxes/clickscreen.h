// The click screen: an invisible box over a part of a built-in popup or tool window
// whose presses and releases go straight to the object that listens to it.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

RUV_BEGIN_C

// Registers "clickscreen" among the "box" classes once.
RUV_API void clickscreen_initclass(void);
// Leaves "clickscreen" to be made when first asked for by name.
void clickscreen_registerdeferred(void);

// What the listener's "clickscreen_mousedown" and "clickscreen_mouseup" methods are
// called as: the click screen, the patcher view, the point and the modifiers.
typedef void (*clickscreen_listener_fn)(object *listener, object *screen, object *view, pt where,
                                        long modifiers);

RUV_END_C
