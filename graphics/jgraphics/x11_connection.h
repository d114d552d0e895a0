// A connection of our own to the X server, for what the toolkit does not tell: the
// pointer and key state of the whole server, moving the pointer, and properties of
// the root window. The X library is opened on first use and only when there is a
// display, so that a run without one never loads it.
#pragma once

#include <X11/Xlib.h>

struct RuvX11 {
    Display *display = nullptr;
    Display *(*openDisplay)(const char *) = nullptr;
    Window (*defaultRootWindow)(Display *) = nullptr;
    Bool (*queryPointer)(Display *, Window, Window *, Window *, int *, int *, int *, int *,
                         unsigned *) = nullptr;
    int (*warpPointer)(Display *, Window, Window, int, int, unsigned, unsigned, int, int) = nullptr;
    int (*flush)(Display *) = nullptr;
    Atom (*internAtom)(Display *, const char *, Bool) = nullptr;
    int (*getWindowProperty)(Display *, Window, Atom, long, long, Bool, Atom, Atom *, int *, unsigned long *,
                             unsigned long *, unsigned char **) = nullptr;
    int (*free)(void *) = nullptr;
    int (*queryKeymap)(Display *, char[32]) = nullptr;
    KeyCode (*keysymToKeycode)(Display *, KeySym) = nullptr;
};

// The connection, or null without a display (or when the library or a call of it
// is missing).
RuvX11 *ruv_x11();
