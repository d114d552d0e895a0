// What a patcher does with drags: the actions it offers for a drag, the drop that
// performs one, and the helpers its drop handlers share.
#pragma once

#include "ruv/core.h"
#include "ruv/jdrag.h"

RUV_BEGIN_C

// Adds the drag's actions for this patcher (the view's lock, or without a view the
// patcher's, decides which) and answers 1, or answers 0 when the drag is not taken.
RUV_API long jpatcher_acceptsdrag(object *p, jdrag *d, object *view);
// Whether a locked patcher that may be edited would take the drag once unlocked; it
// adds no actions.
RUV_API long jpatcher_couldacceptdrag(object *p, jdrag *d);
// Adds one action per row of a table of drop actions, each description formatted
// with the item text.
RUV_API void jpatcher_dragadd(object *p, jdrag *d, const void *rows, const char *itemtext);
// True when the patcher is shown inside a box of another patcher.
RUV_API long jpatcher_is_displayedinbox(object *p);
// Performs the drop at (x, y) of the view, the drag held as the one in progress.
RUV_API void jpatcher_dragdrop_at(object *p, jdrag *d, object *view, double x, double y);
// 1 and the drag while a drop onto the patcher is being performed, else 0.
RUV_API long jpatcher_isindrop(object *p, jdrag **d);
// "<prefix> " and every item's name (conformed when it is a path, in double quotes
// when it holds a blank), each followed by a blank, in a new block (sysmem_freeptr).
RUV_API char *jpatcher_drag_format_args(jdrag *d, const char *prefix);

// Pastes the file of item index at the drop location, 15 units further right and down
// per index.
RUV_API void jpatcher_drag_patcher_insertindex(object *p, jdrag *d, long index, object *view);
// Embedded patcher boxes holding the file of item index: a copy of it, or the one
// embedded patcher box the file holds.
RUV_API object *jpatcher_drag_patcher_bpatcher_embed(object *p, jdrag *d, long index, object *view);
RUV_API object *jpatcher_drag_bpatcher_extract(object *p, jdrag *d, long index, object *view);
// 1 when the document file's first embedded patcher box is set to embed its patcher.
RUV_API long jpatcher_file_contains_bpatcher(const char *name);

RUV_END_C
