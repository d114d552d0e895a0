// The font panel object: the one "fontpanel" that follows the active window's font
// targets (the selected boxes of a patcher view, or a client window), shows their
// font in the platform's font panel, sets the user's choices on them (boxes in one
// undo step), and keeps the recent and favourite font lists in the user's settings
// folder. Window classes take part as client windows. Main thread only.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

typedef struct _fontpanel t_fontpanel;

#define FONTPANEL_RECENTFILE "recentfonts.ruvfonts"
#define FONTPANEL_FAVORITEFILE "favoritefonts.ruvfonts"

// The instance, made on first use with no targets and no view.
RUV_API t_fontpanel *fontpanel_getinstance(void);
// A panel over these targets (copied; the objects are not owned) and view.
RUV_API t_fontpanel *fontpanel_new(long count, atom *targets, object *view);
// Replaces the targets; when there are some, the platform panel shows their font.
RUV_API void fontpanel_settarget(long count, atom *targets);
// The view whose targets the panel follows (see the class's notes); with
// checkselection its targets are read at once.
RUV_API void fontpanel_setview(object *view, long checkselection);
RUV_API object *fontpanel_getview(void);
// The current targets (the panel's array; count may be 0).
RUV_API long fontpanel_gettargets(object ***targets);
RUV_API void fontpanel_refresh(void);
RUV_API void fontpanel_addrecent(symbol *name);
RUV_API void fontpanel_addfavorite(symbol *name);
// The recent fonts, or a fresh copy of them without the fonts that are not
// fixed-width (the copy belongs to the panel and replaces the previous one).
RUV_API dictionary *fontpanel_getrecent(long fixedwidthonly);
RUV_API dictionary *fontpanel_getfavorites(void);
// The name when it is a fixed-width font, else the default fixed-width font's name.
RUV_API symbol *fontpanel_enforce_fixedwidth(symbol *name);
// Sets a font attribute on the targets: boxes of an edited patcher in one undoable
// step named "changefont", changing only the boxes whose value differs. 1 when
// anything was set.
RUV_API long fontpanel_setattr(symbol *name, long count, atom *values);

// ---- client windows ----

// Adds the client-window attributes ("fonttarget", "fontname", "fontface",
// "fontsize", "fontcolor", "fontpanel_isclientwindow", "fontpanel_isfixedwidth")
// and the commands "showfontpanel" and "hidefontpanel" to a window class.
RUV_API void fontpanel_clientwindow_initclass(ruvclass *c);
RUV_API void fontpanel_clientwindow_setfontinfo(object *window, symbol *name, long face, double size);
RUV_API void fontpanel_clientwindow_getfontinfo(object *window, symbol **name, double *size, long *face);

// Writes the two font files (nothing when the settings folder cannot be found).
RUV_API void fontpanel_shutdown(void);

RUV_END_C
