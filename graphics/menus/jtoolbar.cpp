// Toolbar, toolbar group, control and command group definitions: made from the
// interface file's entries and kept by id; toolbar items resolved to a command, a
// menu or a control; the click on a toolbar item and the status it shows.
#include "ruv/jtoolbar.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "graphics/menus/menus_firstuse.h"
#include "kernel/containers/entry_atoms.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

// Re-enumeration of a menu's enumerated commands, when the enumeration machinery is there.
extern "C" __attribute__((weak)) long jmenu_invalidate(t_jmenu *menu, object *owner);

namespace {

using ruv_entry::plain_sym;
using ruv_entry::symbol_of;
using ruv_entry::symbols_of;

ruvclass *s_toolbarclass = nullptr, *s_itemclass = nullptr, *s_groupclass = nullptr,
         *s_controlclass = nullptr, *s_cmdgroupclass = nullptr;

// Each map goes from an id symbol to the record defined last under it; the keys are compared as
// pointers, which works because gensym gives one symbol per string. Defining an id again redirects
// the look-up but leaves the earlier record in the vector, so pointers to it hold until
// jtoolbar_definitions_free. The maps own nothing.
struct Tables {
    std::unordered_map<symbol *, t_jtoolbar *> toolbars;
    std::unordered_map<symbol *, t_jtoolbargroup *> groups;
    std::unordered_map<symbol *, t_jcontrol *> controls;
    std::unordered_map<symbol *, t_jcommandgroup *> commandgroups;
    // Every record made, replaced ones too, until shutdown.
    std::vector<object *> all;
};
Tables *s_tables = nullptr;

// The detour through a plain void function pointer lets functions of different signatures share
// the method type without a mismatch warning. The cast drops the real signature, so the name and
// argument type given at registration must fit the function.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

// A missing key (null) and a key with an empty text count alike, so callers can apply one default
// to both.
bool empty(symbol *s)
{
    return !s || !*s->name;
}

void toolbar_free(t_jtoolbar *x)
{
    if (!x->items) return;
    // The list frees its items with it.
    object_free(x->items);
    x->items = nullptr;
}

// The list holds bare symbols, which belong to the symbol table, so it is chucked without freeing
// its elements, unlike the toolbar's list, whose items go with it.
void cmdgroup_free(t_jcommandgroup *x)
{
    if (x->commands) linklist_chuck(x->commands);
    x->commands = nullptr;
}

void item_getname(t_jtoolbaritem *x, symbol **out)
{
    jtoolbaritem_getname(x, out);
}

void item_getlabel(t_jtoolbaritem *x, symbol **out)
{
    jtoolbaritem_getlabel(x, out);
}

// The tables again after a shutdown freed them; the classes once.
void register_classes()
{
    if (!s_tables) s_tables = new Tables();
    if (!s_toolbarclass) jtoolbar_makeclasses();
}

}  // namespace

void jtoolbar_makeclasses(void)
{
    DeferredMaker making(jtoolbar_makeclasses);
    // The class pointer is tested as well, so a repeated call never registers the five classes
    // twice.
    if (!making.first() || s_toolbarclass) return;
    s_toolbarclass = class_new("toolbar", nullptr, M(toolbar_free), (long)sizeof(t_jtoolbar), nullptr, 0);
    class_register(S("nobox"), s_toolbarclass);
    // An item has no free function because its command, menu and control are borrowed from their
    // look-ups; freeing it must leave them alone.
    s_itemclass = class_new("toolbaritem", nullptr, nullptr, (long)sizeof(t_jtoolbaritem), nullptr, 0);
    class_addmethod(s_itemclass, M(item_getname), "getname", atomtype_cant, 0);
    class_addmethod(s_itemclass, M(item_getlabel), "getlabel", atomtype_cant, 0);
    // Drop targets tell a dragged item by this role.
    class_addattr(s_itemclass, attr_offset_new("dragrole", S("symbol"), 0, nullptr, nullptr,
                                               offsetof(t_jtoolbaritem, dragrole)));
    class_register(S("nobox"), s_itemclass);
    s_groupclass = class_new("toolbargroup", nullptr, nullptr, (long)sizeof(t_jtoolbargroup), nullptr, 0);
    class_register(S("nobox"), s_groupclass);
    s_controlclass = class_new("jcontrol", nullptr, nullptr, (long)sizeof(t_jcontrol), nullptr, 0);
    class_register(S("nobox"), s_controlclass);
    s_cmdgroupclass =
        class_new("jcommandgroup", nullptr, M(cmdgroup_free), (long)sizeof(t_jcommandgroup), nullptr, 0);
    class_register(S("nobox"), s_cmdgroupclass);
}

