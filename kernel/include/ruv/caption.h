// The caption object: the small one-line label toolbar buttons show on hover, for
// objects that are not toolbar items. Main thread only.
//
//   object_method(c, gensym("show"), owner, &anchor, text, textColour, background,
//                 (void *)side, (void *)border);
//   object_method(c, gensym("hide"));
//
// The anchor is a rectangle of the screen; side 0 puts the caption above it, 1 below,
// 2 to its right, 3 to its left; it stays inside the owner's "windowrect". Null
// colours take the toolbar's theme colours; a non-zero border draws white side lines.
// A second "show" replaces the first caption at once.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

RUV_API void caption_initclass(void);
// A new caption object (class "caption" among the "nobox" classes); free it with
// object_free.
RUV_API object *caption_new(void);

RUV_END_C
