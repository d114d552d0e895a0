// The inspector controller: the object that owns an inspector's window (a locked
// patcher holding the tab bar, the separator line and the attribute list) and follows
// one patcher view, inspecting its selected boxes or, with nothing selected, the
// patcher itself. One shared controller runs the floating window; each window's side
// bar gets a controller of its own, keyed by the view's holder. The controller is the
// command target of its window.
#include "ruv/inspectorcontroller.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "editor/inspector/inspector_records.h"
#include "editor/inspector/inspectorcontroller_internal.h"
#include "editor/inspector/jinspector_internal.h"
#include "editor/tableview/jdataview.h"
#include "editor/toolwindows/snapshotwindow.h"
#include "patcher/view/components/clue.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/clipboard.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/jinspector.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/objectlist.h"
#include "ruv/objectlist_attrs.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using inspectorwindow::alive;
using inspectorwindow::M;
using inspectorwindow::S;

// Keeps an attribute list in step with what is selected in one target view. Notices reach
// controller_notify, which calls checkselection; when the selection differs from the current
// inspectees, this goes through inspectorcontroller_setup, which frees the old boxes and builds
// new ones in the same window patcher. inspectorcontroller_vis comes after a setup, since it needs
// the patcher to give it a view. File-level variables hold the shared controller, the side bars by
// holder, and the remembered rectangle, tab and flags.
struct t_inspectorcontroller {
    object ob;
    // Owned. set_inspectees frees the old list and puts an empty one in place of null.
    objectlist *inspectees;
    object *patcher;
    // The view that the inspector's own patcher is seen in, as opposed to targetview, whose
    // selection it follows.
    object *ownview;
    object *inspector;
    object *app;
    object *targetview;
    object *holder;
    object *tab;
    // While set, changes of the selection are passed over; "enddrag" clears it and checks once.
    char dragging;
    char intransaction;
    // The selection changed inside a transaction; the end of the transaction turns this into a
    // forced check.
    char selectionpending;
    char showattrdetails;
    char showpatcherinspector;
    // The patcher put up because no box was selected. It counts only while it is also the first
    // inspectee, which inspecting_patcher tests.
    object *inspectedpatcher;
    // Number of the chosen tab, used again when a search or a redraw has to refill the list.
    long currentview;
    double tabheight;
    // Owned. Saved when the inspector's view is hidden and put into the next list that is built.
    dictionary *columnwidths;
    long sidebar;
    object *line;
    char recheckqueued;  // a forced selection check waits on the low-priority queue
};

ruvclass *s_class = nullptr;
t_inspectorcontroller *s_shared = nullptr;
// Made with the first side bar. An entry leaves the map when its controller is freed or loses its
// window.
std::map<object *, t_inspectorcontroller *> *s_sidebars = nullptr;
// Left, top, width and height of the floating window when last seen; a width of 0 means that none
// is remembered.
double s_rect[4] = {0, 0, 0, 0};
// -1 until a tab has been chosen or the preference has set one.
long s_lasttab = -1;
long s_showattrs = 0;
char s_showpatcherinspector = 0;

// Relies on ob being the struct's first field. A dead object or one of another class gives null.
t_inspectorcontroller *cast(object *x)
{
    return alive(x) && object_class(x) == s_class ? reinterpret_cast<t_inspectorcontroller *>(x) : nullptr;
}

t_inspector *list_of(t_inspectorcontroller *x)
{
    return alive(x->inspector) ? reinterpret_cast<t_inspector *>(x->inspector) : nullptr;
}

jdataview *dv_of(t_inspectorcontroller *x)
{
    t_inspector *i = list_of(x);
    return i ? i->dv : nullptr;
}

object *first_inspectee(t_inspectorcontroller *x)
{
    return objectlist_count(x->inspectees) > 0 ? objectlist_getfirst(x->inspectees) : nullptr;
}

bool inspecting_patcher(t_inspectorcontroller *x)
{
    return x->inspectedpatcher && first_inspectee(x) == x->inspectedpatcher;
}

object *view_patcher(object *view)
{
    return alive(view) ? static_cast<object *>(object_attr_getobj(view, S("patcher"))) : nullptr;
}

// The view writes the holder through an out parameter, so it stays null for a view that has no
// "getholder".
object *holder_of(object *view)
{
    object *holder = nullptr;
    if (alive(view) && zgetfn(view, S("getholder"))) object_method(view, S("getholder"), &holder);
    return holder;
}

// Takes ownership of the list it is given.
void set_inspectees(t_inspectorcontroller *x, objectlist *list)
{
    if (x->inspectees) objectlist_free(x->inspectees);
    x->inspectees = list ? list : objectlist_new(0, nullptr);
}

// The boxes selected in the view as a new atom array (count 0 and null when none).
std::vector<atom> selected_boxes(object *view)
{
    std::vector<atom> out;
    long ac = 0;
    atom *av = nullptr;
    if (alive(view) && object_attr_getvalueof(view, S("selectedboxes"), &ac, &av) == RUV_ERR_NONE && av)
        for (long i = 0; i < ac; ++i)
            if (atom_gettype(av + i) == atomtype_obj && atom_getobj(av + i)) out.push_back(av[i]);
    // The getter was handed a null buffer and allocated the atoms itself, so they are released
    // here, after the wanted ones were copied.
    if (av) sysmem_freeptr(av);
    return out;
}

