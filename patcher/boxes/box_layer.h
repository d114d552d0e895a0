// The box layer record: one named cached image of one box in one view.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

struct _jgraphics;
struct _jsurface;

struct _boxlayer {
    object ob;
    symbol *name;
    double width, height;  // canvas units the image was made for
    double zoom;           // the view's zoom when it was made
    double scale;          // the zoom, at most 4: the image's resolution
    struct _jsurface *image;
    struct _jgraphics *context;  // open between start and end
    long invalid;
};
typedef struct _boxlayer boxlayer;

void boxlayer_initclass(void);
// A new layer, invalid and without an image.
boxlayer *boxlayer_new(symbol *name);
void boxlayer_invalidate(boxlayer *x);
