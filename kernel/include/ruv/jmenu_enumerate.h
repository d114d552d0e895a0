// Enumerated commands: menus whose items their command's enumeration receiver adds
// at run time (the window list, the recent files), and filling them again.
#pragma once

#include "ruv/core.h"
#include "ruv/jmenu.h"

RUV_BEGIN_C

// Fills the menu with the command's items: a menu made by the program is left alone;
// a command with its own submenu gets that submenu made anew; the receiver bound to
// the command's enumeration target (or the owner it stands for) adds the items, and
// without one a kept "standin" item holds the place.
RUV_API void jmenu_enumerate(t_jmenu *menu, t_jcommand *command);
// Clears and enumerates the named command again, in the menu or, without one, in
// every menu it enumerates into; a given owner stands in for the object bound to
// "owner" meanwhile. 0, or -1 while updates are inhibited, for an unknown name or a
// plain command.
RUV_API long jmenu_command_invalidate(symbol *name, t_jmenu *menu, object *owner);
// The same for every distinct command with items in the menu; 0, or -1 without a
// menu or while updates are inhibited.
RUV_API long jmenu_invalidate(t_jmenu *menu, object *owner);

RUV_END_C
