// The menubar object: a script of menus (an About text, items for the File and Edit
// menus, further menus of the patch's own) that replaces the application's menus
// while it is switched on and sends the number of every chosen item out of its menu's
// outlet. The script is saved as "#X" lines after the object's "#N" line and edited as
// text by double-clicking the box. The receiver bound to "menubar" hears the menu
// commands and tells the menubar objects attached to it.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "objects/internals_util.h"
#include "objects/ui/faces.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jcommand.h"
#include "ruv/jdialog.h"
#include "ruv/jmenu.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysmenu.h"
#include "ruv/typedcall.h"

namespace {

using namespace ruv::internals;

// Size of the menu array, and so the upper limit for the count argument. Scripts number menus from
// 1 and the array from 0: menu 5 of a script is menus[4].
constexpr long kMenus = 64;
// Slots 0 to 3 are the fixed Application, File, Edit and Window menus. menubar_notify uses their
// outlets unchecked, so an object must not have fewer than four.
constexpr long kMinMenus = 4;

symbol *S(const char *s)
{
    return gensym(s);
}

// One line of a menu. The number is what leaves the outlet when the item is chosen and need not be
// its position; a shortcut of 0 means none. Items made by "append" have appended set, and
// build_menu passes over them.
struct MbItem {
    object ob;
    long menuindex;
    int64_t number;
    symbol *text;
    char shortcut;
    char enabled;
    char appended;
};

// The containers are held by pointer because object_alloc hands out raw object memory in which no
// C++ constructor runs; null stands for "not made yet". imenu is the name under which the
// interface menu is looked up, while title is the text the user sees.
struct MbMenu {
    std::vector<MbItem *> *items;
    symbol *name;
    char defined;
    outlet *out;
    std::vector<t_jcommand *> *commands;
    symbol *imenu;
    symbol *title;
};

struct Menubar {
    object ob;
    symbol *about;
    int64_t opennumber, newnumber, saveasnumber;
    int64_t closeflag;
    MbMenu menus[kMenus];
    long count;
    // Maps the id of an interface menu item to the script item behind it. It borrows the items,
    // which belong to the menus' vectors, so it has to go whenever they do.
    std::unordered_map<long, MbItem *> *table;
    long flags;
    t_jmenubar *bar;
    char shown;
    char editing;
    char reading;
    void *obex;
};

ruvclass *s_menubar_class = nullptr;
ruvclass *s_mbitem_class = nullptr;
ruvclass *s_receiver_class = nullptr;
// One receiver serves all menubar objects; they attach to it while shown. It stays null if
// make_receiver fails, hence the checks in show and restore.
object *g_receiver = nullptr;
void *g_saved_bar = nullptr;  // the application's bar while a menubar's menus show

// ---- item texts ---------------------------------------------------------------------

std::string joined(long argc, atom *argv)
{
    // No atoms, or a failed conversion, gives an empty string. The text from atom_gettext belongs
    // to this function and is freed once copied.
    if (argc <= 0 || !argv) return {};
    char *text = nullptr;
    long size = 0;
    if (atom_gettext(argc, argv, &size, &text, 0) != 0 || !text) return {};
    std::string s(text);
    sysmem_freeptr(text);
    return s;
}

// Splits the marks off an item's text: a leading "(" disables the item, a trailing "/" and one
// character is its shortcut. "(Quit/Q" becomes the text "Quit", disabled, with shortcut Q. Returns
// null if the allocation fails.
MbItem *item_new(long menuindex, int64_t number, long argc, atom *argv, char appended)
{
    auto *it = static_cast<MbItem *>(object_alloc(s_mbitem_class));
    if (!it) return nullptr;
    std::string text = joined(argc, argv);
    it->enabled = 1;
    if (!text.empty() && text[0] == '(') {
        it->enabled = 0;
        text.erase(0, 1);
    }
    const size_t n = text.size();
    // The length is taken after the "(" has gone. At least one character must remain before the
    // slash, so a bare "/Q" stays ordinary text, and the shortcut must be a printable ASCII
    // character other than the space.
    if (n > 2 && text[n - 2] == '/' && text[n - 1] > ' ' && text[n - 1] < 0x7f) {
        it->shortcut = text[n - 1];
        text.resize(n - 2);
    }
    it->menuindex = menuindex;
    it->number = number;
    it->text = gensym(text.c_str());
    it->appended = appended;
    return it;
}

// The saved form: "(" before a disabled item's text, "/" and the shortcut after it.
std::string item_savetext(const MbItem *it)
{
    std::string s = it->enabled ? "" : "(";
    s += it->text->name;
    if (it->shortcut) {
        s += '/';
        s += it->shortcut;
    }
    return s;
}

// ---- menus of the interface ---------------------------------------------------------

t_jmenu *interface_menu(const MbMenu &m)
{
    // The menu is looked up by name at each use instead of being kept as a pointer, so a menu that
    // has been freed or not yet made simply gives null.
    return m.imenu ? jmenu_lookup(m.imenu) : nullptr;
}

// The commands made for the menu's items go, and their items with them.
void remove_commands(MbMenu &m)
{
    if (!m.commands) return;
    for (t_jcommand *c : *m.commands) jcommand_free(c);
    delete m.commands;
    m.commands = nullptr;
}

// Makes a command for one script item, puts it in the interface menu and records the new item's id
// in the table, which is how a later "itemchosen" finds its way back to the script item.
void add_item_to_menu(Menubar *x, MbMenu &m, t_jmenu *menu, MbItem *it)
{
    char key[2] = {it->shortcut, 0};
    // The unique name keeps equal texts in different menus apart. "menubar" names the target of
    // the command, the symbol to which make_receiver binds the receiver.
    t_jcommand *c = jcommand_new(symbol_unique(), it->text, S("menubar"), nullptr, nullptr, nullptr, nullptr,
                                 it->shortcut ? gensym(key) : nullptr, 0, 0, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, 0, nullptr);
    if (!c) return;
    t_jmenuitem *mi = jmenu_add(menu, c);
    if (!mi) return;
    if (!it->enabled) jmenuitem_enable(mi, 0);
    if (!m.commands) m.commands = new std::vector<t_jcommand *>();
    m.commands->push_back(c);
    if (x->table) (*x->table)[static_cast<long>(mi->id)] = it;
}

void build_menu(Menubar *x, MbMenu &m)
{
    t_jmenu *menu = interface_menu(m);
    if (!menu) return;
    // The commands of an earlier build go first; without this, showing the menus a second time
    // would add the items twice.
    remove_commands(m);
    m.commands = new std::vector<t_jcommand *>();
    if (m.items)
        for (MbItem *it : *m.items)
            if (!it->appended) add_item_to_menu(x, m, menu, it);
}

// Turns the stored script into interface menus and a bar. It can run repeatedly: what the previous
// run left in x->bar, x->table and the command lists is dropped before it is made again.
void build(Menubar *x)
{
    if (jcommand_lookup(S("customabout"))) {
        // An empty about text falls back to the label of the "about" command.
        if (x->about && *x->about->name)
            jmenu_command_settext(S("customabout"), x->about->name);
        else if (t_jcommand *about = jcommand_lookup(S("about")))
            jmenu_command_settext(S("customabout"), jcommand_getlabel(about)->name);
    }
    if (x->bar) object_free(x->bar);
    x->bar = nullptr;
    dictionary *iface = jmenu_interface_getdictionary();
    object *desc = nullptr;
    if (iface) dictionary_getdictionary(iface, S("menubar"), &desc);
    if (desc)
        x->bar = jmenubar_fromdictionary(reinterpret_cast<dictionary *>(desc), S("menus_menubar"),
                                         "menus_menubar");
    // The ids of the last build no longer apply, so the table starts empty. This must come before
    // the build_menu calls, which fill it.
    delete x->table;
    x->table = new std::unordered_map<long, MbItem *>();
    jmenu_command_enable(S("customclose"), x->closeflag ? 1 : 0);
    build_menu(x, x->menus[1]);
    build_menu(x, x->menus[2]);
    // Slot 3, the Window menu, gets no script items. The patch's own menus start at slot 4 and
    // join the bar in slot order, ahead of the window and help menus added below.
    for (long k = 4; k < kMenus; ++k) {
        MbMenu &m = x->menus[k];
        if (!m.defined) continue;
        build_menu(x, m);
        if (x->bar)
            if (t_jmenu *menu = interface_menu(m)) jmenubar_addmenu(x->bar, menu, 0);
    }
    if (x->bar) {
        if (t_jmenu *window = jmenu_lookup(S("windowmenu"))) jmenubar_addmenu(x->bar, window, 0);
        if (t_jmenu *help = jmenu_lookup(S("customhelpmenu"))) jmenubar_addmenu(x->bar, help, 0);
    }
}

void show(Menubar *x, symbol *, long, atom *)
{
    if (x->shown) return;
    // The bar is saved only if no menubar has saved one already. A second object shown at the same
    // time would otherwise store the first one's bar as if it were the application's.
    if (!g_saved_bar) {
        g_saved_bar = sysmenu_getbar();
        sysmenu_clearbar();
    }
    build(x);
    sysmenu_setbar(sysmenu_getbar());
    x->shown = 1;
    // Being attached is what makes the receiver's notifications arrive in menubar_notify; restore
    // undoes it.
    if (g_receiver) object_attach_byptr(x, g_receiver);
}

// Undoes show, and does nothing when the menus are not showing, so menubar_stop, menubar_free and
// the script reader can call it without asking first.
void restore(Menubar *x)
{
    if (!x->shown) return;
    if (g_receiver) object_detach_byptr(x, g_receiver);
    x->shown = 0;
    if (g_saved_bar) {
        void *current = sysmenu_getbar();
        void *saved = g_saved_bar;
        // The global is cleared before the bar is put back, so that the next show saves the
        // application's bar afresh.
        g_saved_bar = nullptr;
        sysmenu_setbar(saved);
        if (current && current != saved) sysmenu_destroybar(current);
    }
}

// Has the argument list that defer and defer_low call with; the extra arguments are unused.
void restore_later(Menubar *x, symbol *, long, atom *)
{
    restore(x);
}

// ---- the script ---------------------------------------------------------------------

void reset(Menubar *x)
{
    static const char *titles[] = {"Application", "File", "Edit", "Window"};
    x->about = S("About Ruv");
    // Zero means that no number was given; menubar_notify then performs the standard action and
    // write_script leaves the line out.
    x->opennumber = x->newnumber = x->saveasnumber = 0;
    x->closeflag = 1;
    for (long k = 0; k < kMenus; ++k) {
        MbMenu &m = x->menus[k];
        m.defined = k < 4;
        if (k < 4) m.title = S(titles[k]);
        if (k < x->count && !m.items) m.items = new std::vector<MbItem *>();
    }
    x->menus[1].name = S("customfile");
    x->menus[2].name = S("customedit");
    delete x->table;
    x->table = new std::unordered_map<long, MbItem *>();
}

// Frees the script's items, commands and own menus, leaving the slots undefined and the table
// null. Until reset runs again the object has no usable script.
void destroy(Menubar *x)
{
    for (long k = 0; k < kMenus; ++k) {
        MbMenu &m = x->menus[k];
        if (!m.defined) continue;
        t_jmenu *menu = interface_menu(m);
        remove_commands(m);
        // Only menus from slot 4 on are this object's own. The File and Edit menus are found under
        // fixed interface names that other menubar objects use too, so they just lose their
        // commands.
        if (menu && k >= 4) {
            jmenu_free(menu);
        }
        if (m.items) {
            for (MbItem *it : *m.items) object_free(it);
            delete m.items;
            m.items = nullptr;
        }
        m.defined = 0;
    }
    delete x->table;
    x->table = nullptr;
}

// Guards the lines that are valid only inside a script, between "about" and "end"; outside it
// reports the message by name and returns false.
bool reading(Menubar *x, symbol *s)
{
    if (x->reading) return true;
    object_error(&x->ob, "%s: not reading a script", s->name);
    return false;
}

bool is_int(const atom &a)
{
    return a.type == atomtype_long;
}

void bad_arguments(Menubar *x, symbol *s)
{
    object_error(&x->ob, "%s: bad or missing arguments", s->name);
}

void menubar_about(Menubar *x, symbol *s, long argc, atom *argv)
{
    // "about" opens the script, so the flag is set before the arguments are checked: an about line
    // without text is reported, but the lines after it are still accepted.
    x->reading = 1;
    if (argc < 1 || !argv) {
        bad_arguments(x, s);
        return;
    }
    x->about = gensym(joined(argc, argv).c_str());
}

// Gives one of the patch's own menus its title and creates its interface menu. With a count of 6,
// the numbers 5 and 6 are accepted; "menutitle 5 Tools" fills slot 4.
void menubar_menutitle(Menubar *x, symbol *s, long argc, atom *argv)
{
    if (!reading(x, s)) return;
    if (argc < 2 || !argv || !is_int(argv[0])) {
        bad_arguments(x, s);
        return;
    }
    const atom_long m = argv[0].value.v_long;
    if (m < 5) {
        object_error(&x->ob, "menutitle: index must be >= 5 (was %ld)", static_cast<long>(m));
        return;
    }
    if (m > x->count) {
        object_error(&x->ob, "menutitle: index must be <= %ld (was %ld)", x->count, static_cast<long>(m));
        return;
    }
    MbMenu &menu = x->menus[m - 1];
    symbol *title = gensym(joined(argc - 1, argv + 1).c_str());
    // A repeated title replaces the interface menu, which is freed before a new one is made under
    // the same name. Items already stored for the slot stay.
    if (menu.defined && interface_menu(menu)) jmenu_free(interface_menu(menu));
    menu.defined = 1;
    menu.name = menu.title = title;
    jmenu_new(menu.imenu, title, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
}

// Only stores the item. Its command and interface entry are made by build_menu when the menus are
// shown.
void add_script_item(Menubar *x, long menuindex, int64_t number, long argc, atom *argv, char appended)
{
    MbMenu &m = x->menus[menuindex];
    if (!m.items) m.items = new std::vector<MbItem *>();
    if (MbItem *it = item_new(menuindex, number, argc, argv, appended)) m.items->push_back(it);
}

// The menu number of an "item" or "append" line (menu, item number, text...), or 0
// after the error that refuses the line.
atom_long item_line_menu(Menubar *x, symbol *s, long argc, atom *argv)
{
    if (argc < 3 || !argv || (!is_int(argv[0]) && !is_int(argv[1]))) {
        bad_arguments(x, s);
        return 0;
    }
    const atom_long m = atom_getlong(argv);
    // Numbers below 5 are the fixed menus, which these lines cannot address. That also leaves 0
    // free as the sign of a refused line.
    if (m < 5 || m > x->count) {
        object_error(&x->ob, "%s: %ld illegal as item number", s->name, static_cast<long>(m));
        return 0;
    }
    return m;
}

void menubar_item(Menubar *x, symbol *s, long argc, atom *argv)
{
    if (!reading(x, s)) return;
    const atom_long m = item_line_menu(x, s, argc, argv);
    if (!m) return;
    // The order of script lines matters: a menu's "menutitle" has to come before its items.
    if (!x->menus[m - 1].defined) {
        object_error(&x->ob, "item: menu %ld not initialized with menutitle message", static_cast<long>(m));
        return;
    }
    // "item 5 3 Open File/O" stores in slot 4 the number 3, the text "Open File" and the shortcut
    // O.
    add_script_item(x, static_cast<long>(m - 1), atom_getlong(argv + 1), argc - 2, argv + 2, 0);
}

// These lines carry no menu number, since the message name gives the slot: "file 2 Export" stores
// number 2 with the text "Export" in slot 1.
void file_or_edit(Menubar *x, symbol *s, long argc, atom *argv, long menuindex)
{
    if (!reading(x, s)) return;
    if (argc < 2 || !argv || !is_int(argv[0])) {
        bad_arguments(x, s);
        return;
    }
    add_script_item(x, menuindex, argv[0].value.v_long, argc - 1, argv + 1, 0);
}

void menubar_file(Menubar *x, symbol *s, long argc, atom *argv)
{
    file_or_edit(x, s, argc, argv, 1);
}

void menubar_edit(Menubar *x, symbol *s, long argc, atom *argv)
{
    file_or_edit(x, s, argc, argv, 2);
}

void unbind_script(Menubar *x)
{
    // The binding is cleared only while it still points at this object, so one made since by
    // another object survives.
    if (S("#X")->thing == x) S("#X")->thing = nullptr;
}

void menubar_end(Menubar *x)
{
    if (!reading(x, S("end"))) return;
    x->reading = 0;
    unbind_script(x);
}

// Unlike "item", this works outside a script, and the item enters the interface menu at once
// instead of waiting for the next build.
void menubar_append(Menubar *x, symbol *s, long argc, atom *argv)
{
    const atom_long m = item_line_menu(x, s, argc, argv);
    if (!m) return;
    MbMenu &menu = x->menus[m - 1];
    if (!menu.defined || !menu.title) {
        object_error(&x->ob, "append: menu %d not initialized", static_cast<int>(m));
        return;
    }
    MbItem *it = item_new(static_cast<long>(m - 1), atom_getlong(argv + 1), argc - 2, argv + 2, 1);
    if (!it) return;
    if (!menu.items) menu.items = new std::vector<MbItem *>();
    menu.items->push_back(it);
    if (t_jmenu *jm = interface_menu(menu)) add_item_to_menu(x, menu, jm, it);
    // While the menus show, the bar is set again after the change.
    if (x->shown) sysmenu_setbar(sysmenu_getbar());
}

// A nonzero number shows the menus and zero restores the application's. Both go through defer,
// which is why show and restore_later take a symbol and atoms they do not use.
void menubar_int(Menubar *x, atom_long flag)
{
    if (flag)
        defer(x, as_method(show), nullptr, 0, nullptr);
    else
        defer(x, as_method(restore_later), nullptr, 0, nullptr);
}

void menubar_open(Menubar *x, atom_long n)
{
    x->opennumber = n;
}

void menubar_newitem(Menubar *x, atom_long n)
{
    x->newnumber = n;
}

void menubar_saveas(Menubar *x, atom_long n)
{
    x->saveasnumber = n;
}

void menubar_closeitem(Menubar *x)
{
    x->closeflag = 1;
}

// Turns a menu number from a message into an interface menu: 1 is File, 2 is Edit, and from 5 up
// to the count the patch's own. Numbers such as 3 and 4 give null, and the check, mark and enable
// messages then do nothing.
t_jmenu *addressed_menu(Menubar *x, atom_long m)
{
    if (m == 1) return jmenu_lookup(S("customfile"));
    if (m == 2) return jmenu_lookup(S("customedit"));
    if (m >= 5 && m <= x->count && x->menus[m - 1].defined) return interface_menu(x->menus[m - 1]);
    return nullptr;
}

void menubar_checkitem(Menubar *x, atom_long m, atom_long i, atom_long v)
{
    if (t_jmenu *menu = addressed_menu(x, m))
        jmenu_checkitem(menu, static_cast<long>(i), static_cast<long>(v));
}

void menubar_markitem(Menubar *x, atom_long m, atom_long i, atom_long v)
{
    if (t_jmenu *menu = addressed_menu(x, m))
        jmenu_markitem(menu, static_cast<long>(i), static_cast<long>(v));
}

void menubar_enableitem(Menubar *x, atom_long m, atom_long i, atom_long v)
{
    if (t_jmenu *menu = addressed_menu(x, m))
        jmenu_enableitem(menu, static_cast<long>(i), static_cast<long>(v));
}

void menubar_assist(Menubar *x, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET) {
        std::strcpy(text, "1 Enables Menus, 0 Disables Menus");
    } else if (kind == ASSIST_OUTLET && index >= 0 && index < kMenus) {
        // An outlet's index is its menu's slot. Slot 1 reads "File Menu Item Index Chosen"; an
        // untitled slot 5 reads "Menu 6 Item Index Chosen".
        symbol *title = x->menus[index].title;
        if (title && *title->name)
            std::snprintf(text, ASSIST_BUFSIZE, "%s Menu Item Index Chosen", title->name);
        else
            std::snprintf(text, ASSIST_BUFSIZE, "Menu %ld Item Index Chosen", index + 1);
    }
}

// ---- saving and editing -------------------------------------------------------------

void insert_line(binbuf *b, const char *head, std::vector<atom> atoms)
{
    // The vector is taken by value, so putting the head symbol in front does not alter the
    // caller's line.
    atoms.insert(atoms.begin(), atom{});
    atom_setsym(&atoms[0], S(head));
    binbuf_insert(b, nullptr, static_cast<long>(atoms.size()), atoms.data());
}

atom long_atom(int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    return a;
}

atom sym_atom(const char *s)
{
    atom a;
    atom_setsym(&a, S(s));
    return a;
}

// The atoms of a text, read as message text is.
std::vector<atom> text_atoms(const std::string &text)
{
    std::vector<atom> out;
    if (text.empty()) return out;
    long argc = 0;
    atom *argv = nullptr;
    // The parsed array is copied into the vector and then freed; a text that fails to parse yields
    // no atoms.
    if (atom_setparse(&argc, &argv, text.c_str()) == RUV_ERR_NONE && argv) {
        out.assign(argv, argv + argc);
        sysmem_freeptr(argv);
    }
    return out;
}

void append_atoms(std::vector<atom> &line, const std::vector<atom> &more)
{
    line.insert(line.end(), more.begin(), more.end());
}

// Writes the script in the order in which it has to be read back: "about" first, because it opens
// reading, titles before their items, and "end" last, because it closes reading. The optional "#N"
// line recreates the object with its count and flags.
void write_script(Menubar *x, binbuf *b, bool withheader)
{
    if (withheader) {
        std::vector<atom> line = {sym_atom("menubar"), long_atom(x->count), long_atom(x->flags)};
        insert_line(b, "#N", line);
    }
    std::vector<atom> about = {sym_atom("about")};
    append_atoms(about, text_atoms(x->about ? x->about->name : ""));
    insert_line(b, "#X", about);
    if (x->opennumber) insert_line(b, "#X", {sym_atom("open"), long_atom(x->opennumber)});
    if (x->newnumber) insert_line(b, "#X", {sym_atom("newitem"), long_atom(x->newnumber)});
    if (x->saveasnumber) insert_line(b, "#X", {sym_atom("saveas"), long_atom(x->saveasnumber)});
    if (x->closeflag) insert_line(b, "#X", {sym_atom("closeitem")});
    for (long k : {1L, 2L}) {
        if (!x->menus[k].items) continue;
        for (MbItem *it : *x->menus[k].items) {
            std::vector<atom> line = {sym_atom(k == 1 ? "file" : "edit"), long_atom(it->number)};
            append_atoms(line, text_atoms(item_savetext(it)));
            insert_line(b, "#X", line);
        }
    }
    for (long k = 4; k < x->count; ++k) {
        MbMenu &m = x->menus[k];
        if (!m.defined) continue;
        std::vector<atom> title = {sym_atom("menutitle"), long_atom(k + 1)};
        append_atoms(title, text_atoms(m.title ? m.title->name : ""));
        insert_line(b, "#X", title);
        if (!m.items) continue;
        for (MbItem *it : *m.items) {
            // Slots are written as menu numbers, so an item in slot 4 is saved with 5, the reverse
            // of the subtraction made when it is read.
            std::vector<atom> line = {sym_atom("item"), long_atom(k + 1), long_atom(it->number)};
            append_atoms(line, text_atoms(item_savetext(it)));
            insert_line(b, "#X", line);
        }
    }
    insert_line(b, "#X", {sym_atom("end")});
}

void menubar_save(Menubar *x, binbuf *b)
{
    if (b) write_script(x, b, !x->editing);
}

// Replaces the script by the messages of the text.
void read_script_text(Menubar *x, const char *text)
{
    binbuf *b = binbuf_new();
    if (!b) return;
    const long n = static_cast<long>(std::strlen(text));
    ruv_handle h = sysmem_newhandle(n + 1);
    if (h) {
        std::memcpy(*h, text, static_cast<size_t>(n));
        binbuf_text(b, h, n);
        sysmem_freehandle(h);
    }
    // The application's bar comes back before destroy frees the menus that the current one shows;
    // the menus are shown again at the end if they were before.
    const bool wasshown = x->shown;
    if (wasshown) restore(x);
    symbol *pound_x = S("#X");
    void *previous = pound_x->thing;
    // The lines of the text start with "#X", so binding that symbol to this object makes
    // binbuf_eval deliver them here. An earlier binding to another object is put back afterwards.
    pound_x->thing = x;
    destroy(x);
    reset(x);
    x->reading = 0;
    binbuf_eval(b, 0, nullptr, nullptr);
    // A text without an "end" line would leave the object in reading state, so the flag is cleared
    // here in either case.
    x->reading = 0;
    pound_x->thing = previous == x ? nullptr : previous;
    object_free(b);
    if (wasshown) show(x, nullptr, 0, nullptr);
}

// Writes the script without its "#N" line, opens it as text in the box editor, and reads the
// result back if there is one.
void menubar_dblclick(Menubar *x)
{
    binbuf *b = binbuf_new();
    if (!b) return;
    x->editing = 1;
    write_script(x, b, false);
    x->editing = 0;
    ruv_handle h = sysmem_newhandle(0);
    long size = 0;
    std::string text;
    if (h && binbuf_totext(b, h, &size) == 0) text.assign(*h, static_cast<size_t>(size));
    if (h) sysmem_freehandle(h);
    object_free(b);
    object *box = nullptr;
    object_obex_lookup(x, S("#B"), &box);
    char *edited = nullptr;
    auto edit = ui_faces().boxeditorwindow;
    // No editor, a nonzero result or no returned text leaves the script as it was.
    if (!edit || edit(box, nullptr, "menubar script", text.c_str(), 0, &edited) != 0 || !edited) return;
    read_script_text(x, edited);
    sysmem_freeptr(edited);
}

// ---- what the receiver tells ----------------------------------------------------------

void send_to_window_patcher(const char *message)
{
    // Without a usable target window, or a patcher belonging to it, the message is dropped.
    object *window = jmenu_gettargetwind();
    if (!window || object_isnogood(window)) return;
    auto *patcher = static_cast<object *>(object_method(window, S("getassoc")));
    if (patcher && !object_isnogood(patcher)) object_method(patcher, S(message));
}

// Hears what receiver_anything passes on and turns it into outlet numbers. The data argument is an
// integer carried in a pointer: an item id for "itemchosen", an index for "windowmenuindex".
void menubar_notify(Menubar *x, symbol *, symbol *msg, void *, void *data)
{
    if (!x->shown || !msg) return;
    const char *m = msg->name;
    if (!std::strcmp(m, "itemchosen")) {
        if (!x->table) return;
        auto found = x->table->find(static_cast<long>(reinterpret_cast<intptr_t>(data)));
        // An id that is not in this object's table is ignored, since the receiver tells every
        // attached menubar.
        if (found == x->table->end()) return;
        MbItem *it = found->second;
        if (it->menuindex < 0 || it->menuindex > 63 || !x->menus[it->menuindex].defined) return;
        if (outlet *out = x->menus[it->menuindex].out) outlet_int(out, it->number);
    } else if (!std::strcmp(m, "customabout")) {
        outlet_int(x->menus[0].out, 1);
    } else if (!std::strcmp(m, "customnew")) {
        // The script's number replaces the standard action: with "newitem 7" the File outlet sends
        // 7, and without it the application object is asked for a new patcher. Open works the same
        // way.
        if (x->newnumber)
            outlet_int(x->menus[1].out, x->newnumber);
        else if (auto *app = static_cast<object *>(S("ruv")->thing))
            object_method(app, S("newjpatcher"));
    } else if (!std::strcmp(m, "customopen")) {
        if (x->opennumber)
            outlet_int(x->menus[1].out, x->opennumber);
        else if (auto *app = static_cast<object *>(S("ruv")->thing))
            object_method(app, S("jopen"));
    } else if (!std::strcmp(m, "customsaveas")) {
        if (x->saveasnumber)
            outlet_int(x->menus[1].out, x->saveasnumber);
        else
            send_to_window_patcher("windsaveas");
    } else if (!std::strcmp(m, "customsave")) {
        // Save has no number of its own but sends one less than Save As: after "saveas 4", Save As
        // sends 4 and Save sends 3.
        if (x->saveasnumber)
            outlet_int(x->menus[1].out, x->saveasnumber - 1);
        else
            send_to_window_patcher("windsave");
    } else if (!std::strcmp(m, "backtoruv")) {
        // The restore is put off because it detaches this object from the receiver whose
        // notification is being handled here.
        defer_low(x, as_method(restore_later), nullptr, 0, nullptr);
    } else if (!std::strcmp(m, "windowmenuindex")) {
        outlet_int(x->menus[3].out, static_cast<atom_long>(reinterpret_cast<intptr_t>(data)));
    }
}

void menubar_stop(Menubar *x)
{
    restore(x);
}

void *menubar_new(atom_long n, atom_long flags)
{
    auto *x = static_cast<Menubar *>(object_alloc(s_menubar_class));
    if (!x) return nullptr;
    // Clamps the count to 4 through 64: 0 gives 4, 10 stays 10 and 100 gives 64.
    x->count = static_cast<long>(n < kMinMenus ? kMinMenus : (n > kMenus ? kMenus : n));
    x->flags = static_cast<long>(flags);
    // Outlets are made from right to left, so that slot 0 gets the leftmost one.
    for (long k = x->count - 1; k >= 0; --k) x->menus[k].out = outlet_new(x, "int");
    // Slots 1 and 2 use the interface's own menus; the others in use get unique names, so two
    // menubar objects do not find each other's menus.
    for (long k = 0; k < kMenus; ++k)
        if (k == 1)
            x->menus[k].imenu = S("customfilemenu");
        else if (k == 2)
            x->menus[k].imenu = S("customeditmenu");
        else if (k < x->count)
            x->menus[k].imenu = symbol_unique();
    reset(x);
    // From here on the "#X" lines that follow the object's line in a saved patcher reach this
    // object, until "end" releases the symbol.
    S("#X")->thing = x;
    return x;
}

void menubar_free(Menubar *x)
{
    // Comes first, as it detaches from the receiver and brings back the application's bar while
    // the menus still exist.
    restore(x);
    // Freed in the middle of its script, it must not stay the script's receiver.
    unbind_script(x);
    destroy(x);
    if (x->bar) object_free(x->bar);
    x->bar = nullptr;
    // destroy skips undefined slots, but reset gives untitled slots below the count a vector too;
    // those are deleted here.
    for (long k = 0; k < kMenus; ++k) {
        delete x->menus[k].items;
        x->menus[k].items = nullptr;
    }
}

// ---- the receiver ---------------------------------------------------------------------

void receiver_anything(object *r, symbol *s, long argc, atom *argv)
{
    // A message without an atom is dropped, even one of the plain names, which otherwise make no
    // use of the atom.
    if (argc < 1 || !argv || !s) return;
    static const char *plain[] = {"customabout",  "customnew",  "customopen", "customclose",
                                  "customsaveas", "customsave", "backtoruv"};
    for (const char *p : plain)
        if (!std::strcmp(s->name, p)) {
            object_notify(r, s, nullptr);
            return;
        }
    // A name outside the list other than "windowmenuindex" counts as a chosen item, with the first
    // atom as its id. The number travels as a pointer value, not as an address to be read.
    const atom_long n = atom_getlong(argv);
    if (!std::strcmp(s->name, "windowmenuindex"))
        object_notify(r, s, reinterpret_cast<void *>(static_cast<intptr_t>(n)));
    else
        object_notify(r, S("itemchosen"), reinterpret_cast<void *>(static_cast<intptr_t>(n)));
}

// Creates the shared receiver once. If a step fails, g_receiver stays null and the menubar objects
// work without notifications.
void make_receiver()
{
    if (g_receiver) return;
    s_receiver_class =
        class_new("mbreceiver", nullptr, nullptr, static_cast<long>(sizeof(object)), nullptr, 0);
    if (!s_receiver_class) return;
    class_addmethod(s_receiver_class, as_method(receiver_anything), "anything", atomtype_gimme, 0);
    class_register(S("nobox"), s_receiver_class);
    g_receiver = static_cast<object *>(object_alloc(s_receiver_class));
    if (!g_receiver) return;
    // Registering makes the receiver an object that others can attach to, and the binding below is
    // what the items' commands find under their target name "menubar".
    object_register(S("nobox"), symbol_unique(), g_receiver);
    S("menubar")->thing = g_receiver;
}

}  // namespace

