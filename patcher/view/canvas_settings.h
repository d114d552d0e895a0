// The application's settings for editing on the canvas, kept here where the canvas
// reads them on every key and click; the application object's messages set them.
#pragma once

#include "ruv/core.h"

// Typing into a selected box starts editing its text (otherwise Return does).
RUV_API extern char g_ruv_autoboxedit_patching;
// A click on an editable box edits its text on release even when it was not selected.
RUV_API extern char g_ruv_selecttextonclick_patching;
