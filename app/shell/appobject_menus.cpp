// The application object's enumerated menus and what their items do: the recent
// files and projects (a choice opens the file at that place in its list), the Window
// menu (the listed windows sorted by title; a choice brings one to the front), and
// the report of a Window-menu command's place to the custom menu bar; the colour and
// font lists, and the snippet menus of the three patcher kinds.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/appobject_internal.h"
#include "app/shell/platform.h"
#include "kernel/prefs/recentfiles_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/hashtab.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jmenu_enumerate.h"
#include "ruv/json.h"
#include "ruv/jmouse.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/recentfiles.h"
#include "ruv/templates.h"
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

// ---- snippets ---------------------------------------------------------------------------

// The "type" of a snippet file's "patcher" > "snippetinfo"; empty when a level is missing.
std::string snippet_type(const char *name, short path)
{
    dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != 0 || !d) return "";
    std::string type;
    object *patcher = nullptr, *info = nullptr;
    const char *text = nullptr;
    if (dictionary_getdictionary(d, S("patcher"), &patcher) == RUV_ERR_NONE && patcher &&
        dictionary_getdictionary((dictionary *)patcher, S("snippetinfo"), &info) == RUV_ERR_NONE && info &&
        dictionary_getstring((dictionary *)info, S("type"), &text) == RUV_ERR_NONE && text)
        type = text;
    object_free(d);
    return type;
}

bool is_snippet(const char *name)
{
    return std::strstr(name, ".ruvsnip") != nullptr;
}

long box_filter(long, const char *name, short path)
{
    if (std::strstr(name, ".ruvpat")) return 0;
    if (is_snippet(name) && snippet_type(name, path).empty()) return 0;
    return 1;
}

long gen_filter(long type, const char *name, short path, long gentype, const char *snippettype)
{
    if (type == gentype) return 0;
    if (is_snippet(name) && snippet_type(name, path) == snippettype) return 0;
    return 1;
}

long dsp_filter(long type, const char *name, short path)
{
    return gen_filter(type, name, path, RUV_FOURCC('y', 'D', 'S', 'P'), "yazaudio");
}

long tzl_filter(long type, const char *name, short path)
{
    return gen_filter(type, name, path, RUV_FOURCC('y', 'T', 'Z', 'L'), "yaztazzle");
}

struct SnippetKind {
    const char *kind;
    jmenu_enumfilter filter;
    hashtab *files;
};

SnippetKind g_snippets[] = {
    {"box", box_filter, nullptr},
    {"dsp.yaz", dsp_filter, nullptr},
    {"tzl.yaz", tzl_filter, nullptr},
};

// What a folder of snippets is called in the menu: after the folder it lies in.
std::string snippet_label(short folder, short *location)
{
    char name[MAX_FILENAME_CHARS] = "";
    short parent = 0;
    *location = 0;
    if (path_getname(folder, name, &parent) != 0) return "";
    *location = parent;
    if (parent && parent == path_userruvfolder()) return "User Snippets";
    if (parent && parent == path_getsupportpath()) return "Q31";
    char parentname[MAX_FILENAME_CHARS] = "";
    if (path_getname(parent, parentname, nullptr) != 0) return name;
    return parentname;
}

void list_snippets(SnippetKind &k, t_jmenu *menu, t_jcommand *command)
{
    if (!menu || !command) return;
    if (k.files) object_free(k.files);
    k.files = hashtab_new(0);
    jmenu_clearenums(menu, command);
    // The user's own folder; package folders join when packages are kept.
    std::vector<short> folders;
    short snippets = 0;
    if (const short user = path_userruvfolder(); user && path_getpath(user, "snippets", &snippets) == 0)
        folders.push_back(snippets);
    for (short folder : folders) {
        short location = 0;
        const std::string label = snippet_label(folder, &location);
        const std::string id =
            "enumeratepath_" + label + "_" + k.kind + "_" + std::to_string(location);
        t_jmenu *sub = jmenu_lookup(S(id.c_str()));
        if (!sub)
            sub = jmenu_new(S(id.c_str()), S(label.c_str()), S(""), nullptr, nullptr, nullptr, nullptr, nullptr,
                            0, 0, 0, nullptr);
        if (!sub) continue;
        // Clearing the menu took the holder of a submenu made before.
        bool held = false;
        for (long i = 0; menu->items && i < linklist_getsize(menu->items); ++i)
            held = held || static_cast<t_jmenuitem *>(linklist_getindex(menu->items, i))->submenu == sub;
        if (!held) jmenu_addsubmenu(menu, sub, command);
        jmenu_enumerate_path(sub, command, folder, JMENU_ENUM_SUBFOLDERS | JMENU_ENUM_STRIPSUFFIX, k.filter, 0,
                             k.files, k.kind);
    }
}

}  // namespace

