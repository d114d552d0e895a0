// What the drawables share of the chunk output: freeing the transformed copy that matrix
// output 2 keeps in a drawable's 3D-object record, and the chunk's colour planes
// brought to the drawable's colour before it goes out.
#pragma once

#include "bundles/orvane/geometry/tzl_glchunk.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"

namespace drawables {

void release_own_chunk(t_ob3d *ob3d);

// Planes 8-11 of every vertex of a 12-plane chunk take the drawable's colour (read
// through its attribute) when the first vertex's differ; other than four colour values
// leave the chunk.
void colour_chunk(void *drawable, tzl_glchunk *chunk);

}  // namespace drawables
