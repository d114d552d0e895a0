// The console window controller: the console patcher with its viewer box and search
// rows, the view that shows it (the one standalone window, or a side-bar view), the
// console commands with their enablers, the console preferences, saving the console
// as text, the standalone window's place, and following the active patcher.
#include "editor/console/ruvwindowcontroller.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "editor/components/fontpanel.h"
#include "editor/console/eventviewercomponent.h"
#include "editor/console/eventviewermodel.h"
#include "editor/console/ruvviewerbox.h"
#include "editor/console/ruvwindow.h"
#include "graphics/jgraphics/desktop.h"
#include "kernel/prefs/prefs_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/systemclip.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Going through void (*)(void) keeps compilers that warn about casts between unlike function types
// quiet. The cast hides any mismatch: the function's real parameters must agree with how the
// message, accessor or command is called, because the compiler no longer checks them.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

// Guards the object pointers kept in the controller, whose objects can be freed by others. A null
// pointer and one that object_isnogood rejects count the same, so callers need a single test
// before they send a message.
bool live(object *o)
{
    return o && !object_isnogood(o);
}

class WindowListener;

// Memory for this record comes from object_alloc, which runs no C++ constructors. Hence the row
// list is a pointer, made in ruvwindowcontroller_new and deleted in controller_free; a member with
// a constructor of its own must be held the same way, and a new field needs its starting value set
// in ruvwindowcontroller_new.
struct t_ruvwindowcontroller {
    object ob;
    object *patcher;
    object *patcherview;
    object *rootpatcher;
    object *rootpatcherview;
    object *viewerbox;
    char showonlyerrors;
    // While set, the list is narrowed to the active patcher of the root view, and
    // ruvwindowcontroller_updateactivepatcher moves the model's currentPatcher along as the active
    // view changes.
    char filteractive;
    char menubusy;
    char now;
    char showtimestamps;
    char sidebar;
    std::vector<t_searchrow *> *rows;
    // Owned, and made just for the standalone window; a side-bar controller keeps null here,
    // because its place is not saved.
    WindowListener *listener;
};

using Controller = t_ruvwindowcontroller;

ruvclass *g_class = nullptr;
// The one controller that has a window of its own, or null. forget_standalone must clear it before
// that controller is freed, since the preference and font code read through it.
Controller *g_standalone = nullptr;

// The console preferences and their limits.
struct Settings {
    // Left, top, width and height. A new patcher opens with this rectangle, WindowListener
    // overwrites it as the window moves, and rect_set refuses a width or height below 100.
    double rect[4] = {730, 100, 575, 480};
    symbol *fontname = nullptr;
    double fontsize = 12;
};
// The font name is filled in on first use, when the symbol is wanted, so callers can use fontname
// without a null test. fontname_set keeps that true by refusing a missing symbol.
Settings &settings()
{
    static Settings s;
    if (!s.fontname) s.fontname = S("Arial");
    return s;
}

// Height of one search row above the list: two rows push the top of the list down to 60.
constexpr double kRowHeight = 30;
const long kTextType = static_cast<long>(RUV_FOURCC('T', 'E', 'X', 'T'));

// Entry check for the public functions, which take a plain object. Symbols are unique, so
// comparing the class name by pointer is enough, and null, dead or foreign objects come back as
// null before a field of theirs is read as a Controller's.
Controller *as_controller(object *o)
{
    return live(o) && object_classname(o) == S("ruvwindowcontroller") ? reinterpret_cast<Controller *>(o)
                                                                      : nullptr;
}

object *app()
{
    object *a = static_cast<object *>(S("ruv")->thing);
    return live(a) ? a : nullptr;
}

RuvWindowEventViewerModel *model_of(Controller *x)
{
    return x && live(x->viewerbox) ? ruvviewerbox_getmodel(x->viewerbox) : nullptr;
}

void refresh_list(Controller *x)
{
    if (live(x->viewerbox)) ruvviewerbox_refresh(x->viewerbox);
}

// The model works out its shown rows first, and then the box is refreshed, so that what is drawn
// matches the new filter. With the viewer box gone both steps do nothing.
void rebuild(Controller *x)
{
    if (RuvWindowEventViewerModel *m = model_of(x)) m->filterChanged();
    refresh_list(x);
}

