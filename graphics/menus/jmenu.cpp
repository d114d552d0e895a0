// Menus of commands and their items, each menu mirrored onto a platform menu: made
// from interface entries, filled with command items, submenus and separators,
// cleared by command, refreshed from the commands' receivers before they open,
// popped up with their choice run; the state operations of commands reach their
// items here; and the menu bar record.
#include "ruv/jmenu.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graphics/jgraphics/desktop.h"
#include "graphics/menus/jcommand_internal.h"
#include "graphics/menus/jm_menu.h"
#include "graphics/menus/menus_firstuse.h"
#include "kernel/containers/entry_atoms.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmenu.h"
#include "ruv/translation.h"

// Enumerated commands fill their menus through the enumeration machinery when it is
// part of the program.
extern "C" __attribute__((weak)) void jmenu_enumerate(t_jmenu *menu, t_jcommand *command);

namespace {

using ruv_entry::plain_sym;
using ruv_entry::symbol_of;
using ruv_entry::symbols_of;

// The three classes are made once and outlive a shutdown; the tables below are freed by
// jmenu_menus_free and made again by the next register_classes.
ruvclass *s_menuclass = nullptr;
ruvclass *s_itemclass = nullptr;
ruvclass *s_barclass = nullptr;
// The same object stands in the list of every menu that has a separator, so it can hold no parent
// or index of its own. Code that walks items has to test for it before it uses those fields.
t_jmenuitem *s_separator = nullptr;
// Holds the menu last defined under each id; an earlier one with the same id stays alive but is no
// longer found here.
std::unordered_map<symbol *, t_jmenu *> *s_menus = nullptr;
// Holds the item last appended under each id, since several items of one command can share a
// standard id.
std::unordered_map<long, t_jmenuitem *> *s_items = nullptr;
// Lets jmenu_iteminfo check a pointer before reading through it. The shared separator is not in
// the set.
std::unordered_set<t_jmenuitem *> *s_liveitems = nullptr;
// Every menu alive, replaced ones too, until shutdown.
std::unordered_set<t_jmenu *> *s_allmenus = nullptr;
// These three describe the innermost popup opened with a window; jmenu_popup saves and restores
// them together.
object *s_popuptarget = nullptr;
object *s_popupwindow = nullptr;
bool s_popupopen = false;

constexpr size_t kMaxText = 511;

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

bool empty(symbol *s)
{
    return !s || !*s->name;
}

symbol *or_empty(symbol *s)
{
    return s ? s : S("");
}

void menu_freemethod(t_jmenu *x);
void item_freemethod(t_jmenuitem *x);
// Appends with the item's text a symbol already: a command's or submenu's label is one.
void append_item(t_jmenu *menu, t_jmenuitem *item, symbol *text);
void bar_freemethod(t_jmenubar *x);

// s_menus stands for the whole set: when it exists, so do the others. The item class must exist
// before this runs, because the separator is allocated from it; register_classes keeps that order.
void make_tables()
{
    if (s_menus) return;
    s_menus = new std::unordered_map<symbol *, t_jmenu *>();
    s_items = new std::unordered_map<long, t_jmenuitem *>();
    s_liveitems = new std::unordered_set<t_jmenuitem *>();
    // Room for the items of the shipped menus from the start.
    s_items->reserve(128);
    s_liveitems->reserve(128);
    s_allmenus = new std::unordered_set<t_jmenu *>();
    // One shared separator for every menu.
    s_separator = static_cast<t_jmenuitem *>(object_alloc(s_itemclass));
    s_separator->kind = JMENUITEM_SEPARATOR;
}

// The classes once; the tables again after a shutdown freed them.
void register_classes()
{
    if (!s_menuclass) jmenu_makeclasses();
    make_tables();
}

}  // namespace

void jmenu_makeclasses(void)
{
    DeferredMaker making(jmenu_makeclasses);
    if (!making.first() || s_menuclass) return;
    s_menuclass = class_new("menu", nullptr, M(menu_freemethod), (long)sizeof(t_jmenu), nullptr, 0);
    class_addmethod(s_menuclass, M(jmenu_update), "update", atomtype_cant, 0);
    class_addmethod(s_menuclass, M(jmenu_addenum), "addenum", atomtype_cant, 0);
    class_register(S("nobox"), s_menuclass);
    s_itemclass = class_new("jmenuitem", nullptr, M(item_freemethod), (long)sizeof(t_jmenuitem), nullptr, 0);
    class_register(S("nobox"), s_itemclass);
    s_barclass = class_new("jmenubar", nullptr, M(bar_freemethod), (long)sizeof(t_jmenubar), nullptr, 0);
    class_register(S("nobox"), s_barclass);
}

