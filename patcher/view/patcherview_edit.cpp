// The view's messages for editing a box's text ("begineditbox", "endeditbox",
// "insertboxtext" and the selection and caret of the edit) and the insertion of a
// new object box at a canvas point, made through the editing controller and opened
// for typing at once.
#include <cmath>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Handles a box's text edit by passing each message on to the view's canvas; once the view is
// being freed the canvas is answered as null and the message is dropped. A new box goes another
// way: its description becomes a dictionary, the editing controller creates the box from it, and
// the patcher's list of new objects tells which box came out, so that the canvas can start an edit
// in it. The controller's settings for this are made just before the creation and undone after it,
// so that they do not reach boxes made later by other means.
PatcherComponent *canvas_of(patcherview *x)
{
    return x && !x->freeing ? x->canvas : nullptr;
}

jpatchercontroller *controller_of(patcherview *x)
{
    if (!x || !x->patcher) return nullptr;
    return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(x->patcher));
}

// (box): the box as an object or by its id.
void view_begineditbox(patcherview *x, symbol *, long argc, atom *argv)
{
    PatcherComponent *canvas = canvas_of(x);
    if (!canvas) return;
    object *box =
        argc > 0 && argv ? jpatcher_boxfromatom(reinterpret_cast<jpatcher *>(x->patcher), argv) : nullptr;
    if (!box) {
        object_error(reinterpret_cast<object *>(x), "begineditbox: needs a box of this patcher");
        return;
    }
    canvas->beginEditBox(box, nullptr);
}

// Any arguments are ignored, so that a plain call works as well: the edited box
// afterwards, or null.
void *view_endeditbox(patcherview *x, symbol *, long, atom *)
{
    PatcherComponent *canvas = canvas_of(x);
    if (!canvas) return nullptr;
    BoxComponent *after = canvas->endEditBox();
    return after ? after->getBox() : nullptr;
}

void view_seteditboxhighlightedregion(patcherview *x, symbol *, long argc, atom *argv)
{
    PatcherComponent *canvas = canvas_of(x);
    if (!canvas) return;
    if (argc < 2 || !argv) {
        object_error(reinterpret_cast<object *>(x), "seteditboxhighlightedregion: needs a start and an end");
        return;
    }
    canvas->setEditBoxHighlightedRegion(static_cast<int>(atom_getlong(argv)),
                                        static_cast<int>(atom_getlong(argv + 1)));
}

void view_seteditboxcaretposition(patcherview *x, symbol *, long argc, atom *argv)
{
    PatcherComponent *canvas = canvas_of(x);
    if (!canvas) return;
    if (argc < 1 || !argv) {
        object_error(reinterpret_cast<object *>(x), "seteditboxcaretposition: needs a position");
        return;
    }
    canvas->setEditBoxCaretPosition(static_cast<int>(atom_getlong(argv)));
}

// (box object, UTF-8 text).
void view_insertboxtext(patcherview *x, object *box, const char *text)
{
    // The box comes as a bare pointer, so it is checked for still being a box before the edit
    // starts. A null text becomes an empty string, whereas "begineditbox" passes the canvas null.
    PatcherComponent *canvas = canvas_of(x);
    if (!canvas || !box || !jbox_valid(box)) return;
    canvas->beginEditBox(box, text ? text : "");
}

}  // namespace

void patcherview_doinsert(object *view, dictionary *d)
{
    patcherview *x = patcherview_cast(view);
    jpatchercontroller *c = controller_of(x);
    if (!x || !c || !d) return;
    long flags = JPC_NEW_RECENT | JPC_NEW_KEEPONSCREEN | JPC_NEW_SELECT | JPC_NEW_FIXWIDTH | JPC_NEW_FRONT;
    // Shift is read from the keyboard at this moment, and asks for automatic connection only with
    // the "patchingmechanics" preference on and outside presentation.
    if (preferences_getlong(gensym("patchingmechanics")) && !x->presentation &&
        juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown())
        flags |= JPC_NEW_AUTOCONNECT;
    dictionary *entry = dictionary_new();
    if (!entry) return;
    dictionary_appenddictionary(entry, gensym("box"), reinterpret_cast<object *>(d));
    atom a;
    atom_setobj(&a, entry);
    // Both settings stay on the controller beyond this one call, so they are undone right after
    // the boxes are made; otherwise the next box made would open for editing as well.
    jpatchercontroller_setautoeditnextbox(c, 1);
    jpatchercontroller_setpatcherview(c, view);
    jpatchercontroller_newobjects(c, flags, 1, &a);
    jpatchercontroller_setpatcherview(c, nullptr);
    jpatchercontroller_setautoeditnextbox(c, 0);
    // The caller keeps its dictionary.
    dictionary_chuckentry(entry, gensym("box"));
    object_free(entry);
}

