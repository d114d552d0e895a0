// Menus of commands: menus ("menu") holding command items, submenu items and
// separators ("jmenuitem"), each mirrored onto a platform menu; the menu bar record;
// refreshing items before a menu opens, popping a menu up and running its choice;
// and the application's interface calls (menu state for the window in front, key
// commands). Main thread only.
#pragma once

#include <stdint.h>

#include "ruv/core.h"
#include "ruv/jcommand.h"

RUV_BEGIN_C

struct _jm;
struct _linklist;
struct _hashtab;
struct _dictionary;

// Menu flag bits.
enum {
    JMENU_FLAG_MADE = 1,    // made by the program: not enumerated again, not refreshed through its parent
    JMENU_FLAG_FOLDER = 2,  // made for a folder
    JMENU_FLAG_TOOLBAR_DEFAULT = 4,  // a toolbar click runs the default command
    JMENU_FLAG_TOOLBAR_ENUMONLY = 8  // a toolbar popup request only re-enumerates
};

// Item kinds.
enum { JMENUITEM_COMMAND = 1, JMENUITEM_SUBMENU = 2, JMENUITEM_SEPARATOR = 3 };

typedef struct _jmenu t_jmenu;
typedef struct _jmenuitem t_jmenuitem;

struct _jmenu {
    object ob;
    symbol *id;
    symbol *label;
    symbol *enabler;
    symbol *icon;
    symbol *downicon;
    symbol *downcaption;
    symbol *caption;
    symbol *defaultcommand;
    int64_t navkey;
    struct _linklist *items;  // of t_jmenuitem, in order (not owned by the list)
    int64_t flags;
    struct _jm *sysmenu;  // title: label; reference: this menu
};

struct _jmenuitem {
    object ob;
    int64_t kind;
    t_jmenu *parent;
    t_jmenu *submenu;
    t_jcommand *command;
    int64_t id;
    int64_t enabled;
    int64_t shortcutkey;
    int64_t shortcut;  // kind, function-key number, modifiers, glyph: 16 bits each
    short index;       // one-based position in the parent's platform menu
    short retitled;
    int64_t keep;  // bit 0: kept by re-enumeration
    int64_t payload;
};

// ---- menus ----
RUV_API t_jmenu *jmenu_fromdictionary(struct _dictionary *entry);
RUV_API t_jmenu *jmenu_new(symbol *id, symbol *label, symbol *enabler, symbol *icon, symbol *downicon,
                           symbol *caption, symbol *downcaption, symbol *defaultcommand, int64_t navkey,
                           int64_t flags, long argc, atom *argv);
RUV_API void jmenu_addsymarray(t_jmenu *menu, long argc, atom *argv);
RUV_API t_jmenu *jmenu_lookup(symbol *id);
RUV_API void jmenu_free(t_jmenu *menu);

// ---- items ----
RUV_API t_jmenuitem *jmenu_add(t_jmenu *menu, t_jcommand *command);
RUV_API t_jmenuitem *jmenu_addsubmenu(t_jmenu *menu, t_jmenu *submenu, t_jcommand *command);
RUV_API void jmenu_addseparator(t_jmenu *menu);
RUV_API long jmenu_addenum(t_jmenu *menu, t_jcommand *command, const char *text);
RUV_API long jmenu_addenum2(t_jmenu *menu, t_jcommand *command, const char *text, t_jmenuitem **item);
RUV_API long jmenu_addenum3(t_jmenu *menu, t_jcommand *command, const char *text, t_jmenuitem **item,
                            long enabled);
RUV_API void jmenu_appenditem(t_jmenu *menu, t_jmenuitem *item, const char *text);
RUV_API long jmenu_id_new(t_jcommand *command);
RUV_API t_jmenuitem *jmenuitem_fromid(long id);
RUV_API void jmenu_clearitems(t_jmenu *menu);
RUV_API void jmenu_clearcommands(t_jmenu *menu, t_jcommand *command);
RUV_API void jmenu_clearenums(t_jmenu *menu, t_jcommand *command);
RUV_API void jmenuitem_clear(t_jmenuitem *item, t_jcommand *command, t_jmenu *menu, long renumber);
RUV_API void jmenuitem_removesubmenu(t_jmenuitem *item);

// ---- refreshing, popups and choices ----
RUV_API void jmenu_update(t_jmenu *menu, object *owner);
RUV_API void jmenu_updatecommand(t_jmenuitem *item, object *owner);
// 0 when nothing was chosen, else the result of running the choice.
RUV_API long jmenu_popup(t_jmenu *menu, object *window, long x, long y, symbol *command);
RUV_API long jmenu_processitem(t_jmenu *menu, long index, object *window);
// The object the window of an open popup shows, or null.
RUV_API object *jmenu_getpopuptarget(void);

// ---- items by position (one-based) ----
RUV_API t_jmenuitem *jmenu_checkitem(t_jmenu *menu, long index, long state);
RUV_API t_jmenuitem *jmenu_enableitem(t_jmenu *menu, long index, long enabled);
RUV_API t_jmenuitem *jmenu_markitem(t_jmenu *menu, long index, long mark);

// ---- item helpers ----
RUV_API void jmenuitem_enable(t_jmenuitem *item, long enabled);
RUV_API long jmenuitem_getcheck(t_jmenuitem *item, long *state);
RUV_API void jmenuitem_setshortcut(t_jmenuitem *item);
RUV_API void jmenuitem_setparent(t_jmenuitem *item, t_jmenu *menu);
// The item's text as its platform item shows it (the empty symbol without one).
RUV_API symbol *jmenuitem_gettext(t_jmenuitem *item);

// ---- the menu bar ----
typedef struct _jmenubar {
    object ob;
    symbol *id;
    struct _linklist *menus;  // of t_jmenu, not owned
} t_jmenubar;

RUV_API t_jmenubar *jmenubar_fromdictionary(struct _dictionary *d, symbol *id, const char *listkey);
RUV_API t_jmenubar *jmenubar_new(symbol *id, long position, long argc, atom *argv);
RUV_API void jmenubar_addmenu(t_jmenubar *bar, t_jmenu *menu, long position);
// Installs the current menu bar model again (first event of the main loop).
RUV_API void jmenu_startup(void);

// ---- the application's interface calls ----
// Runs the chosen item and refreshes the bar: -1 for an id that names no menu item.
RUV_API long interface_process(long id, object *window);
RUV_API object *interface_gettopwindow(void);
RUV_API object *interface_gettopnonfloatingwindow(void);
RUV_API void interface_setmenus_default(void);
RUV_API void interface_setmenus_forwindow(object *window, struct _jm *menu);
RUV_API void interface_editmenuoverride_enable(long flag);
RUV_API symbol *interface_lookupinsertobj(symbol *classname);
// 1 when the key command (a "lookupcommand" answer) may run in a patcher of the
// class namespace, else 0.
RUV_API long interface_keycommand_enabled(object *entry, symbol *name_space);

RUV_END_C
