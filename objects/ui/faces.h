// The toolkit components that built-in boxes show on the canvas, and what else of the
// canvas and the editor they use (bubbles, captions, the modal text editor, the data
// tree's demonstration box). The boxes sit below both, so those layers fill in the
// entries as the library loads; until then a box shows no component, and an empty
// entry makes nothing and answers no.
#pragma once

#include "ruv/core.h"
#include "ruv/popup.h"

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
    // Bubbles beside boxes (the canvas's popup_new, popup_show and popup_free).
    popper *(*popup_new)();
    void (*popup_show)(popper *handle, object *box, object *view, const char *text);
    void (*popup_free)(popper *handle);
    // A new caption object (the canvas's caption_new).
    object *(*caption_new)();
    // The modal editor of a box's text (the editor's jdialog_boxeditorwindow): 0 with
    // the edited text, -1 when there is none.
    long (*boxeditorwindow)(object *box, object *view, const char *label, const char *text, long flags,
                            char **out);
    // The maker of the data tree's demonstration box, which lives with the data tree.
    void (*jdatatreetest_initclass)();
};

// The one table, filled in by the canvas and the editor.
RUV_API UiFaces &ui_faces();
