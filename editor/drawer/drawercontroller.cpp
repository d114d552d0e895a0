// The drawer controller: the object behind a patcher window's sidebar. It makes the
// tool views the tabs show, asks its patcher view to show one in the drawer, and keeps
// which one is showing and the drawer's width (the view's own, else the application's).
#include "editor/drawer/drawercontroller.h"

#include <vector>

#include "editor/console/ruvwindowcontroller.h"
#include "editor/toolwindows/snapshotwindow.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inspectorcontroller.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/parameter_map.h"
#include "ruv/patcherview.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Turns a click on a sidebar tab into a tool view shown in the drawer of the owner patcher view.
// drawercontroller_clicked offers the click to the patcher's "getassoc" object first, then runs
// the branch whose translated title matches. A branch that needs a view makes it when the kept
// pointer is not live, and drawercontroller_openview then sends it to the owner. Attachments to
// the owner and the active view bring "free" notices, through which the controller drops its
// pointers and ends with its owner. The fallback width is shared by all controllers.
struct DrawerController {
    // Must stay first: the controller is passed about as an object pointer and cast back to this
    // struct.
    object ob;
    object *owner;
    object *console;
    object *activeview;
    // Translated title of the tab last chosen, set even when no view could be made for it.
    symbol *activeviewname;
    long drawerwidth;
    // The "snapshotwindow" object; controller_free takes it down through its patcher.
    object *snapshots;
    object *mappings;   // the side bar's view of the patcher's mappings window
    object *reference;  // the reference window following the owner view
    object *search;     // the search page's view; its owner is the page
};

// Null until drawercontroller_initclass has run; it is both the run-once guard there and the type
// test in cast.
ruvclass *g_class = nullptr;
// The width every drawer opens with unless its view has one of its own.
long g_width = 400;
// While this is null and no search view is kept, the Search tab has nothing to open.
drawercontroller_viewmaker g_searchmaker = nullptr;

symbol *S(const char *s)
{
    return gensym(s);
}

// Goes by way of void (*)(void) to store functions of differing signatures as one method type. The
// compiler then no longer checks that a handler fits the arguments it is registered with.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Gives null for a null or bad object and for one of another class, so that the exported functions
// can test their argument once and return.
DrawerController *cast(object *x)
{
    return x && !object_isnogood(x) && object_class(x) == g_class ? reinterpret_cast<DrawerController *>(x)
                                                                  : nullptr;
}

bool live(object *x)
{
    return x && !object_isnogood(x);
}

const std::vector<const char *> &titles()
{
    static const std::vector<const char *> t = {"Inspector", "Reference", "Ruv",   "Lessons",
                                                "Snapshots", "Mappings",  "Search"};
    return t;
}

// Moves the attachment from the old view to the new one, so that a "free" notice from the view
// clears the pointer in controller_notify. No value, or one that is not an object atom, clears the
// active view.
ruv_err set_activeview(DrawerController *x, void *, long ac, atom *av)
{
    object *v = ac > 0 && av && av->type == atomtype_obj ? static_cast<object *>(atom_getobj(av)) : nullptr;
    // Setting the same view again leaves its attachment as it is.
    if (v == x->activeview) return RUV_ERR_NONE;
    if (live(x->activeview)) object_detach_byptr(x, x->activeview);
    x->activeview = v;
    if (live(v)) object_attach_byptr(x, v);
    return RUV_ERR_NONE;
}

// 0 stands for "no width of its own", and is also the answer once the owner is gone; both callers
// then use g_width.
long own_width(DrawerController *x)
{
    return live(x->owner) ? object_attr_getlong(x->owner, S("drawerwidth")) : 0;
}

// A caller that passes no count or no buffer gets one newly allocated atom. With g_width at 400,
// an owner width of 250 answers 250 and an owner width of 0 answers 400.
ruv_err get_drawerwidth(DrawerController *x, void *, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    if (!*ac || !*av) {
        *av = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*av) return RUV_ERR_OUT_OF_MEMORY;
    }
    *ac = 1;
    const long own = own_width(x);
    atom_setlong(*av, own ? own : g_width);
    return RUV_ERR_NONE;
}

