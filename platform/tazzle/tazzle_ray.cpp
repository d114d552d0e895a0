// The engine's ray tests. Boxes by the slab method: the ray is clipped against the three
// pairs of planes of the box, and meets the box when some distance lies within all three.
// Spheres by the line's nearest approach to the centre.
#include "platform/tazzle/tazzle_ray.h"

#include <math.h>

extern "C" {

int tzl_ray_intersects_box(const float *origin, const float *dir, const float *box, float *t)
{
    if (!origin || !dir || !box) return 0;
    float enter = 0.f, leave = INFINITY;
    bool moves = false;
    for (int i = 0; i < 3; ++i) {
        const float o = origin[i], d = dir[i], lo = box[i], hi = box[i + 3];
        if (!(lo <= hi) || isnan(o) || isnan(d)) return 0;
        if (d == 0.f) {
            // Parallel to this pair of planes: inside them or never.
            if (o < lo || o > hi) return 0;
            continue;
        }
        moves = true;
        const float inv = 1.f / d;
        float t0 = (lo - o) * inv, t1 = (hi - o) * inv;
        if (t0 > t1) {
            const float k = t0;
            t0 = t1;
            t1 = k;
        }
        if (t0 > enter) enter = t0;
        if (t1 < leave) leave = t1;
        if (enter > leave) return 0;
    }
    if (!moves) return 0;
    if (t) *t = enter;
    return 1;
}

namespace {

// The distance along the unit direction u at which the line through o comes nearest to
// c, and that nearest point; false for a direction that cannot be made unit.
bool nearest_approach(const float *o, const float *dir, const float *c, float *u, float *along,
                      float *nearest)
{
    const float length = sqrtf(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    if (!(length > 0.f) || !isfinite(length)) return false;
    float s = 0.f;
    for (int i = 0; i < 3; ++i) {
        u[i] = dir[i] / length;
        s += (c[i] - o[i]) * u[i];
    }
    if (!isfinite(s)) return false;
    for (int i = 0; i < 3; ++i) nearest[i] = o[i] + s * u[i];
    *along = s;
    return true;
}

}  // namespace

int tzl_ray_intersects_sphere(const float *origin, const float *dir, const float *centre, float radius,
                              float *point)
{
    if (!origin || !dir || !centre || !(radius > 0.f) || !isfinite(radius)) return 0;
    float u[3], along, nearest[3];
    if (!nearest_approach(origin, dir, centre, u, &along, nearest)) return 0;
    float miss = 0.f;
    for (int i = 0; i < 3; ++i) miss += (nearest[i] - centre[i]) * (nearest[i] - centre[i]);
    if (!(miss <= radius * radius)) return 0;
    const float half_chord = sqrtf(radius * radius - miss);
    if (point)
        for (int i = 0; i < 3; ++i) point[i] = origin[i] + (along - half_chord) * u[i];
    return 1;
}

int tzl_ray_closest_sphere_point(const float *origin, const float *dir, const float *centre, float radius,
                                 float *point)
{
    if (!origin || !dir || !centre || !point || !(radius >= 0.f) || !isfinite(radius)) return 0;
    float u[3], along, nearest[3], out[3];
    if (!nearest_approach(origin, dir, centre, u, &along, nearest)) return 0;
    for (int i = 0; i < 3; ++i) out[i] = nearest[i] - centre[i];
    const float away = sqrtf(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (!(away > 0.f) || !isfinite(away)) return 0;
    for (int i = 0; i < 3; ++i) point[i] = centre[i] + out[i] * (radius / away);
    return 1;
}

}  // extern "C"
