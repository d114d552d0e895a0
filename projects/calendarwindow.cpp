// The calendar window: a small pop-up patcher over the top right of a patcher view
// with the month grid (or the stream of recent events) under two tabs. The grid asks
// it for each day's state and for a menu of a day's events, from which a file opens
// again like a recent file. One window per patcher view: the toolbar's calendar button
// toggles it, and a click outside it, its view being locked or unlocked, or the view
// going away closes it.
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "calendar_internal.h"
#include "patcher/view/popup_holder.h"
#include "project_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/calendar.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/recentfiles.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

using project_detail::M;
using project_detail::S;

namespace {

// Builds a locked 240 by 270 patcher and shows it in a popup holder belonging to a patcher view.
// calendarwindow_show is the way in and toggles by looking in g_windows, which calendarwindow_new
// fills as its last step and calendarwindow_free empties. The boxes hold the window as their model
// or listener and send it messages: day states and menus for the grid, tab presses from the click
// screens. g_viewtype is shared by the open windows, so a tab press in one redraws them all.
// Several notifications can start a close, and the closing flag keeps them from freeing the window
// twice.
constexpr double kWidth = 240, kHeight = 270;

// ob comes first, so a pointer to the window and a pointer to its object have the same address;
// the attach calls and the class methods rely on that. The boxes live in patcher and are not freed
// one by one, while patcher and view are set to null as soon as they are gone or given up.
struct CalendarWindow {
    object ob;
    object *patcher;
    object *view;
    object *ownerview;
    object *grid, *stream;
    object *gridtab, *streamtab;
    object *gridlabel, *streamlabel;
    object *gridicon, *listicon;
    // Held by pointer because object_alloc knows only a size and runs no C++ constructor:
    // calendarwindow_new makes the vector and calendarwindow_free deletes it. Deleting it leaves
    // the events alone, since it holds plain pointers to them.
    std::vector<datedevent *> *items;  // the day menu's events, item n at n - 1
    // Set as soon as freeing begins, so that a notification arriving during the free finds it in
    // close_unless_closing and does not start a second one.
    char closing;
};

// Stays null until registration succeeds, and calendarwindow_new makes no window while it is null.
ruvclass *g_class = nullptr;
// The open window of each owner view.
std::unordered_map<object *, CalendarWindow *> g_windows;
// Grid (0) or stream (1), for every window.
long g_viewtype = 0;

// Null and no-good objects count alike as gone, so the helpers below can be handed a box that
// could not be made.
bool alive(object *o)
{
    return o && !object_isnogood(o);
}

// Messages such as set and int, and the colour links, go to the object inside a box, while the
// rectangle and the hidden flag belong to the box itself.
object *inner(object *box)
{
    return alive(box) ? jbox_get_object(box) : nullptr;
}

// A failed lookup returns the fallback itself and not the local, which the call may have written
// to.
jrgba named_colour(const char *name, jrgba fallback)
{
    jrgba on = fallback;
    return jcolor_getcolor(S(name), &on, nullptr) == 0 ? on : fallback;
}

void set_rect(object *box, double l, double t, double w, double h)
{
    if (!alive(box)) return;
    rect r{l, t, w, h};
    jbox_set_patching_rect(box, &r);
}

// ---- the boxes --------------------------------------------------------------------

object *make_label(CalendarWindow *x, const char *text)
{
    // The name is pasted into attribute text, where a blank would end the value, hence mayquote. A
    // missing or empty name gives Arial.
    symbol *font = preferences_getsystemfontname();
    object *box = newobject_sprintf(x->patcher, "@ruvclass comment @fontsize 11 @fontname %s",
                                    mayquote(font && *font->name ? font->name : "Arial"));
    if (object *o = inner(box)) {
        atom a;
        atom_setsym(&a, gensym_tr(text));
        typedmess(o, S("set"), 1, &a);
        // This is the colour of an inactive tab; update_viewtype links the same attribute again
        // when the active tab changes.
        jcolor_linkcolor(o, S("ruvwindow_posttext"), S("textcolor"));
    }
    return box;
}

object *make_icon(CalendarWindow *x, const char *file)
{
    object *box =
        newobject_sprintf(x->patcher, "@ruvclass svgcolor @filename %s @draggable 0 @togglemode 1", file);
    if (object *o = inner(box)) {
        const jrgba black{0, 0, 0, 1};
        const jrgba on = named_colour("toolbar_active_unique", jrgba{0.3, 0.6, 1, 1});
        const jrgba off = named_colour("ruvwindow_posttext", jrgba{0.8, 0.8, 0.8, 1});
        // Each list is a source colour followed by its target, four floats each. With the
        // fallback, remap_off receives 0 0 0 1 0.8 0.8 0.8 1, which turns the black of the drawing
        // light grey.
        for (const auto &[list, to] : {std::pair{"remap_on", on}, std::pair{"remap_off", off}}) {
            atom av[8];
            const double values[8] = {black.red, black.green, black.blue, black.alpha,
                                      to.red,    to.green,    to.blue,    to.alpha};
            for (int i = 0; i < 8; ++i) atom_setfloat(av + i, values[i]);
            typedmess(o, S(list), 8, av);
        }
    }
    return box;
}

// The listener is set on the inner object, and calendarwindow_clickscreen_mousedown compares that
// same inner object to tell which tab was pressed.
object *make_clickscreen(CalendarWindow *x)
{
    object *box = newobject_sprintf(x->patcher, "@ruvclass clickscreen");
    if (object *o = inner(box)) object_attr_setobj(o, S("listener"), &x->ob);
    return box;
}

void make_boxes(CalendarWindow *x)
{
    x->gridtab = make_clickscreen(x);
    x->streamtab = make_clickscreen(x);
    x->gridlabel = make_label(x, "Grid View");
    x->streamlabel = make_label(x, "Stream View");
    x->gridicon = make_icon(x, "viewbygrid.svg");
    x->listicon = make_icon(x, "viewbylist.svg");
    symbol *font = preferences_getsystemfontname();
    x->grid = newobject_sprintf(x->patcher, "@ruvclass calendargrid @fontname %s",
                                mayquote(font && *font->name ? font->name : "Arial"));
    // As the grid's model, the window is the one asked for day states and day menus.
    if (object *o = inner(x->grid)) object_attr_setobj(o, S("model"), &x->ob);
    // The stream lists the same calendar by date range; its model takes the calendar
    // from the binding as the box is made, so the binding comes first.
    t_calendar *calendar = calendar_get();
    S("##calhack##")->thing = calendar;
    // The box is made only if its class is registered. set_rect, set_hidden and inner pass over a
    // null box, so the rest of the window works without the stream.
    if (class_findbyname(S("box"), S("calendarstream")))
        x->stream = newobject_sprintf(x->patcher, "@ruvclass calendarstream");
    if (object *o = inner(x->stream))
        object_attr_setobj(o, S("calendar"), reinterpret_cast<object *>(calendar));
}

// The numbers fill kWidth by kHeight: two tabs of 120 make 240 across, and a tab row of 30 above a
// view of 240 makes 270 down. Grid and stream share one rectangle because only one of them shows
// at a time. A change to either constant has to be carried through here by hand.
void layout(CalendarWindow *x)
{
    set_rect(x->grid, 0, 30, 240, 240);
    set_rect(x->stream, 0, 30, 240, 240);
    set_rect(x->gridlabel, 22, 6, 98, 24);
    set_rect(x->streamlabel, 142, 6, 98, 24);
    set_rect(x->gridicon, 7, 10, 12, 12);
    set_rect(x->listicon, 127, 10, 12, 12);
    set_rect(x->gridtab, 0, 0, 120, 30);
    set_rect(x->streamtab, 120, 0, 120, 30);
}

void set_hidden(object *box, bool hidden)
{
    if (alive(box)) object_attr_setchar(box, S("hidden"), hidden ? 1 : 0);
}

// Brings one window into line with g_viewtype. At 0 the grid shows, its icon gets 1, the list icon
// 0, and the Grid View label takes the active colour; at 1 all of these swap. It sets both sides
// each time, so it can be called again without knowing the former state.
void update_viewtype(CalendarWindow *x)
{
    const bool stream = g_viewtype == 1;
    set_hidden(x->grid, stream);
    set_hidden(x->stream, !stream);
    if (object *o = inner(x->gridicon)) object_method_long(o, S("int"), stream ? 0 : 1, nullptr);
    if (object *o = inner(x->listicon)) object_method_long(o, S("int"), stream ? 1 : 0, nullptr);
    object *active = inner(stream ? x->streamlabel : x->gridlabel);
    object *other = inner(stream ? x->gridlabel : x->streamlabel);
    if (active) jcolor_linkcolor(active, S("toolbar_active_unique"), S("textcolor"));
    if (other) jcolor_linkcolor(other, S("ruvwindow_posttext"), S("textcolor"));
}

// ---- the window -------------------------------------------------------------------

void detach(CalendarWindow *x, object *o)
{
    if (alive(o)) object_detach_byptr(x, o);
}

void forget_patcher_later(object *patcher)
{
    // The holder view may still be running the event that closed it.
    defer_low(patcher, reinterpret_cast<method>(object_free), nullptr, 0, nullptr);
}

// Also runs for a window that calendarwindow_new gave up halfway, so each part is tested before
// use and a missing map entry is no error. The order matters: the flag first, then the map, then
// the detaching, and only then the hiding of the view, which may send notifications of its own.
void calendarwindow_free(CalendarWindow *x)
{
    x->closing = 1;
    // By the window: its owner view may already be gone.
    for (auto it = g_windows.begin(); it != g_windows.end(); ++it)
        if (it->second == x) {
            // erase invalidates the iterator, so the loop must stop here; a window has one entry
            // at most.
            g_windows.erase(it);
            break;
        }
    detach(x, x->ownerview);
    detach(x, x->view);
    object *view = x->view;
    object *patcher = x->patcher;
    // Cleared before the view is hidden, so that calendarwindow_notify no longer recognises either
    // object as one of its own. The locals carry them through the rest of the function.
    x->view = nullptr;
    x->patcher = nullptr;
    if (alive(view)) {
        // The owner goes first, so the view holds no pointer to this window while it is being
        // hidden and after the window is gone.
        object_attr_setobj(view, S("owner"), nullptr);
        object_method(view, S("invis"));
    }
    if (alive(patcher)) forget_patcher_later(patcher);
    delete x->items;
    x->items = nullptr;
}

void close_unless_closing(CalendarWindow *x)
{
    if (!x->closing) object_free(&x->ob);
}

// Takes the owner view as its one argument, an object atom, and returns null if that is missing or
// dead. Once the struct is allocated, a failure goes through object_free, which lets
// calendarwindow_free release whatever has been made so far.
void *calendarwindow_new(symbol *, long argc, atom *argv)
{
    object *ownerview = argc > 0 && argv && atom_gettype(argv) == atomtype_obj
                            ? static_cast<object *>(atom_getobj(argv))
                            : nullptr;
    if (!alive(ownerview) || !g_class) return nullptr;
    auto *x = static_cast<CalendarWindow *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->items = new std::vector<datedevent *>();
    x->ownerview = ownerview;
    x->closing = 0;
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(ownerview, S("rect"), 4, r);
    const jrgba bg = named_colour("browser_background", jrgba{0.2, 0.2, 0.2, 1});
    // Lines the right edge up with that of the owner view, 35 below its top. An owner rectangle of
    // 100 50 800 600 puts the window at left 100 + 800 - 240 = 660 and top 50 + 35 = 85.
    dictionary *pd = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @toolbarvisible "
        "0 "
        "@noedit 1",
        r[0] + r[2] - kWidth, r[1] + 35, kWidth, kHeight, mayquote(str_tr("Palette")), bg.red, bg.green,
        bg.blue, bg.alpha);
    atom a;
    atom_setobj(&a, pd);
    x->patcher = pd ? static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a)) : nullptr;
    // The dictionary only describes the patcher to be made, so it is freed whether or not one came
    // back.
    if (pd) object_free(pd);
    if (!x->patcher) {
        object_free(&x->ob);
        return nullptr;
    }
    object_attr_setlong(x->patcher, S("locked"), 1);
    object_attr_setlong(x->patcher, S("enablehscroll"), 0);
    object_attr_setlong(x->patcher, S("enablevscroll"), 0);
    // Attached so that the patcher's free message reaches calendarwindow_notify, which then drops
    // the pointers to it and to its view.
    object_attach_byptr_register(x, x->patcher, S("nobox"));
    make_boxes(x);
    layout(x);
    update_viewtype(x);
    // A press outside the window closes it: the holder stays modal until then.
    x->view = jpopupholder_newview(
        x->patcher,
        "@autodismiss 1 @followownerview 1 @bordercolor 0.85 0.85 0.85 1.0 "
        "@borderthickness 0 @bordercornersize 0 @candragbackground 0 @toolbaroffset 0 "
        "@animationtime 500 @animationgrowpos 1 @positioninsidetoolbar 1 @followedges 6 ",
        ownerview);
    if (!x->view) {
        object_free(&x->ob);
        return nullptr;
    }
    object_attr_setobj(x->view, S("owner"), &x->ob);
    object_method(x->view, S("vis"));
    object_attach_byptr_register(x, x->view, S("nobox"));
    object_attach_byptr_register(x, ownerview, S("nobox"));
    // Entered last, so a window that failed on the way is never found by calendarwindow_show or
    // window_of.
    g_windows[ownerview] = x;
    return x;
}

