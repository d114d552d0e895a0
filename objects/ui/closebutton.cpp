// The "closebutton" box: it puts a close button (made by the canvas) in each patcher
// view showing it and tells its attached objects "mousedown" when one is clicked.
#include <algorithm>
#include <mutex>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/faces.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

// ---- the box ---------------------------------------------------------------------------

namespace {

using ruv::internals::as_method;

// Pairs a view with the button placed in it, so that the entry can be found again when that view
// goes.
struct ViewButton {
    object *view;
    void *button;  // the view's component
};

// The list is held by pointer: closebutton_new makes it and closebutton_free deletes it.
struct t_closebutton {
    jbox b;
    std::vector<ViewButton> *buttons;  // one per view; the views own them
};

ruvclass *g_class = nullptr;

// Makes one button for the view and offers it to the view. Without a view or a function to make
// buttons, the box simply shows none there.
void closebutton_newpatcherview(t_closebutton *x, object *view)
{
    const UiFaces &faces = ui_faces();
    if (!view || !faces.closebutton_new) return;
    void *button = faces.closebutton_new(&x->b.ob);
    if (!object_method(view, gensym("setcontainedcomponent"), x, button)) {
        // The view did not take the button, so it is still ours to free.
        faces.closebutton_free(button);
        return;
    }
    // The view owns the button from here on; this entry is just a record of it.
    x->buttons->push_back({view, button});
}

// The view deletes the button with the box's component there: the box forgets it.
void closebutton_freepatcherview(t_closebutton *x, object *view)
{
    auto &v = *x->buttons;
    v.erase(std::remove_if(v.begin(), v.end(), [view](const ViewButton &e) { return e.view == view; }),
            v.end());
}

// Showing or hiding a view leaves its button in place, so both messages come here.
void closebutton_nothing(t_closebutton *, object *) {}

// Passes the click on to whoever is attached to the box.
void closebutton_click(t_closebutton *x)
{
    object_notify(x, gensym("mousedown"), nullptr);
}

void *closebutton_new(symbol *, long argc, atom *argv)
{
    // Checked before anything is allocated, so there is nothing to undo.
    if (!object_dictionaryarg(argc, argv)) return nullptr;
    auto *x = static_cast<t_closebutton *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->buttons = new std::vector<ViewButton>();
    if (jbox_new(&x->b, 67, argc, argv) != RUV_ERR_NONE) {
        // Deleted and cleared before the object is freed, so that closebutton_free, the class's
        // free function, cannot delete it twice.
        delete x->buttons;
        x->buttons = nullptr;
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    attr_dictionary_process(x, object_dictionaryarg(argc, argv));
    jbox_ready(&x->b);
    return x;
}

// The list outlives jbox_free, so a view going away during that call could still be looked up. The
// buttons are not freed here because the views own them.
void closebutton_free(t_closebutton *x)
{
    jbox_free(&x->b);
    delete x->buttons;
    x->buttons = nullptr;
}

void make_class()
{
    ruvclass *c = class_new("closebutton", as_method(closebutton_new), as_method(closebutton_free),
                            sizeof(t_closebutton), nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(closebutton_newpatcherview), "newpatcherview", atomtype_cant, 0);
    class_addmethod(c, as_method(closebutton_freepatcherview), "freepatcherview", atomtype_cant, 0);
    class_addmethod(c, as_method(closebutton_nothing), "patcherview_vis", atomtype_cant, 0);
    class_addmethod(c, as_method(closebutton_nothing), "patcherview_invis", atomtype_cant, 0);
    class_addmethod(c, as_method(closebutton_click), "click", atomtype_cant, 0);
    // A new box is 13 by 13 unless its dictionary says otherwise.
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0 0 13 13");
    class_register(gensym("box"), c);
    g_class = c;
}

}  // namespace

void closebutton_initclass(void)
{
    DeferredMaker making(closebutton_initclass);
    if (making.first()) make_class();
}
