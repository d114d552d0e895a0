// The iso-surface "tzl_gl_isosurf": the surface where a 3-D scalar field crosses a
// threshold, found on a lattice of cubes over the unit cube by marching cubes or
// tetrahedra, with normals from the field's gradient and colours from the normal or the
// field, drawn as triangles (at once or from a display list) or sent out as matrices.
#pragma once

#include <GL/gl.h>
#include <stdint.h>

#include "bundles/orvane/geometry/tzl_glchunk.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

// A lattice corner: 16.16 fixed-point and float coordinates in the unit cube, the field
// sampled there, and its normal ((0, 0, 0) until computed).
typedef struct _tzl_gl_isosurf_corner {
    int64_t fixed[3];
    float position[3];
    float value;
    float normal[3];
} tzl_gl_isosurf_corner;

// A cube of the lattice: its eight corners in the tables' numbering.
typedef struct _tzl_gl_isosurf_cube {
    tzl_gl_isosurf_corner *corner[8];
} tzl_gl_isosurf_cube;

typedef struct _tzl_gl_isosurf {
    object ob;
    t_ob3d *ob3d;
    tzl_glchunk *chunk;  // the vertices, one a row
    void *field;         // the float32 copy of the last matrix received
    symbol *mode;
    symbol *autocolor;
    long autonormals;
    long trianglecount;  // vertices written by the last evaluation
    long displaylist;
    GLuint list;
    long list_mark;  // evaluate and compile the list at the next draw
    float isolevel;
    float epsilon;
    long dim[3];
    float cell[3];
    long cell_fixed[3];
    long lattice_stale;
    tzl_gl_isosurf_cube *cubes;
    tzl_gl_isosurf_corner *corners;
    long list_stale;  // evaluated since the list was compiled
    long cube_count;  // records allocated
    long corner_count;
    tzl_glchunk *output;  // the vertices of the surface alone, for matrix output
    float list_color[4];  // the drawable's colour the list was compiled with
} t_tzl_gl_isosurf;

TZL_GEOMETRY_API long tzl_gl_isosurf_init(void);
TZL_GEOMETRY_API t_tzl_gl_isosurf *tzl_gl_isosurf_new(symbol *dest_name);
TZL_GEOMETRY_API void tzl_gl_isosurf_free(t_tzl_gl_isosurf *x);
// "tzl_matrix": the field, copied as float32 from the matrix of the registered name.
TZL_GEOMETRY_API long tzl_gl_isosurf_matrix(t_tzl_gl_isosurf *x, symbol *s, long argc, atom *argv);
// The surface marched anew into the chunk: 0, 'INVP' without field or chunk, 'INVI'
// without field or vertex data.
TZL_GEOMETRY_API long tzl_gl_isosurf_evaluate(t_tzl_gl_isosurf *x);
// The lattice rebuilt and sampled for the field's size.
TZL_GEOMETRY_API long tzl_gl_isosurf_setup(t_tzl_gl_isosurf *x);
// The field's plane 0 at the voxel at or below a fixed-point unit-cube point.
TZL_GEOMETRY_API float tzl_gl_isosurf_sample_fixed(t_tzl_gl_isosurf *x, const int64_t *point);
TZL_GEOMETRY_API void tzl_gl_isosurf_calculate_normal(t_tzl_gl_isosurf *x, tzl_gl_isosurf_corner *corner);
TZL_GEOMETRY_API void tzl_gl_isosurf_calculate_color(t_tzl_gl_isosurf *x, const float *position,
                                                     const float *normal, float *color);
TZL_GEOMETRY_API long tzl_gl_isosurf_march_cubes(t_tzl_gl_isosurf *x);
TZL_GEOMETRY_API long tzl_gl_isosurf_march_tetra(t_tzl_gl_isosurf *x);
TZL_GEOMETRY_API long tzl_gl_isosurf_draw(t_tzl_gl_isosurf *x);
TZL_GEOMETRY_API long tzl_gl_isosurf_draw_triangles(t_tzl_gl_isosurf *x);

// The tables.
TZL_GEOMETRY_API extern const int tzl_gl_isosurf_cube_edgebits[256];
TZL_GEOMETRY_API extern const int tzl_gl_isosurf_tri_connects[256][16];
TZL_GEOMETRY_API extern const int tzl_gl_isosurf_cube_connects[12][2];
TZL_GEOMETRY_API extern const int tzl_gl_isosurf_cube_tetras[6][4];
TZL_GEOMETRY_API extern const int tzl_gl_isosurf_tetra_connects[6][2];
TZL_GEOMETRY_API extern const int tzl_gl_isosurf_tetra_edgebits[16];
TZL_GEOMETRY_API extern const int tzl_gl_isosurf_tetra_tri[16][7];
TZL_GEOMETRY_API extern const float tzl_gl_isosurf_cube_offsets[8][3];
TZL_GEOMETRY_API extern const long tzl_gl_isosurf_cube_offsets_fixed[8][3];
TZL_GEOMETRY_API extern const float tzl_gl_isosurf_cube_dirs[12][3];

#ifdef __cplusplus
}
#endif