// ---- messages ---------------------------------------------------------------------

symbol *attribute_name(void *data)
{
    // For attr_modified the data is the attribute object. Null data gives a null name, which
    // matches no symbol.
    return data ? attr_getname(static_cast<object *>(data)) : nullptr;
}

// Watches three senders: the owner view, whose freeing or change of locked closes the window; the
// holder view, which closes it on turning invisible; and the patcher, whose freeing only clears
// pointers. Symbols are unique, so messages and names are compared by pointer.
ruv_err calendarwindow_notify(CalendarWindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    auto *from = static_cast<object *>(sender);
    if (from == x->ownerview) {
        if (msg == S("free")) {
            // Cleared before closing, so that calendarwindow_free does not try to detach from a
            // view that is already being freed.
            x->ownerview = nullptr;
            close_unless_closing(x);
        } else if (msg == S("attr_modified") && attribute_name(data) == S("locked")) {
            close_unless_closing(x);
        }
    } else if (from == x->view && msg == S("attr_modified") && attribute_name(data) == S("visible") &&
               !object_attr_getchar(x->view, S("visible"))) {
        // Dismissed by a press outside.
        close_unless_closing(x);
    } else if (from == x->patcher && msg == S("free")) {
        // Without this, calendarwindow_free would hide a view and queue the freeing of a patcher
        // that are already on their way out.
        x->patcher = nullptr;
        x->view = nullptr;
    }
    return RUV_ERR_NONE;
}

