// The "results" box: a list view with no rows of its own. Every row's text, colours,
// preview, drag, menu and click reaction is asked of the controller bound to the
// box's "controllername", by selectors made of the box's "prefix", an underscore and a
// fixed name; the list component asks them.
#include <cstring>
#include <mutex>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/uiboxes.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// Passes a patcher's messages on to the list component that shows the rows. A view asking for a
// component makes results_newpatcherview build the list and fill watch; refresh, repaintrow, popup
// and the selected attribute then find it through component() and call it by the ui_box_faces()
// table, leaving it out when it is gone. The controller is looked up once, in results_new, after
// the attributes are read. make_class must have set g_class before a box can be made.
symbol *S(const char *s)
{
    return gensym(s);
}

struct t_results {
    jbox b;
    void *watch;  // on the component of the view that showed the box last
    // Taken from controllername once, in results_new. That attribute has no setter of its own, so
    // a later change of the name leaves this pointer as it is.
    object *controller;
    symbol *controllername;
    symbol *prefix;
    symbol *kind;
    // Only lends the attribute an offset: selected_get and selected_set ask the list and never
    // touch this field.
    long selected;
    char multiselect;
};

ruvclass *g_class = nullptr;

// May give none, as before a view has shown the box, so callers ask anew each time and test the
// result.
void *component(t_results *x)
{
    return ui_box_component(x->watch);
}

void results_newpatcherview(t_results *x, object *view)
{
    const UiBoxFaces &faces = ui_box_faces();
    if (!view || !faces.results_new) return;
    ui_box_hand_over(&x->b.ob, view, faces.results_new(&x->b.ob, x->controller), &x->watch);
}

void results_nothing(t_results *, object *) {}

// The list goes first, so clients reacting to the notification meet refreshed rows; they are told
// even when there is no list.
void results_refresh(t_results *x)
{
    if (void *c = component(x)) ui_box_faces().results_refresh(c);
    object_notify(x, S("results_refreshed"), nullptr);
}

void results_repaintrow(t_results *x, atom_long row)
{
    if (void *c = component(x)) ui_box_faces().results_repaintrow(c, static_cast<long>(row));
}

// The controller gets the row by value in a pointer-sized argument and the row's screen rectangle
// as four doubles. Those live on this stack frame, so they must be copied if wanted after the
// call. When the list gives no rectangle, nothing is sent.
void results_popup(t_results *x, symbol *selector, long row)
{
    void *c = component(x);
    double r[4] = {0, 0, 0, 0};
    if (!c || !selector || !x->controller) return;
    if (!ui_box_faces().results_rowscreenrect(c, static_cast<long>(row), r)) return;
    object_method(x->controller, selector, reinterpret_cast<void *>(static_cast<intptr_t>(row)), r);
}

ruv_err selected_get(t_results *x, object *, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_GENERIC;
    void *c = component(x);
    if (!c) {
        *ac = 0;
        return RUV_ERR_NONE;
    }
    // The call without a buffer only counts; the second one fills rows. With rows 2 and 5
    // selected, n is 2 and the atoms become 2 and 5.
    const long n = ui_box_faces().results_getselected(c, nullptr, 0);
    std::vector<long> rows(static_cast<size_t>(n > 0 ? n : 0));
    ui_box_faces().results_getselected(c, rows.data(), n);
    if (n <= 0) {
        *ac = 0;
        return RUV_ERR_NONE;
    }
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(n, ac, av, &alloc)) return e;
    for (long i = 0; i < n && i < *ac; ++i) atom_setlong(*av + i, rows[static_cast<size_t>(i)]);
    return RUV_ERR_NONE;
}

// Without a list the selection is dropped, not kept for later, and the call still reports success.
ruv_err selected_set(t_results *x, object *, long ac, atom *av)
{
    void *c = component(x);
    if (!c) return RUV_ERR_NONE;
    std::vector<long> rows;
    for (long i = 0; av && i < ac; ++i) rows.push_back(static_cast<long>(atom_getlong(av + i)));
    ui_box_faces().results_setselected(c, rows.data(), static_cast<long>(rows.size()));
    return RUV_ERR_NONE;
}

void *results_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_results *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 67, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // Set before the dictionary is read, so that a saved prefix replaces it. It must match the
    // default declared in make_class.
    x->prefix = S("results");
    attr_dictionary_process(x, d);
    // The object must already be bound to the name here; one bound later is not picked up.
    if (x->controllername && *x->controllername->name)
        x->controller = static_cast<object *>(x->controllername->thing);
    jbox_ready(&x->b);
    return x;
}

void results_free(t_results *x)
{
    ui_box_forget(&x->watch);
    jbox_free(&x->b);
}

void make_class()
{
    ruvclass *c = class_new("results", as_method(results_new), as_method(results_free), sizeof(t_results),
                            nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x40000);
    class_addmethod(c, as_method(results_nothing), "patcherview_vis", atomtype_cant, 0);
    class_addmethod(c, as_method(results_nothing), "patcherview_invis", atomtype_cant, 0);
    class_addmethod(c, as_method(results_newpatcherview), "newpatcherview", atomtype_cant, 0);
    class_addmethod(c, as_method(results_nothing), "freepatcherview", atomtype_cant, 0);
    class_addmethod(c, as_method(results_refresh), "refresh", 0);
    class_addmethod(c, as_method(results_repaintrow), "repaintrow", atomtype_long, 0);
    class_addmethod(c, as_method(results_popup), "popup", atomtype_cant, 0);
    symbol *sym = S("symbol");
    class_attr_addattr_parse(c, "patching_rect", "default", S("float64"), 0, "0 0 100 100");
    class_addattr(c, attr_offset_new("prefix", sym, 0, nullptr, nullptr, offsetof(t_results, prefix)));
    class_attr_addattr_parse(c, "prefix", "default", sym, 0, "results");
    class_addattr(c, attr_offset_new("kind", sym, 0, nullptr, nullptr, offsetof(t_results, kind)));
    class_addattr(
        c, attr_offset_new("controllername", sym, 0, nullptr, nullptr, offsetof(t_results, controllername)));
    class_addattr(c, attr_offset_new("selected", S("long"), 0, as_method(selected_get),
                                     as_method(selected_set), offsetof(t_results, selected)));
    class_addattr(
        c, attr_offset_new("multiselect", S("char"), 0, nullptr, nullptr, offsetof(t_results, multiselect)));
    class_register(S("box"), c);
    g_class = c;
}

}  // namespace

void results_initclass(void)
{
    DeferredMaker making(results_initclass);
    if (making.first()) make_class();
}
