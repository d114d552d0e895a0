// The corner pin's arithmetic: corners between their three units, the homography of four
// point pairs by Gaussian elimination, and the inside test of the quad.
#include <cmath>
#include <cstring>
#include <utility>

#include "ruv/symbol.h"
#include "tzl_glcornerpin.h"

namespace {

// Works out where the warped image goes, using nothing but its arguments. Corner values become
// records in all units, the records' pixel positions become four point pairs, and
// cornerpin_find_homography turns the pairs into eight equations that gaussian_elimination solves
// in place. The result is a matrix ready for glMultMatrixf.
constexpr long kColumns = 9;
// The homography's ninth coefficient is fixed at 1, which leaves eight; the extra column holds the
// right-hand side.
constexpr long kUnknowns = 8;

// A fraction of a size; a size of nothing gives 0 rather than an infinity.
float fraction(float v, float size)
{
    return size != 0 ? v / size : 0.f;
}

}  // namespace

extern "C" {

void cornerpin_update_corner(cornerpin_corner *c, const float *v, symbol *unit, const float *d,
                             const float *t)
{
    if (!c || !v || !unit || !d || !t) return;
    for (int k = 0; k < 2; ++k) {
        if (unit == gensym("relative")) {
            c->relative[k] = v[k];
            c->position[k] = v[k] * d[k];
            c->texture_position[k] = v[k] * t[k];
        } else if (unit == gensym("absolute")) {
            c->position[k] = v[k];
            // With v 80 and d 320 the fraction is 0.25, which a texture 640 wide turns into 160.
            c->relative[k] = fraction(v[k], d[k]);
            c->texture_position[k] = c->relative[k] * t[k];
        } else if (unit == gensym("absolute_texture")) {
            c->texture_position[k] = v[k];
            c->relative[k] = fraction(v[k], t[k]);
            c->position[k] = c->relative[k] * d[k];
        }
    }
}

void gaussian_elimination(float *a, long rows)
{
    if (!a || rows != kUnknowns) return;
    auto at = [a](long r, long c) -> float & { return a[r * kColumns + c]; };
    long j = 0;
    for (long k = 0; k < kColumns && j < kUnknowns; ++k) {
        // Taking the largest remaining entry as pivot keeps the rounding error of the division
        // small.
        long pivot = j;
        for (long r = j + 1; r < kUnknowns; ++r)
            if (std::fabs(at(r, k)) > std::fabs(at(pivot, k))) pivot = r;
        const float p = at(pivot, k);
        if (p == 0) continue;
        for (long c = 0; c < kColumns; ++c) std::swap(at(pivot, c), at(j, c));
        for (long c = 0; c < kColumns; ++c) at(j, c) /= p;
        for (long r = j + 1; r < kUnknowns; ++r) {
            const float f = at(r, k);
            for (long c = 0; c < kColumns; ++c) at(r, c) -= at(j, c) * f;
        }
        ++j;
    }
    // The last row is already solved, so substitution starts one above it and works upwards.
    for (long i = kUnknowns - 2; i >= 0; --i)
        for (long d = i + 1; d < kUnknowns; ++d) at(i, kColumns - 1) -= at(i, d) * at(d, kColumns - 1);
}

void cornerpin_find_homography(const float (*src)[2], const float (*dst)[2], float *m)
{
    if (!src || !dst || !m) return;
    float a[kUnknowns * kColumns];
    for (long i = 0; i < 4; ++i) {
        const float x = src[i][0], y = src[i][1], u = dst[i][0], v = dst[i][1];
        // From u = (h0x + h1y + h2) / (h6x + h7y + 1), multiplied out, and likewise for v with h3
        // to h5.
        const float rows[2][kColumns] = {{-x, -y, -1, 0, 0, 0, u * x, u * y, -u},
                                         {0, 0, 0, -x, -y, -1, v * x, v * y, -v}};
        std::memcpy(a + 2 * i * kColumns, rows, sizeof rows);
    }
    gaussian_elimination(a, kUnknowns);
    float h[kUnknowns];
    for (long r = 0; r < kUnknowns; ++r) h[r] = a[r * kColumns + kColumns - 1];
    // In column order, h6 and h7 land in the w row, so GL's division by w gives the perspective.
    const float matrix[16] = {h[0], h[3], 0, h[6], h[1], h[4], 0, h[7], 0, 0, 0, 0, h[2], h[5], 0, 1};
    std::memcpy(m, matrix, sizeof matrix);
}

long cornerpin_test_intersection(t_tzl_gl_cornerpin *x, const float *m)
{
    if (!x || !m) return 0;
    for (long i = 0; i < 4; ++i) {
        const float *c = x->corners[i].position, *n = x->corners[(i + 1) % 4].position;
        // Positive means inside this edge for corners running clockwise with y down; a point
        // exactly on an edge counts as outside.
        if (!((n[0] - c[0]) * (m[1] - c[1]) - (n[1] - c[1]) * (m[0] - c[0]) > 0)) return 0;
    }
    return 1;
}

}  // extern "C"