namespace {

// The position counts from 0 here, while the jm_ calls on the platform menu count from 1.
t_jmenuitem *item_at(t_jmenu *menu, long position)
{
    if (!menu || !menu->items) return nullptr;
    return static_cast<t_jmenuitem *>(linklist_getindex(menu->items, position));
}

template <typename F>
void each_item(t_jmenu *menu, F fn)
{
    if (!menu || !menu->items) return;
    // A copy: the function may take items out.
    const long n = linklist_getsize(menu->items);
    std::vector<t_jmenuitem *> items;
    items.reserve(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) items.push_back(item_at(menu, i));
    // The function may remove the item it is given, but must not free one that is still ahead in
    // the copy: only null is checked for before each call.
    for (t_jmenuitem *x : items)
        if (x) fn(x);
}

// A command is plain when it has no enumeration message. Null is not plain, so callers may pass a
// missing command.
bool is_plain(t_jcommand *c)
{
    return c && empty(jcommand_getenummsg(c));
}

// A menu is listed once however many items of the command it shows. each_item_of relies on this: a
// second entry would make it visit the same items twice.
void add_menu_to(t_jcommand *c, t_jmenu *menu)
{
    std::vector<object *> *list = jcommand_menus(c);
    if (!list) return;
    for (object *o : *list)
        if (o == &menu->ob) return;
    list->push_back(&menu->ob);
}

// Stopping at the first match is enough, as add_menu_to never lists a menu twice.
void remove_menu_from(t_jcommand *c, t_jmenu *menu)
{
    std::vector<object *> *list = jcommand_menus(c);
    if (!list) return;
    for (auto it = list->begin(); it != list->end(); ++it)
        if (*it == &menu->ob) {
            list->erase(it);
            return;
        }
}

// The item is live from here on but belongs to no menu until append_item links it and sets its
// parent and index.
t_jmenuitem *new_item(long kind)
{
    register_classes();
    auto *x = static_cast<t_jmenuitem *>(object_alloc(s_itemclass));
    if (!x) return nullptr;
    x->kind = kind;
    x->enabled = 1;
    s_liveitems->insert(x);
    return x;
}

// Packs four 16-bit fields, from the low end: kind, function key, modifiers and glyph. Kind 1 with
// function key 5 and nothing else gives 1 + 5 * 65536 = 327681. The uint16_t casts keep a negative
// value from spreading its sign into the fields above it. jmenuitem_setshortcut unpacks the same
// layout, so the two must change together.
void pack_shortcut(t_jmenuitem *x, t_jcommand *c)
{
    t_jshortcut s{};
    jcommand_getshortcut(c, &s);
    x->shortcutkey = s.key;
    x->shortcut = (int64_t)(uint16_t)s.kind | ((int64_t)(uint16_t)s.fkey << 16) |
                  ((int64_t)(uint16_t)s.modifiers << 32) | ((int64_t)(uint16_t)s.glyph << 48);
}

// Indexes are the platform menu's numbers from 1, and separators take a number too: in a menu of
// item, separator, item the two items get 1 and 3. It has to run after removals, since remove_item
// leaves the indexes of later items as they were.
void renumber(t_jmenu *menu)
{
    short index = 0;
    each_item(menu, [&](t_jmenuitem *x) {
        ++index;
        if (x != s_separator) x->index = index;
    });
}

void forget_id(t_jmenuitem *x)
{
    if (!x->id) return;
    auto it = s_items->find((long)x->id);
    // A later item may have taken over the id, and its entry must stay; only the entry that still
    // points to this item goes. The id field itself is kept, so a second call, as when the item is
    // cleared and then freed, finds nothing more to erase here.
    if (it != s_items->end() && it->second == x) s_items->erase(it);
    jcommand_forgetid(x->command, (long)x->id);
}

// Takes the item out of its menu's list and platform menu and frees it.
void remove_item(t_jmenu *menu, t_jmenuitem *x)
{
    // The place is looked up in the list rather than read from the item's index, which can be out
    // of date during a sweep. For the shared separator this finds the first one in the menu, which
    // is the right one when a sweep removes everything from the front.
    const long position = linklist_objptr2index(menu->items, x);
    if (position < 0) return;
    // Chucking unlinks the item without freeing it, so the shared separator survives and other
    // items are freed below.
    linklist_chuckindex(menu->items, position);
    // The list counts from 0 and the platform menu from 1, so list position 2 is platform item 3.
    // Both must lose their entry together or the indexes stop matching.
    if (menu->sysmenu) jm_deleteitem(menu->sysmenu, position + 1);
    if (x != s_separator) {
        x->parent = nullptr;
        object_free(x);
    }
}

// The tables may already be gone when an item is freed after shutdown, hence the null tests.
void item_freemethod(t_jmenuitem *x)
{
    if (s_liveitems) s_liveitems->erase(x);
    if (s_items) forget_id(x);
}

void menu_freemethod(t_jmenu *x)
{
    if (s_allmenus) s_allmenus->erase(x);
    // The platform menu lives a little longer than this record, so its pointer back is cleared
    // first.
    if (x->sysmenu) jm_setreference(x->sysmenu, nullptr);
    if (s_menus) {
        auto it = s_menus->find(x->id);
        // When the menu has been replaced under its id, the entry belongs to its successor and
        // stays.
        if (it != s_menus->end() && it->second == x) s_menus->erase(it);
    }
    each_item(x, [&](t_jmenuitem *item) {
        if (item->command) remove_menu_from(item->command, x);
        remove_item(x, item);
    });
    // The items were freed one by one above, so only the list itself is let go.
    if (x->items) linklist_chuck(x->items);
    x->items = nullptr;
    // Items elsewhere that show this menu forget it.
    if (s_liveitems)
        for (t_jmenuitem *item : *s_liveitems)
            if (item->submenu == x) item->submenu = nullptr;
    // The platform menu goes last because remove_item still deletes its items from it.
    if (x->sysmenu) jm_delete(x->sysmenu);
    x->sysmenu = nullptr;
}

// The bar does not own its menus: chucking drops the list and leaves them alive.
void bar_freemethod(t_jmenubar *x)
{
    if (x->menus) linklist_chuck(x->menus);
    x->menus = nullptr;
}

// Changes only what the platform menu shows; the command's label is untouched, and callers set
// retitled so that a later refresh can put it back.
void set_platform_text(t_jmenuitem *x, const char *text)
{
    if (x->parent && x->parent->sysmenu && x->index > 0) jm_settext(x->parent->sysmenu, x->index, text);
}

// Visits the command's own items in the menus it is listed with, passing over submenu items that
// merely carry the command. The menu list is copied first, so the function may change it.
template <typename F>
void each_item_of(t_jcommand *c, F fn)
{
    std::vector<object *> *list = jcommand_menus(c);
    if (!list) return;
    const std::vector<object *> menus = *list;
    for (object *o : menus)
        each_item(reinterpret_cast<t_jmenu *>(o), [&](t_jmenuitem *x) {
            if (x != s_separator && x->command == c && x->kind == JMENUITEM_COMMAND) fn(x);
        });
}

// Null and empty symbols pass through unchanged, so a missing caption stays null.
symbol *translated(symbol *s)
{
    return empty(s) ? s : symbol_tr(s);
}

}  // namespace

