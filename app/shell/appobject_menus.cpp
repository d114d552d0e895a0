// The application object's enumerated menus and what their items do: the recent
// files and projects (a choice opens the file at that place in its list), the Window
// menu (the listed windows sorted by title; a choice brings one to the front), and
// the report of a Window-menu command's place to the custom menu bar.
#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/appobject_internal.h"
#include "app/shell/platform.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jmenu.h"
#include "ruv/jmouse.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/recentfiles.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "ruv/windowitem.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

bool live(object *o)
{
    return o && !object_isnogood(o);
}

struct ListedWindow {
    std::string title;
    object *window;
    long id;
};

// The Window menu's windows by item id, made anew each time the menu is filled.
std::vector<ListedWindow> &window_list()
{
    static std::vector<ListedWindow> list;
    return list;
}

// Wraps every window the menu lists (shown and listed ones) in an item.
long collect_window(void *, void *arg, void *window)
{
    auto *w = static_cast<object *>(window);
    if (!live(w)) return 0;
    if (!object_attr_getlong(w, S("listwindow")) || !object_attr_getlong(w, S("visible"))) return 0;
    if (t_windowitem *item = windowitem_new(w, nullptr)) linklist_append(static_cast<linklist *>(arg), item);
    return 0;
}

// The item an enumerated choice came from: by its id, the second atom.
t_jmenuitem *chosen_item(long argc, atom *argv)
{
    if (argc < 2 || atom_gettype(argv + 1) != atomtype_long) return nullptr;
    return jmenuitem_fromid((long)atom_getlong(argv + 1));
}

long chosen_position(long argc, atom *argv)
{
    if (t_jmenuitem *item = chosen_item(argc, argv)) return (long)item->payload;
    if (argc >= 3 && atom_gettype(argv + 2) == atomtype_long) return (long)atom_getlong(argv + 2);
    return -1;
}

void open_recent(long argc, atom *argv, short (*open)(long))
{
    const long position = chosen_position(argc, argv);
    if (position < 0) return;
    eventcontext *saved = eventcontext_set(nullptr);
    open(position);
    eventcontext_set(saved);
}

}  // namespace

namespace appobject {

void listrecent(AppObject *, t_jmenu *menu, t_jcommand *command)
{
    recent_enumerate(menu, command);
}

void listrecentprojects(AppObject *, t_jmenu *menu, t_jcommand *command)
{
    recent_project_enumerate(menu, command);
}

void openrecent(AppObject *, symbol *, long argc, atom *argv)
{
    open_recent(argc, argv, recent_fromcmd);
}

void openrecentproject(AppObject *, symbol *, long argc, atom *argv)
{
    open_recent(argc, argv, recent_project_fromcmd);
}

void listwindows(AppObject *, t_jmenu *menu, t_jcommand *command)
{
    if (!menu || !command) return;
    std::vector<ListedWindow> &list = window_list();
    list.clear();
    jmenu_clearenums(menu, command);
    linklist *items = linklist_new();
    if (!items) return;
    windowlist_traverse(collect_window, items);
    linklist_sort(items, windowitem_comparetitles);
    char title[512];
    for (long i = 0, n = linklist_getsize(items); i < n; ++i) {
        auto *item = static_cast<t_windowitem *>(linklist_getindex(items, i));
        windowitem_makemenutitle(item, title);
        list.push_back({title, item->window, 0});
    }
    object_free(items);
    for (ListedWindow &w : list) w.id = jmenu_addenum(menu, command, w.title.c_str());
    cocoa_utils_updatewindowsmenu();
}

void windowmenu_report(long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != atomtype_long) return;
    t_jmenuitem *item = jmenuitem_fromid((long)atom_getlong(argv));
    auto *bar = static_cast<object *>(S("menubar")->thing);
    if (!item || !item->parent || !live(bar)) return;
    atom index;
    atom_setlong(&index, item->index);
    typedmess(bar, S("windowmenuindex"), 1, &index);
}

long window(AppObject *, symbol *, long argc, atom *argv, atom *)
{
    if (argc >= 2 && atom_gettype(argv + 1) == atomtype_long) {
        const long id = (long)atom_getlong(argv + 1);
        object *window = nullptr;
        for (const ListedWindow &w : window_list())
            if (w.id == id) window = w.window;
        if (live(window)) {
            if (jkeyboard_getcurrentmodifiers() & eAltKey) object_method(window, S("movetomainscreen"));
            object_method(window, S("bringtofront"));
        }
    }
    if (argc >= 2) windowmenu_report(argc - 1, argv + 1);
    return 0;
}

// Hiding subpatcher windows is left to the windows themselves here; the report stays.
void hidesubs(AppObject *, symbol *, long argc, atom *argv)
{
    windowmenu_report(argc, argv);
}

}  // namespace appobject
