// What the menus and the clue window share with the command records: the lists of
// menus that show a command's items and that it enumerates into, the id table, and
// the name a command's clue is kept under.
#pragma once

#include <vector>

#include "ruv/jcommand.h"

// Never null for a live command; enummenus is null for a plain command.
std::vector<object *> *jcommand_menus(t_jcommand *c);
std::vector<object *> *jcommand_enummenus(t_jcommand *c);
// Registers the id for the command (an earlier holder loses it) and makes it the
// command's id.
void jcommand_registerid(t_jcommand *c, long id);
// Forgets the id when the command holds it in the table.
void jcommand_forgetid(t_jcommand *c, long id);
// The command's clue name ("" when it has none; null for no command).
symbol *jcommand_getcluename(t_jcommand *c);
// True when the state changed.
bool jcommand_setcheckstate(t_jcommand *c, long state);
// What running a command reads of the item it was chosen from: its text, check mark
// and payload (empty, 0 and 0 for anything that is no live item).
void jmenu_iteminfo(object *item, symbol **text, long *checked, long *payload);
// The menu item registered under the id, or null.
object *jmenu_itemforid(long id);
// Frees every menu (shutdown, before the commands).
void jmenu_menus_free();