object *patcherview_inserttextobj_autocomplete(object *view, long hastext, atom *text, long autocomplete,
                                               double x, double y)
{
    patcherview *v = patcherview_cast(view);
    PatcherComponent *canvas = canvas_of(v);
    jpatchercontroller *c = controller_of(v);
    if (!canvas || !c) return nullptr;
    // Checked before the running edit is ended, so that a bad point changes nothing.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        object_error(view, "newobjectbox: needs a finite point");
        return nullptr;
    }
    // Ending the running edit can take the canvas away, so a safe pointer, which turns null when
    // the component is deleted, is asked before going on and again before the new edit begins.
    juce::Component::SafePointer<PatcherComponent> alive(canvas);
    canvas->endEditBox();
    if (!alive) return nullptr;
    symbol *initial = hastext && text && atom_gettype(text) == atomtype_sym ? atom_getsym(text) : gensym("");
    dictionary *d = dictionary_sprintf("@patching_position %.2f %.2f @ruvclass newobj @orderfront 1", x, y);
    if (!d) return nullptr;
    auto *p = reinterpret_cast<jpatcher *>(v->patcher);
    // Set before the insertion so that the new box is still listed when jpatcher_getnewobjects
    // asks; the setting and the log are both ended below, also when no box was made.
    jpatchercontroller_setkeepnewobjects(c, 1);
    patcherview_doinsert(view, d);
    object_free(d);
    object *first = nullptr;
    long n = 0;
    object **made = nullptr;
    if (jpatcher_getnewobjects(p, &n, &made) == RUV_ERR_NONE && made) {
        if (n > 0 && jbox_valid(made[0])) first = made[0];
        sysmem_freeptr(made);
    }
    if (first && alive) {
        alive->beginEditBox(first, initial->name[0] ? initial->name : nullptr);
        // Name completion has no list to show yet.
        (void)autocomplete;
    }
    jpatchercontroller_setkeepnewobjects(c, 0);
    jpatcher_endlognewobjects(p);
    return first;
}

object *patcherview_newobjectbox(object *view, double x, double y)
{
    patcherview *v = patcherview_cast(view);
    if (!v) return nullptr;
    // Exactly (0, 0) stands for no point given and puts the box at the middle of the visible
    // canvas: a visible rect at 200, 100 of 600 by 400 gives 500, 300.
    if (x == 0 && y == 0) {
        double r[4] = {0, 0, 0, 0};
        patcherview_get_visiblecanvasrect_imp(v, r);
        x = r[0] + r[2] / 2;
        y = r[1] + r[3] / 2;
    }
    return patcherview_inserttextobj_autocomplete(view, 0, nullptr, 0, x, y);
}

void patcherview_register_edit_methods(ruvclass *c)
{
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    class_addmethod(c, M(view_begineditbox), "begineditbox", atomtype_gimme, 0);
    class_addmethod(c, M(view_endeditbox), "endeditbox", atomtype_gimme, 0);
    class_addmethod(c, M(view_seteditboxhighlightedregion), "seteditboxhighlightedregion", atomtype_gimme, 0);
    class_addmethod(c, M(view_seteditboxcaretposition), "seteditboxcaretposition", atomtype_gimme, 0);
    // Takes a box pointer and a C string instead of atoms, so it is registered as atomtype_cant,
    // which keeps it out of reach of messages sent from a patcher.
    class_addmethod(c, M(view_insertboxtext), "insertboxtext", atomtype_cant, 0);
}
