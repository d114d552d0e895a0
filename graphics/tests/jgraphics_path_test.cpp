// Paths and shapes: the elements that moves, lines, arcs and shapes add (through the
// user matrix or not), the current point, extents, containment, stored paths and
// their measurements, and the geometry helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ruv/sysmem.h"
#include "surface_pixels.h"

namespace {

using namespace ruvtest;

constexpr double kPi = 3.14159265358979323846;

struct Elem {
    int type;
    float x, y;  // the element's end point (0, 0 for a close)
};

// Copies the context's path, exports it as a raw array and keeps one end point per element. The
// array and the copied path are both owned here; they are released after the loop because it reads
// the array, and the returned vector holds plain values that outlive them.
std::vector<Elem> elements(t_jgraphics *g)
{
    t_jpath *p = jgraphics_copy_path(g);
    t_jgraphics_path_elem *raw = nullptr;
    const long n = jgraphics_path_getpathelems(p, &raw);
    std::vector<Elem> out;
    for (long i = 0; i < n; ++i) {
        const t_jgraphics_path_elem &e = raw[i];
        // The curves end in a different pair of fields: a quadratic has one control point first
        // and ends in x2, y2, a cubic has two and ends in x3, y3. Moves, lines and closes take x1,
        // y1.
        switch (e.type) {
            case JGRAPHICS_PATH_QUADTO:
                out.push_back({e.type, e.x2, e.y2});
                break;
            case JGRAPHICS_PATH_CUBICTO:
                out.push_back({e.type, e.x3, e.y3});
                break;
            default:
                out.push_back({e.type, e.x1, e.y1});
        }
    }
    sysmem_freeptr(raw);
    jgraphics_path_destroy(p);
    return out;
}

void expect_elements(const std::vector<Elem> &got, const std::vector<Elem> &want)
{
    // A differing count ends the comparison here, since the loop would otherwise index past the
    // shorter list. The assertion leaves this helper alone; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "element " << i);
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_NEAR(got[i].x, want[i].x, 1e-4);
        EXPECT_NEAR(got[i].y, want[i].y, 1e-4);
    }
}

constexpr int M = JGRAPHICS_PATH_MOVETO, L = JGRAPHICS_PATH_LINETO, C = JGRAPHICS_PATH_CUBICTO,
              Z = JGRAPHICS_PATH_CLOSEPATH;