namespace {

// For records that live until shutdown: the new object also goes into the table's vector, which
// jtoolbar_definitions_free walks. The class argument is read before this body runs, so a caller
// must call register_classes itself first, or it would pass a class pointer that is still null.
template <typename T>
T *make(ruvclass *c)
{
    register_classes();
    auto *x = static_cast<T *>(object_alloc(c));
    if (x) s_tables->all.push_back(&x->ob);
    return x;
}

// A number of the entry's, or the fallback when the key is missing or holds none.
atom_long long_or(const ruv_entry::EntryKeys &keys, symbol *key, atom_long fallback)
{
    atom_long v = fallback;
    // On an error the fallback is returned rather than v, so the result does not depend on what
    // the failed read left in v.
    if (keys.has(key) && dictionary_getlong(keys.entry(), key, &v) != RUV_ERR_NONE) return fallback;
    return v;
}

double float_or(const ruv_entry::EntryKeys &keys, symbol *key, double fallback)
{
    double v = fallback;
    if (keys.has(key) && dictionary_getfloat(keys.entry(), key, &v) != RUV_ERR_NONE) return fallback;
    return v;
}

}  // namespace

// ---- toolbars ------------------------------------------------------------------------

t_jtoolbar *jtoolbar_fromdictionary(dictionary *entry)
{
    if (!entry) return nullptr;
    static const struct {
        symbol *id = S("id"), *flags = S("flags");
        ruv_entry::ListKey commands = ruv_entry::list_key("commands");
    } k;
    const ruv_entry::EntryKeys keys(entry);
    std::vector<atom> names = symbols_of(ruv_entry::platform_list(keys, k.commands));
    // An entry without commands makes no toolbar, and so does not displace an earlier one with the
    // same id.
    if (names.empty()) return nullptr;
    symbol *id = plain_sym(keys, k.id);
    // The name atoms need to last only for this call, since the items keep the symbols and not the
    // atoms. Entries without an id share the empty symbol, where the last one wins the look-up.
    t_jtoolbar *x = jtoolbar_new(id ? id : S(""), (long)names.size(), names.data());
    if (x && keys.has(k.flags)) x->flags = long_or(keys, k.flags, 0);
    return x;
}

t_jtoolbar *jtoolbar_new(symbol *id, long count, atom *names)
{
    register_classes();
    auto *x = make<t_jtoolbar>(s_toolbarclass);
    if (!x) return nullptr;
    x->id = id ? id : S("");
    x->items = linklist_new();
    s_tables->toolbars[x->id] = x;
    // Atoms that are not symbols are skipped, so the toolbar can end up with fewer items than
    // count; null names give an empty toolbar.
    for (long i = 0; i < count && names; ++i)
        if (names[i].type == atomtype_sym) jtoolbar_appendcommand(x, atom_getsym(names + i));
    return x;
}

// Answers 0 when the item was appended and -1 when there is no toolbar or the item could not be
// made. The name may equally be that of a menu or a control, since jtoolbaritem_new does the
// resolving.
long jtoolbar_appendcommand(t_jtoolbar *toolbar, symbol *name)
{
    if (!toolbar) return -1;
    t_jtoolbaritem *item = jtoolbaritem_new(name);
    if (!item) return -1;
    linklist_append(toolbar->items, item);
    return 0;
}

