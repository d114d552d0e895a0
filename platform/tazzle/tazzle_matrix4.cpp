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

// Storage runs down the columns, so at(m, 0, 3) is m[12], the x translation, and at(m, 3, 2) is
// m[11]. The builders below write by row and column through this.
float &at(float *m, int row, int column)
{
    return m[4 * column + row];
}

void cross(float *out, const float *a, const float *b)
{
    // The three results wait in locals until the inputs are read, so out may be a or b. Three
    // floats are read from either, which lets a quaternion pass as its vector part.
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
    // Column c of the product sums a's columns weighted by b's column c, in the order of k,
    // from zero; the four rows go in one vector and the four columns side by side.
    typedef float Column __attribute__((vector_size(16)));
    // The columns are copied in with memcpy because the caller's floats need not have the 16-byte
    // alignment a Column has.
    Column ac[4];
    memcpy(ac, a, sizeof ac);
    const auto column = [&ac, b](int c) {
        const Column zero = {0.0f, 0.0f, 0.0f, 0.0f};
        return zero + ac[0] * b[4 * c] + ac[1] * b[4 * c + 1] + ac[2] * b[4 * c + 2] + ac[3] * b[4 * c + 3];
    };
    const Column rc[4] = {column(0), column(1), column(2), column(3)};
    // Everything of a and b is read: the result may be either of them.
    memcpy(result, rc, sizeof rc);
}

