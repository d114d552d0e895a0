// The object collection's saving and restoring, reachable by the start-up and tests.
#pragma once

#include "ruv/core.h"

// Reads the collections from the simple preferences again, adding to those in memory.
RUV_API void objectcollection_restore(void);
// Writes every collection to the simple preferences now.
RUV_API void objectcollection_save(void);
// How many saves have run since start-up.
RUV_API long objectcollection_savecount(void);
// Forgets every collection (tests start from an empty registry).
RUV_API void objectcollection_clearall(void);
