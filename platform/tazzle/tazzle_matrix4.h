// The engine's 4-by-4 matrix service: single-precision matrices of 16 floats in column
// order (element (row r, column c) is element 4c + r, so an affine matrix keeps its
// translation in elements 12, 13 and 14) and three-float vectors.
#pragma once

#include "platform/tazzle/tazzleapi.h"

// The identity.
TAZZLE_API void tzl_mat4_identity(float *m);
// result = a · b. The result may be either operand.
TAZZLE_API void tzl_mat4_mult(float *result, const float *a, const float *b);
// result = the inverse of m (result may be m); answers 0 and leaves result alone when m
// has no inverse (its determinant is 0), 1 otherwise.
TAZZLE_API int tzl_mat4_invert(float *result, const float *m);
// out = m · v for a vector of four (out may be v).
TAZZLE_API void tzl_mat4_transform4(float *out, const float *m, const float *v);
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
// The perspective projection of the frustum from (left, bottom, -near) to the far plane
// at -far, as the fixed-function frustum defines it; degenerate sizes or a near or far
// distance of 0 give the identity.
TAZZLE_API void tzl_mat4_frustum(float *m, float left, float right, float bottom, float top, float near,
                                 float far);
// out = v scaled to unit length (out may be v); a zero vector stays zero. Answers the
// length v had.
TAZZLE_API float tzl_vec3_normalize(float *out, const float *v);

// Quaternions of 4 floats x y z w (w the real part); the identity is 0 0 0 1.
TAZZLE_API void tzl_quat_identity(float *q);
// result = a · b (b's rotation applied first). The result may be either operand.
TAZZLE_API void tzl_quat_mult(float *result, const float *a, const float *b);
// q scaled to unit length; a zero quaternion becomes the identity.
TAZZLE_API void tzl_quat_normalize(float *q);
// The rotation by `degrees` about `axis` (any length); a zero axis gives the identity.
TAZZLE_API void tzl_quat_from_angle_axis(float *q, float degrees, const float *axis);
// The angle in degrees (0 to 360) and the unit axis of q; the identity answers 0 about
// 0 0 1.
TAZZLE_API void tzl_quat_to_angle_axis(const float *q, float *degrees, float *axis);
// The rotation by the angles (degrees) about x, y and z taken in `order` (three letters
// naming the axes, first applied first, such as "xyz" or "zyx"; anything else is read as
// "xyz").
TAZZLE_API void tzl_quat_from_euler(float *q, const float *degrees, const char *order);
// out = v turned by q (out may be v).
TAZZLE_API void tzl_quat_rotate_vec3(float *out, const float *q, const float *v);
// The shortest rotation turning direction `from` into direction `to`; a zero direction
// gives the identity.
TAZZLE_API void tzl_quat_from_to(float *q, const float *from, const float *to);
// The orientation whose z axis points along `back` and whose y axis lies in the plane of
// `back` and `up` (an up parallel to back is replaced by another axis); a zero back gives
// the identity.
TAZZLE_API void tzl_quat_from_back_up(float *q, const float *back, const float *up);
// The unit quaternion of the rotation whose columns are the orthonormal axes x, y and z.
TAZZLE_API void tzl_quat_from_axes(float *q, const float *x, const float *y, const float *z);
// Sets the upper 3 × 3 of m to the rotation of the unit quaternion q; the rest stays.
TAZZLE_API void tzl_mat4_set_quat(float *m, const float *q);