// Text for attribute values: quoted, so that names with blanks stay one value.
std::string quoted(const char *text)
{
    std::string out = "\"";
    for (const char *c = text ? text : ""; *c; ++c) {
        // A quote or backslash inside the name would end or bend the quoted value, so each gets a
        // backslash in front: My "Mono" becomes "My \"Mono\"" with the outer quotes added.
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

void view_rect(Controller *x, double r[4])
{
    // Zeroed first, so that without a live view the width and height are 0. Callers rely on this:
    // they test the size to tell that there is no rectangle to use.
    r[0] = r[1] = r[2] = r[3] = 0;
    if (live(x->patcherview)) object_attr_getdouble_array(x->patcherview, S("rect"), 4, r);
}

// ---- the standalone window's place ---------------------------------------------------------

void save_preferences_later(void *, symbol *, long, atom *)
{
    preferences_savenow();
}

// Follows the standalone window: keeps settings().rect current on each move or resize, lays the
// console out again after a resize, and saves the preferences once the window has come to rest. It
// holds a plain pointer to its controller, so it has to be deleted before the controller goes,
// which forget_standalone and controller_free see to.
class WindowListener : public juce::ComponentListener, private juce::Timer {
public:
    WindowListener(Controller *owner, juce::Component *window) : owner_(owner), window_(window)
    {
        if (window) window->addComponentListener(this);
    }
    ~WindowListener() override
    {
        stopTimer();
        // The window's component may have been deleted before this listener; the SafePointer is
        // null then and there is nothing to unhook.
        if (juce::Component *w = window_.getComponent()) w->removeComponentListener(this);
    }
    void componentMovedOrResized(juce::Component &, bool, bool resized) override
    {
        if (resized) ruvwindowcontroller_resized(&owner_->ob);
        double r[4];
        view_rect(owner_, r);
        // An empty rectangle means the view is gone or not laid out yet; storing it would lose the
        // last good place.
        if (r[2] > 0 && r[3] > 0) std::copy(r, r + 4, settings().rect);
        // Starting a running timer again resets its countdown, so a drag gives one save and not
        // dozens: moves at 0, 100 and 200 ms lead to a single save at about 700 ms.
        startTimer(500);
    }

private:
    void timerCallback() override
    {
        // A JUCE timer repeats until stopped; without this line the preferences would be written
        // again every half second.
        stopTimer();
        defer_low(nullptr, M(save_preferences_later), nullptr, 0, nullptr);
    }
    Controller *owner_;
    juce::Component::SafePointer<juce::Component> window_;
};

juce::Component *window_component(object *view)
{
    // Each step may fail: no live view, no window behind it, or a window without "getcomponent".
    // The result is then null, which WindowListener accepts by listening to nothing.
    object *wind = nullptr;
    if (live(view)) object_method(view, S("getwind"), &wind);
    juce::Component *c = nullptr;
    if (live(wind) && zgetfn(wind, S("getcomponent"))) object_method(wind, S("getcomponent"), &c);
    return c;
}

// ---- building and showing ---------------------------------------------------------------------

void makepatcher(Controller *x)
{
    Settings &s = settings();
    std::string title = str_tr("Ruv Console");
    // The side bar shows the title in lower case. The change goes through juce::String because a
    // translated title may hold UTF-8 letters that a byte-by-byte conversion would miss.
    if (x->sidebar) title = juce::String::fromUTF8(title.c_str()).toLowerCase().toStdString();
    dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 "
        "@toolbarid %s "
        "@defaultfocusbox theruvviewer",
        s.rect[0], s.rect[1], s.rect[2], s.rect[3], quoted(title.c_str()).c_str(), 0.999, 0.999, 0.999, 1.0,
        x->sidebar ? "sidebarruvwindow" : "standaloneruvwindow");
    // On this return, and when the patcher cannot be made, x->patcher stays null.
    // ruvwindowcontroller_new still answers the controller, and ruvwindowcontroller_vis then
    // refuses to show it.
    if (!d) return;
    atom a;
    atom_setobj(&a, d);
    x->patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // The dictionary served only to describe the new patcher and is released here, whether or not
    // the patcher was made.
    object_free(d);
    if (!x->patcher) return;
    object_attr_setlong(x->patcher, S("locked"), 1);
    object_attr_setlong(x->patcher, S("enablehscroll"), 0);
    object_attr_setlong(x->patcher, S("enablevscroll"), 0);
    // The box starts out filling the saved window size. That is provisional: layout gives it its
    // real place once there is a view to measure and search rows to leave room for.
    x->viewerbox =
        newobject_sprintf(x->patcher,
                          "@ruvclass ruvviewerbox @patching_rect %.6f %.6f %.6f %.6f @fontname %s @fontsize "
                          "%.2f @varname theruvviewer",
                          0.0, 0.0, s.rect[2], s.rect[3], quoted(s.fontname->name).c_str(), s.fontsize);
    fontpanel_clientwindow_setfontinfo(&x->ob, s.fontname, 0, s.fontsize);
    // Attached so that controller_notify hears the patcher's "free" message; that is how the
    // controller learns that its patcher has gone and that it must go too.
    object_attach_byptr(x, x->patcher);
    if (x->viewerbox) ruvviewerbox_setcontroller(x->viewerbox, &x->ob);
}

void free_rows(Controller *x, bool withboxes)
{
    // The list is null once controller_free has deleted it. With withboxes false the boxes inside
    // the patcher are left alone, for the case where the patcher is about to take them with it or
    // has already gone.
    if (!x->rows) return;
    for (t_searchrow *r : *x->rows) {
        if (withboxes) searchrow_freeobjects(r);
        object_free(r);
    }
    x->rows->clear();
}

void forget_standalone(Controller *x)
{
    // Does nothing for a controller that is not the standalone one, or on a second call, so the
    // close, quit and free paths can each call it without checking first.
    if (x != g_standalone) return;
    delete x->listener;
    x->listener = nullptr;
    if (object *a = app()) object_detach_byptr(x, a);
    g_standalone = nullptr;
}

void controller_free(Controller *x)
{
    // This may already delete the listener, but it leaves the pointer null, so the delete below is
    // harmless. The views are detached next, before the row list goes: a late "rect" notice would
    // otherwise reach layout, which walks that list.
    forget_standalone(x);
    delete x->listener;
    x->listener = nullptr;
    if (live(x->patcherview)) object_detach_byptr(x, x->patcherview);
    if (live(x->rootpatcherview)) object_detach_byptr(x, x->rootpatcherview);
    // The rows' boxes go with the patcher.
    free_rows(x, false);
    delete x->rows;
    x->rows = nullptr;
    if (object *p = x->patcher; live(p)) {
        // Detaching comes before object_free(p), because the patcher's "free" notice would
        // otherwise come back to controller_notify, which frees this controller a second time.
        // When the patcher went first, x->patcher is already null and this block is skipped.
        object_detach_byptr(x, p);
        x->patcher = nullptr;
        x->viewerbox = nullptr;
        object_free(p);
    }
}

void quit_task(void *)
{
    // At quit the controller is freed directly and not by way of its patcher's "free" notice, so
    // the "ruvatstartup" preference keeps its value and a console that was open can open again
    // next time.
    if (Controller *x = g_standalone) {
        forget_standalone(x);
        object_free(x);
    }
}

// ---- layout and rows ------------------------------------------------------------------------

void layout(Controller *x)
{
    double r[4];
    view_rect(x, r);
    // Without a view the height is 0, and the sizes already set are kept until
    // ruvwindowcontroller_vis has a view and calls this again.
    if (r[3] < 1) return;
    for (t_searchrow *row : *x->rows) searchrow_resized(row);
    const double top = kRowHeight * static_cast<double>(x->rows->size());
    if (live(x->viewerbox)) {
        // The list takes what the search rows leave: two rows in a 575 by 480 view put it at top
        // 60 with height 420. With five rows in a view 100 high the sum is -50, which the max
        // turns into 0.
        rect box{0, top, r[2], std::max(0.0, r[3] - top)};
        jbox_set_rect_for_sym(x->viewerbox, S("patching_rect"), &box);
    }
}

void insertsearchrow(Controller *x, t_searchrow *after)
{
    t_searchrow *row = searchrow_new(&x->ob);
    if (!row) return;
    auto &rows = *x->rows;
    auto it = std::find(rows.begin(), rows.end(), after);
    // The new row goes directly below the given one. A null row, or one that is not in the list,
    // puts it at the top, which the "addsearchrow" command uses on purpose.
    rows.insert(after && it != rows.end() ? it + 1 : rows.begin(), row);
    layout(x);
    ruvwindowcontroller_searchchanged(&x->ob);
    searchrow_update(row);
}

void deletesearchrow(Controller *x, t_searchrow *row)
{
    auto &rows = *x->rows;
    auto it = std::find(rows.begin(), rows.end(), row);
    // The search compares pointers without reading the row, so a row that was already deleted, or
    // that belongs to another controller, is ignored here before anything is freed.
    if (it == rows.end()) return;
    searchrow_freeobjects(row);
    // Taken out of the list before it is freed, since layout and ruvwindowcontroller_searchchanged
    // below walk the list and would otherwise read a dead row.
    rows.erase(it);
    object_free(row);
    layout(x);
    ruvwindowcontroller_searchchanged(&x->ob);
}

// ---- the active patcher ---------------------------------------------------------------------------

void toggle_filteractive(Controller *x)
{
    // Flipped before the checks, so switching the filter on is remembered even with no root view
    // yet; ruvwindowcontroller_updateactivepatcher reads the flag when the next active patcher is
    // reported.
    x->filteractive = !x->filteractive;
    if (!live(x->rootpatcherview)) return;
    object *active = ruvwindowcontroller_getactivepatcher(&x->ob);
    if (!active) return;
    if (RuvWindowEventViewerModel *m = model_of(x)) m->currentPatcher = x->filteractive ? active : nullptr;
    rebuild(x);
}

// ---- methods -----------------------------------------------------------------------------------------

void controller_updatecommand(Controller *x, symbol *command, long *handled)
{
    if (handled) *handled = 1;
    (void)x;
    (void)command;
}

long controller_saveto(Controller *x, const char *name, short path)
{
    RuvWindowEventViewerModel *m = model_of(x);
    if (!m || !name || !*name) return -1;
    // Saves what the list shows, so rows hidden by the filters are left out of the file. The text
    // is copied into a std::string so that the block can be freed at one place, ahead of the
    // returns below.
    char *text =
        ruvwindow_gettext(ruvwindow_get(), static_cast<long>(m->shownRows.size()), m->shownRows.data());
    const std::string body = text ? text : "";
    if (text) sysmem_freeptr(text);
    // With no text to write, the answer is success and no file is made or replaced.
    if (body.empty()) return 0;
    // Written beside the file and renamed over it: a failed write leaves no partial file.
    if (ruv_prefs::write_text(name, path, kTextType, body) != 0) return -1;
    return 0;
}

// The console is never a document to save: its window closes without asking.
void controller_okclose(Controller *, char *, short *result)
{
    if (result) *result = 3;
}

long controller_caninspect(Controller *)
{
    return 1;
}

long controller_gettypelist(Controller *, long *count, long **types)
{
    if (count) *count = 1;
    if (types) {
        *types = static_cast<long *>(sysmem_newptr(sizeof(long)));
        if (*types) **types = kTextType;
    }
    return 0;
}

long controller_getdefext(Controller *, char *ext)
{
    // The caller's buffer must hold at least 8 bytes; ".txt" and its terminator use 5 of them.
    if (ext) std::snprintf(ext, 8, "%s", ".txt");
    return 0;
}

long controller_getdeftype(Controller *, long *type)
{
    if (type) *type = kTextType;
    return 0;
}

void controller_refreshcommands(Controller *x)
{
    object *view = live(x->patcher) ? jpatcher_get_firstview(x->patcher) : nullptr;
    if (live(view) && zgetfn(view, S("commandupdate"))) object_method(view, S("commandupdate"));
}

void controller_performsearch(Controller *x, const char *text)
{
    if (!live(x->viewerbox)) return;
    object_method(x->viewerbox, S("textfilter"), text ? text : "");
    rebuild(x);
}

void controller_fontinfochanged(Controller *x)
{
    symbol *name = nullptr;
    double size = 0;
    long face = 0;
    fontpanel_clientwindow_getfontinfo(&x->ob, &name, &size, &face);
    // A missing name is passed on as null and a missing size as 0; ruvwindowcontroller_setfont
    // puts the saved preference in place of either one.
    ruvwindowcontroller_setfont(&x->ob, name && name != S("") ? name : nullptr, size);
}

void controller_searchchanged_method(Controller *x, t_searchrow *)
{
    ruvwindowcontroller_searchchanged(&x->ob);
}

void controller_insertsearchrow(Controller *x, t_searchrow *after)
{
    insertsearchrow(x, after);
}

void controller_deletesearchrow(Controller *x, t_searchrow *row)
{
    deletesearchrow(x, row);
}

// Receives notices from up to four senders: the patcher, its view, the root view of a side bar,
// and, for the standalone console, the application object. The patcher's "free" ends the
// controller itself, so it is handled first and nothing may touch x after it.
void controller_notify(Controller *x, symbol *, symbol *message, void *sender, void *data)
{
    if (sender == x->patcher && x->patcher && message == S("free")) {
        object_detach_byptr(x, x->patcher);
        // Cleared before object_free(x) below, so that controller_free does not free a patcher
        // that is already on its way out.
        x->patcher = nullptr;
        x->viewerbox = nullptr;
        if (x == g_standalone) {
            object *a = app();
            // Closing the window by hand means the console should stay closed at the next start,
            // so "ruvatstartup" becomes 0. A window that closes because the application is
            // quitting says nothing of the kind, and the preference is left at 1.
            const bool quitting = a && object_attr_getlong(a, S("quitting"));
            forget_standalone(x);
            if (!quitting) preferences_setlong(S("ruvatstartup"), 0);
        }
        object_free(x);
        return;
    }
    if (message == S("attr_modified") && data) {
        symbol *name = attr_getname(static_cast<object *>(data));
        if (sender == x->patcherview && name == S("rect")) {
            layout(x);
        } else if (sender == app() && name == S("activewindow") && x == g_standalone) {
            // When the console's own window comes to the front, listeners get "ruvwindow_updated"
            // with null data, the same form ruvwindow_clear sends. The update element sends 1 or
            // -1 instead, when new rows have arrived.
            object *w = static_cast<object *>(object_attr_getobj(sender, S("activewindow")));
            object *assoc = live(w) && zgetfn(w, S("getassoc"))
                                ? static_cast<object *>(object_method(w, S("getassoc")))
                                : nullptr;
            if (assoc && assoc == x->patcherview)
                object_notify(ruvwindow_get(), S("ruvwindow_updated"), nullptr);
        }
        return;
    }
    if (message == S("free") && sender == x->patcherview) {
        // The listener goes with the view, since it measures the window through it. The patcher
        // may live on: with patcherview null, the next ruvwindowcontroller_vis makes a new view
        // and a new listener.
        delete x->listener;
        x->listener = nullptr;
        x->patcherview = nullptr;
        return;
    }
    if (message == S("indrawer") && sender == x->patcherview) {
        x->rootpatcher = static_cast<object *>(data);
        object *root = nullptr;
        object_method(x->patcherview, S("rootpatcherview"), &root);
        // A view that is its own root is not inside another window. With a different root, the
        // controller attaches to it, because "activeviewchanged" comes from there when the user
        // switches patchers.
        if (live(root) && root != x->patcherview) {
            x->rootpatcherview = root;
            object_attach_byptr(x, root);
        }
        layout(x);
        return;
    }
    if (message == S("activeviewchanged") && sender && sender == x->rootpatcherview) {
        object *view = static_cast<object *>(data);
        object *patcher =
            live(view) ? static_cast<object *>(object_attr_getobj(view, S("patcher"))) : nullptr;
        // A view that is null or dead gives a null patcher, which empties the value of the search
        // rows that follow the active patcher.
        ruvwindowcontroller_updateactivepatcher(&x->ob, patcher);
    }
}

ruv_err get_selectedboxes(Controller *x, object *, long *ac, atom **av)
{
    // Answers for the first selected row alone, however many are selected. A row posted without an
    // object, one whose object has been freed, and an object that has no box all give the generic
    // error.
    Postrow *row = live(x->viewerbox) ? ruvviewerbox_firstselected(x->viewerbox) : nullptr;
    object *obj = row ? postrow_getobject(row) : nullptr;
    object *box = nullptr;
    if (live(obj)) object_obex_lookup(obj, S("#B"), &box);
    if (!live(box)) return RUV_ERR_GENERIC;
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setobj(*av, box);
    return RUV_ERR_NONE;
}

// ---- commands --------------------------------------------------------------------------------------

long selected(Controller *x)
{
    return live(x->viewerbox) ? ruvviewerbox_numselectedrows(x->viewerbox) : 0;
}

bool single_valid_row(Controller *x)
{
    // Exactly one row must be selected and its object must still exist: a row can stay in the list
    // longer than the object that posted it.
    if (selected(x) != 1) return false;
    Postrow *row = ruvviewerbox_firstselected(x->viewerbox);
    return row && live(postrow_getobject(row));
}

object *command_view()
{
    // Asks the active window, so the answer is the view the command was aimed at and not
    // necessarily this controller's own. Callers compare it with its root to tell a standalone
    // console from a side bar.
    object *a = app();
    object *w = a ? static_cast<object *>(object_attr_getobj(a, S("activewindow"))) : nullptr;
    return live(w) ? static_cast<object *>(object_attr_getobj(w, S("commandtarget"))) : nullptr;
}

object *root_of(object *view)
{
    object *root = nullptr;
    if (live(view) && zgetfn(view, S("rootpatcherview"))) object_method(view, S("rootpatcherview"), &root);
    return root;
}

void do_copy(Controller *x)
{
    char *text = live(x->viewerbox) ? ruvviewerbox_getselectedtext(x->viewerbox) : nullptr;
    // With no text selected, the clipboard keeps what it had.
    if (text && *text) systemclip_puttext(text, static_cast<long>(std::strlen(text)));
    if (text) sysmem_freeptr(text);
}

void do_inspect(Controller *x)
{
    object *view = command_view();
    object *root = root_of(view);
    // True when the target view is its own root, as in the standalone window; the object's
    // inspector is then opened directly. Otherwise the console sits in a side bar and the
    // surrounding root view is asked to show its inspector for the object's box.
    const bool own = view && root == view;
    Postrow *row = live(x->viewerbox) ? ruvviewerbox_firstselected(x->viewerbox) : nullptr;
    if (row) {
        object *obj = postrow_getobject(row);
        if (!live(obj)) return;
        if (own) {
            object_inspect(1, &obj);
        } else if (live(root)) {
            object *box = nullptr;
            object_obex_lookup(obj, S("#B"), &box);
            atom a;
            atom_setobj(&a, box);
            atom result;
            if (box) object_method_typed(root, S("inspector"), 1, &a, &result);
        }
        return;
    }
    atom result;
    // Nothing is selected: a side bar's root is still asked for its inspector, with no box given,
    // while the standalone window does nothing. command_enabler follows the same split.
    if (!own && live(root)) object_method_typed(root, S("inspector"), 0, nullptr, &result);
}

// Sets the tick beside a menu item and answers 1, so a command that is switched off appears
// without a tick but can still be chosen.
long ticked(const char *command, bool on)
{
    jmenu_command_setstate(S(command), on ? 1 : 0);
    return 1;
}

long run_command(Controller *x, symbol *name)
{
    // Shared by all commands of the class, told apart by name. The toggles flip a field first and
    // then pass the new state on; the viewer box is tested before each use because it goes away
    // with the patcher.
    const std::string n = name->name;
    if (n == "cut") {
        do_copy(x);
        if (live(x->viewerbox)) ruvviewerbox_deleteselectedrows(x->viewerbox);
    } else if (n == "copy") {
        do_copy(x);
    } else if (n == "clr") {
        if (live(x->viewerbox)) ruvviewerbox_deleteselectedrows(x->viewerbox);
    } else if (n == "selectall") {
        if (live(x->viewerbox)) ruvviewerbox_selectallrows(x->viewerbox);
    } else if (n == "windsaveas" || n == "windsave") {
        object *wind = nullptr;
        if (live(x->patcherview)) object_method(x->patcherview, S("getwind"), &wind);
        if (live(wind) && wind != x->patcherview) object_method(wind, S(n == "windsave" ? "save" : "saveas"));
    } else if (n == "showonlyerrors") {
        x->showonlyerrors = !x->showonlyerrors;
        if (live(x->viewerbox))
            object_method(x->viewerbox, S("showonlyerrors"),
                          reinterpret_cast<void *>(static_cast<long>(x->showonlyerrors)));
    } else if (n == "reveal") {
        if (live(x->viewerbox)) ruvviewerbox_reveal(x->viewerbox);
    } else if (n == "dialog") {
        do_inspect(x);
    } else if (n == "ruvclearall") {
        if (ruvwindow *c = ruvwindow_get()) object_method(c, S("clear"));
    } else if (n == "closesidebar") {
        object *root = root_of(command_view());
        if (live(root) && zgetfn(root, S("closesidebar"))) object_method(root, S("closesidebar"));
    } else if (n == "sidebarpatcherruvwindow") {
        toggle_filteractive(x);
    } else if (n == "addsearchrow") {
        insertsearchrow(x, nullptr);
    } else if (n == "now") {
        x->now = !x->now;
        // Scrolls to the end just when the toggle is switched on; switching it off leaves the list
        // where it is.
        if (x->now && live(x->viewerbox)) object_method(x->viewerbox, S("scrolltoend"));
    } else if (n == "showtimestamps") {
        x->showtimestamps = !x->showtimestamps;
        if (RuvWindowEventViewerModel *m = model_of(x); m && m->showTimes != (x->showtimestamps != 0)) {
            m->showTimes = x->showtimestamps != 0;
            m->fontChanged();
        }
        refresh_list(x);
        if (EventViewerComponent *c = live(x->viewerbox) ? ruvviewerbox_getcomponent(x->viewerbox) : nullptr)
            c->repaint();
    }
    // Names without a branch, such as "titleenabler", also end here: they are registered for the
    // sake of their enabler and do nothing when run.
    return 1;
}

long command_handler(Controller *x, symbol *name, long, atom *, atom *result)
{
    const long r = run_command(x, name);
    if (result) atom_setlong(result, r);
    return r;
}

long command_enabler(Controller *x, symbol *name)
{
    const std::string n = name->name;
    if (n == "cut" || n == "copy" || n == "clr") return selected(x) >= 1;
    if (n == "reveal") return single_valid_row(x);
    if (n == "showonlyerrors") return ticked("showonlyerrors", x->showonlyerrors);
    if (n == "sidebarpatcherruvwindow") return ticked("sidebarpatcherruvwindow", x->filteractive);
    if (n == "now") return ticked("now", x->now);
    if (n == "showtimestamps") return ticked("showtimestamps", x->showtimestamps);
    if (n == "titleenabler") {
        const bool focus = live(x->patcherview) && zgetfn(x->patcherview, S("hasfocus")) &&
                           object_method(x->patcherview, S("hasfocus"));
        return ticked("titleenabler", focus);
    }
    if (n == "dialog") {
        object *view = command_view();
        // Without a target view there is nothing to inspect. In the standalone window the command
        // needs one row with a living object; in a side bar it is open to any selection, even
        // none, because do_inspect then turns to the root view.
        if (!view) return 0;
        if (root_of(view) == view) return single_valid_row(x);
        return 1;
    }
    return 1;
}

// make_class registers each name with the same handler and enabler. A new command needs an entry
// here and a branch in run_command; without one in command_enabler it is enabled at all times.
const char *const kCommands[] = {"cut",
                                 "copy",
                                 "clr",
                                 "selectall",
                                 "windsaveas",
                                 "windsave",
                                 "showonlyerrors",
                                 "reveal",
                                 "dialog",
                                 "ruvclearall",
                                 "closesidebar",
                                 "sidebarpatcherruvwindow",
                                 "sidebarsearchbarenabler",
                                 "titleenabler",
                                 "addsearchrow",
                                 "now",
                                 "showtimestamps"};

// "updatecommand" answers with the command's enabler.
long controller_updatecommand_answer(Controller *x, symbol *command, long *handled)
{
    controller_updatecommand(x, command, handled);
    return command ? command_enabler(x, command) : 0;
}

// ---- preferences ---------------------------------------------------------------------------

ruv_err rect_get(object *, object *, long *count, atom **atoms)
{
    double r[4];
    std::copy(settings().rect, settings().rect + 4, r);
    // An open standalone window is measured afresh, and its rectangle is preferred to the stored
    // one when it has a real size. The four atoms go to the caller in a new block.
    if (g_standalone && live(g_standalone->patcherview)) {
        double v[4];
        view_rect(g_standalone, v);
        if (v[2] > 0 && v[3] > 0) std::copy(v, v + 4, r);
    }
    *atoms = static_cast<atom *>(sysmem_newptr(4 * sizeof(atom)));
    if (!*atoms) return RUV_ERR_OUT_OF_MEMORY;
    for (int i = 0; i < 4; ++i) atom_setfloat(*atoms + i, r[i]);
    *count = 4;
    return RUV_ERR_NONE;
}

ruv_err rect_set(object *, object *, long count, atom *atoms)
{
    if (count < 4 || !atoms) return RUV_ERR_GENERIC;
    double r[4];
    for (int i = 0; i < 4; ++i) r[i] = atom_getfloat(atoms + i);
    // Written as "not at least 100" so that NaN is refused as well, which a plain "less than 100"
    // would let through. A width of 90 fails and the old rectangle stays; left and top may take
    // any value.
    if (!(r[2] >= 100) || !(r[3] >= 100)) return RUV_ERR_GENERIC;
    std::copy(r, r + 4, settings().rect);
    return RUV_ERR_NONE;
}

ruv_err fontname_set(object *, object *, long count, atom *atoms)
{
    symbol *s = count > 0 && atoms && atom_gettype(atoms) == atomtype_sym ? atom_getsym(atoms) : nullptr;
    if (!s || s == S("")) return RUV_ERR_GENERIC;
    settings().fontname = s;
    return RUV_ERR_NONE;
}

ruv_err fontsize_set(object *, object *, long count, atom *atoms)
{
    const double size = count > 0 && atoms ? atom_getfloat(atoms) : 0;
    // Refuses zero, negative sizes and NaN, and a call without atoms, which counts as 0.
    if (!(size > 0)) return RUV_ERR_GENERIC;
    settings().fontsize = size;
    return RUV_ERR_NONE;
}

ruv_err dequeuesize_set(object *, object *, long count, atom *atoms)
{
    if (count < 1 || !atoms) return RUV_ERR_GENERIC;
    // ruvwindow_setdequeuesize turns down anything below RUVWINDOW_DEQUEUESIZE, so the default set
    // in define_preferences is also the smallest chunk. The queue size below works in the same way
    // with its own constant.
    return ruvwindow_setdequeuesize(static_cast<long>(atom_getlong(atoms))) == 0 ? RUV_ERR_NONE
                                                                                 : RUV_ERR_GENERIC;
}

ruv_err queuesize_set(object *, object *, long count, atom *atoms)
{
    if (count < 1 || !atoms) return RUV_ERR_GENERIC;
    return ruvwindow_setqueuesize(static_cast<long>(atom_getlong(atoms))) == 0 ? RUV_ERR_NONE
                                                                               : RUV_ERR_GENERIC;
}

void define_preferences()
{
    const char *category = str_tr("Console");
    preferences_define("ruvwindow_rect", "atom", str_tr("Ruv Console Location"), "rect", category, 0,
                       M(rect_get), M(rect_set), PREFERENCE_FLAG_HIDDEN);
    preferences_define("ruvwindow_fontname", "symbol", str_tr("Ruv Console Font Name"), "font", category, 0,
                       nullptr, M(fontname_set), 0);
    preferences_define("ruvwindow_fontsize", "long", str_tr("Ruv Console Font Size"), nullptr, category, 0,
                       nullptr, M(fontsize_set), 0);
    preferences_define("ruvwindow_dequeuesize", "long", str_tr("Ruv Console Dequeue Chunk Size"), nullptr,
                       category, 0, nullptr, M(dequeuesize_set), 0);
    preferences_define("ruvwindow_queuesize", "long", str_tr("Ruv Console Queue Size"), nullptr, category, 0,
                       nullptr, M(queuesize_set), 0);
    atom a;
    // These defaults repeat the starting values in Settings, Arial and 12, so a change to one
    // needs the same change in the other.
    atom_setsym(&a, S("Arial"));
    preferences_setdefault(S("ruvwindow_fontname"), 1, &a);
    atom_setlong(&a, 12);
    preferences_setdefault(S("ruvwindow_fontsize"), 1, &a);
    atom_setlong(&a, RUVWINDOW_DEQUEUESIZE);
    preferences_setdefault(S("ruvwindow_dequeuesize"), 1, &a);
    atom_setlong(&a, RUVWINDOW_QUEUESIZE);
    preferences_setdefault(S("ruvwindow_queuesize"), 1, &a);
    // Whether the console opens at start-up: saved, never shown in the window.
    preferences_defineoption("ruvatstartup", str_tr("Open the Console at Start-up"), category,
                             &g_ruv_startupwind, nullptr, PREFERENCE_FLAG_HIDDEN);
}

void make_class()
{
    // No constructor is given: instances are made by ruvwindowcontroller_new, which allocates the
    // record and fills in its fields itself. The free function is registered, so object_free on a
    // controller runs controller_free.
    ruvclass *c =
        class_new("ruvwindowcontroller", nullptr, M(controller_free), sizeof(Controller), nullptr, 0, 0);
    struct Method {
        const char *name;
        method fn;
    } methods[] = {
        {"updatecommand", M(controller_updatecommand_answer)},
        {"saveto", M(controller_saveto)},
        {"caninspect", M(controller_caninspect)},
        {"okclose", M(controller_okclose)},
        {"gettypelist", M(controller_gettypelist)},
        {"getdefext", M(controller_getdefext)},
        {"getdeftype", M(controller_getdeftype)},
        {"refreshcommands", M(controller_refreshcommands)},
        {"performsearch", M(controller_performsearch)},
        {"fontinfochanged", M(controller_fontinfochanged)},
        {"searchchanged", M(controller_searchchanged_method)},
        {"insertsearchrow", M(controller_insertsearchrow)},
        {"deletesearchrow", M(controller_deletesearchrow)},
        {"notify", M(controller_notify)},
    };
    for (const Method &m : methods) class_addmethod(c, m.fn, m.name, atomtype_cant, 0);
    for (const char *command : kCommands)
        class_addcommand(c, M(command_handler), M(command_enabler), nullptr, command);
    symbol *obj = S("object"), *chr = S("char");
#define OFF(f) static_cast<long>(offsetof(Controller, f))
    const struct {
        const char *name;
        symbol *type;
        long offset;
    } attrs[] = {{"patcher", obj, OFF(patcher)},
                 {"patcherview", obj, OFF(patcherview)},
                 {"rootpatcher", obj, OFF(rootpatcher)},
                 {"rootpatcherview", obj, OFF(rootpatcherview)},
                 {"now", chr, OFF(now)},
                 {"showtimestamps", chr, OFF(showtimestamps)}};
#undef OFF
    for (const auto &a : attrs) {
        // The object pointers can be read from outside but not set, as the controller pairs them
        // with attachments it must undo. "now" and "showtimestamps" can be set, and have no
        // accessor, so setting one writes the field without the scrolling or redrawing that the
        // command of that name does.
        const long flags = a.type == obj ? ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET : 0;
        class_addattr(c, attr_offset_new(a.name, a.type, flags, nullptr, nullptr, a.offset));
    }
    class_addattr(c, attribute_new("selectedboxes", obj, ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                   M(get_selectedboxes), nullptr));
    fontpanel_clientwindow_initclass(c);
    class_register(S("nobox"), c);
    g_class = c;
}

}  // namespace

