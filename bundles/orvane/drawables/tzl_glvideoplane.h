// The video plane "tzl_gl_videoplane": one image on a flat grid of vertices. Matrices
// sent to the plane go to a texture it owns; the grid is drawn with that texture bound
// by the common drawing sequence, with texture-coordinate offsets, scales and an inset
// from the edges, immediately, from a display list of the destination's context, or
// sent out as matrices.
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

typedef struct _tzl_gl_videoplane {
    object ob;
    t_ob3d *ob3d;
    tzl_glchunk *chunk;
    int64_t recalc;
    long dim[2];
    char gridmode;
    char displaylist;
    char preserve_aspect;
    int64_t saved_transform_reset;
    GLuint list;
    void *texture;
    symbol *texturename;
    int64_t interp;
    float nudge;
    float tex_offset_x;
    float tex_offset_y;
    float tex_scale_x;
    float tex_scale_y;
    int64_t rect_tex;
    int64_t client_storage;
    symbol *colormode;
} t_tzl_gl_videoplane;

TZL_GEOMETRY_API long tzl_gl_videoplane_init(void);
TZL_GEOMETRY_API t_tzl_gl_videoplane *tzl_gl_videoplane_new(symbol *dest_name);
TZL_GEOMETRY_API void tzl_gl_videoplane_free(t_tzl_gl_videoplane *x);
TZL_GEOMETRY_API long tzl_gl_videoplane_draw(t_tzl_gl_videoplane *x);
// Fills the chunk's vertex matrix with the grid of the plane's dim, offsets and scales.
TZL_GEOMETRY_API long vp_calc_plane(t_tzl_gl_videoplane *x);
// Strips of row pairs, quad strips for gridmode 0, else triangle strips.
TZL_GEOMETRY_API long vp_draw_grid(t_tzl_gl_videoplane *x, GLenum primitive);
// Writes the drawable's colour into every vertex when it differs from the first one's.
TZL_GEOMETRY_API long vp_color_surface(t_tzl_gl_videoplane *x);
TZL_GEOMETRY_API long tzl_gl_videoplane_get_color(t_tzl_gl_videoplane *x, float *color);

#ifdef __cplusplus
}
#endif
