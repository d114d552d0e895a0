// The chooser's record and what its files share: the box and its item list
// (chooser.cpp), the row painting and drag records (chooser_rows.cpp), the filling
// sources (chooser_sources.cpp) and the preview through a player (chooser_preview.cpp).
#pragma once

#include "editor/tableview/jdataview.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/linklist.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"

constexpr long kChooserMaxTypes = 64;

// The chooser's files register plain functions as methods and compare with names.
template <typename F>
method chooser_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

inline symbol *chooser_sym(const char *s)
{
    return gensym(s);
}

struct t_chooser {
    jbox b;
    jrgba bgcolor, stripecolor, textcolor, selectioncolor;
    char useselectioncolor;
    void *dumpout, *previewout, *indexout, *indexdblout, *itemout, *itemdblout;
    jdataview *dv;
    linklist *items;  // of string objects, in display order; guarded by lock
    long margin;
    long textmargin;  // the margin in use
    long headerheight;
    symbol *headerlabel;
    char enabledrag;
    long current;
    char selecting;  // set while the box itself selects a row in the data view
    char hasfocus;
    char measurepending;
    // Sources and filters.
    char autopopulate, showdotfiles, factorycontent;
    symbol *prefix;
    long prefix_mode;
    symbol *collection;
    short prefixpath;
    long depth;
    long types[kChooserMaxTypes];
    long typecount;
    symbol *filekind, *filtertext;
    // Preview.
    char preview, playing, playerkind;
    double progress;
    long playingrow;
    object *player;
    ruv_clock *pollclock;
    qelem *pollqelem;
    symbol *loadmsg;
    double rowheight;
    char multiselect;
    systhread_mutex lock;
    // Set while a refresh of the views is queued, so that many edits share one.
    char refreshqueued;
};

enum { CHOOSER_PREFIX_CONCATENATE = 0, CHOOSER_PREFIX_PREPEND = 1, CHOOSER_PREFIX_IGNORE = 2 };

// chooser.cpp
void chooser_additem(t_chooser *x, long argc, atom *argv);
void chooser_appendtext(t_chooser *x, const char *text);
void chooser_clearitems(t_chooser *x);
long chooser_itemcount(t_chooser *x);
// The item's text under the lock, copied; false without such an item.
bool chooser_itemtext(t_chooser *x, long index, char *out, long size);
void chooser_redrawcolumn(t_chooser *x);
void chooser_deferredredraw(t_chooser *x);
void chooser_setmargin(t_chooser *x, double lineheight);
double chooser_fontlineheight(t_chooser *x);
// The name a drag or a multiple selection gives an item (a full path inside the prefix
// folder but for outputs in the modes that keep the item text).
symbol *chooser_getitem(t_chooser *x, const char *text, bool output);

// chooser_rows.cpp
void chooser_paintitem(t_chooser *x, object *view, symbol *colname, void *rowid, int selected, int rowindex,
                       double width, double height);
void *chooser_getrowobject(t_chooser *x, void *rowid);
void chooserdrag_initclass();

// chooser_sources.cpp
void chooser_addsourceattrs(ruvclass *c);
void chooser_refill(t_chooser *x);  // only when autopopulate is on
void chooser_dopopulate(t_chooser *x);

// chooser_preview.cpp
void chooser_addpreviewmethods(ruvclass *c);
void chooser_previewinit(t_chooser *x);
void chooser_previewfree(t_chooser *x);
void chooser_unlink(t_chooser *x);
void chooser_previewnotify(t_chooser *x, symbol *msg, void *sender);
void chooser_drawpreview(t_chooser *x, t_jgraphics *g, const jrgba *color, bool playingrow, double x0,
                         double h);
