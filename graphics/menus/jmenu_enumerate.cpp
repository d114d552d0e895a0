// Enumerated commands: a command with an enumeration message gets no item of its own;
// its enumeration receiver fills the menu (or a submenu of the command's own, made
// anew each time) whenever the command is added to a menu or invalidated. Menus also
// fill from a folder's entries (subfolders as submenus, watchers that fill again when
// the folder changes) or from a provider, and a list view can pop up a short list of
// choices of its own.
#include "ruv/jmenu_enumerate.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/menus/jcommand_internal.h"
#include "graphics/menus/jm_menu.h"
#include "graphics/menus/menus_firstuse.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/filewatch.h"
#include "ruv/hashtab.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Interns the text. Equal strings give the same symbol pointer, so symbols here can be compared
// with ==.
symbol *S(const char *s)
{
    return gensym(s);
}

bool empty(symbol *s)
{
    return !s || !*s->name;
}

bool live(object *o)
{
    return o && !object_isnogood(o);
}

// Finds the item that stands for the command itself. Items of any other kind are passed over even
// when they carry the same command. Returns null when the menu has no item list.
t_jmenuitem *item_of(t_jmenu *menu, t_jcommand *command)
{
    if (!menu->items) return nullptr;
    const long n = linklist_getsize(menu->items);
    for (long i = 0; i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->items, i));
        if (item && item->command == command && item->kind == JMENUITEM_COMMAND) return item;
    }
    return nullptr;
}

// The command's own submenu, replacing the one an earlier enumeration made; its
// holder item in the menu is kept (made once, marked to survive re-enumeration).
t_jmenu *fresh_submenu(t_jmenu *menu, t_jcommand *command)
{
    // The submenu's name comes from the command's message, so "recent" gives "recent_submenu", and
    // the next enumeration finds the old submenu by looking that name up.
    symbol *name = S((std::string(jcommand_getmessage(command)->name) + "_submenu").c_str());
    t_jmenuitem *item = item_of(menu, command);
    if (t_jmenu *old = jmenu_lookup(name)) {
        // The old submenu is detached from its holder before it is freed. Otherwise the item, and
        // the system menu when the item has a positive index there, would go on pointing at a
        // freed menu.
        if (item && item->submenu == old) {
            if (item->index > 0) jm_assignsubmenu(menu->sysmenu, item->index, nullptr);
            item->submenu = nullptr;
        }
        jmenu_clearitems(old);
        jmenu_free(old);
    }
    // Reached with a submenu still in place only when the item holds one other than the one just
    // looked up.
    if (item && item->submenu) jmenuitem_removesubmenu(item);
    const char navkey = jcommand_getnavkey(command);
    // JMENU_FLAG_MADE matters beyond marking the menu: jmenu_enumerate turns such menus away, so
    // the submenu is filled only by the direct call to fill.
    t_jmenu *sub = jmenu_new(name, jcommand_getlabel(command), S(""), nullptr, nullptr, nullptr, nullptr,
                             nullptr, navkey, JMENU_FLAG_MADE, 0, nullptr);
    if (!sub) return nullptr;
    if (item) {
        item->submenu = sub;
        if (item->index > 0) jm_assignsubmenu(menu->sysmenu, item->index, sub->sysmenu);
    } else if (t_jmenuitem *holder = jmenu_addsubmenu(menu, sub, command)) {
        // Setting the kind to JMENUITEM_COMMAND is what lets item_of find this holder next time,
        // so that the submenu is replaced inside it and no second holder is added.
        holder->kind = JMENUITEM_COMMAND;
        holder->keep |= 1;
    }
    return sub;
}

