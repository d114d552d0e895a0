// The classes that code above the kernel makes when it first needs one (a data tree, a
// drag, a menu, a toolbar, a snapshot reader...): registered by name at start-up, so
// that a look-up finds each before that first use, and made once either way. The
// makers of the application's own classes are declared here too.
#pragma once

#include "ruv/core.h"

// Registers every such name with its maker; a start-up step.
RUV_API void firstuse_classes_register(void);

// "toolbar", "toolbaritem", "toolbargroup", "jcontrol" and "jcommandgroup".
void jtoolbar_makeclasses(void);
// "menu", "jmenuitem" and "jmenubar".
void jmenu_makeclasses(void);
// "jenum" and "menu_proxy".
void jmenu_enumerate_makeclasses(void);
// "command".
void jcommand_makeclass(void);
// "_jm".
void jm_makeclass(void);
// "sysabout".
void sysabout_makeclass(void);
