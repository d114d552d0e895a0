// Commands: the records behind menu items and toolbar buttons, registered by name
// and by id; the shortcut syntax; the state operations; asking a receiver whether a
// command is enabled; and running a command for a window.
#include "ruv/jcommand.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/menus/jcommand_internal.h"
#include "graphics/menus/menus_firstuse.h"
#include "kernel/containers/entry_atoms.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jmenu.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

// One command as menus and toolbars share it. jcommand_new fills it and enters it in the tables,
// ids are attached later, and jmenuitem_process turns a choice into a message to its receiver. The
// object header has to stay first, since the kernel handles the record as an object. The vector
// member needs explicit construction and destruction because object_alloc and object_free run no
// C++ constructors or destructors; jcommand_new and command_free do that.
struct _jcommand {
    object ob;
    void *obex;
    symbol *message;
    symbol *label;
    symbol *target;
    symbol *invmsg;
    symbol *invlabel;
    symbol *enummsg;
    symbol *enumtarget;
    symbol *icon;
    symbol *downicon;
    symbol *downcaption;
    symbol *caption;
    symbol *cluename;
    symbol *color;
    int64_t flags;
    t_jshortcut shortcut;
    int64_t checkstate;
    char navkey;
    int64_t id;
    // The menus that show its items (filled by the menus; empty for enumerated
    // commands) and those it enumerates into.
    std::vector<object *> menus;  // made in place with the record
    // Null unless the command has an enummsg.
    std::vector<object *> *enummenus;
};

namespace {

ruvclass *s_class = nullptr;
// A size to reserve, not a limit.
constexpr size_t kCommandsExpected = 200;
// Every command made (replaced ones too) until shutdown; the tables by name and id.
std::vector<t_jcommand *> *s_all = nullptr;
// Holds the newest record for a name; a replaced one is found only through s_all or an id that
// still leads to it.
std::unordered_map<symbol *, t_jcommand *> *s_names = nullptr;
std::unordered_map<long, t_jcommand *> *s_ids = nullptr;
std::vector<long> *s_fixed = nullptr;  // the ids given by jmenu_command_setid
// One below the first id, because jcommand_nextid increments before it returns.
long s_last_id = JCOMMAND_FIRST_ID - 1;
long s_inhibit = 0;
// Set only while jmenuitem_process runs a command.
object *s_targetwind = nullptr;

// Gives a function the kernel's generic method type. Passing through void (*)(void) is the form
// compilers accept without a warning about unlike function types.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

symbol *empty_symbol()
{
    static symbol *const e = gensym("");
    return e;
}

// Fields filled through this are never null, so they can be compared and read without a check. The
// icons, captions and enumtarget are stored as given and may be null.
symbol *or_empty(symbol *s)
{
    return s ? s : empty_symbol();
}

bool empty(symbol *s)
{
    return !s || !*s->name;
}

// The class's free method, run by object_free. It releases the record's own vectors only and
// leaves menus and tables alone; jcommand_free detaches the command from those first.
void command_free(t_jcommand *x)
{
    x->menus.~vector();
    delete x->enummenus;
}

}  // namespace

void jcommand_makeclass(void)
{
    DeferredMaker making(jcommand_makeclass);
    if (!making.first() || s_class) return;
    s_class = class_new("command", nullptr, M(command_free), (long)sizeof(t_jcommand), nullptr, 0);
    class_obexoffset_set(s_class, (long)offsetof(t_jcommand, obex));
    class_register(S("nobox"), s_class);
}