t_jtoolbar *jtoolbar_lookup(symbol *id)
{
    // There are no tables before the first definition or after shutdown, and a look-up then
    // answers null instead of creating them.
    if (!s_tables || !id) return nullptr;
    auto it = s_tables->toolbars.find(id);
    return it == s_tables->toolbars.end() ? nullptr : it->second;
}

void jtoolbar_funall(t_jtoolbar *toolbar, void (*fn)(t_jtoolbaritem *, void *), void *arg)
{
    if (!toolbar || !toolbar->items || !fn) return;
    // The count is taken once, so items appended by the callback are not visited in this pass, and
    // the callback must not remove any, as the indexes would shift.
    const long n = linklist_getsize(toolbar->items);
    for (long i = 0; i < n; ++i) fn(static_cast<t_jtoolbaritem *>(linklist_getindex(toolbar->items, i)), arg);
}

// ---- toolbar items -------------------------------------------------------------------

t_jtoolbaritem *jtoolbaritem_new(symbol *name)
{
    register_classes();
    // Owned by its toolbar's list, not by the table of records.
    auto *x = static_cast<t_jtoolbaritem *>(object_alloc(s_itemclass));
    if (!x) return nullptr;
    x->name = name ? name : S("");
    x->dragrole = S("object");
    // The name is tried as a command, then a menu, then a control, and the first match wins. This
    // happens once, here, so those definitions have to be loaded before the toolbar that names
    // them. A name that matches nothing still gives an item, with an empty label and no status.
    if ((x->command = jcommand_lookup(x->name))) return x;
    if ((x->menu = jmenu_lookup(x->name))) {
        // The menu's default command stands in as the item's own, so a plain click runs it and the
        // status follows it. Without one the command stays null and only the popup click does
        // anything.
        x->command = x->menu->defaultcommand ? jcommand_lookup(x->menu->defaultcommand) : nullptr;
        return x;
    }
    x->control = jcontrol_lookup(x->name);
    return x;
}

// A menu item answers with its default command's name: an item named "a" whose menu defaults to
// "b" gives "b". The out pointer is left untouched when there is no item.
void jtoolbaritem_getname(t_jtoolbaritem *item, symbol **out)
{
    if (!item || !out) return;
    *out = item->menu && item->menu->defaultcommand ? item->menu->defaultcommand : item->name;
}

void jtoolbaritem_getlabel(t_jtoolbaritem *item, symbol **out)
{
    if (!item || !out) return;
    // The menu is tested before the command because a menu item can have both, and then the menu's
    // label is the one to show.
    if (item->menu)
        *out = item->menu->label;
    else if (item->command)
        *out = jcommand_getlabel(item->command);
    else if (item->control && item->control->label)
        *out = item->control->label;
    else
        *out = S("");
}

long jtoolbaritem_processclick(t_jtoolbaritem *item, object *window, object *owner, long popup, long x,
                               long y)
{
    if (!item) return 0;
    // A popup click on an item without a menu falls through and is handled as a plain click.
    if (popup && item->menu) {
        // The enumerated commands are renewed before the menu opens. The function is a weak symbol
        // whose address is null when nothing defines it, hence the test before the call.
        const long result = jmenu_invalidate ? jmenu_invalidate(item->menu, owner) : 0;
        // With this flag the click only renews the enumeration and hands back its result; no menu
        // opens.
        if (item->menu->flags & JMENU_FLAG_TOOLBAR_ENUMONLY) return result;
        return jmenu_popup(item->menu, window, x, y, item->name);
    }
    if (!item->command) {
        post("click, but no command object!");
        return 0;
    }
    // The id is used twice, to find the menu item that goes with the command and as the id handed
    // to jmenuitem_process.
    const long id = jcommand_getid(item->command);
    return jmenuitem_process(item->command, reinterpret_cast<object *>(jmenuitem_fromid(id)), id, window);
}

