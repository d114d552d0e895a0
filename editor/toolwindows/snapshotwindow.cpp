// The snapshot window: a small locked patcher holding a snapshot list view, shown in a
// window of its own or in a side bar, that follows the active patcher view's selection
// (the snapshots of the one selected box's object, or with nothing selected those of
// the patcher) and carries the snapshot commands. Edits of the list run inside the
// user-interface event context that lets the list record them for undo.
#include "editor/toolwindows/snapshotwindow.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/toolwindows/snapshotlistview.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Ties one snapshot list to whatever the user has selected and turns commands into messages to the
// object whose snapshots are listed. A change of the active window or of a selection arrives in
// sw_notify, passes through follow_window and checkselection, and ends in set_snapshotobject,
// which hands the object to the list and renames the patcher. Commands take the row from the list
// and the target from snapshotobject. The patcher and view are made and freed here; the other
// pointers are borrowed. Objects are attached so that their "free" notice clears the matching
// field, and stored pointers are tested with alive before use.
struct t_snapshotwindow {
    object ob;
    object *patcher;
    object *view;
    object *listbox;
    object *holder;
    object *holderwindow;
    object *activeview;
    object *app;
    object *snapshotobject;
    char dragging;
};

ruvclass *s_class = nullptr;
// One flag shared by all snapshot windows. The toggle command re-evaluates the window it was sent
// to; another window picks the new value up at its next checkselection.
char s_snapshotwindow_showpatchersnapshots = 1;

symbol *S(const char *s)
{
    return gensym(s);
}

// The cast drops the signature of fn, so the compiler cannot check it against its use. The
// argument types given at registration, and the callers of untyped methods, have to match the real
// parameters.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// False for null as well as for an object that object_isnogood rejects, so callers need no null
// test of their own.
bool alive(void *o)
{
    return o && !object_isnogood(static_cast<object *>(o));
}

void attach(t_snapshotwindow *x, object *o, const char *space)
{
    if (!alive(o)) return;
    // Attaching fails for an object that is not registered. It is then registered under a unique
    // name in the given name space and attached again; an object that already has a registration
    // keeps it, and space goes unused.
    if (object_attach_byptr(x, o) != RUV_ERR_NONE) {
        object_register(S(space), symbol_unique(), o);
        object_attach_byptr(x, o);
    }
}

// Does nothing for null or a dead object, so a field can be passed whatever its state.
void detach(t_snapshotwindow *x, object *o)
{
    if (alive(o)) object_detach_byptr(x, o);
}

object *snapobj(t_snapshotwindow *x)
{
    return alive(x->snapshotobject) ? x->snapshotobject : nullptr;
}

// Sends a message without arguments and reads the answer as a number. An object that does not know
// the message gives 0, the same as one that answers 0.
long ask(object *o, const char *message)
{
    if (!o || !zgetfn(o, S(message))) return 0;
    return static_cast<long>(reinterpret_cast<intptr_t>(object_method(o, S(message))));
}

// Gives -1 when the list is gone, the same value that stands for no selected row and for no row
// being edited, so callers handle these cases alike.
long list_long(t_snapshotwindow *x, const char *attr)
{
    return alive(x->listbox) ? static_cast<long>(object_attr_getlong(x->listbox, S(attr))) : -1;
}

bool is_patcher(object *o)
{
    return alive(o) && object_classname(o) == S("jpatcher");
}

// Opens the event context on construction and closes it on destruction. The braces around an edit
// therefore decide which messages belong to it, and an early return still closes it.
struct ListEdit {
    explicit ListEdit(object *source) { eventcontext_begin(EVENTCONTEXT_CLASS_UI, 772, nullptr, source); }
    ~ListEdit() { eventcontext_end(); }
};

// ---- title and the snapshot object ---------------------------------------------------------

