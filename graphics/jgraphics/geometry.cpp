// Geometry without a context: points in rectangles and rounded rectangles, rectangle
// overlap and containment, segment crossings and sides of a line.
#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

// Left and top edges belong to the rectangle, right and bottom do not, so side-by-side rectangles
// never both claim a point: with x 0 and width 10, 0 is in and 10 is out. An empty rectangle holds
// no point.
bool in_rect(pt p, rect r)
{
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

}  // namespace

long jgraphics_ptinrect(pt p, rect r)
{
    return in_rect(p, r) ? 1 : 0;
}

long jgraphics_ptinroundedrect(pt p, rect r, double ovalwidth, double ovalheight)
{
    const double rx = ovalwidth, ry = ovalheight;
    if (!in_rect(p, r)) return 0;
    // The oval sizes serve as corner radii, not diameters. Between the corner columns, or below
    // between the corner rows, the bounds test already settles it: at width 100 and radius 10, x
    // from 10 up to 90 is in. Only points near a corner pay for building the path.
    if (r.width >= 2 * rx && r.x + rx <= p.x && p.x < r.x + r.width - rx) return 1;
    if (r.height >= 2 * ry && r.y + ry <= p.y && p.y < r.y + r.height - ry) return 1;
    juce::Path shape;
    shape.addRoundedRectangle(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                              static_cast<float>(r.height), static_cast<float>(rx), static_cast<float>(ry));
    return shape.contains(static_cast<float>(p.x), static_cast<float>(p.y)) ? 1 : 0;
}

long jgraphics_rectintersectsrect(const rect *a, const rect *b)
{
    if (!a || !b) return 0;
    // Strict comparisons: rectangles that merely share an edge do not overlap. Yes is -1 here, not
    // 1, so test for nonzero.
    return a->width > 0 && a->height > 0 && b->x < a->x + a->width && a->x < b->x + b->width &&
                   b->y < a->y + a->height && a->y < b->y + b->height
               ? -1
               : 0;
}

long jgraphics_rectcontainsrect(const rect *outer, const rect *inner)
{
    if (!outer || !inner) return 0;
    // Shared edges count as inside, so a rectangle contains itself.
    return inner->x >= outer->x && inner->x + inner->width <= outer->x + outer->width &&
                   inner->y >= outer->y && inner->y + inner->height <= outer->y + outer->height
               ? -1
               : 0;
}

long jgraphics_lines_intersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                               double y4, double *ix, double *iy)
{
    const juce::Line<float> a(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                              static_cast<float>(y2));
    const juce::Line<float> b(static_cast<float>(x3), static_cast<float>(y3), static_cast<float>(x4),
                              static_cast<float>(y4));
    juce::Point<float> at;
    const bool crosses = a.intersects(b, at);
    // Written even without a crossing; use the point only when the result is 1.
    if (ix) *ix = at.x;
    if (iy) *iy = at.y;
    return crosses ? 1 : 0;
}

long jgraphics_line_intersects_rect(double x1, double y1, double x2, double y2, rect r, double *ix,
                                    double *iy)
{
    const double right = r.x + r.width, bottom = r.y + r.height;
    const double edges[4][4] = {
        {r.x, r.y, right, r.y},        // top
        {r.x, r.y, r.x, bottom},       // left
        {right, r.y, right, bottom},   // right
        {r.x, bottom, right, bottom},  // bottom
    };
    // The first edge hit in table order wins, not the one nearest the start: going up from (5, 20)
    // to (5, -5) through a 10 by 10 rectangle at the origin gives (5, 0), not (5, 10). A segment
    // wholly inside meets no edge and gives 0.
    for (const auto &e : edges)
        if (jgraphics_lines_intersect(x1, y1, x2, y2, e[0], e[1], e[2], e[3], ix, iy)) return 1;
    return 0;
}

long jgraphics_points_on_same_side_of_line(double ax, double ay, double bx, double by, double lx1, double ly1,
                                           double lx2, double ly2)
{
    const double dx = lx2 - lx1, dy = ly2 - ly1;
    // The cross product's sign tells the side. For the line (0, 0) to (10, 0), points (3, 2) and
    // (7, -1) give 20 and -10: opposite sides. A point on the line gives 0, which counts as not
    // the same side.
    const double sa = dx * (ay - ly1) - dy * (ax - lx1);
    const double sb = dx * (by - ly1) - dy * (bx - lx1);
    return sa * sb > 0 ? 1 : 0;
}
