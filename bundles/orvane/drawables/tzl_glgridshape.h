// The grid shape "tzl_gl_gridshape": ten parametric shapes generated as a grid of
// vertices into a 12-plane geometry chunk with a parallel matrix of tangents, drawn
// through an inner mesh, in immediate mode (optionally from a display list of the
// destination's context) or sent out as matrices.
#pragma once

#include <GL/gl.h>
#include <stdint.h>

#include "bundles/orvane/geometry/tzl_glchunk.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _tzl_gl_gridshape {
    object ob;
    t_ob3d *ob3d;
    tzl_glchunk *chunk;
    int64_t rebuild;
    symbol *shape;
    long dim[2];
    long dimcount;
    float rad_minor;
    char gridmode;
    long displaylist;
    void *mesh;  // the inner tzl_gl_mesh, null where the bundle has none
    void *tangents;
    symbol *cache_mode;
    GLuint list;
    long list_stale;  // the geometry changed since the list was compiled
    int64_t in_multiple_draw;
    int64_t bounds_pending;
} t_tzl_gl_gridshape;

TZL_GEOMETRY_API long tzl_gl_gridshape_init(void);
// Regenerates the vertices and tangents and hands them to the mesh.
TZL_GEOMETRY_API long tzl_gl_gridshape_recalc(t_tzl_gl_gridshape *x);
TZL_GEOMETRY_API long tzl_gl_gridshape_draw(t_tzl_gl_gridshape *x);

#ifdef __cplusplus
}
#endif
