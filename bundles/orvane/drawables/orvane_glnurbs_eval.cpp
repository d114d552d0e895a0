// Evaluation of the NURBS surface: the uniform knot vectors with their reciprocal
// tables, the B-spline basis and its derivative by the Cox-de Boor recurrence, and the
// surface's vertices computed in bands of rows that the engine may run on its workers.
// Everything a band reads is read once before the bands start.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bundles/orvane/entry/tzl_glutil.h"
#include "orvane_glmesh_internal.h"
#include "ruv/sysmem.h"
#include "tzl_glnurbs.h"

namespace {

using mesh::data_of;
using mesh::info_of;

// The order's bound; a table of reciprocals is (count + 2 x order) squared doubles, so
// the control net's size is bounded too.
constexpr long kMaxOrder = 256;
// Equals 4096 squared, so count + 2 x order may reach 4096 in each direction; such a table takes
// 128 MB.
constexpr long kMaxTable = 1L << 24;

// Open knots need count + order entries and closed ones count + 2 x order - 1. One size covers
// both, so changing closed needs no new storage. Four points of order 4 give 12.
long table_size(const t_tzl_gl_nurbs *x, int d)
{
    return x->count[d] + 2 * x->order[d];
}

// One direction as the evaluation reads it.
struct Direction {
    // The knots and, below, their reciprocal table. Both are borrowed from the object, so they
    // must not be freed or remade while a Direction is in use.
    const double *t;
    const double *r;
    long size;  // row length of the reciprocal table
    // Number of control points and order, the degree plus one.
    long n, k;
    bool closed;
    // The parameter range on which the surface is defined.
    double lo, hi;

    // Gives 1 / (t[i] - t[j]), or 0 where the knots are equal. That zero drops the term of an
    // empty span, as the recurrence requires.
    double recip(long i, long j) const { return r[i * size + j]; }

    // The knot span holding u.
    long span(double u) const
    {
        const long e = closed ? n + k - 1 : n;
        // The end of the range belongs to the last span before it. Open knots 0 0 0 0 1 1 1 1 with
        // n = 4 and u = 1 give span 3; the scan below would stop at knot 7, past the control
        // points.
        if (t[e] == u) return e - 1;
        // Starting at the last knot in use and going down finds the last of several equal knots,
        // so the span has width: u = 0 in the same example also gives 3.
        long o = e - 1 + k;
        while (o > 0 && t[o] > u) --o;
        return o;
    }

    // The k basis values of the span's control points at u, and their derivatives.
    void basis(long o, double u, double *N, double *D) const
    {
        // N[q] and D[q] belong to control point base + q, before any wrapping by control().
        const long base = o - k + 1;
        std::fill(N, N + k, 0.0);
        // At order 1 only the function of the span itself is nonzero; each pass raises the order
        // by one and fills one more entry to the left.
        N[k - 1] = 1;
        double lower[kMaxOrder];
        lower[0] = 0;
        for (long m = 2; m <= k; ++m) {
            // The derivative needs the values of order k - 1, which the last pass overwrites.
            if (m == k) std::copy(N, N + k, lower);
            // Going upwards allows the work to be done in place, since N[q + 1] still holds the
            // lower order when N[q] is computed. The first entry has no left term and the last no
            // right term. For k = 2, knots 0 0 1 1 and u = 0.25, N becomes 0.75, 0.25.
            for (long q = k - m; q < k; ++q) {
                const long j = base + q;
                const double a = q >= k - m + 1 ? (u - t[j]) * recip(j + m - 1, j) * N[q] : 0;
                const double b = q + 1 < k ? (t[j + m] - u) * recip(j + m, j + 1) * N[q + 1] : 0;
                N[q] = a + b;
            }
        }
        if (k == 1) {
            D[0] = 0;
            return;
        }
        // Scales the derivative to a parameter running from 0 to 1 across the span. The spans made
        // by tzl_gl_nurbs_autoknots are 1 wide, so there the factor changes nothing.
        const double width = t[o + 1] - t[o];
        for (long q = 0; q < k; ++q) {
            const long j = base + q;
            const double left = q >= 1 ? lower[q] * recip(j + k - 1, j) : 0;
            const double right = q + 1 < k ? lower[q + 1] * recip(j + k, j + 1) : 0;
            // For k = 2 in a span from 0 to 1 this gives -1 and 1; the derivatives sum to zero
            // because the basis values sum to one.
            D[q] = double(k - 1) * (left - right) * width;
        }
    }

