// The "projectview" box: the tree of a project window. The box knows nothing of projects:
// its model (the project) answers every question the tree asks, and the tree itself is a
// toolkit component the editor makes through the box faces' table. The box keeps the
// filter, the name and role of the last drag out of it, and the view it is shown in.
#include "objects/ui/projectview.h"

#include <cmath>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/uiboxes.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// The jbox must stay the first member, because object pointers are cast straight to this struct
// and back. The model and both views are borrowed: nothing here frees them, so each pointer has to
// be cleared or tested once its object goes.
struct t_projectview {
    jbox b;
    void *watch;  // on the component of the most recent view
    object *model;
    symbol *dragrole;
    symbol *name;
    object *view;  // the view the box is a client of while shown there
    symbol *filtertext;
    object *madefor;  // the view of the newest component
};

ruvclass *g_class = nullptr;
// One height for all boxes of the class, not a field of each: a "size" message to one box changes
// what projectview_rowheight answers for the others too.
double g_rowheight = 24.0;

symbol *S(const char *s)
{
    return gensym(s);
}

// Turns an outside pointer into a box, or null. The g_class test covers calls made before the
// class exists, and the class comparison keeps a box of another kind from being read through the
// wrong struct.
t_projectview *as_view(object *box)
{
    if (!box || !g_class || object_isnogood(box) || object_class(box) != g_class) return nullptr;
    return reinterpret_cast<t_projectview *>(box);
}

void *component(t_projectview *x)
{
    return ui_box_component(x->watch);
}

// Clears the pointer even when the view is already dead, so a second call does nothing. Both
// hiding and freeing the box rely on that.
void detach_view(t_projectview *x)
{
    if (x->view && !object_isnogood(x->view)) object_detach_byptr(x, x->view);
    x->view = nullptr;
}

// The box is a client of one view at a time. If A is shown and then B, A is detached first and B
// takes its place; a later "patcherview_invis" for A matches nothing and leaves B alone. The view
// is stored only when attaching succeeds, so detach_view never undoes an attachment that failed.
void pv_vis(t_projectview *x, object *view)
{
    if (!view || view == x->view) return;
    detach_view(x);
    if (object_attach_byptr_register(x, view, S("nobox")) == RUV_ERR_NONE) x->view = view;
}

void pv_invis(t_projectview *x, object *view)
{
    if (view && view == x->view) detach_view(x);
}

void pv_newpatcherview(t_projectview *x, object *view)
{
    const UiBoxFaces &faces = ui_box_faces();
    if (!view || !faces.projectview_new) return;
    // Set before the component is made, so projectview_view already answers with this view if it
    // is asked during the making.
    x->madefor = view;
    ui_box_hand_over(&x->b.ob, view, faces.projectview_new(&x->b.ob), &x->watch);
}

void pv_ignoreview(t_projectview *, object *) {}

void pv_refresh(t_projectview *x)
{
    void *c = component(x);
    if (!c) return;
    ui_box_faces().projectview_regenerate(c);
    jbox_redraw(&x->b);
}

// Stores the shared height first, since the relayout may read it back through
// projectview_rowheight. Only this box's component is laid out again here.
void pv_size(t_projectview *x, double height)
{
    g_rowheight = height;
    if (void *c = component(x)) ui_box_faces().projectview_relayout(c);
    jbox_redraw(&x->b);
}

void pv_getname(t_projectview *x, symbol **out)
{
    if (out) *out = x->name;
}

void pv_setname(t_projectview *x, symbol *name)
{
    x->name = name ? name : S("");
}

// With no component the outputs are left untouched, so a caller should give them starting values.
void pv_getselection(t_projectview *x, void **category, symbol **name)
{
    if (void *c = component(x)) ui_box_faces().projectview_getselection(c, category, name);
}

void pv_restoreselection(t_projectview *x, void *category, symbol *name)
{
    if (!category || !name || !*name->name) return;
    if (void *c = component(x)) ui_box_faces().projectview_restoreselection(c, category, name);
}

void pv_deselect(t_projectview *x)
{
    if (void *c = component(x)) ui_box_faces().projectview_deselect(c);
}

ruv_err pv_notify(t_projectview *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // A view that goes takes its client list with it: nothing is left to detach from.
    if (msg == S("free") && sender && sender == x->view) x->view = nullptr;
    // Tested apart from the line above because the two views can differ: the box may be shown in A
    // while its newest component was made for B.
    if (msg == S("free") && sender && sender == x->madefor) x->madefor = nullptr;
    return jbox_notify(&x->b, s, msg, sender, data);
}

