// The pen-and-port layer over a drawing context: pen moves and lines that hang below
// and to the right of their coordinates, integer and double rectangles, frame and
// paint operations, arcs measured from 12 o'clock, and polygons and regions recorded
// from pen moves into paths.
#include "ruv/qd.h"

#include <algorithm>
#include <mutex>

#include "graphics/jgraphics/safe_number.h"
#include "ruv/class.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

using ruv_jgraphics::safe_number;

// Drawing calls work on a port record that holds the pen position, the pen size, three colours, a
// recording mode and a drawing context that is used here but not freed. Setting the fore colour
// passes it to the context at once, and the paint calls then use whatever source the context has;
// the back colour becomes the source only while erasing. With no recording open a line is stroked
// immediately. Between an open and its matching close, moves and lines extend the context's
// current path instead, and the close returns a copy for the caller to paint, frame and destroy. A
// port without a context keeps its state but draws nothing.
ruvclass *g_class = nullptr;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwelveOClock = 4.71238898038469;  // 3π/2: the drawing API counts from 3 o'clock
constexpr short kRecordNone = 0, kRecordPolygon = 1, kRecordRegion = 2;

constexpr jrgba kOpaqueBlack{0, 0, 0, 1};

void make_class()
{
    ruvclass *c = class_new("qd", nullptr, nullptr, sizeof(t_qd), nullptr, 0);
    if (!c) return;
    class_register(gensym("nobox"), c);
    g_class = c;
}

void use_as_source(t_qd *qd, const jrgba &c)
{
    if (qd->g) jgraphics_set_source_rgba(qd->g, c.red, c.green, c.blue, c.alpha);
}

jrgba safe(const jrgba *c)
{
    // Only values the drawing core cannot take are replaced by 0; nothing is clamped to 0..1, so a
    // component of 1.5 is stored as it is.
    return jrgba{safe_number(c->red), safe_number(c->green), safe_number(c->blue), safe_number(c->alpha)};
}

rect trect_of(const Rect *r)
{
    // Edges become origin and size: left 10 and right 30 give x 10 and width 20. The subtraction
    // is done in int, so even the widest short range does not overflow.
    return rect{static_cast<double>(r->left), static_cast<double>(r->top),
                static_cast<double>(r->right - r->left), static_cast<double>(r->bottom - r->top)};
}

// The rectangle drawn inside by half the pen on each side.
rect inset_by_pen(const t_qd *qd, const Rect *r)
{
    // The horizontal pen size serves for both directions. With a pen of 2, a rectangle from 0 to
    // 10 becomes origin 1 and size 8, and a stroke 2 wide centred on that outline reaches exactly
    // back to 0 and 10.
    const double p = qd->pensize_h;
    const rect t = trect_of(r);
    return rect{t.x + p / 2, t.y + p / 2, t.width - p, t.height - p};
}

void arc_path(t_qd *qd, const Rect *r, double startangle, double arcangle, double shrink)
{
    const rect t = trect_of(r);
    // Angles come in degrees, with 0 at 12 o'clock and positive values running clockwise: a start
    // of 90 gives π/2 + 3π/2 = 2π, which is 3 o'clock.
    const double start = safe_number(startangle) * kPi / 180.0 + kTwelveOClock;
    const double end = start + safe_number(arcangle) * kPi / 180.0;
    // The arc follows the oval that fills the rectangle; shrink shortens both radii so that a
    // stroked outline can stay inside it.
    jgraphics_ovalarc(qd->g, t.x + t.width / 2, t.y + t.height / 2, t.width / 2 - shrink,
                      t.height / 2 - shrink, start, end);
}

void open_recording(t_qd *qd, short mode)
{
    // Recordings do not nest: an open while another is under way is ignored, and the first one
    // goes on.
    if (!qd || qd->mode != kRecordNone) return;
    qd->mode = mode;
    // The recorded points live in the context's current path, so a call that starts a new path
    // before the close, such as painting a polygon, discards them.
    if (qd->g) jgraphics_new_path(qd->g);
}

t_jpath *close_recording(t_qd *qd, short mode)
{
    // A close of the wrong kind returns null and leaves the open recording running.
    if (!qd || qd->mode != mode) return nullptr;
    // The mode is reset before the context is checked, so a port without a context also leaves
    // recording, though it has no path to return.
    qd->mode = kRecordNone;
    if (!qd->g) return nullptr;
    jgraphics_close_path(qd->g);
    return jgraphics_copy_path(qd->g);
}

