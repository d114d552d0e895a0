// What the save-by-name overlay's snippet owner asks of the snippet store. This
// system keeps no snippet store yet: saving answers -1 and there is no database to
// look a snippet up in.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C
// Saves the view's selection as a snippet named name and gives its database id.
// Answers -1 and leaves the id unchanged while there is no snippet store.
RUV_API long patcherview_savesnippetwithname(object *view, const char *name, long flags, long *snippetid);
// Opens the file browser on the snippet; nothing without a file database.
RUV_API void snippet_showbrowserforid(long id);
RUV_END_C