// ---- menus ---------------------------------------------------------------------------

t_jmenu *jmenu_fromdictionary(dictionary *entry)
{
    if (!entry) return nullptr;
    // The keys a menu entry may hold, made once for all entries.
    static const struct {
        symbol *id = S("id"), *navkey = S("navkey"), *flags = S("flags"), *enabler = S("enabler"),
               *icon = S("icon"), *downicon = S("downicon"), *caption = S("caption"),
               *downcaption = S("downcaption"), *defaultcommand = S("defaultcommand");
        ruv_entry::PlatformKey label = ruv_entry::platform_key("label");
        ruv_entry::ListKey commands = ruv_entry::list_key("commands");
    } k;
    const ruv_entry::EntryKeys keys(entry);
    std::vector<atom> items = symbols_of(ruv_entry::platform_list(keys, k.commands));
    auto plain = [&keys](symbol *key) { return plain_sym(keys, key); };
    symbol *navkey = plain(k.navkey);
    atom_long flags = 0;
    // Without the key the flags stay 0.
    if (keys.has(k.flags)) dictionary_getlong(entry, k.flags, &flags);
    // Only the first byte of the navkey is used: "File" gives 'F', or 70, and a missing or empty
    // one gives 0.
    return jmenu_new(or_empty(plain(k.id)), translated(ruv_entry::platform_sym(keys, k.label)),
                     or_empty(plain(k.enabler)), plain(k.icon), plain(k.downicon),
                     translated(plain(k.caption)), translated(plain(k.downcaption)), plain(k.defaultcommand),
                     navkey && *navkey->name ? navkey->name[0] : 0, flags, (long)items.size(), items.data());
}

t_jmenu *jmenu_new(symbol *id, symbol *label, symbol *enabler, symbol *icon, symbol *downicon,
                   symbol *caption, symbol *downcaption, symbol *defaultcommand, int64_t navkey,
                   int64_t flags, long argc, atom *argv)
{
    register_classes();
    auto *x = static_cast<t_jmenu *>(object_alloc(s_menuclass));
    if (!x) return nullptr;
    x->id = or_empty(id);
    x->label = or_empty(label);
    x->enabler = or_empty(enabler);
    x->icon = icon;
    x->downicon = downicon;
    x->caption = caption;
    x->downcaption = downcaption;
    // Null rather than an empty symbol, because jmenu_add fills a null default with the first
    // plain command added.
    x->defaultcommand = empty(defaultcommand) ? nullptr : defaultcommand;
    x->navkey = navkey;
    x->flags = flags;
    x->items = linklist_new();
    // The platform menu has to exist before any item is added, since append_item adds to both
    // sides.
    x->sysmenu = sysmenu_new(0, x->label->name);
    sysmenu_setreference(x->sysmenu, (long)RUV_FOURCC('j', 'm', 'e', 'n'), x);
    // The earlier holder is read before the slot is overwritten. It is not freed: it stays in
    // s_allmenus until its own free or the shutdown.
    t_jmenu *&named = (*s_menus)[x->id];
    t_jmenu *earlier = named;
    named = x;
    s_allmenus->insert(x);
    // The items go in before the menu bar swap below, so the bar receives a filled menu.
    jmenu_addsymarray(x, argc, argv);
    // A menu defined again under its name takes the earlier one's place in the menu
    // bar, rather than showing beside it.
    if (earlier && earlier != x && !empty(x->id)) desktop_menubar_replace(earlier->sysmenu, x->sysmenu);
    return x;
}

