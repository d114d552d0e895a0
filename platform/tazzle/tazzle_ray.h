// The engine's ray tests: where a ray first meets an axis-aligned box.
#pragma once

#include "platform/tazzle/tazzleapi.h"

// Whether the ray from `origin` along `dir` (three floats each; dir need not be of unit
// length, distances are in its units) meets the box given as its lower corner and its
// upper corner (six floats: min x y z, max x y z). On a hit *t (when given) is the
// distance along dir at which the ray enters the box, 0 when the origin lies inside.
// A box behind the origin, a zero direction, or a value that is not a number is no hit.
TAZZLE_API int tzl_ray_intersects_box(const float *origin, const float *dir, const float *box, float *t);