void paint_path(t_qd *qd, t_jpath *p)
{
    if (!qd || !qd->g || !p) return;
    // Whatever path the context held is dropped first, so only p is filled; p itself stays the
    // caller's and can be painted again.
    jgraphics_new_path(qd->g);
    jgraphics_append_path(qd->g, p);
    jgraphics_fill(qd->g);
}

unsigned short channel16(double c)
{
    // Adding 0.5 before the cast rounds to the nearest step: 0.5 gives 32768. The clamp keeps 1.0,
    // which comes to 65535.5, at 65535 and turns negative components into 0.
    return static_cast<unsigned short>(std::clamp(safe_number(c) * 65535.0 + 0.5, 0.0, 65535.0));
}

}  // namespace

void qd_initclass(void)
{
    static std::once_flag once;
    // The class is made on the first call only; a failed attempt is not repeated, and g_class then
    // stays null.
    std::call_once(once, make_class);
}

t_qd *qd_new(t_jgraphics *g)
{
    qd_initclass();
    auto *qd = static_cast<t_qd *>(object_alloc(g_class));
    if (!qd) return nullptr;
    // qd_initialize keeps the op colour's alpha, so it needs a defined value in the new object
    // before that call.
    qd->op = jrgba{0, 0, 0, 0};
    qd_initialize(qd, g);
    return qd;
}

void qd_initialize(t_qd *qd, t_jgraphics *g)
{
    if (!qd) return;
    qd->pen_h = qd->pen_v = 0;
    qd->g = g;
    qd->fore = qd->back = kOpaqueBlack;
    // Only the alpha survives from the earlier op colour, so a record that did not come from
    // qd_new must have it set beforehand.
    qd->op = jrgba{0, 0, 0, qd->op.alpha};
    qd->pensize_h = qd->pensize_v = 1;
    qd->mode = kRecordNone;
}

// Copies everything but the context: dst goes on drawing where it did, and its context's source
// colour does not change until a fore colour is set. The recording mode is copied too, without any
// path recorded so far.
void qd_copystate(t_qd *dst, const t_qd *src)
{
    if (!dst || !src) return;
    dst->pen_h = src->pen_h;
    dst->pen_v = src->pen_v;
    dst->fore = src->fore;
    dst->back = src->back;
    dst->op = src->op;
    dst->pensize_h = src->pensize_h;
    dst->pensize_v = src->pensize_v;
    dst->mode = src->mode;
}

void qd_PenNormal(t_qd *qd)
{
    qd_PenSize(qd, 1, 1);
}

void qd_PenSize(t_qd *qd, double h, double v)
{
    if (!qd) return;
    qd->pensize_h = safe_number(h);
    qd->pensize_v = safe_number(v);
}

void qd_GetPenLoc(t_qd *qd, double *h, double *v)
{
    if (!qd) return;
    if (h) *h = qd->pen_h;
    if (v) *v = qd->pen_v;
}

// ---- colours ----

void qd_SetForeJColor(t_qd *qd, const jrgba *c)
{
    if (!qd || !c) return;
    qd->fore = safe(c);
    // The source is updated at once because the paint calls do not set the fore colour themselves.
    use_as_source(qd, qd->fore);
}

void qd_SetBackJColor(t_qd *qd, const jrgba *c)
{
    if (qd && c) qd->back = safe(c);
}

void qd_SetOpJColor(t_qd *qd, const jrgba *c)
{
    if (qd && c) qd->op = safe(c);
}

void qd_GetForeJColor(t_qd *qd, jrgba *out)
{
    if (qd && out) *out = qd->fore;
}

void qd_GetBackJColor(t_qd *qd, jrgba *out)
{
    if (qd && out) *out = qd->back;
}

void qd_GetOpJColor(t_qd *qd, jrgba *out)
{
    if (qd && out) *out = qd->op;
}

void qd_RGBColorToJRGBA(const RGBColor *c, jrgba *out)
{
    if (!c || !out) return;
    // The full 16-bit value 65535 maps to 1.0, and the result is opaque since RGBColor carries no
    // alpha.
    constexpr double k = 1.0 / 65535.0;
    *out = jrgba{c->red * k, c->green * k, c->blue * k, 1.0};
}

void qd_JRGBAToRGBColor(const jrgba *c, RGBColor *out)
{
    if (!c || !out) return;
    *out = RGBColor{channel16(c->red), channel16(c->green), channel16(c->blue)};
}

