// The geometry chunk: how drawables hand geometry to the render object, to the drawing
// sequence's matrix output and to each other. One primitive, a float32 matrix of
// vertices (planes 0-2 position, 3-4 texture coordinates, 5-7 normal, 8-11 colour, 12
// edge flag), an optional long matrix of vertex indices, the names the two matrices go
// out under, flags that leave planes out, and the next chunk of a chain. A chunk owns
// its matrices and the rest of its chain.
#pragma once

#include <stdint.h>

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

// Functions of this header are seen from outside the bundle.
#define TZL_GEOMETRY_API __attribute__((visibility("default")))

// Bits of a chunk's flags: the planes its consumers leave out.
enum : int64_t {
    TZL_GLCHUNK_IGNORE_TEXTURES = 1,
    TZL_GLCHUNK_IGNORE_NORMALS = 2,
    TZL_GLCHUNK_IGNORE_COLORS = 4,
    TZL_GLCHUNK_IGNORE_EDGES = 8,
};

typedef struct _tzl_glchunk {
    symbol *primitive;
    void *vertex_matrix;
    symbol *vertex_name;  // the empty symbol until the matrix is registered
    void *index_matrix;   // or null
    symbol *index_name;
    int64_t flags;
    struct _tzl_glchunk *next;  // or null
} tzl_glchunk;

// A chunk of vertex count cells of planes float32 values and, for a non-zero index
// count, an index list of that many longs. Null when anything can't be made.
TZL_GEOMETRY_API tzl_glchunk *tzl_glchunk_new(symbol *primitive, int32_t planes, int32_t vertices,
                                              int32_t indices);
// A chunk whose vertices are a width x height grid, without index list.
TZL_GEOMETRY_API tzl_glchunk *tzl_glchunk_grid_new(symbol *primitive, int32_t planes, int32_t width,
                                                   int32_t height);
// A deep copy of a chain, unregistered, stored through out (null when the first chunk
// can't be copied, with 'OMEM'; a later failure ends the copied chain early).
TZL_GEOMETRY_API long tzl_glchunk_copy(tzl_glchunk **out, tzl_glchunk *source);
// Frees a chain with its matrices; null does nothing.
TZL_GEOMETRY_API void tzl_glchunk_delete(tzl_glchunk *chunk);

#ifdef __cplusplus
}
#endif