void refresh_toolbars(t_inspectorcontroller *x, symbol *, long, atom *)
{
    if (alive(x->ownview) && zgetfn(x->ownview, S("refreshtoolbars")))
        object_method(x->ownview, S("refreshtoolbars"));
}

// The separator line is never attached to, so its caller passes false for detach.
void free_box(t_inspectorcontroller *x, object *&box, bool detach)
{
    if (!alive(box)) {
        box = nullptr;
        return;
    }
    object *b = box;
    // box refers to the controller's own field. It is cleared before the object is deleted, so
    // nothing that runs during the deletion finds a pointer to it.
    box = nullptr;
    if (detach) object_detach_byptr(x, b);
    // A box in a live patcher is deleted through that patcher, which holds it; only without one is
    // it freed directly.
    if (alive(x->patcher) && jpatcher_is_patcher(x->patcher))
        jpatcher_deleteobj(reinterpret_cast<jpatcher *>(x->patcher), b);
    else
        object_free(b);
}

void layout(t_inspectorcontroller *x)
{
    inspector_resized(x->patcher, x->inspector, x->tab, x->tabheight, x->line);
}

// ---- first tab of a new attribute list --------------------------------------------------

void choose_first_tab(t_inspectorcontroller *x)
{
    // The stored preference for these inspectees comes first, then the tab last chosen. With
    // s_lasttab at 2 tab 2 is taken; at -1 it is tab 1 when the list has inner objects and tab 0
    // when it has none.
    if (!alive(x->tab)) return;
    t_inspector *i = list_of(x);
    if (i && i->savelasttab) {
        if (symbol *tab = jinspector_gettabpreference(x->inspectees)) {
            atom a;
            atom_setsym(&a, tab);
            typedmess(x->tab, S("symbol"), 1, &a);
            return;
        }
    }
    long n = 0;
    if (s_lasttab != -1)
        n = s_lasttab;
    else
        n = i && objectlist_count(i->inner) > 0 ? 1 : 0;
    atom a;
    atom_setlong(&a, n);
    typedmess(x->tab, S("int"), 1, &a);
}

// ---- setting up --------------------------------------------------------------------------

t_inspectorcontroller *new_controller(long sidebar)
{
    // The class is registered without a constructor, so controllers are made here and the fields
    // are filled in by hand.
    auto *x = static_cast<t_inspectorcontroller *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->inspectees = objectlist_new(0, nullptr);
    x->patcher = x->ownview = x->inspector = x->targetview = x->holder = x->tab = x->line = nullptr;
    x->inspectedpatcher = nullptr;
    x->dragging = 1;
    x->intransaction = x->selectionpending = x->showattrdetails = x->recheckqueued = 0;
    x->showpatcherinspector = s_showpatcherinspector;
    x->currentview = 0;
    x->tabheight = 30;
    x->columnwidths = nullptr;
    x->sidebar = sidebar ? 1 : 0;
    object_register(S("nobox"), symbol_unique(), x);
    // The application is the object bound to the "ruv" symbol; the attachment brings its
    // "activewindow" changes to controller_notify.
    x->app = alive(S("ruv")->thing) ? static_cast<object *>(S("ruv")->thing) : nullptr;
    if (x->app) object_attach_byptr(x, x->app);
    return x;
}

// Moves the attachment along with the pointer, registering a view that cannot be attached at
// first. Holder and inspectees are left alone, so the caller has to bring them up to date.
void set_targetview(t_inspectorcontroller *x, object *view)
{
    if (view == x->targetview) return;
    if (alive(x->targetview)) object_detach_byptr(x, x->targetview);
    x->targetview = view;
    if (alive(view) && object_attach_byptr(x, view) != RUV_ERR_NONE) {
        object_register(S("nobox"), symbol_unique(), view);
        object_attach_byptr(x, view);
    }
}

// Keeps a live patcher, so new inspectees appear in the window that is already there. Without a
// remembered width it starts at 200, 200 with a size of 500 by 400.
void make_window(t_inspectorcontroller *x)
{
    if (alive(x->patcher)) return;
    rect r = s_rect[2] != 0 ? rect{s_rect[0], s_rect[1], s_rect[2], s_rect[3]} : rect{200, 200, 500, 400};
    x->patcher = inspector_makepatcher(&x->ob, &r, S(x->sidebar ? "inspector" : "inspectorwindow"));
}

