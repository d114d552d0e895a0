// The in-patcher browser: the "patcherbrowser" record that lays out one category
// owner's tabs, results and details in a patcher of its own, whose view slides out
// over the left edge of a patcher window's canvas, and the "browserdragger" drag
// source of its results. Main thread only.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

namespace juce {
class Component;
}

struct t_patcherbrowser {
    object ob;
    object *patcher;  // the browser's own patcher, holding its boxes
    object *view;     // the view of that patcher: the slide-out
    object *target;   // the patcher view the browser belongs to
    object *labelbox;
    object *resultsbox;  // a "results" list or a "photogrid"
    object *filtertabbox;
    object *searchfield;
    object *detailsbox;
    symbol *category;  // the owner's registration name, also its menu command
    symbol *searchtext;
    object *separator;
    symbol *classnamespace;
    object *listener;  // the file index's change listener
    object *gridlabel, *gridicon, *gridclick, *listlabel, *listicon, *listclick;
    dictionary *results;
    dictionary *extra;
    object *owner;
    dictionary *filtertabs;
    char ownstabs;  // the filter tabs were made for us (the owner does not keep them)
    long defaulttab;
    long savedselectioncount;
    atom *savedselection;
    long currentsubtab;
    long pendingsubtab;
    char shrunk;
    char viewcontrolshown;
    char popupopen;
    juce::Component *holder;  // clips the slide-out while it moves in
};

RUV_BEGIN_C

// Registers "patcherbrowser" ("box") and "browserdragger" ("nobox"), the table of
// browsers by target view, the binding symbol of the result views and the saved tabs,
// and the category commands of the patcher views. Later calls do nothing.
RUV_API void patcherbrowser_initclass(void);
// A browser with nothing set up yet.
RUV_API t_patcherbrowser *patcherbrowser_new(void);
// The browser shown for the patcher view, or null.
RUV_API t_patcherbrowser *patcherbrowser_visiblefortarget(object *view);
// Opens the category's browser for the view, closing any other browser first; when
// that category's browser is already open for the view it closes instead. 1 when a
// browser is open afterwards.
RUV_API long patcherbrowser_toggle(object *view, symbol *category);
// The category commands of the patcher views (the view class must exist).
RUV_API void patcherbrowser_addcommands(void);
// The width the browser slides out to.
#define PATCHERBROWSER_WIDTH 240

RUV_END_C

// What the opening needs of the browser's own operations.
void patcherbrowser_initfiltertabs(t_patcherbrowser *x);
void patcherbrowser_constructresults(t_patcherbrowser *x);
void patcherbrowser_layout(t_patcherbrowser *x);
void patcherbrowser_initquery(t_patcherbrowser *x);
void patcherbrowser_enter(t_patcherbrowser *x);
// The object of a box (the box itself for boxes that are their own object), and the
// system font's name ("Arial" without one): what both halves of the browser use.
object *patcherbrowser_inner(object *box);
symbol *patcherbrowser_font();
// The browser's view size (width, height), as laid out.
void patcherbrowser_viewsize(t_patcherbrowser *x, double *w, double *h);
// The slide-out's part: places the browser's view over the target's canvas, moving
// it in from the left; "enableclickscreen" and "shrink" reach the window through these.
void patcherbrowser_slideout(t_patcherbrowser *x);
void patcherbrowser_clickscreen(t_patcherbrowser *x, bool on);
void patcherbrowser_setwidth(t_patcherbrowser *x, int width);
void patcherbrowser_forgetslideout(t_patcherbrowser *x);