void calendarwindow_clickinscreen(CalendarWindow *x)
{
    close_unless_closing(x);
}

// The message passes its integers in pointer-sized arguments, so they are turned back through
// intptr_t and then narrowed. The time fields stay zero, as only the day is asked for.
void calendarwindow_getdaystate(CalendarWindow *, void *year, void *month, void *day, long *state)
{
    if (!state) return;
    const t_datetime d{static_cast<int32_t>(reinterpret_cast<intptr_t>(year)),
                       static_cast<int32_t>(reinterpret_cast<intptr_t>(month)),
                       static_cast<int32_t>(reinterpret_cast<intptr_t>(day)),
                       0,
                       0,
                       0,
                       0};
    *state = calendar_daystate(&d);
}

// Leaves *out null unless there is at least one item to show, and fills items for
// calendarwindow_menuresult. The list is emptied before anything can fail, so a number chosen from
// an earlier menu cannot match afterwards.
void calendarwindow_calendarmenu(CalendarWindow *x, t_datetime *date, t_jpopupmenu **out)
{
    if (!out) return;
    *out = nullptr;
    x->items->clear();
    long count = 0;
    datedevent **events = nullptr;
    if (!date || calendar_lookup(calendar_get(), date, &count, &events) != 0) return;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    const jrgba header = named_colour("calendar_menu_header", jrgba{0.6, 0.6, 0.6, 1});
    jpopupmenu_setheadercolor(menu, &header);
    const jrgba success = named_colour("calendar_success", jrgba{0.3, 0.7, 0.3, 1});
    const struct {
        const char *kind, *header;
        const jrgba *colour;
    } sections[] = {{"completed_lesson", "Completed Lessons", &success},
                    {"lesson", "Lessons", nullptr},
                    {"document", "Documents", nullptr},
                    {"project", "Projects", nullptr},
                    {"helpfile", "Help Files", nullptr}};
    // One pass over the events for each section puts them in the order of the table, whatever
    // order the lookup gave. An event of a kind not in the table is left out.
    for (const auto &section : sections) {
        bool headed = false;
        for (long i = 0; i < count; ++i) {
            datedevent *e = events[i];
            if (!e || e->kind != S(section.kind)) continue;
            // The header is added with the first match, so a section without events shows no
            // header.
            if (!headed) jpopupmenu_addheader(menu, str_tr(section.header));
            headed = true;
            // Pushed before the item is added, so the vector's size is the item's number. Numbers
            // run on across sections: two lessons and one document get 1, 2 and 3, and choosing 3
            // reads items[2].
            x->items->push_back(e);
            const char *name = e->name ? string_getptr(e->name) : "";
            jpopupmenu_additem(menu, static_cast<long>(x->items->size()), name ? name : "", section.colour, 0,
                               0, nullptr);
        }
    }
    // A menu with nothing in it is destroyed here and not handed out.
    if (x->items->empty()) {
        jpopupmenu_destroy(menu);
        return;
    }
    *out = menu;
}

