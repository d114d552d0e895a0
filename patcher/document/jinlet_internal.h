// What the box base and the patcher ask of the inlet and outlet boxes: whether a box
// is one, that it moved (its port may take another place among its patcher's), and
// the patcher's assistance for the ports its boxes give it.
#pragma once

#include "ruv/jbox.h"
#include "ruv/patcher.h"

bool jinlet_isportbox(const void *o);
void jinlet_moved(jbox *b);

// The patcher's "assist": for inlet (kind 1) or outlet (kind 2) `index` of the box
// holding it, the comment of that port's box in double quotes; nothing without one.
void jpatcher_assist(jpatcher *p, object *box, long kind, long index, char *text);
// The patcher's "inletinfo": every inlet is hot; the flag stays as the caller set it.
void jpatcher_inletinfo(jpatcher *p, object *box, long index, char *flag);