// Changes the shared width only when the owner has none of its own. With one, the value is ignored
// and the call still reports success.
ruv_err set_drawerwidth(DrawerController *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    if (own_width(x) == 0) g_width = static_cast<long>(atom_getlong(av));
    return RUV_ERR_NONE;
}

// The patcher's "getassoc" object may supply its own "drawertabs"; if it has none or the read
// fails, the built-in titles are written, translated.
ruv_err get_tabs(DrawerController *x, void *, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    object *patcher =
        live(x->owner) ? static_cast<object *>(object_attr_getobj(x->owner, S("patcher"))) : nullptr;
    object *assoc = nullptr;
    if (live(patcher)) object_method(patcher, S("getassoc"), &assoc);
    if (live(assoc) && object_attr_get(assoc, S("drawertabs")) &&
        object_attr_getvalueof(assoc, S("drawertabs"), ac, av) == RUV_ERR_NONE)
        return RUV_ERR_NONE;
    const long n = static_cast<long>(titles().size());
    if (!*ac || !*av || *ac < n) {
        *av = static_cast<atom *>(sysmem_newptr(n * static_cast<long>(sizeof(atom))));
        if (!*av) return RUV_ERR_OUT_OF_MEMORY;
    }
    *ac = n;
    for (long i = 0; i < n; ++i) atom_setsym(*av + i, gensym_tr(titles()[i]));
    return RUV_ERR_NONE;
}

void controller_notify(DrawerController *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg != S("free")) return;
    if (sender == x->activeview) x->activeview = nullptr;
    if (sender == x->owner) {
        // The drawer goes with its view, which never frees it itself.
        x->owner = nullptr;
        // The owner is already null here, so controller_free does not try to detach from the view
        // that is going away. Nothing may use x after this call.
        object_free(x);
    }
}

// Attachments are dropped first, so that freeing the tool views below cannot bring a "free" notice
// into a controller that is being torn down.
void controller_free(DrawerController *x)
{
    if (live(x->activeview)) object_detach_byptr(x, x->activeview);
    if (live(x->owner)) object_detach_byptr(x, x->owner);
    // The console view is asked to close by message, not freed from here.
    if (live(x->console)) object_method(x->console, S("close"));
    x->console = nullptr;
    if (live(x->snapshots)) {
        object *patcher = static_cast<object *>(object_attr_getobj(x->snapshots, S("patcher")));
        if (live(patcher)) object_free(patcher);
    }
    x->snapshots = nullptr;
    if (live(x->reference)) object_free(x->reference);
    x->reference = nullptr;
    // The page owns its view and goes with the side bar that shows it.
    object *page =
        live(x->search) ? static_cast<object *>(object_attr_getobj(x->search, S("owner"))) : nullptr;
    if (live(page)) object_free(page);
    x->search = nullptr;
}

void *controller_alloc(symbol *, long, atom *)
{
    return object_alloc(g_class);
}

object *make_for(object *view)
{
    return drawercontroller_new(view);
}

}  // namespace

