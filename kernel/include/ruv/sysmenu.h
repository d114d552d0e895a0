// System menus for bundles: menus and their items through the menu layer, with the
// text rules of appended items, and pop-up menus. Items are numbered from 1.
#pragma once

#include <stdint.h>

#include "ruv/core.h"

RUV_BEGIN_C

struct _jm;

RUV_API void sysmenu_init(void);
// The id is not kept.
RUV_API struct _jm *sysmenu_new(long id, const char *title);
RUV_API void sysmenu_dispose(struct _jm *menu);
// A text ending in "/" and one character, not starting with a digit, is kept as it is
// (a shortcut form); any other is shown literally (sysmenu_processitemtext).
RUV_API void sysmenu_appenditem(struct _jm *menu, const char *text);
RUV_API void sysmenu_appendrawitem(struct _jm *menu, const char *text);
RUV_API void sysmenu_appendseparator(struct _jm *menu);
RUV_API long sysmenu_itemcount(struct _jm *menu);
// Sets the item's text to be shown literally: a leading "-" gets a space in front
// (it would read as a separator) and the empty text becomes one space.
RUV_API void sysmenu_processitemtext(struct _jm *menu, long item, const char *text);
RUV_API void sysmenu_settext(struct _jm *menu, long item, const char *text);
// Copy at most 256 bytes with the NUL; nothing for a missing item.
RUV_API void sysmenu_gettext(struct _jm *menu, long item, char *buffer);
RUV_API void sysmenu_gettitle(struct _jm *menu, char *buffer);
RUV_API short sysmenu_getid(struct _jm *menu);
RUV_API void sysmenu_deleteallitems(struct _jm *menu);
RUV_API void sysmenu_deleteitem(struct _jm *menu, long item);
RUV_API void sysmenu_setitem(struct _jm *menu, long item, long enabled);
RUV_API void sysmenu_checkitem(struct _jm *menu, long item, long checked);
// The check mark, also stored in *checked; 0 for a missing item.
RUV_API long sysmenu_getcheck(struct _jm *menu, long item, long *checked);
RUV_API void sysmenu_setheader(struct _jm *menu, long item, long flag);
RUV_API void sysmenu_assignsubmenu(struct _jm *menu, long item, struct _jm *submenu);
RUV_API void sysmenu_cmdid_set(struct _jm *menu, long item, int64_t id);
RUV_API void sysmenu_insertsubmenu(struct _jm *menu);
// The menu bar: position -1 inserts nothing, any other appends the menu (one titled
// "<apple>" leads the bar as the application menu).
RUV_API void sysmenu_insert(struct _jm *menu, long position);
// The bar model (or none) every top-level window shows.
RUV_API void sysmenu_setbar(void *bar);
RUV_API void sysmenu_clearbar(void);
RUV_API void *sysmenu_getbar(void);
RUV_API void sysmenu_destroybar(void *bar);
// Kinds 1 (character) and 2 (function key) define the key press of the command id
// item (the first definition holds) and answer 0; any other kind answers kind - 1.
RUV_API long sysmenu_setshortcut(struct _jm *menu, long item, long ignored, long kind, long key,
                                 long modifiers, long extra);
// Pop the menu up at the pointer and wait: the chosen item's number, or its command
// id; 0 when nothing was chosen. Coordinates and item are not used.
RUV_API long sysmenu_popup(struct _jm *menu, long top, long left, long item);
RUV_API long sysmenu_cmdid_popup(struct _jm *menu, long left, long top, long item);
RUV_API void sysmenu_setreference(struct _jm *menu, long ignored, void *pointer);
RUV_API void *sysmenu_getreference(struct _jm *menu);
RUV_API void sysmenu_copyitems(void);
RUV_API long sysmenu_gethelp(void);
RUV_API long sysmenu_menufromid(void);
// Posts that it is no longer supported.
RUV_API void sysmenu_setfont(void);
// Retired: they do nothing.
RUV_API void sysmenu_setcmd(void);
RUV_API void sysmenu_delete(void);
RUV_API void sysmenu_deletemh(void);
RUV_API void sysmenu_setmark(void);
RUV_API void sysmenu_cmdid_settext(void);
RUV_API void sysmenu_cmdid_check(void);
RUV_API void sysmenu_cmdid_getcheck(void);
RUV_API void sysmenu_cmdid_seticonindex(void);

RUV_END_C
