// Strokes: smooth curves a sketch draws from control points given one at a time, a
// "line" strip in three dimensions or a "basic2d" ribbon in the x-y plane whose colour,
// width, outline and texture coordinate may change along it. Nothing is drawn before
// "endstroke", which evaluates the whole curve.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "sketch.h"
#include "spline_curve.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// kOutColor records that an outline colour was given. Until then the outline is drawn in the fill
// colour.
enum { kClosed = 1, kOutline = 2, kOutColor = 4 };

// The line kind holds x, y, z and four colour values from kRed. The basic2d kind holds x, y, a
// fill colour at 2..5, an outline colour at 6..9, the width at 10 and a texture coordinate at 11.
constexpr long kLineDims = 7, kBasicDims = 13;
// More segments per span would keep a stroke evaluating for minutes.
constexpr long kMostSegments = 4096;
// Dimensions of the line kind.
constexpr long kRed = 3;
// Dimensions of the basic2d kind.
constexpr long kFill = 2, kOut = 6, kWidth = 10, kTex = 11;

// The stroke being built. tmpl holds the current value of every dimension, and each new point is a
// copy of it; point_count tells whether a parameter change comes before or after the first point.
struct t_sketch_stroke {
    object ob;
    long flags;
    long point_count;
    long segments;
    spline_curve *curve;
    spline_curve_point *tmpl;
};

ruvclass *g_line_class = nullptr;
ruvclass *g_basic_class = nullptr;

// On failure, whatever was allocated stays in x for the caller to release through object_free.
// `values` must hold at least dims entries.
bool make_stroke(t_sketch_stroke *x, long dims, long flags, const double *values)
{
    x->flags = flags;
    x->segments = 20;
    x->curve = spline_curve_new(dims, -1);
    x->tmpl = spline_curve_point_new(dims, nullptr);
    if (!x->curve || !x->tmpl) return false;
    for (long d = 0; d < dims; ++d) x->tmpl->values[d] = values[d];
    return true;
}

void *stroke_new(ruvclass *c, long dims, long flags, long coords, const double *values)
{
    auto *x = static_cast<t_sketch_stroke *>(object_alloc(c));
    if (!x) return nullptr;
    if (!make_stroke(x, dims, flags, values)) {
        object_free(x);
        return nullptr;
    }
    // The coordinates start as order 3. The other dimensions keep the order the new curve gave
    // them until vary or an "order" parameter changes it.
    for (long d = 0; d < coords; ++d) x->curve->orders[d] = 3;
    return x;
}

void *sketch_stroke_line_new(void)
{
    static const double values[kLineDims] = {0, 0, 0, 0, 0, 0, 1};
    return stroke_new(g_line_class, kLineDims, 0, 3, values);
}

void *sketch_stroke_basic2d_new(void)
{
    // Black fill and outline, both with alpha 1, and a width of 0.001. kOutline is set from the
    // start, so a ribbon is outlined until "outline 0".
    static const double values[kBasicDims] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0.001, 0, 0};
    return stroke_new(g_basic_class, kBasicDims, kOutline, 2, values);
}

// The template never joins the curve, which receives copies, so it is freed on its own.
void sketch_stroke_free(t_sketch_stroke *x)
{
    spline_curve_free(x->curve);
    spline_curve_point_free(x->tmpl);
}

// The coordinates given go into the template; a copy of it becomes the next point.
void add_point(t_sketch_stroke *x, long coords, long argc, atom *argv)
{
    // A coordinate left out keeps the value of the point before: after 1 2 3, "strokepoint 5" adds
    // 5 2 3.
    for (long d = 0; d < coords; ++d)
        if (d < argc) x->tmpl->values[d] = (double)sketch_arg_float(argc, argv, d);
    // Since the point is a copy, a later strokeparam changes the points still to come and not the
    // ones already added.
    spline_curve_point *p = spline_curve_point_new(x->curve->dimensions, x->tmpl);
    if (!p) return;
    spline_curve_append(x->curve, p);
    x->point_count++;
}