// Picks the side bar's controller by the view's holder, or the shared one, and rebuilds its boxes
// for the n objects. With n of 0 the window is left without boxes. Null comes back when there is
// no controller to use.
t_inspectorcontroller *setup(object *view, long n, atom *objs, long sidebar)
{
    if (!s_class) inspectorcontroller_initclass();
    object *holder = holder_of(view);
    t_inspectorcontroller *x = nullptr;
    if (sidebar) {
        if (!s_sidebars) s_sidebars = new std::map<object *, t_inspectorcontroller *>;
        auto it = s_sidebars->find(holder);
        // An entry whose controller has died is replaced by a new one under the same holder.
        if (it != s_sidebars->end() && alive(it->second)) {
            x = it->second;
        } else {
            x = new_controller(1);
            if (!x) return nullptr;
            (*s_sidebars)[holder] = x;
        }
    } else {
        x = s_shared;
    }
    if (!x) return nullptr;
    // The same objects again change nothing, which keeps the tab, the open sections and the scroll
    // position.
    if (n > 0 && objs && objectlist_atom_sameobjects(x->inspectees, n, objs)) return x;
    // An empty selection is what puts the patcher itself on show, so an empty request leaves it
    // there.
    if (n == 0 && (x == s_shared || x->showpatcherinspector) && inspecting_patcher(x)) return x;
    free_box(x, x->inspector, true);
    free_box(x, x->tab, true);
    free_box(x, x->line, false);
    x->holder = holder;
    set_targetview(x, view);
    make_window(x);
    if (n > 0 && objs) {
        set_inspectees(x, objectlist_new_fromatoms(n, objs, 0));
        jrgba f{0.96, 0.96, 0.96, 1}, b{1, 1, 1, 1};
        jcolor_getcolor(S("inspector_background"), &f, nullptr);
        jcolor_getcolor(S("refbar_stripe2"), &b, nullptr);
        // Has to come after set_inspectees, because inspecting_patcher looks at the first
        // inspectee.
        const long boxtarget = inspecting_patcher(x) ? 0 : 1;
        x->inspector = inspector_makeinspector(&x->ob, x->patcher, n, objs, &f, &b, x->tabheight, boxtarget,
                                               s_showattrs);
        if (object *list = x->inspector) {
            jcolor_linkcolor(list, S("inspector_background"), S("frgba"));
            jcolor_linkcolor(list, S("refbar_stripe2"), S("brgba"));
            object_attr_setlong(list, S("objtype"), 1);
            object_attr_setlong(list, S("showsaveable"), 1);
            object_attr_setlong(list, S("top_inset"), 0);
            object_attr_setlong(list, S("bottom_inset"), 0);
            // With this set, tab_chosen remembers the tab in s_lasttab and choose_first_tab looks
            // up the stored preference.
            object_attr_setlong(list, S("savelasttab"), 1);
        }
        x->tab = inspector_maketab(&x->ob, x->patcher, x->inspector, &x->line, x->tabheight);
        // The attachment must exist before choose_first_tab sends its message: the change of
        // "activetab" comes back as a notice, and tab_chosen then fills the list.
        if (alive(x->tab) && object_attach_byptr(x, x->tab) != RUV_ERR_NONE) {
            object_register(S("nobox"), symbol_unique(), x->tab);
            object_attach_byptr(x, x->tab);
        }
        choose_first_tab(x);
        inspectorcontroller_settitle(&x->ob);
        if (jdataview *dv = dv_of(x); dv && x->columnwidths)
            jdataview_restorecolumnwidths(dv, x->columnwidths);
    } else {
        if (alive(x->patcher)) object_attr_setsym(x->patcher, S("title"), gensym_tr("inspector"));
        jclue_clear();
        set_inspectees(x, nullptr);
    }
    layout(x);
    // Put off to the low-priority queue, so it runs after this call has returned and
    // inspectorcontroller_vis may have set the view it refreshes.
    defer_low(x, M(refresh_toolbars), nullptr, 0, nullptr);
    return x;
}

// Passes through the early returns of setup, so a patcher on show can stay unless inspectedpatcher
// is cleared beforehand.
void setup_empty(t_inspectorcontroller *x)
{
    inspectorcontroller_setup(x->targetview, 0, nullptr, x->sidebar);
}

// ---- following the selection -------------------------------------------------------------

bool own_view_showing(t_inspectorcontroller *x)
{
    return alive(x->ownview) && patcherview_get_visible(x->ownview);
}

// Moves only the start and hands back the size just read, since the rebuilt list may show a
// different amount.
void set_scrollposition(t_inspectorcontroller *x, double start)
{
    jdataview *dv = dv_of(x);
    double minimum = 0, maximum = 0, current = 0, size = 0;
    if (dv && jdataview_getvertscrollvalues(dv, &minimum, &maximum, &current, &size))
        jdataview_setvertscrollvalues(dv, start, size);
}

// Selected boxes are inspected; with none, the patcher is, where that is allowed; otherwise the
// list is emptied. With force, the list is rebuilt even for the same boxes.
void checkselection(t_inspectorcontroller *x, long force)
{
    // The shared controller follows every time, a side bar only while its view is visible;
    // controller_notify catches up when the view is shown again.
    if (x != s_shared && !own_view_showing(x)) return;
    std::vector<atom> boxes = selected_boxes(x->targetview);
    if (!boxes.empty()) {
        // Cleared before setup_empty, which would otherwise return early and keep the patcher's
        // list.
        x->inspectedpatcher = nullptr;
        const long n = static_cast<long>(boxes.size());
        if (!force && objectlist_atom_sameobjects(x->inspectees, n, boxes.data())) return;
        char *openness = nullptr;
        double start = 0;
        bool kept = false;
        if (objectlist_count(x->inspectees) > 0) {
            // Read from the old list before it is freed, to be put into the new one further down.
            if (force && dv_of(x)) {
                jdataview_getsectionopenness(dv_of(x), &openness);
                double minimum = 0, maximum = 0, size = 0;
                kept = jdataview_getvertscrollvalues(dv_of(x), &minimum, &maximum, &start, &size) != 0;
            }
            // setup returns early for objects it already shows, so a forced check has to empty the
            // list before asking for the same boxes again.
            setup_empty(x);
        }
        inspectorcontroller_setup(x->targetview, n, boxes.data(), x->sidebar);
        layout(x);
        if (force) {
            // Open sections decide how far the list can scroll, so they are restored before the
            // scroll position.
            if (openness && dv_of(x)) jdataview_setsectionopenness(dv_of(x), openness);
            if (kept) set_scrollposition(x, start);
        }
        if (openness) sysmem_freeptr(openness);
        return;
    }
    object *p = view_patcher(x->targetview);
    // The floating window falls back to the patcher in any case, a side bar only with its patcher
    // inspector switched on.
    const bool shows_patcher = x->showpatcherinspector || !x->sidebar;
    if (inspecting_patcher(x) && x->inspectedpatcher == p && shows_patcher) return;
    if (alive(p) && shows_patcher) {
        atom a;
        atom_setobj(&a, p);
        // Set before the setup, which uses inspecting_patcher to choose the box target and the
        // title.
        x->inspectedpatcher = p;
        inspectorcontroller_setup(x->targetview, 1, &a, x->sidebar);
    } else {
        x->inspectedpatcher = nullptr;
        setup_empty(x);
    }
}

