// The six-double matrix record, its operations, and its conversion to and from the
// toolkit's single-precision affine transform; the rounding of coordinates to pixels.
#include <cmath>

#include "graphics/jgraphics/jgraphics_internal.h"

// JUCE takes its six coefficients row by row, while jgraphics_matrix_init lists them column by
// column, so xy and x0 move ahead of yx here. The narrowing to float keeps about seven significant
// digits.
juce::AffineTransform juce_matrix_from_matrix(const t_jmatrix *m)
{
    return juce::AffineTransform(static_cast<float>(m->xx), static_cast<float>(m->xy),
                                 static_cast<float>(m->x0), static_cast<float>(m->yx),
                                 static_cast<float>(m->yy), static_cast<float>(m->y0));
}

// The transform is a separate object, so out may be the very matrix it was built from; the
// in-place operations below rely on this.
void jgraphics_matrix_from_juce(const juce::AffineTransform &t, t_jmatrix *out)
{
    out->xx = t.mat00;
    out->yx = t.mat10;
    out->xy = t.mat01;
    out->yy = t.mat11;
    out->x0 = t.mat02;
    out->y0 = t.mat12;
}

// Both pointers must be non-null; jgraphics_matrix_transform_point checks them before it calls.
void jgraphics_transform_point(const juce::AffineTransform &t, double *x, double *y)
{
    float fx = static_cast<float>(*x), fy = static_cast<float>(*y);
    t.transformPoint(fx, fy);
    *x = fx;
    *y = fy;
}

void jgraphics_matrix_init(t_jmatrix *m, double xx, double yx, double xy, double yy, double x0, double y0)
{
    if (m) *m = t_jmatrix{xx, yx, xy, yy, x0, y0};
}

void jgraphics_matrix_init_identity(t_jmatrix *m)
{
    jgraphics_matrix_init(m, 1, 0, 0, 1, 0, 0);
}

void jgraphics_matrix_init_translate(t_jmatrix *m, double tx, double ty)
{
    jgraphics_matrix_init(m, 1, 0, 0, 1, tx, ty);
}

void jgraphics_matrix_init_scale(t_jmatrix *m, double sx, double sy)
{
    jgraphics_matrix_init(m, sx, 0, 0, sy, 0, 0);
}

// A quarter turn gives c = 0 and s = 1, so the point (1, 0) maps to (0, 1).
void jgraphics_matrix_init_rotate(t_jmatrix *m, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    jgraphics_matrix_init(m, c, s, -s, c, 0, 0);
}

// The move is applied after what the matrix already does: with a scale of 2 in place, tx = 10 adds
// 10 to x0, not 20.
void jgraphics_matrix_translate(t_jmatrix *m, double tx, double ty)
{
    if (!m) return;
    jgraphics_matrix_from_juce(
        juce_matrix_from_matrix(m).translated(static_cast<float>(tx), static_cast<float>(ty)), m);
}

// Scaling also comes last, so an existing x0 of 10 becomes 20 when sx is 2.
void jgraphics_matrix_scale(t_jmatrix *m, double sx, double sy)
{
    if (!m) return;
    jgraphics_matrix_from_juce(
        juce_matrix_from_matrix(m).scaled(static_cast<float>(sx), static_cast<float>(sy)), m);
}

void jgraphics_matrix_rotate(t_jmatrix *m, double angle)
{
    if (!m) return;
    jgraphics_matrix_from_juce(juce_matrix_from_matrix(m).rotated(static_cast<float>(angle)), m);
}

// A matrix with a zero determinant has no inverse and is left as it was.
void jgraphics_matrix_invert(t_jmatrix *m)
{
    if (!m || m->xx * m->yy - m->yx * m->xy == 0.0) return;
    jgraphics_matrix_from_juce(juce_matrix_from_matrix(m).inverted(), m);
}

// The product applies a first, then b. Both are converted before result is written, so result may
// be a or b.
void jgraphics_matrix_multiply(t_jmatrix *result, const t_jmatrix *a, const t_jmatrix *b)
{
    if (!result || !a || !b) return;
    jgraphics_matrix_from_juce(juce_matrix_from_matrix(a).followedBy(juce_matrix_from_matrix(b)), result);
}

void jgraphics_matrix_transform_point(const t_jmatrix *m, double *x, double *y)
{
    if (!m || !x || !y) return;
    jgraphics_transform_point(juce_matrix_from_matrix(m), x, y);
}

long jgraphics_round(double x)
{
    // The default rounding mode rounds ties to even; the nudge makes halves round up.
    return std::lrint(x + 1.5e-8);
}
