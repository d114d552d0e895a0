// The spline module of the strokes (spline_curve.h).
#include "spline_curve.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"

namespace {

// Builds curves from points kept in a linked list and evaluates each dimension into its own array
// of samples. A dimension of order below 1 copies the first point's value; the others are taken
// order by order, so dimensions of one order share their knots and blending weights. Their control
// values are gathered from the list, padded and run through the B-spline recursion span by span.
// Blocks from cleared are zeroed and hold at least one element, so null means failure alone, and
// half-built curves and results can go to the same free functions as finished ones.
template <typename T>
T *cleared(long n)
{
    return static_cast<T *>(sysmem_newptrclear((long)sizeof(T) * std::max(n, 1L)));
}

// The values of one dimension of every point, in order (0 for a point without values).
struct Collector {
    long dimension;
    long capacity;
    long count;
    double *values;
};

// A point without this dimension still takes a slot with 0, so slot i keeps belonging to point i.
long spline_curve_point_iter(spline_curve_point *point, Collector *c)
{
    if (c->count < c->capacity)
        c->values[c->count++] =
            point && point->values && c->dimension < point->count ? point->values[c->dimension] : 0;
    return 0;
}

long free_point(spline_curve_point *point, void *)
{
    spline_curve_point_free(point);
    return 0;
}

// The constant dimension d: the first point's value, 0 without points.
bool evaluate_constant(const spline_curve *curve, long d, spline_curve_samples *out)
{
    out->capacity = 1;
    out->samples = cleared<double>(1);
    if (!out->samples) return false;
    out->count = 1;
    if (spline_curve_point_count(curve) > 0) {
        auto *first = static_cast<spline_curve_point *>(linklist_getindex(curve->points, 0));
        out->samples[0] = first && d < first->count ? first->values[d] : 0;
    }
    return true;
}

// The varying dimensions of order p, all at once: they share their knots and so every
// blending weight of the recursion.
bool evaluate_order(const spline_curve *curve, long p, long S, spline_curve_samples *arrays)
{
    const long N = spline_curve_point_count(curve);
    // Returning false fails the whole evaluation, unlike a constant dimension, which does without
    // points.
    if (N < 1) return false;
    const bool closed = curve->flags & SPLINE_CURVE_CLOSED;
    // The recursion reads p + 1 control values and 2p knots per span; over N - 1 spans that comes
    // to these sizes, 6 and 8 for N 4 and p 3.
    const long ncontrol = N + p - 1, K = N + 2 * p - 2;
    std::vector<long> dims;
    for (long d = 0; d < curve->dimensions; ++d)
        if (curve->orders[d] == p) dims.push_back(d);
    const long D = (long)dims.size();
    double *c = cleared<double>(ncontrol * D), *k = cleared<double>(K);
    std::vector<const double *> controls((size_t)D);
    std::vector<double *> samples((size_t)D);
    bool ok = c && k;
    for (long i = 0; i < D; ++i) {
        spline_curve_samples *out = arrays + dims[(size_t)i];
        out->capacity = (N + 2 * p + 2) * (S + 1);
        out->samples = cleared<double>(out->capacity);
        // A failure doesn't end the loop; arrays already stored in the result are freed by
        // spline_curve_eval_free.
        ok = ok && out->samples;
        controls[(size_t)i] = c + i * ncontrol;
        samples[(size_t)i] = out->samples;
    }
    if (ok) {
        for (long i = 0; i < D; ++i) {
            double *ci = c + i * ncontrol;
            Collector collect{dims[(size_t)i], N, 0, ci};
            linklist_funall(curve->points, reinterpret_cast<linklist_fn>(spline_curve_point_iter), &collect);
            // Behind the points come p - 1 more values. For N 4 and p 3 a closed curve adds points
            // 3 and 0, an open one adds point 3 twice.
            for (long j = 0; j < p - 1; ++j) ci[N + j] = closed ? ci[(N + j - 1) % N] : ci[N - 1];
        }
        // Open knots hold still for the first p entries and again once they reach N - 1: 0 0 0 1 2
        // 3 3 3 for N 4 and p 3. The repeats make a curve of two or more points start at the first
        // and end at the last.
        double previous = 0;
        for (long j = 0; j < K; ++j) {
            if (closed)
                k[j] = (double)(((j + 1 - p) % N + N) % N);
            else
                k[j] = j >= p && previous < N - 1 ? previous + 1 : previous;
            previous = k[j];
        }
        long count = 0;
        bspl_to_points_dims(p, N - 1, D, controls.data(), k, S, samples.data(), &count);
        for (long i = 0; i < D; ++i) arrays[dims[(size_t)i]].count = count;
    }
    sysmem_freeptr(c);
    sysmem_freeptr(k);
    return ok;
}

}  // namespace