void qd_RGBForeColor(t_qd *qd, const RGBColor *c)
{
    jrgba j;
    qd_RGBColorToJRGBA(c, &j);
    // With a null c the conversion leaves j unset, so the setter must be skipped.
    if (c) qd_SetForeJColor(qd, &j);
}

void qd_RGBBackColor(t_qd *qd, const RGBColor *c)
{
    jrgba j;
    qd_RGBColorToJRGBA(c, &j);
    if (c) qd_SetBackJColor(qd, &j);
}

void qd_OpColor(t_qd *qd, const RGBColor *c)
{
    jrgba j;
    qd_RGBColorToJRGBA(c, &j);
    if (c) qd_SetOpJColor(qd, &j);
}

void qd_GetForeColor(t_qd *qd, RGBColor *out)
{
    if (qd) qd_JRGBAToRGBColor(&qd->fore, out);
}

void qd_GetBackColor(t_qd *qd, RGBColor *out)
{
    if (qd) qd_JRGBAToRGBColor(&qd->back, out);
}

void qd_GetPortOpColor(t_qd *qd, RGBColor *out)
{
    if (qd) qd_JRGBAToRGBColor(&qd->op, out);
}

void qd_BoxcolorIndexForeColor(t_qd *qd, int index)
{
    jrgba c;
    set_jrgba_from_boxcolor_index(index, &c);
    qd_SetForeJColor(qd, &c);
}

void qd_Black(t_qd *qd)
{
    const jrgba c{0, 0, 0, 1};
    qd_SetForeJColor(qd, &c);
}

void qd_White(t_qd *qd)
{
    const jrgba c{1, 1, 1, 1};
    qd_SetForeJColor(qd, &c);
}

void qd_SetCPixel(t_jsurface *s, int h, int v, const RGBColor *c)
{
    if (!s || !c) return;
    jrgba j;
    qd_RGBColorToJRGBA(c, &j);
    jgraphics_image_surface_set_pixel(s, h, v, &j);
}

void qd_GetCPixel(t_jsurface *s, double h, double v, RGBColor *out)
{
    if (!s || !out) return;
    // Starts as transparent black, so j is defined whatever the read does; the alpha is dropped in
    // the conversion that follows.
    jrgba j{0, 0, 0, 0};
    jgraphics_image_surface_get_pixel(s, static_cast<long>(safe_number(h)), static_cast<long>(safe_number(v)),
                                      &j);
    qd_JRGBAToRGBColor(&j, out);
}

// ---- pen and lines ----

void qd_MoveTo(t_qd *qd, double h, double v)
{
    if (!qd) return;
    h = safe_number(h);
    v = safe_number(v);
    // Outside a recording a move changes only the pen position, and the context's path is left
    // alone.
    if (qd->mode != kRecordNone && qd->g) jgraphics_move_to(qd->g, h, v);
    qd->pen_h = h;
    qd->pen_v = v;
}

void qd_LineTo(t_qd *qd, double h, double v)
{
    if (!qd) return;
    h = safe_number(h);
    v = safe_number(v);
    if (qd->mode != kRecordNone) {
        if (qd->g) jgraphics_line_to(qd->g, h, v);
    } else {
        // The segment starts at the old pen position, so the pen may be moved only after this
        // call.
        qd_LineSegment(qd, qd->pen_h, qd->pen_v, h, v);
    }
    qd->pen_h = h;
    qd->pen_v = v;
}

void qd_Move(t_qd *qd, double dh, double dv)
{
    if (qd) qd_MoveTo(qd, qd->pen_h + safe_number(dh), qd->pen_v + safe_number(dv));
}

void qd_Line(t_qd *qd, double dh, double dv)
{
    if (qd) qd_LineTo(qd, qd->pen_h + safe_number(dh), qd->pen_v + safe_number(dv));
}