void set_title(t_snapshotwindow *x)
{
    if (!alive(x->patcher)) return;
    char title[256];
    object *o = snapobj(x);
    if (o) {
        std::string name;
        if (is_patcher(o)) {
            name = "patcher";
        } else if (my_object_getmethod(o, S("helpname"))) {
            char buffer[256] = "";
            object_method(o, S("helpname"), buffer);
            buffer[sizeof buffer - 1] = 0;
            name = buffer;
        }
        // Reached with an empty name when the object has no "helpname" method or answered with
        // nothing. An object of class foo~ then gives "foo~ snapshots".
        if (name.empty()) name = object_classname(o)->name;
        sprintf_tr(title, "%s snapshots", name.c_str());
    } else {
        std::snprintf(title, sizeof title, "%s", str_tr("snapshots"));
    }
    object_attr_setsym(x->patcher, S("title"), gensym(title));
}

void set_snapshotobject(t_snapshotwindow *x, object *o)
{
    // The attachment moves only when the object changes, and the old one is detached before its
    // pointer is overwritten. The steps after this block run even for the same object, so a first
    // call with null still sets up the list and the title.
    if (x->snapshotobject != o) {
        detach(x, x->snapshotobject);
        x->snapshotobject = o;
        attach(x, o, "nobox");
    }
    if (alive(x->listbox)) object_attr_setobj(x->listbox, S("refobject"), o);
    set_title(x);
    // Tells whatever is attached to this window that the autosave state may differ now that the
    // object may have changed.
    object_notify(x, S("updateautosavesnapshotstate"), nullptr);
}

void fit_list(t_snapshotwindow *x)
{
    rect r{};
    if (!alive(x->listbox) || !alive(x->view) || object_attr_get_rect(x->view, S("rect"), &r) != RUV_ERR_NONE)
        return;
    // The list is placed in the view's own coordinates, so the view's position is dropped and its
    // size kept. A view at 600, 100 sized 250 by 600 gives the list 0, 0, 250, 600.
    r.x = r.y = 0;
    jbox_set_rect_for_view(x->listbox, x->view, &r);
}

object *active_patcher(t_snapshotwindow *x)
{
    return alive(x->activeview) ? static_cast<object *>(object_attr_getobj(x->activeview, S("patcher")))
                                : nullptr;
}

void checkselection(t_snapshotwindow *x)
{
    // Nothing is followed while the view is hidden; the list keeps the object it had until a later
    // check finds the view visible.
    if (!alive(x->view) || !patcherview_get_visible(x->view)) return;
    object *candidate = nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (alive(x->activeview) &&
        object_attr_getvalueof(x->activeview, S("selectedboxes"), &ac, &av) != RUV_ERR_NONE)
        ac = 0;
    // One selected box counts only if its object can take snapshots; if not, the candidate stays
    // null and the patcher is not used instead. Two or more boxes match neither branch and also
    // give null, which empties the list.
    if (ac == 1 && av && atom_gettype(av) == atomtype_obj) {
        object *box = static_cast<object *>(atom_getobj(av));
        object *o = alive(box) ? jbox_get_object(box) : nullptr;
        if (alive(o) && ask(o, "cansnapshot")) candidate = o;
    } else if (ac == 0 && s_snapshotwindow_showpatchersnapshots) {
        object *p = active_patcher(x);
        if (alive(p) && zgetfn(p, S("cansnapshot"))) candidate = p;
    }
    // The attribute call allocated this array for the caller. The box has been read from it by
    // now, so it can be released on this one path.
    if (av) sysmem_freeptr(av);
    if (!alive(x->activeview) && !x->holder) {
        // A window of its own keeps its object until a patcher view is active.
        candidate = snapobj(x);
    }
    // Leaves the list alone while a name is being edited and the object is unchanged, because
    // set_snapshotobject would assign the list its object again. A change of object goes through
    // even during an edit.
    if (candidate && candidate == snapobj(x) && list_long(x, "rowtoedit") != -1) return;
    set_snapshotobject(x, candidate);
    fit_list(x);
}

void set_activeview(t_snapshotwindow *x, object *view)
{
    if (view == x->activeview) return;
    detach(x, x->activeview);
    x->activeview = view;
    // The "enddrag" of the old view no longer arrives after the detach. A flag left at 1 would
    // make sw_notify ignore selection changes of the new view.
    x->dragging = 0;
    attach(x, view, "nobox");
}

object *view_of_window(object *window)
{
    // A window answers "getassoc" with the object it shows.
    object *view = alive(window) && zgetfn(window, S("getassoc"))
                       ? static_cast<object *>(object_method(window, S("getassoc")))
                       : nullptr;
    return alive(view) ? view : nullptr;
}

