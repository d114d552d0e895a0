// What the patcher itself calls of its animator: freeing it with the patcher.
#pragma once

#include "ruv/jpatcheranimator.h"

// Frees the animator and its tasks without calling them.
void jpatcheranimator_free(jpatcheranimator *a);
