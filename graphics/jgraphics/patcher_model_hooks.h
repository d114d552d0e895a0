// What the drawing layer asks of the patcher model above it, which it may not call:
// the records of patchers, boxes and views that box styles, cursors, pop-up menus and
// the colour panel reach, a box drawn again or refitted to a new font, what the
// document being read says of its styles, and colouring the objects of a view as one
// edit. The model fills in the entries as the library loads; until then each answers
// none, draws nothing and changes nothing.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

struct _jbox;

struct PatcherModelHooks {
    object *(*box_patcher)(object *box);
    object *(*parent_patcher)(object *patcher);
    object *(*first_box)(object *patcher);
    object *(*next_box)(object *box);
    object *(*first_view)(object *patcher);
    object *(*next_view)(object *view);
    ruv_err (*box_rect_for_view)(object *box, object *view, rect *r);
    void (*box_redraw)(struct _jbox *b);
    // A box keeps its shape through a change of its font: asked before and after it.
    void (*box_prepareforfontchanges)(struct _jbox *b);
    void (*box_updatesizeafterfontchanges)(struct _jbox *b);
    // Every box of the patcher and every cord is drawn again (its style changed).
    void (*patcher_restyled)(object *patcher);
    // Whether the document being read has the modern interface: 1 when none is read,
    // 0 when it does not say.
    long (*dictionary_modernui)();
    // Whether the box's attribute holds its default value, so saving leaves it out.
    long (*box_isdefaultattribute)(object *box, symbol *name);
    // Sets each object's attribute of the given name to the value, as one undoable
    // "colorchange" of the patcher the view shows.
    void (*view_setattributes)(object *view, long count, atom *objects, symbol **names, long argc,
                               atom *argv);
};

// The one table, filled in by the patcher model.
RUV_API PatcherModelHooks &patcher_model_hooks();
