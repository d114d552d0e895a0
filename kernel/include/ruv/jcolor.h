// Named interface colours: the colours of the application's own interface (toolbars,
// tabs, console, inspector, menus ...) asked for by name at the moment of use, or
// linked to an object's colour attribute so that the attribute follows the colour;
// colour themes that replace the values; and the toolkit colours of a name. Every
// change is announced synchronously to the colour table's clients. Main thread.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

RUV_BEGIN_C

// Bit 0 of the flags: the colour has no second ("off") colour.
enum { JCOLOR_FLAG_NOOFFCOLOR = 1 };

// Flag bit of loading and saving themes: the default style colours too.
enum { JCOLOR_THEME_STYLEDEFAULTS = 2 };

typedef struct _jcolor {
    object ob;
    symbol *id;
    double oncolor[4];   // red, green, blue, alpha
    double offcolor[4];  // the "off" state of two-state interface elements
    int64_t flags;       // JCOLOR_FLAG_*
    symbol *label;       // display name for the colour editor, or null
    symbol *category;    // group for the colour editor, or null
} t_jcolor;

// The table of colours by name; the object colour listeners attach to. Each change is
// announced as object_notify(table, null, colour name).
RUV_API struct _hashtab *jcolor_table(void);

// Defines a colour (a colour defined again under its name takes the new values in
// its existing record, so records looked up earlier stay valid). Null colours are
// opaque black. Label and category may be null.
RUV_API t_jcolor *jcolor_new(symbol *name, const jrgba *on, const jrgba *off, long flags, const char *label,
                             const char *category);
// A colour entry: "id" (required), "oncolor", "offcolor", "flags", "label",
// "category"; the change is announced.
RUV_API void jcolor_fromdictionary(struct _dictionary *entry);
RUV_API t_jcolor *jcolor_lookup(symbol *name);
// 0, or -1 when the name is not registered. The second output is left untouched when
// the colour has no off colour; either output may be null.
RUV_API long jcolor_getcolor(symbol *name, jrgba *on, jrgba *off);
// Replaces the given colours of a registered name (the off colour only when the
// colour has one) and announces the change; an unregistered name does nothing.
RUV_API void jcolor_setcolor(symbol *name, const jrgba *on, const jrgba *off);
// All names, in a new array the caller frees with sysmem_freeptr.
RUV_API void jcolor_getnames(long *count, symbol ***names);
// Links an object's colour attribute to a colour and sets it now (when the colour is
// registered): the result of setting it, 0 when it could not be set yet.
RUV_API ruv_err jcolor_linkcolor(object *x, symbol *colorname, symbol *attrname);
// Integers are divided by 255, floats used as they are; three values get alpha 1,
// fewer than three give opaque black.
RUV_API void jcolor_atoms2color(long argc, const atom *argv, jrgba *out);

// ---- themes ----
// 0, or the reader's error (nothing changed).
RUV_API long jcolor_loadtheme(const char *filename, short path, long flags);
// Null when no colour is registered.
RUV_API struct _dictionary *jcolor_create_current_theme_dictionary(long flags);
// 0, or -1 when there is nothing to write, the folder is the shipped themes folder
// (never overwritten) or the file cannot be written.
RUV_API long jcolor_savetheme(const char *filename, short path, long flags);
// Lists the themes of the "themes" folder of the interfaces folder and of the user's
// themes folder, loads "default.ruvtheme" and defines the "colortheme" preference.
RUV_API void jcolor_initthemes(short interfacespath);
// The theme names joined by single blanks (a new block the caller frees), or null.
RUV_API void jcolor_theme_getenumstring(char **text);
RUV_API void jcolor_theme_initpreferences(void);
// The folder of a theme by name (the user's folder first), 0 when none.
RUV_API short jcolor_theme_path(symbol *name);
// The shipped themes folder and the user's (made on first use), 0 when missing.
RUV_API short jcolor_themes_folder(void);
RUV_API short jcolor_user_themes_folder(void);
RUV_API symbol *jcolor_current_theme(void);

// Registers the "themecolor" box class (once; jcolor_initthemes does it).
RUV_API void themecolor_initclass(void);

// Frees every colour and the theme list (shutdown).
RUV_API void jcolor_shutdown(void);

RUV_END_C