// Draws between two given points without moving the pen. During a recording the points join the
// path exactly as given, without the half-pen shift that stroked lines get.
void qd_LineSegment(t_qd *qd, double ha, double va, double hb, double vb)
{
    if (!qd || !qd->g) return;
    ha = safe_number(ha), va = safe_number(va), hb = safe_number(hb), vb = safe_number(vb);
    t_jgraphics *g = qd->g;
    if (qd->mode != kRecordNone) {
        jgraphics_move_to(g, ha, va);
        jgraphics_line_to(g, hb, vb);
        return;
    }
    // Half a pen is added so that the stroke hangs below and right of the coordinates. With a pen
    // of 1, a line from (10, 10) to (20, 10) runs at y 10.5 and, with its square caps, covers x 10
    // to 21 and y 10 to 11.
    const double e = qd->pensize_h / 2;
    jgraphics_new_path(g);
    jgraphics_move_to(g, ha + e, va + e);
    jgraphics_line_to(g, hb + e, vb + e);
    jgraphics_set_line_width(g, qd->pensize_h);
    const bool diagonal = ha != hb && va != vb;
    jgraphics_set_line_cap(g, diagonal ? JGRAPHICS_LINE_CAP_ROUND : JGRAPHICS_LINE_CAP_SQUARE);
    jgraphics_stroke(g);
}

// ---- rectangles ----

void qd_SetRect(Rect *r, int left, int top, int right, int bottom)
{
    if (!r) return;
    *r = Rect{static_cast<short>(top), static_cast<short>(left), static_cast<short>(bottom),
              static_cast<short>(right)};
}

void qd_InsetRect(Rect *r, int dh, int dv)
{
    if (!r) return;
    // The four edges are worked out from the old values before r is overwritten. Positive amounts
    // shrink the rectangle and negative ones grow it.
    qd_SetRect(r, r->left + dh, r->top + dv, r->right - dh, r->bottom - dv);
}

void qd_OffsetRect(Rect *r, int dh, int dv)
{
    if (!r) return;
    qd_SetRect(r, r->left + dh, r->top + dv, r->right + dh, r->bottom + dv);
}

void qd_InsetTRect(rect *r, double dh, double dv)
{
    if (!r) return;
    dh = safe_number(dh), dv = safe_number(dv);
    r->x += dh;
    r->y += dv;
    // The size loses the inset on both sides: width 10 inset by 2 starts 2 further right and is 6
    // wide. Nothing stops it from going below zero.
    r->width -= 2 * dh;
    r->height -= 2 * dv;
}

void qd_OffsetTRect(rect *r, double dh, double dv)
{
    if (!r) return;
    r->x += safe_number(dh);
    r->y += safe_number(dv);
}

long qd_EqualTRect(const rect *a, const rect *b)
{
    if (!a || !b) return 0;
    // The comparison is exact, with no tolerance for rounding.
    return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}

long qd_TPtInTRect(const rect *r, double h, double v)
{
    if (!r) return 0;
    // All four edges count as inside, so a point on the border between two touching rectangles
    // lies in both.
    return r->x <= h && h <= r->x + r->width && r->y <= v && v <= r->y + r->height;
}

void qd_TRectToRect(const rect *t, Rect *r)
{
    if (!t || !r) return;
    // Fractions are cut towards zero and values are held to the short range, so 40000 becomes
    // 32767. Each edge is converted by itself: x 0.6 with width 1.6 gives edges 0 and 2.
    auto whole = [](double d) { return static_cast<int>(std::clamp(safe_number(d), -32768.0, 32767.0)); };
    qd_SetRect(r, whole(t->x), whole(t->y), whole(t->x + t->width), whole(t->y + t->height));
}

void qd_RectToTRect(const Rect *r, rect *t)
{
    if (r && t) *t = trect_of(r);
}

void qd_TRectToRectZero(const rect *t, Rect *r)
{
    if (!t || !r) return;
    // Only the size is kept; the result starts at 0, 0.
    const rect zero{0, 0, t->width, t->height};
    qd_TRectToRect(&zero, r);
}

// ---- painting ----

void qd_PaintTRect(t_qd *qd, const rect *t)
{
    if (!qd || !qd->g || !t) return;
    jgraphics_rectangle_fill_fast(qd->g, safe_number(t->x), safe_number(t->y), safe_number(t->width),
                                  safe_number(t->height));
}

void qd_PaintRect(t_qd *qd, const Rect *r)
{
    if (!qd || !qd->g || !r) return;
    const rect t = trect_of(r);
    jgraphics_rectangle_fill_fast(qd->g, t.x, t.y, t.width, t.height);
}

void qd_EraseRect(t_qd *qd, const Rect *r)
{
    if (!qd || !qd->g || !r) return;
    use_as_source(qd, qd->back);
    qd_PaintRect(qd, r);
    // Puts the fore colour back for the paint calls that follow; a source set directly on the
    // context is lost.
    use_as_source(qd, qd->fore);
}

