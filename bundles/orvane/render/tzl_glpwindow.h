// The GL side of the render-window box inside a patcher, "tzl_pwindow": it owns a
// context view attached to it as a patcher-box target, keeps the box's frame, the
// visible area it is clipped to and the window area its native surface sits in, places
// the surface over the visible part of the box only, and shifts the viewport so that
// the whole box keeps its coordinate system. What it does not answer itself its view
// answers.
#pragma once

#include <stdint.h>

#include "bundles/orvane/view/tzl_glview.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _tzl_pwindow {
    object ob;
    void *box;                  // the hosting box (a kernel object), not owned
    tzl_gl_context_view *view;  // owned
    int64_t frame[4];           // x, y, width, height of the box's GL area (top-left origin)
    int64_t clip[4];            // the visible area the frame is clipped to
    int64_t window[4];          // the window area the native surface is placed in
    int64_t vpoffset[2];
    int64_t patch_rect[4];  // the surface rectangle last applied (bottom-left origin)
    int64_t glvisible;
    int64_t hasgl;  // read through its getter only
} tzl_pwindow;

// Where the surface goes for a frame, a clip and a window: the native rectangle
// (x, y from the window's bottom left; width and height 0 when nothing is visible) and
// the viewport offset. Hidden (glvisible 0), the rectangle is -1 -1 1 1.
void tzl_pwindow_surface_rect(const int64_t *frame, const int64_t *clip, const int64_t *window, int64_t glvisible,
                              int64_t *rect, int64_t *vpoffset);

long tzl_pwindow_init(void);
tzl_pwindow *tzl_pwindow_new(void *box);
void tzl_pwindow_free(tzl_pwindow *x);
long tzl_pwindow_set_glframes(tzl_pwindow *x, const int64_t *frame, const int64_t *clip, const int64_t *window);
long tzl_pwindow_view_reshape(tzl_pwindow *x);
long tzl_pwindow_dorecreate(tzl_pwindow *x);
long tzl_pwindow_getvisible(tzl_pwindow *x);

#ifdef __cplusplus
}
#endif