// ---- the C interface ---------------------------------------------------------------------------

void ruvwindowcontroller_initclass(void)
{
    // Runs its work once, although ruvwindowcontroller_new calls it each time; repeating it would
    // register the class, the preferences and the quit task again.
    if (g_class) return;
    searchrow_initclass();
    make_class();
    define_preferences();
    quittask_install(reinterpret_cast<quittask_fn>(quit_task), nullptr);
}

object *ruvwindowcontroller_new(long sidebar)
{
    ruvwindowcontroller_initclass();
    auto *x = static_cast<Controller *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->patcher = x->patcherview = x->rootpatcher = x->rootpatcherview = x->viewerbox = nullptr;
    x->showonlyerrors = x->filteractive = x->menubusy = x->showtimestamps = 0;
    // A new console starts with this toggle on, unlike the others, which start off.
    x->now = 1;
    x->sidebar = sidebar ? 1 : 0;
    x->rows = new std::vector<t_searchrow *>();
    x->listener = nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    makepatcher(x);
    return &x->ob;
}

object *ruvwindowcontroller_vis(object *controller)
{
    Controller *x = as_controller(controller);
    if (!x || !live(x->patcher)) return nullptr;
    // Already has a view: the patcher is asked to show itself and the same view is returned, so a
    // second call never makes a second window or attaches twice.
    if (x->patcherview) {
        object_method(x->patcher, S("vis"));
        return x->patcherview;
    }
    atom av[2];
    atom_setobj(av, x->patcher);
    atom_setsym(av + 1, S(""));
    // A side-bar view is made with two arguments, the patcher and a symbol, a standalone one with
    // the patcher alone.
    x->patcherview =
        static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), x->sidebar ? 2 : 1, av));
    if (!x->patcherview) return nullptr;
    // ruvwindow_showoutput finds its way back from a view to the controller through this
    // attribute.
    object_attr_setobj(x->patcherview, S("owner"), x);
    object_attr_setlong(x->patcherview, S("listwindow"), 0);
    object_attach_byptr(x, x->patcherview);
    // A side-bar view is placed and shown by the window that holds it, so it gets neither "vis"
    // nor a listener that would record its place as the standalone window's.
    if (!x->sidebar) {
        object_method(x->patcher, S("vis"));
        delete x->listener;
        x->listener = new WindowListener(x, window_component(x->patcherview));
    }
    layout(x);
    return x->patcherview;
}

