// The corner pin "tzl_gl_cornerpin": one image warped by a homography onto four corners
// placed anywhere in the destination, in destination pixels, texels or fractions of the
// destination; the corners are dragged with the mouse by their circular handles, and
// mouse activity is reported to the object's clients.
#pragma once

#include <GL/gl.h>
#include <stdint.h>

#include "bundles/orvane/entry/tzl_glutil.h"
#include "bundles/orvane/geometry/tzl_glchunk.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

// The corners, in the order the record keeps them.
enum : long {
    TZL_CORNERPIN_UPPER_LEFT = 0,
    TZL_CORNERPIN_UPPER_RIGHT = 1,
    TZL_CORNERPIN_LOWER_RIGHT = 2,
    TZL_CORNERPIN_LOWER_LEFT = 3,
};

typedef struct _cornerpin_corner {
    float position[2];          // destination pixels, origin top-left, y down
    float texture_position[2];  // texels
    float relative[2];          // fractions of the destination
    float drag_offset[2];       // position minus the mouse at the grab
    int64_t grabbed;
} cornerpin_corner;

typedef struct _tzl_gl_cornerpin {
    object ob;
    t_ob3d *ob3d;
    int64_t recalc;
    void *texture;
    symbol *texturename;
    symbol *colormode;
    int64_t interp;
    int64_t rect_tex;
    int64_t preserve_aspect;
    int64_t texture_size[2];
    int64_t dest_size[2];
    int64_t drawcorners;  // 0 off, 1 on, 2 on hover, 3 on click
    char displaylist;
    GLuint list;
    symbol *cornermode;
    float upper_left[2];
    float upper_right[2];
    float lower_left[2];
    float lower_right[2];
    int64_t corner_radius;
    cornerpin_corner corners[4];
    int64_t mousereport;
    int64_t enable_mouse;
    int64_t button;
    int64_t previous_button;
    int64_t inside;
    int64_t dragging;
    int64_t released;
    int64_t flip;
    int64_t ui_priority;
    float corner_color[4];
    int64_t hover;
    int64_t show_corners;
    float source[4][2];
    float destination[4][2];
    float homography[16];
    int64_t invert_corners;
    float texture_extent[2];  // the coordinates of the image's far edges: texels of a rectangle, else 1
} t_tzl_gl_cornerpin;

TZL_GEOMETRY_API long tzl_gl_cornerpin_init(void);
TZL_GEOMETRY_API t_tzl_gl_cornerpin *tzl_gl_cornerpin_new(symbol *dest_name);
TZL_GEOMETRY_API void tzl_gl_cornerpin_free(t_tzl_gl_cornerpin *x);
// The corners back at the destination's corners, their attributes rewritten.
TZL_GEOMETRY_API long tzl_gl_cornerpin_reset(t_tzl_gl_cornerpin *x);
TZL_GEOMETRY_API long tzl_gl_cornerpin_draw(t_tzl_gl_cornerpin *x);
// The flip and target of the bound texture and the texture and destination sizes read
// anew; the corners follow a change of either size.
TZL_GEOMETRY_API long tzl_gl_cornerpin_draw_preamble(t_tzl_gl_cornerpin *x);
// One mouse event: the pick ray (six floats) and the event atoms (x, y, button...).
TZL_GEOMETRY_API long tzl_gl_cornerpin_ui(t_tzl_gl_cornerpin *x, float *ray, atom *event);

// The attribute setters of the corners, of their unit and of the mouse priority.
TZL_GEOMETRY_API ruv_err tzl_gl_cornerpin_corner_set(t_tzl_gl_cornerpin *x, void *attr, long ac, atom *av);
TZL_GEOMETRY_API ruv_err tzl_gl_cornerpin_cornermode_set(t_tzl_gl_cornerpin *x, void *attr, long ac,
                                                         atom *av);
TZL_GEOMETRY_API ruv_err tzl_gl_cornerpin_ui_priority_set(t_tzl_gl_cornerpin *x, void *attr, long ac,
                                                          atom *av);

// The corner (record order) at its corner of the destination, not grabbed.
TZL_GEOMETRY_API void cornerpin_init_corner(t_tzl_gl_cornerpin *x, long corner);
// The corner's attribute rewritten in the current unit, and the change announced.
TZL_GEOMETRY_API void cornerpin_update_attr_from_corner(t_tzl_gl_cornerpin *x, long corner);
// The warped quad rebuilt: points, homography, projection, image and handles.
TZL_GEOMETRY_API void cornerpin_rebuild(t_tzl_gl_cornerpin *x, tzl_gl_drawinfo *di);
TZL_GEOMETRY_API void cornerpin_get_points(t_tzl_gl_cornerpin *x);
TZL_GEOMETRY_API void cornerpin_begin(t_tzl_gl_cornerpin *x, const float *position);
TZL_GEOMETRY_API void cornerpin_end(t_tzl_gl_cornerpin *x);
// The image over the whole destination, or letterboxed to its own aspect.
TZL_GEOMETRY_API void cornerpin_draw_quad(const t_tzl_gl_cornerpin *x, tzl_gl_drawinfo *di);
TZL_GEOMETRY_API void cornerpin_draw_preserve_aspect(const t_tzl_gl_cornerpin *x, tzl_gl_drawinfo *di);
// The handles (when shown) at the corners, each a circle of the radius with a cross.
TZL_GEOMETRY_API void cornerpin_draw_corners(t_tzl_gl_cornerpin *x, tzl_gl_drawinfo *di,
                                             const float *position);
TZL_GEOMETRY_API void draw_corner(const float *point, float radius);
// A press at m (destination pixels) grabs the corner within reach when the scene graph
// gives the pin the mouse focus: 1 when the corner is (or was already) grabbed.
TZL_GEOMETRY_API long cornerpin_drag_corner(t_tzl_gl_cornerpin *x, cornerpin_corner *corner, const float *m);
// The focus released when a corner was being dragged; no corner grabbed afterwards.
TZL_GEOMETRY_API void cornerpin_release_focus(t_tzl_gl_cornerpin *x);

// A corner set from a value in a unit ("relative", "absolute", "absolute_texture") with
// the destination size d and the texture size t; another unit changes nothing.
TZL_GEOMETRY_API void cornerpin_update_corner(cornerpin_corner *corner, const float *value, symbol *unit,
                                              const float *d, const float *t);
// The homography mapping each of the four source points onto its destination point, as
// a column-major 4 x 4 matrix that flattens z.
TZL_GEOMETRY_API void cornerpin_find_homography(const float (*source)[2], const float (*destination)[2],
                                                float *matrix);
// Solves the 8 x 9 augmented system in place: the solution is the last column.
TZL_GEOMETRY_API void gaussian_elimination(float *system, long rows);
// Whether the point lies strictly inside the quad of the four corners, turning the way
// upper-left, upper-right, lower-right, lower-left does in y-down pixels.
TZL_GEOMETRY_API long cornerpin_test_intersection(t_tzl_gl_cornerpin *x, const float *point);

#ifdef __cplusplus
}
#endif
