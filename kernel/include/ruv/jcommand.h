// Commands: the named messages behind menu items and toolbar buttons, with their
// receivers, labels, shortcuts, check states and enablers; registered by name and by
// id, run for a window, and the interface definition file they are read from.
// Main thread.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Flag bits of a command.
enum {
    JCOMMAND_FLAG_TOGGLE = 1,                 // choosing it flips its check state
    JCOMMAND_FLAG_NOOPTIONSDIRTY = 2,         // with the toggle: no "optionsdirty"
    JCOMMAND_FLAG_ENUM_SUBMENU = 8,           // enumerates into a submenu of its own
    JCOMMAND_FLAG_CHECKED = 16,               // checked at creation
    JCOMMAND_FLAG_TOOLBAR_STATE = 0x40,       // its toolbar button shows on and off
    JCOMMAND_FLAG_TOOLBAR_GLOW = 0x80,        // its toolbar button glows
    JCOMMAND_FLAG_TOOLBAR_TRIANGLE = 0x100,   // its toolbar button shows a menu triangle
    JCOMMAND_FLAG_SECTION_HEADER = 0x200,     // its item is a section header
    JCOMMAND_FLAG_TOOLBAR_DRAG = 0x400,       // its toolbar button may be dragged out
    JCOMMAND_FLAG_SELF_FILLING = 0x800,       // its enumerator adds its items to the popup itself
    JCOMMAND_FLAG_TOOLBAR_PAINTOVER = 0x4000  // the view paints over its toolbar icon
};

// Shortcut kinds and modifiers.
enum { JSHORTCUT_NONE = 0, JSHORTCUT_CHARACTER = 1, JSHORTCUT_FUNCTION = 2 };
enum { JSHORTCUT_SHIFT = 1, JSHORTCUT_OPTION = 2, JSHORTCUT_CONTROL = 4 };

typedef struct _jshortcut {
    int64_t key;  // character, key code, or 16 for a function key
    short kind;   // JSHORTCUT_*
    short fkey;   // function-key number
    short modifiers;
    short glyph;  // display glyph: 0, or 23 for the delete key
} t_jshortcut;

typedef struct _jcommand t_jcommand;

// The first command id handed out is 4353; ids are never reused.
enum { JCOMMAND_FIRST_ID = 4353 };

// ---- making and finding commands ----
// Null symbols are the empty symbol (target: "ruv"). attributes: count dictionaries
// {"name", "type"} of selection attributes.
RUV_API t_jcommand *jcommand_new(symbol *message, symbol *label, symbol *target, symbol *enumtarget,
                                 symbol *enummsg, symbol *invmsg, symbol *invlabel, symbol *shortcut,
                                 long flags, char navkey, symbol *icon, symbol *downicon, symbol *caption,
                                 symbol *downcaption, symbol *cluename, symbol *color, long attrcount,
                                 atom *attributes);
// A command entry of the interface file; null (nothing made) without "message".
RUV_API t_jcommand *jcommand_fromdictionary(struct _dictionary *entry);
// Frees a command that jcommand_new made: its items leave every menu that shows them
// and its name and ids are forgotten. Nothing for a command already freed, also by
// the shutdown.
RUV_API void jcommand_free(t_jcommand *c);
RUV_API void jcommand_setshortcut(t_jcommand *c, symbol *text);
RUV_API t_jcommand *jcommand_lookup(symbol *name);
RUV_API t_jcommand *jcommand_fromid(long id);
// 0, or -1 when the command is missing or the id is taken.
RUV_API long jmenu_command_setid(symbol *name, long id);
// A new command id (never reused).
RUV_API long jcommand_nextid(void);
RUV_API void jmenu_parseshortcut(const char *text, t_jshortcut *out);

