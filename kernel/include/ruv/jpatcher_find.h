// Looking through a patcher and its subpatchers: the boxes whose class name, text or
// scripting name hold a text, and the window that lists the externals and
// abstractions a patcher uses with where each came from.
#pragma once

#include "ruv/core.h"
#include "ruv/patcher.h"

RUV_BEGIN_C

// What find compares the text against, and how.
enum {
    JPATCHER_FIND_CLASSNAME = 0x1,
    JPATCHER_FIND_TEXT = 0x2,
    JPATCHER_FIND_VARNAME = 0x4,
    JPATCHER_FIND_CASESENSITIVE = 0x10000,
    JPATCHER_FIND_WHOLE = 0x20000
};
// Longest search text and candidate compared, in bytes; longer ones are cut.
#define JPATCHER_FIND_MAXTEXT 2047

// The matching boxes of the patcher itself (their ids, in walk order) and, for matches
// deeper down, pairs of each subpatcher's id and its number of matches. The arrays are
// the caller's (sysmem_freeptr); null when empty. -1 when an argument is null, else 0.
RUV_API long jpatcher_find(jpatcher *x, const char *text, long flags, long *count, atom **found,
                           long *subcount, atom **sub);
// Opens a text window listing the externals and abstraction files the patcher uses.
RUV_API void jpatcher_listfiles(jpatcher *x);

RUV_END_C
