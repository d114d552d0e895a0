// The camera's geometry: the pixel viewport from the viewport as set, the projection
// of its lens or frustum, the frustum corners, the view from its animation node's world
// place and turn, and the conversions between world, screen and pick rays. Matrices
// are cached and recomputed only when marked dirty or when what they depend on moved.
#include <math.h>
#include <string.h>

#include <algorithm>

#include "bundles/orvane/material/tzl_glmrt.h"
#include "orvane_glcamera_internal.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "ruv/atom.h"

using camera_internal::names;

namespace {

// Pi / 360: multiplied by a full lens angle in degrees it gives half that angle in radians, so 45
// becomes about 0.393.
constexpr float kHalfDegreeInRadians = 0.008726646f;
// Below this homogeneous w an unprojected point is at infinity.
constexpr float kMinW = 1e-5f;

// out = m applied to the point v (w its fourth coordinate), divided by the resulting
// w when that is not 0; answers the resulting w.
float transform_point(float *out, const float *m, const float *v, float w)
{
    float p[4] = {v[0], v[1], v[2], w};
    tzl_mat4_transform4(p, m, p);
    const float d = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
    out[0] = p[0] * d;
    out[1] = p[1] * d;
    out[2] = p[2] * d;
    return p[3];
}

bool capturing(const t_tzl_gl_camera *x)
{
    const auto *i = static_cast<const t_tzl_gl_mrt_interface *>(x->iface);
    return i && i->capture > 0;
}

long own_fsaa(const t_tzl_gl_camera *x)
{
    const auto *i = static_cast<const t_tzl_gl_mrt_interface *>(x->iface);
    return i ? i->fsaa : 0;
}

// Uses the interface without checking it, so it may be called only after capturing has answered
// true.
void capture_dim(const t_tzl_gl_camera *x, long *w, long *h)
{
    tzl_gl_mrt_interface_get_dim(static_cast<t_tzl_gl_mrt_interface *>(x->iface), w, h);
}

// The size the viewport divides: the capture size when capturing, else the destination
// size the scene graph gave.
void target_size(const t_tzl_gl_camera *x, long *w, long *h, bool scaled)
{
    if (capturing(x)) {
        capture_dim(x, w, h);
        // The viewport is counted in unscaled units, so a capture of 1280 by 960 with a factor of
        // 2 counts as 640 by 480. tzl_gl_camera_recalc_proj passes false, as it needs only the
        // ratio of the sides.
        if (scaled && x->scalefactor > 1.0f) {
            const float inv = 1.0f / x->scalefactor;
            *w = (long)((float)*w * inv);
            *h = (long)((float)*h * inv);
        }
    } else if (x->ob3d) {
        *w = x->ob3d->dest_dim[0];
        *h = x->ob3d->dest_dim[1];
    } else {
        *w = *h = 0;
    }
}

bool viewport_differs(const long *a, const long *b)
{
    return !std::equal(a, a + 4, b);
}

// The pixel viewport the conversions use: halved while computed at twice the size.
void conversion_viewport(const t_tzl_gl_camera *x, float *vp)
{
    for (int i = 0; i < 4; ++i) vp[i] = (float)(x->doubled ? x->viewport_pix[i] / 2 : x->viewport_pix[i]);
}

void view_projection(const t_tzl_gl_camera *x, float *m)
{
    tzl_mat4_mult(m, x->proj_matrix, x->view_matrix);
}

// Window point to world through the inverse of projection × view; 0, or 'EROR' with
// zeros out when the point lies at infinity.
long unproject(const t_tzl_gl_camera *x, const float *vp, const float *win, float *world)
{
    float m[16], inv[16];
    view_projection(x, m);
    const float w = vp[2] != 0 ? vp[2] : 1, h = vp[3] != 0 ? vp[3] : 1;
    // Maps the viewport to -1..1 on each axis, with depth 0 on the near plane and 1 on the far
    // one: in the viewport 0 0 320 240 the point 160 120 0 becomes 0 0 -1. An empty side was
    // replaced by 1 above to avoid dividing by 0.
    const float ndc[3] = {(win[0] - vp[0]) / w * 2 - 1, (win[1] - vp[1]) / h * 2 - 1, win[2] * 2 - 1};
    if (!tzl_mat4_invert(inv, m) || fabsf(transform_point(world, inv, ndc, 1)) < kMinW) {
        world[0] = world[1] = world[2] = 0;
        return TZL_OB3D_ERR_GENERIC;
    }
    return 0;
}

// The way back from unproject: x and y in viewport pixels with y counted from the bottom, depth in
// 0..1. A point with w of exactly 0 has no place on the screen and gives zeros and the error.
long project(const t_tzl_gl_camera *x, const float *vp, const float *world, float *win)
{
    float m[16], ndc[3];
    view_projection(x, m);
    if (transform_point(ndc, m, world, 1) == 0.0f) {
        win[0] = win[1] = win[2] = 0;
        return TZL_OB3D_ERR_GENERIC;
    }
    win[0] = vp[0] + vp[2] * (ndc[0] * 0.5f + 0.5f);
    win[1] = vp[1] + vp[3] * (ndc[1] * 0.5f + 0.5f);
    win[2] = ndc[2] * 0.5f + 0.5f;
    return 0;
}

}  // namespace

