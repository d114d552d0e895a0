// The clipboard class of the editor: what the system clipboard holds (plain text,
// legacy patcher text, patcher JSON plain or compressed, attribute values, an image),
// patcher content to and from dictionaries and binbufs, and the count of boxes on it.
// A "clipboard" object ("nobox") is made for one operation, asked, and freed.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Bits of the "datatypes" answer.
enum {
    CLIPBOARD_TEXT = 1,
    CLIPBOARD_LEGACY = 2,
    CLIPBOARD_PATCHER = 4,
    CLIPBOARD_IMAGE = 8,
    CLIPBOARD_ATTRIBUTES = 16
};

// Clipboard text longer than this is refused with a console line.
#define CLIPBOARD_MAXTEXT ((long)64 << 20)

RUV_API void clipboard_initclass(void);
// A new clipboard object (free it with object_free), or null.
RUV_API object *clipboard_new(void);
// The "datatypes" answer of a temporary clipboard object.
RUV_API long jclipboard_datatypes(void);

RUV_END_C