spline_curve *spline_curve_new(long dimensions, long order)
{
    auto *curve = cleared<spline_curve>(1);
    if (!curve) return nullptr;
    curve->dimensions = std::max(dimensions, 1L);
    curve->orders = cleared<long>(curve->dimensions);
    curve->points = linklist_new();
    if (!curve->orders || !curve->points) {
        spline_curve_free(curve);
        return nullptr;
    }
    linklist_flags(curve->points, ELEMENT_KEEP);
    for (long d = 0; d < curve->dimensions; ++d) curve->orders[d] = order;
    return curve;
}

void spline_curve_free(spline_curve *curve)
{
    if (!curve) return;
    // The points go before the list, since the walk needs it, and through free_point because each
    // has its own values array.
    if (curve->points) {
        // One walk along the list: reaching each point by its index would walk it again
        // for every point.
        linklist_funall(curve->points, reinterpret_cast<linklist_fn>(free_point), nullptr);
        object_free(curve->points);
    }
    sysmem_freeptr(curve->orders);
    sysmem_freeptr(curve);
}

spline_curve_point *spline_curve_point_new(long dimensions, const spline_curve_point *tmpl)
{
    auto *point = cleared<spline_curve_point>(1);
    if (!point) return nullptr;
    point->count = std::max(dimensions, 1L);
    point->values = cleared<double>(point->count);
    if (!point->values) {
        sysmem_freeptr(point);
        return nullptr;
    }
    // A template shorter than the new point isn't copied in part: the values all stay 0. A longer
    // one gives its first count values.
    if (tmpl && tmpl->values && tmpl->count >= point->count)
        std::memcpy(point->values, tmpl->values, sizeof(double) * (size_t)point->count);
    return point;
}

void spline_curve_point_free(spline_curve_point *point)
{
    if (!point) return;
    sysmem_freeptr(point->values);
    sysmem_freeptr(point);
}

long spline_curve_point_count(const spline_curve *curve)
{
    return curve && curve->points ? linklist_getsize(curve->points) : 0;
}

void spline_curve_append(spline_curve *curve, spline_curve_point *point)
{
    // With either argument null nothing is stored, and the point remains the caller's.
    if (curve && point) linklist_append(curve->points, point);
}