void *sketch_stroke_line_strokepoint(t_sketch_stroke *x, symbol *, long argc, atom *argv)
{
    add_point(x, 3, argc, argv);
    return nullptr;
}

void *sketch_stroke_basic2d_strokepoint(t_sketch_stroke *x, symbol *, long argc, atom *argv)
{
    add_point(x, 2, argc, argv);
    return nullptr;
}

// Once points exist, the dimensions from..from+n-1 take the order of dimension 0 and
// so blend from the earlier points' value to the new one.
void vary(t_sketch_stroke *x, long from, long n)
{
    // Before the first point, a new value is just the start value for the whole stroke and nothing
    // has to blend, so the orders stay as they are.
    if (x->point_count < 1) return;
    for (long d = from; d < from + n; ++d) x->curve->orders[d] = x->curve->orders[0];
}

// Values 1.. of the list into the template from dimension `from`, at most n of them.
void take(t_sketch_stroke *x, long from, long n, long argc, atom *argv)
{
    // Argument 0 is the parameter's name, hence the + 1. Values left out keep their old setting:
    // "color 1 0" changes red and green, not blue or alpha.
    for (long i = 0; i < n && i + 1 < argc; ++i)
        x->tmpl->values[from + i] = sketch_arg_float(argc, argv, i + 1);
}

// The parameters both kinds share; false for a name of neither.
bool common_param(t_sketch_stroke *x, symbol *name, long argc, atom *argv)
{
    if (name == S("segments") || name == S("slices")) {
        // A known name without a value still returns true, so the caller does not go on to try its
        // own names.
        if (argc < 2) return true;
        // The value is cut to a whole number and raised to at least 1: 2.7 gives 2, and 0 or -5
        // gives 1. Above the limit it is reported and lowered to 4096.
        long n = std::max(1L, (long)sketch_arg_float(argc, argv, 1));
        if (n > kMostSegments) {
            object_error(nullptr, "sketch: strokeparam: %ld is more than %ld segments", n, kMostSegments);
            n = kMostSegments;
        }
        x->segments = n;
        return true;
    }
    if (name == S("order")) {
        // Without a value, the order of dimension 0 is applied to the others.
        long order = argc > 1 ? (long)sketch_arg_float(argc, argv, 1) : x->curve->orders[0];
        order = std::clamp(order, 1L, 64L);
        // Dimensions with an order below 1 are passed over. They join in once vary gives them the
        // order of dimension 0.
        for (long d = 0; d < x->curve->dimensions; ++d)
            if (x->curve->orders[d] >= 1) x->curve->orders[d] = order;
        return true;
    }
    return false;
}

// Null when the first argument is missing or not a symbol; both strokeparam methods then ignore
// the message.
symbol *param_name(long argc, atom *argv)
{
    return argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : nullptr;
}

void *sketch_stroke_line_strokeparam(t_sketch_stroke *x, symbol *, long argc, atom *argv)
{
    symbol *name = param_name(argc, argv);
    if (!name || common_param(x, name, argc, argv)) return nullptr;
    if (name == S("color")) {
        take(x, kRed, 4, argc, argv);
        vary(x, kRed, 4);
    } else if (name == S("alpha") && argc > 1) {
        take(x, kRed + 3, 1, argc, argv);
        // All four colour dimensions vary together, even for alpha alone, because endstroke looks
        // at red to decide whether the colour changes.
        vary(x, kRed, 4);
    }
    return nullptr;
}

