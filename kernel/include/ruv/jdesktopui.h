// Desktop overlays: borderless, transparent, temporary windows anywhere on the screen,
// owned by an object that paints them through the drawing API, decides where they
// are hit, hears their mouse events as messages ("paint", "hittest", "mousemove",
// "mouseenter", "mouseleave", "mousedown", "mousedrag", "mouseup",
// "mousedoubleclick", "mousewheel") and can fade them in and out. Main thread.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics.h"

RUV_BEGIN_C

typedef struct _jdesktopui t_jdesktopui;

// Creation flags: kept; none changes the behaviour.
typedef long t_jdesktopui_flags;

// Hidden until shown; null without a display. The rectangle is in screen coordinates.
RUV_API t_jdesktopui *jdesktopui_new(object *owner, t_jdesktopui_flags flags, const rect *r);
RUV_API void jdesktopui_destroy(t_jdesktopui *x);
// Fades when the fade time of that direction is above 0.
RUV_API void jdesktopui_setvisible(t_jdesktopui *x, long way);
RUV_API void jdesktopui_setalwaysontop(t_jdesktopui *x, long way);
RUV_API void jdesktopui_setrect(t_jdesktopui *x, const rect *r);
RUV_API void jdesktopui_getrect(t_jdesktopui *x, rect *r);
RUV_API void jdesktopui_setposition(t_jdesktopui *x, double left, double top);
// Milliseconds.
RUV_API void jdesktopui_setfadetimes(t_jdesktopui *x, long fade_in_ms, long fade_out_ms);
// The context while the overlay paints, else null.
RUV_API t_jgraphics *jdesktopui_get_jgraphics(t_jdesktopui *x);
RUV_API void jdesktopui_redraw(t_jdesktopui *x);
// In overlay coordinates.
RUV_API void jdesktopui_redrawrect(t_jdesktopui *x, const rect *r);

RUV_END_C
