// The patcher view's own exported calls: the drawing context a box paints with, the
// view under a screen point, the toolkit side the views share (start and stop, the
// limit of deferred paint rectangles), and pictures of a view for export.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

RUV_BEGIN_C

struct _jgraphics;
struct _jsurface;

// Stores the context a box is painting with (-1 for what is not a patcher view).
RUV_API ruv_err patcherview_set_jgraphics(object *pv, struct _jgraphics *g);
// The view of the first canvas found walking up from the desktop component at the
// screen point, or null.
RUV_API object *patcherview_findpatcherview(int x, int y);
// Enablers other classes' command tables may use: always 1, always 0.
RUV_API long patcherview_always_enable(void *x, symbol *command);
RUV_API long patcherview_donothing_enabler(void *x, symbol *command);
// Shows the window of the view's holder and makes the view's tab the current one; -1
// when the view has no holder or its window shows it on no tab.
RUV_API long patcherview_showtab(object *view);
// Shows the find bar of the view's window with its field focused (in a locked view
// only when its find master agrees).
RUV_API void patcherview_find(object *view);
// The object registered as the mixer patcher owner of the view's top patcher (the
// audio engine's record of that patcher), or null.
RUV_API object *patcherview_getmixerpatcherowner(object *view);

// Starts the toolkit side once: its GUI support, the application look as the default,
// every toolkit event run inside a kernel event context of class "ui", and (with a
// display) the tooltip window. Further calls do nothing until the stop.
RUV_API void patcherview_initjuce(void);
// Stops what the start made, in reverse.
RUV_API void patcherview_uninitjuce(void);
// Posts the new limit and stores it: a window that flushes more pending paint
// rectangles than n paints their bounding rectangle once.
RUV_API void ruv_set_maxdeferredpaintrects(object *ignored, long n);
// Shows boxes (box objects or box ids) to the user: one tinge over their span, or,
// without the tinge, their span scrolled into view (the two options: scroll,
// animate). A box that highlights itself ("tingeaction") is left out. Answers the
// tinge only when it is kept, else null.
RUV_API void *patcherview_showboxes(object *view, long count, atom *boxes, atom *actions, long first,
                                    long second, long tinge, long keep);

// The zoom steps the zoom menu offers, in percent (the object is not read).
RUV_API void patcherview_get_zoomtable(object *x, long *count, long **table);
// Over a toolbar icon of the size: a round badge in the named interface colour, and a
// progress bar of the percentage (cyan on sky blue without a colour name). The first
// two arguments are not used.
RUV_API void patcherview_drawbadge(void *a, void *b, struct _jgraphics *g, long width, long height,
                                   symbol *colorname);
// The sidebar drawer of a view's window. The editor gives every view its drawer
// controller through the maker; a tab function opens its tab on the controller.
typedef object *(*patcherview_drawermaker)(object *view);
typedef void (*patcherview_tabfn)(object *controller, void *userdata);
RUV_API void patcherview_setdrawercontrollermaker(patcherview_drawermaker maker);
// The lessons layer's maker of the lesson browser of a window: the patcher view of the
// browser that the view's "lessonbrowser" shows in its drawer.
RUV_API void patcherview_setlessonbrowsermaker(patcherview_drawermaker maker);
// Opens the drawer on the named tab, or closes it when that tab shows (unless keepopen).
RUV_API void patcherview_togglesidebar(object *view, patcherview_tabfn tab, void *userdata, symbol *name,
                                       long keepopen);
RUV_API void patcherview_closepatcherdrawer(object *view);
// The frame's toolbar for a position bit (1 left, 2 top, 4 right, 8 bottom), or null;
// letting an unpinned one hide again; recording in the patcher which are unpinned.
RUV_API void *patcherview_getpatchertoolbarcomponent(object *view, long bit);
RUV_API void patcherview_unlockunpinnedtoolbar(object *view, long bit);
RUV_API void patcherview_update_jpatcher_toolbars_unpinned_last_save_attr(object *view);
RUV_API void patcherview_drawprogress(void *a, void *b, struct _jgraphics *g, long width, long height,
                                      double percent, symbol *colorname);
// Stores whether the view may show each scroll bar (0 or 1) and shows them so.
RUV_API void patcherview_setenablescrollbars(object *view, long horizontal, long vertical);

// Makes a new object box at the canvas point (the centre of what is visible for
// (0, 0)) and opens it for typing; the box or null.
RUV_API object *patcherview_newobjectbox(object *view, double x, double y);
// Ends any edit, makes an object box at the point and opens it for typing, with the
// first atom's symbol as its text when hastext is set; the box or null.
RUV_API object *patcherview_inserttextobj_autocomplete(object *view, long hastext, atom *text,
                                                       long autocomplete, double x, double y);
// Makes the box of the box dictionary through the patcher's controller, opened for
// typing; the dictionary stays the caller's.
RUV_API void patcherview_doinsert(object *view, dictionary *d);

// A new image surface (the caller's) of the view's patcher at dpi / 72 times its size,
// in whole steps (dpi below 1: the preference "export_dpi"; below 144: size 1). The
// area is r; with no positive size, the span of the boxes given (all shown), else of
// the boxes selected in the view (only those shown when selectedonly is set), else
// the whole canvas. nofade draws faded boxes as they are without their fade. Null
// without a canvas or for an image too large to make (a console error).
RUV_API struct _jsurface *patcherview_getexportimagesurface_ex(object *view, long dpi, long count,
                                                               atom *boxes, long selectedonly, long nofade,
                                                               rect r);
// Writes the view's patcher (the selection's span when boxes are selected and r has no
// positive size) as a PNG file recording dpi (below 1: the preference). Without a file
// name the save panel proposes "<patcher name>.png" in the patcher's folder. An empty
// patcher, a name that is too long, a folder that does not exist and a failed write
// each give a console line and no file.
RUV_API void patcherview_doexportimage(object *view, symbol *filename, long dpi, rect r);

RUV_END_C