// ---- retargeting -------------------------------------------------------------------------

bool is_patcherview(object *o)
{
    return alive(o) && object_classname(o) == S("patcherview");
}

// Retargets when another window comes to the front. An unlocked patcher view without a colour
// panel becomes the target; for another kind of window the target is dropped and the shared
// inspector is asked to empty itself. A side bar ignores windows that have a different holder, and
// a modal list keeps its target.
void activewindow(t_inspectorcontroller *x, object *window)
{
    if (!alive(window)) return;
    // A window answers "getassoc" with the object it shows.
    object *view =
        zgetfn(window, S("getassoc")) ? static_cast<object *>(object_method(window, S("getassoc"))) : nullptr;
    if (x->sidebar && holder_of(view) != x->holder) return;
    t_inspector *i = list_of(x);
    // A value that is being changed is finished first, and the target stays for this notice.
    if (i && i->changing) {
        jinspector_value_endchange(i);
        return;
    }
    if (!alive(x->patcher)) return;
    // The inspector's own window coming to the front must not make it inspect itself.
    if (view && view == jpatcher_get_firstview(x->patcher)) return;
    if (view && view == x->targetview) return;
    if (i && i->modal) return;
    object *p = view_patcher(view);
    object *panel = nullptr;
    const bool has_panel =
        alive(p) && object_obex_lookup(p, S("colorpanel"), &panel) == RUV_ERR_NONE && panel;
    if (is_patcherview(view) && !object_attr_getlong(view, S("locked")) && !has_panel) {
        atom a;
        atom_setobj(&a, view);
        inspectorcontroller_setactiveview(&x->ob, 1, &a);
        return;
    }
    set_targetview(x, nullptr);
    x->holder = x->sidebar ? x->holder : nullptr;
    if (x == s_shared) setup_empty(x);
}

// ---- notifications -----------------------------------------------------------------------

void save_rect(object *view)
{
    // Only a rectangle with a real size is taken over; a failed read leaves the last good one.
    rect r{};
    if (alive(view) && object_attr_get_rect(view, S("rect"), &r) == RUV_ERR_NONE && r.width > 0 &&
        r.height > 0)
        s_rect[0] = r.x, s_rect[1] = r.y, s_rect[2] = r.width, s_rect[3] = r.height;
}

// Runs when the window's patcher is being freed. The boxes inside go with it, so their pointers
// are dropped and not freed. A side bar also leaves the map, and the next setup for its holder
// makes a new controller.
void forget_window(t_inspectorcontroller *x)
{
    if (!x->sidebar) save_rect(alive(x->patcher) ? jpatcher_get_firstview(x->patcher) : nullptr);
    if (alive(x->patcher)) object_detach_byptr(x, x->patcher);
    x->patcher = nullptr;
    x->tab = x->line = x->inspector = nullptr;
    x->inspectedpatcher = nullptr;
    if (alive(x->targetview)) object_detach_byptr(x, x->targetview);
    x->targetview = nullptr;
    if (x->sidebar && s_sidebars) {
        auto it = s_sidebars->find(x->holder);
        // The holder may by now have another controller, whose entry must stay.
        if (it != s_sidebars->end() && it->second == x) s_sidebars->erase(it);
    }
    set_inspectees(x, nullptr);
}

// The number read is kept for later searches and redraws, and falls back to 0 when the attribute
// cannot be read. The list may be missing while the window is rebuilt; then only the number is
// stored.
void tab_chosen(t_inspectorcontroller *x)
{
    long ac = 0;
    atom *av = nullptr;
    long n = 0;
    if (object_attr_getvalueof(x->tab, S("activetab"), &ac, &av) == RUV_ERR_NONE && ac > 0)
        n = atom_getlong(av);
    if (av) sysmem_freeptr(av);
    x->currentview = n;
    t_inspector *i = list_of(x);
    if (!i) return;
    i->search = S("");
    jinspector_selectview(x->inspector, n);
    if (i->savelasttab) s_lasttab = n;
}

