// The current path of a context: moves, lines, curves, arcs and shapes added through
// the user matrix, the current point, tests on the path, and stored paths with their
// measurements and element export.
#include <algorithm>
#include <cmath>
#include <limits>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "ruv/sysmem.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// A coordinate in single precision, kept finite: a larger double would become infinite,
// and an infinite coordinate times a zero entry of a transform is not a number, which
// takes away the whole shape rather than only its part far out.
float finite_float(double v)
{
    constexpr double kMost = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -kMost, kMost));
}

juce::Point<float> mapped(const juce::AffineTransform &t, double x, double y)
{
    return juce::Point<float>(finite_float(x), finite_float(y)).transformedBy(t);
}

// Points are mapped as they are added, so the stored path is in mapped coordinates and a later
// change of the user matrix does not move what is already there.
juce::Point<float> user_point(t_jgraphics *g, double x, double y)
{
    return mapped(g->state->user_matrix, x, y);
}

// Appends a shape built in user coordinates in the context's scratch path.
void append_scratch(t_jgraphics *g)
{
    g->path.addPath(g->scratch, g->state->user_matrix);
    g->scratch.clear();
}

// Only one shape at a time can be built in the scratch path, and append_scratch must follow to
// bring it into the current path.
juce::Path &fresh_scratch(t_jgraphics *g)
{
    g->scratch.clear();
    return g->scratch;
}

// Adds an arc (toolkit angles, from the top clockwise) over the box; under a user
// matrix the whole path goes to user coordinates and back, so that the arc follows the
// matrix (an ellipse under unequal scales).
template <typename AddFn>
void add_in_user_space(t_jgraphics *g, AddFn add)
{
    const juce::AffineTransform &user = g->state->user_matrix;
    if (user.isIdentity()) {
        add(g->path);
        return;
    }
    // Everything stored goes through the inverse first, so that the forward transform below puts
    // the old points back where they were, up to rounding, and maps only the new ones for the
    // first time.
    g->path.applyTransform(g->state->inverse_user_matrix);
    add(g->path);
    g->path.applyTransform(user);
}

// Takes angles measured from the positive x axis; the toolkit measures from the top, a quarter
// turn earlier, hence the added kPi / 2. An angle of 0 becomes pi/2, the rightmost point.
void add_arc(t_jgraphics *g, double xc, double yc, double rx, double ry, double from, double to)
{
    const float start = static_cast<float>(from + kPi / 2.0), end = static_cast<float>(to + kPi / 2.0);
    const float x = finite_float(xc - rx), y = finite_float(yc - ry);
    const float w = finite_float(2.0 * rx), h = finite_float(2.0 * ry);
    // Read before the path is changed. On an empty path the arc starts a sub-path; otherwise a
    // line joins the last point to the start of the arc.
    const bool empty = g->path.isEmpty();
    add_in_user_space(g, [&](juce::Path &p) { p.addArc(x, y, w, h, start, end, empty); });
}

// Raises the end angle by whole turns until it is not below the start, then limits the sweep to
// one turn. From 3pi/2 to pi/2 the end becomes 5pi/2, half a turn; from 0 to 5pi it is cut to 2pi.
// Equal angles give no sweep.
double clockwise_end(double angle1, double angle2)
{
    double e = angle2;
    while (angle1 > e) e += kTwoPi;
    if (e - angle1 > kTwoPi) e = angle1 + kTwoPi;
    return e;
}

void write_point(juce::Point<float> p, double *x, double *y)
{
    if (x) *x = p.x;
    if (y) *y = p.y;
}

}  // namespace

// ---- building ----

void jgraphics_new_path(t_jgraphics *g)
{
    g->path.clear();
}

void jgraphics_move_to(t_jgraphics *g, double x, double y)
{
    g->path.startNewSubPath(user_point(g, x, y));
}

void jgraphics_line_to(t_jgraphics *g, double x, double y)
{
    g->path.lineTo(user_point(g, x, y));
}

void jgraphics_curve_to(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3, double y3)
{
    g->path.cubicTo(user_point(g, x1, y1), user_point(g, x2, y2), user_point(g, x3, y3));
}

