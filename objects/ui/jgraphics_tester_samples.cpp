// The 31 drawing samples of the graphics test box: paths, arcs, curves, caps and
// joins, dashes, gradients, images and image patterns, groups, offscreen surfaces,
// fill rules, text and text layouts. Samples 0 to 19 draw in a unit square scaled to
// the box; 20 to 30 draw in the box's own units.
#include <cmath>
#include <cstring>

#include "graphics/jgraphics/file_access.h"
#include "objects/ui/jgraphics_tester_internal.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/path.h"
#include "ruv/post.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// In radians, about 0.785 and 3.142. Both arc samples use these same ends, so one draws the 135
// degree part of the circle and the other the remaining 225 degrees.
constexpr double kArcFrom = 45 * kPi / 180, kArcTo = 180 * kPi / 180;

using G = t_jgraphics *;

// Scales the context so that 0 to 1 spans the box both ways: in a 200 by 100 box the point (0.5,
// 0.5) lands at (100, 50). It has to run before a sample adds coordinates or sets its own line
// width. The scale is not undone, so the context comes back to the caller still scaled.
void unit(G g, double w, double h)
{
    jgraphics_scale(g, w, h);
    jgraphics_set_line_width(g, 0.04);
}

void rgba(G g, double r, double gr, double b, double a = 1)
{
    jgraphics_set_source_rgba(g, r, gr, b, a);
}

// The rectangle runs from -0.5 to 0.5, so one corner sits in the middle of the box. Two sides show
// inside it and the other two lie outside.
void s_rectangle(G g, double w, double h)
{
    unit(g, w, h);
    jgraphics_rectangle(g, -0.5, -0.5, 1, 1);
    jgraphics_stroke(g);
}

// Expects unit() to have been called. The flag changes the direction of the arc alone; the disc at
// the centre and the two radii are the same for both samples.
void arc_with_helpers(G g, bool negative)
{
    if (negative)
        jgraphics_arc_negative(g, 0.5, 0.5, 0.4, kArcFrom, kArcTo);
    else
        jgraphics_arc(g, 0.5, 0.5, 0.4, kArcFrom, kArcTo);
    // Stroked before the colour and width change, since those take effect when a path is painted.
    // Stroking also ends the path, so the disc that follows does not join on to the arc.
    jgraphics_stroke(g);
    rgba(g, 1, 0.2, 0.2, 0.6);
    jgraphics_arc(g, 0.5, 0.5, 0.05, 0, 2 * kPi);
    jgraphics_fill(g);
    jgraphics_set_line_width(g, 0.03);
    jgraphics_move_to(g, 0.5, 0.5);
    // The radii end exactly where the arc does: this one at about (0.783, 0.783), the next at
    // (0.1, 0.5).
    jgraphics_line_to(g, 0.5 + 0.4 * std::cos(kArcFrom), 0.5 + 0.4 * std::sin(kArcFrom));
    jgraphics_move_to(g, 0.5, 0.5);
    jgraphics_line_to(g, 0.5 + 0.4 * std::cos(kArcTo), 0.5 + 0.4 * std::sin(kArcTo));
    jgraphics_stroke(g);
}

void s_arc(G g, double w, double h)
{
    unit(g, w, h);
    arc_with_helpers(g, false);
}

void s_arc_negative(G g, double w, double h)
{
    unit(g, w, h);
    arc_with_helpers(g, true);
}

void s_curve_rectangle(G g, double w, double h)
{
    unit(g, w, h);
    const double x0 = 0.1, y0 = 0.1, x1 = 0.9, y1 = 0.9;
    jgraphics_move_to(g, x0, (y0 + y1) / 2);
    // Both control points sit on the same corner, which pulls the curve towards it. This first
    // piece goes from the middle of the left side, (0.1, 0.5), to the middle of the top, (0.5,
    // 0.1), and the next three go round the same way.
    jgraphics_curve_to(g, x0, y0, x0, y0, (x0 + x1) / 2, y0);
    jgraphics_curve_to(g, x1, y0, x1, y0, x1, (y0 + y1) / 2);
    jgraphics_curve_to(g, x1, y1, x1, y1, (x1 + x0) / 2, y1);
    jgraphics_curve_to(g, x0, y1, x0, y1, x0, (y0 + y1) / 2);
    jgraphics_close_path(g);
    rgba(g, 0.5, 0.5, 1);
    // The preserving fill keeps the path, so the half-transparent stroke follows the same outline
    // without building it again.
    jgraphics_fill_preserve(g);
    rgba(g, 0.5, 0, 0, 0.5);
    jgraphics_stroke(g);
}