void follow_window(t_snapshotwindow *x, object *window)
{
    object *view = view_of_window(window);
    // Activating the snapshot window itself ends here, so it does not start to follow its own
    // view. A window without a view leaves the last followed view in place.
    if (!view || view == x->view || view == x->activeview) return;
    if (x->holder) {
        // In a holder, only the holder's own window matters; other windows becoming active change
        // nothing.
        if (window != x->holderwindow) return;
        object *tab = nullptr;
        if (alive(x->holder) && zgetfn(x->holder, S("currenttabpatcherview")))
            object_method(x->holder, S("currenttabpatcherview"), &tab);
        // The current tab is followed when the holder reports one, otherwise the holder itself.
        set_activeview(x, alive(tab) ? tab : x->holder);
    } else {
        // Without a holder the window follows whichever patcher view becomes active.
        if (object_classname(view) != S("patcherview")) return;
        set_activeview(x, view);
    }
    checkselection(x);
}

// ---- creation --------------------------------------------------------------------------------

void make_view(t_snapshotwindow *x, bool windowless)
{
    if (alive(x->view)) {
        // Detached first so that freeing the old view does not come back as a "free" notice. Any
        // pointer to the old view kept by a caller is invalid after this.
        detach(x, x->view);
        object_free(x->view);
    }
    atom av[2];
    atom_setobj(av, x->patcher);
    atom_setsym(av + 1, S(""));
    x->view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), windowless ? 2 : 1, av));
    if (!x->view) return;
    attach(x, x->view, "nobox");
    object_attr_setobj(x->view, S("owner"), &x->ob);
}

void make_patcher(t_snapshotwindow *x)
{
    // Used for both the patcher's default rectangle and the list's first one. The list's values
    // last until fit_list sizes it to the view.
    const double r[4] = {600, 100, 250, 600};
    dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title snapshots @presentation 0 @noedit 1 @toolbarid snapshots", r[0],
        r[1], r[2], r[3]);
    if (!d) return;
    atom a;
    atom_setobj(&a, d);
    x->patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // The dictionary is needed only while the patcher is built and is freed here, whether or not
    // that worked. sw_new deals with a null patcher.
    object_free(d);
    if (!x->patcher) return;
    attach(x, x->patcher, "nobox");
    jcolor_linkcolor(x->patcher, S("inspector_background"), S("locked_bgcolor"));
    object_attr_setlong(x->patcher, S("locked"), 1);
    object_attr_setlong(x->patcher, S("enablehscroll"), 0);
    object_attr_setlong(x->patcher, S("enablevscroll"), 0);
    // The list's class has to exist before newobject_sprintf can make a box of it by name.
    snapshotlistview_initclass();
    x->listbox = newobject_sprintf(
        x->patcher, "@ruvclass snapshotlistview @patching_rect %.2f %.2f %.2f %.2f", r[0], r[1], r[2], r[3]);
    if (alive(x->listbox)) object_attr_setobj(x->listbox, S("owner"), &x->ob);
}

void *sw_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_snapshotwindow *>(object_alloc(s_class));
    if (!x) return nullptr;
    // Cleared before the first step that can fail, because object_free runs sw_free, which reads
    // these fields. The app field is set further down, but still before that exit.
    x->patcher = x->view = x->listbox = x->holder = x->holderwindow = x->activeview = x->snapshotobject =
        nullptr;
    x->dragging = 0;
    object *first =
        argc > 0 && atom_gettype(argv) == atomtype_obj ? static_cast<object *>(atom_getobj(argv)) : nullptr;
    object *holder = argc > 1 && atom_gettype(argv + 1) == atomtype_obj
                         ? static_cast<object *>(atom_getobj(argv + 1))
                         : nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    x->app = alive(S("ruv")->thing) ? static_cast<object *>(S("ruv")->thing) : nullptr;
    // Read before this window's own patcher and view exist, so that follow_window at the end
    // starts from the window that was active beforehand.
    object *window = x->app ? static_cast<object *>(object_attr_getobj(x->app, S("activewindow"))) : nullptr;
    make_patcher(x);
    if (!x->patcher) {
        object_free(x);
        return nullptr;
    }
    // The object passed in is a starting value. The follow_window call below may replace it with
    // what the active view has selected.
    set_snapshotobject(x, alive(first) ? first : nullptr);
    attach(x, x->listbox, "box");
    x->holder = alive(holder) ? holder : nullptr;
    if (x->holder) {
        make_view(x, false);
        // The holder writes its window through the pointer. If it has no such method the field
        // stays null, and follow_window then ignores every window.
        if (zgetfn(x->holder, S("getholder"))) object_method(x->holder, S("getholder"), &x->holderwindow);
        if (zgetfn(x->holder, S("setdocwindowview")))
            object_method(x->holder, S("setdocwindowview"), x->view);
    } else {
        make_view(x, true);
        typedmess(x->patcher, S("vis"), 0, nullptr);
    }
    // Attached after the patcher, list and view are in place, so a change of the active window
    // finds a complete object.
    if (x->app) attach(x, x->app, "nobox");
    follow_window(x, window);
    return x;
}