// The stored point goes back through the inverse, so the answer is in the user coordinates in
// force now, not those in force when the point was added.
void jgraphics_get_current_point(t_jgraphics *g, double *x, double *y)
{
    write_point(g->path.getCurrentPosition().transformedBy(g->state->inverse_user_matrix), x, y);
}

void jgraphics_rel_move_to(t_jgraphics *g, double dx, double dy)
{
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_move_to(g, x + dx, y + dy);
}

void jgraphics_rel_line_to(t_jgraphics *g, double dx, double dy)
{
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_line_to(g, x + dx, y + dy);
}

// All three offsets count from the point where the curve begins, not from one another: from (10,
// 10), offsets (0, 5), (5, 10) and (10, 10) give (10, 15), (15, 20) and (20, 20).
void jgraphics_rel_curve_to(t_jgraphics *g, double dx1, double dy1, double dx2, double dy2, double dx3,
                            double dy3)
{
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    jgraphics_curve_to(g, x + dx1, y + dy1, x + dx2, y + dy2, x + dx3, y + dy3);
}

void jgraphics_close_path(t_jgraphics *g)
{
    g->path.closeSubPath();
}

// ---- arcs ----

void jgraphics_arc(t_jgraphics *g, double xc, double yc, double radius, double angle1, double angle2)
{
    add_arc(g, xc, yc, radius, radius, angle1, clockwise_end(angle1, angle2));
}

// The mirror of clockwise_end: the end angle is lowered by whole turns until it is not above the
// start. From 0 to pi/2 the end becomes -3pi/2, three quarters of a turn backwards.
void jgraphics_arc_negative(t_jgraphics *g, double xc, double yc, double radius, double angle1, double angle2)
{
    double e = angle2;
    while (angle1 < e) e -= kTwoPi;
    if (angle1 - e > kTwoPi) e = angle1 - kTwoPi;
    add_arc(g, xc, yc, radius, radius, angle1, e);
}

void jgraphics_ovalarc(t_jgraphics *g, double xc, double yc, double radiusx, double radiusy, double angle1,
                       double angle2)
{
    add_arc(g, xc, yc, radiusx, radiusy, angle1, clockwise_end(angle1, angle2));
}

// Normalises its angles as clockwise_end does. The last argument sizes the hole against the outer
// circle: 0.5 with a radius of 20 leaves a hole of radius 10, and 0 a full wedge.
void jgraphics_piesegment(t_jgraphics *g, double xc, double yc, double radius, double angle1, double angle2,
                          double innercircleproportionalsize)
{
    while (angle1 > angle2) angle2 += kTwoPi;
    const float end = static_cast<float>((angle2 - angle1 > kTwoPi ? angle1 + kTwoPi : angle2) + kPi / 2.0);
    const float start = static_cast<float>(angle1 + kPi / 2.0);
    const float x = finite_float(xc - radius), y = finite_float(yc - radius);
    const float d = finite_float(2.0 * radius);
    const float inner = static_cast<float>(innercircleproportionalsize);
    add_in_user_space(g, [&](juce::Path &p) { p.addPieSegment(x, y, d, d, start, end, inner); });
}

// ---- shapes ----

void jgraphics_rectangle(t_jgraphics *g, double x, double y, double width, double height)
{
    // Sorting the edges lets width and height be negative and keeps the corner order the same: x
    // 10 with width -4 spans 6 to 10.
    const double left = std::min(x, x + width), right = std::max(x, x + width);
    const double top = std::min(y, y + height), bottom = std::max(y, y + height);
    juce::Path &p = g->path;
    p.startNewSubPath(user_point(g, left, top));
    p.lineTo(user_point(g, right, top));
    p.lineTo(user_point(g, right, bottom));
    p.lineTo(user_point(g, left, bottom));
    p.lineTo(user_point(g, left, top));
    p.closeSubPath();
}