// Each name is tried as a dash, then as a command, then as a menu, so a command hides a menu of
// the same name. A submenu must be defined before the menu that names it. Atoms that are no
// symbols are skipped silently; an unknown name is reported and the rest of the list still goes
// in.
void jmenu_addsymarray(t_jmenu *menu, long argc, atom *argv)
{
    if (!menu) return;
    static symbol *const dash = gensym("-");
    for (long i = 0; i < argc && argv; ++i) {
        if (argv[i].type != atomtype_sym) continue;
        symbol *name = atom_getsym(argv + i);
        if (name == dash) {
            jmenu_addseparator(menu);
        } else if (t_jcommand *c = jcommand_lookup(name)) {
            jmenu_add(menu, c);
        } else if (t_jmenu *sub = jmenu_lookup(name)) {
            // A submenu item carries the command that enables it, or null when the submenu names
            // no enabler.
            jmenu_addsubmenu(menu, sub, empty(sub->enabler) ? nullptr : jcommand_lookup(sub->enabler));
        } else {
            error("jmenu: %s: reference to undefined command or submenu", name->name);
        }
    }
}

// Finds the latest menu defined under the id; replaced menus and those jmenuitem_clear has unnamed
// are not found.
t_jmenu *jmenu_lookup(symbol *id)
{
    if (!s_menus || !id) return nullptr;
    auto it = s_menus->find(id);
    return it == s_menus->end() ? nullptr : it->second;
}

void jmenu_free(t_jmenu *menu)
{
    if (menu) object_free(menu);
}

// ---- items ---------------------------------------------------------------------------

long jmenu_id_new(t_jcommand *command)
{
    if (const long standard = jmenu_jucecommandid(jcommand_getmessage(command))) return standard;
    return jcommand_nextid();
}

t_jmenuitem *jmenuitem_fromid(long id)
{
    if (!s_items) return nullptr;
    auto it = s_items->find(id);
    return it == s_items->end() ? nullptr : it->second;
}

namespace {

// A self-filling command's enumerator is asked only while a popup is built from the
// menu, with the popup, and adds its items there itself: the menu keeps one item of
// the command's own in its place, without an id until that popup gives it one.
t_jmenuitem *hold_place(t_jmenu *menu, t_jcommand *command)
{
    t_jmenuitem *x = new_item(JMENUITEM_COMMAND);
    if (!x) return nullptr;
    x->command = command;
    // The keep bit stops jmenuitem_clear from removing the item when the self-filling command's
    // items are cleared.
    x->keep |= 1;
    append_item(menu, x, jcommand_getlabel(command));
    return x;
}

}  // namespace

// A plain command gives one item, which is answered. An enumerated command fills the menu with
// items of its own and answers null, so null does not mean that nothing was added. A self-filling
// command answers the item that holds its place.
t_jmenuitem *jmenu_add(t_jmenu *menu, t_jcommand *command)
{
    if (!menu || !command) return nullptr;
    if (!is_plain(command)) {
        std::vector<object *> *list = jcommand_enummenus(command);
        // The menu is noted once among those the command enumerates into, even when it is added
        // again.
        bool known = false;
        for (object *o : *list) known = known || o == &menu->ob;
        if (!known) list->push_back(&menu->ob);
        if (jcommand_getflags(command) & JCOMMAND_FLAG_SELF_FILLING) return hold_place(menu, command);
        // The function is declared weak, so its address is null when the program is linked without
        // it.
        if (jmenu_enumerate) {
            jmenu_enumerate(menu, command);
        } else if (!(menu->flags & JMENU_FLAG_MADE)) {
            // Until the enumeration is there, one kept item holds the command's place.
            t_jmenuitem *standin = nullptr;
            jmenu_addenum2(menu, command, "standin", &standin);
            if (standin) standin->keep |= 1;
        }
        return nullptr;
    }
    // Listing the menu with the command is what lets each_item_of find the item when the command
    // is checked, enabled or retitled.
    add_menu_to(command, menu);
    t_jmenuitem *x = new_item(JMENUITEM_COMMAND);
    if (!x) return nullptr;
    x->command = command;
    // Id and shortcut must be in place before append_item, which copies the id to the platform
    // item, registers it and announces the shortcut under it.
    x->id = jmenu_id_new(command);
    pack_shortcut(x, command);
    // The first plain command added becomes the default unless the menu was given one.
    if (!menu->defaultcommand) menu->defaultcommand = jcommand_getmessage(command);
    append_item(menu, x, jcommand_getlabel(command));
    return x;
}

t_jmenuitem *jmenu_addsubmenu(t_jmenu *menu, t_jmenu *submenu, t_jcommand *command)
{
    if (!menu || !submenu) return nullptr;
    t_jmenuitem *x = new_item(JMENUITEM_SUBMENU);
    if (!x) return nullptr;
    x->submenu = submenu;
    x->command = command;
    // The command is listed with the submenu, not with the menu that holds this item.
    if (is_plain(command)) add_menu_to(command, submenu);
    append_item(menu, x, submenu->label);
    return x;
}

void jmenu_addseparator(t_jmenu *menu)
{
    if (!menu) return;
    // The shared separator is made along with the tables, so they must exist before it is
    // appended.
    register_classes();
    static symbol *const dash = S("-");
    append_item(menu, s_separator, dash);
}

// Adds one enumerated item and answers its id, or 0 when none was made. Unlike jmenu_add it does
// not list the menu with the command, copy the command's shortcut or set the default command. The
// item pointer is nulled first, so a failed call leaves no stale value in it.
long jmenu_addenum3(t_jmenu *menu, t_jcommand *command, const char *text, t_jmenuitem **item, long enabled)
{
    if (item) *item = nullptr;
    if (!menu || !command) return 0;
    t_jmenuitem *x = new_item(JMENUITEM_COMMAND);
    if (!x) return 0;
    x->command = command;
    x->id = jmenu_id_new(command);
    // Set before appending, because append_item passes a disabled state on to the platform item.
    x->enabled = enabled != 0;
    jmenu_appenditem(menu, x, text ? text : "");
    if (item) *item = x;
    return (long)x->id;
}

