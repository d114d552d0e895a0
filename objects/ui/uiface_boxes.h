// The toolkit components of the dictionary view, the results list, the play indicator,
// the web and markup views, the reference bar, the lesson list and the project tree. The
// boxes sit below the canvas and the editor, which fill in the makers as the library
// loads; until then a box shows no component. A view deletes the components it takes, so
// a box keeps a watch on each: a watch whose component is gone answers none.
#pragma once

#include "ruv/core.h"

struct UiBoxFaces {
    // Watches on components (any of the ones below).
    void *(*watch)(void *component);
    void *(*watched)(void *watch);  // the component, or none once it is gone
    void (*forget)(void *watch);
    void (*free_component)(void *component);  // one that no view took

    // The play circle: state 0 play symbol, 1 pause symbol; progress 0 to 1.
    void *(*playcircle_new)(object *owner);
    void (*playcircle_set)(void *component, long state, double progress);
    void (*playcircle_setstate)(void *component, long state);
    void (*playcircle_setprogress)(void *component, double progress);

    // The dictionary view: the tree of the box's dictionary, built again on request.
    void *(*dictview_new)(object *box);
    void (*dictview_rebuild)(void *component, dictionary *d);

    // The results list: rows asked of the controller.
    void *(*results_new)(object *box, object *controller);
    void (*results_refresh)(void *component);
    void (*results_repaintrow)(void *component, long row);
    // The row's rectangle on the screen (x, y, width, height); 0 when there is none.
    long (*results_rowscreenrect)(void *component, long row, double *rect);
    // The selected rows in ascending order into rows (room for max); answers how many
    // rows are selected.
    long (*results_getselected)(void *component, long *rows, long max);
    void (*results_setselected)(void *component, const long *rows, long count);

    // The web view: a page shown in the view (with its wrapper, or none when the
    // platform's view could not be made), driven by the box.
    void *(*web_new)(object *box, object *view);
    void (*web_navigate)(void *component, const char *url);
    void (*web_reload)(void *component);
    void (*web_show)(void *component, long visible);
    long (*web_isvisible)(void *component);
    long (*web_haswrapper)(void *component);
    // Find: forward (1) or back (0); a text other than the last searched starts anew.
    void (*web_search)(void *component, const char *text, long forward);
    // Editing: 0 cut, 1 copy, 2 paste, 3 select all; with ask, only whether it can.
    long (*web_edit)(void *component, long action, long ask);
    // The box goes before its pages: the page stops and reports nothing more.
    void (*web_close)(void *component);
    // The port of the page's server and the token it admits pages with ("" for none),
    // handed to the local page shown now and to each local page that finishes loading
    // later; pages from elsewhere never see them.
    void (*web_port)(void *component, long port, const char *token);

    // The markup view: a hypertext view, in a viewport unless asked for none; its links
    // send the owner "action". The layout class that fills it is made at the box class's
    // set-up.
    void *(*markup_new)(object *owner, long withviewport);
    void (*markup_setborder)(void *component, long border);
    void (*markup_setjustification)(void *component, long justification);  // 0 left, 1 centred, 2 right
    void (*markup_resized)(void *component);                               // lays out again, repaints
    void (*markup_test)(void *component);
    void (*markup_showtargets)(void *component);  // each link's tooltip becomes its target
    void (*markup_layout_initclass)();

    // The reference bar: a sectioned list over the box's categories, refreshed after each
    // filter; scrolling brings a category's header into view.
    void *(*refbar_new)(object *box);
    void (*refbar_update)(void *component);
    void (*refbar_scrollto)(void *component, long category);

    // The lesson list: rows asked of the box; a refresh deselects, reloads and scrolls
    // to the top, a layout follows the box's new rectangle.
    void *(*lessonlist_new)(object *box);
    void (*lessonlist_refresh)(void *component);
    void (*lessonlist_repaintrow)(void *component, long row);
    void (*lessonlist_layout)(void *component);

    // The project tree: rows asked of the box's model, rebuilt on request; the selection
    // is a category reference and an item name.
    void *(*projectview_new)(object *box);
    void (*projectview_regenerate)(void *component);
    void (*projectview_relayout)(void *component);  // the row height changed
    void (*projectview_getselection)(void *component, void **category, symbol **name);
    void (*projectview_restoreselection)(void *component, void *category, symbol *name);
    void (*projectview_deselect)(void *component);
};

// The one table, filled in by the layers above.
RUV_API UiBoxFaces &ui_box_faces();

// The component a watch is on, or none.
void *ui_box_component(void *watch);
// Hands the view the box's new component and watches it in place of the one watched
// so far; a view that takes none leaves it to be freed here (false).
bool ui_box_hand_over(object *box, object *view, void *component, void **watch);
// Drops the watch (none afterwards).
void ui_box_forget(void **watch);
