// The spline module of the strokes: a curve of points whose every value is a dimension
// of its own, each dimension a uniform B-spline over the points (or a constant), and
// its evaluation into samples in equal parameter steps per span.
#pragma once

#include "ruv/core.h"

struct spline_curve_point {
    long count;
    double *values;
};

struct spline_curve {
    long flags;  // bit 0: closed
    long dimensions;
    long *orders;  // below 1: the dimension is constant (the first point's value)
    linklist *points;
};

struct spline_curve_samples {
    long capacity;
    long count;
    double *samples;
};

struct spline_curve_result {
    long dimensions;
    spline_curve_samples *arrays;
};

enum { SPLINE_CURVE_CLOSED = 1 };

spline_curve *spline_curve_new(long dimensions, long order);
void spline_curve_free(spline_curve *curve);
spline_curve_point *spline_curve_point_new(long dimensions, const spline_curve_point *tmpl);
void spline_curve_point_free(spline_curve_point *point);
long spline_curve_point_count(const spline_curve *curve);
// Appends the point to the curve, which then owns it.
void spline_curve_append(spline_curve *curve, spline_curve_point *point);
// A new result in *out, or null when memory runs out or a varying dimension has no
// points.
void spline_curve_evaluate(const spline_curve *curve, long segments, spline_curve_result **out);
void spline_curve_eval_free(spline_curve_result *result);
// Samples one dimension of degree p over control values c and knots k: S + 1 samples
// per increasing span, spans whose recursion would divide by zero left out. The
// samples go into *samples (room for (n + 2p + 3)(S + 1) values), their number into
// *count.
void bspl_to_points(long p, long n, const double *c, const double *k, long segments, double *samples,
                    long *count);
// The same for dims dimensions of one degree at once, over their control values
// c[0..dims-1] and the knots they share (each sample's blending weights are worked out
// once for all of them): the samples of dimension d go into samples[d], their number,
// the same for every dimension, into *count.
void bspl_to_points_dims(long p, long n, long dims, const double *const *c, const double *k, long segments,
                         double *const *samples, long *count);
// Sample i of dimension d, the last one for an index past the end, 0 without samples.
double spline_curve_sample(const spline_curve_result *r, long d, long i);
long spline_curve_sample_count(const spline_curve_result *r, long d);
