// Popup menus of the drawing API: building a menu of items, headers, separators,
// submenus and owner-drawn items, giving it colours, a font or a standard style, and
// showing it modally at a screen point, under or over a rectangle, near or above a
// box, left of a point or centred on a point. Showing answers the chosen item's id, 0
// when the menu is dismissed (and at once without a display), so ids should not be 0.
// Main thread.
#pragma once

#include "ruv/core.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/jsvg.h"

RUV_BEGIN_C

typedef struct _jpopupmenu t_jpopupmenu;

// Called whenever an item of a menu shown here becomes highlighted: the user data, the
// item's text, its id, whether it is enabled, ticked or a separator, and its component
// (an owner-drawn item's, else null).
typedef void (*t_jpopupmenu_itemcallback)(void *data, const char *text, long id, long enabled, long ticked,
                                          long separator, void *component);

RUV_API t_jpopupmenu *jpopupmenu_create(void);
RUV_API void jpopupmenu_destroy(t_jpopupmenu *menu);
RUV_API void jpopupmenu_clear(t_jpopupmenu *menu);

// Text is UTF-8; a null colour keeps the menu's text colour; an icon surface with an
// empty image gives no icon.
RUV_API void jpopupmenu_additem(t_jpopupmenu *menu, long id, const char *text, const jrgba *textcolor,
                                long checked, long disabled, t_jsurface *icon);
// Without a surface, a drawing gives the item a copy of its drawable. A shortcut text
// names the key by its last character, with the command key.
RUV_API void jpopupmenu_additemwithshortcut(t_jpopupmenu *menu, long id, const char *text,
                                            const jrgba *textcolor, long checked, long disabled,
                                            t_jsurface *icon, t_jsvg *svg, const char *shortcut);
// The submenu's items are copied; the caller still frees the submenu.
RUV_API void jpopupmenu_addsubmenu(t_jpopupmenu *menu, const char *text, t_jpopupmenu *submenu,
                                   long disabled);
RUV_API void jpopupmenu_addseparator(t_jpopupmenu *menu);
RUV_API void jpopupmenu_addseperator(t_jpopupmenu *menu);
RUV_API void jpopupmenu_addheader(t_jpopupmenu *menu, const char *text);
// The owner is sent "createitemcomponent" (menu, juce::Component ** out, char *
// out triggers-on-click); nothing is added when no component comes back. The owner
// keeps the component and must keep it while the menu shows.
RUV_API void jpopupmenu_addownerdrawitem(t_jpopupmenu *menu, long id, object *owner);

RUV_API void jpopupmenu_setfixedwidth(t_jpopupmenu *menu, long width);
// Sets each colour whose alpha is not 0.
RUV_API void jpopupmenu_setcolors(t_jpopupmenu *menu, jrgba text, jrgba bg, jrgba highlightedtext,
                                  jrgba highlightedbg);
RUV_API void jpopupmenu_setheadercolor(t_jpopupmenu *menu, const jrgba *hc);
RUV_API void jpopupmenu_setfont(t_jpopupmenu *menu, t_jfont *font);
// Style 1: the bold system font (10.5 when the size is 0) and the theme's menu colours;
// style 2: the compact font (9.5 when the size is 0). A non-zero margin also makes
// the items 1.4 times the font high with that margin. Other styles are refused with
// a warning.
RUV_API void jpopupmenu_setstandardstyle(t_jpopupmenu *menu, long style, long margin, double fontsize);
RUV_API long jpopupmenu_standardstyle_fontheight(t_jpopupmenu *menu, double fontsize);
RUV_API void jpopupmenu_setitemcallback(t_jpopupmenu_itemcallback fn, void *data);
// A new menu of a menu description's items, in order: separators; headers; items
// whose id is their one-based position, with the text and check mark their platform
// menu shows, disabled as the description marks them and in the given text colour
// (null: the menu's own). The header colour is set when given.
RUV_API t_jpopupmenu *jpopupmenu_makefromjmenu(struct _jmenu *description, const jrgba *textcolor,
                                               const jrgba *headercolor);
RUV_API void jpopupmenu_addjmenuitem(struct _jmenuitem *item, t_jpopupmenu *menu);
// Dismisses every open popup menu.
RUV_API void jpopupmenu_closeall(void);

RUV_API long jpopupmenu_popup(t_jpopupmenu *menu, long defitem, double x, double y);
RUV_API long jpopupmenu_popup_belowrect(t_jpopupmenu *menu, long defitem, const rect *r);
// Opens above the rectangle's top edge unless there is more room below it.
RUV_API long jpopupmenu_popup_aboverect(t_jpopupmenu *menu, long defitem, const rect *r);
RUV_API long jpopupmenu_popup_nearbox(t_jpopupmenu *menu, object *box, object *view, long defitem);
RUV_API long jpopupmenu_popup_abovebox(t_jpopupmenu *menu, object *box, object *view, double offset,
                                       long defitem);
RUV_API long jpopupmenu_popup_leftofpt(t_jpopupmenu *menu, long defitem, long compact, double x, double y);
RUV_API long jpopupmenu_popup_centered(t_jpopupmenu *menu, long defitem, double x, double y);

RUV_END_C
