// Packages: folders of extra content beside the application's own. The lists below
// name, for a subfolder name such as "styles", the folders of that name to search.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// A new list of the path ids (stored as plain integers) of the folders named `name`:
// with `includeapp` the application's own folder of that name first, when it exists,
// then each enabled package's in package order. Empty in safe mode. The caller frees
// the list with object_free.
RUV_API linklist *packages_createsubpathlist(const char *name, long includeapp);

RUV_END_C
