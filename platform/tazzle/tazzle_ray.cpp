// The engine's ray tests, by the slab method: the ray is clipped against the three
// pairs of planes of the box, and meets the box when some distance lies within all three.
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

}  // extern "C"
