// The "objectsearch" results provider.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers "objectsearch" (nobox) and makes its table of live instances. Once.
RUV_API void objectsearch_initclass(void);
// The live instances by their names; null before objectsearch_initclass.
RUV_API hashtab *objectsearch_instances(void);

RUV_END_C