void *controller_notify(t_inspectorcontroller *x, symbol *, symbol *msg, void *sender, void *data)
{
    auto *from = static_cast<object *>(sender);
    // Stays null for messages other than "attr_modified", so the attribute tests below cannot
    // match them.
    symbol *attr = msg == S("attr_modified") && data ? attr_getname(static_cast<object *>(data)) : nullptr;
    // Handled first and left at once, so that the tests further down never work with a sender that
    // is going away.
    if (msg == S("free")) {
        if (from == x->inspector) {
            x->inspector = nullptr;
        } else if (from == x->patcher) {
            forget_window(x);
        } else if (from == x->ownview) {
            // Only the floating window's place is remembered; a side bar takes its size from the
            // drawer.
            if (!x->sidebar) save_rect(from);
            x->ownview = nullptr;
        } else if (from == x->targetview) {
            object_detach_byptr(x, from);
            x->targetview = nullptr;
            // The shared controller outlives its targets and is only emptied. A side bar's
            // controller ends with its view, and x must not be used after that.
            if (x == s_shared) {
                x->holder = nullptr;
                setup_empty(x);
            } else {
                object_free(x);
            }
        } else if (from == x->tab) {
            x->tab = nullptr;
        } else if (from == x->app) {
            x->app = nullptr;
        }
        return nullptr;
    }
    if (from == x->app && attr == S("activewindow")) {
        inspectorcontroller_activewindow(&x->ob, static_cast<object *>(object_attr_getobj(x->app, attr)));
    } else if (from == x->targetview && from) {
        if (attr == S("selectedboxes") && !x->dragging) {
            // Changes inside a transaction are only noted, so a batch of edits leads to one check
            // at its end.
            if (x->intransaction)
                x->selectionpending = 1;
            else
                checkselection(x, 0);
        } else if (msg == S("startdrag")) {
            x->dragging = 1;
        } else if (msg == S("enddrag")) {
            x->dragging = 0;
            checkselection(x, 0);
        } else if (msg == S("begintransaction")) {
            x->intransaction = 1;
            x->selectionpending = 0;
        } else if (msg == S("endtransaction")) {
            x->intransaction = 0;
            // The check runs after every transaction, but rebuilds the list for unchanged boxes
            // only when a selection change was noted in it.
            const long force = x->selectionpending;
            x->selectionpending = 0;
            checkselection(x, force);
        }
    } else if (from == x->tab && from && attr == S("activetab")) {
        tab_chosen(x);
    } else if (from == x->ownview && from && attr) {
        if (attr == S("visible")) {
            // A hidden side bar skips its checks, so the selection is looked at afresh when the
            // view appears.
            if (patcherview_get_visible(x->ownview)) checkselection(x, 0);
            layout(x);
        } else if (attr == S("rect")) {
            if (!x->sidebar) save_rect(x->ownview);
            layout(x);
        }
    } else if (from == x->inspector && from && msg == S("redraw")) {
        jinspector_selectview(x->inspector, x->currentview);
    }
    if ((from == x->inspector && msg == S("selectedrow")) || msg == S("unselected"))
        if (alive(x->ownview)) object_method(x->ownview, S("commandupdate"));
    return nullptr;
}

// Detaches from the views and boxes and clears the pointers before the patcher is freed, so that
// no notice comes back into a controller that is half gone.
void controller_free(t_inspectorcontroller *x)
{
    if (x->sidebar && s_sidebars) {
        auto it = s_sidebars->find(x->holder);
        if (it != s_sidebars->end() && it->second == x) s_sidebars->erase(it);
    }
    if (alive(x->targetview)) object_detach_byptr(x, x->targetview);
    if (alive(x->ownview)) object_detach_byptr(x, x->ownview);
    if (alive(x->tab)) object_detach_byptr(x, x->tab);
    if (alive(x->inspector)) object_detach_byptr(x, x->inspector);
    x->targetview = x->ownview = x->tab = x->inspector = nullptr;
    if (object *p = x->patcher; alive(p)) {
        object_detach_byptr(x, p);
        x->patcher = nullptr;
        object_free(p);
    }
    if (alive(x->app)) object_detach_byptr(x, x->app);
    if (x->inspectees) objectlist_free(x->inspectees);
    x->inspectees = nullptr;
    if (x->columnwidths) object_free(x->columnwidths);
    x->columnwidths = nullptr;
    // After this a request for the floating window gets null from setup.
    if (x == s_shared) s_shared = nullptr;
}

// ---- messages ----------------------------------------------------------------------------

long controller_updatecommand(t_inspectorcontroller *x, symbol *command, long *handled)
{
    // The controller answers for every command it is asked about, including those that turn out to
    // be disabled.
    if (handled) *handled = 1;
    return object_commandenabled(x, command);
}

// The list may be freed before the view is shown again, so its column widths are taken now. A
// dictionary saved earlier is released only when a new one was delivered.
void controller_patcherview_invis(t_inspectorcontroller *x, object *)
{
    jdataview *dv = dv_of(x);
    if (!dv) return;
    dictionary *d = nullptr;
    jdataview_savecolumnwidths(dv, &d);
    if (d) {
        if (x->columnwidths) object_free(x->columnwidths);
        x->columnwidths = d;
    }
    jdataview_obscuring(dv, x->ownview);
}

// Stores the text in the list and selects the current view again, which applies it. Choosing
// another tab resets the search.
void controller_performsearch(t_inspectorcontroller *x, symbol *text)
{
    t_inspector *i = list_of(x);
    if (!i) return;
    i->search = text ? text : S("");
    jinspector_selectview(x->inspector, x->currentview);
}

void deferred_recheck(t_inspectorcontroller *x, symbol *, long, atom *)
{
    // Cleared before the check, so a request that arrives while it runs is queued anew.
    x->recheckqueued = 0;
    checkselection(x, 1);
}

void controller_checkselection_msg(t_inspectorcontroller *x, long force)
{
    checkselection(x, force);
}

// inspector_maketab asks for this to name the second tab.
symbol *controller_getcommontabname(t_inspectorcontroller *)
{
    return gensym_tr("Layout");
}

void *controller_getcommontabfiltermethod(t_inspectorcontroller *)
{
    return reinterpret_cast<void *>(&jinspector_common_filter);
}