void s_curve_to(G g, double w, double h)
{
    unit(g, w, h);
    jgraphics_move_to(g, 0.1, 0.5);
    jgraphics_curve_to(g, 0.4, 0.9, 0.6, 0.1, 0.9, 0.5);
    jgraphics_stroke(g);
    rgba(g, 1, 0.2, 0.2, 0.6);
    jgraphics_set_line_width(g, 0.03);
    // The red lines join each end of the curve to its own control point: (0.1, 0.5) to (0.4, 0.9),
    // and (0.6, 0.1) to (0.9, 0.5).
    jgraphics_move_to(g, 0.1, 0.5);
    jgraphics_line_to(g, 0.4, 0.9);
    jgraphics_move_to(g, 0.6, 0.1);
    jgraphics_line_to(g, 0.9, 0.5);
    jgraphics_stroke(g);
}

// The path figure of the path samples.
void figure(G g)
{
    // Adds to the path and paints nothing. The path is left open, ending at (0.5, 0.5): callers
    // that fill it close it first, which draws the last side back to (0.5, 0.1).
    jgraphics_move_to(g, 0.5, 0.1);
    jgraphics_line_to(g, 0.9, 0.9);
    // Relative to (0.9, 0.9), so it ends at (0.5, 0.9), where the curve begins.
    jgraphics_rel_line_to(g, -0.4, 0);
    jgraphics_curve_to(g, 0.2, 0.9, 0.2, 0.5, 0.5, 0.5);
}

// Paints the caller's current path twice. The fill must be the preserving one, or nothing would be
// left to stroke.
void fill_blue_stroke_black(G g)
{
    rgba(g, 0, 0, 1);
    jgraphics_fill_preserve(g);
    rgba(g, 0, 0, 0);
    jgraphics_stroke(g);
}

void s_fill_and_stroke2(G g, double w, double h)
{
    unit(g, w, h);
    figure(g);
    jgraphics_close_path(g);
    // A second closed shape in the same path, a diamond through (0.25, 0.1), (0.45, 0.3), (0.25,
    // 0.5) and (0.05, 0.3). One fill and one stroke then paint both shapes.
    jgraphics_move_to(g, 0.25, 0.1);
    jgraphics_rel_line_to(g, 0.2, 0.2);
    jgraphics_rel_line_to(g, -0.2, 0.2);
    jgraphics_rel_line_to(g, -0.2, -0.2);
    jgraphics_close_path(g);
    fill_blue_stroke_black(g);
}

void s_fill_and_stroke(G g, double w, double h)
{
    unit(g, w, h);
    figure(g);
    jgraphics_close_path(g);
    fill_blue_stroke_black(g);
}

void s_gradient(G g, double w, double h)
{
    unit(g, w, h);
    // Runs from white at y = 0 to black at y = 1 over the whole box, as a background for the ball.
    // If a pattern can't be made, its part is left out and the rest still draws.
    if (t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, 1)) {
        jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
        jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 1);
        jgraphics_rectangle(g, 0, 0, 1, 1);
        jgraphics_set_source(g, p);
        jgraphics_fill(g);
        jgraphics_pattern_destroy(p);
    }
    // The ramp goes from a circle of radius 0.1 at (0.45, 0.4) to one of radius 0.5 at (0.4, 0.4).
    // The disc's centre is about 0.141 from the outer circle's centre, so its far edge is about
    // 0.441 away and stays within the ramp.
    if (t_jpattern *p = jgraphics_pattern_create_radial(0.45, 0.4, 0.1, 0.4, 0.4, 0.5)) {
        jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
        jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 1);
        jgraphics_set_source(g, p);
        jgraphics_arc(g, 0.5, 0.5, 0.3, 0, 2 * kPi);
        jgraphics_fill(g);
        jgraphics_pattern_destroy(p);
    }
}

