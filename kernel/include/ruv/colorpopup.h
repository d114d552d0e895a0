// The colour chooser popup and its palettes. The popup ("colorpopup", a "nobox" class)
// is a small locked patcher of swatch boxes shown under the object that opened it (a
// colour well or an object offering the same attributes and methods); one exists at a
// time. The palettes are one process-wide list of dictionaries: the user palettes of
// the simple preferences, the palettes of every "palettes" folder and three built-in
// ones. Main thread only.
//
//   atom a[3]: the owner, the vertical offset (long), the flags (long)
//   object *p = (object *)object_new_typed(gensym("nobox"), gensym("colorpopup"), 3, a);
//   object_method(p, gensym("show"), view, ownerview, &screenrect);
//
// Flags: 1 a caption row at the top, 8 gradient editing (2 and 4 are accepted).
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

RUV_BEGIN_C

// The popup's creation flags.
enum { COLORPOPUP_HEADER = 1, COLORPOPUP_GRADIENT = 8 };

// Registers "colorpopup" and "clickscreen" and builds the palette list.
RUV_API void colorpopup_initclass(void);

// ---- palettes ----

// Builds the palette list anew: the user palettes, those of every "palettes" folder,
// "Vell Colors 1", "Vell Colors 2" and "Style Colors".
RUV_API void colorpopup_initpalettes(void);
// How many palettes there are, and the dictionary at an index (null outside).
RUV_API long colorpopup_palettecount(void);
RUV_API dictionary *colorpopup_getpalette(long index);
// A palette's name: its "label", else its "filename", else the empty symbol.
RUV_API symbol *colorpopup_palettename(long index);
// A new array of every palette's name (the caller frees it with sysmem_freeptr); the
// count. Null and 0 when there are none.
RUV_API long colorpopup_getpalettenames(long *count, symbol ***names);
// The palette every popup shows, by index; one outside the list changes nothing.
RUV_API long colorpopup_currentpaletteindex(void);
RUV_API void colorpopup_setcurrentpaletteindex(long index);
RUV_API long colorpopup_currentpaletteisreadonly(void);
// A patcher document read as a read-only palette of its boxes' "bgcolor": 0 when a
// palette was added, else -1.
RUV_API long colorpopup_readpalette(const char *filename, short path);
// A palette file (the JSON of one user palette): 0 when a palette was added, else -1.
RUV_API long colorpopup_readuserpalette(const char *filename, short path);
RUV_API void colorpopup_readpalettesfromfolder(short path);
// Adds "label" and 30 empty "usercolors" cells.
RUV_API void colorpopup_initpalette(dictionary *palette, symbol *name);
// A new store of three empty user palettes under "palettes"; the caller owns it.
RUV_API dictionary *colorpopup_inituserpalettes(void);
// The user palettes' store (the simple preferences keep a copy under "userpalettes").
RUV_API dictionary *colorpopup_userpalettes(void);
RUV_API void colorpopup_adduserpalettes(void);
RUV_API void colorpopup_createdefaultpalettes(void);
// Fills the palette's cells, in order, with the style's colour attributes.
RUV_API void colorpopup_setstylecolors(object *style, dictionary *palette);
// Sets cell `index` of a user palette to the colour (no variation).
RUV_API void colorpopup_store(dictionary *palette, long index, const jrgba *color);
// A file chosen with the open dialog, added to the end of the list.
RUV_API void colorpopup_importpalette(void);
// The current palette written to a file chosen with the save dialog, under its name.
RUV_API void colorpopup_exportpalette(void);
// A copy of the user palettes' store goes to the simple preferences.
RUV_API void colorpopup_saveuserpalettes(void);

// ---- the popup ----

// The popup shown now, or null.
RUV_API object *colorpopup_current(void);
// Its window rectangle for an owner's screen rectangle (the display's edges applied).
RUV_API void colorpopup_windowrect(long flags, long offset, const rect *owner, rect *out);

RUV_END_C
