// What the drawables share of the chunk output: freeing the transformed copy that matrix
// output 2 keeps in a drawable's 3D-object record.
#pragma once

#include "bundles/orvane/ob3d/tzl_ob3d.h"

namespace drawables {

void release_own_chunk(t_ob3d *ob3d);

}  // namespace drawables