// The application's picture, found by name along the search path or among its
// resources; posts when it is missing.
t_jsurface *prototype_image()
{
    char found[MAX_PATH_CHARS];
    short path = 0;
    // When the search fails, the support folder is tried with the plain name. The name is copied
    // again because the failed search may not have left it in the buffer.
    if (!ruv_jgraphics::locate_by_name("prototypes1.png", found, &path)) {
        path = path_getsupportpath();
        std::strcpy(found, "prototypes1.png");
    }
    // A path of 0 counts as not found, and no load is tried. The caller owns the surface returned
    // and must destroy it. The lookup is repeated at each call, so a missing picture is posted at
    // each paint of the two image samples.
    t_jsurface *s = path ? jgraphics_image_surface_create_referenced(found, path) : nullptr;
    if (!s) post("can't find prototypes1.png");
    return s;
}

// The last transform added applies to points first: move the centre to the origin, turn by 45
// degrees, move back. The centre (0.5, 0.5) stays in place, while the corner (0, 0) goes to about
// (0.5, -0.207), outside the box.
void rotate_about_centre(G g)
{
    jgraphics_translate(g, 0.5, 0.5);
    jgraphics_rotate(g, 45 * kPi / 180);
    jgraphics_translate(g, -0.5, -0.5);
}

void s_image(G g, double w, double h)
{
    unit(g, w, h);
    t_jsurface *s = prototype_image();
    if (!s) return;
    const double iw = static_cast<double>(jgraphics_image_surface_get_width(s));
    const double ih = static_cast<double>(jgraphics_image_surface_get_height(s));
    rotate_about_centre(g);
    // Brings the picture down to one unit each way, whatever its pixel size, so a picture that
    // isn't square is stretched with the box.
    jgraphics_scale(g, 1 / iw, 1 / ih);
    jgraphics_set_source_surface(g, s, 0, 0);
    jgraphics_paint(g);
    jgraphics_surface_destroy(s);
}

void s_imagepattern(G g, double w, double h)
{
    unit(g, w, h);
    t_jsurface *s = prototype_image();
    if (!s) return;
    const double iw = static_cast<double>(jgraphics_image_surface_get_width(s));
    const double ih = static_cast<double>(jgraphics_image_surface_get_height(s));
    if (t_jpattern *p = jgraphics_pattern_create_for_surface(s)) {
        jgraphics_pattern_set_extend(p, JGRAPHICS_EXTEND_REPEAT);
        rotate_about_centre(g);
        // Scaling comes after the turn and works from the square's (0, 0) corner, now at about
        // (0.5, -0.207). The unit square shrinks to a diagonal of 1 and reaches down to about
        // (0.5, 0.793).
        jgraphics_scale(g, 1 / std::sqrt(2.0), 1 / std::sqrt(2.0));
        t_jmatrix m;
        // The matrix takes drawing units to picture pixels, so one unit covers five pictures and
        // the repeat gives 5 by 5 tiles. With a picture 100 wide, x = 0.3 reads pixel 150, halfway
        // across the second tile.
        jgraphics_matrix_init_scale(&m, 5 * iw, 5 * ih);
        jgraphics_pattern_set_matrix(p, &m);
        jgraphics_set_source(g, p);
        jgraphics_rectangle(g, 0, 0, 1, 1);
        jgraphics_fill(g);
        jgraphics_pattern_destroy(p);
    }
    jgraphics_surface_destroy(s);
}

void s_path(G g, double w, double h)
{
    unit(g, w, h);
    figure(g);
    jgraphics_stroke(g);
}

// Adds a separate line to the path without painting it. The move keeps lines apart, so several
// guides can share one stroke.
void guide(G g, double x1, double y1, double x2, double y2)
{
    jgraphics_move_to(g, x1, y1);
    jgraphics_line_to(g, x2, y2);
}