namespace {

// s_names stands for all four containers, which are made and deleted together. After
// jmenu_commands_free the next command makes them anew, while the class is kept.
void register_class()
{
    if (!s_class) jcommand_makeclass();
    if (!s_names) {
        s_all = new std::vector<t_jcommand *>();
        s_names = new std::unordered_map<symbol *, t_jcommand *>();
        s_ids = new std::unordered_map<long, t_jcommand *>();
        s_fixed = new std::vector<long>();
        // Room for the shipped interface's commands and their ids from the start,
        // instead of growing through every smaller size on the way.
        s_all->reserve(kCommandsExpected);
        s_names->reserve(kCommandsExpected);
        s_ids->reserve(kCommandsExpected);
    }
}

// Resolves the target at the moment of running: the window itself, the object the window answers
// to getassoc, or whatever object is bound to the target symbol now. Null means there is nobody to
// run the command.
object *receiver_of(t_jcommand *c, object *window)
{
    if (c->target == S("window")) return window;
    if (c->target == S("owner"))
        return window && !object_isnogood(window)
                   ? static_cast<object *>(object_method(window, S("getassoc")))
                   : nullptr;
    auto *bound = static_cast<object *>(c->target->thing);
    return bound && !object_isnogood(bound) ? bound : nullptr;
}

// A receiver that takes the command only as a call (a window's "save", say) gets it
// called without arguments.
void send(object *receiver, symbol *message, long argc, atom *argv)
{
    atom result;
    // The plain call is tried only after the typed one reports an error, and only if the receiver
    // has a method of that name. Otherwise the message is dropped without a word.
    if (object_method_typed(receiver, message, argc, argv, &result) != RUV_ERR_NONE &&
        zgetfn(receiver, message))
        object_method(receiver, message);
}

}  // namespace

// Reads a shortcut by searching for lower-case modifier names anywhere in the text, then for a
// function key, then for the delete key, and last takes the final character. "ctrl-S" gives the
// control modifier and the key 'S', 83. Null or empty text leaves a cleared shortcut of kind
// JSHORTCUT_NONE.
void jmenu_parseshortcut(const char *text, t_jshortcut *out)
{
    if (!out) return;
    *out = t_jshortcut{0, JSHORTCUT_NONE, 0, 0, 0};
    if (!text || !*text) return;
    if (std::strstr(text, "shift")) out->modifiers |= JSHORTCUT_SHIFT;
    if (std::strstr(text, "alt") || std::strstr(text, "opt")) out->modifiers |= JSHORTCUT_OPTION;
    if (std::strstr(text, "ctrl")) out->modifiers |= JSHORTCUT_CONTROL;
    // "shift-F5" gives fkey 5. A text ending in F, such as "ctrl-F", has nothing after the F and
    // goes on to the character case.
    if (const char *f = std::strchr(text, 'F'); f && f[1]) {
        char *end = nullptr;
        const long n = std::strtol(f + 1, &end, 10);
        // An F followed by something other than a positive number makes the whole text invalid.
        // The modifiers found before are cleared too, so the result is the same as for no
        // shortcut.
        if (end == f + 1 || n <= 0) {
            out->modifiers = 0;
            return;
        }
        out->kind = JSHORTCUT_FUNCTION;
        // The same key value for every function key; fkey tells them apart.
        out->key = 16;
        out->fkey = (short)n;
        return;
    }
    out->kind = JSHORTCUT_CHARACTER;
    // The delete key is the toolkit's Backspace key: the character code 9 that
    // this text once gave is Tab, and Ctrl+Delete fired on Ctrl+Tab.
    if (std::strstr(text, "del")) {
        out->key = 8;
        out->glyph = 23;
    } else {
        // The cast keeps bytes above 127 from turning negative where char is signed.
        out->key = (unsigned char)text[std::strlen(text) - 1];
    }
}

// Ids only rise and are not handed out again after jcommand_forgetid or jmenu_commands_free.
long jcommand_nextid(void)
{
    return ++s_last_id;
}