void *sketch_stroke_basic2d_strokeparam(t_sketch_stroke *x, symbol *, long argc, atom *argv)
{
    symbol *name = param_name(argc, argv);
    if (!name || common_param(x, name, argc, argv)) return nullptr;
    if (name == S("color")) {
        take(x, kFill, 4, argc, argv);
        vary(x, kFill, 4);
        // Until an outline colour is given, the outline dimensions follow the fill. If "outcolor"
        // comes later, the points already added hold their fill colour as outline colour.
        if (!(x->flags & kOutColor))
            for (long i = 0; i < 4; ++i) x->tmpl->values[kOut + i] = x->tmpl->values[kFill + i];
    } else if (name == S("alpha")) {
        if (argc < 2) return nullptr;
        take(x, kFill + 3, 1, argc, argv);
        vary(x, kFill, 4);
    } else if (name == S("outcolor")) {
        // The flag counts for the whole stroke, not from this point on: endstroke then reads the
        // outline colour from the outline dimensions at each sample.
        x->flags |= kOutColor;
        take(x, kOut, 4, argc, argv);
        vary(x, kOut, 4);
    } else if (name == S("scale")) {
        if (argc < 2) return nullptr;
        // The value is the full width of the ribbon; offsets() halves it for either side.
        take(x, kWidth, 1, argc, argv);
        vary(x, kWidth, 1);
    } else if (name == S("closed")) {
        // Two flags for two users: the stroke's own keeps segmented_form from drawing end caps,
        // the curve's goes to the evaluation. No value is read, and no parameter clears them.
        x->flags |= kClosed;
        x->curve->flags |= SPLINE_CURVE_CLOSED;
    } else if (name == S("outline")) {
        if (argc < 2) return nullptr;
        if (sketch_arg_float(argc, argv, 1) != 0)
            x->flags |= kOutline;
        else
            x->flags &= ~kOutline;
    } else if (name == S("texture")) {
        if (argc < 2) return nullptr;
        take(x, kTex, 1, argc, argv);
        vary(x, kTex, 1);
    }
    return nullptr;
}

// ---- drawing ----

using Result = spline_curve_result;

// More than one sample means the dimension changes along the curve. Otherwise its first sample
// stands for the whole stroke.
bool varies(const Result *r, long d)
{
    return spline_curve_sample_count(r, d) > 1;
}

double at(const Result *r, long d, long n)
{
    return spline_curve_sample(r, d, n);
}

void colour_at(const Result *r, long from, long n)
{
    glColor4f((float)at(r, from, n), (float)at(r, from + 1, n), (float)at(r, from + 2, n),
              (float)at(r, from + 3, n));
}

// Evaluates the curve and draws it as one line strip, with as many vertices as dimension 0 has
// samples.
void *sketch_stroke_line_endstroke(t_sketch_stroke *x, symbol *, long, atom *)
{
    Result *r = nullptr;
    spline_curve_evaluate(x->curve, x->segments, &r);
    if (!r) return nullptr;
    // Set once ahead of the strip, this covers a stroke of constant colour. A varying colour is
    // set again before each vertex.
    colour_at(r, kRed, 0);
    const bool coloured = varies(r, kRed);
    const long count = spline_curve_sample_count(r, 0);
    glBegin(GL_LINE_STRIP);
    for (long n = 0; n < count; ++n) {
        if (coloured) colour_at(r, kRed, n);
        glVertex3f((float)at(r, 0, n), (float)at(r, 1, n), (float)at(r, 2, n));
    }
    glEnd();
    spline_curve_eval_free(r);
    return nullptr;
}

