// Enumerated commands: a command with an enumeration message gets no item of its own;
// its enumeration receiver fills the menu (or a submenu of the command's own, made
// anew each time) whenever the command is added to a menu or invalidated.
#include "ruv/jmenu_enumerate.h"

#include <string>
#include <vector>

#include "app/interface/jcommand_internal.h"
#include "app/jm_menu.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Removes and remakes the menu items that a command's receiver supplies. An invalidation clears
// the command's items, then jmenu_enumerate picks the menu to fill, either the given one or a new
// submenu, and fill sends the enumeration message to the object bound to the target symbol. For
// the length of an invalidation the "owner" symbol may be bound to the caller's object, which is
// how fill finds the right receiver.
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

t_jmenuitem *item_of(t_jmenu *menu, t_jcommand *command)
{
    if (!menu->items) return nullptr;
    const long n = linklist_getsize(menu->items);
    for (long i = 0; i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->items, i));
        // The kind is compared too, so items of the same command with another kind are passed
        // over.
        if (item && item->command == command && item->kind == JMENUITEM_COMMAND) return item;
    }
    return nullptr;
}

// The command's own submenu, replacing the one an earlier enumeration made; its
// holder item in the menu is kept (made once, marked to survive re-enumeration).
t_jmenu *fresh_submenu(t_jmenu *menu, t_jcommand *command)
{
    // The name is derived from the command, so the next call finds this submenu again: a command
    // "openrecent" gives "openrecent_submenu".
    symbol *name = S((std::string(jcommand_getmessage(command)->name) + "_submenu").c_str());
    t_jmenuitem *item = item_of(menu, command);
    if (t_jmenu *old = jmenu_lookup(name)) {
        if (item && item->submenu == old) {
            // The old submenu is taken off both the system menu and the item record before it is
            // freed, or both would keep pointing at it. An index of 0 or less skips the system
            // menu call.
            if (item->index > 0) jm_assignsubmenu(menu->sysmenu, item->index, nullptr);
            item->submenu = nullptr;
        }
        jmenu_clearitems(old);
        jmenu_free(old);
    }
    if (item && item->submenu) jmenuitem_removesubmenu(item);
    const char navkey = jcommand_getnavkey(command);
    t_jmenu *sub = jmenu_new(name, jcommand_getlabel(command), S(""), nullptr, nullptr, nullptr, nullptr,
                             nullptr, navkey, JMENU_FLAG_MADE, 0, nullptr);
    if (!sub) return nullptr;
    if (item) {
        item->submenu = sub;
        if (item->index > 0) jm_assignsubmenu(menu->sysmenu, item->index, sub->sysmenu);
    } else if (t_jmenuitem *holder = jmenu_addsubmenu(menu, sub, command)) {
        // Given this kind so that item_of finds the holder at the next enumeration and no second
        // one is added.
        holder->kind = JMENUITEM_COMMAND;
        holder->keep |= 1;
    }
    return sub;
}

void fill(t_jmenu *menu, t_jcommand *command)
{
    symbol *message = jcommand_getenummsg(command);
    symbol *target = jcommand_getenumtarget(command);
    // The receiver is looked up at each call, so it is whatever object the target symbol is bound
    // to at that moment.
    auto *bound = target ? static_cast<object *>(target->thing) : nullptr;
    if (live(bound)) {
        // An object standing for its owner lets the owner fill the menu.
        if (object_attr_get(bound, S("owner"))) {
            auto *owner = static_cast<object *>(object_attr_getobj(bound, S("owner")));
            if (live(owner) && zgetfn(owner, message)) {
                object_method(owner, message, menu, command);
                return;
            }
        }
        object_method(bound, message, menu, command);
        return;
    }
    // Reached when no live object is bound to the target. The pointer stays null if no item was
    // made, hence the test before it is marked.
    t_jmenuitem *standin = nullptr;
    jmenu_addenum2(menu, command, "standin", &standin);
    if (standin) standin->keep |= 1;
}

}  // namespace

void jmenu_enumerate(t_jmenu *menu, t_jcommand *command)
{
    // Submenus made by fresh_submenu carry this flag and are refused here; they are filled by the
    // direct call to fill below.
    if (!menu || !command || (menu->flags & JMENU_FLAG_MADE)) return;
    t_jmenu *into = menu;
    if (jcommand_getflags(command) & JCOMMAND_FLAG_ENUM_SUBMENU) into = fresh_submenu(menu, command);
    if (into) fill(into, command);
}

long jmenu_command_invalidate(symbol *name, t_jmenu *menu, object *owner)
{
    // Tested before anything is cleared, so while updates are inhibited the existing items stay in
    // place.
    if (jmenu_updatesinhibited()) return -1;
    t_jcommand *command = jcommand_lookup(name);
    if (!command || empty(jcommand_getenummsg(command))) return -1;
    symbol *ownername = S("owner");
    // The owner matters only to commands whose target is the symbol "owner"; for others it is
    // ignored.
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
    // Puts back whatever was bound before, so the borrowed binding does not outlive this call.
    if (swap) ownername->thing = saved;
    return 0;
}

long jmenu_invalidate(t_jmenu *menu, object *owner)
{
    if (!menu || !menu->items || jmenu_updatesinhibited()) return -1;
    // Commands are gathered before any is invalidated, because that changes the item list being
    // walked. Items with commands A, A, B give A and B once each.
    std::vector<t_jcommand *> commands;
    const long n = linklist_getsize(menu->items);
    for (long i = 0; i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->items, i));
        if (!item || !item->command) continue;
        bool seen = false;
        for (t_jcommand *c : commands) seen = seen || c == item->command;
        if (!seen) commands.push_back(item->command);
    }
    // Commands without an enumeration message return -1 at once, and that result is ignored.
    for (t_jcommand *c : commands) jmenu_command_invalidate(jcommand_getmessage(c), menu, owner);
    return 0;
}
