// The text field of boxes with text: the class set-up, fitting a box to its text and
// the widest a box may grow in a view. The rest is reached through its attributes and
// its untyped methods ("settext", "getlayoutinfo", "paint", ...).
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

RUV_API void textfield_initclass(void);
// Resizes the owner's "patching_rect" or "presentation_rect" to fit the text, between
// the minimum and maximum widths.
RUV_API void textfield_sizeboxtofittext(object *field, symbol *rectname, double minwidth, double maxwidth);
// The right edge of the view's visible canvas less the box's left edge, less 5.
RUV_API double jbox_maxonscreenwidth_forview(object *box, object *view);

RUV_END_C
