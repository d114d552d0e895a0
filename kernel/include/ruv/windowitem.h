// Items of the Window menu: one wraps a window so that the menu can sort the windows by
// title and label its entries, and the walk over every window of the application.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

typedef struct _windowitem {
    object ob;
    object *window;  // a "jwind"
    void *datum;     // the caller's own
} t_windowitem;

RUV_API void windowitem_initclass(void);
// A new item for the window; registers the class first when needed.
RUV_API t_windowitem *windowitem_new(object *window, void *datum);
// Calls fn (window's patcher view, arg, window) for every window; stops at the first
// non-zero answer.
RUV_API void windowlist_traverse(long (*fn)(void *, void *, void *), void *arg);
// Writes the item's title (at most 511 bytes and a NUL) into a 512-byte buffer;
// "<untitled>" for a window without a title.
RUV_API void windowitem_makemenutitle(void *item, char *buf);
// Non-zero when a's title sorts before b's or equals it (byte order, case-sensitive).
RUV_API long windowitem_comparetitles(void *a, void *b);
RUV_API void windowlist_hidesubwindows(void);

RUV_END_C
