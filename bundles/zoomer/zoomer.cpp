// The box class zoomer: a rectangle inside the box that the mouse moves, resizes by
// eight handles or draws anew, optionally keeping its proportions; the area outside it
// is shaded, and the rectangle goes out in coordinates from 0 to 1 of the box's size
// whenever it changes.
#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/common_symbols.h"
#include "ruv/dictionary.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

// Keeps a rectangle as four fractions of the box's size and turns it into pixels whenever it
// paints, hit-tests or drags. A mouse down picks a mode and freezes the pointer and the pixel
// rectangle; each drag then works out the whole rectangle afresh from that frozen start, and mouse
// up clears the mode. Mouse changes are written through the zoombox attribute, whose setter stores
// the fractions and redraws but sends nothing, so the handlers call output themselves. The entry
// function at the end registers the class and sets the class pointer that the constructor needs.
#define ZOOMER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The box record must stay the first member, because a t_zoomer pointer is also handed to the
// kernel as the object itself. The attributes reach the later fields through offsetof, so a
// changed field type needs the matching change in the attribute table.
struct t_zoomer {
    jbox b;
    // Fractions of the box's size, not pixels, so the rectangle scales along when the box is
    // resized.
    double x, y, width, height;
    outlet *out;
    jrgba brgba, frgba, frgba2;
    double downx, downy;
    double x0, y0, w0, h0;  // the rectangle in pixels at mouse down
    // A Mode value held from mouse down to mouse up; zero lets zoomer_mousemove hit-test the
    // hovering pointer.
    long mode;
    // The code compares this with 1. It is derived in zoomer_aspect_set but is also an attribute
    // of its own, so whichever is set last decides.
    char aspectmode;
    double aspect[2];
    // The size, in fractions of the box, that a double click restores; it is used when both are
    // above zero.
    double normalwidth, normalheight;
};

// The values index the cursor table in cursor_of, so a new or reordered mode needs the same change
// there.
enum Mode : long {
    kNone = 0,
    kMove = 1,
    kDraw = 2,
    kTop = 3,
    kTopLeft = 4,
    kLeft = 5,
    kBottomLeft = 6,
    kBottom = 7,
    kBottomRight = 8,
    kRight = 9,
    kTopRight = 10
};

// A handle drag keeps at least this much of either side.
constexpr double kLeast = 23;
constexpr double kHandle = 7;
constexpr double kEdge = 3;
// Stands for no limit on an axis: one that the mode does not move, or either axis while drawing.
constexpr double kFar = 1e9;
constexpr long kBoxFlags = 79;  // draws first inlet, no outline, draws inlets last, grows both ways

ruvclass *s_class = nullptr;

// Erases the signature for registration; the kernel must call the function with the argument types
// it was defined with, as the compiler no longer checks them.
template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

struct Rect {
    double x, y, w, h;
};

void box_size(t_zoomer *x, object *view, double *bw, double *bh)
{
    rect r{};
    jbox_get_rect_for_view(&x->b.ob, view, &r);
    *bw = r.width;
    *bh = r.height;
}

Rect pixels(const t_zoomer *x, double bw, double bh)
{
    return {x->x * bw, x->y * bh, x->width * bw, x->height * bh};
}

// Cuts toward zero, so the middle handles sit on a steady half-pixel position instead of drifting
// by fractions.
double trunc0(double v)
{
    return static_cast<double>(static_cast<long long>(v));
}

struct Handle {
    long mode;
    double left, top;
};

