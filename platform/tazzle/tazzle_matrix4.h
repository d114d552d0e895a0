// The engine's 4-by-4 matrix service: single-precision matrices of 16 floats in column
// order (element (row r, column c) is element 4c + r, so an affine matrix keeps its
// translation in elements 12, 13 and 14) and three-float vectors.
#pragma once

#include "platform/tazzle/tazzleapi.h"

// The identity.
TAZZLE_API void tzl_mat4_identity(float *m);
// result = a · b. The result may be either operand.
TAZZLE_API void tzl_mat4_mult(float *result, const float *a, const float *b);
// Sets the translation elements (12, 13, 14) to v; the rest stays.
TAZZLE_API void tzl_mat4_set_translation(float *m, const float *v);
// Sets the diagonal scale elements (0, 5, 10) to v; the rest stays.
TAZZLE_API void tzl_mat4_set_scale(float *m, const float *v);
// Sets the upper 3 × 3 to the rotation by `radians` about `axis` (right-handed, counter-
// clockwise looking down the axis), which must be of unit length; a zero axis sets
// no rotation (the upper 3 × 3 becomes the identity). The rest stays.
TAZZLE_API void tzl_mat4_set_rotation(float *m, float radians, const float *axis);
// The viewing matrix of an eye at `eye` looking at `target`, `up` giving the up
// direction.
TAZZLE_API void tzl_mat4_look_at(float *m, const float *eye, const float *target, const float *up);
// The perspective projection of a vertical field of view `angle` (degrees), an aspect
// (width over height) and the near and far clipping distances.
TAZZLE_API void tzl_mat4_perspective(float *m, float angle, float aspect, float near, float far);
// The orthographic projection of the box from (left, bottom, -near) to (right, top,
// -far).
TAZZLE_API void tzl_mat4_ortho(float *m, float left, float right, float bottom, float top, float near,
                               float far);
// The orthographic projection that shows, at the viewing distance of 2 units, what the
// perspective of the same angle and aspect shows there.
TAZZLE_API void tzl_mat4_ortho_view(float *m, float angle, float aspect, float near, float far);
// out = v scaled to unit length (out may be v); a zero vector stays zero. Answers the
// length v had.
TAZZLE_API float tzl_vec3_normalize(float *out, const float *v);
