// The patcher view's answers to the model below it: its state read straight from its
// record, the redraw passes whose areas the canvas gathers, objects added to its
// selection, and freeing every view at shutdown.
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "patcher/view/repaint_batch.h"
#include "ruv/attr.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"

namespace {

[[maybe_unused]] const bool g_installed = [] {
    PatcherHooks &hooks = patcher_hooks();
    hooks.view_presentation = [](object *view) {
        const patcherview *v = patcherview_cast(view);
        return v ? int(v->presentation) : -1;
    };
    hooks.view_locked = [](object *view) {
        const patcherview *v = patcherview_cast(view);
        return v ? int(v->locked) : -1;
    };
    hooks.view_zoom = [](object *view, double *zoom) {
        const patcherview *v = patcherview_cast(view);
        if (v) *zoom = patcherview_zoom(v);
        return v != nullptr;
    };
    hooks.view_jgraphics = [](object *view, struct _jgraphics **g) {
        const patcherview *v = patcherview_cast(view);
        if (v) *g = v->jgraphics;
        return v != nullptr;
    };
    hooks.redraw_pass = [](bool begin) { begin ? repaint_batch_begin() : repaint_batch_end(); };
    hooks.view_freeall = patcherview_freeall;
    hooks.view_showboxes = patcherview_showboxes;
    hooks.view_addtoselection = [](object *view, symbol *attribute, long count, atom *objects) {
        patcherview *v = patcherview_cast(view);
        if (!v || !v->canvas) return false;
        // An owner that answers for the attribute reads its own list.
        if (v->owner && !object_isnogood(v->owner) && object_attr_get(v->owner, attribute)) return false;
        if (attribute == gensym("selectedboxes")) {
            v->canvas->addBoxesToSelection(count, objects);
            return true;
        }
        if (attribute == gensym("selectedlines")) {
            // A presentation view takes no cords into its selection.
            if (!v->canvas->getPresentation()) v->canvas->addLinesToSelection(count, objects);
            return true;
        }
        return false;
    };
    return true;
}();

}  // namespace
