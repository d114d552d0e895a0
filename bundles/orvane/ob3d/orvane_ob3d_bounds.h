// The box around a drawable's geometry: every position of a chain of chunks or of a
// vertex cache.
#pragma once

namespace ob3d_bounds {

// Fills low x y z, high x y z with the smallest box holding every finite position of
// the chain (or, without one, of the cache); false when there is none to hold.
bool of_geometry(void *chunk, void *cache, float box[6]);

}  // namespace ob3d_bounds