void s_set_line_cap(G g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.12);
    const long caps[] = {JGRAPHICS_LINE_CAP_BUTT, JGRAPHICS_LINE_CAP_ROUND, JGRAPHICS_LINE_CAP_SQUARE};
    for (int i = 0; i < 3; ++i) {
        // The cap counts when the line is stroked, so each line needs its own stroke inside the
        // loop. They stand at x = 0.25, 0.5 and 0.75.
        jgraphics_set_line_cap(g, caps[i]);
        guide(g, 0.25 * (i + 1), 0.2, 0.25 * (i + 1), 0.8);
        jgraphics_stroke(g);
    }
    rgba(g, 1, 0.2, 0.2);
    jgraphics_set_line_width(g, 0.01);
    // Thin red lines over the thick ones mark the true ends at 0.2 and 0.8. Round and square caps
    // stick out past them by half the thick width, 0.06, and butt caps do not.
    for (int i = 0; i < 3; ++i) guide(g, 0.25 * (i + 1), 0.2, 0.25 * (i + 1), 0.8);
    jgraphics_stroke(g);
}

void s_set_line_join(G g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.16);
    const long joins[] = {JGRAPHICS_LINE_JOIN_MITER, JGRAPHICS_LINE_JOIN_BEVEL, JGRAPHICS_LINE_JOIN_ROUND};
    for (int i = 0; i < 3; ++i) {
        // Three corners one above the other: they start at y = 0.33, 0.63 and 0.93 and peak 0.2
        // higher.
        jgraphics_move_to(g, 0.3, 0.33 + 0.3 * i);
        jgraphics_rel_line_to(g, 0.2, -0.2);
        jgraphics_rel_line_to(g, 0.2, 0.2);
        // Set after the path is built but before the stroke, which is when the join is used.
        jgraphics_set_line_join(g, joins[i]);
        jgraphics_stroke(g);
    }
}

void s_dash(G g, double w, double h)
{
    unit(g, w, h);
    // Lengths on and off in turn: 0.2 drawn, 0.05 skipped, 0.05 drawn, 0.05 skipped, repeating
    // after 0.35.
    const double dashes[] = {0.2, 0.05, 0.05, 0.05};
    jgraphics_set_dash(g, dashes, 4, 0);
    figure(g);
    jgraphics_stroke(g);
}

void s_long_lines(G g, double w, double h)
{
    unit(g, w, h);
    const double colours[4][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        rgba(g, colours[i][0], colours[i][1], colours[i][2]);
        // The ends lie far outside the box, so the drawing must be clipped: the last line runs
        // from y = -80 to 80, which in a box 100 high is 8000 units either way.
        guide(g, 0.1 * (i + 1), -50 - 10 * i, 0.1 * (i + 1), 50 + 10 * i);
        jgraphics_stroke(g);
    }
}

void s_multi_segment_caps(G g, double w, double h)
{
    unit(g, w, h);
    // Three separate lines in one path. The width and cap set afterwards still apply, and the
    // single stroke puts caps on both ends of each line.
    for (double y : {0.3, 0.5, 0.7}) guide(g, 0.2, y, 0.8, y);
    jgraphics_set_line_width(g, 0.12);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_stroke(g);
}

void s_self_intersect(G g, double w, double h)
{
    unit(g, w, h);
    jgraphics_move_to(g, 0.3, 0.3);
    jgraphics_line_to(g, 0.7, 0.3);
    // Goes back over half of the line just drawn before turning down, so the path overlaps itself
    // within one stroke.
    jgraphics_line_to(g, 0.5, 0.3);
    jgraphics_line_to(g, 0.5, 0.7);
    jgraphics_set_line_width(g, 0.22);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_set_line_join(g, JGRAPHICS_LINE_JOIN_ROUND);
    jgraphics_stroke(g);
}

void s_clock(G g, double w, double h)
{
    unit(g, w, h);
    rgba(g, 1, 1, 1);
    jgraphics_paint(g);
    rgba(g, 0, 0, 0);
    jgraphics_set_line_width(g, 0.1);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_arc(g, 0.5, 0.5, 0.4, 0, 2 * kPi);
    jgraphics_stroke(g);
    rgba(g, 1, 1, 1, 0.6);
    // A dot on the ring at -60 degrees, at about (0.7, 0.154).
    jgraphics_arc(g, 0.5 + 0.4 * std::cos(-kPi / 3), 0.5 + 0.4 * std::sin(-kPi / 3), 0.05, 0, 2 * kPi);
    jgraphics_fill(g);
    rgba(g, 0.2, 0.2, 1, 0.6);
    // The hands keep the ring's width and round caps. The short one points at the dot and ends at
    // about (0.6, 0.327); the long one ends at about (0.76, 0.65). One stroke paints both, so the
    // 0.6 alpha is not doubled where they meet.
    guide(g, 0.5, 0.5, 0.5 + 0.2 * std::cos(-kPi / 3), 0.5 + 0.2 * std::sin(-kPi / 3));
    guide(g, 0.5, 0.5, 0.5 + 0.3 * std::cos(kPi / 6), 0.5 + 0.3 * std::sin(kPi / 6));
    jgraphics_stroke(g);
}