void ruvwindowcontroller_showstandalone(void)
{
    if (!ruv_platform_hasdisplay()) return;
    if (!g_standalone) {
        g_standalone = as_controller(ruvwindowcontroller_new(0));
        if (!g_standalone) return;
        // Done once per controller, when it is made. The application's "activewindow" changes
        // arrive through this attachment, and forget_standalone undoes it.
        if (object *a = app()) object_attach_byptr(g_standalone, a);
    }
    ruvwindowcontroller_vis(&g_standalone->ob);
    preferences_setlong(S("ruvatstartup"), 1);
}

object *ruvwindowcontroller_drawer(void)
{
    object *c = ruvwindowcontroller_new(1);
    object *view = ruvwindowcontroller_vis(c);
    // A controller without a view would have nobody to own or free it. When a view is returned,
    // the controller is reached through the view's "owner" attribute.
    if (!view && c) object_free(c);
    return view;
}

object *ruvwindowcontroller_getstandalone(void)
{
    return g_standalone ? &g_standalone->ob : nullptr;
}

void ruvwindow_showoutput(object *obj)
{
    if (!live(obj)) return;
    object *patcher = nullptr;
    object_obex_lookup(obj, S("#P"), &patcher);
    object *view = live(patcher) ? jpatcher_get_firstview(patcher) : nullptr;
    object *console = nullptr;
    if (live(view) && zgetfn(view, S("keepopenruvsidebar")))
        console = static_cast<object *>(object_method(view, S("keepopenruvsidebar")));
    object *controller =
        live(console) ? static_cast<object *>(object_attr_getobj(console, S("owner"))) : nullptr;
    // Anything other than a console controller, including null when the object has no patcher, no
    // view or no side bar, leads to the standalone window. That may fail too, for example with no
    // display, hence the null test before filtering.
    if (!as_controller(controller)) {
        // Without side bars the standalone console shows the object's output.
        ruvwindowcontroller_showstandalone();
        controller = ruvwindowcontroller_getstandalone();
    }
    if (controller) ruvwindowcontroller_filterbyobject(controller, obj);
}