TEST(Path, ShapesByElements)
{
    struct Case {
        const char *what;
        void (*build)(t_jgraphics *);
        std::vector<Elem> want;
    };
    // A rectangle yields six elements because it draws a line back to its first corner before the
    // close. Three cases share this list, so a negative size must come out in the same corner
    // order as a plain one.
    const std::vector<Elem> square = {{M, 5, 5}, {L, 10, 5}, {L, 10, 10}, {L, 5, 10}, {L, 5, 5}, {Z, 0, 0}};
    const Case cases[] = {
        {"rectangle", [](t_jgraphics *g) { jgraphics_rectangle(g, 5, 5, 5, 5); }, square},
        {"rectangle of negative size", [](t_jgraphics *g) { jgraphics_rectangle(g, 10, 10, -5, -5); },
         square},
        {"rectangle under a translation",
         [](t_jgraphics *g) {
             jgraphics_translate(g, 1, 2);
             jgraphics_rectangle(g, 4, 3, 5, 5);
         },
         square},
        {"triangle",
         [](t_jgraphics *g) { jgraphics_triangle(g, 0, 0, 4, 0, 0, 3); },
         {{M, 0, 0}, {L, 4, 0}, {L, 0, 3}, {Z, 0, 0}}},
        {"relative moves and lines",
         [](t_jgraphics *g) {
             // Offsets count from the current point: 1, 1 plus 2, 0 gives 3, 1, then 0, 3 more
             // gives 3, 4. The curve's three pairs all count from 3, 4, so it ends at 3, 5;
             // offsets chained to one another would end at 5, 6.
             jgraphics_move_to(g, 1, 1);
             jgraphics_rel_line_to(g, 2, 0);
             jgraphics_rel_move_to(g, 0, 3);
             jgraphics_rel_curve_to(g, 1, 0, 1, 1, 0, 1);
         },
         {{M, 1, 1}, {L, 3, 1}, {M, 3, 4}, {C, 3, 5}}},
        {"line on an empty path starts at the origin",
         [](t_jgraphics *g) { jgraphics_line_to(g, 3, 4); },
         {{M, 0, 0}, {L, 3, 4}}},
        {"ellipse: four quarter curves from the top, clockwise",
         [](t_jgraphics *g) { jgraphics_ellipse(g, 0, 0, 20, 10); },
         {{M, 10, 0}, {C, 20, 5}, {C, 10, 10}, {C, 0, 5}, {C, 10, 0}, {Z, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new canvas per case, because the path and the user matrix would carry over.
        Canvas k;
        c.build(k.g);
        expect_elements(elements(k.g), c.want);
    }
}

TEST(Path, ArcsStartEndAndDirection)
{
    struct Case {
        const char *what;
        void (*build)(t_jgraphics *);
        float start_x, start_y, end_x, end_y;
        float probe_x, probe_y;  // a point the arc passes
    };
    // Angles grow from the x axis towards positive y. An arc from π to 0 has its end raised to 2π
    // and passes 3π/2, the point 0, -10; the negative arc goes down through π/2, the point 0, 10.
    // Both start and end alike, so the probe is what tells them apart. A probe of 0, 0 means none,
    // as in the oval case.
    const Case cases[] = {
        {"quarter arc", [](t_jgraphics *g) { jgraphics_arc(g, 0, 0, 10, 0, kPi / 2); }, 10, 0, 0, 10, 7.0711f,
         7.0711f},
        {"end moved up by a turn", [](t_jgraphics *g) { jgraphics_arc(g, 0, 0, 10, kPi, 0); }, -10, 0, 10, 0,
         0, -10},
        {"negative arc goes the other way",
         [](t_jgraphics *g) { jgraphics_arc_negative(g, 0, 0, 10, kPi, 0); }, -10, 0, 10, 0, 0, 10},
        {"oval arc", [](t_jgraphics *g) { jgraphics_ovalarc(g, 0, 0, 20, 10, 0, kPi / 2); }, 20, 0, 0, 10, 0,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Canvas k;
        c.build(k.g);
        const std::vector<Elem> e = elements(k.g);
        ASSERT_GE(e.size(), 3u);
        EXPECT_EQ(e.front().type, M);
        EXPECT_NEAR(e.front().x, c.start_x, 1e-3);
        EXPECT_NEAR(e.front().y, c.start_y, 1e-3);
        EXPECT_NEAR(e.back().x, c.end_x, 1e-3);
        EXPECT_NEAR(e.back().y, c.end_y, 1e-3);
        if (c.probe_x != 0 || c.probe_y != 0) {
            bool passes = false;
            // Element end points are tested, not the curve between them, so a probe has to lie
            // within 0.5 of a place where one piece of the arc ends.
            for (const Elem &p : e) passes |= std::hypot(p.x - c.probe_x, p.y - c.probe_y) < 0.5;
            EXPECT_TRUE(passes);
        }
    }
}

TEST(Path, ArcJoiningAndFullCircles)
{
    Canvas k;
    // A moved-to point alone is an empty path: the arc starts its own sub-path.
    jgraphics_move_to(k.g, 0, 0);
    jgraphics_arc(k.g, 0, 0, 10, 0, kPi / 2);
    std::vector<Elem> e = elements(k.g);
    EXPECT_EQ(e[0].type, M);
    EXPECT_EQ(e[1].type, M);
    EXPECT_NEAR(e[1].x, 10, 1e-4);

    // After a line, the arc is joined by a line to its first point.
    jgraphics_new_path(k.g);
    jgraphics_move_to(k.g, 0, 0);
    jgraphics_line_to(k.g, 1, 0);
    jgraphics_arc(k.g, 0, 0, 10, 0, kPi / 2);
    e = elements(k.g);
    EXPECT_EQ(e[2].type, L);
    EXPECT_NEAR(e[2].x, 10, 1e-4);
    for (size_t i = 1; i < e.size(); ++i) EXPECT_NE(e[i].type, M);

    // 5π is cut to one full turn: the arc ends where it began.
    jgraphics_new_path(k.g);
    jgraphics_arc(k.g, 0, 0, 10, 0, 5 * kPi);
    e = elements(k.g);
    EXPECT_NEAR(e.back().x, 10, 1e-3);
    EXPECT_NEAR(e.back().y, 0, 1e-3);
    t_jpath *p = jgraphics_copy_path(k.g);
    // The end point alone would also fit an arc of no length. One turn of radius 10 measures about
    // 62.8, while an uncut 5π would measure about 157.1 and end at -10, 0.
    EXPECT_NEAR(jgraphics_path_getlength(p), 2 * kPi * 10, 0.5);
    jgraphics_path_destroy(p);
}

TEST(Path, ArcUnderUnequalScaleIsAnEllipse)
{
    Canvas k;
    jgraphics_scale(k.g, 2, 1);
    jgraphics_arc(k.g, 0, 0, 10, 0, 2 * kPi);
    double x1, y1, x2, y2;
    // The arc was stored already scaled, reaching 20 across and 10 down from the origin. Extents
    // come back in user coordinates, so with the scale still set x2 would read 10; after the
    // reset, user and path coordinates are the same.
    jgraphics_identity_matrix(k.g);
    jgraphics_fill_extents(k.g, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(x1, -20, 0.1);
    EXPECT_NEAR(x2, 20, 0.1);
    EXPECT_NEAR(y1, -10, 0.1);
    EXPECT_NEAR(y2, 10, 0.1);
}

TEST(Path, ExtentsOfShapes)
{
    struct Case {
        const char *what;
        void (*build)(t_jgraphics *);
        double x1, y1, x2, y2;  // in path coordinates
    };
    const Case cases[] = {
        {"ellipse under a half scale shrinks",
         [](t_jgraphics *g) {
             jgraphics_scale(g, 0.5, 0.5);
             jgraphics_ellipse(g, 0, 0, 100, 100);
         },
         0, 0, 50, 50},
        {"oval under a half scale does not",
         [](t_jgraphics *g) {
             // The same numbers and scale as for the ellipse, but the oval is stored as given, so
             // swapping one call for the other changes the size under a matrix.
             jgraphics_scale(g, 0.5, 0.5);
             jgraphics_oval(g, 0, 0, 100, 100);
         },
         0, 0, 100, 100},
        {"a path built before a scale keeps its size",
         [](t_jgraphics *g) {
             jgraphics_rectangle(g, 0, 0, 10, 10);
             jgraphics_scale(g, 3, 3);
             jgraphics_rectangle(g, 0, 0, 1, 1);
         },
         0, 0, 10, 10},
        {"points after a scale are scaled",
         [](t_jgraphics *g) {
             jgraphics_scale(g, 3, 3);
             jgraphics_rectangle(g, 0, 0, 5, 1);
         },
         0, 0, 15, 3},
        {"pie segment", [](t_jgraphics *g) { jgraphics_piesegment(g, 0, 0, 10, 0, kPi / 2, 0); }, 0, 0, 10,
         10},
        {"an empty path", [](t_jgraphics *) {}, 1e9, 1e9, -1e9, -1e9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Canvas k;
        c.build(k.g);
        jgraphics_identity_matrix(k.g);
        double x1, y1, x2, y2;
        jgraphics_fill_extents(k.g, &x1, &y1, &x2, &y2);
        // The empty path answers with inverted extents near ±1e9, the first corner greater than
        // the second. Neighbouring floats lie 64 apart at that size, so 0.05 would be too strict
        // and 1000 is allowed instead.
        const double tolerance = std::abs(c.x1) > 1e6 ? 1e3 : 0.05;
        EXPECT_NEAR(x1, c.x1, tolerance);
        EXPECT_NEAR(y1, c.y1, tolerance);
        EXPECT_NEAR(x2, c.x2, tolerance);
        EXPECT_NEAR(y2, c.y2, tolerance);
    }
    // Extents come back in user coordinates.
    Canvas k;
    jgraphics_rectangle(k.g, 0, 0, 10, 10);
    jgraphics_scale(k.g, 2, 2);
    double x2 = 0;
    jgraphics_fill_extents(k.g, nullptr, nullptr, &x2, nullptr);
    EXPECT_NEAR(x2, 5, 1e-4);
}

TEST(Path, RoundedRectangleCornersAreClampedToTheBox)
{
    Canvas k;
    jgraphics_rectangle_rounded(k.g, 0, 0, 100, 50, 200, 200);
    // The full ellipse of the box: every point lies on it, no straight edges.
    t_jpath *p = jgraphics_copy_path(k.g);
    // The iterator refers to the path inside p instead of copying it, so p is destroyed after the
    // loop.
    juce::PathFlatteningIterator it(*jgraphics_juce_path_from_path(p));
    while (it.next()) {
        // Offsets from the centre 50, 25 are divided by the half axes, so the squares add up to 1
        // on the ellipse. A straight top edge would show: its point 75, 0 gives 0.25 + 1 = 1.25.
        const double nx = (it.x2 - 50) / 50.0, ny = (it.y2 - 25) / 25.0;
        EXPECT_NEAR(nx * nx + ny * ny, 1.0, 0.02) << it.x2 << ", " << it.y2;
    }
    jgraphics_path_destroy(p);

    // Plain corners with a zero oval: the rectangle's four corners are inside.
    jgraphics_new_path(k.g);
    jgraphics_rectangle_rounded(k.g, 0, 0, 10, 10, 0, 4);
    EXPECT_TRUE(jgraphics_in_fill(k.g, 0.2, 0.2 + 2));
    jgraphics_new_path(k.g);
    jgraphics_rectangle_rounded(k.g, 0, 0, 10, 10, 4, 4);
    EXPECT_FALSE(jgraphics_in_fill(k.g, 0.1, 0.1));
    EXPECT_TRUE(jgraphics_in_fill(k.g, 5, 0.5));
}

TEST(Path, BubblePointer)
{
    Canvas k;
    // Body 100 × 40, corners 10, pointer 20 wide at the middle of the bottom edge.
    jgraphics_bubble(k.g, 0, 0, 100, 40, 10, 50, 60, JGRAPHICS_BUBBLE_SIDE_BOTTOM, 0.5, 20);
    // The body ends at y = 40, so 50, 50 is inside through the pointer alone. At y = 45 the
    // pointer runs from 42.5 to 57.5, which leaves x = 30 outside.
    EXPECT_TRUE(jgraphics_in_fill(k.g, 50, 50));
    EXPECT_FALSE(jgraphics_in_fill(k.g, 30, 45));
    const std::vector<Elem> e = elements(k.g);
    bool tip = false;
    // The bounds leave out the first and last element so that both neighbours of the tip exist.
    // The bottom edge is drawn from right to left, hence 60 before the tip and 40 after it.
    for (size_t i = 1; i + 1 < e.size(); ++i)
        if (e[i].x == 50 && e[i].y == 60) {
            tip = true;
            EXPECT_NEAR(e[i - 1].x, 60, 1e-4);  // base from 40 to 60, centred
            EXPECT_NEAR(e[i + 1].x, 40, 1e-4);
        }
    EXPECT_TRUE(tip);

    // An arrow wider than the edge between the corners is cut to it.
    jgraphics_new_path(k.g);
    // With corners of 10 on a height of 40, the left edge is straight from y = 10 to y = 30. The
    // width of 500 is cut to those 20, and as this edge is drawn upwards, 30 comes before the tip.
    jgraphics_bubble(k.g, 0, 0, 100, 40, 10, -30, 20, JGRAPHICS_BUBBLE_SIDE_LEFT, 0.5, 500);
    const std::vector<Elem> left = elements(k.g);
    for (size_t i = 1; i + 1 < left.size(); ++i)
        if (left[i].x == -30) {
            EXPECT_NEAR(left[i - 1].y, 30, 1e-4);
            EXPECT_NEAR(left[i + 1].y, 10, 1e-4);
        }

    // A body of a pixel or less adds nothing.
    jgraphics_new_path(k.g);
    jgraphics_bubble(k.g, 0, 0, 1, 40, 5, 0, 0, 0, 0, 5);
    EXPECT_TRUE(elements(k.g).empty());
}

TEST(Path, CurrentPoint)
{
    Canvas k;
    double x = -1, y = -1;
    jgraphics_get_current_point(k.g, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    jgraphics_move_to(k.g, 2, 3);
    jgraphics_line_to(k.g, 7, 3);
    jgraphics_line_to(k.g, 7, 8);
    jgraphics_get_current_point(k.g, &x, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    jgraphics_close_path(k.g);
    jgraphics_get_current_point(k.g, &x, nullptr);
    EXPECT_EQ(x, 2);
    // In user coordinates.
    jgraphics_scale(k.g, 2, 2);
    jgraphics_get_current_point(k.g, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1.5);
}

TEST(Path, StoredPaths)
{
    Canvas k;
    jgraphics_move_to(k.g, 0, 0);
    jgraphics_line_to(k.g, 30, 40);
    t_jpath *p = jgraphics_copy_path(k.g);
    EXPECT_NEAR(jgraphics_path_getlength(p), 50, 1e-3);
    double x = 0, y = 0;
    jgraphics_path_getpointalongpath(p, 25, &x, &y);
    EXPECT_NEAR(x, 15, 1e-3);
    EXPECT_NEAR(y, 20, 1e-3);
    jgraphics_path_getpointalongpath(p, 500, &x, &y);
    EXPECT_NEAR(x, 30, 1e-3);
    double nx = 0, ny = 0;
    // The returned value is the distance along the path to the nearest point, not the gap to it.
    // Projected on the direction 0.6, 0.8, the point 30, 0 lies 30 · 0.6 = 18 along, at 10.8,
    // 14.4; the gap would be 24.
    EXPECT_NEAR(jgraphics_path_getnearestpoint(p, 30, 0, &nx, &ny), 18, 1e-3);
    EXPECT_NEAR(nx, 10.8, 1e-3);
    EXPECT_NEAR(ny, 14.4, 1e-3);
    EXPECT_TRUE(jgraphics_path_intersectsline(p, 0, 40, 30, 0));
    EXPECT_FALSE(jgraphics_path_intersectsline(p, 20, 0, 30, 0));

    t_jpath *outline = jgraphics_path_createstroked(p, 4, JGRAPHICS_LINE_JOIN_MITER, JGRAPHICS_LINE_CAP_BUTT);
    const juce::Path &o = *jgraphics_juce_path_from_path(outline);
    // The line's normal is 0.8, -0.6. A width of 4 covers 2 on either side of the middle point 15,
    // 20, so 1.5 along the normal is inside and 3 is outside.
    EXPECT_TRUE(o.contains(15 + 1.5f * 0.8f, 20 - 1.5f * 0.6f));
    EXPECT_FALSE(o.contains(15 + 3 * 0.8f, 20 - 3 * 0.6f));
    jgraphics_path_destroy(outline);

    // Appending goes through the user matrix: a copy is mapped a second time.
    jgraphics_new_path(k.g);
    jgraphics_scale(k.g, 2, 2);
    // p is a separate copy, so clearing the context's path left it usable. Its points go through
    // the scale here, which takes the length from 50 to 100.
    jgraphics_append_path(k.g, p);
    t_jpath *twice = jgraphics_copy_path(k.g);
    EXPECT_NEAR(jgraphics_path_getlength(twice), 100, 1e-3);
    jgraphics_path_destroy(twice);
    jgraphics_path_destroy(p);
    jgraphics_path_destroy(nullptr);

    // An empty path exports no elements; the block is freed all the same.
    jgraphics_new_path(k.g);
    t_jpath *empty = jgraphics_copy_path(k.g);
    t_jgraphics_path_elem *elems = nullptr;
    EXPECT_EQ(jgraphics_path_getpathelems(empty, &elems), 0);
    sysmem_freeptr(elems);
    jgraphics_path_destroy(empty);
}

TEST(Path, ContainmentFollowsTheFillRule)
{
    Canvas k;
    jgraphics_rectangle(k.g, 0, 0, 10, 10);
    jgraphics_rectangle(k.g, 2, 2, 6, 6);
    // Both rectangles run in the same direction, so 5, 5 is wound twice: not zero, hence inside.
    // Under the even-odd rule two counts as outside, while 1, 1 is enclosed once and stays inside.
    EXPECT_TRUE(jgraphics_in_fill(k.g, 5, 5));
    // The rule takes effect with the next fill or stroke.
    jgraphics_set_fill_rule(k.g, JGRAPHICS_FILL_RULE_EVEN_ODD);
    jgraphics_fill_preserve(k.g);
    EXPECT_FALSE(jgraphics_in_fill(k.g, 5, 5));
    EXPECT_TRUE(jgraphics_in_fill(k.g, 1, 1));
    EXPECT_TRUE(jgraphics_path_intersects_line(k.g, -5, 5, 1, 5));
    EXPECT_FALSE(jgraphics_path_intersects_line(k.g, -5, -5, -1, -1));
    // Points are mapped by the user matrix first.
    jgraphics_scale(k.g, 10, 10);
    EXPECT_TRUE(jgraphics_in_fill(k.g, 0.1, 0.1));
    // Mapped, the point becomes 15, 15, beyond the outer rectangle; unmapped it would be inside,
    // so this check is the one that shows the mapping.
    EXPECT_FALSE(jgraphics_in_fill(k.g, 1.5, 1.5));
}

TEST(Path, RoundCornersReplacesThePath)
{
    Canvas k;
    jgraphics_rectangle(k.g, 0, 0, 20, 20);
    jgraphics_path_roundcorners(k.g, 5);
    // The corner's circle is centred at 15, 5. This point is 4.7 away on both axes, about 6.6 in
    // all, more than the radius of 5; in the sharp rectangle it would be inside.
    EXPECT_FALSE(jgraphics_in_fill(k.g, 19.7, 0.3));
    EXPECT_FALSE(jgraphics_in_fill(k.g, 19.7, 19.7));
    EXPECT_TRUE(jgraphics_in_fill(k.g, 10, 0.5));
}

TEST(Geometry, PointsAndRectangles)
{
    // The rectangle spans 10 to 30 and 10 to 20. Its left and top edges belong to it, its right
    // and bottom edges do not.
    const rect r{10, 10, 20, 10};
    EXPECT_TRUE(jgraphics_ptinrect({10, 10}, r));
    EXPECT_FALSE(jgraphics_ptinrect({30, 15}, r));
    EXPECT_FALSE(jgraphics_ptinrect({15, 20}, r));
    EXPECT_FALSE(jgraphics_ptinroundedrect({10, 10}, r, 4, 4));  // outside the corner
    EXPECT_TRUE(jgraphics_ptinroundedrect({20, 10}, r, 4, 4));   // middle of the top edge
    EXPECT_TRUE(jgraphics_ptinroundedrect({10, 15}, r, 4, 4));   // middle of the left edge
    EXPECT_TRUE(jgraphics_ptinroundedrect({12.5, 12.5}, r, 4, 4));
    EXPECT_FALSE(jgraphics_ptinroundedrect({40, 15}, r, 4, 4));

    struct Case {
        rect a, b;
        // A yes is -1 and a no is 0, so the exact value is compared. The second answer tells
        // whether a holds b; equal rectangles hold each other, and two that merely meet at x = 10
        // do not intersect.
        long intersects, contains;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, -1, 0},
        {{0, 0, 10, 10}, {2, 2, 3, 3}, -1, -1},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, 0, 0},
        {{3, 3, 0, 5}, {0, 0, 10, 10}, 0, 0},  // a zero-width first rectangle
        {{0, 0, 10, 10}, {0, 0, 10, 10}, -1, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(jgraphics_rectintersectsrect(&c.a, &c.b), c.intersects);
        EXPECT_EQ(jgraphics_rectcontainsrect(&c.a, &c.b), c.contains);
    }
}

TEST(Geometry, LinesAndSides)
{
    double x = 0, y = 0;
    EXPECT_TRUE(jgraphics_lines_intersect(0, 0, 10, 10, 0, 10, 10, 0, &x, &y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
    // The arguments are segments, not endless lines: extended, these two would meet at 5, 5, but
    // the first stops at 1, 1.
    EXPECT_FALSE(jgraphics_lines_intersect(0, 0, 1, 1, 0, 10, 10, 0, &x, &y));

    // Crossing left and right: the left edge comes first in the order of the edges.
    EXPECT_EQ(jgraphics_line_intersects_rect(-5, 15, 50, 15, rect{10, 10, 20, 10}, &x, &y), 1);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 15);
    EXPECT_EQ(jgraphics_line_intersects_rect(12, 12, 14, 14, rect{10, 10, 20, 10}, &x, &y), 0);

    EXPECT_EQ(jgraphics_points_on_same_side_of_line(0, 1, 5, 2, 0, 0, 10, 0), 1);
    EXPECT_EQ(jgraphics_points_on_same_side_of_line(0, 1, 5, -2, 0, 0, 10, 0), 0);
    // A point on the line, such as 3, 0 on the x axis, is on neither side, so the answer is 0.
    EXPECT_EQ(jgraphics_points_on_same_side_of_line(3, 0, 5, 2, 0, 0, 10, 0), 0);
}

}  // namespace