// Sends the enumeration message to whatever object the target symbol is bound to at this moment.
// Because the binding is read on each call, jmenu_command_invalidate can redirect it for a single
// pass.
void fill(t_jmenu *menu, t_jcommand *command)
{
    symbol *message = jcommand_getenummsg(command);
    symbol *target = jcommand_getenumtarget(command);
    auto *bound = target ? static_cast<object *>(target->thing) : nullptr;
    if (live(bound)) {
        // An object standing for its owner lets the owner fill the menu.
        if (object_attr_get(bound, S("owner"))) {
            auto *owner = static_cast<object *>(object_attr_getobj(bound, S("owner")));
            // An owner that is gone or has no method for the message is skipped, and the bound
            // object gets the message itself.
            if (live(owner) && zgetfn(owner, message)) {
                object_method(owner, message, menu, command);
                return;
            }
        }
        object_method(bound, message, menu, command);
        return;
    }
    // With no live receiver the menu gets a single item reading "standin", which carries the same
    // keep mark as a submenu holder.
    t_jmenuitem *standin = nullptr;
    jmenu_addenum2(menu, command, "standin", &standin);
    if (standin) standin->keep |= 1;
}

}  // namespace

// Fills one menu for one command, either directly or through a fresh submenu. It removes nothing
// from the menu first; callers that refill must clear the earlier items themselves, as
// jmenu_command_invalidate does.
void jmenu_enumerate(t_jmenu *menu, t_jcommand *command)
{
    if (!menu || !command || (menu->flags & JMENU_FLAG_MADE)) return;
    // A self-filling enumerator answers only for a popup being built from the menu;
    // the menu keeps the item that holds its place.
    if (jcommand_getflags(command) & JCOMMAND_FLAG_SELF_FILLING) return;
    t_jmenu *into = menu;
    if (jcommand_getflags(command) & JCOMMAND_FLAG_ENUM_SUBMENU) into = fresh_submenu(menu, command);
    if (into) fill(into, command);
}

// Refills the command's items in the given menu, or in each menu on the command's list when menu
// is null. Returns -1 if updates are inhibited, the name is unknown or the command has no
// enumeration message, and 0 otherwise.
long jmenu_command_invalidate(symbol *name, t_jmenu *menu, object *owner)
{
    if (jmenu_updatesinhibited()) return -1;
    t_jcommand *command = jcommand_lookup(name);
    if (!command || empty(jcommand_getenummsg(command))) return -1;
    symbol *ownername = S("owner");
    // When the command's target is the symbol "owner", that symbol is bound to the given object
    // for the length of the call, so fill reaches this object. The saved binding is put back
    // before returning, which keeps nested calls with other owners in order.
    const bool swap = owner && jcommand_getenumtarget(command) == ownername;
    void *saved = ownername->thing;
    if (swap) ownername->thing = owner;
    jmenu_clearenums(menu, command);
    if (menu) {
        jmenu_enumerate(menu, command);
    } else if (std::vector<object *> *menus = jcommand_enummenus(command)) {
        // A copy: enumerating may change the list.
        const std::vector<object *> each = *menus;
        for (object *m : each) jmenu_enumerate(reinterpret_cast<t_jmenu *>(m), command);
    }
    if (swap) ownername->thing = saved;
    return 0;
}

// Refills the menu for each distinct command in it. A command with ten enumerated items is
// invalidated once, not ten times. The commands are gathered first because invalidating changes
// the item list being walked. Commands that do not enumerate are turned away by
// jmenu_command_invalidate, and that does not affect the result.
long jmenu_invalidate(t_jmenu *menu, object *owner)
{
    if (!menu || !menu->items || jmenu_updatesinhibited()) return -1;
    std::vector<t_jcommand *> commands;
    const long n = linklist_getsize(menu->items);
    for (long i = 0; i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->items, i));
        if (!item || !item->command) continue;
        bool seen = false;
        for (t_jcommand *c : commands) seen = seen || c == item->command;
        if (!seen) commands.push_back(item->command);
    }
    for (t_jcommand *c : commands) jmenu_command_invalidate(jcommand_getmessage(c), menu, owner);
    return 0;
}

// ---- files of enumerated items ----------------------------------------------------------