    // A closed direction reuses its first points: with n = 4, indices 4, 5 and 6 become 0, 1 and
    // 2. One subtraction is enough because nurbs_calc_surface refuses an order above the count.
    long control(long m) const { return closed && m >= n ? m - n : m; }
};

Direction direction_of(const t_tzl_gl_nurbs *x, int d)
{
    Direction dir{
        x->knots[d], x->recip[d], table_size(x, d), x->count[d], x->order[d], x->closed[d] != 0, 0, 0};
    // With four points of order 4 the range is 0 to 1 when open, a single span, and 3 to 7 when
    // closed, one span for each point.
    dir.lo = dir.t[dir.k - 1];
    dir.hi = dir.closed ? dir.t[dir.n + dir.k - 1] : dir.t[dir.n];
    return dir;
}

// The spans and bases of a run of output columns or rows: k values and k derivatives
// each.
struct Samples {
    long k;
    std::vector<long> span;
    std::vector<double> N, D;

    // Samples first to first + n - 1 out of total. Since the parameter comes from the position in
    // the whole grid, the result does not depend on how rows are split into bands.
    Samples(const Direction &dir, long first, long n, long total)
        : k(dir.k), span(size_t(n)), N(size_t(n * dir.k)), D(size_t(n * dir.k))
    {
        for (long i = 0; i < n; ++i) {
            // A lone sample sits at the start of the range, which avoids dividing by zero. The
            // last of several gets exactly 1 and so reaches the end case in span().
            const double f = total > 1 ? double(first + i) / double(total - 1) : 0;
            const double u = dir.lo + f * (dir.hi - dir.lo);
            span[size_t(i)] = dir.span(u);
            dir.basis(span[size_t(i)], u, &N[size_t(i * k)], &D[size_t(i * k)]);
        }
    }
    const double *n(long i) const { return &N[size_t(i * k)]; }
    const double *d(long i) const { return &D[size_t(i * k)]; }
};

}  // namespace

