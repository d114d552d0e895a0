// The Objects category owner's set-up and the export of the object list.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers "objects_categoryowner" and its creator under "browser_objects".
RUV_API void objects_categoryowner_initclass(void);
// Writes one comma-separated line per object class of the file index (name, reference
// file, digest, package, tags) to the named file of the default folder, or posts each
// line when the name is empty. Nothing without an index.
RUV_API void ruv_exportobjects(symbol *filename);

RUV_END_C