// The eight handles in hit-test order.
void handles(const Rect &z, Handle out[8])
{
    // The 3.5 is half of kHandle, which centres the square. A side from 50 with length 101 has its
    // middle at 100.5, cut to 100, so the handle runs from 96.5 to 103.5.
    const double midx = trunc0(z.x + z.w / 2) - 3.5, midy = trunc0(z.y + z.h / 2) - 3.5;
    // Subtracting the handle size puts the right and bottom handles inside the rectangle, flush
    // with its edge.
    const double right = z.x + z.w - kHandle, bottom = z.y + z.h - kHandle;
    out[0] = {kTop, midx, z.y};
    out[1] = {kTopLeft, z.x, z.y};
    out[2] = {kLeft, z.x, midy};
    out[3] = {kBottomLeft, z.x, bottom};
    out[4] = {kBottom, midx, bottom};
    out[5] = {kBottomRight, right, bottom};
    out[6] = {kRight, right, midy};
    out[7] = {kTopRight, right, z.y};
}

// Half open: the left and top edges count, the right and bottom ones do not. A width or height of
// zero or less contains no point.
bool inside(double px, double py, double l, double t, double w, double h)
{
    return px >= l && px < l + w && py >= t && py < t + h;
}

// Turns a pointer position into the mode a press there would start. With a rectangle at (50, 75)
// of 100 by 150, the point (51, 100) misses the handles and lies in the 3-pixel frame, giving
// kNone, while (60, 100) gives kMove.
long hit(const t_zoomer *x, const Rect &z, double px, double py)
{
    Handle hs[8];
    handles(z, hs);
    // The first match wins, so where handles overlap on a small rectangle the order set in handles
    // decides. They are tested before the body because they lie on top of it.
    for (const Handle &h : hs)
        if (inside(px, py, h.left, h.top, kHandle, kHandle)) return h.mode;
    if (inside(px, py, z.x, z.y, z.w, z.h))
        return inside(px, py, z.x + kEdge, z.y + kEdge, z.w - 2 * kEdge, z.h - 2 * kEdge) ? kMove : kNone;
    // With a fixed aspect a press outside does nothing, since a newly drawn rectangle starts empty
    // and has no proportions to keep.
    return x->aspectmode == 1 ? kNone : kDraw;
}

void output(t_zoomer *x)
{
    atom a[4];
    atom_setfloat(a + 0, x->x);
    atom_setfloat(a + 1, x->y);
    atom_setfloat(a + 2, x->width);
    atom_setfloat(a + 3, x->height);
    outlet_list(x->out, nullptr, 4, a);
}

// Takes fractions and goes through the attribute rather than the fields, so that
// zoomer_zoombox_set does the storing. zoomer_mousedown reads the fields straight afterwards and
// relies on that. Nothing is clipped on this path.
void set_zoombox(t_zoomer *x, double nx, double ny, double nw, double nh)
{
    atom a[4];
    atom_setfloat(a + 0, nx);
    atom_setfloat(a + 1, ny);
    atom_setfloat(a + 2, nw);
    atom_setfloat(a + 3, nh);
    object_attr_setvalueof(x, gensym("zoombox"), 4, a);
}

