// Popups beside boxes: an object shows a short text in a bubble that points at its
// box in a patcher view, without touching any component. The handle is the caller's;
// the popup it refers to goes by itself a while after the last text. Main thread.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

typedef struct _popper popper;

RUV_API popper *popup_new(void);
// Shows the text beside the box's component in the view (re-using the handle's popup
// while it lasts). Nothing is shown without a handle, without a canvas in the view,
// or while the box has no component there.
RUV_API void popup_show(popper *handle, object *box, object *patcherview, const char *text);
// Deletes the popup, if it still exists, and the handle; null is ignored.
RUV_API void popup_free(popper *handle);

RUV_END_C