void qd_FrameRect(t_qd *qd, const Rect *r)
{
    if (!qd || !qd->g || !r) return;
    const rect t = trect_of(r);
    jgraphics_rectangle_draw_fast(qd->g, t.x, t.y, t.width, t.height, qd->pensize_h);
}

void qd_PaintOval(t_qd *qd, const Rect *r)
{
    if (!qd || !qd->g || !r) return;
    const rect t = trect_of(r);
    jgraphics_ellipse(qd->g, t.x, t.y, t.width, t.height);
    jgraphics_fill(qd->g);
}

void qd_FrameOval(t_qd *qd, const Rect *r)
{
    if (!qd || !qd->g || !r) return;
    const rect t = inset_by_pen(qd, r);
    jgraphics_ellipse(qd->g, t.x, t.y, t.width, t.height);
    jgraphics_set_line_width(qd->g, qd->pensize_h);
    jgraphics_stroke(qd->g);
}

void qd_PaintArc(t_qd *qd, const Rect *r, double startangle, double arcangle)
{
    if (!qd || !qd->g || !r) return;
    arc_path(qd, r, startangle, arcangle, 0);
    const rect t = trect_of(r);
    // A line to the centre and the closing edge turn the arc into a pie slice before it is filled.
    jgraphics_line_to(qd->g, t.x + t.width / 2, t.y + t.height / 2);
    jgraphics_close_path(qd->g);
    jgraphics_fill(qd->g);
}

void qd_FrameArc(t_qd *qd, const Rect *r, double startangle, double arcangle)
{
    if (!qd || !qd->g || !r) return;
    // The radii are reduced by half the pen, so the stroke stays within the oval; only the curve
    // is drawn, without lines to the centre.
    arc_path(qd, r, startangle, arcangle, qd->pensize_h / 2);
    jgraphics_set_line_width(qd->g, qd->pensize_h);
    jgraphics_stroke(qd->g);
}

void qd_PaintRoundRect(t_qd *qd, const Rect *r, int ovalwidth, int ovalheight)
{
    if (!qd || !qd->g || !r) return;
    const rect t = inset_by_pen(qd, r);
    jgraphics_rectangle_rounded(qd->g, t.x, t.y, t.width, t.height, ovalwidth, ovalheight);
    // The outline has to survive the fill because the stroke after it uses the same path.
    jgraphics_fill_preserve(qd->g);
    jgraphics_stroke(qd->g);
}

void qd_FrameRoundRect(t_qd *qd, const Rect *r, int ovalwidth, int ovalheight)
{
    if (!qd || !qd->g || !r) return;
    const rect t = inset_by_pen(qd, r);
    jgraphics_rectangle_rounded(qd->g, t.x, t.y, t.width, t.height, ovalwidth, ovalheight);
    jgraphics_set_line_width(qd->g, qd->pensize_h);
    jgraphics_stroke(qd->g);
}

// ---- polygons and regions ----

void qd_OpenPoly(t_qd *qd)
{
    open_recording(qd, kRecordPolygon);
}

t_jpath *qd_ClosePoly(t_qd *qd)
{
    return close_recording(qd, kRecordPolygon);
}

void qd_OpenRgn(t_qd *qd)
{
    open_recording(qd, kRecordRegion);
}

t_jpath *qd_CloseRgn(t_qd *qd)
{
    return close_recording(qd, kRecordRegion);
}

void qd_PaintPoly(t_qd *qd, t_jpath *p)
{
    paint_path(qd, p);
}

void qd_PaintRgn(t_qd *qd, t_jpath *p)
{
    paint_path(qd, p);
}

void qd_FramePoly(t_qd *qd, t_jpath *p)
{
    if (!qd || !qd->g || !p) return;
    jgraphics_new_path(qd->g);
    jgraphics_append_path(qd->g, p);
    jgraphics_set_line_width(qd->g, qd->pensize_h);
    jgraphics_stroke(qd->g);
}

void qd_FrameRgn(t_qd *qd, t_jpath *p)
{
    if (!qd || !qd->g || !p) return;
    jgraphics_new_path(qd->g);
    jgraphics_append_path(qd->g, p);
    jgraphics_stroke(qd->g);
}

void qd_KillPoly(t_qd *, t_jpath *p)
{
    // Paths returned by a close belong to the caller and end here; the port plays no part.
    jgraphics_path_destroy(p);
}

void qd_DisposeRgn(t_qd *, t_jpath *p)
{
    jgraphics_path_destroy(p);
}
