// A connection of our own to the X server, for what the toolkit does not tell or do:
// the pointer and key state of the whole server, moving the pointer, properties of
// the root window, the input focus, and the shape of windows. The X libraries are
// opened on first use and only when there is a display, so that a run without one
// never loads them.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "ruv/core.h"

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
    int (*sync)(Display *, Bool) = nullptr;
    int (*defaultScreen)(Display *) = nullptr;
    Window (*getSelectionOwner)(Display *, Atom) = nullptr;
    int (*getInputFocus)(Display *, Window *, int *) = nullptr;
    int (*setInputFocus)(Display *, Window, int, Time) = nullptr;
    Status (*getWindowAttributes)(Display *, Window, XWindowAttributes *) = nullptr;
    XImage *(*getImage)(Display *, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
    Window (*createSimpleWindow)(Display *, Window, int, int, unsigned, unsigned, unsigned, unsigned long,
                                 unsigned long) = nullptr;
    int (*destroyWindow)(Display *, Window) = nullptr;
    int (*mapWindow)(Display *, Window) = nullptr;
    int (*unmapWindow)(Display *, Window) = nullptr;
    // Windows kept over other windows: their transient-for hint, where they lie on the
    // screen, raising them, and the structure events of the windows they follow.
    Status (*setTransientForHint)(Display *, Window, Window) = nullptr;
    Status (*getTransientForHint)(Display *, Window, Window *) = nullptr;
    int (*deleteProperty)(Display *, Window, Atom) = nullptr;
    Bool (*translateCoordinates)(Display *, Window, Window, int, int, int *, int *, Window *) = nullptr;
    int (*raiseWindow)(Display *, Window) = nullptr;
    int (*selectInput)(Display *, Window, long) = nullptr;
    int (*pending)(Display *) = nullptr;
    int (*nextEvent)(Display *, XEvent *) = nullptr;
    int (*connectionNumber)(Display *) = nullptr;
    // The shape extension (libXext): null where the library or the server lacks it.
    void (*shapeCombineRectangles)(Display *, Window, int, int, int, XRectangle *, int, int, int) = nullptr;
    void (*shapeCombineMask)(Display *, Window, int, int, int, Pixmap, int) = nullptr;
    XRectangle *(*shapeGetRectangles)(Display *, Window, int, int *, int *) = nullptr;
};

// The connection, or null without a display (or when the library or a call of it
// is missing).
RuvX11 *ruv_x11();

// Returns once the server has handled every request the toolkit's own connection has
// queued; nothing without a display. Exported by its C name for the programs that
// time windows.
RUV_BEGIN_C
RUV_API void ruv_x11_toolkit_sync(void);
RUV_END_C
