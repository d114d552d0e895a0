// What the cord routing tells its search beyond the public calls: the region of
// cells it expects to visit, kept as a plain array of node indices for the search.
#pragma once

#include "ruv/astar.h"

// Cells outside the region are still searched, through the slower table.
void astar_setregion(astar *s, int64_t x0, int64_t y0, int64_t width, int64_t height);
