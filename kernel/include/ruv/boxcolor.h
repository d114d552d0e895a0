// Legacy colours named by small indexes: the 16 box colours (index 0 fixed, 1 to 15
// set by the user and saved as "ruvboxcolors.txt" in the preferences folder) and
// the fixed palette of 48 colours. Main thread.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// A legacy colour: three unsigned 16-bit channels.
typedef struct RGBColor {
    unsigned short red;
    unsigned short green;
    unsigned short blue;
} RGBColor;

// Reads "ruvboxcolors.txt" from the preferences folder when it exists; its messages
// go to the application object's "boxcolor".
RUV_API void boxcolor_init(void);
// Sets entry 1 to 15 (other indexes are ignored); a non-zero save flag then writes
// the file.
RUV_API void boxcolor_setcolor(long index, const RGBColor *color, long save);
RUV_API void boxcolor_saveprefs(void);
// The palette's entry 0 to 47; black for any other index.
RUV_API RGBColor palette_getcolor(long index);
// The box colour 0 to 15 (black for any other index), with a program-error note.
RUV_API RGBColor box_getcolor(long index);
// The first box colour index whose channels all equal the colour's, else -1.
RUV_API long boxcolor_rgb2index(const RGBColor *color);

RUV_END_C