extern "C" {

// The origin is cut to whole pixels, while the size is rounded and kept to at least 1: half of a
// width of 641 is 320.5 and gives 321.
void relative_viewport(const float *f, long width, long height, long *pix)
{
    pix[0] = (long)(f[0] * (float)width);
    pix[1] = (long)(f[1] * (float)height);
    pix[2] = (long)std::max((float)width * f[2] + 0.5f, 1.0f);
    pix[3] = (long)std::max((float)height * f[3] + 0.5f, 1.0f);
}

// Turns the viewport attribute into pixels and has to run before tzl_gl_camera_recalc_proj: it
// carries out a pending unit conversion, on which the aspect depends, and marks the projection
// dirty when the pixels changed.
long tzl_gl_camera_calc_viewport(t_tzl_gl_camera *x)
{
    if (!x) return TZL_OB3D_ERR_INVALID_PTR;
    x->doubled = camera_internal::node_fsaa(x);
    // A camera that captures by itself follows its own fsaa, even when that is 0 and the node's is
    // not.
    if (capturing(x)) x->doubled = own_fsaa(x);
    long W = 0, H = 0;
    target_size(x, &W, &H, true);
    if (x->doubled) {
        W *= 2;
        H *= 2;
    }
    float *v = x->viewport;
    long pix[4];
    if (x->vp_mode == names().absolute) {
        // Fractions become whole pixels in the attribute itself: for a target of 640 by 480, 0.25
        // 0 0.5 1 turns into 160 0 320 480.
        if (x->convert_pending) {
            v[0] = (float)(long)(v[0] * (float)W);
            v[1] = (float)(long)(v[1] * (float)H);
            v[2] = (float)std::max((long)((float)W * v[2] + 0.5f), 1L);
            v[3] = (float)std::max((long)((float)H * v[3] + 0.5f), 1L);
        }
        pix[0] = (long)v[0];
        pix[1] = (long)v[1];
        pix[2] = (long)std::max(v[2], 1.0f);
        pix[3] = (long)std::max(v[3], 1.0f);
    } else {
        // The reverse step, pixels to fractions: 160 of 640 becomes 0.25. The size is checked
        // because it is the divisor.
        if (x->convert_pending && W > 0 && H > 0) {
            v[0] /= (float)W;
            v[1] /= (float)H;
            v[2] /= (float)W;
            v[3] /= (float)H;
        }
        relative_viewport(v, W, H, pix);
    }
    if (viewport_differs(pix, x->viewport_pix)) {
        std::copy(pix, pix + 4, x->viewport_pix);
        x->proj_dirty = 1;
    }
    x->convert_pending = 0;
    return 0;
}

void tzl_gl_camera_save_frustum(t_tzl_gl_camera *x, float l, float r, float b, float t, float n, float f)
{
    const float v[6] = {l, r, b, t, n, f};
    std::copy(v, v + 6, x->frustum);
}

// Answers 1 when the matrix was rebuilt and 0 when the cached one still holds. The aspect is
// compared as well as the flag, so a resized target is noticed without a setter having run.
long tzl_gl_camera_recalc_proj(t_tzl_gl_camera *x)
{
    if (!x) return 0;
    // A zero height would make the aspect infinite: such a viewport keeps the aspect 1.
    float aspect = x->viewport[3] > 0 ? x->viewport[2] / x->viewport[3] : 1.0f;
    // Fractions need the shape of the target too: 0 0 1 1 on 640 by 480 gives 1.333, while an
    // absolute viewport already has its ratio in pixels.
    if (x->vp_mode != names().absolute) {
        long W = 0, H = 0;
        target_size(x, &W, &H, false);
        if (W > 0 && H > 0) aspect *= (float)W / (float)H;
    }
    if (!x->proj_dirty && aspect == x->aspect) return 0;
    const float n = x->near_clip, f = x->far_clip;
    if (x->projection_mode == names().frustum) {
        const float *q = x->frustum;
        if (x->ortho)
            tzl_mat4_ortho(x->proj_matrix, q[0], q[1], q[2], q[3], q[4], q[5]);
        else
            tzl_mat4_frustum(x->proj_matrix, q[0], q[1], q[2], q[3], q[4], q[5]);
    } else {
        float l, r, b, t;
        // A window size with both sides set overrides `ortho` and the lens: 4 by 3 gives planes at
        // -2, 2, -1.5 and 1.5.
        if (x->ortho_win[0] != 0 && x->ortho_win[1] != 0) {
            r = x->ortho_win[0] / 2;
            t = x->ortho_win[1] / 2;
            l = -r;
            b = -t;
        } else if (x->ortho == 0) {
            // Half the height of the near plane: a lens of 45 and a near clip of 0.1 give about
            // 0.0414.
            t = tanf(x->lens_angle * kHalfDegreeInRadians) * n;
            r = t * aspect;
            l = -r;
            b = -t;
        } else if (x->ortho == 2) {
            r = aspect;
            l = -aspect;
            t = 1;
            b = -1;
        } else {
            // Half the height that the same lens would see at distance 2, where a new camera
            // stands from the origin: about 0.83 for 45 degrees.
            t = 2 * tanf(x->lens_angle * 3.1415927f / 360);
            r = t * aspect;
            l = -r;
            b = -t;
        }
        const bool perspective = x->ortho == 0 && !(x->ortho_win[0] != 0 && x->ortho_win[1] != 0);
        if (perspective)
            tzl_mat4_frustum(x->proj_matrix, l, r, b, t, n, f);
        else
            tzl_mat4_ortho(x->proj_matrix, l, r, b, t, n, f);
        // The derived planes are stored because tzl_gl_camera_recalc_corners below works from the
        // saved frustum alone.
        tzl_gl_camera_save_frustum(x, l, r, b, t, n, f);
    }
    x->proj_dirty = 0;
    x->aspect = aspect;
    tzl_gl_camera_recalc_corners(x);
    return 1;
}

long tzl_gl_camera_recalc_corners(t_tzl_gl_camera *x)
{
    if (!x) return TZL_OB3D_ERR_INVALID_PTR;
    const float l = x->frustum[0], r = x->frustum[1], b = x->frustum[2], t = x->frustum[3];
    const float n = x->frustum[4], f = x->frustum[5];
    // In perspective the sides spread with distance, so a far corner is the near one times f / n.
    const float s = x->ortho || n == 0 ? 1.0f : f / n;
    const float near[4][2] = {{r, t}, {l, t}, {l, b}, {r, b}};
    for (int i = 0; i < 4; ++i) {
        float *c = x->corners[i], *d = x->corners[i + 4];
        c[0] = near[i][0];
        c[1] = near[i][1];
        c[2] = -n;
        d[0] = s * near[i][0];
        d[1] = s * near[i][1];
        d[2] = -f;
    }
    return 0;
}

// The node's place is compared with the one last used, because an animation can move the node
// without any camera setter being called. Answers 1 when the view was rebuilt.
long tzl_gl_camera_recalc_view(t_tzl_gl_camera *x)
{
    if (!x) return 0;
    float pos[3] = {0, 0, 0}, quat[4] = {0, 0, 0, 1};
    camera_internal::node_world(x, pos, quat);
    if (!x->view_dirty && std::equal(pos, pos + 3, x->last_position) &&
        std::equal(quat, quat + 4, x->last_quat))
        return 0;
    float rot[16];
    tzl_mat4_identity(rot);
    tzl_mat4_set_quat(rot, quat);
    float *v = x->view_matrix;
    tzl_mat4_identity(v);
    // The rotation part transposed, the translation -Rᵀ·position.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) v[4 * c + r] = rot[4 * r + c];
    // The view matrix undoes the camera's placement, and for a pure rotation the transpose is the
    // inverse. Matrices are stored by columns, with the translation in slots 12 to 14: an unturned
    // camera at 0 0 2 gets -2 in slot 14.
    for (int r = 0; r < 3; ++r) v[12 + r] = -(v[r] * pos[0] + v[4 + r] * pos[1] + v[8 + r] * pos[2]);
    x->view_dirty = 0;
    std::copy(pos, pos + 3, x->last_position);
    std::copy(quat, quat + 4, x->last_quat);
    return 1;
}

long camera_update_matrices(t_tzl_gl_camera *x)
{
    if (!x) return TZL_OB3D_ERR_INVALID_PTR;
    tzl_gl_camera_calc_viewport(x);
    tzl_gl_camera_recalc_proj(x);
    tzl_gl_camera_recalc_view(x);
    return 0;
}

// The far edges are outside, so neighbouring viewports do not both claim a pixel: 0 0 320 240
// takes x from 0 to 319.
long tzl_gl_camera_within_viewport(t_tzl_gl_camera *x, long px, long py)
{
    if (!x) return 0;
    tzl_gl_camera_calc_viewport(x);
    const long *v = x->viewport_pix;
    return px >= v[0] && px < v[0] + v[2] && py >= v[1] && py < v[1] + v[3];
}

long tzl_gl_camera_set_ui_ray(t_tzl_gl_camera *x, void *, long ac, atom *av)
{
    if (!x || ac < 2 || !av) return TZL_OB3D_ERR_GENERIC;
    const float px = (float)atom_getlong(av), py = (float)atom_getlong(av + 1);
    camera_update_matrices(x);
    float vp[4];
    conversion_viewport(x, vp);
    // Mouse points count y from the top and the conversions from the bottom, hence the flip: in a
    // viewport of height 240 at the origin, py 0 becomes 240. Depths 0 and 1 give the ends of the
    // ray on the near and far planes.
    const float near_win[3] = {px, vp[3] - py, 0}, far_win[3] = {px, vp[3] - py, 1};
    const long a = unproject(x, vp, near_win, x->ui_ray);
    const long b = unproject(x, vp, far_win, x->ui_ray + 3);
    return a ? a : b;
}

long tzl_gl_camera_world_to_screen(t_tzl_gl_camera *x, const float *world, float *screen)
{
    if (!x || !world || !screen) return TZL_OB3D_ERR_INVALID_PTR;
    camera_update_matrices(x);
    float vp[4];
    conversion_viewport(x, vp);
    const long err = project(x, vp, world, screen);
    // Flipped to count from the top only on success, so a failed projection leaves plain zeros.
    if (!err) screen[1] = vp[3] - screen[1];
    return err;
}

long tzl_gl_camera_screen_to_world(t_tzl_gl_camera *x, const float *screen, float *world)
{
    if (!x || !screen || !world) return TZL_OB3D_ERR_INVALID_PTR;
    camera_update_matrices(x);
    float vp[4];
    conversion_viewport(x, vp);
    const float win[3] = {screen[0], vp[3] - screen[1], screen[2]};
    return unproject(x, vp, win, world);
}

// Refreshes the viewport but not the matrices, so the caller must have them up to date. The ray
// starts on the near plane and ends far_clip units further along its direction, not on the far
// plane itself.
long tzl_gl_camera_calcpickray(t_tzl_gl_camera *x, long px, long py, float *ray)
{
    if (!x || !ray) return TZL_OB3D_ERR_GENERIC;
    tzl_gl_camera_calc_viewport(x);
    const long *v = x->viewport_pix;
    const float w = v[2] ? (float)v[2] : 1.0f, h = v[3] ? (float)v[3] : 1.0f;
    const float nx = 2.0f * (float)(px - v[0]) / w - 1, ny = 1 - 2.0f * (float)(py - v[1]) / h;
    float m[16], inv[16];
    view_projection(x, m);
    // With a projection that cannot be inverted the identity still gives two distinct points, and
    // so a usable direction.
    if (!tzl_mat4_invert(inv, m)) tzl_mat4_identity(inv);
    const float pa[3] = {nx, ny, -1}, pb[3] = {nx, ny, 0};
    float a[3], b[3], d[3];
    transform_point(a, inv, pa, 1);
    transform_point(b, inv, pb, 1);
    for (int i = 0; i < 3; ++i) d[i] = b[i] - a[i];
    tzl_vec3_normalize(d, d);
    for (int i = 0; i < 3; ++i) {
        ray[i] = a[i];
        ray[3 + i] = a[i] + x->far_clip * d[i];
    }
    return 0;
}

}  // extern "C"