// Detaches from everything before freeing, so the frees below do not re-enter sw_notify. The view
// goes before the patcher it shows. When the patcher's own "free" notice led here, x->patcher is
// already null and the block is skipped.
void sw_free(t_snapshotwindow *x)
{
    detach(x, x->app);
    detach(x, x->activeview);
    detach(x, x->snapshotobject);
    detach(x, x->listbox);
    detach(x, x->view);
    if (object *p = x->patcher; alive(p)) {
        detach(x, p);
        x->patcher = nullptr;
        if (alive(x->view)) object_free(x->view);
        x->view = nullptr;
        object_free(p);
    }
}

void *sw_notify(t_snapshotwindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    auto *from = static_cast<object *>(sender);
    // For "attr_modified" the data is the attribute object, and its name tells which attribute
    // changed. For other messages attr stays null and matches none of the names compared below.
    symbol *attr = msg == S("attr_modified") && data ? attr_getname(static_cast<object *>(data)) : nullptr;
    if (msg == S("free")) {
        if (from == x->patcher) {
            detach(x, x->patcher);
            detach(x, x->view);
            // The patcher is already being freed by someone else, so the pointers are cleared to
            // keep sw_free from freeing it again. The window goes with its patcher: x is gone
            // after object_free and must not be touched before the return.
            x->patcher = x->view = x->listbox = nullptr;
            object_free(x);
        } else if (from == x->activeview) {
            // Only the pointer is dropped. The list keeps its object until the next
            // checkselection.
            x->activeview = nullptr;
        } else if (from == x->snapshotobject) {
            // Detaches directly instead of through detach, which would skip an object that alive
            // no longer accepts. The field is cleared first, so the call below just empties the
            // list and resets the title.
            object_detach_byptr(x, from);
            x->snapshotobject = nullptr;
            set_snapshotobject(x, nullptr);
        } else if (from == x->view) {
            x->view = nullptr;
        } else if (from == x->listbox) {
            x->listbox = nullptr;
        } else if (from == x->app) {
            x->app = nullptr;
        }
        return nullptr;
    }
    if (from == x->app && attr == S("activewindow")) {
        follow_window(x, static_cast<object *>(object_attr_getobj(x->app, attr)));
    } else if (from == x->view && attr == S("rect")) {
        fit_list(x);
    } else if (from && from == x->activeview) {
        // Selection changes during a drag are skipped, so the list does not switch objects under
        // the pointer. The "enddrag" branch makes up for them with one check.
        if (attr == S("selectedboxes") && !x->dragging) {
            checkselection(x);
        } else if (msg == S("startdrag")) {
            x->dragging = 1;
        } else if (msg == S("enddrag")) {
            x->dragging = 0;
            checkselection(x);
        }
    } else if (from && from == x->snapshotobject) {
        if (attr == S("snapshotvalid") || msg == S("snapshotlistchanged")) {
            // The object may have lost or gained the ability to be shown, so the selection is
            // judged again first. That check can return early, for a hidden view or an open name
            // editor, which is why the rows are rebuilt by a separate call.
            checkselection(x);
            if (alive(x->listbox)) snapshotlistview_refresh(x->listbox);
        }
    }
    return nullptr;
}