void ruvwindowcontroller_setfont(object *controller, symbol *name, double size)
{
    Controller *x = as_controller(controller);
    // Null means the preferences alone, and the standalone console sets both the preferences and
    // its list. A side-bar console changes just its own list and leaves the saved font as it was.
    if (!controller || x == g_standalone) {
        if (name) preferences_setsym(S("ruvwindow_fontname"), name);
        // The preference is a whole number, so a size of 12.5 is saved as 12, while the list below
        // is given 12.5.
        if (size > 0) preferences_setlong(S("ruvwindow_fontsize"), static_cast<atom_long>(size));
    }
    if (x && live(x->viewerbox))
        ruvviewerbox_setfont(x->viewerbox, name ? name : settings().fontname,
                             size > 0 ? size : settings().fontsize);
}

void ruvwindowcontroller_filterbyobject(object *controller, object *obj)
{
    Controller *x = as_controller(controller);
    if (!x) return;
    // Removes all rows without a layout for each, as insertsearchrow lays the console out once the
    // single new row is in.
    while (!x->rows->empty()) {
        t_searchrow *r = x->rows->back();
        searchrow_freeobjects(r);
        x->rows->pop_back();
        object_free(r);
    }
    insertsearchrow(x, nullptr);
    if (x->rows->empty()) return;
    t_searchrow *row = x->rows->front();
    searchrow_setcriterion(row, SEARCHROW_OBJECT);
    atom a;
    atom_setobj(&a, obj);
    searchrow_setvalue(row, &a, 0);
    searchrow_update(row);
    // insertsearchrow has already run this once, but at that point the row had neither its
    // criterion nor its value. This second pass is the one that puts obj in the model's object
    // list.
    ruvwindowcontroller_searchchanged(controller);
}