void jgraphics_rectangle_rounded(t_jgraphics *g, double x, double y, double width, double height,
                                 double ovalwidth, double ovalheight)
{
    const float fx = finite_float(x), fy = finite_float(y);
    const float w = finite_float(width), h = finite_float(height);
    // The corner ovals are full widths, not radii, and are held to the size of the box: an
    // ovalwidth of 60 on a width of 40 becomes 40, which leaves no straight top edge to draw.
    const float ow = std::max(std::min(finite_float(ovalwidth), w), 0.0f);
    const float oh = std::max(std::min(finite_float(ovalheight), h), 0.0f);
    const bool corners = ow > 0.0f && oh > 0.0f;
    const float pi = static_cast<float>(kPi);
    juce::Path &p = fresh_scratch(g);
    p.startNewSubPath(fx, fy + oh / 2);
    // Toolkit angles: three quarters of a turn is the left side and a full turn the top. Passing
    // false makes each corner continue the outline rather than start a new sub-path.
    if (corners) p.addArc(fx, fy, ow, oh, 3 * pi / 2, 2 * pi, false);
    if (w - ow > 0) p.lineTo(fx + w - ow / 2, fy);
    if (corners) p.addArc(fx + w - ow, fy, ow, oh, 0, pi / 2, false);
    if (h - oh > 0) p.lineTo(fx + w, fy + h - oh / 2);
    if (corners) p.addArc(fx + w - ow, fy + h - oh, ow, oh, pi / 2, pi, false);
    if (w - ow > 0) p.lineTo(fx + ow / 2, fy + h);
    if (corners) p.addArc(fx, fy + h - oh, ow, oh, pi, 3 * pi / 2, false);
    p.closeSubPath();
    append_scratch(g);
}

void jgraphics_ellipse(t_jgraphics *g, double x, double y, double width, double height)
{
    fresh_scratch(g).addEllipse(finite_float(x), finite_float(y), finite_float(width), finite_float(height));
    append_scratch(g);
}

void jgraphics_oval(t_jgraphics *g, double x, double y, double width, double height)
{
    const float fx = finite_float(x), fy = finite_float(y);
    const float w = finite_float(width), h = finite_float(height);
    g->path.startNewSubPath(fx + w / 2, fy);
    g->path.addArc(fx, fy, w, h, 0.0f, static_cast<float>(kTwoPi), true);
    g->path.closeSubPath();
}

void jgraphics_triangle(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3, double y3)
{
    g->path.startNewSubPath(user_point(g, x1, y1));
    g->path.lineTo(user_point(g, x2, y2));
    g->path.lineTo(user_point(g, x3, y3));
    g->path.closeSubPath();
}

// Draws a rounded body clockwise from the top left, breaking off on the chosen side to go out to
// the tip and back. The tip is an absolute point in user coordinates, and a side that matches none
// of the four leaves the plain body.
void jgraphics_bubble(t_jgraphics *g, double bodyx, double bodyy, double bodywidth, double bodyheight,
                      double cornersize, double arrowtipx, double arrowtipy, long side, double arrowedgeprop,
                      double arrowwidth)
{
    const float x = finite_float(bodyx), y = finite_float(bodyy);
    const float w = finite_float(bodywidth), h = finite_float(bodyheight);
    if (!(w > 1.0f && h > 1.0f)) return;
    const float tx = finite_float(arrowtipx), ty = finite_float(arrowtipy);
    const float prop = static_cast<float>(arrowedgeprop), aw = static_cast<float>(arrowwidth);
    // The radius is held to half the shorter side, so opposite corners cannot overlap: a
    // cornersize of 30 on a 100 by 40 body gives 20.
    const float r = std::min({static_cast<float>(cornersize), w / 2, h / 2}), d = 2 * r;
    const float pi = static_cast<float>(kPi);
    // Where the pointer's base starts along an edge of the given length.
    auto base_start = [&](float edge, float b) { return std::max((edge - d - b) * prop, 0.0f); };
    juce::Path &p = fresh_scratch(g);
    p.startNewSubPath(x + r, y);

    // The base is never wider than the straight part of the edge. With w 100, r 10, aw 20 and prop
    // 0.5, base_start gives (100 - 20 - 20) * 0.5 = 30, so the base runs from x + 40 to x + 60.
    float b = std::min(w - d, aw), s = x + r + base_start(w, b);
    if (side == JGRAPHICS_BUBBLE_SIDE_TOP) {
        p.lineTo(s, y);
        p.lineTo(tx, ty);
        p.lineTo(s + b, y);
    }
    p.lineTo(x + w - r, y);
    if (r > 0) p.addArc(x + w - d, y, d, d, 0, pi / 2, false);

    b = std::min(h - d, aw);
    s = y + r + base_start(h, b);
    if (side == JGRAPHICS_BUBBLE_SIDE_RIGHT) {
        p.lineTo(x + w, s);
        p.lineTo(tx, ty);
        p.lineTo(x + w, s + b);
    }
    p.lineTo(x + w, y + h - r);
    if (r > 0) p.addArc(x + w - d, y + h - d, d, d, pi / 2, pi, false);

    b = std::min(w - d, aw);
    s = x + r + base_start(w, b);
    if (side == JGRAPHICS_BUBBLE_SIDE_BOTTOM) {
        // This edge is drawn from right to left, so the far end of the base comes first; the other
        // order would make the outline cross itself.
        p.lineTo(s + b, y + h);
        p.lineTo(tx, ty);
        p.lineTo(s, y + h);
    }
    p.lineTo(x + r, y + h);
    if (r > 0) p.addArc(x, y + h - d, d, d, pi, 3 * pi / 2, false);

    b = std::min(h - d, aw);
    s = y + r + base_start(h, b);
    if (side == JGRAPHICS_BUBBLE_SIDE_LEFT) {
        p.lineTo(x, s + b);
        p.lineTo(tx, ty);
        p.lineTo(x, s);
    }
    p.lineTo(x, y + r);
    if (r > 0) p.addArc(x, y, d, d, 3 * pi / 2, 2 * pi, false);
    p.closeSubPath();
    append_scratch(g);
}