namespace {

ruvclass *g_jenum_class = nullptr;

ruvclass *jenum_class()
{
    if (!g_jenum_class) jmenu_enumerate_makeclasses();
    return g_jenum_class;
}

// Uses the item id itself as the hash key: id 12 becomes a pointer with the value 12. Such a key
// must never be dereferenced as a symbol. Storing and lookup both go through here, so they agree.
symbol *id_key(long id)
{
    return reinterpret_cast<symbol *>(static_cast<uintptr_t>(id));
}

// Records what lies behind an item, so that its id can be turned back into a file or a data
// pointer later. Without a table, or with id 0, nothing is kept.
void keep_file(hashtab *table, long id, long type, symbol *name, short path, void *data)
{
    if (!table || !id) return;
    auto *e = static_cast<t_jenum *>(object_alloc(jenum_class()));
    if (!e) return;
    e->name = name;
    e->path = path;
    e->type = type;
    e->data = data;
    hashtab_store(table, id_key(id), e);
}

long answer_file(t_jenum *e, long *type, symbol **name, short *path, void **data)
{
    if (type) *type = e->type;
    if (name) *name = e->name;
    if (path) *path = e->path;
    if (data) *data = e->data;
    return 0;
}

constexpr size_t kMaxItemText = 511;

// Adds one folder's entries to the menu and calls itself for subfolders. The same table is handed
// down, so files from all levels end up in it. A folder that cannot be opened adds nothing.
void enumerate_folder(t_jmenu *menu, t_jcommand *command, short path, long flags, jmenu_enumfilter filter,
                      jmenu_enumfilter folderfilter, const long *types, short ntypes, bool masked,
                      hashtab *table, const char *idsuffix)
{
    void *folder = path_openfolder(path);
    if (!folder) return;
    char name[MAX_FILENAME_CHARS];
    long type = 0;
    while (path_foldernextfile(folder, &type, name, 0)) {
        // Skips hidden entries, and also "." and "..", which would make the descent endless if the
        // listing returned them.
        if (name[0] == '.') continue;
        const bool is_folder = type == FILETYPE_FOLDER;
        // Without a type mask everything is listed, folders included. With a mask that yields no
        // types nothing is listed, though subfolders are still entered. A nonzero answer from a
        // filter means leave the entry out.
        bool listed = !masked || (ntypes > 0 && typelist_included(type, types, ntypes));
        if (listed && filter && filter(type, name, path)) listed = false;
        if (listed) {
            std::string text(name);
            if (text.size() > kMaxItemText) text.resize(kMaxItemText);
            if (flags & JMENU_ENUM_STRIPSUFFIX) {
                // The suffix is stripped in place, so the call gets a writable, zero-terminated
                // copy of the text.
                std::vector<char> buf(text.begin(), text.end());
                buf.push_back(0);
                fileformat_stripsuffix(buf.data(), masked ? types : nullptr, masked ? ntypes : 0);
                text = buf.data();
            }
            if (flags & JMENU_ENUM_ELLIPSIS) text += "...";
            const long id = jmenu_addenum(menu, command, text.c_str());
            // The table keeps the full file name, not the item's text: an item shown as "kick..."
            // can still lead back to "kick.wav".
            keep_file(table, id, type, gensym(name), path, nullptr);
        }
        // This test does not depend on whether the entry was listed, so a folder may appear both
        // as an item and as a submenu.
        if (!(flags & JMENU_ENUM_SUBFOLDERS) || !is_folder) continue;
        if (folderfilter && folderfilter(type, name, path)) continue;
        // The name joins the folder, the suffix and the parent's path id: "drums" with suffix
        // "set" in path 7 gives "enumeratepath_drums_set_7". Folders of the same name under
        // different parents therefore stay apart. A submenu left under this name by an earlier
        // pass is freed before the new one is made.
        const std::string subid = std::string("enumeratepath_") + name + "_" + (idsuffix ? idsuffix : "") +
                                  "_" + std::to_string(path);
        if (t_jmenu *old = jmenu_lookup(S(subid.c_str()))) {
            jmenu_clearitems(old);
            jmenu_free(old);
        }
        t_jmenu *sub = jmenu_new(S(subid.c_str()), S(name), S(""), nullptr, nullptr, nullptr, nullptr,
                                 nullptr, 0, JMENU_FLAG_MADE | JMENU_FLAG_FOLDER, 0, nullptr);
        if (!sub) continue;
        short subpath = 0;
        // If the path cannot be resolved the submenu stays empty and is freed below.
        if (path_getpath(path, name, &subpath) == 0)
            enumerate_folder(sub, command, subpath, flags, filter, folderfilter, types, ntypes, masked, table,
                             idsuffix);
        // The submenu is filled before it is attached, so a folder with nothing to show leaves no
        // trace in the menu.
        if (sub->items && linklist_getsize(sub->items) > 0)
            jmenu_addsubmenu(menu, sub, command);
        else
            jmenu_free(sub);
    }
    path_closefolder(folder);
}

}  // namespace