long controller_matchinspectees(t_inspectorcontroller *x, long count, object **objs)
{
    return objectlist_matchlist(x->inspectees, count, objs);
}

object *controller_getfontview(t_inspectorcontroller *x)
{
    return x->targetview;
}

void controller_nothing(t_inspectorcontroller *) {}

// Hides "sidebarpatcherinspector" while boxes are inspected; with an empty list or a patcher on
// show it is visible, as are the other names.
long controller_toolbarcommandvisible(t_inspectorcontroller *x, symbol *name)
{
    if (name == S("sidebarpatcherinspector") && objectlist_count(x->inspectees) > 0 &&
        !jpatcher_is_patcher(first_inspectee(x)))
        return 0;
    return 1;
}

ruv_err inspector_attr_get(t_inspectorcontroller *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setobj(*av, alive(x->inspector) ? x->inspector : nullptr);
    return RUV_ERR_NONE;
}

// ---- preferences -------------------------------------------------------------------------

ruv_err rect_get(void *, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(4, ac, av, &alloc)) return e;
    *ac = 4;
    for (int i = 0; i < 4; ++i) atom_setfloat(*av + i, s_rect[i]);
    return RUV_ERR_NONE;
}

// Fewer than four values are ignored without an error, and the current rectangle stays.
ruv_err rect_set(void *, void *, long ac, atom *av)
{
    if (ac < 4 || !av) return RUV_ERR_NONE;
    for (int i = 0; i < 4; ++i) s_rect[i] = atom_getfloat(av + i);
    return RUV_ERR_NONE;
}

// The variable's address is a template argument, so each preference gets plain functions of its
// own. This works only for variables with static storage.
template <long *V>
ruv_err long_get(void *, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setlong(*av, *V);
    return RUV_ERR_NONE;
}

template <long *V>
ruv_err long_set(void *, void *, long ac, atom *av)
{
    if (ac > 0 && av) *V = static_cast<long>(atom_getlong(av));
    return RUV_ERR_NONE;
}

ruv_err header_get(void *, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setlong(*av, jinspector_showcolumnheader());
    return RUV_ERR_NONE;
}

ruv_err header_set(void *, void *, long ac, atom *av)
{
    if (ac > 0 && av) jinspector_setshowcolumnheader(atom_getlong(av) ? 1 : 0);
    return RUV_ERR_NONE;
}

void define_preferences()
{
    const char *category = "Inspector";
    preferences_define("inspectorwindow_rect", "atom", "Inspector Location", "rect", category, 0, M(rect_get),
                       M(rect_set), PREFERENCE_FLAG_HIDDEN);
    preferences_define("inspector_tab", "long", "Inspector Tab", nullptr, category, 0,
                       M(long_get<&s_lasttab>), M(long_set<&s_lasttab>), PREFERENCE_FLAG_HIDDEN);
    preferences_define("inspector_showattrs", "long", "Inspector Show Attribute Names", nullptr, category, 0,
                       M(long_get<&s_showattrs>), M(long_set<&s_showattrs>), PREFERENCE_FLAG_HIDDEN);
    preferences_define("inspector_showcolumnheader", "long", "Inspector Show Column Header", nullptr,
                       category, 0, M(header_get), M(header_set), PREFERENCE_FLAG_HIDDEN);
}

// ---- the patcher view's "inspector" --------------------------------------------------------

// The view's "inspector" message and Window-menu command: the given boxes (or, with
// none, the selection) in the floating window.
long view_inspector(object *view, symbol *, long argc, atom *argv, atom *result)
{
    if (result) atom_setlong(result, 1);
    if (!is_patcherview(view)) return 0;
    std::vector<atom> boxes;
    for (long i = 0; i < argc && argv; ++i)
        if (atom_gettype(argv + i) == atomtype_obj && alive(atom_getobj(argv + i))) boxes.push_back(argv[i]);
    // The boxes given become the view's selection, because inspectorcontroller_open reads the
    // selection and takes no boxes itself.
    if (!boxes.empty())
        object_attr_setvalueof(view, S("selectedboxes"), static_cast<long>(boxes.size()), boxes.data());
    inspectorcontroller_open(view, 0, 0);
    return 1;
}

long view_inspector_enabled(object *view, symbol *)
{
    return is_patcherview(view) ? 1 : 0;
}

void add_view_command()
{
    static ruvclass *added = nullptr;
    ruvclass *view = class_findbyname(S("nobox"), S("patcherview"));
    // Remembers the class that has the command already, so a repeated call adds nothing. Before
    // "patcherview" is registered the call has no effect.
    if (!view || view == added) return;
    class_addcommand(view, M(view_inspector), M(view_inspector_enabled), nullptr, "inspector");
    added = view;
}

// At quit the windows go before the toolkit does; the shared controller stays, empty.
void quit_task(void *)
{
    if (s_sidebars) {
        // Copied out first, because freeing a controller erases its entry from the map that would
        // be walked.
        std::vector<t_inspectorcontroller *> sidebars;
        for (auto &[holder, ctl] : *s_sidebars) sidebars.push_back(ctl);
        for (t_inspectorcontroller *ctl : sidebars)
            if (alive(ctl)) object_free(ctl);
    }
    // The patcher's "free" notice leads to forget_window, which empties the controller without
    // freeing it.
    if (s_shared && alive(s_shared->patcher)) object_free(s_shared->patcher);
}