// Results go through the two pointers, either of which may be null; the return value is 0 in every
// case. Without a command nothing is written, so the caller must set its defaults beforehand.
long jtoolbaritem_getstatus(t_jtoolbaritem *item, object *owner, long *state, long *enabled)
{
    if (!item) return 0;
    t_jcommand *c = item->command;
    if (!c && item->control) {
        t_jcontrol *ctl = item->control;
        // The enabler is looked up at the first status request and kept in the control, shared by
        // the items that use it. The command may therefore be defined after the control, and a
        // failed look-up is tried again next time.
        if (!ctl->enablercommand && !empty(ctl->enabler)) ctl->enablercommand = jcommand_lookup(ctl->enabler);
        c = ctl->enablercommand;
    }
    if (!c) return 0;
    if (enabled) {
        const long e = jcommand_getenable(c, owner);
        // An answer of -1 leaves the caller's value as it was; other values are reduced to 0 or 1,
        // so 5 becomes 1.
        if (e != -1) *enabled = e != 0;
    }
    if (state) *state = (long)jcommand_getcheckstate(c);
    return 0;
}

// ---- toolbar groups ------------------------------------------------------------------

t_jtoolbargroup *jtoolbargroup_fromdictionary(dictionary *entry)
{
    symbol *id = plain_sym(entry, "id");
    if (empty(id)) return nullptr;
    return jtoolbargroup_new(id, plain_sym(entry, "toolbar"), plain_sym(entry, "toptoolbar"),
                             plain_sym(entry, "lefttoolbar"), plain_sym(entry, "righttoolbar"));
}

t_jtoolbargroup *jtoolbargroup_new(symbol *id, symbol *toolbar, symbol *toptoolbar, symbol *lefttoolbar,
                                   symbol *righttoolbar)
{
    register_classes();
    auto *x = make<t_jtoolbargroup>(s_groupclass);
    if (!x) return nullptr;
    x->id = id ? id : S("");
    // The toolbars are kept as names and not looked up here, so a group may be defined before
    // them. Those missing from the entry are stored as plain_sym gave them.
    x->toolbar = toolbar;
    x->toptoolbar = toptoolbar;
    x->lefttoolbar = lefttoolbar;
    x->righttoolbar = righttoolbar;
    s_tables->groups[x->id] = x;
    return x;
}

t_jtoolbargroup *jtoolbargroup_lookup(symbol *id)
{
    if (!s_tables || !id) return nullptr;
    auto it = s_tables->groups.find(id);
    return it == s_tables->groups.end() ? nullptr : it->second;
}

// ---- controls ------------------------------------------------------------------------

