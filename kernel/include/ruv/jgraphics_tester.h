// The graphics test box "jgraphics_tester": a 128 × 128 box that paints one of 31
// drawing samples, or an image or SVG drawing read from a file, under a transform
// built by messages, over an optional solid or gradient pattern. Main thread.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

RUV_API void jgraphics_tester_initclass(void);

RUV_END_C
