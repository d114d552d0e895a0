// What the colour chooser popup and its palettes share inside the graphics layer, and
// the popup's menus as the tests drive them: each menu is built into a popup menu and
// a choice is handed back by its item id.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jpopupmenu.h"

// The grid of a user palette and the atoms of one cell's colour information: base
// colour, resulting colour, transform, index, amount.
constexpr long kColorPopupCells = 30;
constexpr long kColorPopupInfoAtoms = 11;

// The palette every popup shows, and its name.
RUV_API dictionary *colorpopup_currentpalette(void);
RUV_API symbol *colorpopup_currentpalettename(void);
// Cell `index` of a user palette, or null (no "usercolors", outside, not a dictionary).
RUV_API dictionary *colorpopup_usercell(dictionary *palette, long index);

// ---- the popup's menus ----

enum class ColorPopupMenu { Mode, Variation, Hex, Palette };

// Fills the menu as the popup shows it; false when that menu has no items to show.
RUV_API bool colorpopup_buildmenu(object *popup, ColorPopupMenu which, t_jpopupmenu *menu);
// Acts on a choice of that menu (0: none).
RUV_API void colorpopup_choose(object *popup, ColorPopupMenu which, long id);
// Takes a colour from clipboard text: three or four numbers, or one hexadecimal number.
RUV_API bool colorpopup_parsecolor(const char *text, jrgba *out);
// What the popup knows of itself, for its tests.
struct ColorPopupState {
    jrgba color, color1, color2;
    long filltype, target, flags;
    object *patcher, *view;
};
RUV_API bool colorpopup_getstate(object *popup, ColorPopupState *state);
// The popup's box of a role ("hue", "sb", "variationlabel", "variationarea",
// "variations", "opacitylabel", "opacity", "opacityvalue", "chooser", "nextlabel",
// "prevlabel", "nextarea", "prevarea", "palettelabel", "palettearea", "hexlabel",
// "hexarea", "modelabel", "modearea", "color1", "color2", "settings", "filldemo",
// "anglelabel", "blendlabel", "legend", "caption", "attrcaption"), or null.
RUV_API object *colorpopup_getbox(object *popup, const char *role);