namespace {

// The spans of bspl_to_points at degree P, or at the degree p for P 0: a fixed degree
// lets the recursion's loops unroll.
template <long P>
void sample_spans(long p, long N, long dims, const double *const *c, const double *k, long S,
                  double *const *samples, long *count)
{
    if (P > 0) p = P;
    constexpr long kMostOrder = 64;
    // The recursion has p weights in its first round and one fewer in each next, 3 + 2 + 1 = 6 for
    // order 3, so w holds the triangle for the highest order.
    double w[kMostOrder * (kMostOrder + 1) / 2], e[kMostOrder + 1];
    for (long i = p - 1; i <= p + N - 3; ++i) {
        // The knots evaluate_order builds increase over all these spans; knots from other callers
        // may repeat here.
        if (!(k[i + 1] > k[i])) continue;
        // Closed curves of few points wrap their knots: a span whose recursion meets a
        // zero denominator has no finite samples and is left out.
        bool finite = true;
        // The denominators take in knots on both sides of the span, so nondecreasing knots always
        // pass. Closed knots fail once p reaches N: for N 3 and p 3 they are 1 2 0 1 2 0 1, and
        // k[3] - k[0] is 0.
        for (long j = 1; j <= p && finite; ++j)
            for (long r = p; r >= j && finite; --r) finite = k[i + 1 + r - j] - k[i - p + r] != 0;
        if (!finite) continue;
        for (long m = 0; m <= S; ++m) {
            // Both ends are sampled, so a knot between two spans appears twice: S 2 gives 0, 0.5,
            // 1, then 1, 1.5, 2.
            const double t = k[i] + m * (k[i + 1] - k[i]) / S;
            // The weights of the recursion at t, in the order it takes them.
            long q = 0;
#pragma GCC unroll 8
            for (long j = 1; j <= p; ++j)
#pragma GCC unroll 8
                for (long r = p; r >= j; --r) {
                    const double right = k[i + 1 + r - j];
                    w[q++] = (right - t) / (right - k[i - p + r]);
                }
            for (long d = 0; d < dims; ++d) {
                const double *cd = c[d] + i - p + 1;
#pragma GCC unroll 8
                for (long r = 0; r <= p; ++r) e[r] = cd[r];
                q = 0;
#pragma GCC unroll 8
                for (long j = 1; j <= p; ++j)
#pragma GCC unroll 8
                    for (long r = p; r >= j; --r) {
                        const double a = w[q++];
                        // Going down in r leaves e[r - 1] at the previous round's value when e[r]
                        // needs it.
                        e[r] = (1 - a) * e[r] + a * e[r - 1];
                    }
                samples[d][*count] = e[p];
            }
            // Counted once after all dimensions, which keeps sample i of every dimension at the
            // same parameter.
            ++*count;
        }
    }
}

}  // namespace

void bspl_to_points(long p, long n, const double *c, const double *k, long segments, double *samples,
                    long *count)
{
    bspl_to_points_dims(p, n, 1, &c, k, segments, &samples, count);
}

void bspl_to_points_dims(long p, long n, long dims, const double *const *c, const double *k, long segments,
                         double *const *samples, long *count)
{
    const long N = n + 1, S = std::max(segments, 1L);
    *count = 0;
    switch (p) {
        case 1: return sample_spans<1>(p, N, dims, c, k, S, samples, count);
        case 2: return sample_spans<2>(p, N, dims, c, k, S, samples, count);
        case 3: return sample_spans<3>(p, N, dims, c, k, S, samples, count);
        case 4: return sample_spans<4>(p, N, dims, c, k, S, samples, count);
        default:
            // Orders beyond the fixed arrays of sample_spans produce a count of 0.
            if (p >= 1 && p <= 64) sample_spans<0>(p, N, dims, c, k, S, samples, count);
    }
}

void spline_curve_evaluate(const spline_curve *curve, long segments, spline_curve_result **out)
{
    if (!curve || !out) return;
    *out = nullptr;
    const long S = std::max(segments, 1L);
    auto *r = cleared<spline_curve_result>(1);
    if (!r) return;
    r->dimensions = curve->dimensions;
    r->arrays = cleared<spline_curve_samples>(curve->dimensions);
    bool ok = r->arrays != nullptr;
    for (long d = 0; ok && d < curve->dimensions; ++d) {
        const long p = curve->orders[d];
        if (p < 1)
            ok = evaluate_constant(curve, d, r->arrays + d);
        else if (!r->arrays[d].samples)
            ok = evaluate_order(curve, p, S, r->arrays);
    }
    if (!ok) {
        spline_curve_eval_free(r);
        return;
    }
    *out = r;
}

void spline_curve_eval_free(spline_curve_result *result)
{
    if (!result) return;
    if (result->arrays)
        for (long d = 0; d < result->dimensions; ++d) sysmem_freeptr(result->arrays[d].samples);
    sysmem_freeptr(result->arrays);
    sysmem_freeptr(result);
}

long spline_curve_sample_count(const spline_curve_result *r, long d)
{
    return r && d >= 0 && d < r->dimensions ? r->arrays[d].count : 0;
}

double spline_curve_sample(const spline_curve_result *r, long d, long i)
{
    const long n = spline_curve_sample_count(r, d);
    if (n <= 0) return 0;
    return r->arrays[d].samples[std::clamp(i, 0L, n - 1)];
}