object *ruvwindowcontroller_getactivepatcherview(object *controller)
{
    Controller *x = as_controller(controller);
    // rootpatcherview is set when the view reports "indrawer" with another view as root, so a
    // standalone console answers null here and has no active patcher.
    if (!x || !live(x->rootpatcherview)) return nullptr;
    object *view = nullptr;
    object_method(x->rootpatcherview, S("currenttabpatcherview"), &view);
    return live(view) ? view : nullptr;
}

object *ruvwindowcontroller_getactivepatcher(object *controller)
{
    object *view = ruvwindowcontroller_getactivepatcherview(controller);
    return view ? static_cast<object *>(object_attr_getobj(view, S("patcher"))) : nullptr;
}

void ruvwindowcontroller_updateactivepatcher(object *controller, object *patcher)
{
    Controller *x = as_controller(controller);
    if (!x) return;
    bool changed = false;
    for (t_searchrow *row : *x->rows) {
        if (!searchrow_follows(row)) continue;
        atom a;
        atom_setobj(&a, patcher);
        // Rows that follow the active patcher take it as their value; with no patcher they are
        // emptied and stop naming the previous one.
        searchrow_setvalue(row, patcher ? &a : nullptr, patcher ? 1 : 0);
        searchrow_update(row);
        changed = true;
    }
    if (x->filteractive) {
        // With no active patcher the filter keeps the last one, so the list does not suddenly fill
        // with the rows of all patchers while focus is elsewhere. Either way the list is rebuilt
        // at most once, after all rows are updated.
        if (RuvWindowEventViewerModel *m = model_of(x); m && patcher) m->currentPatcher = patcher;
        rebuild(x);
    } else if (changed) {
        rebuild(x);
    }
}

