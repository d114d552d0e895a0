// Dialogs the editor runs for the layers below it: the modal editor of a box's text.
// Main thread only.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Edits a text in a modal window over the box (in the first view of the box's patcher
// when no view is given), captioned with the label; flags bit 0: Return confirms
// instead of starting a new line. 0 when the user confirmed (*out, when given, gets a
// new block holding the text, freed with sysmem_freeptr), -1 when cancelled, when the
// box has no view or no component there, or while dialogs are suppressed.
RUV_API long jdialog_boxeditorwindow(object *box, object *view, const char *label, const char *text,
                                     long flags, char **out);

RUV_END_C