void jmenu_enumerate_path(t_jmenu *menu, t_jcommand *command, short path, long flags, jmenu_enumfilter filter,
                          long typemask, hashtab *table, const char *idsuffix)
{
    if (!menu || !command) return;
    // Earlier items are removed here unless the caller asks to keep them. jmenu_enumerate_path_ext
    // does not clear, so calling it directly appends.
    if (!(flags & JMENU_ENUM_KEEPITEMS)) jmenu_clearenums(menu, command);
    jmenu_enumerate_path_ext(menu, command, path, flags, filter, nullptr, typemask, table, 0, idsuffix);
}

void jmenu_enumerate_path_ext(t_jmenu *menu, t_jcommand *command, short path, long flags,
                              jmenu_enumfilter filter, jmenu_enumfilter folderfilter, long typemask,
                              hashtab *table, long fromdb, const char *idsuffix)
{
    if (!menu || !command) return;
    // No file database is kept here: a request for its listing adds nothing.
    if (fromdb) return;
    long types[TYPELIST_SIZE] = {};
    short ntypes = 0;
    // A typemask of 0 means no filtering by type; it is passed on as masked = false rather than as
    // an empty type list, which would match nothing.
    if (typemask) typelist_make(types, typemask, &ntypes);
    enumerate_folder(menu, command, path, flags, filter, folderfilter, types, ntypes, typemask != 0, table,
                     idsuffix);
}

// Asks the provider for items 0, 1, 2 and so on until it returns zero. The provider must write no
// more than kMaxItemText characters and a terminator into the buffer. Text and data are reset
// before each call, so an item cannot inherit them from the one before.
void jmenu_enumerate_data(t_jmenu *menu, t_jcommand *command, void *, jmenu_enumprovider provider, void *arg,
                          hashtab *table)
{
    if (!menu || !command || !provider) return;
    jmenu_clearenums(menu, command);
    char text[kMaxItemText + 1];
    for (long i = 0;; ++i) {
        text[0] = 0;
        void *data = nullptr;
        if (!provider(i, arg, text, &data)) break;
        text[kMaxItemText] = 0;
        const long id = jmenu_addenum(menu, command, text);
        // Only items with data go into the table; looking up the id of any other item finds no
        // entry from this pass.
        if (data) keep_file(table, id, 0, S(text), 0, data);
    }
}

// Returns 0 and fills the outputs that are not null. Otherwise it returns the lookup's own error,
// or RUV_ERR_GENERIC when the lookup succeeds with a null value.
long jmenu_enumerate_getfile(hashtab *table, long id, long *type, symbol **name, short *path, void **data)
{
    void *value = nullptr;
    const ruv_err err = hashtab_lookup(table, id_key(id), &value);
    if (err != RUV_ERR_NONE || !value) return err != RUV_ERR_NONE ? (long)err : (long)RUV_ERR_GENERIC;
    return answer_file(static_cast<t_jenum *>(value), type, name, path, data);
}

long jmenu_enumerate_getfilebyname(hashtab *table, symbol *name, long *type, symbol **outname, short *path,
                                   void **data)
{
    if (!table || !name) return -1;
    struct Search {
        symbol *name;
        t_jenum *found;
    } search{name, nullptr};
    // Visits the whole table, since it is keyed by id and not by name. The callback captures
    // nothing, so its state travels through arg. The first match is kept; among files of the same
    // name in different folders, the table's visiting order decides.
    hashtab_funall(
        table,
        [](hashtab_entry *e, void *arg) -> long {
            auto *s = static_cast<Search *>(arg);
            auto *file = static_cast<t_jenum *>(e->value);
            if (!s->found && file && file->name == s->name) s->found = file;
            return 0;
        },
        &search);
    return search.found ? answer_file(search.found, type, outname, path, data) : -1;
}