// The file type an event reopens with: the first four characters of its type,
// padded with blanks (a lesson's is no lesson type; its file name tells).
long event_filetype(const datedevent *e)
{
    // A type "abcdef" gives 'abcd' and "ab" gives 'ab' followed by two blanks; the loop stops at
    // the terminator, so a short name is not read past its end.
    char code[4] = {' ', ' ', ' ', ' '};
    const char *type = e->type ? e->type->name : "";
    for (size_t i = 0; i < 4 && type[i]; ++i) code[i] = type[i];
    return RUV_FOURCC(code[0], code[1], code[2], code[3]);
}

void calendarwindow_menuresult(CalendarWindow *x, void *number)
{
    const auto n = static_cast<long>(reinterpret_cast<intptr_t>(number));
    // Numbers start at 1, so 0 means no item. The upper bound guards against a result that comes
    // after items was emptied or refilled with fewer events.
    if (n < 1 || n > static_cast<long>(x->items->size())) return;
    const datedevent *e = (*x->items)[size_t(n - 1)];
    const char *pathname = e->pathname ? string_getptr(e->pathname) : nullptr;
    short path = 0;
    char file[MAX_FILENAME_CHARS] = "";
    // An event without a path, or with one that does not split into folder and file name, opens
    // nothing and reports nothing.
    if (!pathname || path_frompathname(pathname, &path, file) != 0 || !*file) return;
    recent_openfile(file, path, event_filetype(e));
}