// Shared by the group and offscreen samples, so the two ways of fading it can be compared. It
// expects a context already scaled by unit().
void green_square(G g)
{
    jgraphics_rectangle(g, 0.2, 0.2, 0.6, 0.6);
    rgba(g, 0, 1, 0);
    jgraphics_fill_preserve(g);
    rgba(g, 0, 0, 1);
    jgraphics_stroke(g);
}

void s_group(G g, double w, double h)
{
    unit(g, w, h);
    rgba(g, 1, 0, 0);
    jgraphics_paint(g);
    // The square is first painted opaque into the group, then the result is blended once. Green at
    // half strength over red gives (0.5, 0.5, 0), and the blue outline mixes with the red
    // background, not with the green under it.
    jgraphics_push_group(g);
    green_square(g);
    jgraphics_pop_group_to_source(g);
    jgraphics_paint_with_alpha(g, 0.5);
}

void s_offscreen(G g, double w, double h)
{
    unit(g, w, h);
    rgba(g, 1, 0, 0);
    jgraphics_paint(g);
    // The pixel size is cut to whole numbers: a width of 200.7 gives 200. When no surface can be
    // made, the sample ends with just the red background.
    t_jsurface *s =
        jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, static_cast<long>(w), static_cast<long>(h));
    if (!s) return;
    t_jgraphics *off = jgraphics_create(s);
    if (off) {
        unit(off, w, h);
        green_square(off);
        jgraphics_destroy(off);
    }
    if (t_jpattern *p = jgraphics_pattern_create_for_surface(s)) {
        t_jmatrix m;
        // The context's own matrix turns unit coordinates back into surface pixels. With a scale
        // of 200 by 100, the point (0.5, 0.5) reads pixel (100, 50), so the surface is not
        // enlarged a second time.
        jgraphics_get_matrix(g, &m);
        jgraphics_pattern_set_matrix(p, &m);
        jgraphics_set_source(g, p);
        jgraphics_paint_with_alpha(g, 0.5);
        jgraphics_pattern_destroy(p);
    }
    jgraphics_surface_destroy(s);
}

void s_doughnut(G g, double w, double h)
{
    // With even-odd filling, an area covered by both squares stays empty. In a 150 by 150 box they
    // overlap from 50 to 100 each way, which makes the hole; at 200 by 200 they just touch at a
    // corner.
    jgraphics_set_fill_rule(g, JGRAPHICS_FILL_RULE_EVEN_ODD);
    jgraphics_rectangle(g, 0, 0, 100, 100);
    jgraphics_rectangle(g, w - 100, h - 100, 100, 100);
    rgba(g, 0.2, 0.8, 0);
    jgraphics_fill(g);
}

void s_fill_path_with_surface(G g, double w, double h)
{
    t_jsurface *s =
        jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, static_cast<long>(w), static_cast<long>(h));
    if (!s) return;
    // The hatching is drawn into the surface first and its context destroyed before the surface
    // becomes the source for the rounded shape.
    if (t_jgraphics *off = jgraphics_create(s)) {
        rgba(off, 0, 0, 0);
        jgraphics_diagonal_line_fill(off, 2, 0, 0, w, h);
        jgraphics_destroy(off);
    }
    jgraphics_rectangle_rounded(g, 0, 0, w, h, w, h);
    jgraphics_set_source_surface(g, s, 0, 0);
    jgraphics_fill_preserve(g);
    rgba(g, 0, 0, 0);
    jgraphics_set_line_width(g, 2);
    jgraphics_stroke(g);
    jgraphics_surface_destroy(s);
}

