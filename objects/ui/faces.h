// The toolkit components that built-in boxes show on the canvas. The boxes sit below
// the canvas, so the canvas fills in the makers as the library loads; until then a box
// shows no component.
#pragma once

#include "ruv/core.h"

// The SVG button box's lists of colour pairs, as its "getremap" method numbers them,
// and the most pairs a list holds.
enum { kSvgRemapGlobal, kSvgRemapMouseOver, kSvgRemapMouseDown, kSvgRemapOn, kSvgRemapOff };
constexpr int kSvgRemapPairs = 8;

// What the SVG button box tells its buttons: a value for each setting, a file name for
// the file, nothing for a repaint or a reload.
enum {
    kSvgRepaint,
    kSvgState,
    kSvgPulsing,
    kSvgReload,
    kSvgFilename,
    kSvgToggleMode,
    kSvgVisible,
    kSvgDrawContentArea,
    kSvgKeepProportions
};

struct UiFaces {
    // A close button (a component) whose clicks send "click" to the owner, and freeing
    // one that no view took.
    void *(*closebutton_new)(object *owner);
    void (*closebutton_free)(void *button);
    // An SVG button (a component) of the box in the view showing the file, and freeing
    // one that no view took. The view deletes the buttons it took, so the box keeps a
    // watch on each, which it forgets itself: a setting told through a watch whose
    // button is gone does nothing.
    void *(*svgbutton_new)(object *box, object *view, symbol *filename);
    void (*svgbutton_free)(void *button);
    void *(*svgbutton_watch)(void *button);
    void (*svgbutton_forget)(void *watch);
    void (*svgbutton_set)(void *watch, int setting, long value, symbol *filename);
};

// The one table, filled in by the canvas.
RUV_API UiFaces &ui_faces();
