// The toolkit components that built-in boxes show on the canvas. The boxes sit below
// the canvas, so the canvas fills in the makers as the library loads; until then a box
// shows no component.
#pragma once

#include "ruv/core.h"

struct UiFaces {
    // A close button (a component) whose clicks send "click" to the owner, and freeing
    // one that no view took.
    void *(*closebutton_new)(object *owner);
    void (*closebutton_free)(void *button);
};

// The one table, filled in by the canvas.
RUV_API UiFaces &ui_faces();