void make_class()
{
    ruvclass *c = class_new("inspectorcontroller", nullptr, M(controller_free), sizeof(t_inspectorcontroller),
                            nullptr, 0, 0);
    const std::pair<const char *, method> cant[] = {
        {"notify", M(controller_notify)},
        {"updatecommand", M(controller_updatecommand)},
        {"patcherview_invis", M(controller_patcherview_invis)},
        {"getcommontabname", M(controller_getcommontabname)},
        {"getcommontabfiltermethod", M(controller_getcommontabfiltermethod)},
        {"matchinspectees", M(controller_matchinspectees)},
        {"getfontview", M(controller_getfontview)},
        {"updatelookandfeel", M(controller_nothing)},
        {"toolbarcommandvisible", M(controller_toolbarcommandvisible)},
    };
    // Registered as atomtype_cant, these are called from code with untyped arguments and cannot be
    // sent as typed messages.
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addmethod(c, M(controller_performsearch), "performsearch", atomtype_sym, 0);
    class_addmethod(c, M(controller_checkselection_msg), "checkselection", atomtype_deflong, 0);
    class_addattr(c, attribute_new("inspector", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                   M(inspector_attr_get), nullptr));
    class_addattr(c, attr_offset_new("patcher", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_inspectorcontroller, patcher)));
    class_addattr(c, attr_offset_new("tab", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_inspectorcontroller, tab)));
    class_addattr(c, attr_offset_new("targetview", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     nullptr, nullptr, offsetof(t_inspectorcontroller, targetview)));
    class_addattr(c, attr_offset_new("patcherview", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     nullptr, nullptr, offsetof(t_inspectorcontroller, ownview)));
    inspectorcontroller_addcommands(c);
    class_register(S("nobox"), c);
    s_class = c;
}

}  // namespace

// ---- what the command table needs -----------------------------------------------------------

namespace inspectorwindow {

// Several requests in a row become one forced check: while one waits in the queue, further calls
// return at once.
void controller_recheck_later(object *ctl)
{
    t_inspectorcontroller *x = cast(ctl);
    if (!x || x->recheckqueued) return;
    x->recheckqueued = 1;
    // Freeing the controller purges the call with its other queued work.
    defer_low(x, M(deferred_recheck), nullptr, 0, nullptr);
}

object *controller_list(object *ctl)
{
    t_inspectorcontroller *x = cast(ctl);
    return x ? (alive(x->inspector) ? x->inspector : nullptr) : nullptr;
}

// The list stays the controller's and is freed by the next setup, so callers must not keep it.
objectlist *controller_inspectees(object *ctl)
{
    t_inspectorcontroller *x = cast(ctl);
    return x ? x->inspectees : nullptr;
}

object *controller_targetview(object *ctl)
{
    t_inspectorcontroller *x = cast(ctl);
    return x ? x->targetview : nullptr;
}

object *controller_ownview(object *ctl)
{
    t_inspectorcontroller *x = cast(ctl);
    return x ? x->ownview : nullptr;
}

bool controller_inspectingpatcher(object *ctl)
{
    t_inspectorcontroller *x = cast(ctl);
    return x && inspecting_patcher(x);
}

bool controller_sidebar(object *ctl)
{
    t_inspectorcontroller *x = cast(ctl);
    return x && x->sidebar;
}

// The reference points into the controller and is good only as long as that lives. For another
// object a static char is handed out.
char &controller_showattrdetails(object *ctl)
{
    static char none = 0;
    t_inspectorcontroller *x = cast(ctl);
    return x ? x->showattrdetails : none;
}

bool controller_showpatcherinspector(object *ctl)
{
    t_inspectorcontroller *x = cast(ctl);
    return x && x->showpatcherinspector;
}

// The new setting also becomes the starting value for controllers made later. The check that
// follows shows or removes the patcher at once if no box is selected.
void controller_toggle_patcherinspector(object *ctl)
{
    t_inspectorcontroller *x = cast(ctl);
    if (!x) return;
    x->showpatcherinspector = !x->showpatcherinspector;
    s_showpatcherinspector = x->showpatcherinspector;
    checkselection(x, 0);
}

// Used by the next list that setup builds; a list already on show is not changed from here.
void controller_setshowattrs(long flag)
{
    s_showattrs = flag ? 1 : 0;
}

long controller_showattrs()
{
    return s_showattrs;
}

// The answer is 1 whatever the tick is.
long ticked(symbol *command, bool on)
{
    jmenu_command_setstate(command, on ? 1 : 0);
    return 1;
}

}  // namespace inspectorwindow

// ---- exported ----------------------------------------------------------------------------

void inspectorcontroller_initclass(void)
{
    if (s_class) return;
    // The inspector box and the snapshot window are made when first asked for by name.
    jinspector_registerdeferred();
    make_class();
    define_preferences();
    // The recent attributes load and save with the preferences from the start-up on, not
    // only once the first inspector box makes its class.
    preferences_addclient(jinspector_preferences);
    add_view_command();
    quittask_install(reinterpret_cast<quittask_fn>(quit_task), nullptr);
    // Comes after make_class, because new_controller allocates from s_class. The shared controller
    // has no window until the first setup.
    s_shared = new_controller(0);
    singleinspector_initclass();
    snapshotwindow_registerdeferred();
}

object *inspectorcontroller_shared(void)
{
    return s_shared ? &s_shared->ob : nullptr;
}

