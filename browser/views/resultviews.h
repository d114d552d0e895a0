// The set-up of the file browser's result-view box classes, for the patcher layer's
// start-up, which makes each when a patcher first names it.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C
// The "photogrid" box class and the cell cache its grids share.
RUV_API void photogrid2_initclass(void);
RUV_END_C
