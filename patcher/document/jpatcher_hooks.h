// What the patcher model asks of the layers above it, which it may not include: the
// built-in text field, the canvas's patcher views, the editor (its text windows and
// its watchpoints), the browser's snippet code and the application (its windows).
// Each of them fills in its entries as the library loads, before anything runs; an
// entry left empty makes the model take its general path (a view's attributes instead
// of its record) or do nothing.
#pragma once

#include "ruv/atom.h"
#include "ruv/core.h"
#include "ruv/jpatcheranimator.h"

struct _jgraphics;
struct _binbuf;

struct PatcherHooks {
    // Starts the patcher layer and those above it, for a patcher asked for before the
    // library's start-up did (jpatcher_api_init).
    void (*start_layers)();
    // A patcher view's state straight from its record, since every box asks for it on
    // every paint: -1 (or false) when the object is not a patcher view.
    int (*view_presentation)(object *view);
    int (*view_locked)(object *view);
    bool (*view_zoom)(object *view, double *zoom);
    bool (*view_jgraphics)(object *view, struct _jgraphics **g);
    // A redraw pass of a patcher's boxes begins (true) or ends (false): the canvas
    // gathers what the pass invalidates and hands it on to the window at its end.
    void (*redraw_pass)(bool begin);
    // Frees every patcher view (shutdown, while the toolkit can still close windows).
    void (*view_freeall)();
    // A text field's margins (left, top, right, bottom); false, and nothing written,
    // when the object is not a text field.
    bool (*textfield_textmargins)(object *field, double margins[4]);
    // Fits the box of a text field to its text (textfield_sizeboxtofittext).
    void (*textfield_sizeboxtofittext)(object *field, symbol *rectname, double minwidth, double maxwidth);
    // A "pvar" of the patcher hears that a box took (or gave up) the name it stands in
    // for.
    void (*pvar_connectsym)(object *pvar, symbol *name);
    void (*pvar_disconnectsym)(object *pvar, symbol *name);
    // The name of the next untitled patcher.
    symbol *(*next_untitled)();
    // Whether windows can be shown.
    bool (*has_display)();
    // Shows boxes in a patcher view, tinged (patcherview_showboxes).
    void *(*view_showboxes)(object *view, long count, atom *boxes, atom *actions, long first, long second,
                            long tinge, long keep);
    // The patcher's parameter hub, made first when create is set (and the parameter
    // system can make one).
    object *(*parameter_hub)(object *patcher, long create);
    // The parameter object of that long name in the patcher's tree, or null.
    object *(*parameter_find)(object *patcher, symbol *longname);
    // The parameter mappings of a top-level patcher: the controller's mapping edits
    // apply through the first three (0, or -1 refused), saving writes the mappings into
    // the patcher's dictionary and restoring reads them back (requirebox: only
    // parameters that have a box here).
    long (*mapping_create)(object *patcher, dictionary *full);
    long (*mapping_delete)(object *patcher, dictionary *full);
    long (*mapping_update)(object *patcher, dictionary *from, dictionary *to);
    void (*mapping_write)(object *patcher, dictionary *d);
    void (*mapping_read)(object *patcher, dictionary *d, long requirebox);
    // The snapshot list of a top-level patcher: set up as the patcher is made (with its
    // dictionary, or null), written with it, restored once after loading (non-zero when
    // a snapshot was restored, and the boxes were told so), told that the patcher was
    // saved under its name, and told that the patcher goes.
    void (*snapshots_setup)(object *patcher, dictionary *d);
    void (*snapshots_save)(object *patcher, dictionary *d);
    long (*snapshots_initial_restore)(object *patcher);
    void (*snapshots_saved)(object *patcher);
    void (*snapshots_free)(object *patcher);
    // Shows the window of the files packed with the patcher that conflict with files
    // on disk (the editor's).
    void (*resolveconflicts_show)(object *patcher);
    // The snippet code of the browser: whether the patcher takes a dragged snippet file
    // (1) or "snippet:" link (1, the link copied out), the drop of either at the drag's
    // place in the view, and saving a view's selection as a named snippet (0 and the
    // new row's id, else -1).
    long (*snippet_wantsdrag)(object *patcher, object *drag);
    long (*snippet_wantsurl)(object *patcher, object *drag, long index, char *link);
    void (*snippet_drop)(object *patcher, object *drag, long index, object *view);
    void (*snippet_dropurl)(object *patcher, object *drag, long index, object *view);
    long (*snippet_save)(object *view, const char *name, long flags, long *snippetid);
    // A new text window with no owner (the editor's), or null.
    object *(*textwindow_new)();
    // A cord's watchpoint (the editor's): made on the connection (wiretap_new), taken
    // off it before the cord frees it, and given new flags.
    object *(*wiretap_new)(outlet *o, object *src, object *dst, void *receiver, object *patcher, object *cord,
                           long id, long flags);
    void (*wiretap_remove)(object *wiretap);
    void (*wiretap_setflags)(object *wiretap, long flags);
    // Projects (the projects layer's): the open project of that document ("%s.ruvproj"
    // in that folder) or a new one, null when it cannot be loaded; and the project of a
    // device patcher made from the dictionary its document holds under "project".
    object *(*project_load)(const char *filename, short path);
    object *(*project_frompatcherdictionary)(object *patcher, dictionary *d);
    // The browser's prototype store: a class's prototype of that name (non-null when
    // there is one), and the prototype as a new dictionary (a null class: any class)
    // or as a new binbuf of message text; 0 when read.
    void *(*prototype_getnamed)(symbol *classname, symbol *name);
    long (*prototype_getdictionary)(symbol *classname, symbol *name, dictionary **d);
    long (*prototype_getbinbuf)(symbol *classname, symbol *name, struct _binbuf **b);
    // The browser's patcher templates: a new patcher read from the namespace's default
    // template or from a template file (null when there is none), and copying a named
    // template's patcher settings onto a patcher.
    object *(*templates_loaddefault)(symbol *classnamespace);
    object *(*templates_load)(const char *filename, short path);
    void (*templates_applyattributes)(object *patcher, const char *name);
    // Adds the objects to a patcher view's selection of boxes ("selectedboxes") or
    // cords ("selectedlines") as setting the attribute to the selection with them
    // after it would, without telling its clients that the attribute was set; false,
    // and nothing done, when that takes the general path (not a patcher view, or one
    // whose owner answers for the attribute).
    bool (*view_addtoselection)(object *view, symbol *attribute, long count, atom *objects);
};

// The one table, filled in by the layers above.
RUV_API PatcherHooks &patcher_hooks();
