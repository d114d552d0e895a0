// The menu layer's menus and items ("_jm"): a menu is a title and a list of items, an
// item a text with its enabled, check, separator and header flags, a command id and
// an optional submenu. Toolkit menus are built from them when a menu pops up; the
// application's menu bar shows them, reached through the desktop's hooks.
#pragma once

#include <stdint.h>

#include "ruv/core.h"

RUV_BEGIN_C

typedef struct _jm {
    object ob;
    struct _linklist *items;  // the items in order; freeing the list frees them
    symbol *text;             // item text, or the menu's title
    char separator;
    char enabled;  // 1 when made
    char ticked;
    char header;
    int64_t commandid;    // 0 when none
    struct _jm *submenu;  // not owned
    void *reference;      // kept for the menu's owner
} t_jm;

// Longest text jm_gettext and jm_gettitle copy, with the terminating NUL.
#define JM_TEXT_MAX 256

// Items are numbered from 1 in every call that takes one.
RUV_API t_jm *jm_new(long ignored, const char *text);
RUV_API void jm_delete(t_jm *menu);
RUV_API void jm_free(t_jm *menu);
RUV_API long jm_appenditem(t_jm *menu, const char *text);
RUV_API void jm_appendseparator(t_jm *menu);
RUV_API long jm_itemcount(t_jm *menu);
RUV_API void jm_deleteallitems(t_jm *menu);
RUV_API void jm_deleteitem(t_jm *menu, long item);
// Each sets one field of the item and answers it, or null when there is no such item.
RUV_API t_jm *jm_setitem(t_jm *menu, long item, long enabled);
RUV_API t_jm *jm_checkitem(t_jm *menu, long item, long ticked);
RUV_API t_jm *jm_setheader(t_jm *menu, long item, long header);
RUV_API t_jm *jm_settext(t_jm *menu, long item, const char *text);
RUV_API t_jm *jm_setcmdid(t_jm *menu, long item, int64_t id);
RUV_API t_jm *jm_assignsubmenu(t_jm *menu, long item, t_jm *submenu);
// The item's check mark, also stored in *checked (0 for a missing item).
RUV_API long jm_getcheck(t_jm *menu, long item, long *checked);
// Copy at most JM_TEXT_MAX bytes with the NUL; nothing for a missing item.
RUV_API void jm_gettext(t_jm *menu, long item, char *buffer);
RUV_API void jm_gettitle(t_jm *menu, char *buffer);
RUV_API int64_t jm_getid(t_jm *item);
RUV_API void jm_setreference(t_jm *menu, void *pointer);
RUV_API void *jm_getreference(t_jm *menu);
RUV_API long jm_gethelp(void);
RUV_API void jm_copyitems(void);
// Pops the menu up at the pointer (the view, coordinates and default item are not
// used) as the menu bar shows it, with its shortcuts, and waits: the chosen item's
// command id when bycommand is 1, else its number within the menu that holds it
// (from 1); 0 when nothing was chosen.
RUV_API long jm_popup(t_jm *menu, void *view, long x, long y, long bycommand, long item);

RUV_END_C

#ifdef __cplusplus
// Appends an item (a separator, whose text is empty, when asked) and answers it with
// the menu's item count after it, or null for a menu that takes no items. The text
// is a symbol already: the items' texts are labels, which are symbols themselves.
t_jm *jm_appendmade(t_jm *menu, symbol *text, bool separator, long *count);
#endif
