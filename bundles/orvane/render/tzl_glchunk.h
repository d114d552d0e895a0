// The geometry chunk: how drawables hand geometry to the render object. One primitive,
// a float32 matrix of vertices (planes 0-2 position, 3-4 texture coordinates, 5-7
// normal, 8-11 colour, 12 edge flag), an optional long matrix of vertex indices, the
// names the two matrices go out under, flags that leave planes out, and the next chunk
// of a chain.
#pragma once

#include <stdint.h>

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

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
    symbol *vertex_name;
    void *index_matrix;  // or null
    symbol *index_name;
    int64_t flags;
    struct _tzl_glchunk *next;  // or null
} tzl_glchunk;

#ifdef __cplusplus
}
#endif