// ---- methods ---------------------------------------------------------------------------------

object *sw_makepatcherview(t_snapshotwindow *x, long flag)
{
    make_view(x, flag != 0);
    return x->view;
}

long sw_getautosave(t_snapshotwindow *x)
{
    object *o = snapobj(x);
    return o ? static_cast<long>(object_attr_getlong(o, S("autosavesnapshot"))) : 0;
}

void sw_setautosave(t_snapshotwindow *x, long value)
{
    object *o = snapobj(x);
    if (!o) return;
    object *p = active_patcher(x);
    auto *c = alive(p) ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(p)) : nullptr;
    // Goes through the controller of the followed patcher when there is one; without it the
    // attribute is set directly on the object.
    if (c)
        jpatchercontroller_autosavesnapshot(c, o, static_cast<char>(value));
    else
        object_attr_setlong(o, S("autosavesnapshot"), value);
}

long sw_toolbarcommandvisible(t_snapshotwindow *x, symbol *command)
{
    // The toggle is hidden while some other object's snapshots are listed. It shows for a patcher
    // and also for an empty list, where it is the way to turn the patcher's snapshots back on.
    if (command == S("sidebarpatchersnapshots") && snapobj(x) && !is_patcher(snapobj(x))) return 0;
    return 1;
}

long sw_updatecommand(t_snapshotwindow *x, symbol *command, long *handled)
{
    if (handled) *handled = 1;
    return object_commandenabled(x, command);
}

void sw_refreshcommands(t_snapshotwindow *x)
{
    object *view = alive(x->patcher) ? jpatcher_get_firstview(x->patcher) : nullptr;
    if (alive(view)) object_method(view, S("commandupdate"));
}

bool usable(t_snapshotwindow *x)
{
    return snapobj(x) && alive(x->listbox) && list_long(x, "selectedsnapshot") >= 0;
}

void sw_doubleclicked(t_snapshotwindow *x)
{
    if (object_commandenabled(x, S("snapshotwindowrestore")))
        object_handlecommand(x, S("snapshotwindowrestore"), 0, nullptr, nullptr);
}

void sw_deleteselected(t_snapshotwindow *x)
{
    object_handlecommand(x, S("snapshotwindowdeletesnapshot"), 0, nullptr, nullptr);
}

jpatchercontroller *editing_controller(t_snapshotwindow *x)
{
    object *p = active_patcher(x);
    return alive(p) ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(p)) : nullptr;
}

void send_row(object *o, const char *message, long row)
{
    atom a;
    atom_setlong(&a, row);
    typedmess(o, S(message), 1, &a);
}