// ---- folder watchers ------------------------------------------------------------------

namespace {

// Ties a file watcher to the command it refreshes. The object header must stay the first member,
// because the allocated object is used through this type.
struct PathWatcher {
    object ob;
    t_jcommand *command;
    short path;
    long flags;
    void *watcher;
};

void pathwatcher_free(PathWatcher *x)
{
    if (x->watcher) object_free(x->watcher);
}

// Which file changed is ignored: the null menu makes the command enumerate again in all the menus
// on its list.
void pathwatcher_filechanged(PathWatcher *x, symbol *, short)
{
    jmenu_command_invalidate(jcommand_getmessage(x->command), nullptr, nullptr);
}

ruvclass *pathwatcher_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("jmenu_pathwatcher", nullptr, reinterpret_cast<method>(pathwatcher_free),
                                (long)sizeof(PathWatcher), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(pathwatcher_filechanged), "filechanged", atomtype_cant,
                        0);
        return k;
    }();
    return c;
}

// Each command's watchers; they stay as long as the command, until shutdown.
std::unordered_map<t_jcommand *, std::vector<PathWatcher *>> &watchers()
{
    // The table is allocated once and never deleted, so no destructor runs on it at exit.
    static auto *table = new std::unordered_map<t_jcommand *, std::vector<PathWatcher *>>();
    return *table;
}

}  // namespace

// Each call adds another watcher, even for a path already watched, and each would trigger its own
// refill. jcommand_iswatchingpath tells a caller whether one exists.
void jcommand_watchpath(t_jcommand *command, short path, long flags)
{
    if (!command) return;
    auto *x = static_cast<PathWatcher *>(object_alloc(pathwatcher_class()));
    if (!x) return;
    x->command = command;
    x->path = path;
    x->flags = flags;
    x->watcher = filewatcher_new(x, path, "");
    if (x->watcher) filewatcher_start(x->watcher);
    watchers()[command].push_back(x);
}

long jcommand_iswatchingpath(t_jcommand *command, short path)
{
    // Uses find rather than indexing, so that merely asking does not create an empty entry for the
    // command.
    auto found = watchers().find(command);
    if (found == watchers().end()) return 0;
    for (PathWatcher *w : found->second)
        if (w->path == path) return 1;
    return 0;
}

// ---- the proxy popup --------------------------------------------------------------------

namespace {

// State of one popup. The names array belongs to the caller and is only borrowed, so it must last
// until the popup returns. chosen is an index into it, or -1 while nothing is chosen.
struct MenuProxy {
    object ob;
    long count;
    symbol **names;
    int64_t chosen;
};

// Turns the names into items: "-" becomes a separator, "(Gain" an item reading "Gain" added
// through jmenu_addenum3, and anything else a plain item.
void proxy_enumerate(MenuProxy *x, t_jmenu *menu, t_jcommand *command)
{
    jmenu_clearenums(menu, command);
    for (long i = 0; i < x->count; ++i) {
        const char *name = x->names[i] ? x->names[i]->name : "";
        if (!std::strcmp(name, "-"))
            jmenu_addseparator(menu);
        else if (name[0] == '(')
            jmenu_addenum3(menu, command, name + 1, nullptr, 0);
        else
            jmenu_addenum(menu, command, name);
    }
}

// The chosen item's text: the first name showing that text is the choice.
void proxy_invoke(MenuProxy *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != atomtype_sym) return;
    symbol *text = atom_getsym(argv);
    for (long i = 0; i < x->count; ++i) {
        symbol *name = x->names[i];
        if (!name) continue;
        // Drops the leading parenthesis just as proxy_enumerate does, so the comparison is with
        // the text on screen. With the names "A", "B", "A", choosing the last gives index 0.
        const char *shown = name->name[0] == '(' ? name->name + 1 : name->name;
        if (!std::strcmp(shown, text->name) && std::strcmp(name->name, "-")) {
            x->chosen = i;
            return;
        }
    }
}

