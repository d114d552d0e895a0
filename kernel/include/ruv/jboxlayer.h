// Box layers: named images of part of a box's drawing, cached per box and view at
// the view's zoom (rendered at no more than 4), that box painting draws only when
// invalid and otherwise blits.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _jgraphics;

// The layer of that name for the box in the view, made on first use; null when an
// argument is missing.
RUV_API object *jbox_get_layer(object *box, object *view, symbol *name);
// A drawing context on the layer's fresh image, in canvas units, when the layer must
// be drawn (invalid, or its size changed); null while the cached image is good, or
// for a missing argument or a size that is not positive. A width or height of 0 is
// the box's own in the view.
RUV_API struct _jgraphics *jbox_start_layer(object *box, object *view, symbol *name, double width,
                                            double height);
// Closes the context start gave: 0, or -1 when anything is missing.
RUV_API long jbox_end_layer(object *box, object *view, symbol *name);
// Draws the cached image into the view's current drawing context at (x, y): 0, or
// -1 when the layer, its image or the context is missing.
RUV_API long jbox_paint_layer(object *box, object *view, symbol *name, double x, double y);
// With a view, that view's layer (every layer of the box when the name is null);
// without one, the same in every view of the box's patcher. The last answer.
RUV_API long jbox_invalidate_layer(object *box, object *view, symbol *name);
RUV_API long jbox_remove_layer(object *box, object *view, symbol *name);

RUV_END_C
