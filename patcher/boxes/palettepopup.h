// The palette popup box "palettepopup": a double click opens a small locked patcher
// window of class icons in up to six categories, with the pointed class's name,
// shortcut and digest under them; releasing on an icon asks the owner view to insert
// that class. Beside it, "webtest", an empty box class. Main thread only.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers "palettepopup" and "webtest" among the "box" classes once.
RUV_API void palettepopup_initclass(void);

RUV_END_C

// The sizes of a palette window for n icons in the shown category, the number of
// categories and the largest icon count of any category.
struct PalettePopupLayout {
    long rows, columns;
    double width, height;
};
RUV_API PalettePopupLayout palettepopup_layoutfor(long icons, long categories, long largest);

// Nothing in the system hands a popup its palette, owner view or menu command; these
// do, for a popup made elsewhere (the popup keeps a copy of the dictionary; null
// clears each).
RUV_API void palettepopup_setpalette(object *popup, struct _dictionary *palette);
RUV_API void palettepopup_setowner(object *popup, object *view, symbol *command);
// The palette's patcher while it exists, and the box of a part of it: "title",
// "description", "separator", "underline", "label" and "screen" (with the category
// index) and "icon" (with the icon's index in its category's list); null for none.
RUV_API object *palettepopup_getpatcher(object *popup);
RUV_API object *palettepopup_getbox(object *popup, const char *part, long index, long category);
RUV_API long palettepopup_getcurrentcategory(object *popup);
RUV_API void palettepopup_switchtocategory(object *popup, long index);