double clip01(double v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

bool is_number(const atom &a)
{
    return a.type == atomtype_long || a.type == atomtype_float;
}

// ---- messages ----

void zoomer_bang(t_zoomer *x)
{
    output(x);
}

void zoomer_list(t_zoomer *x, symbol *, long argc, atom *argv)
{
    // Everything is checked before the first field is written, so a bad list leaves the rectangle
    // as it was. Values after the fourth are ignored.
    if (argc < 4 || !argv || !is_number(argv[0]) || !is_number(argv[1]) || !is_number(argv[2]) ||
        !is_number(argv[3])) {
        object_error(&x->b.ob, "bad arguments");
        return;
    }
    // Each value is clipped by itself: -0.2 becomes 0 and 1.5 becomes 1, without regard to the sum
    // of position and size.
    x->x = clip01(atom_getfloat(argv + 0));
    x->y = clip01(atom_getfloat(argv + 1));
    x->width = clip01(atom_getfloat(argv + 2));
    x->height = clip01(atom_getfloat(argv + 3));
    jbox_redraw(&x->b);
    output(x);
}

void zoomer_assist(t_zoomer *, void *, long m, long, char *s)
{
    if (!s) return;
    std::snprintf(s, 512, "%s",
                  m == ASSIST_INLET ? "list Sets Rectangle, bang Outputs Rectangle" : "(list) Rectangle");
}

// ---- painting ----

void zoomer_paint(t_zoomer *x, object *view)
{
    t_jgraphics *g = view ? patcherview_get_jgraphics(view) : nullptr;
    if (!g) return;
    double bw = 0, bh = 0;
    box_size(x, view, &bw, &bh);
    const Rect z = pixels(x, bw, bh);

    // Under the even-odd rule the area covered by both rectangles counts twice and stays unfilled,
    // so one fill shades the surroundings and leaves a hole for the zoom rectangle.
    jgraphics_set_fill_rule(g, JGRAPHICS_FILL_RULE_EVEN_ODD);
    jgraphics_rectangle(g, 0, 0, bw, bh);
    jgraphics_rectangle(g, z.x, z.y, z.w, z.h);
    jgraphics_set_source_jrgba(g, &x->brgba);
    jgraphics_fill(g);

    // Back to the winding rule before the handles are drawn: they share one path, and even-odd
    // would punch holes where two of them overlap on a small rectangle.
    jgraphics_set_fill_rule(g, JGRAPHICS_FILL_RULE_WINDING);
    jgraphics_rectangle(g, z.x, z.y, z.w, z.h);
    jgraphics_set_source_jrgba(g, &x->frgba);
    jgraphics_fill(g);

    jgraphics_set_source_jrgba(g, &x->frgba2);
    Handle hs[8];
    handles(z, hs);
    for (const Handle &h : hs) jgraphics_rectangle(g, h.left, h.top, kHandle, kHandle);
    jgraphics_fill(g);
    jgraphics_rectangle(g, z.x, z.y, z.w, kEdge);
    jgraphics_rectangle(g, z.x, z.y, kEdge, z.h);
    jgraphics_rectangle(g, z.x, z.y + z.h - kEdge, z.w, kEdge);
    jgraphics_rectangle(g, z.x + z.w - kEdge, z.y, kEdge, z.h);
    jgraphics_fill(g);
}

// No border and fully transparent colours, so the box shows what zoomer_paint draws and the
// background can show through its translucent shading.
void zoomer_getdrawparams(t_zoomer *, object *, jboxdrawparams *params)
{
    if (!params) return;
    params->d_cornersize = 0;
    params->d_borderthickness = 0;
    params->d_bordercolor = jrgba{0, 0, 0, 0};
    params->d_boxfillcolor = jrgba{0, 0, 0, 0};
}

// ---- the mouse ----

long cursor_of(long mode)
{
    static const long cursors[] = {JMOUSE_CURSOR_ARROW,
                                   JMOUSE_CURSOR_DRAGGINGHAND,
                                   JMOUSE_CURSOR_CROSSHAIR,
                                   JMOUSE_CURSOR_RESIZE_TOPEDGE,
                                   JMOUSE_CURSOR_RESIZE_TOPLEFTCORNER,
                                   JMOUSE_CURSOR_RESIZE_LEFTEDGE,
                                   JMOUSE_CURSOR_RESIZE_BOTTOMLEFTCORNER,
                                   JMOUSE_CURSOR_RESIZE_BOTTOMEDGE,
                                   JMOUSE_CURSOR_RESIZE_BOTTOMRIGHTCORNER,
                                   JMOUSE_CURSOR_RESIZE_RIGHTEDGE,
                                   JMOUSE_CURSOR_RESIZE_TOPRIGHTCORNER};
    // The range check keeps an unexpected mode from reading outside the table; it gets the arrow.
    return mode >= 0 && mode <= kTopRight ? cursors[mode] : static_cast<long>(JMOUSE_CURSOR_ARROW);
}

void zoomer_mousemove(t_zoomer *x, object *view, double px, double py, long)
{
    double bw = 0, bh = 0;
    box_size(x, view, &bw, &bh);
    // During a drag the cursor stays that of the started mode, even if the pointer passes over
    // another handle.
    const long mode = x->mode ? x->mode : hit(x, pixels(x, bw, bh), px, py);
    jmouse_setcursor(view, &x->b.ob, cursor_of(mode));
}

void zoomer_mousedown(t_zoomer *x, object *view, double px, double py, long)
{
    double bw = 0, bh = 0;
    box_size(x, view, &bw, &bh);
    x->mode = hit(x, pixels(x, bw, bh), px, py);
    x->downx = px;
    x->downy = py;
    // Must come before the start rectangle is read below. Drawing replaces the old rectangle by an
    // empty one at the pointer: in a box of 200 by 300 a press at (20, 30) stores 0.1, 0.1, 0, 0.
    // The new rectangle is first sent by the drag.
    if (x->mode == kDraw && bw > 0 && bh > 0) set_zoombox(x, px / bw, py / bh, 0, 0);
    const Rect z = pixels(x, bw, bh);
    x->x0 = z.x;
    x->y0 = z.y;
    x->w0 = z.w;
    x->h0 = z.h;
    jbox_redraw(&x->b);
}

// These four predicates tell which edges follow the pointer; a corner answers for two of them.
// kMove and kDraw match none and are handled separately in zoomer_mousedrag.
bool moves_left(long m)
{
    return m == kTopLeft || m == kLeft || m == kBottomLeft;
}
bool moves_right(long m)
{
    return m == kBottomRight || m == kRight || m == kTopRight;
}
bool moves_top(long m)
{
    return m == kTop || m == kTopLeft || m == kTopRight;
}
bool moves_bottom(long m)
{
    return m == kBottomLeft || m == kBottom || m == kBottomRight;
}

// The allowed range of a pointer offset in pixels, measured from the mouse-down position.
struct Bounds {
    double lo, hi;
    // The upper bound is applied last, so hi is the result if lo lies above it, which a rectangle
    // smaller than kLeast can bring about.
    double clamp(double v) const { return std::min(std::max(v, lo), hi); }
};

// Changes (dx, dy) so that the start proportions hold and both stay in their bounds.
void keep_ratio(const t_zoomer *x, long mode, double px, double py, const Bounds &bx, const Bounds &by,
                double &dx, double &dy)
{
    // Both are divisors below; the caller makes sure that they are above zero.
    const double W0 = x->w0, H0 = x->h0;
    bool horizontal;
    if (mode == kTop || mode == kBottom) {
        horizontal = false;
    } else if (mode == kLeft || mode == kRight) {
        horizontal = true;
    } else {
        // For a corner, v tells on which side of the start rectangle's diagonal the pointer lies,
        // and the axis asking for the larger rectangle leads. At (50, 75) with 100 by 150, pulling
        // the top left corner to (40, 75) gives v = 10 * 150 = 1500, so the width leads: dx is -10
        // and dy becomes -15.
        const bool down = mode == kTopLeft || mode == kBottomRight;
        const double ya = down ? x->y0 : x->y0 + H0, yb = down ? x->y0 + H0 : x->y0;
        double v = (py - ya) * W0 + (x->x0 - px) * (yb - ya);
        if (mode == kBottomLeft || mode == kBottomRight) v = -v;
        horizontal = v >= 0;
    }
    // At the bottom left and top right corners, growing moves x and y in opposite directions.
    const double sign = mode == kBottomLeft || mode == kTopRight ? -1 : 1;
    double cx = dx, cy = dy;
    // The leading axis is clamped and the other derived from it. If that one breaks its bound, it
    // is set to the bound and leads the second pass. Take 100 by 50 at the bottom right corner
    // with dx 150 and dy limited to 50: the derived 75 is too much, so dy becomes 50 and dx 100,
    // and the result is 200 by 100.
    for (int pass = 0; pass < 2; ++pass) {
        if (horizontal) {
            cx = bx.clamp(dx);
            cy = sign * H0 * cx / W0;
            if (cy < by.lo || cy > by.hi) {
                dy = cy < by.lo ? by.lo : by.hi;
                horizontal = false;
                continue;
            }
        } else {
            cy = by.clamp(dy);
            cx = sign * W0 * cy / H0;
            if (cx < bx.lo || cx > bx.hi) {
                dx = cx < bx.lo ? bx.lo : bx.hi;
                horizontal = true;
                continue;
            }
        }
        break;
    }
    dx = cx;
    dy = cy;
}

// The symmetric correction of a proportional middle-handle drag that left the box or
// went below the smallest size.
void correct_middle(const t_zoomer *x, long mode, double bw, double bh, double dL, double dT, double dR,
                    double dB, Rect &n)
{
    const double W0 = x->w0, H0 = x->h0;
    // The shortage is negative on purpose: the same two lines that trim an overhang then widen the
    // side. A width of 13 gives -5, so x moves left by 5 and the width becomes 23.
    auto least_w = [&] { return n.w < kLeast ? -(kLeast - n.w) / 2 : 0.0; };
    auto least_h = [&] { return n.h < kLeast ? -(kLeast - n.h) / 2 : 0.0; };
    // The overhang past one edge is taken off both sides, which keeps the centre in place.
    auto over_x = [&] { return n.x < 0 ? -n.x : (n.x + n.w - bw > 0 ? n.x + n.w - bw : 0.0); };
    auto over_y = [&] { return n.y < 0 ? -n.y : (n.y + n.h - bh > 0 ? n.y + n.h - bh : 0.0); };
    double m = 0;
    switch (mode) {
        case kTop:
            m = dT >= 0 ? least_w() : over_x();
            n.x += m;
            n.w -= 2 * m;
            n.h = n.w * H0 / W0;
            // Recomputed from the fixed bottom edge. With 100 by 50 at (20, 100) and the top
            // pulled up 30, the rectangle arrives as 160 by 80 at x -10; m is 10, which gives 140
            // by 70 at (0, 80), with the bottom still at 150.
            n.y = x->y0 + H0 - n.h;
            break;
        case kLeft:
            m = dL >= 0 ? least_h() : over_y();
            n.y += m;
            n.h -= 2 * m;
            n.w = n.h * W0 / H0;
            n.x = x->x0 + W0 - n.w;
            break;
        case kBottom:
            m = dB > 0 ? over_x() : least_w();
            n.x += m;
            n.w -= 2 * m;
            n.h = n.w * H0 / W0;
            break;
        case kRight:
            m = dR > 0 ? over_y() : least_h();
            n.y += m;
            n.h -= 2 * m;
            n.w = n.h * W0 / H0;
            break;
        default:
            break;
    }
}

void zoomer_mousedrag(t_zoomer *x, object *view, double px, double py, long modifiers)
{
    double bw = 0, bh = 0;
    box_size(x, view, &bw, &bh);
    const long mode = x->mode;
    // Either a held modifier key or the aspect attribute asks for fixed proportions.
    const bool constrained = (modifiers & 2) != 0 || x->aspectmode == 1;
    const double X0 = x->x0, Y0 = x->y0, W0 = x->w0, H0 = x->h0;
    Rect n{X0, Y0, W0, H0};
    // A rectangle without a width or a height has no proportions to keep: it stays.
    const bool ratio = constrained && mode != kMove;
    if (!ratio || (W0 > 0 && H0 > 0)) {
        double dx = px - x->downx, dy = py - x->downy;
        // The bounds stop an edge at the box's border or where kLeast would remain. At x 50 and
        // width 100 in a box 200 wide, the left edge may move from -50 to 77, the right edge from
        // -77 to 50, and the whole rectangle from -50 to 50.
        Bounds bx{-kFar, kFar}, by{-kFar, kFar};
        if (moves_left(mode)) bx = {-X0, W0 - kLeast};
        if (moves_right(mode)) bx = {kLeast - W0, bw - W0 - X0};
        if (mode == kMove) bx = {-X0, bw - X0 - W0};
        if (moves_top(mode)) by = {-Y0, H0 - kLeast};
        if (moves_bottom(mode)) by = {kLeast - H0, bh - H0 - Y0};
        if (mode == kMove) by = {-Y0, bh - Y0 - H0};
        if (ratio) keep_ratio(x, mode, px, py, bx, by, dx, dy);
        // The sole clamping of a free drag; after keep_ratio it catches an offset that the second
        // pass left outside its range.
        dx = bx.clamp(dx);
        dy = by.clamp(dy);

        // Offsets of the four edges from their start. Edges the mode does not touch stay at zero,
        // so kNone gives back the start rectangle.
        double dL = 0, dT = 0, dR = 0, dB = 0;
        if (moves_left(mode)) dL = dx;
        if (moves_right(mode)) dR = dx;
        if (moves_top(mode)) dT = dy;
        if (moves_bottom(mode)) dB = dy;
        // The edge on the pointer's side moves, so the size does not turn negative. Pressed at x
        // 100 and dragged to 70, the left edge gets -30: x is 70 and the width 30.
        if (mode == kDraw) {
            (px > X0 ? dR : dL) = dx;
            (py > Y0 ? dB : dT) = dy;
        }
        // Opposite edges shift alike, so the size cancels out and stays the same.
        if (mode == kMove) {
            dL = dR = dx;
            dT = dB = dy;
        }
        const bool middle = ratio && (mode == kTop || mode == kLeft || mode == kBottom || mode == kRight);
        if (middle) {
            // A middle handle moves one edge, and the other dimension changes equally on both
            // sides of its centre. With 100 by 50 and the top pulled up 30, the left and right
            // edges each move out by 30, giving 160 by 80.
            switch (mode) {
                case kTop:
                    dL = (W0 / H0) * dT / 2;
                    dR = -(W0 / H0) * dT / 2;
                    break;
                case kLeft:
                    dT = (H0 / W0) * dL / 2;
                    dB = -(H0 / W0) * dL / 2;
                    break;
                case kBottom:
                    dL = -(W0 / H0) * dB / 2;
                    dR = (W0 / H0) * dB / 2;
                    break;
                default:
                    dT = -(H0 / W0) * dR / 2;
                    dB = (H0 / W0) * dR / 2;
                    break;
            }
        }
        // Left and top offsets shift the origin and are taken off the size; right and bottom
        // offsets add to the size alone.
        n = {X0 + dL, Y0 + dT, W0 - dL + dR, H0 - dT + dB};
        // Needed because the sideways growth of a middle handle was not covered by the bounds
        // above.
        if (middle &&
            (n.x < 0 || n.y < 0 || n.w < kLeast || n.h < kLeast || n.x + n.w > bw || n.y + n.h > bh))
            correct_middle(x, mode, bw, bh, dL, dT, dR, dB, n);
    }
    // A box without a size cannot be converted to fractions; the stored rectangle is then kept,
    // and still sent.
    if (bw > 0 && bh > 0) set_zoombox(x, n.x / bw, n.y / bh, n.w / bw, n.h / bh);
    output(x);
    jbox_redraw(&x->b);
}

void zoomer_mouseup(t_zoomer *x, object *, double, double, long)
{
    x->mode = kNone;
    jbox_redraw(&x->b);
}

void zoomer_mousedoubleclick(t_zoomer *x, object *, double, double, long)
{
    if (x->normalwidth > 0 && x->normalheight > 0) {
        const double w = x->normalwidth, h = x->normalheight;
        // Keeps the position unless the normal size would run past the edge: x 0.75 with width 0.5
        // moves back to 0.5.
        const double nx = x->x + w > 1 ? 1 - w : x->x;
        const double ny = x->y + h > 1 ? 1 - h : x->y;
        set_zoombox(x, nx, ny, w, h);
    } else {
        set_zoombox(x, 0, 0, 1, 1);
    }
    output(x);
}

void zoomer_nothing(t_zoomer *, object *, double, double, long) {}

// ---- attributes ----

ruv_err zoomer_zoombox_get(t_zoomer *x, void *, long *ac, atom **av)
{
    // The order of the four values must match zoomer_zoombox_set. A null ac or av returns the same
    // error as a failed allocation.
    char alloc = 0;
    if (!ac || !av || atom_alloc_array(4, ac, av, &alloc) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    atom_setfloat(*av + 0, x->x);
    atom_setfloat(*av + 1, x->y);
    atom_setfloat(*av + 2, x->width);
    atom_setfloat(*av + 3, x->height);
    *ac = 4;
    return RUV_ERR_NONE;
}

ruv_err zoomer_zoombox_set(t_zoomer *x, void *, long ac, atom *av)
{
    double *fields[] = {&x->x, &x->y, &x->width, &x->height};
    // A shorter list changes just the leading fields: a single value sets x and leaves the rest.
    for (long k = 0; k < 4 && k < ac && av; ++k) *fields[k] = atom_getfloat(av + k);
    jbox_redraw(&x->b);
    return RUV_ERR_NONE;
}

ruv_err zoomer_aspect_set(t_zoomer *x, void *, long ac, atom *av)
{
    for (long k = 0; k < 2 && k < ac && av; ++k) x->aspect[k] = atom_getfloat(av + k);
    // Two nonzero numbers switch the constraint on, a zero in either switches it off. The drag
    // takes its proportions from the rectangle at mouse down.
    x->aspectmode = x->aspect[0] != 0 && x->aspect[1] != 0 ? 1 : 0;
    return RUV_ERR_NONE;
}

// A size of zero describes a single value, a larger one an array of that many elements starting at
// the offset. The default is text that the attribute parser reads.
struct AttrRow {
    const char *name;
    const char *type;
    long size;
    long offset;
    const char *def;
    bool save;
    bool paint;
    bool color;
};

#define FIELD(f) static_cast<long>(offsetof(t_zoomer, f))
// The colour rows treat a jrgba as four consecutive doubles. The nonzero defaults repeat the
// numbers set in zoomer_new, so change both together.
const AttrRow kAttrs[] = {
    {"x", "float64", 0, FIELD(x), "0.25", false, true, false},
    {"y", "float64", 0, FIELD(y), "0.25", false, true, false},
    {"width", "float64", 0, FIELD(width), "0.5", false, true, false},
    {"height", "float64", 0, FIELD(height), "0.5", false, true, false},
    {"normalwidth", "float64", 0, FIELD(normalwidth), "0.", false, false, false},
    {"normalheight", "float64", 0, FIELD(normalheight), "0.", false, false, false},
    {"aspectmode", "char", 0, FIELD(aspectmode), "0", false, true, false},
    {"brgba", "float64", 4, FIELD(brgba), ".85 .85 .85 0.6", true, true, true},
    {"frgba", "float64", 4, FIELD(frgba), "1. 1. 1. 0.3", true, true, true},
    {"frgba2", "float64", 4, FIELD(frgba2), ".51 .56 .88 1.", true, true, true},
};
#undef FIELD

void add_attr(ruvclass *c, const AttrRow &a)
{
    method set = a.color ? reinterpret_cast<method>(jgraphics_attr_setrgba) : nullptr;
    object *attr = a.size > 0
                       ? attr_offset_array_new(a.name, gensym(a.type), a.size, 0, nullptr, set, 0, a.offset)
                       : attr_offset_new(a.name, gensym(a.type), 0, nullptr, set, a.offset);
    if (!attr || class_addattr(c, attr) != RUV_ERR_NONE) {
        // An attribute the class did not accept is still owned here and must be freed; its
        // properties are then skipped.
        if (attr) object_free(attr);
        return;
    }
    if (a.def) class_attr_addattr_parse(c, a.name, "default", gensym(a.type), 0, a.def);
    if (a.save) class_attr_addattr_parse(c, a.name, "save", gensym("long"), 0, "1");
    if (a.paint) class_attr_addattr_parse(c, a.name, "paint", gensym("long"), 0, "1");
    if (a.color) class_attr_addattr_parse(c, a.name, "style", gensym("symbol"), 0, "rgba");
}

// ---- life ----

void *zoomer_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class) return nullptr;
    auto *x = static_cast<t_zoomer *>(object_alloc(s_class));
    if (!x) return nullptr;
    if (jbox_new(&x->b, kBoxFlags, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // Starting values go in before the dictionary is processed, so that attributes stored there
    // override them.
    x->x = x->y = 0.25;
    x->width = x->height = 0.5;
    x->brgba = jrgba{0.85, 0.85, 0.85, 0.6};
    x->frgba = jrgba{1, 1, 1, 0.3};
    x->frgba2 = jrgba{0.51, 0.56, 0.88, 1};
    x->out = outlet_new(x, nullptr);
    attr_dictionary_process(x, d);
    // Comes last, once the outlet exists and the attributes have their values.
    jbox_ready(&x->b);
    return x;
}

void zoomer_free(t_zoomer *x)
{
    jbox_free(&x->b);
}

}  // namespace

ZOOMER_EXPORT void ext_main(void *)
{
    common_symbols_init();
    ruvclass *c = class_new("zoomer", as_method(zoomer_new), as_method(zoomer_free), sizeof(t_zoomer),
                            nullptr, atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    // Without arguments, so that a typed "bang" reaches it as well as a direct call.
    class_addmethod(c, as_method(zoomer_bang), "bang", 0);
    class_addmethod(c, as_method(zoomer_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(zoomer_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, as_method(zoomer_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, as_method(zoomer_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, as_method(zoomer_mousedrag), "mousedrag", atomtype_cant, 0);
    class_addmethod(c, as_method(zoomer_mouseup), "mouseup", atomtype_cant, 0);
    class_addmethod(c, as_method(zoomer_mousemove), "mousemove", atomtype_cant, 0);
    class_addmethod(c, as_method(zoomer_mousedoubleclick), "mousedoubleclick", atomtype_cant, 0);
    class_addmethod(c, as_method(zoomer_nothing), "mouseenter", atomtype_cant, 0);
    class_addmethod(c, as_method(zoomer_nothing), "mouseleave", atomtype_cant, 0);
    class_addmethod(c, as_method(zoomer_getdrawparams), "getdrawparams", atomtype_cant, 0);
    class_addmethod(c, as_method(method_true), "undocumented", 0);
    for (const AttrRow &a : kAttrs) add_attr(c, a);
    // This attribute has no storage of its own: its getter and setter gather and spread four
    // separate fields, so the offset of 0 is just a placeholder.
    object *zoombox = attr_offset_array_new("zoombox", gensym("float64"), 4, 0, as_method(zoomer_zoombox_get),
                                            as_method(zoomer_zoombox_set), 0, 0);
    if (zoombox && class_addattr(c, zoombox) != RUV_ERR_NONE) object_free(zoombox);
    object *aspect =
        attr_offset_array_new("aspect", gensym("float64"), 2, 0, nullptr, as_method(zoomer_aspect_set), 0,
                              static_cast<long>(offsetof(t_zoomer, aspect)));
    if (aspect && class_addattr(c, aspect) != RUV_ERR_NONE) object_free(aspect);
    class_attr_addattr_parse(c, "aspect", "default", gensym("float64"), 0, "0. 0.");
    class_attr_addattr_parse(c, "aspect", "paint", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 200. 300.");
    class_register(gensym("box"), c);
    // Set after registration; if class_new failed, the pointer stays null and zoomer_new returns
    // null.
    s_class = c;
}
