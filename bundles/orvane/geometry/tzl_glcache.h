// Vertex-data caches: one attribute of a drawable's geometry as a packed block of
// GL-typed values, and the cache set of ten slots a drawable keeps with one buffer
// object per slot, drawn as vertex arrays, as a display list compiled from that draw,
// or from vertex buffer objects (class "tzl_gl_vbo").
#pragma once

#include <GL/gl.h>
#include <stdint.h>

#include "ruv/core.h"
#include "tzl_glchunk.h"

#ifdef __cplusplus
extern "C" {
#endif

// The type-mismatch result ('MSTP'), beside the engine's others.
#define TZL_ERR_MISMATCH 0x4D535450L

typedef struct _tzl_gl_cache {
    void *data;  // the block, or null
    int64_t data_bytes;
    int64_t owns_data;
    int64_t input_type;     // the slot the cache feeds in its owner
    int64_t buffer_target;  // GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER for indices
    int64_t data_type;      // GL type of the values
    int64_t type_size;      // bytes per value
    int64_t draw_mode;      // GL primitive the data is laid out for
    int64_t geom_size;      // vertices per primitive
    int64_t vertex_count;   // vertices (indices, for the index slot)
    int64_t batch_count;    // consecutive draw batches
    int64_t batch_size;     // vertices per batch
    int64_t element_count;  // values: vertices x planes
    int64_t planes;         // values per vertex
    int64_t stride;         // bytes between vertices, 0 packed
    int64_t valid;          // holds data to draw
    int64_t dirty;          // the data changed since the cache set was last compiled
    int64_t growth;         // growth factor of replace and append
    int64_t list_id;        // display list of the cache set, -1 when none
} tzl_gl_cache;

// The slots of a cache set, in order.
enum {
    TZL_GL_CACHE_VERTEX = 0,
    TZL_GL_CACHE_TEXCOORD = 1,
    TZL_GL_CACHE_NORMAL = 2,
    TZL_GL_CACHE_COLOR = 3,
    TZL_GL_CACHE_SPECULAR = 4,
    TZL_GL_CACHE_EDGEFLAG = 5,
    TZL_GL_CACHE_TANGENT = 6,
    TZL_GL_CACHE_BITANGENT = 7,
    TZL_GL_CACHE_INDEX = 8,
    TZL_GL_CACHE_VERTEX_ATTR = 9,
    TZL_GL_CACHE_SLOTS = 10,
};

// The buffer-object holder of one slot.
typedef struct _tzl_gl_vbo {
    object ob;
    uint32_t id;        // GL buffer name, 0 when none
    uint32_t datatype;  // GL type of the pointers set from it
    uint32_t format;    // pixel format giving the component count
    uint32_t target;
    uint32_t usage;
    int64_t size;  // bytes of storage given to the buffer
    void *mapped;  // the current mapping, or null
} tzl_gl_vbo;

// What the draws read of the cache set's owner. An owner that writes into a cache's
// block itself, rather than through resize or replace, raises the cache's dirty mark.
typedef struct _tzl_gl_cache_owner {
    void *object;  // the drawable messages are posted for
    tzl_gl_cache *caches[TZL_GL_CACHE_SLOTS];
    tzl_gl_vbo *vbos[TZL_GL_CACHE_SLOTS];
    long mode;      // GL primitive
    long texunits;  // texture units fed, at least 1
    symbol *colormode;
    long lighting_enable;
} tzl_gl_cache_owner;

// Makes the cache-mode symbols; run once by the owner's class registration.
TZL_GEOMETRY_API void tzl_gl_cache_init(void);

// The record.
TZL_GEOMETRY_API tzl_gl_cache *tzl_gl_cache_new(long vertices, long planes, long datatype);
TZL_GEOMETRY_API long tzl_gl_cache_reset(tzl_gl_cache *cache);
TZL_GEOMETRY_API long tzl_gl_cache_resize(tzl_gl_cache *cache, long vertices, long planes, long datatype,
                                          long keep);
TZL_GEOMETRY_API long tzl_gl_cache_grow(tzl_gl_cache *cache, long extra, long keep);
TZL_GEOMETRY_API long tzl_gl_cache_clear(tzl_gl_cache *cache);
TZL_GEOMETRY_API long tzl_gl_cache_destroy(tzl_gl_cache *cache);
TZL_GEOMETRY_API long tzl_gl_cache_buffer_destroy(tzl_gl_cache *cache);
TZL_GEOMETRY_API void tzl_gl_cache_free(tzl_gl_cache *cache);
TZL_GEOMETRY_API long tzl_gl_cache_replace(tzl_gl_cache *cache, long first, const void *source, long vertices,
                                           long values, long datatype);
TZL_GEOMETRY_API long tzl_gl_cache_append(tzl_gl_cache *cache, const void *source, long vertices, long values,
                                          long datatype);
TZL_GEOMETRY_API long tzl_gl_cache_compare(tzl_gl_cache *cache, long a, long b, double tolerance);
TZL_GEOMETRY_API long tzl_gl_cache_weld(tzl_gl_cache *cache, double tolerance);
TZL_GEOMETRY_API long tzl_gl_cache_vbo_fromtexture(tzl_gl_cache *cache, void *texture);
TZL_GEOMETRY_API long tzl_gl_cache_datasize_from_datatype(long datatype);
TZL_GEOMETRY_API long tzl_gl_cache_datatype_from_symbol(symbol *type);

// Vertex arrays.
TZL_GEOMETRY_API long tzl_gl_cache_init_var(tzl_gl_cache_owner *owner);
TZL_GEOMETRY_API long tzl_gl_cache_bind_var(tzl_gl_cache_owner *owner);
TZL_GEOMETRY_API long tzl_gl_cache_unbind_var(tzl_gl_cache_owner *owner);
TZL_GEOMETRY_API long tzl_gl_cache_draw_var(tzl_gl_cache_owner *owner);
TZL_GEOMETRY_API long tzl_gl_cache_destroy_var(tzl_gl_cache_owner *owner);
// Display list, compiled from the vertex-array draw and recompiled when a cache of the
// set was refilled.
TZL_GEOMETRY_API long tzl_gl_cache_init_dl(tzl_gl_cache_owner *owner);
TZL_GEOMETRY_API long tzl_gl_cache_bind_dl(tzl_gl_cache_owner *owner);
TZL_GEOMETRY_API long tzl_gl_cache_unbind_dl(tzl_gl_cache_owner *owner);
TZL_GEOMETRY_API long tzl_gl_cache_draw_dl(tzl_gl_cache_owner *owner);
TZL_GEOMETRY_API long tzl_gl_cache_destroy_dl(tzl_gl_cache_owner *owner);
TZL_GEOMETRY_API long tzl_gl_cache_delete_dl(tzl_gl_cache *cache);
// Vertex buffer objects.
TZL_GEOMETRY_API long tzl_gl_cache_preamble_vbo(tzl_gl_cache_owner *owner);
TZL_GEOMETRY_API long tzl_gl_cache_bind_vbo(tzl_gl_cache_owner *owner);
TZL_GEOMETRY_API long tzl_gl_cache_unbind_vbo(tzl_gl_cache_owner *owner);
TZL_GEOMETRY_API long tzl_gl_cache_draw_vbo(tzl_gl_cache_owner *owner);

// The buffer-object class.
TZL_GEOMETRY_API long tzl_gl_vbo_init(void);
TZL_GEOMETRY_API tzl_gl_vbo *tzl_gl_vbo_new(void);
TZL_GEOMETRY_API long tzl_gl_vbo_bind(tzl_gl_vbo *vbo);
TZL_GEOMETRY_API long tzl_gl_vbo_unbind(tzl_gl_vbo *vbo);
TZL_GEOMETRY_API long tzl_gl_vbo_create(tzl_gl_vbo *vbo, long target, long usage);
TZL_GEOMETRY_API long tzl_gl_vbo_submit(tzl_gl_vbo *vbo, long bytes, const void *data);
TZL_GEOMETRY_API long tzl_gl_vbo_free_buffer(tzl_gl_vbo *vbo);
TZL_GEOMETRY_API long tzl_gl_vbo_get_data(tzl_gl_vbo *vbo, long access);
TZL_GEOMETRY_API long tzl_gl_vbo_leave_data(tzl_gl_vbo *vbo);
TZL_GEOMETRY_API long tzl_gl_vbo_destroy(tzl_gl_vbo *vbo);
TZL_GEOMETRY_API void tzl_gl_vbo_reset(tzl_gl_vbo *vbo);
TZL_GEOMETRY_API void tzl_gl_vbo_set_format_from_planecount(tzl_gl_vbo *vbo, long planes);

#ifdef __cplusplus
}
#endif
