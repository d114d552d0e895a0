// Geometry chunks as the GL text uses them: moving, triangulating and flattening a chain
// of glyph chunks.
#pragma once

#include <stdint.h>

#include "bundles/orvane/geometry/tzl_glchunk.h"

namespace tzl_gltext {

// One "triangles" chunk holding every vertex of the chain in chain order, strips and fans
// as their triangles with the facing kept, each position moved by `offset`; the chain
// stays as it is. Null (after the message) when the matrix cannot be made.
tzl_glchunk *glchunk_flat_copy(const tzl_glchunk *chain, const float offset[3]);
// The vertex count and the plane count of a chunk's vertex matrix.
long glchunk_vertex_count(const tzl_glchunk *chunk, long *planes = nullptr);

}  // namespace tzl_gltext