TAZZLE_API int tzl_mat4_invert(float *result, const float *m)
{
    // The adjugate over the determinant, by the cofactors of the 2 x 2 minors.
    double a[16];
    // Working from a copy in double lets result be m and keeps more digits in the differences of
    // products below.
    for (int i = 0; i < 16; ++i) a[i] = m[i];
    // s0 to s5 are the minors of the first two stored columns and c0 to c5 those of the last two.
    // A determinant term pairs the minors of complementary rows: s0 (rows 0 and 1) goes with c5
    // (rows 2 and 3).
    const double s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2], s2 = a[0] * a[7] - a[4] * a[3];
    const double s3 = a[1] * a[6] - a[5] * a[2], s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
    const double c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11];
    const double c3 = a[9] * a[14] - a[13] * a[10], c2 = a[8] * a[15] - a[12] * a[11];
    const double c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // The test is exact, with no tolerance: a uniform scale of 1e-5 has a determinant near 1e-15
    // and is still inverted. Returning here comes before any write to result.
    if (det == 0.0) return 0;
    const double k = 1.0 / det;
    const double r[16] = {
        (a[5] * c5 - a[6] * c4 + a[7] * c3) * k,   (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k,
        (a[13] * s5 - a[14] * s4 + a[15] * s3) * k, (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k,
        (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k,  (a[0] * c5 - a[2] * c2 + a[3] * c1) * k,
        (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k, (a[8] * s5 - a[10] * s2 + a[11] * s1) * k,
        (a[4] * c4 - a[5] * c2 + a[7] * c0) * k,   (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k,
        (a[12] * s4 - a[13] * s2 + a[15] * s0) * k, (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k,
        (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k,  (a[0] * c3 - a[1] * c1 + a[2] * c0) * k,
        (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k, (a[8] * s3 - a[9] * s1 + a[10] * s0) * k,
    };
    for (int i = 0; i < 16; ++i) result[i] = (float)r[i];
    return 1;
}

TAZZLE_API void tzl_mat4_transform4(float *out, const float *m, const float *v)
{
    // The sums go to a local first, since out may be v and a later row still needs the whole of v.
    float r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
    memcpy(out, r, sizeof r);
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
    // With a zero axis the terms in x, y and z vanish and c alone would remain on the diagonal,
    // scaling by the cosine. Forcing the cosine to 1 and the sine to 0 gives the identity.
    if (x == 0.0f && y == 0.0f && z == 0.0f) {
        c = 1.0f;
        s = 0.0f;
    }
    // Example: a quarter turn about z has c = 0, s = 1 and t = 1, so element (1, 0) is 1 and (0,
    // 1) is -1, which takes x to y.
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
    // The length is taken before out is written, and out[i] then depends on v[i] alone, so scaling
    // in place works. Components whose squares vanish in float, such as 1e-30, count as zero.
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

// Builds three perpendicular unit axes and writes them as rows, the transpose of the eye's own
// rotation. The eye and target must differ and up must not be parallel to the view, or the cross
// products have no direction to give.
TAZZLE_API void tzl_mat4_look_at(float *m, const float *eye, const float *target, const float *up)
{
    float forward[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    tzl_vec3_normalize(forward, forward);
    float side[3];
    cross(side, forward, up);
    // up need not be of unit length or at right angles to the view: side is normalized here, and
    // upward is then rebuilt from side and forward.
    tzl_vec3_normalize(side, side);
    float upward[3];
    cross(upward, side, forward);
    tzl_mat4_identity(m);
    for (int c = 0; c < 3; ++c) {
        at(m, 0, c) = side[c];
        at(m, 1, c) = upward[c];
        // The eye looks down its negative z, hence the minus. From (0, 0, 5) towards the origin
        // forward is (0, 0, -1), and the origin lands at z = -5.
        at(m, 2, c) = -forward[c];
    }
    at(m, 0, 3) = -dot(side, eye);
    at(m, 1, 3) = -dot(upward, eye);
    at(m, 2, 3) = dot(forward, eye);
}

TAZZLE_API void tzl_mat4_perspective(float *m, float angle, float aspect, float near, float far)
{
    // The identity goes in first, so the early return leaves it as the answer and the lines below
    // set just the elements that differ.
    tzl_mat4_identity(m);
    const float tangent = tanf(angle * kDegreesToRadians * 0.5f);
    if (tangent == 0.0f || aspect == 0.0f || near == far) return;
    // An angle of 90 degrees has a half-angle tangent of 1, so f is 1; with an aspect of 2, x is
    // scaled by 0.5.
    const float f = 1.0f / tangent;
    at(m, 0, 0) = f / aspect;
    at(m, 1, 1) = f;
    // These two elements take z = -near to depth -1 and z = -far to 1 after the division by w.
    // With near 1 and far 3 they are -2 and -3: z = -3 gives 3 over a w of 3.
    at(m, 2, 2) = (far + near) / (near - far);
    at(m, 2, 3) = 2.0f * far * near / (near - far);
    // Makes w equal to -z, the distance ahead of the eye; the identity's 1 in the corner must then
    // be cleared.
    at(m, 3, 2) = -1.0f;
    at(m, 3, 3) = 0.0f;
}

TAZZLE_API void tzl_mat4_ortho(float *m, float left, float right, float bottom, float top, float near,
                               float far)
{
    tzl_mat4_identity(m);
    if (left == right || bottom == top || near == far) return;
    // The box is scaled to a width of 2 and then centred: for left 0 and right 800 the scale is
    // 0.0025 and the offset -1, so x = 800 lands on 1.
    at(m, 0, 0) = 2.0f / (right - left);
    at(m, 1, 1) = 2.0f / (top - bottom);
    at(m, 2, 2) = -2.0f / (far - near);
    at(m, 0, 3) = -(right + left) / (right - left);
    at(m, 1, 3) = -(top + bottom) / (top - bottom);
    at(m, 2, 3) = -(far + near) / (far - near);
}

TAZZLE_API void tzl_mat4_ortho_view(float *m, float angle, float aspect, float near, float far)
{
    // Half the height seen at the viewing distance: 90 degrees gives 2, and an aspect of 1.5 then
    // spans -3 to 3 across. A zero angle or aspect makes two opposite sides equal, which
    // tzl_mat4_ortho answers with the identity.
    const float half = kOrthoViewDistance * tanf(angle * kDegreesToRadians * 0.5f);
    tzl_mat4_ortho(m, -half * aspect, half * aspect, -half, half, near, far);
}

TAZZLE_API void tzl_mat4_frustum(float *m, float left, float right, float bottom, float top, float near,
                                 float far)
{
    tzl_mat4_identity(m);
    // A near or far of 0 divides nothing by zero here, but would leave a column of zeros and so a
    // matrix without an inverse.
    if (left == right || bottom == top || near == far || near == 0.0f || far == 0.0f) return;
    at(m, 0, 0) = 2.0f * near / (right - left);
    at(m, 1, 1) = 2.0f * near / (top - bottom);
    // The off-centre shift sits in the z column because it is later divided by w = -z. With left
    // -1, right 3 and near 1, both x elements are 0.5, and x = 3 on the near plane gives 1.5 - 0.5
    // = 1.
    at(m, 0, 2) = (right + left) / (right - left);
    at(m, 1, 2) = (top + bottom) / (top - bottom);
    at(m, 2, 2) = -(far + near) / (far - near);
    at(m, 2, 3) = -2.0f * far * near / (far - near);
    at(m, 3, 2) = -1.0f;
    at(m, 3, 3) = 0.0f;
}

}  // extern "C"

extern "C" {

TAZZLE_API void tzl_quat_identity(float *q)
{
    q[0] = q[1] = q[2] = 0.0f;
    q[3] = 1.0f;
}

TAZZLE_API void tzl_quat_mult(float *result, const float *a, const float *b)
{
    // Locals hold the product until both operands are read; tzl_quat_from_euler relies on this
    // when it multiplies into q itself.
    const float x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    const float y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    const float z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    const float w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
    result[0] = x;
    result[1] = y;
    result[2] = z;
    result[3] = w;
}

TAZZLE_API void tzl_quat_normalize(float *q)
{
    const float length = sqrtf(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // The negated comparison also catches a NaN length, and isfinite an overflow: components of
    // 1e20 have squares beyond float's range.
    if (!(length > 0.0f) || !isfinite(length)) {
        tzl_quat_identity(q);
        return;
    }
    for (int i = 0; i < 4; ++i) q[i] /= length;
}

TAZZLE_API void tzl_quat_from_angle_axis(float *q, float degrees, const float *axis)
{
    float unit[3];
    if (tzl_vec3_normalize(unit, axis) == 0.0f) {
        tzl_quat_identity(q);
        return;
    }
    // A quaternion holds half the angle, as it acts on a vector twice. 90 degrees about z gives
    // about (0, 0, 0.7071, 0.7071).
    const float half = 0.5f * degrees * kDegreesToRadians;
    const float s = sinf(half);
    q[0] = unit[0] * s;
    q[1] = unit[1] * s;
    q[2] = unit[2] * s;
    q[3] = cosf(half);
}

TAZZLE_API void tzl_quat_to_angle_axis(const float *q, float *degrees, float *axis)
{
    float u[4] = {q[0], q[1], q[2], q[3]};
    tzl_quat_normalize(u);
    // The sine of half the angle, not negative, so atan2f below stays within half a turn and its
    // double within 0 to 360. A negative w means more than 180 degrees: (0, 0, 0.7071, -0.7071)
    // reads as 270.
    const float s = sqrtf(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // Near zero the vector part has no dependable direction to divide out. A w near -1, a full
    // turn, also ends here and answers 0.
    if (s < 1e-6f) {
        *degrees = 0.0f;
        axis[0] = axis[1] = 0.0f;
        axis[2] = 1.0f;
        return;
    }
    *degrees = 2.0f * atan2f(s, u[3]) / kDegreesToRadians;
    for (int i = 0; i < 3; ++i) axis[i] = u[i] / s;
}

TAZZLE_API void tzl_quat_from_euler(float *q, const float *degrees, const char *order)
{
    static const float kAxes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    int axes[3] = {0, 1, 2};
    bool valid = order && strlen(order) == 3;
    for (int i = 0; valid && i < 3; ++i) {
        axes[i] = order[i] - 'x';
        valid = axes[i] >= 0 && axes[i] <= 2;
        // Refuses a repeated letter: "xxz" stops at its second x.
        for (int j = 0; valid && j < i; ++j) valid = axes[j] != axes[i];
    }
    // The loop may have overwritten some entries before it failed, so the three are reset
    // together.
    if (!valid) axes[0] = 0, axes[1] = 1, axes[2] = 2;
    tzl_quat_identity(q);
    for (int axis : axes) {
        float step[4];
        // The angles are indexed by axis, not by place in the order: "zyx" with 10, 20, 30 turns
        // 30 about z first, then 20 about y, then 10 about x. Multiplying step on the left makes
        // it act after the turns already in q.
        tzl_quat_from_angle_axis(step, degrees[axis], kAxes[axis]);
        tzl_quat_mult(q, step, q);
    }
}

TAZZLE_API void tzl_quat_rotate_vec3(float *out, const float *q, const float *v)
{
    // v + 2w (u × v) + 2 u × (u × v), u the vector part of q.
    float t[3], ut[3];
    cross(t, q, v);
    // Doubling t here carries the factor 2 into ut as well. For a quarter turn about z and v = (1,
    // 0, 0), t is (0, 1.4142, 0) and ut is (-1, 0, 0), giving (0, 1, 0).
    for (float &c : t) c *= 2.0f;
    cross(ut, q, t);
    for (int i = 0; i < 3; ++i) out[i] = v[i] + q[3] * t[i] + ut[i];
}

TAZZLE_API void tzl_quat_from_to(float *q, const float *from, const float *to)
{
    float a[3], b[3];
    if (tzl_vec3_normalize(a, from) == 0.0f || tzl_vec3_normalize(b, to) == 0.0f) {
        tzl_quat_identity(q);
        return;
    }
    const float d = dot(a, b);
    // Near opposition both the cross product and 1 + d approach zero, so the general formula below
    // has no axis to work with.
    if (d < -0.999999f) {
        // Opposite directions: half a turn about any axis across `from`.
        float axis[3];
        const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        // Takes x unless a lies close to it, then y, so the cross product keeps a usable length.
        // tzl_quat_from_angle_axis normalizes it.
        cross(axis, fabsf(a[0]) < 0.9f ? x : y, a);
        tzl_quat_from_angle_axis(q, 180.0f, axis);
        return;
    }
    // The sine of the angle along the axis, with 1 plus the cosine as w, is a multiple of the
    // half-angle quaternion, so normalizing suffices. From x to y this is (0, 0, 1, 1), a quarter
    // turn about z.
    cross(q, a, b);
    q[3] = 1.0f + d;
    tzl_quat_normalize(q);
}

TAZZLE_API void tzl_quat_from_back_up(float *q, const float *back, const float *up)
{
    float z[3], x[3], y[3];
    if (tzl_vec3_normalize(z, back) == 0.0f) {
        tzl_quat_identity(q);
        return;
    }
    cross(x, up, z);
    // z is of unit length, so this length is that of up times the sine of the angle between them;
    // a zero up is caught here too.
    if (tzl_vec3_normalize(x, x) < 1e-6f) {
        const float other[3] = {fabsf(z[1]) < 0.9f ? 0.0f : 1.0f, fabsf(z[1]) < 0.9f ? 1.0f : 0.0f, 0.0f};
        cross(x, other, z);
        tzl_vec3_normalize(x, x);
    }
    // z and x are perpendicular unit vectors, so y is of unit length already.
    cross(y, z, x);
    tzl_quat_from_axes(q, x, y, z);
}

TAZZLE_API void tzl_quat_from_axes(float *q, const float *x, const float *y, const float *z)
{
    const float trace = x[0] + y[1] + z[2];
    // The branches pick a component that is well away from zero, and s is four times it, a divisor
    // for the other three. A half turn about x has a trace of -1, which would make s zero in this
    // branch; the next one gets s = 4 and q[0] = 1.
    if (trace > 0.0f) {
        const float s = 2.0f * sqrtf(trace + 1.0f);
        q[3] = 0.25f * s;
        q[0] = (y[2] - z[1]) / s;
        q[1] = (z[0] - x[2]) / s;
        q[2] = (x[1] - y[0]) / s;
    } else if (x[0] > y[1] && x[0] > z[2]) {
        const float s = 2.0f * sqrtf(1.0f + x[0] - y[1] - z[2]);
        q[3] = (y[2] - z[1]) / s;
        q[0] = 0.25f * s;
        q[1] = (y[0] + x[1]) / s;
        q[2] = (z[0] + x[2]) / s;
    } else if (y[1] > z[2]) {
        const float s = 2.0f * sqrtf(1.0f + y[1] - x[0] - z[2]);
        q[3] = (z[0] - x[2]) / s;
        q[0] = (y[0] + x[1]) / s;
        q[1] = 0.25f * s;
        q[2] = (z[1] + y[2]) / s;
    } else {
        const float s = 2.0f * sqrtf(1.0f + z[2] - x[0] - y[1]);
        q[3] = (x[1] - y[0]) / s;
        q[0] = (z[0] + x[2]) / s;
        q[1] = (z[1] + y[2]) / s;
        q[2] = 0.25f * s;
    }
    tzl_quat_normalize(q);
}

TAZZLE_API void tzl_mat4_set_quat(float *m, const float *q)
{
    // The formulas need a unit q. Their terms are products of two components, so q and its
    // negative give the same matrix.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    at(m, 0, 0) = 1 - 2 * (y * y + z * z);
    at(m, 0, 1) = 2 * (x * y - z * w);
    at(m, 0, 2) = 2 * (x * z + y * w);
    at(m, 1, 0) = 2 * (x * y + z * w);
    at(m, 1, 1) = 1 - 2 * (x * x + z * z);
    at(m, 1, 2) = 2 * (y * z - x * w);
    at(m, 2, 0) = 2 * (x * z - y * w);
    at(m, 2, 1) = 2 * (y * z + x * w);
    at(m, 2, 2) = 1 - 2 * (x * x + y * y);
}

}  // extern "C"