// The checks are layered, and the place of a command matters: first those that need no snapshot
// object, then those that need the object and the list, and last, after the test of row, those
// that act on a selected row. A command whose need is not met returns -1. The result atom is set
// to 1 in every case.
long command_handler(t_snapshotwindow *x, symbol *name, long, atom *, atom *result)
{
    if (result) atom_setlong(result, 1);
    const std::string n = name->name;
    if (n == "closesidebar") {
        if (alive(x->activeview)) {
            // The view closes its side bar itself when it can; otherwise its window's drawer closes.
            if (zgetfn(x->activeview, S("closesidebar"))) {
                object_method(x->activeview, S("closesidebar"));
            } else {
                object *root = nullptr;
                if (zgetfn(x->activeview, S("rootpatcherview")))
                    object_method(x->activeview, S("rootpatcherview"), &root);
                patcherview_closepatcherdrawer(alive(root) ? root : x->activeview);
            }
        }
        return 0;
    }
    if (n == "titleenabler" || n == "autosavesnapshotenabler") return 0;
    if (n == "sidebarpatchersnapshots") {
        s_snapshotwindow_showpatchersnapshots = !s_snapshotwindow_showpatchersnapshots;
        checkselection(x);
        return 0;
    }
    if (n == "undo" || n == "redo") {
        jpatchercontroller *c = editing_controller(x);
        if (!c) return -1;
        if (n == "undo")
            jpatchercontroller_undo(c);
        else
            jpatchercontroller_redo(c);
        return 0;
    }
    object *o = snapobj(x);
    if (!o || !alive(x->listbox)) return -1;
    const long row = list_long(x, "selectedsnapshot");
    if (n == "exportallsnapshots") {
        // The command name doubles as the message name. An object without the method is passed
        // over and the command still returns 0.
        if (my_object_getmethod(o, name)) typedmess(o, name, 0, nullptr);
        return 0;
    }
    if (n == "importsnapshots") {
        // The imported snapshots are an edit of the list, undoable as the others are.
        if (my_object_getmethod(o, name)) {
            ListEdit edit(o);
            typedmess(o, name, 0, nullptr);
        }
        return 0;
    }
    if (n == "snapshotwindowaddsnapshot") {
        auto *proposed = static_cast<symbol *>(
            zgetfn(o, S("proposename"))
                ? object_method(o, S("proposename"),
                                reinterpret_cast<void *>(list_long(x, "lastselectedrow")))
                : nullptr);
        atom a[2];
        // The number sent is the present count. With three snapshots in rows 0 to 2 it is 3, the
        // row after the last. The name is a second argument only when the object proposed one.
        atom_setlong(a, ask(o, "getnumsnapshots"));
        atom_setsym(a + 1, proposed ? proposed : S(""));
        {
            ListEdit edit(o);
            typedmess(o, S("addsnapshot"), proposed ? 2 : 1, a);
        }
        // Runs after the edit has closed, since selecting a row is not part of it. The row is the
        // one the object now reports as current, or 0 if it has no such method.
        object_attr_setlong(x->listbox, S("selectedsnapshot"), ask(o, "getcurrentsnapshot"));
        return 0;
    }
    if (row < 0) return -1;
    if (n == "snapshotwindowrestore") {
        send_row(o, "restore", row);
    } else if (n == "snapshotwindowsnapshot") {
        // Both messages fall into one edit, so taking the snapshot and making it current stay
        // together.
        ListEdit edit(o);
        send_row(o, "snapshot", row);
        object_method(o, S("setcurrentsnapshot"), reinterpret_cast<void *>(row));
    } else if (n == "snapshotwindoweditsnapshot") {
        // Setting this attribute opens the row's name editor. While it is not -1, checkselection
        // leaves an unchanged object alone.
        object_attr_setlong(x->listbox, S("rowtoedit"), row);
    } else if (n == "snapshotwindowtoggleembedsnapshot") {
        // Computes the opposite of the present state: an embedded snapshot gives 0. An object that
        // cannot report the state counts as not embedded, giving 1.
        const long on = zgetfn(o, S("getembedsnapshot")) &&
                                object_method(o, S("getembedsnapshot"), reinterpret_cast<void *>(row))
                            ? 0
                            : 1;
        object_method(o, S("setembedsnapshot"), reinterpret_cast<void *>(row), reinterpret_cast<void *>(on));
    } else if (n == "snapshotwindowdeletesnapshot") {
        ListEdit edit(o);
        send_row(o, "deletesnapshot", row);
    } else if (n == "exportsnapshot") {
        send_row(o, "exportsnapshot", row);
    }
    return 0;
}

// Returns 1 whatever the state: the tick shows on or off, and the command itself stays enabled.
long ticked(symbol *command, bool on)
{
    jmenu_command_setstate(command, on ? 1 : 0);
    return 1;
}

long command_enabler(t_snapshotwindow *x, symbol *name)
{
    const std::string n = name->name;
    if (n == "closesidebar") return 1;
    if (n == "titleenabler") {
        const bool focus =
            alive(x->view) && zgetfn(x->view, S("hasfocus")) && object_method(x->view, S("hasfocus"));
        return ticked(name, focus);
    }
    if (n == "sidebarpatchersnapshots") return ticked(name, s_snapshotwindow_showpatchersnapshots != 0);
    if (n == "undo" || n == "redo") {
        jpatchercontroller *c = editing_controller(x);
        if (!c) return 0;
        const bool undo = n == "undo";
        if (!(undo ? jpatchercontroller_canundo(c) : jpatchercontroller_canredo(c))) return 0;
        symbol *cat = undo ? jpatchercontroller_topundocategory(c) : jpatchercontroller_topredocategory(c);
        // Undo and redo are offered here only when the next step concerns the snapshot list. After
        // a different kind of patcher edit the category differs and the command is disabled,
        // though the controller could undo. The comparison is made here and not in the handler.
        return cat == S("snapshotlist") ? 1 : 0;
    }
    object *o = snapobj(x);
    if (n == "importsnapshots" || n == "autosavesnapshotenabler") return o ? 1 : 0;
    if (!o || !alive(x->listbox)) return 0;
    if (n == "snapshotwindowaddsnapshot") return ask(o, "cansnapshot") ? 1 : 0;
    if (n == "exportallsnapshots") return ask(o, "getnumsnapshots") > 0 ? 1 : 0;
    // Any command not named above lands here and needs an object, a list and a selected row.
    return usable(x) ? 1 : 0;
}

