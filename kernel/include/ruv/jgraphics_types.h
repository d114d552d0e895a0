// The small value records of the drawing API that patchers, boxes and colours
// exchange: a colour, a rectangle, a point and a size, in canvas units (y downwards).
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// A colour: red, green, blue, alpha, each 0 to 1.
typedef struct _jrgba {
    double red;
    double green;
    double blue;
    double alpha;
} jrgba;
// A rectangle in canvas units, y downwards.
typedef struct _rect {
    double x;
    double y;
    double width;
    double height;
} rect;
// A point and a size in canvas units.
typedef struct _pt {
    double x;
    double y;
} pt;
typedef struct _jsize {
    double width;
    double height;
} jsize;

RUV_END_C