// Runs once; later calls return at the class test, which lets drawercontroller_new call it every
// time.
void drawercontroller_initclass(void)
{
    if (g_class) return;
    g_class = class_new("drawercontroller", M(controller_alloc), M(controller_free), sizeof(DrawerController),
                        nullptr, atomtype_gimme, 0);
    class_addattr(g_class, attr_offset_new("activeview", S("object"), 0, nullptr, M(set_activeview),
                                           static_cast<long>(offsetof(DrawerController, activeview))));
    class_addattr(g_class, attr_offset_new("activeviewname", S("symbol"), 0, nullptr, nullptr,
                                           static_cast<long>(offsetof(DrawerController, activeviewname))));
    class_addattr(g_class,
                  attr_offset_new("drawerwidth", S("long"), 0, M(get_drawerwidth), M(set_drawerwidth),
                                  static_cast<long>(offsetof(DrawerController, drawerwidth))));
    class_addattr(g_class,
                  attr_offset_array_new("tabs", S("symbol"), 64, ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                        M(get_tabs), nullptr, 0, 0));
    class_addmethod(g_class, M(controller_notify), "notify", atomtype_cant, 0);
    // What the patcher view asks of it by message.
    class_addmethod(g_class, M(drawercontroller_defaulttab), "defaulttab", 0);
    class_addmethod(g_class, M(drawercontroller_clicked), "clicked", atomtype_sym, 0);
    class_register(S("nobox"), g_class);
    // A stored width of 0 or less leaves the built-in 400 in place.
    const atom_long pref = preferences_getlong(S("drawerwidth"));
    if (pref > 0) g_width = static_cast<long>(pref);
    patcherview_setdrawercontrollermaker(make_for);
}

// The view is not owned: the controller keeps a pointer and an attachment, and frees itself when
// the view's "free" notice arrives.
object *drawercontroller_new(object *view)
{
    drawercontroller_initclass();
    auto *x =
        static_cast<DrawerController *>(object_new_typed(S("nobox"), S("drawercontroller"), 0, nullptr));
    if (!x) return nullptr;
    x->owner = view;
    if (live(view)) object_attach_byptr(x, view);
    return &x->ob;
}

// Does nothing once the owner is gone. The view is passed on untested, so the callers here check
// it first.
void drawercontroller_openview(object *controller, object *view)
{
    DrawerController *x = cast(controller);
    if (!x || !live(x->owner)) return;
    object_method(x->owner, S("opendrawerwithpatcherview"), view);
}

// Asks for the console view again when the kept one is no longer live. It goes straight to
// drawercontroller_openview and so does not mark the view visible as open_in_drawer does.
void drawercontroller_ruvwindow(object *controller)
{
    DrawerController *x = cast(controller);
    if (!x) return;
    if (!live(x->console)) x->console = ruvwindowcontroller_drawer();
    x->activeviewname = gensym_tr("Ruv");
    if (live(x->console)) drawercontroller_openview(controller, x->console);
}

// Shows the view in the drawer; shown there, it counts as visible until the drawer
// hides it.
static void open_in_drawer(object *controller, object *view)
{
    drawercontroller_openview(controller, view);
    if (!patcherview_get_visible(view)) patcherview_set_visible(view, 1);
}

// The patcher's mappings window, made for the side bar the first time: its view is
// kept, and the window is remembered on the patcher view as "##mappingswindow##".
static void drawercontroller_mappings(object *controller)
{
    DrawerController *x = cast(controller);
    if (!x) return;
    x->activeviewname = gensym_tr("Mappings");
    if (!live(x->mappings) && live(x->owner)) {
        auto *patcher = static_cast<object *>(object_attr_getobj(x->owner, S("patcher")));
        object *window = live(patcher) ? parameter_map_showmappings(patcher) : nullptr;
        if (live(window)) {
            x->mappings = static_cast<object *>(
                object_method(window, S("makepatcherview"), reinterpret_cast<void *>(1)));
            object_obex_storeflags(x->owner, S("##mappingswindow##"), window, ELEMENT_PLAIN);
        }
    }
    if (live(x->mappings)) open_in_drawer(controller, x->mappings);
}