void ruvwindowcontroller_searchchanged(object *controller)
{
    Controller *x = as_controller(controller);
    RuvWindowEventViewerModel *m = model_of(x);
    if (!m) return;
    // The lists are gathered from scratch from the rows as they stand, so a deleted or changed row
    // leaves nothing behind. One row for object A and one for patcher P give objectList {A} and
    // patcherList {P}, with classList empty.
    m->patcherList.clear();
    m->classList.clear();
    m->objectList.clear();
    for (t_searchrow *row : *x->rows) {
        atom v;
        searchrow_getvalue(row, &v);
        // A row whose value is the number -1 adds to none of the lists and so does not narrow what
        // is shown.
        if (atom_gettype(&v) == atomtype_long && atom_getlong(&v) == -1) continue;
        switch (searchrow_getcriterion(row)) {
            case SEARCHROW_OBJECT:
                if (atom_gettype(&v) == atomtype_obj)
                    m->objectList.push_back(static_cast<object *>(atom_getobj(&v)));
                break;
            case SEARCHROW_PATCHER:
                if (atom_gettype(&v) == atomtype_obj)
                    m->patcherList.push_back(static_cast<object *>(atom_getobj(&v)));
                break;
            default:
                if (atom_gettype(&v) == atomtype_sym && atom_getsym(&v) != S(""))
                    m->classList.push_back(atom_getsym(&v));
        }
    }
    rebuild(x);
}