// Every name here is registered with the same handler and enabler. A new command needs an entry
// here and a branch in command_handler; without one in command_enabler it requires a selected row.
const char *const kCommands[] = {"closesidebar",
                                 "titleenabler",
                                 "sidebarpatchersnapshots",
                                 "snapshotwindowrestore",
                                 "snapshotwindowsnapshot",
                                 "snapshotwindowaddsnapshot",
                                 "snapshotwindoweditsnapshot",
                                 "snapshotwindowtoggleembedsnapshot",
                                 "snapshotwindowdeletesnapshot",
                                 "exportsnapshot",
                                 "exportallsnapshots",
                                 "importsnapshots",
                                 "autosavesnapshotenabler",
                                 "undo",
                                 "redo"};

}  // namespace

void snapshotwindow_initclass(void)
{
    DeferredMaker making(snapshotwindow_initclass);
    if (!making.first() || s_class) return;
    // The list's class is made along with the window's, because either deferred name leads to this
    // function.
    snapshotlistview_makeclass();
    ruvclass *c = class_new("snapshotwindow", M(sw_new), M(sw_free), sizeof(t_snapshotwindow), nullptr,
                            atomtype_gimme, 0);
    const std::pair<const char *, method> cant[] = {
        {"notify", M(sw_notify)},
        {"makepatcherview", M(sw_makepatcherview)},
        {"getautosavesnapshotstate", M(sw_getautosave)},
        {"setautosavesnapshotstate", M(sw_setautosave)},
        {"toolbarcommandvisible", M(sw_toolbarcommandvisible)},
        {"updatecommand", M(sw_updatecommand)},
    };
    // These methods are marked as not callable through typed messages. Their C signatures are
    // unchecked, so a changed parameter list has to be matched by every caller.
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addmethod(c, M(sw_refreshcommands), "refreshcommands", 0);
    class_addmethod(c, M(sw_doubleclicked), "doubleclicked", 0);
    class_addmethod(c, M(sw_deleteselected), "deleteselectedsnapshot", 0);
    for (const char *command : kCommands)
        class_addcommand(c, M(command_handler), M(command_enabler), nullptr, command);
    // This attribute and the three below read their struct field directly by offset and refuse to
    // be set, so the fields have to remain plain object pointers.
    class_addattr(c, attr_offset_new("patcherview", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     nullptr, nullptr, offsetof(t_snapshotwindow, view)));
    class_addattr(c, attr_offset_new("snapshotobject", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     nullptr, nullptr, offsetof(t_snapshotwindow, snapshotobject)));
    class_addattr(c, attr_offset_new("listbox", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_snapshotwindow, listbox)));
    class_addattr(c, attr_offset_new("patcher", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(t_snapshotwindow, patcher)));
    class_register(S("nobox"), c);
    // Set last, once the class is complete and registered. sw_new allocates from it, and a
    // non-null value turns later calls of both functions below the namespace into no-ops.
    s_class = c;
}

void snapshotwindow_registerdeferred(void)
{
    if (s_class) return;
    class_register_deferred(S("nobox"), S("snapshotwindow"), snapshotwindow_initclass);
    // Both names share one maker, so whichever is needed first creates both classes.
    class_register_deferred(S("box"), S("snapshotlistview"), snapshotwindow_initclass);
}

long snapshotwindow_showpatchersnapshots(void)
{
    return s_snapshotwindow_showpatchersnapshots;
}