void calendarwindow_clickscreen_mousedown(CalendarWindow *x, object *screen, object *, pt, long)
{
    // A press on the tab already showing falls through to the return, so nothing is redrawn.
    if (screen == inner(x->gridtab) && g_viewtype == 1)
        g_viewtype = 0;
    else if (screen == inner(x->streamtab) && g_viewtype == 0)
        g_viewtype = 1;
    else
        return;
    // The view type is common to the windows, so those of other owner views have to follow too.
    for (auto &[view, window] : g_windows) update_viewtype(window);
}

}  // namespace

// Can be called any number of times, as calendarwindow_show does before making a window. If
// registration fails the class is freed and g_class stays null, so the next call tries again.
void calendarwindow_initclass(void)
{
    if (g_class) return;
    ruvclass *c = class_new("calendarwindow", M(calendarwindow_new), M(calendarwindow_free),
                            sizeof(CalendarWindow), nullptr, atomtype_gimme, 0);
    class_addmethod(c, M(calendarwindow_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(calendarwindow_clickinscreen), "clickinscreen", atomtype_cant, 0);
    class_addmethod(c, M(calendarwindow_getdaystate), "getdaystate", atomtype_cant, 0);
    class_addmethod(c, M(calendarwindow_calendarmenu), "calendarmenu", atomtype_cant, 0);
    class_addmethod(c, M(calendarwindow_menuresult), "menuresult", atomtype_cant, 0);
    class_addmethod(c, M(calendarwindow_clickscreen_mousedown), "clickscreen_mousedown", atomtype_cant, 0);
    if (class_register(S("box"), c) != 0) {
        class_free(c);
        return;
    }
    g_class = c;
}

// Returns 1 only if a window was opened by this call; closing one, a dead owner view and a failed
// creation all give 0.
long calendarwindow_show(object *ownerview)
{
    if (!alive(ownerview)) return 0;
    if (auto it = g_windows.find(ownerview); it != g_windows.end()) {
        // calendarwindow_free erases the entry, so the iterator must not be used after this.
        object_free(&it->second->ob);
        return 0;
    }
    calendarwindow_initclass();
    atom a;
    atom_setobj(&a, ownerview);
    return object_new_typed(S("box"), S("calendarwindow"), 1, &a) ? 1 : 0;
}

long calendarwindow_isshowing(object *ownerview)
{
    return ownerview && g_windows.count(ownerview) ? 1 : 0;
}

object *calendar_detail::window_of(object *ownerview)
{
    auto it = g_windows.find(ownerview);
    return it == g_windows.end() ? nullptr : &it->second->ob;
}
