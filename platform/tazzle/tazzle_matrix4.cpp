// The engine's 4-by-4 matrix service. Projections whose sizes are degenerate (zero
// width, height or depth, or a zero aspect) would divide by zero: they give the
// identity instead.
#include "platform/tazzle/tazzle_matrix4.h"

#include <math.h>
#include <string.h>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// The distance at which the orthographic view matches the perspective.
constexpr float kOrthoViewDistance = 2.0f;

float &at(float *m, int row, int column)
{
    return m[4 * column + row];
}

void cross(float *out, const float *a, const float *b)
{
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

float dot(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

extern "C" {

TAZZLE_API void tzl_mat4_identity(float *m)
{
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

TAZZLE_API void tzl_mat4_mult(float *result, const float *a, const float *b)
{
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[4 * k + row] * b[4 * c + k];
            r[4 * c + row] = sum;
        }
    memcpy(result, r, sizeof r);
}

TAZZLE_API void tzl_mat4_set_translation(float *m, const float *v)
{
    m[12] = v[0];
    m[13] = v[1];
    m[14] = v[2];
}

TAZZLE_API void tzl_mat4_set_scale(float *m, const float *v)
{
    m[0] = v[0];
    m[5] = v[1];
    m[10] = v[2];
}

TAZZLE_API void tzl_mat4_set_rotation(float *m, float radians, const float *axis)
{
    float x = axis[0], y = axis[1], z = axis[2];
    float c = cosf(radians), s = sinf(radians);
    if (x == 0.0f && y == 0.0f && z == 0.0f) {
        c = 1.0f;
        s = 0.0f;
    }
    const float t = 1.0f - c;
    at(m, 0, 0) = t * x * x + c;
    at(m, 0, 1) = t * x * y - s * z;
    at(m, 0, 2) = t * x * z + s * y;
    at(m, 1, 0) = t * x * y + s * z;
    at(m, 1, 1) = t * y * y + c;
    at(m, 1, 2) = t * y * z - s * x;
    at(m, 2, 0) = t * x * z - s * y;
    at(m, 2, 1) = t * y * z + s * x;
    at(m, 2, 2) = t * z * z + c;
}

TAZZLE_API float tzl_vec3_normalize(float *out, const float *v)
{
    const float length = sqrtf(dot(v, v));
    if (length == 0.0f) {
        out[0] = out[1] = out[2] = 0.0f;
        return 0.0f;
    }
    out[0] = v[0] / length;
    out[1] = v[1] / length;
    out[2] = v[2] / length;
    return length;
}

TAZZLE_API void tzl_mat4_look_at(float *m, const float *eye, const float *target, const float *up)
{
    float forward[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    tzl_vec3_normalize(forward, forward);
    float side[3];
    cross(side, forward, up);
    tzl_vec3_normalize(side, side);
    float upward[3];
    cross(upward, side, forward);
    tzl_mat4_identity(m);
    for (int c = 0; c < 3; ++c) {
        at(m, 0, c) = side[c];
        at(m, 1, c) = upward[c];
        at(m, 2, c) = -forward[c];
    }
    at(m, 0, 3) = -dot(side, eye);
    at(m, 1, 3) = -dot(upward, eye);
    at(m, 2, 3) = dot(forward, eye);
}

TAZZLE_API void tzl_mat4_perspective(float *m, float angle, float aspect, float near, float far)
{
    tzl_mat4_identity(m);
    const float tangent = tanf(angle * kDegreesToRadians * 0.5f);
    if (tangent == 0.0f || aspect == 0.0f || near == far) return;
    const float f = 1.0f / tangent;
    at(m, 0, 0) = f / aspect;
    at(m, 1, 1) = f;
    at(m, 2, 2) = (far + near) / (near - far);
    at(m, 2, 3) = 2.0f * far * near / (near - far);
    at(m, 3, 2) = -1.0f;
    at(m, 3, 3) = 0.0f;
}

TAZZLE_API void tzl_mat4_ortho(float *m, float left, float right, float bottom, float top, float near,
                               float far)
{
    tzl_mat4_identity(m);
    if (left == right || bottom == top || near == far) return;
    at(m, 0, 0) = 2.0f / (right - left);
    at(m, 1, 1) = 2.0f / (top - bottom);
    at(m, 2, 2) = -2.0f / (far - near);
    at(m, 0, 3) = -(right + left) / (right - left);
    at(m, 1, 3) = -(top + bottom) / (top - bottom);
    at(m, 2, 3) = -(far + near) / (far - near);
}

TAZZLE_API void tzl_mat4_ortho_view(float *m, float angle, float aspect, float near, float far)
{
    const float half = kOrthoViewDistance * tanf(angle * kDegreesToRadians * 0.5f);
    tzl_mat4_ortho(m, -half * aspect, half * aspect, -half, half, near, far);
}

}  // extern "C"