// Makes a command and registers it by message; null when the message is empty or the allocation
// fails. The id stays 0 until one is registered, unless the command takes over fixed ids from an
// older one of the same name.
t_jcommand *jcommand_new(symbol *message, symbol *label, symbol *target, symbol *enumtarget, symbol *enummsg,
                         symbol *invmsg, symbol *invlabel, symbol *shortcut, long flags, char navkey,
                         symbol *icon, symbol *downicon, symbol *caption, symbol *downcaption,
                         symbol *cluename, symbol *color, long attrcount, atom *attributes)
{
    if (empty(message)) return nullptr;
    register_class();
    auto *x = static_cast<t_jcommand *>(object_alloc(s_class));
    if (!x) return nullptr;
    // Must come before any use of menus, as object_alloc hands out memory in which no vector has
    // been constructed.
    new (&x->menus) std::vector<object *>();
    static symbol *const application = gensym("ruv");
    x->message = message;
    x->label = or_empty(label);
    x->target = empty(target) ? application : target;
    x->enumtarget = enumtarget;
    x->enummsg = or_empty(enummsg);
    x->invmsg = or_empty(invmsg);
    x->invlabel = or_empty(invlabel);
    x->icon = icon;
    x->downicon = downicon;
    x->caption = caption;
    x->downcaption = downcaption;
    x->cluename = or_empty(cluename);
    x->color = or_empty(color);
    x->flags = flags;
    jmenu_parseshortcut(shortcut ? shortcut->name : nullptr, &x->shortcut);
    x->checkstate = (flags & JCOMMAND_FLAG_CHECKED) ? 1 : 0;
    x->navkey = navkey;
    x->id = 0;
    // Having this vector is what marks a command as enumerating; jcommand_enummenus returns null
    // for the others.
    x->enummenus = empty(x->enummsg) ? nullptr : new std::vector<object *>();
    // Selection attributes: private, set only through the kernel's attribute calls.
    for (long i = 0; i < attrcount && attributes; ++i) {
        // Entries that are not dictionaries in object atoms, or have no name, are skipped; the
        // rest are still added.
        if (attributes[i].type != atomtype_obj) continue;
        auto *d = static_cast<dictionary *>(atom_getobj(attributes + i));
        symbol *name = nullptr;
        if (!d || dictionary_getsym(d, S("name"), &name) != RUV_ERR_NONE || empty(name)) continue;
        object *a = attribute_new(name->name, S("atom"), ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET, nullptr,
                                  nullptr);
        if (a && object_addattr(x, a) == RUV_ERR_NONE) {
            // Each attribute starts at 0, so reading it before it is first set gives a defined
            // value.
            atom zero;
            atom_setlong(&zero, 0);
            object_attr_setvalueof(x, name, 1, &zero);
        } else if (a) {
            // An attribute the object did not accept is still ours to free.
            object_free(a);
        }
    }
    // Entered before the duplicate check, so that both the old and the new record are freed at
    // shutdown.
    s_all->push_back(x);
    auto &names = *s_names;
    // Say id 7 was fixed for the older record: s_ids then leads from 7 to the new one, and the new
    // record's id becomes 7. Ids from jcommand_registerid stay with the older record, whose menu
    // items still use them.
    if (auto old = names.find(message); old != names.end()) {
        cpost("jcommand_new: duplicate command for %s\n", message->name);
        // The older record stays alive for the menus that show it; the newer one wins
        // the fixed ids, which the platform's own menu items run.
        for (long id : *s_fixed)
            if (auto held = s_ids->find(id); held != s_ids->end() && held->second == old->second) {
                held->second = x;
                x->id = id;
            }
        // Only the table entry changes hands; the older record is not freed here.
        old->second = x;
    } else {
        names.emplace(message, x);
    }
    return x;
}

