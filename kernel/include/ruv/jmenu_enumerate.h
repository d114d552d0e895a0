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

RUV_BEGIN_C

// A file a folder enumeration found: its name, folder, four-character type ('fold'
// for a folder) and the caller's data (0 from a folder). Enumerating callers keep
// them in a hash table of their own, under the item's command id (an integer key).
typedef struct _jenum {
    object ob;
    symbol *name;
    short path;
    long type;
    void *data;
} t_jenum;

// Asked for each entry of a folder (type, name, folder): non-zero leaves it out.
typedef long (*jmenu_enumfilter)(long type, const char *name, short path);
// Asked for i = 0, 1, ... until it answers 0: the item's text (at most 512 bytes with
// its zero) and, when not null, data kept in the table under the item's id.
typedef long (*jmenu_enumprovider)(long i, void *arg, char *text, void **data);

// Flags of the folder enumerations.
enum {
    JMENU_ENUM_SUBFOLDERS = 1,   // a submenu for each subfolder that lists something
    JMENU_ENUM_STRIPSUFFIX = 2,  // the file-type suffix removed from each name
    JMENU_ENUM_ELLIPSIS = 4,     // "..." after each name
    JMENU_ENUM_KEEPITEMS = 8     // the command's items in the menu are not cleared first
};

// Fills the menu with the folder's entries (after clearing the command's items there,
// unless flag 8): entries whose type is in the type mask's list (every entry without a
// mask) and that the filter does not leave out; subfolders become submenus with flag
// 1. A jenum of each listed file goes into the table when one is given.
RUV_API void jmenu_enumerate_path(t_jmenu *menu, t_jcommand *command, short path, long flags,
                                  jmenu_enumfilter filter, long typemask, struct _hashtab *table,
                                  const char *idsuffix);
// The same without clearing, with a filter for subfolders too. fromdb asks the file
// database instead, which lists nothing here.
RUV_API void jmenu_enumerate_path_ext(t_jmenu *menu, t_jcommand *command, short path, long flags,
                                      jmenu_enumfilter filter, jmenu_enumfilter folderfilter, long typemask,
                                      struct _hashtab *table, long fromdb, const char *idsuffix);
// Clears the command's items in the menu, then adds one item per answer of the provider.
RUV_API void jmenu_enumerate_data(t_jmenu *menu, t_jcommand *command, void *unused, jmenu_enumprovider provider,
                                  void *arg, struct _hashtab *table);
// The file kept under the item id: 0, or the table's error when the id has none.
RUV_API long jmenu_enumerate_getfile(struct _hashtab *table, long id, long *type, symbol **name, short *path,
                                     void **data);
// The first file (in table order) of that name: 0, or -1 when none has it.
RUV_API long jmenu_enumerate_getfilebyname(struct _hashtab *table, symbol *name, long *type, symbol **outname,
                                           short *path, void **data);

// Watches the folder for the command: each change enumerates the command again into
// every menu it fills.
RUV_API void jcommand_watchpath(t_jcommand *command, short path, long flags);
// 1 when one of the command's watchers watches that folder, else 0.
RUV_API long jcommand_iswatchingpath(t_jcommand *command, short path);

// A one-off menu of the names beside the owner's window: "-" is a separator, a name
// beginning with "(" a disabled item. The position of the chosen name, or -1 when the
// menu is dismissed or the owner has no window.
RUV_API long jmenu_proxy_popup(long count, symbol **names, object *owner, long x, long y);

RUV_END_C