// A ribbon's samples, read once: its centre line, its texture coordinate and the
// offsets of its edges from the centre.
struct Ribbon {
    // Borrowed from the endstroke method, which frees it after the last drawing call.
    const Result *r;
    long L;
    // Each holds L entries. (-a, b) is the offset to the left edge and (a, -b) the one to the
    // right: going along +x with width 2, a is 0 and b is 1, so left lies at y + 1.
    std::vector<double> x, y, s, a, b;
    bool textured;
    long out;  // the outline colour's first dimension
    // A vertex of an edge, with its texture coordinate when coords is set.
    void left(long n, double an, double bn, bool coords) const
    {
        // The texture coordinate runs along the ribbon in s and across it in t, 0 on the left edge
        // and 1 on the right.
        if (coords) glTexCoord2f((float)s[n], 0);
        glVertex3f((float)(x[n] - an), (float)(y[n] + bn), 0);
    }
    void right(long n, double an, double bn, bool coords) const
    {
        if (coords) glTexCoord2f((float)s[n], 1);
        glVertex3f((float)(x[n] + an), (float)(y[n] - bn), 0);
    }
    void left(long n, double an, double bn) const { left(n, an, bn, textured); }
    void right(long n, double an, double bn) const { right(n, an, bn, textured); }
    void left(long n) const { left(n, a[n], b[n]); }
    void right(long n) const { right(n, a[n], b[n]); }
    // The mean of the offsets of the segments before and after point n, which eases the joint. A
    // turn from +x to +y at width 2 gives (0 + 1) / 2 = 0.5 for both a and b. Point 0 has no
    // earlier segment and keeps its own.
    double avg_a(long n) const { return n >= 1 ? (a[n] + a[n - 1]) / 2 : a[n]; }
    double avg_b(long n) const { return n >= 1 ? (b[n] + b[n - 1]) / 2 : b[n]; }
};

// The samples of dimension d, one per point of the ribbon: a dimension of fewer
// samples repeats its last one, one of none reads 0.
void read_samples(const Result *r, long d, long L, std::vector<double> &out)
{
    out.resize((size_t)L);
    // Samples past L are dropped, and a count of 0 never touches the sample pointer. With L = 5,
    // the samples 1, 2 become 1, 2, 2, 2, 2.
    const long n = std::clamp(spline_curve_sample_count(r, d), 0L, L);
    const double *samples = n > 0 ? r->arrays[d].samples : nullptr;
    std::copy(samples, samples + n, out.begin());
    std::fill(out.begin() + n, out.end(), n > 0 ? samples[n - 1] : 0.0);
}

// Fills a and b from the centre line. It needs x and y read, a and b sized, and L at least 2,
// since it reads entry L - 2.
void offsets(Ribbon &rb)
{
    const Result *r = rb.r;
    const long L = rb.L;
    // The direction before the first segment that has a length. Points that coincide keep the last
    // direction, which also avoids dividing by 0.
    double u = 1, v = 0;
    const bool wide = varies(r, kWidth);
    const double constant = at(r, kWidth, 0);
    for (long n = 0; n + 1 < L; ++n) {
        const double dx = rb.x[n + 1] - rb.x[n], dy = rb.y[n + 1] - rb.y[n];
        const double len = std::sqrt(dx * dx + dy * dy);
        if (len != 0) {
            u = dx / len;
            v = dy / len;
        }
        // Half the width at the segment's start. From (0, 0) to (3, 4) at width 2, u is 0.6 and v
        // is 0.8, so a = 0.8 and b = 0.6.
        const double h = (wide ? at(r, kWidth, n) : constant) / 2;
        rb.a[n] = v * h;
        rb.b[n] = u * h;
    }
    // No segment starts at the last point, so it takes the offsets of the one before, scaled by
    // the change in width: from 2 to 3 they grow by 1.5. A previous width of 0 gives 0 instead of
    // a division by it.
    double fa = rb.a[L - 2], fb = rb.b[L - 2];
    if (wide) {
        const double before = at(r, kWidth, L - 2);
        const double f = before != 0 ? at(r, kWidth, L - 1) / before : 0;
        fa *= f;
        fb *= f;
    }
    rb.a[L - 1] = fa;
    rb.b[L - 1] = fb;
}

// The whole ribbon as a single strip in one colour. The outline is drawn in that same current
// colour, so this form suits strokes whose fill is constant and whose outline needs no colour of
// its own.
void simple_form(const Ribbon &rb, bool outline)
{
    const long L = rb.L;
    colour_at(rb.r, kFill, 0);
    glBegin(GL_TRIANGLE_STRIP);
    for (long n = 0; n + 1 < L; ++n) {
        rb.left(n, rb.avg_a(n), rb.avg_b(n));
        rb.right(n, rb.avg_a(n), rb.avg_b(n));
    }
    rb.left(L - 1);
    rb.right(L - 1);
    glEnd();
    if (!outline) return;
    // The outline takes no texture coordinates of its own.
    glBegin(GL_LINE_LOOP);
    // Out along the right edge and back along the left; the loop joins the last vertex to the
    // first and so closes both ends.
    for (long n = 0; n < L; ++n) rb.right(n, rb.avg_a(n), rb.avg_b(n), false);
    for (long n = L - 1; n >= 0; --n) rb.left(n, rb.avg_a(n), rb.avg_b(n), false);
    glEnd();
}