object *inspectorcontroller_open(object *view, long editname, long sidebar)
{
    std::vector<atom> boxes = selected_boxes(view);
    object *ctl = inspectorcontroller_setup(view, static_cast<long>(boxes.size()),
                                            boxes.empty() ? nullptr : boxes.data(), sidebar);
    t_inspectorcontroller *x = cast(ctl);
    if (!x) return nullptr;
    inspectorcontroller_vis(ctl, editname);
    // With nothing selected, setup only prepared an empty window. The patcher is put in after
    // inspectorcontroller_vis, because a side bar's check needs its view to be showing.
    if (boxes.empty()) checkselection(x, 0);
    return x->ownview;
}

object *inspectorcontroller_setup(object *view, long n, atom *objs, long sidebar)
{
    t_inspectorcontroller *x = setup(view, n, objs, sidebar);
    return x ? &x->ob : nullptr;
}

// Needs the patcher from an earlier setup and does nothing without it. The floating inspector
// opens a window of its own; a side bar makes a patcher view and hands it to the drawer of the
// target's root view.
void inspectorcontroller_vis(object *ctl, long editname)
{
    t_inspectorcontroller *x = cast(ctl);
    if (!x || !alive(x->patcher)) return;
    if (!x->sidebar) {
        typedmess(x->patcher, S("vis"), 0, nullptr);
        object *view = jpatcher_get_firstview(x->patcher);
        // Reopening can give the patcher another first view, and then the attachment moves over to
        // it.
        if (view != x->ownview) {
            if (alive(x->ownview)) object_detach_byptr(x, x->ownview);
            x->ownview = view;
            if (alive(view)) {
                object_attr_setobj(view, S("owner"), &x->ob);
                if (object_attach_byptr(x, view) != RUV_ERR_NONE) {
                    object_register(S("nobox"), symbol_unique(), view);
                    object_attach_byptr(x, view);
                }
            }
        }
        object *wind = nullptr;
        if (alive(view)) object_method(view, S("getwind"), &wind);
        if (alive(wind) && my_object_getmethod(wind, S("constraincontent"))) {
            atom cc[4];
            const long v[4] = {310, 280, 3000, 3000};
            for (int i = 0; i < 4; ++i) atom_setlong(cc + i, v[i]);
            typedmess(wind, S("constraincontent"), 4, cc);
        }
    } else {
        // Made once and kept while it lives; later calls only put it into the drawer again.
        if (!alive(x->ownview)) {
            atom av[2];
            atom_setobj(av, x->patcher);
            atom_setsym(av + 1, S(""));
            x->ownview = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
            if (x->ownview) {
                object_attr_setobj(x->ownview, S("owner"), &x->ob);
                if (object_attach_byptr(x, x->ownview) != RUV_ERR_NONE) {
                    object_register(S("nobox"), symbol_unique(), x->ownview);
                    object_attach_byptr(x, x->ownview);
                }
            }
        }
        // Stays null when the target is gone, and the drawer is then left alone.
        object *root = nullptr;
        if (alive(x->targetview)) object_method(x->targetview, S("rootpatcherview"), &root);
        if (alive(root) && alive(x->ownview)) {
            object_method(root, S("opendrawerwithpatcherview"), x->ownview);
            // Shown in the drawer, the view counts as visible until the drawer hides it.
            if (!patcherview_get_visible(x->ownview)) patcherview_set_visible(x->ownview, 1);
        }
    }
    layout(x);
    if (editname && alive(x->inspector)) {
        atom a;
        // Tab 3 is the last of the four from inspector_maketab. It is chosen before "varname" is
        // opened for editing, because choosing a tab makes the list select its view again.
        atom_setlong(&a, 3);
        if (alive(x->tab)) typedmess(x->tab, S("int"), 1, &a);
        object_method(x->inspector, S("editattr"), S("varname"));
    }
}

void inspectorcontroller_checkselection(object *ctl, long force)
{
    if (t_inspectorcontroller *x = cast(ctl)) checkselection(x, force);
}

void inspectorcontroller_activewindow(object *ctl, object *window)
{
    if (t_inspectorcontroller *x = cast(ctl)) activewindow(x, window);
}

// flag is in effect a count of atoms: only 1 with a live object sets a target, and anything else
// clears it.
void inspectorcontroller_setactiveview(object *ctl, long flag, atom *view)
{
    t_inspectorcontroller *x = cast(ctl);
    if (!x) return;
    object *v = flag == 1 && view && atom_gettype(view) == atomtype_obj
                    ? static_cast<object *>(atom_getobj(view))
                    : nullptr;
    set_targetview(x, alive(v) ? v : nullptr);
    // A side bar keeps its holder, which is its key in s_sidebars; the shared controller takes
    // over the new target's.
    if (x->targetview) x->holder = x->sidebar ? x->holder : holder_of(x->targetview);
    checkselection(x, 0);
}

void inspectorcontroller_settitle(object *ctl)
{
    t_inspectorcontroller *x = cast(ctl);
    if (!x || !alive(x->patcher)) return;
    // A box is named after the object inside it; a patcher under inspection is named itself, hence
    // box mode 0. A name of "dial" gives "dial inspector", before translation.
    symbol *name = objectlist_objectname(x->inspectees, inspecting_patcher(x) ? 0 : 1, x->sidebar);
    char title[1024];
    if (!name || name == S(""))
        std::snprintf(title, sizeof title, "%s", str_tr("inspector"));
    else
        sprintf_tr(title, "%s inspector", name->name);
    object_attr_setsym(x->patcher, S("title"), gensym(title));
}