long jmenu_addenum2(t_jmenu *menu, t_jcommand *command, const char *text, t_jmenuitem **item)
{
    return jmenu_addenum3(menu, command, text, item, 1);
}

long jmenu_addenum(t_jmenu *menu, t_jcommand *command, const char *text)
{
    return jmenu_addenum3(menu, command, text, nullptr, 1);
}

namespace {

// The platform item shows at most kMaxText bytes of an item's text.
symbol *shown_text(const char *text)
{
    if (std::strlen(text) <= kMaxText) return S(text);
    char cut[kMaxText + 1];
    std::memcpy(cut, text, kMaxText);
    cut[kMaxText] = 0;
    return S(cut);
}

// Adds the item to the menu's list and to the platform menu in the same step, so that both keep
// the same order. The order inside matters: the shared separator leaves before anything is written
// to it, and the item's state is copied only once the platform item exists.
void append_item(t_jmenu *menu, t_jmenuitem *item, symbol *text)
{
    if (!menu || !item || !menu->items) return;
    linklist_append(menu->items, item);
    // The symbol is used directly unless it is too long, which spares a second lookup for ordinary
    // labels.
    symbol *shown = !text ? S("") : std::strlen(text->name) > kMaxText ? shown_text(text->name) : text;
    long count = 0;
    // An item whose text is a lone dash also shows as a platform separator, yet it keeps its own
    // record, parent and index.
    const bool separator = item == s_separator || std::strcmp(shown->name, "-") == 0;
    t_jm *made = jm_appendmade(menu->sysmenu, shown, separator, &count);
    if (item == s_separator) return;
    item->parent = menu;
    // The platform menu's count after the append is the new item's number from 1: the third entry
    // gets 3.
    item->index = (short)(made ? count : jm_itemcount(menu->sysmenu));
    // The platform item, when there is one, takes the item's state at once.
    if (item->kind == JMENUITEM_SUBMENU && item->submenu && made) made->submenu = item->submenu->sysmenu;
    if (item->kind == JMENUITEM_COMMAND && item->command) {
        if (made) made->commandid = item->id;
        // The low 16 bits hold the shortcut's kind, so zero there means there is no shortcut to
        // announce.
        if ((item->shortcut & 0xffff) != 0) jmenuitem_setshortcut(item);
        if (made && jcommand_getcheckstate(item->command)) made->ticked = 1;
        if (made && (jcommand_getflags(item->command) & JCOMMAND_FLAG_SECTION_HEADER)) made->header = 1;
        // An item holding the place of a self-filling command has no id yet and is not registered.
        // Otherwise the newest item takes the id over from any earlier holder.
        if (item->id) {
            (*s_items)[(long)item->id] = item;
            jcommand_registerid(item->command, (long)item->id);
        }
    }
    if (!item->enabled && made) made->enabled = 0;
}

}  // namespace

// The entry point for plain C text: it limits the length and makes the symbol, then leaves the
// rest to append_item.
void jmenu_appenditem(t_jmenu *menu, t_jmenuitem *item, const char *text)
{
    if (!menu || !item || !menu->items) return;
    append_item(menu, item, shown_text(text ? text : ""));
}

// Clears one item if it belongs to the command. A submenu item is removed, a command item with a
// submenu loses only the submenu, a kept item may stay, and any other is removed. The item may be
// freed on return, so callers must not use it afterwards. Passing 0 for renumber_after leaves the
// indexes to the caller, which then has to call renumber.
void jmenuitem_clear(t_jmenuitem *item, t_jcommand *command, t_jmenu *menu, long renumber_after)
{
    if (!item || !menu || item == s_separator || item->command != command) return;
    if (item->kind == JMENUITEM_SUBMENU) {
        t_jmenu *sub = item->submenu;
        if (sub) {
            // The submenu loses its name, so jmenu_lookup no longer finds it, but only if the name
            // still belongs to it. The submenu itself is not freed here.
            if (s_menus) {
                auto it = s_menus->find(sub->id);
                if (it != s_menus->end() && it->second == sub) s_menus->erase(it);
            }
            jmenu_clearcommands(sub, command);
            if (item->index > 0) jm_assignsubmenu(menu->sysmenu, item->index, nullptr);
        }
        remove_item(menu, item);
        if (renumber_after) renumber(menu);
        return;
    }
    // An item that opens an enumerated submenu stays in the menu and can be given a new one.
    if (item->submenu) {
        jmenuitem_removesubmenu(item);
        return;
    }
    if ((item->keep & 1) &&
        (jcommand_getflags(command) & (JCOMMAND_FLAG_ENUM_SUBMENU | JCOMMAND_FLAG_SELF_FILLING)))
        return;
    forget_id(item);
    remove_item(menu, item);
    if (renumber_after) renumber(menu);
}

// Here the submenu is owned through the item: it is emptied of the command's items, unhooked and
// freed. The pointer is cleared before the free, so the item never refers to a freed menu.
void jmenuitem_removesubmenu(t_jmenuitem *item)
{
    if (!item || !item->submenu) return;
    t_jmenu *sub = item->submenu;
    jmenu_clearcommands(sub, item->command);
    if (item->parent && item->index > 0) jm_assignsubmenu(item->parent->sysmenu, item->index, nullptr);
    item->submenu = nullptr;
    jmenu_free(sub);
}