// Builds a command from one entry of the interface definitions, or returns null when it has no
// message. For labels, shortcut and flags, both the plain key and its _mac form are handed to the
// platform look-up, which picks one. Of navkey only the first byte is used.
t_jcommand *jcommand_fromdictionary(dictionary *entry)
{
    if (!entry) return nullptr;
    // The keys a command entry may hold, their symbols made once for all entries.
    static const PeekKeys k{"message",  "target",    "enumtarget", "enummsg",     "invmsg",       "icon",
                            "downicon", "caption",   "downcaption", "cluename",   "navkey",       "color",
                            "attributes", "label",   "label_mac",  "invlabel",    "invlabel_mac", "shortcut",
                            "shortcut_mac", "flags", "flags_mac"};
    // Each name is an index into k: icon, for instance, is 5, the place of "icon" in the list. A
    // key added to one must be added at the same place in the other.
    enum {
        message, target, enumtarget, enummsg, invmsg, icon, downicon, caption, downcaption, cluename, navkey,
        color, attributes, label, label_mac, invlabel, invlabel_mac, shortcut, shortcut_mac, flags, flags_mac
    };
    const ruv_entry::PeekedEntry e(entry, k);
    symbol *name = e.sym(message);
    if (empty(name)) return nullptr;
    // Applied to the texts a user reads: labels and captions. Messages and targets stay as
    // written, since they select methods and objects.
    auto translated = [](symbol *s) { return empty(s) ? s : symbol_tr(s); };
    symbol *nav = e.sym(navkey);
    long attrcount = 0;
    atom *attrs = nullptr;
    object *list = nullptr;
    if (e.has(attributes) && dictionary_getatomarray(entry, e.key(attributes), &list) == RUV_ERR_NONE && list)
        atomarray_getatoms(reinterpret_cast<atomarray *>(list), &attrcount, &attrs);
    return jcommand_new(name, translated(e.platform_sym(label, label_mac)), e.sym(target), e.sym(enumtarget),
                        e.sym(enummsg), e.sym(invmsg), translated(e.platform_sym(invlabel, invlabel_mac)),
                        e.platform_sym(shortcut, shortcut_mac), (long)e.platform_long(flags, flags_mac),
                        nav && *nav->name ? nav->name[0] : 0, e.sym(icon), e.sym(downicon),
                        translated(e.sym(caption)), translated(e.sym(downcaption)), e.sym(cluename), e.sym(color),
                        attrcount, attrs);
}

// Takes a command out of every menu and table and then frees it. A pointer that is not in s_all is
// ignored, which covers null tables after shutdown and a command already freed.
void jcommand_free(t_jcommand *c)
{
    if (!c || !s_all) return;
    const auto at = std::find(s_all->begin(), s_all->end(), c);
    if (at == s_all->end()) return;
    // Removed first, so a nested call for the same command finds nothing and returns.
    s_all->erase(at);
    // Copies: clearing a menu takes it off the command's lists.
    const std::vector<object *> menus = c->menus;
    for (object *m : menus) jmenu_clearcommands(reinterpret_cast<t_jmenu *>(m), c);
    if (c->enummenus) {
        const std::vector<object *> enummenus = *c->enummenus;
        for (object *m : enummenus) jmenu_clearcommands(reinterpret_cast<t_jmenu *>(m), c);
    }
    // If a newer command has replaced this one, the name belongs to the newer and must remain.
    if (auto named = s_names->find(c->message); named != s_names->end() && named->second == c)
        s_names->erase(named);
    // A command can be held under several ids, so the whole table is searched by value. Any entry
    // left behind would make jcommand_fromid return freed memory.
    std::erase_if(*s_ids, [c](const auto &entry) { return entry.second == c; });
    object_free(c);
}

void jcommand_setshortcut(t_jcommand *c, symbol *text)
{
    if (c) jmenu_parseshortcut(text ? text->name : nullptr, &c->shortcut);
}

t_jcommand *jcommand_lookup(symbol *name)
{
    if (!s_names || !name) return nullptr;
    auto it = s_names->find(name);
    return it == s_names->end() ? nullptr : it->second;
}

t_jcommand *jcommand_fromid(long id)
{
    if (!s_ids) return nullptr;
    auto it = s_ids->find(id);
    return it == s_ids->end() ? nullptr : it->second;
}

// Gives a named command a fixed id, which a later duplicate of that name will inherit. Fails with
// -1 when the name is unknown or the id is taken, even by the same command.
long jmenu_command_setid(symbol *name, long id)
{
    t_jcommand *c = jcommand_lookup(name);
    if (!c || jcommand_fromid(id)) return -1;
    c->id = id;
    s_ids->emplace(id, c);
    s_fixed->push_back(id);
    return 0;
}

