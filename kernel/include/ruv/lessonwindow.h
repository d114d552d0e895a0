// The lesson window, which plays a lesson step by step in the side drawer of its work
// patcher's view, and the floating step panel it shows beside that view while a movie
// lesson plays. Defined by the projects layer.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _lesson;

// Registers "lessonwindow" (with the "scrubber" box) and "lessondesc" (with the
// "lessondescui" box); once at start-up (idempotent).
RUV_API void lessonwindow_initclass(void);
// The window for the lesson, in the drawer of the work view (a window of its own
// without one). It lives until the work patcher is freed.
RUV_API object *lessonwindow_new(struct _lesson *lesson, object *workview);
// What the step panel's buttons ask, each run later on the low-priority queue: close
// the work patcher without saving, save it under a new name, play the lesson again.
RUV_API void lessonwindow_closeworkpatcher(object *window);
RUV_API void lessonwindow_saveworkpatcher(object *window);
RUV_API void lessonwindow_replaylessonvideo(object *window);

// A step panel beside the owner view: `step` is a step number, -1 for the introduction
// or 1000 for the completion panel; `offset` is its horizontal offset from the owner
// view's left edge.
RUV_API object *lessondesc_new(object *ownerview, object *window, long step, const char *text, long offset);
RUV_API void lessondesc_initclass(void);
// Where the next panel opens: the distance from the owner view's right edge to the
// panel's right edge and from the owner view's top to the panel's top.
RUV_API void lessondesc_getorigin(double *right, double *top);

RUV_END_C
