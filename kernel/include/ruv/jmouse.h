// The mouse pointer (its position, moving it, its shape over a box or a view), the
// displays (count, whole and work areas, scale factors) and the modifier keys held
// now, in the kernel's modifier bits. Main thread.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics.h"

RUV_BEGIN_C

// Kernel modifier bits.
enum {
    eCommandKey = 1,
    eShiftKey = 2,
    eControlKey = 4,
    eAltKey = 8,
    eLeftButton = 16,
    eRightButton = 32,
    eMiddleButton = 64,
    ePopupMenu = 128,
    eCapsLock = 256,
    eAutoRepeat = 512
};

// Cursor kinds of jmouse_setcursor; any other kind is the normal arrow.
typedef enum _jmouse_cursortype {
    JMOUSE_CURSOR_NONE = 0,
    JMOUSE_CURSOR_ARROW = 1,
    JMOUSE_CURSOR_WAIT = 2,
    JMOUSE_CURSOR_IBEAM = 3,
    JMOUSE_CURSOR_CROSSHAIR = 4,
    JMOUSE_CURSOR_COPYING = 5,
    JMOUSE_CURSOR_POINTINGHAND = 6,
    JMOUSE_CURSOR_DRAGGINGHAND = 7,
    JMOUSE_CURSOR_RESIZE_LEFTRIGHT = 8,
    JMOUSE_CURSOR_RESIZE_UPDOWN = 9,
    JMOUSE_CURSOR_RESIZE_FOURWAY = 10,
    JMOUSE_CURSOR_RESIZE_TOPEDGE = 11,
    JMOUSE_CURSOR_RESIZE_BOTTOMEDGE = 12,
    JMOUSE_CURSOR_RESIZE_LEFTEDGE = 13,
    JMOUSE_CURSOR_RESIZE_RIGHTEDGE = 14,
    JMOUSE_CURSOR_RESIZE_TOPLEFTCORNER = 15,
    JMOUSE_CURSOR_RESIZE_TOPRIGHTCORNER = 16,
    JMOUSE_CURSOR_RESIZE_BOTTOMLEFTCORNER = 17,
    JMOUSE_CURSOR_RESIZE_BOTTOMRIGHTCORNER = 18
} t_jmouse_cursortype;

// Either output may be null.
RUV_API void jmouse_getposition_global(long *x, long *y);
// Points are truncated to whole screen pixels.
RUV_API void jmouse_setposition_global(double x, double y);
// A canvas point of the view; nothing for a null view.
RUV_API void jmouse_setposition_view(object *patcherview, double cx, double cy);
// A point relative to the box's rectangle in the view.
RUV_API void jmouse_setposition_box(object *patcherview, object *box, double bx, double by);
RUV_API void jmouse_setcursor(object *patcherview, object *box, long type);
RUV_API void jmouse_setcursor_surface(object *patcherview, object *box, t_jsurface *surface, long xHotSpot,
                                      long yHotSpot);

RUV_API long jmonitor_getnumdisplays(void);
// Zeros for an index out of range.
RUV_API void jmonitor_getdisplayrect(long workarea, long displayindex, rect *rect);
RUV_API void jmonitor_getdisplayrect_foralldisplays(long workarea, rect *rect);
RUV_API void jmonitor_getdisplayrect_forpoint(long workarea, rect *rect, double x, double y);
// 1.0 for an index out of range.
RUV_API double jmonitor_getdisplayscalefactor(long displayindex);
RUV_API double jmonitor_getdisplayscalefactor_forpoint(double x, double y);

// The modifiers held now, as the X server has them (also while no window of ours has
// the focus); no auto-repeat bit.
RUV_API long jkeyboard_getcurrentmodifiers(void);

RUV_END_C