namespace appobject {

// The legacy colour list: 17 items without text (their icons are the platform's).
void listcolors(AppObject *, t_jmenu *menu, t_jcommand *command)
{
    if (!menu || !command) return;
    jmenu_clearenums(menu, command);
    for (int i = 0; i < 17; ++i) jmenu_addenum(menu, command, "");
}

// Fonts are chosen in the font panel: the menu lists nothing.
void listfonts(AppObject *, t_jmenu *menu, t_jcommand *command)
{
    if (menu && command) jmenu_clearenums(menu, command);
}

void listclippings_box(AppObject *, t_jmenu *menu, t_jcommand *command)
{
    list_snippets(g_snippets[0], menu, command);
}

void listclippings_dsp(AppObject *, t_jmenu *menu, t_jcommand *command)
{
    list_snippets(g_snippets[1], menu, command);
}

void listclippings_tzl(AppObject *, t_jmenu *menu, t_jcommand *command)
{
    list_snippets(g_snippets[2], menu, command);
}

long snippet_file(const char *kind, long id, symbol **name, short *path, long *type)
{
    for (SnippetKind &k : g_snippets)
        if (!std::strcmp(k.kind, kind)) return jmenu_enumerate_getfile(k.files, id, type, name, path, nullptr);
    return -1;
}

void listtemplates(AppObject *, t_jmenu *menu, t_jcommand *command)
{
    templates_enumerate(menu, command);
}

void listexamples(AppObject *, t_jmenu *menu, t_jcommand *command)
{
    examples_enumerate(menu, command);
}

// A chosen item of an enumerated menu: (item text, item id).
long chosen_id(long argc, atom *argv)
{
    return argc >= 2 && atom_gettype(argv + 1) == atomtype_long ? (long)atom_getlong(argv + 1) : -1;
}

symbol *chosen_name(long argc, atom *argv)
{
    return argc >= 1 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : nullptr;
}

void opentemplate(AppObject *, symbol *, long argc, atom *argv)
{
    if (const long id = chosen_id(argc, argv); id >= 0) templates_fromcmd(id);
}

void templatebyname(AppObject *, symbol *, long argc, atom *argv)
{
    if (symbol *name = chosen_name(argc, argv)) templates_fromname(name);
}

void openexample(AppObject *, symbol *, long argc, atom *argv)
{
    if (const long id = chosen_id(argc, argv); id >= 0) examples_fromcmd(id);
}

void examplebyname(AppObject *, symbol *, long argc, atom *argv)
{
    if (symbol *name = chosen_name(argc, argv)) examples_fromname(name);
}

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

namespace {

// One item per recent entry, latest first, showing the file's name; the item carries
// its position in the list, which a choice opens.
void enumerate_recent(bool projects, t_jmenu *menu, t_jcommand *command)
{
    if (!menu || !command) return;
    const std::vector<std::string> entries = ruv_recent::paths(projects);
    jmenu_clearenums(menu, command);
    long position = 0;
    for (const std::string &full : entries) {
        const size_t slash = full.find_last_of('/');
        const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
        t_jmenuitem *item = nullptr;
        jmenu_addenum2(menu, command, name.c_str(), &item);
        if (item) item->payload = position;
        ++position;
    }
}

}  // namespace

void recent_enumerate(t_jmenu *menu, t_jcommand *command)
{
    enumerate_recent(false, menu, command);
}

void recent_project_enumerate(t_jmenu *menu, t_jcommand *command)
{
    enumerate_recent(true, menu, command);
}
