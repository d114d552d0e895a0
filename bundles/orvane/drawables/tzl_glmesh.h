// The mesh "tzl_gl_mesh": geometry that arrives as one matrix per vertex attribute,
// copied into matrices of its own, poured into a cache set of ten slots and drawn with
// one primitive as vertex arrays, a display list or buffer objects; normals, tangents,
// bitangents and colours may be generated from the other attributes instead.
#pragma once

#include <stdint.h>

#include "bundles/orvane/geometry/tzl_glcache.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

// The cache data type of edge flags: one byte a vertex, 1 where the value is above 0.
#define TZL_GL_MESH_EDGEFLAG_TYPE 0x9999

// The cache modes in force.
enum {
    TZL_GL_MESH_MODE_UNRESOLVED = 0,
    TZL_GL_MESH_MODE_AUTO = 1,
    TZL_GL_MESH_MODE_DISPLAYLIST = 2,
    TZL_GL_MESH_MODE_VERTEXARRAY = 3,
    TZL_GL_MESH_MODE_VERTEXBUFFER = 4,
};

typedef struct _tzl_gl_mesh {
    object ob;
    t_ob3d *ob3d;
    tzl_gl_cache **caches;  // TZL_GL_CACHE_SLOTS of them
    tzl_gl_vbo *vbos[TZL_GL_CACHE_SLOTS];
    void **matrices;  // the owned copy of each slot's last matrix, or null
    long input_type;
    symbol *cache_mode;
    symbol *draw_mode;
    symbol *color_mode;
    long resolved_mode;
    long auto_normals;
    long auto_colors;
    long auto_tangents;
    long auto_bitangents;
    long primitive_mode;
    long grid;
    long needs_rebuild;
    long texunits;
    long texture_units;
    long use_color;
    // Slots poured at a rebuild: set when a matrix arrives, cleared when the slot's
    // cache is reset by name or by a generation switch, so that a fill that gave no
    // vertices is poured again once the draw mode allows them.
    char poured[TZL_GL_CACHE_SLOTS];
} t_tzl_gl_mesh;

TZL_GEOMETRY_API long tzl_gl_mesh_init(void);
TZL_GEOMETRY_API t_tzl_gl_mesh *tzl_gl_mesh_new(symbol *dest_name);
TZL_GEOMETRY_API void tzl_gl_mesh_free(t_tzl_gl_mesh *x);

TZL_GEOMETRY_API long tzl_gl_mesh_tzl_matrix(t_tzl_gl_mesh *x, symbol *s, long ac, atom *av);
TZL_GEOMETRY_API long tzl_gl_mesh_rebuild(t_tzl_gl_mesh *x);
TZL_GEOMETRY_API long tzl_gl_mesh_recalc(t_tzl_gl_mesh *x);
TZL_GEOMETRY_API long tzl_gl_mesh_reset_cache(t_tzl_gl_mesh *x, symbol *name);
TZL_GEOMETRY_API tzl_gl_cache *tzl_gl_mesh_get_cache_by_name(t_tzl_gl_mesh *x, symbol *name);
TZL_GEOMETRY_API long tzl_gl_mesh_bind(t_tzl_gl_mesh *x);
TZL_GEOMETRY_API long tzl_gl_mesh_unbind(t_tzl_gl_mesh *x);
TZL_GEOMETRY_API long tzl_gl_mesh_reset(t_tzl_gl_mesh *x);
TZL_GEOMETRY_API long tzl_gl_mesh_draw(t_tzl_gl_mesh *x);
TZL_GEOMETRY_API long tzl_gl_mesh_draw_cache(t_tzl_gl_mesh *x);
TZL_GEOMETRY_API long tzl_gl_mesh_dest_changed(t_tzl_gl_mesh *x);
TZL_GEOMETRY_API long tzl_gl_mesh_dest_closing(t_tzl_gl_mesh *x);
TZL_GEOMETRY_API long tzl_gl_mesh_determine_mode(t_tzl_gl_mesh *x);
TZL_GEOMETRY_API long tzl_gl_mesh_init_cache(t_tzl_gl_mesh *x);
TZL_GEOMETRY_API long tzl_gl_mesh_enumtype_from_sym(symbol *s);
TZL_GEOMETRY_API long tzl_gl_mesh_mode_from_sym(symbol *s);

// Filling the caches from the owned matrices.
TZL_GEOMETRY_API long tzl_gl_mesh_cache_conform(t_tzl_gl_mesh *x, tzl_gl_cache *cache,
                                                t_tzl_matrix_info *info, long slot);
TZL_GEOMETRY_API long tzl_gl_mesh_from_matrix(t_tzl_gl_mesh *x, void *matrix);
TZL_GEOMETRY_API long tzl_gl_mesh_fill_cache(t_tzl_gl_mesh *x, tzl_gl_cache *cache, t_tzl_matrix_info *info,
                                             char *data, long first_plane, long end_plane, long initialise);
TZL_GEOMETRY_API long tzl_gl_mesh_init_cache_from_matrix_info(t_tzl_gl_mesh *x, tzl_gl_cache *cache,
                                                              t_tzl_matrix_info *info);

// Generated attributes.
TZL_GEOMETRY_API long tzl_gl_mesh_generate_normals(t_tzl_gl_mesh *x);
TZL_GEOMETRY_API long tzl_gl_mesh_generate_tangentspace(t_tzl_gl_mesh *x, long tangents, long bitangents,
                                                        long normals);
TZL_GEOMETRY_API long tzl_gl_mesh_generate_colors(t_tzl_gl_mesh *x);
TZL_GEOMETRY_API void mesh_normalize_normalf32(float *v);
TZL_GEOMETRY_API void mesh_normalize_normalf64(double *v);
TZL_GEOMETRY_API long tzl_gl_mesh_make_grid_facet_normals(void *matrix, tzl_gl_cache *facets);
TZL_GEOMETRY_API long tzl_gl_mesh_make_grid_vertex_normals(tzl_gl_cache *facets, tzl_gl_cache *normals,
                                                           long columns, long rows, long wrap);
TZL_GEOMETRY_API long tzl_gl_mesh_reorder_grid_normals(void *matrix, tzl_gl_cache *normals,
                                                       tzl_gl_cache *cache);

#ifdef __cplusplus
}
#endif
