// Patcher tabs: a subpatcher shown on a tab of the window of the patcher that holds
// its box, and the holding patcher itself shown as the first ("root") tab. Each tab is
// an entry object ("patchertabimpl", "nobox") naming the patcher it shows; a patcher
// keeps its entries in tab order (the root first, then by the x, then the y of the
// subpatchers' boxes) and tells its views "tabschanged" when they change.
#pragma once

#include "ruv/core.h"
#include "ruv/patcher.h"

RUV_BEGIN_C

// One tab entry. Attributes: "tabname" (symbol, read-only) and "tabpatcher" (object).
typedef struct _patchertabimpl patchertabimpl;

RUV_API void patchertabimpl_initclass(void);
// A new entry for the tab patcher, listed only while the show flag is set.
RUV_API patchertabimpl *patchertabimpl_new(object *tabpatcher, long showflag);
// Takes the entry out of its host's list and stops hearing its box.
RUV_API void patchertabimpl_free(patchertabimpl *x);
// Puts the entry in the host's list (out of its old host's first); nothing more while
// its show flag is off.
RUV_API void patchertabimpl_addtab(patchertabimpl *x, object *host);
// A changed flag takes the entry out of its host and adds it again, so that it is
// listed exactly while the flag is set.
RUV_API void patchertabimpl_setshowontab(patchertabimpl *x, long flag);
RUV_API void patchertabimpl_updatename(patchertabimpl *x);
RUV_API void patchertabimpl_notify(patchertabimpl *x, symbol *sendername, symbol *msg, void *sender,
                                   void *data);
// The tab patcher's window title, "unnamed" without one, and "%s (root)" for the
// entry that shows its host itself.
RUV_API symbol *patchertabimpl_attrget_tabname(patchertabimpl *x);

RUV_API void jpatcher_addtab(jpatcher *host, patchertabimpl *entry);
RUV_API void jpatcher_removetab(jpatcher *host, patchertabimpl *entry);
RUV_API void jpatcher_resorttabs(jpatcher *host);
// True when a goes before b in tab order.
RUV_API long jpatcher_addtab_cmpfun(patchertabimpl *a, patchertabimpl *b);
RUV_API void jpatcher_set_showrootpatcherontab(jpatcher *x, long flag);
RUV_API object *jpatcher_gettabpatcherbyname(jpatcher *x, symbol *name);
RUV_API long jpatcher_matchtabname(patchertabimpl *entry, symbol *name);
RUV_API object *jpatcher_gettabpatcherbyindex(jpatcher *x, long index);
// The number of listed tabs (0 while the patcher shows none) and the entry at an index.
RUV_API long jpatcher_gettabcount(jpatcher *x);
RUV_API patchertabimpl *jpatcher_gettab(jpatcher *x, long index);

// The window title of a patcher: its title when set (*istitle 1), else its name or the
// empty symbol (*istitle 0).
RUV_API symbol *jpatcher_get_windowtitle(jpatcher *x, long *istitle);

RUV_END_C