void jgraphics_path_roundcorners(t_jgraphics *g, double radius)
{
    g->path = g->path.createPathWithRoundedCorners(static_cast<float>(radius));
}

// ---- tests on the current path ----

long jgraphics_in_fill(t_jgraphics *g, double x, double y)
{
    return g->path.contains(user_point(g, x, y)) ? 1 : 0;
}

// Counts only crossings of the outline: a line lying wholly inside a closed shape gives 0.
long jgraphics_path_intersects_line(t_jgraphics *g, double x1, double y1, double x2, double y2)
{
    return g->path.intersectsLine(juce::Line<float>(user_point(g, x1, y1), user_point(g, x2, y2))) ? 1 : 0;
}

void jgraphics_fill_extents(t_jgraphics *g, double *x1, double *y1, double *x2, double *y2)
{
    // The limits start inside out so that the first segment replaces them all. With no segments
    // they stay, and under an identity matrix x1 comes back as 1e9 and x2 as -1e9.
    float lox = 1e9f, loy = 1e9f, hix = -1e9f, hiy = -1e9f;
    // Curves are measured as short straight segments, so the extents fit the drawn curve and not
    // its control points, which may lie outside it.
    juce::PathFlatteningIterator it(g->path, juce::AffineTransform(),
                                    juce::Path::defaultToleranceForMeasurement);
    while (it.next()) {
        lox = std::min({lox, it.x1, it.x2});
        hix = std::max({hix, it.x1, it.x2});
        loy = std::min({loy, it.y1, it.y2});
        hiy = std::max({hiy, it.y1, it.y2});
    }
    const juce::AffineTransform &inverse = g->state->inverse_user_matrix;
    write_point(juce::Point<float>(lox, loy).transformedBy(inverse), x1, y1);
    write_point(juce::Point<float>(hix, hiy).transformedBy(inverse), x2, y2);
}

// ---- stored paths ----

t_jpath *jgraphics_copy_path(t_jgraphics *g)
{
    // The caller owns the record and frees it with jgraphics_path_destroy. It is a copy, so later
    // drawing in the context does not alter it.
    return new t_jpath{g->path};
}

void jgraphics_append_path(t_jgraphics *g, t_jpath *p)
{
    if (p) g->path.addPath(p->path, g->state->user_matrix);
}

void jgraphics_path_destroy(t_jpath *p)
{
    delete p;
}