// The reference window of the owner view, made by name the first time (its class lives
// above the editor); the drawer shows the view it makes without a window of its own.
static void drawercontroller_reference(object *controller)
{
    DrawerController *x = cast(controller);
    if (!x) return;
    x->activeviewname = gensym_tr("Reference");
    if (!live(x->reference) && live(x->owner)) {
        atom av[4];
        atom_setobj(av, nullptr);
        atom_setobj(av + 1, nullptr);
        atom_setobj(av + 2, nullptr);
        atom_setobj(av + 3, x->owner);
        x->reference = static_cast<object *>(object_new_typed(S("nobox"), S("refbarwindow"), 4, av));
        if (live(x->reference))
            object_method(x->reference, S("makepatcherview"), reinterpret_cast<void *>(1));
    }
    // The view is read from the attribute, not taken from the "makepatcherview" call, so the first
    // click and later ones go the same way.
    object *view =
        live(x->reference) ? static_cast<object *>(object_attr_getobj(x->reference, S("view"))) : nullptr;
    if (live(view)) open_in_drawer(controller, view);
}

void drawercontroller_setsearchmaker(drawercontroller_viewmaker maker)
{
    g_searchmaker = maker;
}

// The search page's view, made the first time the tab is clicked and kept.
static void drawercontroller_search(object *controller)
{
    DrawerController *x = cast(controller);
    if (!x) return;
    x->activeviewname = gensym_tr("Search");
    // A maker that answers null leaves the pointer empty, and the next click tries again.
    if (!live(x->search) && g_searchmaker) x->search = g_searchmaker();
    if (live(x->search)) open_in_drawer(controller, x->search);
}

void drawercontroller_clicked(object *controller, symbol *title)
{
    DrawerController *x = cast(controller);
    if (!x || !title) return;
    object *patcher =
        live(x->owner) ? static_cast<object *>(object_attr_getobj(x->owner, S("patcher"))) : nullptr;
    object *assoc = nullptr;
    if (live(patcher)) object_method(patcher, S("getassoc"), &assoc);
    if (live(assoc)) {
        // Recorded before the host is asked, so a tab that the host handles is still known as the
        // active one.
        x->activeviewname = title;
        // Starts at 0, so a host that leaves it alone lets the built-in tabs go on.
        long handled = 0;
        object_method(assoc, S("drawertabclicked"), x->owner, title, &handled);
        if (handled) return;
    }
    // Symbols are unique for their text, so the title is compared by pointer with the same
    // translated names that get_tabs hands out.
    if (title == gensym_tr("Ruv")) {
        drawercontroller_ruvwindow(controller);
    } else if (title == gensym_tr("Inspector")) {
        x->activeviewname = title;
        // The 0 asks for no name editing and the 1 for the side bar's own inspector instead of the
        // floating window.
        inspectorcontroller_open(x->owner, 0, 1);
    } else if (title == gensym_tr("Snapshots")) {
        x->activeviewname = title;
        if (!live(x->snapshots)) {
            snapshotwindow_initclass();
            atom av[2];
            atom_setobj(av, nullptr);
            atom_setobj(av + 1, x->owner);
            x->snapshots = static_cast<object *>(object_new_typed(S("nobox"), S("snapshotwindow"), 2, av));
            // The side bar shows a view without a window of its own.
            if (live(x->snapshots))
                object_method(x->snapshots, S("makepatcherview"), reinterpret_cast<void *>(1));
        }
        // If the snapshot window could not be made, the view is null and the drawer stays as it
        // was.
        object *view = live(x->snapshots)
                           ? static_cast<object *>(object_attr_getobj(x->snapshots, S("patcherview")))
                           : nullptr;
        if (live(view)) open_in_drawer(controller, view);
    } else if (title == gensym_tr("Mappings")) {
        drawercontroller_mappings(controller);
    } else if (title == gensym_tr("Reference")) {
        drawercontroller_reference(controller);
    } else if (title == gensym_tr("Search")) {
        drawercontroller_search(controller);
    }
}

void drawercontroller_defaulttab(object *controller)
{
    DrawerController *x = cast(controller);
    if (!x) return;
    const bool inspector = live(x->owner) && object_commandenabled(x->owner, S("dialog"));
    // Takes the same path as a user's click, so the patcher's host can take over the default tab
    // as well.
    drawercontroller_clicked(controller, gensym_tr(inspector ? "Inspector" : "Ruv"));
}
