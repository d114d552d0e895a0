// What the patcher model gives the layers below it, which may not call it: the
// records of patchers, boxes and views, redrawing and refitting boxes, the reading
// document's interface generation and saved defaults (for the box styles, cursors,
// pop-up menus and the colour panel of the drawing layer), and the boxes of a patcher
// (for the MIDI manager's port notices). Filled in as the library loads.
#include "graphics/jgraphics/patcher_model_hooks.h"
#include "media/midi/sysmidi_hooks.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/jbox.h"
#include "ruv/jbox_text.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

void patcher_restyled(object *patcher)
{
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) jpatcher_redraw_cb(b);
    jpatcher_updatelines(reinterpret_cast<jpatcher *>(patcher));
}

// The objects are marked as edited while they change, and the change is one
// transaction of the patcher's controller (set straight when it has none).
void view_setattributes(object *view, long count, atom *objects, symbol **names, long argc, atom *argv)
{
    auto *patcher = static_cast<object *>(patcherview_get_patcher(view));
    auto *controller =
        patcher ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher)) : nullptr;
    static symbol *const editactive = gensym("editactive");
    for (long i = 0; i < count; ++i) object_attr_setlong(atom_getobj(objects + i), editactive, 1);
    if (controller) jpatchercontroller_begintransaction_localized(controller, gensym("colorchange"));
    for (long i = 0; i < count; ++i) {
        if (controller)
            jpatchercontroller_setattr(controller, 1, objects + i, names[i], 0, argc, argv);
        else
            object_attr_setvalueof(static_cast<object *>(atom_getobj(objects + i)), names[i], argc, argv);
    }
    for (long i = 0; i < count; ++i) object_attr_setlong(atom_getobj(objects + i), editactive, 0);
    if (controller) jpatchercontroller_endtransaction(controller);
}

[[maybe_unused]] const bool g_services_installed = [] {
    PatcherModelHooks &drawing = patcher_model_hooks();
    drawing.box_patcher = jbox_get_patcher;
    drawing.parent_patcher = jpatcher_get_parentpatcher;
    drawing.first_box = jpatcher_get_firstobject;
    drawing.next_box = jbox_get_nextobject;
    drawing.first_view = jpatcher_get_firstview;
    drawing.next_view = patcherview_get_nextview;
    drawing.box_rect_for_view = jbox_get_rect_for_view;
    drawing.box_redraw = jbox_redraw;
    drawing.box_prepareforfontchanges = jbox_prepareforfontchanges;
    drawing.box_updatesizeafterfontchanges = jbox_updatesizeafterfontchanges;
    drawing.patcher_restyled = patcher_restyled;
    drawing.dictionary_modernui = jpatcher_dictionary_modernui;
    drawing.box_isdefaultattribute = jbox_isdefaultattribute;
    drawing.view_setattributes = view_setattributes;
    SysmidiHooks &midi = sysmidi_hooks();
    midi.first_box = jpatcher_get_firstobject;
    midi.next_box = jbox_get_nextobject;
    midi.box_object = jbox_get_object;
    midi.patcher_count = jpatcher_instancecount;
    return true;
}();

}  // namespace