void menubar_initclass(void)
{
    if (s_menubar_class) return;
    s_mbitem_class = class_new("mbitem", nullptr, nullptr, static_cast<long>(sizeof(MbItem)), nullptr, 0);
    ruvclass *c =
        class_new("menubar", as_method(menubar_new), as_method(menubar_free),
                  static_cast<long>(sizeof(Menubar)), nullptr, atomtype_deflong, atomtype_deflong, 0);
    // s_menubar_class is still null on this path, so a later call tries again. The item class is
    // required because item_new allocates from it.
    if (!c || !s_mbitem_class) return;
    class_obexoffset_set(c, offsetof(Menubar, obex));
    class_addmethod(c, as_method(menubar_about), "about", atomtype_gimme, 0);
    // "apple" is a second name for "about" and opens a script in the same way; write_script uses
    // "about".
    class_addmethod(c, as_method(menubar_about), "apple", atomtype_gimme, 0);
    class_addmethod(c, as_method(menubar_menutitle), "menutitle", atomtype_gimme, 0);
    class_addmethod(c, as_method(menubar_item), "item", atomtype_gimme, 0);
    class_addmethod(c, as_method(menubar_file), "file", atomtype_gimme, 0);
    class_addmethod(c, as_method(menubar_edit), "edit", atomtype_gimme, 0);
    class_addmethod(c, as_method(menubar_end), "end", 0);
    class_addmethod(c, as_method(menubar_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(menubar_append), "append", atomtype_gimme, 0);
    class_addmethod(c, as_method(menubar_open), "open", atomtype_long, 0);
    class_addmethod(c, as_method(menubar_newitem), "newitem", atomtype_long, 0);
    class_addmethod(c, as_method(menubar_saveas), "saveas", atomtype_long, 0);
    class_addmethod(c, as_method(menubar_closeitem), "closeitem", 0);
    class_addmethod(c, as_method(menubar_checkitem), "checkitem", atomtype_long, atomtype_long, atomtype_long,
                    0);
    class_addmethod(c, as_method(menubar_markitem), "markitem", atomtype_long, atomtype_long, atomtype_long,
                    0);
    class_addmethod(c, as_method(menubar_enableitem), "enableitem", atomtype_long, atomtype_long,
                    atomtype_long, 0);
    class_addmethod(c, as_method(menubar_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, as_method(menubar_save), "save", atomtype_cant, 0);
    class_addmethod(c, as_method(menubar_dblclick), "dblclick", atomtype_cant, 0);
    class_addmethod(c, as_method(menubar_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, as_method(menubar_stop), "stop", atomtype_cant, 0);
    class_register(S("box"), c);
    s_menubar_class = c;
    make_receiver();
}