void ruvwindowcontroller_resized(object *controller)
{
    if (Controller *x = as_controller(controller)) layout(x);
}

object *ruvwindowcontroller_getpatcher(object *controller)
{
    Controller *x = as_controller(controller);
    return x ? x->patcher : nullptr;
}

object *ruvwindowcontroller_getview(object *controller)
{
    Controller *x = as_controller(controller);
    return x ? x->patcherview : nullptr;
}

object *ruvwindowcontroller_getviewerbox(object *controller)
{
    Controller *x = as_controller(controller);
    return x ? x->viewerbox : nullptr;
}

long ruvwindowcontroller_getsearchrows(object *controller, t_searchrow ***rows)
{
    Controller *x = as_controller(controller);
    // Points straight into the controller's own vector: the caller must not free it, and adding or
    // deleting a search row can make it stale. With no rows it is null and the count is 0.
    if (rows) *rows = x && !x->rows->empty() ? x->rows->data() : nullptr;
    return x ? static_cast<long>(x->rows->size()) : 0;
}

long ruvwindowcontroller_searchrowindex(object *controller, t_searchrow *row)
{
    Controller *x = as_controller(controller);
    if (!x) return -1;
    auto it = std::find(x->rows->begin(), x->rows->end(), row);
    return it == x->rows->end() ? -1 : static_cast<long>(it - x->rows->begin());
}

double ruvwindowcontroller_viewwidth(object *controller)
{
    Controller *x = as_controller(controller);
    if (!x) return 0;
    double r[4];
    view_rect(x, r);
    return r[2];
}

char *ruvwindowcontroller_menubusy(object *controller)
{
    Controller *x = as_controller(controller);
    // Gives out the address of a field inside the record, so the caller may write through it but
    // must not keep it beyond the controller's life.
    return x ? &x->menubusy : nullptr;
}