// The command's own vector, not a copy: changes made through it are changes to the command, and it
// is valid only as long as the command is.
std::vector<object *> *jcommand_menus(t_jcommand *c)
{
    return c ? &c->menus : nullptr;
}

std::vector<object *> *jcommand_enummenus(t_jcommand *c)
{
    return c ? c->enummenus : nullptr;
}

// Unlike jmenu_command_setid, this takes the id over from any command that held it. Earlier ids of
// the same command go on working; c->id holds just the latest.
void jcommand_registerid(t_jcommand *c, long id)
{
    if (!c || !s_ids) return;
    (*s_ids)[id] = c;
    c->id = id;
}

// An id that has since passed to another command is left alone. c->id is not reset.
void jcommand_forgetid(t_jcommand *c, long id)
{
    if (!s_ids) return;
    auto it = s_ids->find(id);
    if (it != s_ids->end() && it->second == c) s_ids->erase(it);
}

// The getters from here on accept a null command and return null or 0 for it. Symbols that were
// optional at creation, such as the icons, can be null for a real command too.
symbol *jcommand_getmessage(t_jcommand *c)
{
    return c ? c->message : nullptr;
}
symbol *jcommand_getlabel(t_jcommand *c)
{
    return c ? c->label : nullptr;
}
symbol *jcommand_gettarget(t_jcommand *c)
{
    return c ? c->target : nullptr;
}
symbol *jcommand_getinvlabel(t_jcommand *c)
{
    return c ? c->invlabel : nullptr;
}
symbol *jcommand_getenummsg(t_jcommand *c)
{
    return c ? c->enummsg : nullptr;
}
symbol *jcommand_getcolor(t_jcommand *c)
{
    return c ? c->color : nullptr;
}
symbol *jcommand_geticon(t_jcommand *c)
{
    return c ? c->icon : nullptr;
}
symbol *jcommand_getdownicon(t_jcommand *c)
{
    return c ? c->downicon : nullptr;
}
symbol *jcommand_getcaption(t_jcommand *c)
{
    return c ? c->caption : nullptr;
}
symbol *jcommand_getdowncaption(t_jcommand *c)
{
    return c ? c->downcaption : nullptr;
}
symbol *jcommand_getcluename(t_jcommand *c)
{
    return c ? c->cluename : nullptr;
}
int64_t jcommand_getflags(t_jcommand *c)
{
    return c ? c->flags : 0;
}
// The id last given to the command; 0 when it has had none.
long jcommand_getid(t_jcommand *c)
{
    return c ? (long)c->id : 0;
}
void jcommand_getshortcut(t_jcommand *c, t_jshortcut *out)
{
    // With a null command, out is left untouched, so the caller should have set it beforehand.
    if (c && out) *out = c->shortcut;
}
int64_t jcommand_getcheckstate(t_jcommand *c)
{
    return c ? c->checkstate : 0;
}
symbol *jcommand_getenumtarget(t_jcommand *c)
{
    return c ? c->enumtarget : nullptr;
}
char jcommand_getnavkey(t_jcommand *c)
{
    return c ? c->navkey : 0;
}

// ---- state -----------------------------------------------------------------------------

bool jcommand_setcheckstate(t_jcommand *c, long state)
{
    // True only when the state really changed, which lets a caller skip work for a repeated value.
    if (!c || c->checkstate == state) return false;
    c->checkstate = state;
    return true;
}

long jmenu_command_getstate(symbol *name, long *state)
{
    t_jcommand *c = jcommand_lookup(name);
    if (!c) return -1;
    if (state) *state = (long)c->checkstate;
    return 0;
}

// Asks the receiver's updatecommand whether the command may run: 1 for yes, 0 for no, -1 when
// there is nobody to ask or the receiver has no such method. For the target "owner" the object
// passed in is used directly, without the getassoc step of receiver_of.
long jcommand_getenable(t_jcommand *c, object *owner)
{
    if (!c) return -1;
    object *receiver = nullptr;
    if (c->target == S("owner")) {
        receiver = owner;
    } else if (auto *bound = static_cast<object *>(c->target->thing)) {
        receiver = bound;
    }
    if (!receiver || object_isnogood(receiver) || !zgetfn(receiver, S("updatecommand"))) return -1;
    // The receiver gets the address of a copy, so the call cannot alter the command's own check
    // state.
    long check = (long)c->checkstate;
    return object_method(receiver, S("updatecommand"), c->message, &check) ? 1 : 0;
}