void s_antialiased_lines(G g, double w, double h)
{
    rgba(g, 0, 0, 0);
    jgraphics_set_line_width(g, 1);
    // In a box 200 wide this line is centred on 100.5 and covers 100 to 101, one whole column when
    // a unit is a pixel. The next, at 110, covers 109.5 to 110.5 and is shared between two
    // columns. The last two are slanted.
    guide(g, w / 2 + 0.5, 0, w / 2 + 0.5, h);
    guide(g, w / 2 + 10, 0, w / 2 + 10, h);
    guide(g, w / 2 + 10, 0, w / 2 + 100, h);
    guide(g, w / 2 - 10.5, 0, w / 2 - 100.5, h);
    jgraphics_stroke(g);
}

void s_image_surface_draw(G g, double w, double h)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 256, 256);
    if (!s) return;
    const jrgba c{0.1, 0.1, 1, 1};
    // Fills the surface one pixel at a time, 65536 calls at each paint, to exercise the pixel
    // setter. The draw then stretches the 256 by 256 square to the box.
    for (long y = 0; y < 256; ++y)
        for (long x = 0; x < 256; ++x) jgraphics_image_surface_set_pixel(s, x, y, &c);
    const rect src{0, 0, 256, 256}, dst{0, 0, w, h};
    jgraphics_image_surface_draw(g, s, &src, &dst);
    jgraphics_surface_destroy(s);
}

void s_textlayout(G g, double w, double h)
{
    t_jfont *f = jfont_create("Arial", 0, 0, 16);
    t_jtextlayout *l = jtextlayout_create();
    const char *text = jgraphics_tester_text();
    const long across[] = {JGRAPHICS_TEXT_JUSTIFICATION_LEFT, JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED,
                           JGRAPHICS_TEXT_JUSTIFICATION_RIGHT};
    const long down[] = {JGRAPHICS_TEXT_JUSTIFICATION_TOP, JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED,
                         JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM};
    const jrgba black{0, 0, 0, 1};
    const double cw = w / 3, ch = h / 3;
    rgba(g, 0, 0, 0);
    jgraphics_set_line_width(g, 1);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            jgraphics_rectangle(g, col * cw, row * ch, cw, ch);
            jgraphics_stroke(g);
            if (!l || !f) continue;
            // One horizontal and one vertical flag are added to give nine placements: row 0,
            // column 2 is right plus top. The one layout is set anew for each cell, while the cell
            // frames are drawn even without a font or layout.
            jtextlayout_set(l, text, f, col * cw, row * ch, cw, ch, across[col] + down[row], 0);
            jtextlayout_settextcolor(l, &black);
            jtextlayout_draw(l, g);
        }
    }
    jtextlayout_destroy(l);
    jfont_destroy(f);
}

// Shared by every test box for the life of the process.
t_jsurface *g_scroll_surface = nullptr;
// Counts paints of the scrolling sample; taken modulo the surface height, it is the row of the
// next dark pixel.
long g_scroll_counter = 0;

void s_scroll(G g, double w, double h)
{
    if (!g_scroll_surface) {
        // Sized by the first box to paint it. Later boxes of other sizes share this surface and
        // stretch it to fit.
        g_scroll_surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, static_cast<long>(w),
                                                          static_cast<long>(h));
        if (!g_scroll_surface) return;
        if (t_jgraphics *off = jgraphics_create(g_scroll_surface)) {
            rgba(off, 0.7, 0.7, 0.7);
            jgraphics_paint(off);
            jgraphics_destroy(off);
        }
    }
    t_jsurface *s = g_scroll_surface;
    const long sw = jgraphics_image_surface_get_width(s), sh = jgraphics_image_surface_get_height(s);
    // Moves the picture one pixel right at each paint, then refills the freed column 0 with light
    // grey and one dark pixel. As the dark pixel drops a row each time, the old ones form a
    // slanted trail.
    jgraphics_image_surface_scroll(s, 0, 0, sw, sh, 1, 0, nullptr);
    const jrgba light{0.9, 0.9, 0.9, 1}, dark{0.3, 0.3, 0.3, 1};
    for (long y = 0; y < sh; ++y) jgraphics_image_surface_set_pixel(s, 0, y, &light);
    // With a height of 100 the row runs from 0 to 99 and starts again. The maximum with 1 keeps
    // the modulo from dividing by zero.
    jgraphics_image_surface_set_pixel(s, 0, g_scroll_counter++ % std::max(1L, sh), &dark);
    const rect src{0, 0, static_cast<double>(sw), static_cast<double>(sh)}, dst{0, 0, w, h};
    jgraphics_image_surface_draw(g, s, &src, &dst);
}

