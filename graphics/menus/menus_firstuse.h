// The makers of the classes of the command, menu and toolbar records, made when their
// code first needs one: each is also registered by name at start-up, so that a look-up
// finds its class before that first use, and the class is made once either way.
#pragma once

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
