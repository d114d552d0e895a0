// The manipulation handle "tzl_gl_handle": turns and moves things in a rendered scene
// with the mouse and sends "position x y z" and "rotate angle x y z" in the frame of a
// reference node; in auto mode it takes hold of the drawable under the mouse.
#pragma once

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_GL_HANDLE_API __attribute__((visibility("default")))

// Registers the class (once; later calls answer 0).
TZL_GL_HANDLE_API long tzl_gl_handle_init(void);
// A new handle drawing into the named destination; null on failure.
TZL_GL_HANDLE_API void *tzl_gl_handle_new(symbol *dest_name);

// The steps of a gesture, on the handle's state of the current mouse event.
// The arcball step between the last two sphere points: its sine value.
TZL_GL_HANDLE_API float tzl_gl_handle_do_rotate(void *handle);
// The move in the screen plane by the mouse movement; the depth move along the view.
TZL_GL_HANDLE_API long tzl_gl_handle_move_xy(void *handle);
TZL_GL_HANDLE_API long tzl_gl_handle_move_z(void *handle);
// Takes hold of the drawable under the mouse: its radius, 0 when nothing was taken.
TZL_GL_HANDLE_API float tzl_gl_handle_do_ui_auto(void *handle);
// Sends what changed in the reference node's frame and drives the target's node (none:
// no drawable is driven).
TZL_GL_HANDLE_API long tzl_gl_handle_updateclients(void *handle, void *target);
// The drawables of the handle's scene graph calculate their bounds.
TZL_GL_HANDLE_API long tzl_gl_handle_updatescenegraph(void *handle);
// The camera at a pixel of a scene graph that has an active camera, else none.
TZL_GL_HANDLE_API void *get_camera_with_coords(void *scenegraph, long x, long y);
// The orientation of angles in degrees about x, y and z taken in an order ("xyz"...;
// null for the default).
TZL_GL_HANDLE_API void tzl_quat_interface_from_rotatexyz(float *q, const float *degrees, symbol *order);
// The handle's circles and arrows in the current colour, or coloured by axis.
TZL_GL_HANDLE_API void handle_draw_rotate(long rgb_axes);
TZL_GL_HANDLE_API void handle_draw_translate(long rgb_axes);

#ifdef __cplusplus
}
#endif