// Ignores the box size: the letter is placed at (5, 13) in the box's own units.
void s_showtext(G g, double, double)
{
    rgba(g, 0.7, 0.7, 0.7);
    jgraphics_select_font_face(g, "Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD);
    jgraphics_set_font_size(g, 8);
    jgraphics_move_to(g, 5, 13);
    jgraphics_show_text(g, "f");
}

void s_strokeroundedrect(G g, double w, double h)
{
    rgba(g, 0, 0, 0);
    // The 50 wide stroke reaches 25 to either side of the outline, so it covers the band from 25
    // to 75 in from the box's edge. The box must be more than 100 each way for the rectangle to
    // have a size.
    jgraphics_rectangle_rounded(g, 50, 50, w - 100, h - 100, 10, 10);
    jgraphics_set_line_width(g, 50);
    jgraphics_stroke(g);
}

void s_textlayouttransformed(G g, double w, double h)
{
    t_jfont *f = jfont_create("Arial", 0, 0, 16);
    t_jtextlayout *l = jtextlayout_create();
    if (f && l) {
        const jrgba black{0, 0, 0, 1};
        jtextlayout_set(l, "herding cats", f, 0, 0, w, h / 2, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, 0);
        jtextlayout_settextcolor(l, &black);
        jtextlayout_draw(l, g);
        // The layout is set once for the top half and drawn twice. The second copy reaches the
        // bottom half by the context's shift alone, which shows that layouts follow the transform.
        jgraphics_translate(g, 0, h / 2);
        jtextlayout_draw(l, g);
    }
    jtextlayout_destroy(l);
    jfont_destroy(f);
}

void s_ellipsevsoval(G g, double w, double h)
{
    jgraphics_scale(g, 0.5, 0.5);
    jgraphics_set_line_width(g, 1);
    // Both shapes get the same rectangle, red first and green over it, so red shows just where the
    // two outlines differ. The half scale keeps them in a quarter of the box.
    jgraphics_oval(g, 0, 0, w, h);
    rgba(g, 1, 0, 0);
    jgraphics_stroke(g);
    jgraphics_ellipse(g, 0, 0, w, h);
    rgba(g, 0, 1, 0);
    jgraphics_stroke(g);
}

void s_gradientmath(G g, double w, double h)
{
    // The ramp ends at the box height, not at 1, because this sample draws without unit().
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, h);
    if (!p) return;
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 1);
    jgraphics_set_source(g, p);
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(p);
}

// The position in the table is the sample number callers use, so new entries belong at the end and
// the count macro must grow with them. A shorter list would leave null entries at the end, and a
// longer one does not compile.
const jgraphics_tester_sample kSamples[JGRAPHICS_TESTER_SAMPLES] = {
    s_rectangle,
    s_arc,
    s_arc_negative,
    s_curve_rectangle,
    s_curve_to,
    s_fill_and_stroke2,
    s_fill_and_stroke,
    s_gradient,
    s_image,
    s_imagepattern,
    s_path,
    s_set_line_cap,
    s_set_line_join,
    s_dash,
    s_long_lines,
    s_multi_segment_caps,
    s_self_intersect,
    s_clock,
    s_group,
    s_offscreen,
    s_doughnut,
    s_fill_path_with_surface,
    s_antialiased_lines,
    s_image_surface_draw,
    s_textlayout,
    s_scroll,
    s_showtext,
    s_strokeroundedrect,
    s_textlayouttransformed,
    s_ellipsevsoval,
    s_gradientmath,
};

}  // namespace

// A number outside 0 to 30 gives null, so callers must test before calling the result.
jgraphics_tester_sample jgraphics_tester_getsample(long n)
{
    return n >= 0 && n < JGRAPHICS_TESTER_SAMPLES ? kSamples[n] : nullptr;
}

// The pointer must be cleared because s_scroll makes a new surface when it finds null. The next
// paint then sizes a new one to its own box and starts again at row 0.
void jgraphics_tester_freesamples(void)
{
    jgraphics_surface_destroy(g_scroll_surface);
    g_scroll_surface = nullptr;
    g_scroll_counter = 0;
}