// A line across the ribbon at sample n. It opens its own glBegin, so it must be called outside any
// other.
void cap(const Ribbon &rb, long n)
{
    colour_at(rb.r, rb.out, n);
    glBegin(GL_LINES);
    rb.left(n);
    rb.right(n);
    glEnd();
}

// Draws segment by segment, each with its own strip and edge lines. Neighbours use the same
// unaveraged offsets at their shared point, so the pieces meet.
void segmented_form(const Ribbon &rb, bool outline, bool closed)
{
    const Result *r = rb.r;
    const long L = rb.L;
    const bool fill_varies = varies(r, kFill);
    const bool out_varies = varies(r, rb.out);
    for (long n = 0; n + 1 < L; ++n) {
        // A constant fill colour is still set again for each segment, because the outline of the
        // previous one may have changed GL's current colour.
        if (!fill_varies) colour_at(r, kFill, 0);
        glBegin(GL_TRIANGLE_STRIP);
        // The colour changes between the two pairs of vertices, so smooth shading blends it along
        // the segment.
        if (fill_varies) colour_at(r, kFill, n);
        rb.left(n);
        rb.right(n);
        if (fill_varies) colour_at(r, kFill, n + 1);
        rb.left(n + 1);
        rb.right(n + 1);
        glEnd();
        if (!outline) continue;
        if (!out_varies) colour_at(r, rb.out, 0);
        // The start cap comes before the edge lines open their glBegin.
        if (n == 0 && !closed) cap(rb, 0);
        glBegin(GL_LINES);
        for (int side = 0; side < 2; ++side)
            for (long m = n; m <= n + 1; ++m) {
                if (out_varies) colour_at(r, rb.out, m);
                if (side == 0)
                    rb.left(m);
                else
                    rb.right(m);
            }
        glEnd();
    }
    if (outline && !closed) {
        cap(rb, L - 1);
        sketch_gl_report_error("YOWSER2");
    }
}

void *sketch_stroke_basic2d_endstroke(t_sketch_stroke *x, symbol *, long, atom *)
{
    Result *r = nullptr;
    spline_curve_evaluate(x->curve, x->segments, &r);
    if (!r) return nullptr;
    // The outline reads its own colour dimensions once "outcolor" was given, and the fill's
    // otherwise.
    Ribbon rb{r, spline_curve_sample_count(r, 0), {}, {}, {}, {}, {}, false, (x->flags & kOutColor) ? kOut : kFill};
    // A single sample has no direction to set the edges against, so nothing is drawn.
    if (rb.L >= 2) {
        read_samples(r, 0, rb.L, rb.x);
        read_samples(r, 1, rb.L, rb.y);
        read_samples(r, kTex, rb.L, rb.s);
        rb.a.assign((size_t)rb.L, 0);
        rb.b.assign((size_t)rb.L, 0);
        offsets(rb);
        GLint texturing = 0;
        glGetIntegerv(GL_TEXTURE_2D, &texturing);
        rb.textured = texturing != 0;
        const bool outline = x->flags & kOutline, closed = x->flags & kClosed,
                   outcolor = x->flags & kOutColor;
        // Segments are needed when the fill colour varies, when a textured ribbon is outlined, or
        // when the outline has its own colour. In the remaining cases one colour does for
        // everything and simple_form is enough.
        const bool segmented =
            varies(r, kFill) || (rb.textured && outline) || (!rb.textured && outline && outcolor);
        if (segmented)
            segmented_form(rb, outline, closed);
        else
            simple_form(rb, outline);
    }
    spline_curve_eval_free(r);
    return nullptr;
}