t_jcontrol *jcontrol_fromdictionary(dictionary *entry)
{
    if (!entry) return nullptr;
    // The keys of a control entry and its defaults, made once for all entries.
    static const struct {
        symbol *id = S("id"), *classname = S("classname"), *label = S("label"), *updatemessage = S("updatemessage"),
               *target = S("target"), *extra = S("extra"), *length = S("length"), *minlength = S("minlength"),
               *initial = S("initial"), *min = S("min"), *max = S("max"), *enabler = S("enabler"),
               *color = S("color"), *flags = S("flags"), *update = S("update"), *owner = S("owner"),
               *none = S("");
    } k;
    const ruv_entry::EntryKeys keys(entry);
    symbol *id = plain_sym(keys, k.id), *classname = plain_sym(keys, k.classname);
    // Both the id and the class name are required; this test comes before the allocation, so a
    // rejected entry leaves no record behind.
    if (empty(id) || empty(classname)) return nullptr;
    register_classes();
    auto *x = make<t_jcontrol>(s_controlclass);
    if (!x) return nullptr;
    x->id = id;
    x->classname = classname;
    x->label = plain_sym(keys, k.label);
    symbol *update = plain_sym(keys, k.updatemessage);
    // The message falls back to "update" and the target to "owner" when missing or empty. The
    // label and colour get no default, so readers must check them for null, as
    // jtoolbaritem_getlabel does with the label.
    x->updatemessage = empty(update) ? k.update : update;
    symbol *target = plain_sym(keys, k.target);
    x->target = empty(target) ? k.owner : target;
    symbol *extra = plain_sym(keys, k.extra);
    x->extra = extra ? extra : k.none;
    // Each number has its own default: an entry that gives only max as 5 gets both lengths 100,
    // initial 0, minimum 0 and maximum 5.
    x->length = long_or(keys, k.length, 100);
    x->minlength = long_or(keys, k.minlength, 100);
    x->initial = float_or(keys, k.initial, 0.0);
    x->minimum = float_or(keys, k.min, 0.0);
    x->maximum = float_or(keys, k.max, 1.0);
    symbol *enabler = plain_sym(keys, k.enabler);
    x->enabler = enabler ? enabler : k.none;
    x->color = plain_sym(keys, k.color);
    x->flags = long_or(keys, k.flags, 0);
    s_tables->controls[x->id] = x;
    return x;
}

t_jcontrol *jcontrol_lookup(symbol *id)
{
    if (!s_tables || !id) return nullptr;
    auto it = s_tables->controls.find(id);
    return it == s_tables->controls.end() ? nullptr : it->second;
}

// ---- command groups ------------------------------------------------------------------

t_jcommandgroup *jcommandgroup_fromdictionary(dictionary *entry)
{
    symbol *id = plain_sym(entry, "id");
    if (empty(id)) return nullptr;
    object *array = nullptr;
    long ac = 0;
    atom *av = nullptr;
    // The atoms stay the property of the array and are only read here. When the key is missing the
    // count stays 0 and the group is still made, empty, whereas a toolbar without commands is
    // refused.
    if (dictionary_getatomarray(entry, S("commands"), &array) == RUV_ERR_NONE && array)
        atomarray_getatoms(reinterpret_cast<atomarray *>(array), &ac, &av);
    std::vector<atom> names;
    for (long i = 0; i < ac; ++i) {
        atom a;
        symbol *s = symbol_of(av + i);
        atom_setsym(&a, s ? s : atom_getsym(av + i));
        names.push_back(a);
    }
    return jcommandgroup_new(id, (long)names.size(), names.data());
}

t_jcommandgroup *jcommandgroup_new(symbol *id, long count, atom *names)
{
    register_classes();
    auto *x = make<t_jcommandgroup>(s_cmdgroupclass);
    if (!x) return nullptr;
    x->id = id;
    x->commands = linklist_new();
    for (long i = 0; i < count && names; ++i)
        if (names[i].type == atomtype_sym) linklist_append(x->commands, atom_getsym(names + i));
    s_tables->commandgroups[id] = x;
    return x;
}

long jcommandgroup_contains(symbol *group, symbol *command)
{
    if (!s_tables || !group || !command) return 0;
    auto it = s_tables->commandgroups.find(group);
    if (it == s_tables->commandgroups.end()) return 0;
    // The list is searched by pointer, which suits unique symbols. Index 0 is a match too, hence
    // the comparison with zero instead of a truth test.
    return linklist_objptr2index(it->second->commands, command) >= 0 ? 1 : 0;
}

void jtoolbar_definitions_free()
{
    if (!s_tables) return;
    // Records go in the order they were made, so a control can be freed before a toolbar whose
    // item points to it; that works because freeing an item does not follow its pointers.
    // Afterwards look-ups answer null, and the next definition makes new tables while the classes
    // stay registered.
    for (object *o : s_tables->all) object_free(o);
    delete s_tables;
    s_tables = nullptr;
}
