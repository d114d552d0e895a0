// The engine's ray tests: where a ray first meets an axis-aligned box or a sphere.
#pragma once

#include "platform/tazzle/tazzleapi.h"

// Whether the ray from `origin` along `dir` (three floats each; dir need not be of unit
// length, distances are in its units) meets the box given as its lower corner and its
// upper corner (six floats: min x y z, max x y z). On a hit *t (when given) is the
// distance along dir at which the ray enters the box, 0 when the origin lies inside.
// A box behind the origin, a zero direction, or a value that is not a number is no hit.
TAZZLE_API int tzl_ray_intersects_box(const float *origin, const float *dir, const float *box, float *t);

// Whether the line through `origin` along `dir` meets the sphere of `centre` and
// `radius`; on a hit *point (three floats, when given) is where the line first enters
// it, seen from origin along dir (behind the origin too, so that a ray whose near point
// lies inside the sphere still answers its surface). A zero direction, a radius not above
// 0 or a value that is not a number is no hit.
TAZZLE_API int tzl_ray_intersects_sphere(const float *origin, const float *dir, const float *centre,
                                         float radius, float *point);
// The point of the sphere's surface closest to the line through `origin` along `dir`
// (the surface point towards the line's nearest point to the centre); answers 0 and
// leaves *point alone when the line passes through the centre or a value is unusable.
TAZZLE_API int tzl_ray_closest_sphere_point(const float *origin, const float *dir, const float *centre,
                                            float radius, float *point);
