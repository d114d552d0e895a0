// The NURBS surface "tzl_gl_nurbs": a rational B-spline surface over a grid of control
// points with uniform knots, open or closed in each direction, evaluated on a regular
// grid into a 12-plane geometry chunk (positions, texture coordinates, normals from
// the partial derivatives, the drawable's colour) and drawn as quad strips, from a
// display list, or sent out as matrices; the control net can be drawn over it.
#pragma once

#include <stdint.h>

#include "bundles/orvane/geometry/tzl_glchunk.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _tzl_gl_nurbs {
    object ob;
    t_ob3d *ob3d;
    tzl_glchunk *chunk;
    long dirty;
    long dim[2];
    long dimcount;
    long displaylist;
    long ctlshow;
    long list;       // the display list, 0 when none
    void *geometry;  // answered by "get_geometry"; never made
    void *ctlmatrix;
    long order[2];  // the B-spline order k (degree + 1) along u and v
    long count[2];  // control points along u (columns) and v (rows)
    long closed[2];
    double *knots[2];  // count + 2 x order each
    double *recip[2];  // (count + 2 x order) squared each: 1 / (t[i] - t[j]), 0 for equal knots
} t_tzl_gl_nurbs;

// What one evaluation reads: the control net, the knots, the colour and the bases of
// the columns, made once before the blocks run so that the blocks only read them.
typedef struct _tzl_gl_nurbs_eval {
    t_tzl_gl_nurbs *nurbs;
    const char *control;
    t_tzl_matrix_info control_info;
    float colour[4];
    const void *columns;  // the spans and bases of the output columns
} t_tzl_gl_nurbs_eval;

TZL_GEOMETRY_API long tzl_gl_nurbs_init(void);
TZL_GEOMETRY_API t_tzl_gl_nurbs *tzl_gl_nurbs_new(symbol *dest_name);
TZL_GEOMETRY_API void tzl_gl_nurbs_free(t_tzl_gl_nurbs *x);
TZL_GEOMETRY_API long tzl_gl_nurbs_draw(t_tzl_gl_nurbs *x);
TZL_GEOMETRY_API long tzl_gl_nurbs_ctlmatrix(t_tzl_gl_nurbs *x, symbol *s, long ac, atom *av);
TZL_GEOMETRY_API long tzl_gl_nurbs_allocknots(t_tzl_gl_nurbs *x);
TZL_GEOMETRY_API void tzl_gl_nurbs_freeknots(t_tzl_gl_nurbs *x);
TZL_GEOMETRY_API void tzl_gl_nurbs_autoknots(t_tzl_gl_nurbs *x);
// Evaluates the surface into the chunk when the control net allows it: 0, or 'EROR'
// after the order message. With parallel 0 the blocks run one after another on the
// calling thread.
TZL_GEOMETRY_API long nurbs_calc_surface(t_tzl_gl_nurbs *x, long parallel);
// The per-block function of the parallel calculation.
TZL_GEOMETRY_API void nurbs_calc_surface_mcalc(void *data, long dimcount, long *dim, long planecount,
                                               t_tzl_matrix_info *info, char *bp,
                                               t_tzl_parallel_ndim_worker *worker);

#ifdef __cplusplus
}
#endif
