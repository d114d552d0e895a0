// The patcher view record and what the files of the view and its canvas share
// about it.
#pragma once

#include <vector>

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

class PatcherComponent;
class PatcherFrameComponent;
class PatcherviewMouseListener;
struct PatcherviewFind;
struct _jgraphics;

struct _patcherview {
    object ob;
    void *obex;
    object *patcher;
    object *owner;
    object *holder;
    long ownsholder;
    PatcherComponent *canvas;
    PatcherFrameComponent *frame;
    struct _jgraphics *jgraphics;
    symbol *titleoverride;
    char visible;
    char locked;
    char autolockunselected;
    char operateselected;
    char unlockedinteraction;
    char presentation;
    char mappingmode;
    char enablehscroll;
    char enablevscroll;
    char execpending;
    char listwindow;
    char noclosebang;
    char grid;
    char gridsnap;
    char snaptoobjects;
    char toolbarvisible;
    char active;
    char freeing;
    char showcpuusage;
    char fitinwindow;
    char overridelockedcommandenable;
    char consolenew;
    char consoleerror;
    symbol *toolbarid;
    object *findmaster;
    long drawerwidth;
    object *drawercontroller;
    object *keydelegate;
    object *explorertarget;
    object *captionowner;
    object *mappingctxbox;
    std::vector<object *> *tempwindows;                       // temporary windows, or null
    std::vector<PatcherviewMouseListener *> *mouselisteners;  // owned, or null
    double minimumviewspan[4];
    char hasminimumviewspan;
    PatcherviewFind *find;  // the find bar's state, made on first use; owned
};
typedef struct _patcherview patcherview;

// Find in the patcher: the messages and commands, a search again after boxes came or
// went while the bar shows, and the state freed with the view.
void patcherview_register_find_methods(struct ruvclass *c);
void patcherview_find_boxes_changed(patcherview *x);
void patcherview_find_free(patcherview *x);

// Registers the class (once); part of the patcher layer's start-up.
void patcherview_initclass(void);
// Frees every view (shutdown, while the toolkit can still close their windows).
void patcherview_freeall(void);
// The view record of an object, or null when it is not a live patcher view.
patcherview *patcherview_cast(void *x);
// The view's zoom factor, as its "zoomfactor" attribute gives it.
double patcherview_zoom(const patcherview *x);

// Show (with or without bringing to front) and hide.
void patcherview_dovisible(patcherview *x, bool front);
void patcherview_invis(patcherview *x);
void patcherview_updatetitle(patcherview *x);
symbol *patcherview_title(patcherview *x);
// The patcher's title when set (overridden 1), else its name, else the empty symbol.
symbol *patcherview_windowtitle(object *patcher, long *overridden);
// Runs the canvas's content pass after a change of the lock or presentation state.
void patcherview_statechanged(patcherview *x);
void patcherview_register_show_methods(struct ruvclass *c);
void patcherview_register_notify_methods(struct ruvclass *c);
void patcherview_register_image_methods(struct ruvclass *c);
void patcherview_register_mark_methods(struct ruvclass *c);
void patcherview_register_showbox_methods(struct ruvclass *c);
void patcherview_register_key_methods(struct ruvclass *c);
// "begineditbox", "endeditbox", "insertboxtext" and the edit's selection and caret.
void patcherview_register_edit_methods(struct ruvclass *c);
void patcherview_register_geometry_methods(struct ruvclass *c);
// Moves and sizes the native window; false-free: an owner or the holder may take it.
void patcherview_set_windowrect_imp(patcherview *x, const double r[4]);
// Zooms and scrolls so the canvas area shows; false (and a console error) for an area
// that is not finite or has no positive size.
bool patcherview_set_visiblecanvasrect_imp(patcherview *x, const double r[4]);
void patcherview_register_geometry(struct ruvclass *c);
// The box-group operations the editing controller asks of a view.
void patcherview_register_group_methods(struct ruvclass *c);
// File drags handed to the view's owner, and the drag highlight ("dragactive").
void patcherview_register_filedrag_methods(struct ruvclass *c);
// "paintovericon": the badges and progress bars over toolbar icons.
void patcherview_register_badge_methods(struct ruvclass *c);
// The area r of the canvas (null or empty: all of it) rendered at the scale into a new
// image surface, with only the selected boxes and the cords between them when
// selectedOnly is set; the zoom comes back as it was. Null without a canvas or for an
// empty image; null and a console error for a scale that is not a number greater than
// 0, or for an image too large to make ("<what>: a W by H image is too large").
struct _jsurface *patcherview_dogetimage_ex(patcherview *x, const rect *r, double scale, bool selectedOnly,
                                            bool noFade, const char *what);
// Whether an image of w by h pixels may be made: one of more than 1 GB is refused with
// the console error "<what>: a W by H image is too large".
bool patcherview_image_size_allowed(const char *what, double w, double h);
// "getboximage".
void patcherview_register_boximage(struct ruvclass *c);
// The commands, their dispatcher and enablers; the view's queued refresh goes with it.
void patcherview_register_commands(struct ruvclass *c);
void patcherview_commands_free(patcherview *x);
// A view with a frame gets its drawer controller from the editor as it is made.
void patcherview_makedrawercontroller(patcherview *x);
// The view's clients hear "attr_modified" with the named attribute.
void patcherview_notify_attr(patcherview *x, symbol *attribute);
// Stores the holder as the event-context parameter of its window peer (when it has
// one), so that every event of that window runs with the holder as its source.
void patcherview_set_eventcontextparam(object *holder);
// Geometry of the view on screen.
void patcherview_get_viewrect(patcherview *x, double r[4]);
void patcherview_get_windowrect_imp(patcherview *x, double r[4]);
void patcherview_get_saverect(patcherview *x, double r[4]);
void patcherview_get_viewspan_imp(patcherview *x, double r[4]);
void patcherview_get_visiblecanvasrect_imp(patcherview *x, double r[4]);
