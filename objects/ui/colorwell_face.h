// The toolkit component of the colour well, made by the editor layer, which fills in
// these calls as the library loads; until then a well shows no component. The box
// keeps a watch on the component of the view made last (see uiface_boxes.h).
#pragma once

#include "ruv/boxstyle.h"
#include "ruv/core.h"

struct ColorWellFaces {
    void *(*make)(object *box);
    // The fill the component shows.
    void (*setfill)(void *component, const t_fillspec *fill);
    // 1 while the popup or the colour panel works for the well; repaints when it
    // changes and `repaint` is set.
    void (*sethighlight)(void *component, long on, long repaint);
    void (*repaint)(void *component);
};

RUV_API ColorWellFaces &colorwell_faces();