// ---- the record's fields ----
RUV_API symbol *jcommand_getmessage(t_jcommand *c);
RUV_API symbol *jcommand_getlabel(t_jcommand *c);
RUV_API symbol *jcommand_gettarget(t_jcommand *c);
RUV_API symbol *jcommand_getinvlabel(t_jcommand *c);
RUV_API symbol *jcommand_getenummsg(t_jcommand *c);
RUV_API symbol *jcommand_getcolor(t_jcommand *c);
// Toolbar icon names and captions (null when the entry names none).
RUV_API symbol *jcommand_geticon(t_jcommand *c);
RUV_API symbol *jcommand_getdownicon(t_jcommand *c);
RUV_API symbol *jcommand_getcaption(t_jcommand *c);
RUV_API symbol *jcommand_getdowncaption(t_jcommand *c);
RUV_API int64_t jcommand_getflags(t_jcommand *c);
RUV_API long jcommand_getid(t_jcommand *c);
RUV_API void jcommand_getshortcut(t_jcommand *c, t_jshortcut *out);
RUV_API int64_t jcommand_getcheckstate(t_jcommand *c);
// The receiver that fills the command's menus (null when none is named) and the
// navigation key of its submenu.
RUV_API symbol *jcommand_getenumtarget(t_jcommand *c);
RUV_API char jcommand_getnavkey(t_jcommand *c);
// Explains the command in the clue window while it is open: its entry in the clue
// table "commands" (under its clue name, else its message); without a text there,
// the fallback text, else its translated label. Clears the clue window otherwise.
RUV_API void jcommand_showclue(t_jcommand *c, const char *fallback);

// ---- state (0, or -1 when the name is not registered) ----
RUV_API long jmenu_command_setstate(symbol *name, long state);
RUV_API long jmenu_command_getstate(symbol *name, long *state);
RUV_API long jmenu_command_enable(symbol *name, long enabled);
RUV_API long jcommand_enable(t_jcommand *c, long enabled);
RUV_API long jmenu_command_enableall_fortarget(symbol *target, long enabled);
RUV_API long jmenu_command_settext(symbol *name, const char *text);
RUV_API long jmenu_command_invert(symbol *name, long inverted);
// -1 without a receiver or its "updatecommand"; else the receiver's answer (0 or 1).
RUV_API long jcommand_getenable(t_jcommand *c, object *owner);
RUV_API void jmenu_inhibitupdates(long flag);
RUV_API long jmenu_updatesinhibited(void);

// ---- running ----
// -1 when no command has the id or it has no receiver.
RUV_API long jmenu_process(long id, object *window);
// item: the menu item it was chosen from, or null.
RUV_API long jmenuitem_process(t_jcommand *c, object *item, long id, object *window);
RUV_API object *jmenu_gettargetwind(void);
RUV_API void jmenu_cleartargetwind(object *window);

// ---- the interface definition file ----
RUV_API void jmenu_init(void);
// 0, -1 when the file cannot be found, the reader's error, or 0 without reading a
// file that is not text or JSON.
RUV_API long jmenu_interface_fromfile(const char *name, short path);
RUV_API long jmenu_interface_fromjsonfile(const char *name, short path);
RUV_API long jmenu_interface_fromdictionary(struct _dictionary *d);
RUV_API struct _dictionary *jmenu_interface_getdictionary(void);
// The platform lookups of interface entries: K, else K+"_mac"; lists: K+"_runtime",
// K+"_runtime_mac", K, K+"_mac".
RUV_API symbol *jmenu_platform_getsym(struct _dictionary *d, const char *key);
RUV_API atom_long jmenu_platform_getlong(struct _dictionary *d, const char *key);
RUV_API object *jmenu_platform_getatomarray(struct _dictionary *d, const char *key);
// Frees every command and the interface dictionary (shutdown).
RUV_API void jmenu_shutdown(void);

// The application object's "setoption" and "shortcut".
RUV_API void menu_setoption(symbol *option, long value);
RUV_API void shortcut_addentry(const atom *key, long argc, const atom *argv);
RUV_API long shortcut_count(void);

RUV_END_C