// Empties the menu but keeps it and its platform menu, ready to be filled again.
void jmenu_clearitems(t_jmenu *menu)
{
    if (!menu || !menu->items) return;
    each_item(menu, [&](t_jmenuitem *x) {
        // The separator has no command or id of its own, so it is only unlinked from this menu.
        if (x == s_separator) {
            remove_item(menu, x);
            return;
        }
        if (x->command) remove_menu_from(x->command, menu);
        forget_id(x);
        remove_item(menu, x);
    });
}

// The indexes are renewed once after the sweep rather than after each removal. The menu is then
// taken off the command's list, even when a kept item remains.
void jmenu_clearcommands(t_jmenu *menu, t_jcommand *command)
{
    if (!menu) return;
    each_item(menu, [&](t_jmenuitem *x) { jmenuitem_clear(x, command, menu, 0); });
    renumber(menu);
    if (command) remove_menu_from(command, menu);
}

// With a menu given only that one is cleared; with null, all menus on the command's list are.
void jmenu_clearenums(t_jmenu *menu, t_jcommand *command)
{
    if (!command) return;
    if (menu) {
        jmenu_clearcommands(menu, command);
        return;
    }
    // Copied, because jmenu_clearcommands takes each menu off the very list being walked.
    const std::vector<object *> menus = *jcommand_menus(command);
    for (object *o : menus) {
        auto *m = reinterpret_cast<t_jmenu *>(o);
        jmenu_clearcommands(m, command);
        if (m->flags & JMENU_FLAG_FOLDER) remove_menu_from(command, m);
    }
}

// ---- refreshing ----------------------------------------------------------------------

void jmenuitem_enable(t_jmenuitem *item, long enabled)
{
    if (!item || item == s_separator) return;
    item->enabled = enabled != 0;
    if (item->parent && item->index > 0) jm_setitem(item->parent->sysmenu, item->index, enabled != 0);
}

// Refreshes one item for the given owner. A command item gets its label and enabled state back
// from its command. A submenu item is enabled by asking the owner, or, when it has no enabler, has
// its submenu refreshed in turn.
void jmenu_updatecommand(t_jmenuitem *item, object *owner)
{
    if (!item || item == s_separator) return;
    if (item->kind == JMENUITEM_COMMAND) {
        if (!item->parent || (item->parent->flags & JMENU_FLAG_MADE)) return;
        // A text set by jmenu_command_settext or jmenu_command_invert lasts only until this
        // refresh, which brings back the command's label.
        if (item->retitled) {
            set_platform_text(item, jcommand_getlabel(item->command)->name);
            item->retitled = 0;
        }
        const long enabled = jcommand_getenable(item->command, owner);
        // An answer of -1 means the command has no opinion, and the item keeps its state.
        if (enabled != -1) jmenuitem_enable(item, enabled != 0);
        return;
    }
    if (item->kind != JMENUITEM_SUBMENU) return;
    t_jcommand *c = item->command;
    if (c && owner && jcommand_gettarget(c) == S("owner")) {
        long check = 0;
        // An owner without the method leaves the item as it was.
        if (zgetfn(owner, S("updatecommand")))
            jmenuitem_enable(item,
                             object_method(owner, S("updatecommand"), jcommand_getmessage(c), &check) != 0);
        return;
    }
    t_jmenu *sub = item->submenu;
    if (!sub) return;
    // Without an enabler the submenu item stays as it is and the refresh goes down into the
    // submenu's items.
    if (empty(sub->enabler)) {
        if (!jmenu_updatesinhibited()) jmenu_update(sub, owner);
        return;
    }
    // With an enabler only the item that opens the submenu is set; the items inside are not
    // refreshed here.
    t_jcommand *enabler = jcommand_lookup(sub->enabler);
    if (enabler && owner && jcommand_gettarget(enabler) == S("owner") && zgetfn(owner, S("updatecommand"))) {
        long check = 0;
        jmenuitem_enable(item, object_method(owner, S("updatecommand"), sub->enabler, &check) != 0);
    }
}

void jmenu_update(t_jmenu *menu, object *owner)
{
    if (!menu || jmenu_updatesinhibited()) return;
    // While a popup with a window is open its target replaces the owner passed in, even when that
    // target is null, so items follow the window the popup was opened for.
    object *who = s_popupopen ? s_popuptarget : owner;
    each_item(menu, [&](t_jmenuitem *x) { jmenu_updatecommand(x, who); });
}

// ---- popups and choices --------------------------------------------------------------

object *jmenu_getpopuptarget(void)
{
    return s_popupopen ? s_popuptarget : nullptr;
}