void jmenu_inhibitupdates(long flag)
{
    // The flag is stored, not counted: two calls with 1 are undone by a single call with 0.
    s_inhibit = flag;
}

long jmenu_updatesinhibited(void)
{
    return s_inhibit;
}

// ---- running -----------------------------------------------------------------------------

long jmenuitem_process(t_jcommand *c, object *item, long id, object *window)
{
    if (!c) return -1;
    object *receiver = receiver_of(c, window);
    // Checked before s_targetwind is touched, so this return has nothing to restore.
    if (!receiver) return -1;
    symbol *text = S("");
    long checked = 0, payload = 0;
    // Without an item the text stays empty and both numbers 0.
    if (item) jmenu_iteminfo(item, &text, &checked, &payload);
    // A command may run another one while it is handled; restoring the saved window gives the
    // outer one its own target back.
    object *saved = s_targetwind;
    s_targetwind = window;
    if (c->flags & JCOMMAND_FLAG_TOGGLE) {
        // Chosen from an item only: a toolbar click with no item sends nothing.
        if (item) {
            atom a;
            // The receiver is sent the wanted state, the reverse of the item's mark: a checked
            // item sends 0. The mark itself is not changed here.
            atom_setlong(&a, checked ? 0 : 1);
            send(receiver, c->message, 1, &a);
            if (!(c->flags & JCOMMAND_FLAG_NOOPTIONSDIRTY))
                if (auto *app = static_cast<object *>(S("ruv")->thing))
                    send(app, S("optionsdirty"), 0, nullptr);
        }
    } else if (!empty(c->enummsg)) {
        // An enumerated item is told apart by its text, its id and its payload, in that order, as
        // all of them share one message.
        atom a[3];
        atom_setsym(a, text);
        atom_setlong(a + 1, id);
        atom_setlong(a + 2, payload);
        send(receiver, c->message, 3, a);
    } else {
        // Symbols are unique per text, so comparing pointers compares labels. With the label
        // "Show" and the invlabel "Hide", an item that now reads "Hide" sends invmsg.
        symbol *message = !empty(c->invmsg) && text == c->invlabel ? c->invmsg : c->message;
        atom a;
        atom_setlong(&a, id);
        send(receiver, message, 1, &a);
    }
    s_targetwind = saved;
    return 0;
}

// Runs the command behind an id, with the menu item of that id if there is one. The id is looked
// up before the event context opens, so the early return leaves none open.
long jmenu_process(long id, object *window)
{
    t_jcommand *c = jcommand_fromid(id);
    if (!c) return -1;
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, 256, nullptr, window);
    const long result = jmenuitem_process(c, jmenu_itemforid(id), id, window);
    eventcontext_end();
    return result;
}

object *jmenu_gettargetwind(void)
{
    return s_targetwind;
}

// For a window that is going away while its command runs; another window's target is not
// disturbed.
void jmenu_cleartargetwind(object *window)
{
    if (window && s_targetwind == window) s_targetwind = nullptr;
}

void jmenu_commands_free()
{
    // The menus go first, while the commands they show still exist.
    jmenu_menus_free();
    if (!s_names) return;
    // The list is kept aside and every table pointer cleared before the first record is freed.
    // Look-ups made during the freeing then find nothing, and jcommand_free returns at once
    // instead of freeing a record twice.
    std::vector<t_jcommand *> *all = s_all;
    delete s_names;
    delete s_ids;
    delete s_fixed;
    s_names = nullptr;
    s_ids = nullptr;
    s_fixed = nullptr;
    s_all = nullptr;
    s_targetwind = nullptr;
    for (t_jcommand *c : *all) object_free(c);
    delete all;
}
