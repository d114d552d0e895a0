// Geometry chunks as the GL text uses them: making, copying and deleting chunk chains,
// and moving, triangulating and flattening a chain of glyph chunks.
#pragma once

#include <stdint.h>

#include "bundles/orvane/render/tzl_glchunk.h"

extern "C" {
// A chunk of `planes` float32 planes and `vertices` cells, with a long index matrix of
// `indices` cells when that is not 0; null when it cannot be made.
tzl_glchunk *tzl_glchunk_new(symbol *primitive, int32_t planes, int32_t vertices, int32_t indices);
// A deep copy of a chain, never registered; 'OMEM' (and null) when the first chunk
// cannot be copied.
long tzl_glchunk_copy(tzl_glchunk **out, tzl_glchunk *source);
// Frees a chain and its matrices; null does nothing.
void tzl_glchunk_delete(tzl_glchunk *chunk);
}

namespace tzl_gltext {

// One "triangles" chunk holding every vertex of the chain in chain order, strips and fans
// as their triangles with the facing kept, each position moved by `offset`; the chain
// stays as it is. Null (after the message) when the matrix cannot be made.
tzl_glchunk *glchunk_flat_copy(const tzl_glchunk *chain, const float offset[3]);
// The vertex count and the plane count of a chunk's vertex matrix.
long glchunk_vertex_count(const tzl_glchunk *chunk, long *planes = nullptr);

}  // namespace tzl_gltext