long jmenu_popup(t_jmenu *menu, object *window, long x, long y, symbol *command)
{
    if (!menu) return 0;
    long defitem = 0;
    if (command) {
        long position = 0;
        // Finds the first item of the asked command, counted from 1 with separators included:
        // after an item and a separator, a match in third place gives 3. With no match the default
        // stays 0.
        each_item(menu, [&](t_jmenuitem *it) {
            ++position;
            if (!defitem && it != s_separator && it->command && jcommand_getmessage(it->command) == command)
                defitem = position;
        });
    }
    // Running the chosen command can open another popup, so the outer popup's state is kept here
    // and put back at the end.
    object *savedwindow = s_popupwindow, *savedtarget = s_popuptarget;
    const bool savedopen = s_popupopen;
    if (window && !object_isnogood(window)) {
        s_popupwindow = window;
        // A window that does not answer getassoc opens the popup with no target.
        s_popuptarget = zgetfn(window, S("getassoc"))
                            ? static_cast<object *>(object_method(window, S("getassoc")))
                            : nullptr;
        s_popupopen = true;
    }
    const long chosen = sysmenu_cmdid_popup(menu->sysmenu, x, y, defitem);
    // The choice runs before the state is restored, so the command can still ask
    // jmenu_getpopuptarget for the target. A choice of 0 runs nothing.
    const long result = chosen ? jmenu_process(chosen, window) : 0;
    s_popupwindow = savedwindow;
    s_popuptarget = savedtarget;
    s_popupopen = savedopen;
    return result;
}

// Runs the command at a position counted from 1, separators included. The answer is 0 whether or
// not anything ran, so it says nothing about success.
long jmenu_processitem(t_jmenu *menu, long index, object *window)
{
    t_jmenuitem *x = item_at(menu, index - 1);
    if (!x || x == s_separator || !x->command) return 0;
    jmenuitem_process(x->command, &x->ob, 0, window);
    return 0;
}

// ---- items by position ---------------------------------------------------------------

t_jmenuitem *jmenu_checkitem(t_jmenu *menu, long index, long state)
{
    t_jmenuitem *x = index >= 1 ? item_at(menu, index - 1) : nullptr;
    if (!x || x == s_separator) return nullptr;
    // The tick is kept only in the platform menu, where jmenuitem_getcheck reads it back.
    jm_checkitem(menu->sysmenu, x->index, state != 0);
    return x;
}

// Separators count as positions but cannot be enabled, so one of them gives null just as a
// position below 1 does.
t_jmenuitem *jmenu_enableitem(t_jmenu *menu, long index, long enabled)
{
    t_jmenuitem *x = index >= 1 ? item_at(menu, index - 1) : nullptr;
    if (!x || x == s_separator) return nullptr;
    jmenuitem_enable(x, enabled);
    return x;
}

// The platform shows no marks beside items.
t_jmenuitem *jmenu_markitem(t_jmenu *menu, long index, long)
{
    t_jmenuitem *x = index >= 1 ? item_at(menu, index - 1) : nullptr;
    return x && x != s_separator ? x : nullptr;
}

// ---- item helpers --------------------------------------------------------------------

long jmenuitem_getcheck(t_jmenuitem *item, long *state)
{
    long checked = 0;
    if (item && item != s_separator && item->parent && item->index > 0)
        jm_getcheck(item->parent->sysmenu, item->index, &checked);
    if (state) *state = checked;
    return checked;
}

// Undoes pack_shortcut field by field: 327681 gives kind 1 and function key 5. The glyph is not
// passed on, and kinds other than character and function are left unannounced.
void jmenuitem_setshortcut(t_jmenuitem *item)
{
    if (!item || item == s_separator) return;
    const long kind = (long)(item->shortcut & 0xffff);
    const long fkey = (long)((item->shortcut >> 16) & 0xffff);
    const long modifiers = (long)((item->shortcut >> 32) & 0xffff);
    if (kind == JSHORTCUT_CHARACTER || kind == JSHORTCUT_FUNCTION)
        desktop_menubar_setshortcut(item->id, kind, (long)item->shortcutkey, modifiers, fkey);
}

// Changes the pointer only: the item is not moved between lists or platform menus, and its index
// stays as it was.
void jmenuitem_setparent(t_jmenuitem *item, t_jmenu *menu)
{
    if (!item || item == s_separator) return;
    item->parent = menu;
}

symbol *jmenuitem_gettext(t_jmenuitem *item)
{
    if (!item || item == s_separator || !item->parent || item->index < 1) return S("");
    // Starts empty because jm_gettext writes nothing when the item is missing. The text comes from
    // the platform menu, so a retitled item gives its shown text, cut to 255 bytes.
    char text[JM_TEXT_MAX] = "";
    jm_gettext(item->parent->sysmenu, item->index, text);
    return S(text);
}

// ---- the state of a command's items --------------------------------------------------

long jmenu_command_setstate(symbol *name, long state)
{
    if (jmenu_updatesinhibited()) return -1;
    t_jcommand *c = jcommand_lookup(name);
    if (!c) return -1;
    // The menu bar is refreshed only when the state really changed and the command is listed with
    // some menu.
    if (jcommand_setcheckstate(c, state) && !jcommand_menus(c)->empty()) desktop_menubar_update();
    // A state of 2 ticks the item just as 1 does; the platform item knows only on and off.
    each_item_of(c, [&](t_jmenuitem *x) { jm_checkitem(x->parent->sysmenu, x->index, state != 0); });
    return 0;
}

// Sets the items only, not the command, so the next refresh can change them again from what
// jcommand_getenable answers.
long jcommand_enable(t_jcommand *c, long enabled)
{
    if (!c) return -1;
    each_item_of(c, [&](t_jmenuitem *x) { jmenuitem_enable(x, enabled); });
    return 0;
}