extern "C" {

// Leaves either all four tables allocated or none, so a caller can test for null. The contents are
// zero until tzl_gl_nurbs_autoknots fills them.
long tzl_gl_nurbs_allocknots(t_tzl_gl_nurbs *x)
{
    if (!x) return TZL_ERR_INVALID_PTR;
    tzl_gl_nurbs_freeknots(x);
    for (int d = 0; d < 2; ++d) {
        const long size = table_size(x, d);
        // Dividing the limit tests size x size without the product overflowing.
        if (size <= 0 || size > kMaxTable / size) {
            tzl_gl_object_error(x, "tzl.gl.nurbs: control net too large");
            tzl_gl_nurbs_freeknots(x);
            return TZL_ERR_GENERIC;
        }
        x->knots[d] = static_cast<double *>(sysmem_newptrclear(size * (long)sizeof(double)));
        x->recip[d] = static_cast<double *>(sysmem_newptrclear(size * size * (long)sizeof(double)));
        if (!x->knots[d] || !x->recip[d]) {
            tzl_gl_nurbs_freeknots(x);
            return TZL_ERR_OUT_OF_MEM;
        }
    }
    return 0;
}

// Nulls each pointer after freeing it, so it may be called again or on a half-finished allocation.
void tzl_gl_nurbs_freeknots(t_tzl_gl_nurbs *x)
{
    if (!x) return;
    for (int d = 0; d < 2; ++d) {
        if (x->knots[d]) sysmem_freeptr(x->knots[d]);
        if (x->recip[d]) sysmem_freeptr(x->recip[d]);
        x->knots[d] = x->recip[d] = nullptr;
    }
}

void tzl_gl_nurbs_autoknots(t_tzl_gl_nurbs *x)
{
    if (!x) return;
    for (int d = 0; d < 2; ++d) {
        double *t = x->knots[d], *r = x->recip[d];
        if (!t || !r) continue;
        const long n = x->count[d], k = x->order[d], size = table_size(x, d);
        // Clears what a longer closed vector may have left behind the open one.
        std::fill(t, t + size, 0.0);
        if (x->closed[d]) {
            // Evenly spaced knots with no repeats at the ends let the surface run on smoothly
            // across the seam.
            for (long i = 0; i < n + 2 * k - 1; ++i) t[i] = double(i);
        } else {
            // Repeating the end knots k times makes the surface reach its corner control points.
            // Six points of order 4 give 0 0 0 0 1 2 3 3 3 3.
            for (long i = 0; i < n + k; ++i) t[i] = double(std::max(0L, std::min(i, n) - k + 1));
        }
        const long used = std::min(size, n + 2 * k - 1);
        for (long i = 0; i < size; ++i)
            for (long j = 0; j < size; ++j)
                r[i * size + j] = i < used && j < used && t[i] != t[j] ? 1.0 / (t[i] - t[j]) : 0.0;
    }
}

// Computes one band of rows. bp points at the band's first cell, so rows are addressed from 0,
// while the parameter uses the row's place in the whole grid. The shared record is only read,
// which lets bands run side by side.
void nurbs_calc_surface_mcalc(void *data, long, long *dim, long planecount, t_tzl_matrix_info *info, char *bp,
                              t_tzl_parallel_ndim_worker *worker)
{
    const auto *e = static_cast<const t_tzl_gl_nurbs_eval *>(data);
    const t_tzl_gl_nurbs *x = e->nurbs;
    if (!bp || planecount < 12) return;
    const Direction du = direction_of(x, 0), dv = direction_of(x, 1);
    const long w = dim[0], rows = dim[1], first = worker ? worker->offset[1] : 0;
    const long height = info->dimcount > 1 ? info->dim[1] : 1;
    const Samples &columns = *static_cast<const Samples *>(e->columns);
    // Only the rows of this band are sampled here; the columns are shared by all bands.
    const Samples rows_of(dv, first, rows, height);
    const t_tzl_matrix_info &ci = e->control_info;
    const bool weighted = ci.planecount >= 4;
    for (long r = 0; r < rows; ++r) {
        const double t = height > 1 ? double(first + r) / double(height - 1) : 0;
        const double *nv_of = rows_of.n(r), *dv_of = rows_of.d(r);
        for (long c = 0; c < w; ++c) {
            const double *nu_of = columns.n(c), *du_of = columns.d(c);
            double X[3] = {}, Xu[3] = {}, Xv[3] = {}, W = 0, Wu = 0, Wv = 0;
            // Sums over the k x k control points that affect this vertex, collecting the position,
            // both derivatives and the same three sums for the weight.
            for (long b = 0; b < dv.k; ++b) {
                const long cr = dv.control(rows_of.span[size_t(r)] - dv.k + 1 + b);
                const char *line = e->control + cr * ci.dimstride[1];
                for (long a = 0; a < du.k; ++a) {
                    const long cc = du.control(columns.span[size_t(c)] - du.k + 1 + a);
                    const float *p = reinterpret_cast<const float *>(line + cc * ci.dimstride[0]);
                    // A zero weight is treated as 1, as is a net without a weight plane.
                    const double wt = weighted && p[3] != 0 ? p[3] : 1.0;
                    const double nn = nu_of[a] * nv_of[b], nu = du_of[a] * nv_of[b], nv = nu_of[a] * dv_of[b];
                    for (int k = 0; k < 3; ++k) {
                        // The position is not multiplied by the weight, so a weighted net must
                        // hold premultiplied coordinates: (2, 4, 6) with weight 2 stands for the
                        // point (1, 2, 3).
                        X[k] += nn * p[k];
                        Xu[k] += nu * p[k];
                        Xv[k] += nv * p[k];
                    }
                    W += nn * wt;
                    Wu += nu * wt;
                    Wv += nv * wt;
                }
            }
            // Keeps the divisions below defined when weights cancel out.
            if (W == 0) W = 1;
            double Su[3], Sv[3];
            for (int k = 0; k < 3; ++k) {
                // The quotient rule for X / W. With equal weights of 1, W is 1 and Wu is 0, up to
                // rounding, so this is just Xu.
                Su[k] = (Xu[k] * W - X[k] * Wu) / (W * W);
                Sv[k] = (Xv[k] * W - X[k] * Wv) / (W * W);
            }
            auto *out = reinterpret_cast<float *>(bp + r * info->dimstride[1] + c * info->dimstride[0]);
            out[0] = float(X[0] / W);
            out[1] = float(X[1] / W);
            out[2] = float(X[2] / W);
            out[3] = w > 1 ? float(double(c) / double(w - 1)) : 0.f;
            out[4] = float(t);
            // The normal is Sv x Su, not scaled to unit length. With columns along +x and rows
            // along +y it points to -z; swapping the factors would turn the lighting round.
            out[5] = float(Sv[1] * Su[2] - Sv[2] * Su[1]);
            out[6] = float(Sv[2] * Su[0] - Sv[0] * Su[2]);
            out[7] = float(Sv[0] * Su[1] - Sv[1] * Su[0]);
            std::memcpy(out + 8, e->colour, sizeof e->colour);
        }
    }
}

long nurbs_calc_surface(t_tzl_gl_nurbs *x, long parallel)
{
    if (!x || !x->chunk) return TZL_ERR_INVALID_PTR;
    void *vertices = x->chunk->vertex_matrix;
    t_tzl_matrix_info info = info_of(vertices);
    char *data = data_of(vertices);
    t_tzl_gl_nurbs_eval e{x, data_of(x->ctlmatrix), info_of(x->ctlmatrix), {1, 1, 1, 1}, nullptr};
    // Nothing to evaluate or nowhere to write it counts as success and leaves the vertices alone.
    if (!data || !e.control || info.planecount < 12 || info.dimcount < 2) return 0;
    // An order beyond the control points, or equal to them, has no span of its own.
    if (x->count[0] < x->order[0] || x->count[1] < x->order[1]) {
        tzl_gl_object_error(x, "tzl.gl.nurbs: requires order <= number of control points");
        return TZL_ERR_GENERIC;
    }
    // The bands index the net by the counts and read it as floats without further checks, so a
    // mismatch must be stopped here.
    if (!x->knots[0] || !x->knots[1] || e.control_info.type != gensym("float32") ||
        e.control_info.planecount < 3 || e.control_info.dim[0] < x->count[0] ||
        (e.control_info.dimcount > 1 ? e.control_info.dim[1] : 1) < x->count[1])
        return TZL_ERR_GENERIC;
    // The colour stays white unless the attribute yields exactly four values.
    float colour[4];
    if (tzl_attr_getfloat_array(x, gensym("color"), 4, colour) == 4)
        std::memcpy(e.colour, colour, sizeof colour);
    // Every band has the same columns.
    const Samples columns(direction_of(x, 0), 0, info.dim[0], info.dim[0]);
    // The bands point at e and columns, both locals, so the call below must not return before the
    // last band is done.
    e.columns = &columns;
    if (parallel) {
        tzl_parallel_ndim_simplecalc1(nurbs_calc_surface_mcalc, &e, 2, info.dim, info.planecount, &info, data,
                                      TZL_PARALLEL_COSTLY_CELLS);
    } else {
        // A zeroed worker has offset 0, which makes the single band start at row 0 and cover the
        // whole grid.
        t_tzl_parallel_ndim_worker whole{};
        nurbs_calc_surface_mcalc(&e, 2, info.dim, info.planecount, &info, data, &whole);
    }
    return 0;
}

}  // extern "C"