juce::Path *jgraphics_juce_path_from_path(t_jpath *p)
{
    return p ? &p->path : nullptr;
}

// Gives a new path for the caller to destroy and leaves p unchanged. A join other than miter or
// round falls to bevel, and a cap other than butt or round to square.
t_jpath *jgraphics_path_createstroked(t_jpath *p, double thickness, long join, long cap)
{
    if (!p) return nullptr;
    const auto joint = join == JGRAPHICS_LINE_JOIN_MITER   ? juce::PathStrokeType::mitered
                       : join == JGRAPHICS_LINE_JOIN_ROUND ? juce::PathStrokeType::curved
                                                           : juce::PathStrokeType::beveled;
    const auto end = cap == JGRAPHICS_LINE_CAP_BUTT    ? juce::PathStrokeType::butt
                     : cap == JGRAPHICS_LINE_CAP_ROUND ? juce::PathStrokeType::rounded
                                                       : juce::PathStrokeType::square;
    auto *out = new t_jpath;
    juce::PathStrokeType(static_cast<float>(thickness), joint, end)
        .createStrokedPath(out->path, p->path, juce::AffineTransform(), 1.0f);
    return out;
}

long jgraphics_path_intersectsline(t_jpath *p, double x1, double y1, double x2, double y2)
{
    if (!p) return 0;
    return p->path.intersectsLine(juce::Line<float>(static_cast<float>(x1), static_cast<float>(y1),
                                                    static_cast<float>(x2), static_cast<float>(y2)))
               ? 1
               : 0;
}

double jgraphics_path_getlength(t_jpath *p)
{
    return p ? p->path.getLength() : 0.0;
}

void jgraphics_path_getpointalongpath(t_jpath *p, double distance, double *x, double *y)
{
    if (p) write_point(p->path.getPointAlongPath(static_cast<float>(distance)), x, y);
}

// The result is the distance from the start of the path to the nearest point, not the gap between
// that point and (x, y); it can be passed to jgraphics_path_getpointalongpath.
double jgraphics_path_getnearestpoint(t_jpath *p, double x, double y, double *nearx, double *neary)
{
    if (!p) return 0.0;
    juce::Point<float> nearest;
    const float along = p->path.getNearestPoint({static_cast<float>(x), static_cast<float>(y)}, nearest);
    write_point(nearest, nearx, neary);
    return along;
}

// Walks the path twice, once to size the array and once to fill it. The array passes to the caller
// through elems.
long jgraphics_path_getpathelems(t_jpath *p, t_jgraphics_path_elem **elems)
{
    if (!elems) return 0;
    long count = 0;
    if (p) {
        juce::Path::Iterator it(p->path);
        while (it.next()) ++count;
    }
    auto *out =
        static_cast<t_jgraphics_path_elem *>(sysmem_newptrclear(count * sizeof(t_jgraphics_path_elem)));
    *elems = out;
    // A failed allocation reports 0 entries, so a caller that goes by the count does not read the
    // null array.
    if (!p || !out) return out ? count : 0;
    juce::Path::Iterator it(p->path);
    for (long i = 0; i < count && it.next(); ++i) {
        t_jgraphics_path_elem &e = out[i];
        switch (it.elementType) {
            case juce::Path::Iterator::startNewSubPath:
                e = {it.x1, it.y1, 0, 0, 0, 0, JGRAPHICS_PATH_MOVETO};
                break;
            case juce::Path::Iterator::lineTo:
                e = {it.x1, it.y1, 0, 0, 0, 0, JGRAPHICS_PATH_LINETO};
                break;
            case juce::Path::Iterator::quadraticTo:
                e = {it.x1, it.y1, it.x2, it.y2, 0, 0, JGRAPHICS_PATH_QUADTO};
                break;
            case juce::Path::Iterator::cubicTo:
                e = {it.x1, it.y1, it.x2, it.y2, it.x3, it.y3, JGRAPHICS_PATH_CUBICTO};
                break;
            case juce::Path::Iterator::closePath:
                e = {0, 0, 0, 0, 0, 0, JGRAPHICS_PATH_CLOSEPATH};
                break;
        }
    }
    return count;
}