long jmenu_command_enable(symbol *name, long enabled)
{
    return jcommand_enable(jcommand_lookup(name), enabled);
}

// Walks all live items rather than the commands' menu lists, so it also reaches enumerated items
// whose menu is not listed. Enabling neither makes nor frees items, so the set can be walked
// without a copy.
long jmenu_command_enableall_fortarget(symbol *target, long enabled)
{
    if (!s_liveitems) return 0;
    for (t_jmenuitem *x : *s_liveitems)
        if (x->kind == JMENUITEM_COMMAND && x->command && jcommand_gettarget(x->command) == target)
            jmenuitem_enable(x, enabled);
    return 0;
}

long jmenu_command_settext(symbol *name, const char *text)
{
    t_jcommand *c = jcommand_lookup(name);
    if (!c) return -1;
    // Cut once here, to the same 511 bytes as an appended item's text; null text shows as empty.
    const std::string shown = std::string(text ? text : "").substr(0, kMaxText);
    each_item_of(c, [&](t_jmenuitem *x) {
        set_platform_text(x, shown.c_str());
        // Marks the item so that jmenu_updatecommand restores the command's label.
        x->retitled = 1;
    });
    return 0;
}

// Shows the inverted or the normal label in the command's items. Both count as a retitling, so the
// next refresh puts the normal label back.
long jmenu_command_invert(symbol *name, long inverted)
{
    t_jcommand *c = jcommand_lookup(name);
    if (!c) return -1;
    symbol *text = inverted ? jcommand_getinvlabel(c) : jcommand_getlabel(c);
    each_item_of(c, [&](t_jmenuitem *x) {
        set_platform_text(x, text->name);
        x->retitled = 1;
    });
    return 0;
}

// ---- the menu bar --------------------------------------------------------------------

t_jmenubar *jmenubar_new(symbol *id, long position, long argc, atom *argv)
{
    register_classes();
    auto *x = static_cast<t_jmenubar *>(object_alloc(s_barclass));
    if (!x) return nullptr;
    x->id = or_empty(id);
    x->menus = linklist_new();
    // Atoms that are no symbols and ids of undefined menus are passed over without a message, so
    // the menus must be made before the bar.
    for (long i = 0; i < argc && argv; ++i)
        if (argv[i].type == atomtype_sym)
            if (t_jmenu *menu = jmenu_lookup(atom_getsym(argv + i))) jmenubar_addmenu(x, menu, position);
    return x;
}

// The bar's list keeps a pointer to the menu without owning it; the platform menu is placed
// separately at the given position.
void jmenubar_addmenu(t_jmenubar *bar, t_jmenu *menu, long position)
{
    if (!bar || !menu) return;
    linklist_append(bar->menus, menu);
    sysmenu_insert(menu->sysmenu, position);
}

t_jmenubar *jmenubar_fromdictionary(dictionary *d, symbol *id, const char *listkey)
{
    if (!d || !listkey) return nullptr;
    // An id given by the caller wins over the one in the dictionary.
    symbol *given = id ? id : plain_sym(d, "id");
    atom_long insertid = 0;
    if (dictionary_hasentry(d, S("insertid"))) dictionary_getlong(d, S("insertid"), &insertid);
    std::vector<atom> menus = symbols_of(jmenu_platform_getatomarray(d, listkey));
    // The position depends on the key's first character: a list key that starts with an underscore
    // passes -1, any other passes 0.
    return jmenubar_new(given, listkey[0] == '_' ? -1 : 0, (long)menus.size(), menus.data());
}

void jmenu_startup(void)
{
    sysmenu_setbar(sysmenu_getbar());
}

// ---- running an item ------------------------------------------------------------------

void jmenu_iteminfo(object *item, symbol **text, long *checked, long *payload)
{
    auto *x = reinterpret_cast<t_jmenuitem *>(item);
    // Membership is tested by address alone, so a pointer to a freed item or to some other object
    // is never read through; such a pointer gets the empty answers.
    const bool live = x && s_liveitems && s_liveitems->count(x);
    if (text) *text = live ? jmenuitem_gettext(x) : S("");
    if (checked) *checked = live ? jmenuitem_getcheck(x, nullptr) : 0;
    if (payload) *payload = live ? (long)x->payload : 0;
}

object *jmenu_itemforid(long id)
{
    return reinterpret_cast<object *>(jmenuitem_fromid(id));
}

void jmenu_menus_free()
{
    // Without tables nothing was made, or a shutdown has already run, and there is nothing to
    // free.
    if (!s_menus) return;
    // A copy, because menu_freemethod erases each menu from the set as it is freed.
    const std::vector<t_jmenu *> menus(s_allmenus->begin(), s_allmenus->end());
    // All items go before any menu does. The commands must still be alive at this point, because
    // each item takes its menu off its command's list.
    for (t_jmenu *menu : menus) jmenu_clearitems(menu);
    for (t_jmenu *menu : menus) object_free(menu);
    delete s_allmenus;
    s_allmenus = nullptr;
    delete s_menus;
    s_menus = nullptr;
    // No menu is left to hold the separator by now. The item tables are deleted after it, because
    // its free method still consults them.
    if (s_separator) object_free(s_separator);
    s_separator = nullptr;
    delete s_items;
    s_items = nullptr;
    delete s_liveitems;
    s_liveitems = nullptr;
}
