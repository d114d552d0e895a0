// The camera "tzl_gl_camera": the viewpoint of a render context. Its place and turn
// live in its animation node like any drawable's; it draws nothing, but each enabled
// camera gives its scene graph one pass inside its viewport with its projection and
// view, optionally erasing first and capturing into textures through its render-target
// interface. It also answers the queries that need a viewpoint: the pixel viewport,
// world and screen conversions, pick rays and frustum corners.
#pragma once

#include <stdint.h>

#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_GL_CAMERA_API __attribute__((visibility("default")))

// The flag word of the camera's 3D-object set-up.
#define TZL_GL_CAMERA_OB3D_FLAGS 0xD47BEL

// Read in place by the scene graph, the lights and the shaders: keep the field order.
typedef struct _tzl_gl_camera {
    object ob;
    t_ob3d *ob3d;
    long tripod;
    long locklook;
    float lookat[3];
    long erase_on;  // 1 once an erase colour was given; erasing does nothing while 0
    long ortho;     // 0 perspective, 1 orthographic from the lens angle, 2 without it
    float lens_angle;
    float near_clip;
    float far_clip;
    float aspect;        // of the last projection
    float ortho_win[2];  // an explicit orthographic window; 0 0 for none
    float frustum[6];    // left right bottom top near far
    symbol *projection_mode;
    long colormask[4];
    long viewport_pix[4];  // x y (lower-left corner) width height
    float viewport[4];     // as set, in the unit of vp_mode
    symbol *vp_mode;
    long convert_pending;  // viewport still in the other unit
    long rootcam;
    float proj_matrix[16];
    float view_matrix[16];
    float last_position[3];
    float last_quat[4];
    long proj_dirty;
    long view_dirty;
    float corners[8][3];  // eye coordinates: near plane rt lt lb rb, then far plane likewise
    float ui_ray[6];
    long adapt_pending;
    float scalefactor;
    long doubled;  // the pixel viewport is computed at twice the target size
    void *iface;   // the render-target interface; owned
} t_tzl_gl_camera;

TZL_GL_CAMERA_API long tzl_gl_camera_init(void);
TZL_GL_CAMERA_API t_tzl_gl_camera *tzl_gl_camera_new(symbol *dest_name);
TZL_GL_CAMERA_API void tzl_gl_camera_free(t_tzl_gl_camera *x);

TZL_GL_CAMERA_API long tzl_gl_camera_calc_viewport(t_tzl_gl_camera *x);
// 1 when the projection was recomputed, else 0.
TZL_GL_CAMERA_API long tzl_gl_camera_recalc_proj(t_tzl_gl_camera *x);
TZL_GL_CAMERA_API long tzl_gl_camera_recalc_corners(t_tzl_gl_camera *x);
// 1 when the view was recomputed, else 0.
TZL_GL_CAMERA_API long tzl_gl_camera_recalc_view(t_tzl_gl_camera *x);
// The viewport, then the projection, then the view.
TZL_GL_CAMERA_API long camera_update_matrices(t_tzl_gl_camera *x);
// The pixel rectangle of a fractional one (x y w h) in a size: width and height at
// least 1.
TZL_GL_CAMERA_API void relative_viewport(const float *fraction, long width, long height, long *pixels);
TZL_GL_CAMERA_API void tzl_gl_camera_save_frustum(t_tzl_gl_camera *x, float left, float right, float bottom,
                                                  float top, float near, float far);
TZL_GL_CAMERA_API long tzl_gl_camera_world_to_screen(t_tzl_gl_camera *x, const float *world, float *screen);
TZL_GL_CAMERA_API long tzl_gl_camera_screen_to_world(t_tzl_gl_camera *x, const float *screen, float *world);
TZL_GL_CAMERA_API long tzl_gl_camera_calcpickray(t_tzl_gl_camera *x, long px, long py, float *ray);
TZL_GL_CAMERA_API long tzl_gl_camera_within_viewport(t_tzl_gl_camera *x, long px, long py);
TZL_GL_CAMERA_API long tzl_gl_camera_set_ui_ray(t_tzl_gl_camera *x, void *scenegraph, long ac, atom *av);
TZL_GL_CAMERA_API long tzl_gl_camera_try_adapt(t_tzl_gl_camera *x);
TZL_GL_CAMERA_API long tzl_gl_camera_do_erase(t_tzl_gl_camera *x);

#ifdef __cplusplus
}
#endif