// Anything but a symbol, including no arguments at all, clears the filter to the empty symbol.
// Symbols are unique per text, so comparing pointers is enough: setting "kick" twice rebuilds the
// tree only the first time.
ruv_err set_filtertext(t_projectview *x, void *, long ac, atom *av)
{
    symbol *text = ac > 0 && av && atom_gettype(av) == atomtype_sym ? atom_getsym(av) : S("");
    if (text == x->filtertext) return RUV_ERR_NONE;
    x->filtertext = text;
    pv_refresh(x);
    return RUV_ERR_NONE;
}

// Takes an object, or the integer 0 to clear the model. Any other value, such as 5, returns an
// error and leaves the current model in place. The tree is not refreshed here; that takes a
// separate "refresh".
ruv_err set_model(t_projectview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    if (atom_gettype(av) == atomtype_obj) {
        x->model = static_cast<object *>(atom_getobj(av));
        return RUV_ERR_NONE;
    }
    if (atom_gettype(av) == atomtype_long && atom_getlong(av) == 0) {
        x->model = nullptr;
        return RUV_ERR_NONE;
    }
    return RUV_ERR_GENERIC;
}

void *pv_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_projectview *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 67, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    x->model = nullptr;
    x->view = x->madefor = nullptr;
    // Must be null before the dictionary is processed: a saved filtertext runs its setter, which
    // refreshes through this pointer.
    x->watch = nullptr;
    attr_dictionary_process(x, d);
    x->name = x->dragrole = x->filtertext = S("");
    jbox_ready(&x->b);
    return x;
}

// Leaves the view and lets go of the component while the box is still whole; jbox_free comes last
// because it takes down the part both steps work on.
void pv_free(t_projectview *x)
{
    detach_view(x);
    ui_box_forget(&x->watch);
    jbox_free(&x->b);
}

void make_class()
{
    ruvclass *c = class_new("projectview", as_method(pv_new), as_method(pv_free), sizeof(t_projectview),
                            nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    // These take raw pointers, so they are typed "cant", which keeps them from being sent as
    // ordinary messages in a patcher.
    const std::pair<const char *, method> cant[] = {
        {"notify", as_method(pv_notify)},
        {"patcherview_vis", as_method(pv_vis)},
        {"patcherview_invis", as_method(pv_invis)},
        {"newpatcherview", as_method(pv_newpatcherview)},
        {"freepatcherview", as_method(pv_ignoreview)},
        {"getname", as_method(pv_getname)},
        {"setname", as_method(pv_setname)},
        {"getselection", as_method(pv_getselection)},
        {"restoreselection", as_method(pv_restoreselection)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addmethod(c, as_method(pv_size), "size", atomtype_float, 0);
    class_addmethod(c, as_method(pv_refresh), "refresh", 0);
    class_addmethod(c, as_method(pv_deselect), "deselect", 0);
    class_addattr(c, attr_offset_new("filtertext", S("symbol"), 0, nullptr, as_method(set_filtertext),
                                     offsetof(t_projectview, filtertext)));
    class_addattr(
        c, attr_offset_new("dragrole", S("symbol"), 0, nullptr, nullptr, offsetof(t_projectview, dragrole)));
    class_addattr(c, attr_offset_new("model", S("object"), 0, nullptr, as_method(set_model),
                                     offsetof(t_projectview, model)));
    class_attr_addattr_parse(c, "model", "invisible", S("long"), 0, "1");
    class_attr_addattr_parse(c, "patching_rect", "default", S("float64"), 0, "0. 0. 200. 200.");
    class_register(S("box"), c);
    // Set only once the class is complete and registered; until then as_view answers null for
    // every object.
    g_class = c;
}

}  // namespace

object *projectview_model(object *box)
{
    t_projectview *x = as_view(box);
    return x && x->model && !object_isnogood(x->model) ? x->model : nullptr;
}

symbol *projectview_filtertext(object *box)
{
    t_projectview *x = as_view(box);
    return x && x->filtertext ? x->filtertext : S("");
}

// Answers with the view of the newest component, which need not be the one the box is attached to.
object *projectview_view(object *box)
{
    t_projectview *x = as_view(box);
    return x ? x->madefor : nullptr;
}

double projectview_rowheight(void)
{
    return g_rowheight;
}

void projectview_setdrag(object *box, symbol *name, symbol *role)
{
    t_projectview *x = as_view(box);
    if (!x) return;
    x->dragrole = role ? role : S("");
    // The name goes through the "setname" message rather than into the field, so it takes the same
    // path as a name set from outside; "getname" then returns it. A null name or role becomes the
    // empty symbol.
    object_method(x, S("setname"), name ? name : S(""));
}

void projectview_initclass(void)
{
    DeferredMaker making(projectview_initclass);
    if (making.first()) make_class();
}