symbol *proxy_name()
{
    return S("__jmenu_proxy__");
}

// The popup's own command: its message is private, so no command of the program's
// (an "invoke" of the interface file, say) is replaced or reached.
symbol *proxy_message()
{
    return S("__jmenu_proxy_invoke__");
}

ruvclass *g_proxy_class = nullptr;

}  // namespace

void jmenu_enumerate_makeclasses(void)
{
    DeferredMaker making(jmenu_enumerate_makeclasses);
    // g_proxy_class is assigned last, so a nonnull value means both classes have been made and a
    // later call has nothing to do.
    if (!making.first() || g_proxy_class) return;
    // The class has no free method, so freeing an entry does not release the data pointer it
    // holds.
    ruvclass *e = class_new("jenum", nullptr, nullptr, (long)sizeof(t_jenum), nullptr, 0);
    class_register(S("nobox"), e);
    g_jenum_class = e;
    ruvclass *k = class_new("menu_proxy", nullptr, nullptr, (long)sizeof(MenuProxy), nullptr, 0);
    class_addmethod(k, reinterpret_cast<method>(proxy_enumerate), "enumerate", atomtype_cant, 0);
    class_addmethod(k, reinterpret_cast<method>(proxy_invoke), "invoke", atomtype_gimme, 0);
    class_addmethod(k, reinterpret_cast<method>(proxy_invoke), proxy_message()->name, atomtype_gimme, 0);
    class_register(S("nobox"), k);
    g_proxy_class = k;
}

namespace {

ruvclass *proxy_class()
{
    if (!g_proxy_class) jmenu_enumerate_makeclasses();
    return g_proxy_class;
}

t_jcommand *proxy_command()
{
    // One command serves all popups. It refers to its receiver by symbol and not by pointer, so
    // rebinding that symbol is enough to connect it to the current proxy.
    static t_jcommand *c =
        jcommand_new(proxy_message(), S("Inv"), proxy_name(), proxy_name(), S("enumerate"), nullptr, nullptr,
                     nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    return c;
}

}  // namespace

// Shows the names as a popup and returns the index of the chosen one, or -1 if nothing was chosen
// or the popup could not be made. The owner must be live and answer "getwind" with a live window.
long jmenu_proxy_popup(long count, symbol **names, object *owner, long x, long y)
{
    if (!live(owner) || count < 0 || (count > 0 && !names)) return -1;
    object *window = nullptr;
    if (zgetfn(owner, S("getwind"))) object_method(owner, S("getwind"), &window);
    if (!live(window)) return -1;
    t_jcommand *command = proxy_command();
    auto *proxy = static_cast<MenuProxy *>(object_alloc(proxy_class()));
    if (!command || !proxy) {
        if (proxy) object_free(proxy);
        return -1;
    }
    proxy->count = count;
    proxy->names = names;
    proxy->chosen = -1;
    // A popup inside a popup hands the name back to the outer one afterwards.
    void *outer = proxy_name()->thing;
    proxy_name()->thing = proxy;
    long chosen = -1;
    if (t_jmenu *menu = jmenu_new(S("proxypop"), S("proxypop"), S(""), nullptr, nullptr, nullptr, nullptr,
                                  nullptr, 0, 0, 0, nullptr)) {
        // The proxy must be filled in and bound to its name before this call, since adding the
        // command can already enumerate through that binding.
        jmenu_add(menu, command);
        jmenu_popup(menu, window, x, y, nullptr);
        chosen = (long)proxy->chosen;
        // The command outlives this menu: it must not enumerate into it again.
        if (std::vector<object *> *menus = jcommand_enummenus(command)) std::erase(*menus, &menu->ob);
        jmenu_free(menu);
    }
    // The binding is restored before the proxy is freed, so the name does not point at a freed
    // object.
    proxy_name()->thing = outer;
    object_free(proxy);
    return chosen;
}