// Both kinds share the struct and the free method. They are registered under "nobox", the same
// name m_beginstroke uses to create them.
ruvclass *stroke_class(const char *name, method mnew, method point, method param, method end)
{
    ruvclass *c =
        class_new(name, mnew, sketch_method(sketch_stroke_free), (long)sizeof(t_sketch_stroke), nullptr, 0);
    if (!c) return nullptr;
    // atomtype_cant suits the untyped object_method calls below, which hand over the symbol, count
    // and argument pointer as they are.
    class_addmethod(c, point, "strokepoint", atomtype_cant, 0);
    class_addmethod(c, param, "strokeparam", atomtype_cant, 0);
    class_addmethod(c, end, "endstroke", atomtype_cant, 0);
    class_register(S("nobox"), c);
    return c;
}

}  // namespace

void sketch_stroke_line_init(void)
{
    g_line_class = stroke_class("sketch_stroke_line", sketch_method(sketch_stroke_line_new),
                                sketch_method(sketch_stroke_line_strokepoint),
                                sketch_method(sketch_stroke_line_strokeparam),
                                sketch_method(sketch_stroke_line_endstroke));
}

void sketch_stroke_basic2d_init(void)
{
    g_basic_class = stroke_class("sketch_stroke_basic2d", sketch_method(sketch_stroke_basic2d_new),
                                 sketch_method(sketch_stroke_basic2d_strokepoint),
                                 sketch_method(sketch_stroke_basic2d_strokeparam),
                                 sketch_method(sketch_stroke_basic2d_endstroke));
}

// Has to run before the first "beginstroke", which looks the classes up by name.
void sketch_stroke_classes_init(void)
{
    sketch_stroke_line_init();
    sketch_stroke_basic2d_init();
}

// ---- the sketch's stroke messages ----

namespace {

void pass(t_sketch *x, const char *selector, symbol *s, long argc, atom *argv)
{
    // Without a stroke in progress the message is ignored. The count is cast to pointer size to
    // fit the untyped call.
    if (x->stroke) object_method(x->stroke, S(selector), s, (void *)argc, argv);
}

void m_endstroke(t_sketch *x, symbol *s, long, atom *)
{
    if (!x->stroke) return;
    // The stroke opens its own glBegin, which GL does not allow inside another.
    sketch_close_begin(x);
    object_method(x->stroke, S("endstroke"), s, (void *)0L, nullptr);
    object_free(x->stroke);
    // Clearing the pointer makes later points, parameters and a second "endstroke" do nothing.
    x->stroke = nullptr;
}

void m_beginstroke(t_sketch *x, symbol *s, long argc, atom *argv)
{
    // A stroke still in progress is drawn and freed first, not dropped.
    m_endstroke(x, s, 0, nullptr);
    // Anything but the symbol "basic2d", including no argument, starts a line stroke.
    const bool basic = argc > 0 && atom_gettype(argv) == atomtype_sym && atom_getsym(argv) == S("basic2d");
    x->stroke = static_cast<object *>(
        object_new_typed(S("nobox"), S(basic ? "sketch_stroke_basic2d" : "sketch_stroke_line"), 0, nullptr));
}

void m_strokepoint(t_sketch *x, symbol *s, long argc, atom *argv)
{
    pass(x, "strokepoint", s, argc, argv);
}

void m_strokeparam(t_sketch *x, symbol *s, long argc, atom *argv)
{
    pass(x, "strokeparam", s, argc, argv);
}

}  // namespace

void sketch_stroke_setup(ruvclass *c)
{
    const SketchMessage rows[] = {
        {sketch_method(m_beginstroke), "beginstroke"},
        {sketch_method(m_strokepoint), "strokepoint"},
        {sketch_method(m_strokeparam), "strokeparam"},
        {sketch_method(m_endstroke), "endstroke"},
    };
    sketch_add_messages(c, rows, atomtype_gimme);
}
