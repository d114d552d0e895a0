// "vell.dial": a parameter box drawn as a rotary control, a ring whose arc shows the
// value, a needle, the short name above and the value as text below, and optionally
// a triangle that marks the middle and resets the value when clicked. Four styles:
// Vertical, Tiny, Panel and Large. Vertical drags turn it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "bundles/vellwidgets/vellutils.h"
#include "bundles/vellwidgets/vellutils_kept.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Keeps one parameter value and shows it as an angle. Messages, stored state and mouse drags hand
// a new value to the shared apply routines, then output it where needed and redraw; painting
// fetches the normalised value back from the parameter. Layout is kept apart:
// velldial_calculate_spacing turns style, font and display flags into ring angles, centre, radius
// and text margins, and both painting and hit tests rely on those fields. It must therefore run
// before the first paint, which the constructor sees to, and again after a change of style or
// flag. The numbers match the "appearance" enumeration.
enum Style : char { kVertical = 0, kTiny = 1, kPanel = 2, kLarge = 3 };

// The box record comes first because O casts the structure to an object. The fields from arc_start
// to radius are results of the layout and are written nowhere else.
struct velldial {
    jbox box;
    vellutils_common common;
    char appearance;
    char showname;
    char triangle;
    // In degrees, clockwise from straight up: -150 lies at the lower left and 150 at the lower
    // right.
    double arc_start;
    double arc_end;
    double center_x;
    double center_y;
    double radius;
    // Vertical pixels gathered towards the next step of a stepped parameter; cleared by a press
    // and after a step.
    double drag_accum;
    // Nonzero while a layout or the construction runs, so that a size request arriving in between
    // does not start another layout.
    char sizing;
    jrgba textcolor;
    jrgba tricolor;
    jrgba activeneedlecolor;
    jrgba needlecolor;
    jrgba activedialcolor;
    jrgba dialcolor;
    jrgba activefgdialcolor;
    jrgba fgdialcolor;
    jrgba bordercolor;
    jrgba panelcolor;
    VellKeptName *kept;  // made at the first paint
};

ruvclass *g_class = nullptr;

// Slightly larger than a true degree and used for arcs and the triangle's direction test, while
// kPointRadians places the needle and the triangle. The two are not interchangeable: 150 degrees
// gives 2.6253 here and 2.6180 with the other.
constexpr double kArcRadians = 0.01750190893364787;  // 2π / 359
constexpr double kPointRadians = 0.01745329252;
constexpr long kShortname = 5;

object *O(velldial *x)
{
    return reinterpret_cast<object *>(x);
}

vellutils_common *C(velldial *x)
{
    return &x->common;
}

bool macro_held(velldial *x)
{
    return (x->common.automation_state & VELL_MACRO_HELD) != 0;
}

double center_x(velldial *x, double width)
{
    // Tiny keeps its ring at a fixed place on the left; the others follow the width of the view
    // being drawn or clicked.
    return x->appearance == kTiny ? x->center_x : width / 2;
}

double letter_height(velldial *x)
{
    // The font belongs to this function, which destroys it after measuring. Without a font the
    // height is 0 and the text rows get no room.
    t_jfont *f = vellutils_box_font(O(x));
    double w = 0, h = 0;
    if (f) {
        jfont_text_measure(f, "M", &w, &h);
        jfont_destroy(f);
    }
    return h;
}

}  // namespace

// ---- geometry -----------------------------------------------------------------------

// The angles record: the ring's ends in degrees, as the dial keeps them.
struct velldial_angles {
    double arc_start;
    double arc_end;
};

VELL_API double velldial_nval2angle(velldial_angles *a, double n)
{
    return (a->arc_start + (a->arc_end - a->arc_start) * n) * kArcRadians - M_PI / 2;
}

// Sine for x and a subtracted cosine for y, because 0 degrees is up and y grows downwards. With
// -150 to 150, r = 12 and n = 1 the point is 6 right of the centre and about 10.4 below it.
VELL_API void velldial_angle2pt(pt *out, velldial_angles *a, double cx, double cy, double r, double n)
{
    const double theta = (a->arc_start + (a->arc_end - a->arc_start) * n) * kPointRadians;
    out->x = cx + std::sin(theta) * r;
    out->y = cy - std::cos(theta) * r;
}

VELL_API long velldial_is_in_circle(double cx, double cy, double r, double px, double py)
{
    // A point exactly on the rim counts as outside.
    return std::hypot(px - cx, py - cy) < r ? 1 : 0;
}

VELL_API long velldial_is_in_text(object *x, rect *box, pt *p)
{
    object *field = jbox_get_textfield(x);
    if (!field || !box || !p) return 0;
    double l = 0, t = 0, r = 0, b = 0;
    textfield_get_textmargins(field, &l, &t, &r, &b);
    // The point is relative to the box's corner. The text area is what the margins leave, edges
    // included, so with a large top margin a click counts in the strip at the bottom.
    return p->x >= l && p->x <= box->width - r && p->y >= t && p->y <= box->height - b ? 1 : 0;
}

namespace {

// The triangle's tip, on the middle angle just outside the ring.
pt triangle_tip(velldial *x, double cx)
{
    // 0 for the styles from -150 to 150, so the tip is straight above the ring; -45 for Tiny,
    // which puts it at the upper left.
    const double mid = (x->arc_start + x->arc_end) / 2 * kPointRadians;
    const double d = x->radius + 1.5;
    return {cx + std::sin(mid) * d, x->center_y - std::cos(mid) * d};
}

}  // namespace

// Accepts a point near the tip that also lies on the outer side of it. With radius 12 the reach is
// 9 pixels. A point 5 pixels straight above the tip gives dir = π and passes; one straight below
// gives 0 and fails. The centre cx is passed in because it can follow the view's width.
VELL_API long velldial_is_in_triangle(object *ox, double px, double py, double cx)
{
    auto *x = reinterpret_cast<velldial *>(ox);
    if (!x->triangle) return 0;
    const pt tip = triangle_tip(x, cx);
    if (std::hypot(px - tip.x, py - tip.y) > x->radius - 3) return 0;
    const double mid = (x->arc_start + x->arc_end) / 2;
    const double tol = x->appearance == kTiny ? M_PI / 2 : 0.9424777960769379;
    const double a = std::atan2(px - tip.x, py - tip.y);
    // fmod keeps the sign of its argument, so 2π is added to have it positive first. Adding the
    // middle angle cancels Tiny's slant, and the same test around π serves all styles.
    const double dir = std::fmod(a + mid * kArcRadians + 2 * M_PI, 2 * M_PI);
    return dir >= M_PI - tol && dir <= M_PI + tol ? 1 : 0;
}

// ---- layout -------------------------------------------------------------------------

namespace {

// Works out size and geometry for the current style. With a proposal it corrects that rectangle
// and leaves the box alone; with null it starts from the current size and resizes the box. Callers
// set sizing around it.
void velldial_calculate_spacing(velldial *x, rect *proposal)
{
    const double mh = letter_height(x);
    const double name = x->showname ? mh : 0, tri = x->triangle ? 6 : 0;
    // g is the height taken by the rows besides the ring, a the part above it. With letters 12
    // high, name and number shown and no triangle, g = 24 and a = 12: Vertical becomes 50 high
    // with its centre at 26 and the text row starting at 38.
    const double g = (x->common.shownumber ? mh : 2) + name + tri;
    const double a = name + tri;
    rect current{};
    jbox_get_patching_rect(O(x), &current);
    const double proposed = proposal ? proposal->width : current.width;
    double w = 0, h = 0;
    // Left, top, right, bottom, in the order textfield_set_textmargins takes them.
    double margins[4] = {0, 0, 0, 0};
    long justification = 36;
    switch (x->appearance) {
        case kTiny:
            w = x->showname || x->common.shownumber ? std::max(25.0, proposed) : 25;
            h = x->showname ? 36 : std::trunc(mh / 2 + 18);
            // Three quarters of a turn, from straight down over the left and the top to the right.
            // The open quarter at the lower right is where the text goes, hence the left margin of
            // 14.
            x->arc_start = -180;
            x->arc_end = 90;
            x->center_x = 12;
            x->center_y = x->showname ? 24 : 11;
            x->radius = 9;
            x->common.automation_pos[0] = 0;
            x->common.automation_pos[1] = name;
            margins[0] = 14;
            margins[1] = h - mh;
            justification = 33;
            break;
        case kPanel:
            // Without a proposal the width goes to 50 whatever the box had, so switching to Panel
            // resets it; the height is fixed.
            w = proposal ? std::max(30.0, proposal->width) : 50;
            h = 80;
            x->arc_start = -150;
            x->arc_end = 150;
            x->center_y = 51;
            x->radius = 12;
            x->common.automation_pos[0] = 2;
            x->common.automation_pos[1] = x->triangle ? 31 : 36;
            margins[1] = 72 - mh;
            break;
        case kLarge:
            w = std::max(50.0, proposed);
            h = std::trunc(g + 41);
            x->arc_start = -150;
            x->arc_end = 150;
            x->center_y = 19.75 + a;
            x->radius = 17;
            x->common.automation_pos[0] = 6;
            x->common.automation_pos[1] = a - 2.5;
            margins[1] = h - mh;
            margins[3] = 2;
            break;
        default:
            w = std::max(27.0, proposed);
            h = std::trunc(g + 26);
            x->arc_start = -150;
            x->arc_end = 150;
            x->center_y = 14 + a;
            x->radius = 12;
            x->common.automation_pos[0] = 0;
            x->common.automation_pos[1] = a - 1;
            margins[1] = h - mh;
            break;
    }
    if (x->appearance != kTiny) x->center_x = w / 2;
    if (object *field = jbox_get_textfield(O(x))) {
        textfield_set_textmargins(field, margins[0], margins[1], margins[2], margins[3]);
        textfield_set_justification(field, static_cast<char>(justification));
    }
    const long panel = x->appearance == kPanel;
    // These two colours are drawn by Panel alone, so the other styles disable them.
    object_attr_setdisabled(x, __vell_sym_bordercolor, !panel);
    object_attr_setdisabled(x, __vell_sym_panelcolor, !panel);
    if (proposal) {
        proposal->width = w;
        proposal->height = h;
    } else if (w != current.width || h != current.height) {
        // jbox_set_size may ask velldial_oksize about the new size; the sizing flag makes that
        // call return at once.
        jsize size{w, h};
        jbox_set_size(O(x), &size);
    }
}

long velldial_oksize(velldial *x, void *, rect *r, symbol *)
{
    if (x->sizing || !r) return 0;
    x->sizing = 1;
    velldial_calculate_spacing(x, r);
    x->sizing = 0;
    return 0;
}

void relayout(velldial *x)
{
    // Attributes set before the box is ready change their field without a layout; the constructor
    // runs one when they are all in.
    if (x->sizing || !(x->box.state & JBOX_STATE_READY)) return;
    x->sizing = 1;
    velldial_calculate_spacing(x, nullptr);
    x->sizing = 0;
}

char flag_of(atom *argv)
{
    return atom_getlong(argv) != 0 ? 1 : 0;
}

long velldial_setattr_appearance(velldial *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    const atom_long v = atom_getlong(argv);
    // Clamps to the four styles: -4 gives Vertical, 9 gives Large.
    const char style = v <= 0 ? char(kVertical) : v > 2 ? char(kLarge) : static_cast<char>(v);
    if (style == x->appearance) return 0;
    x->appearance = style;
    relayout(x);
    return 0;
}

long velldial_setattr_showname(velldial *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    const char v = flag_of(argv);
    if (v == x->showname) return 0;
    x->showname = v;
    relayout(x);
    return 0;
}

long velldial_setattr_shownumber(velldial *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    const char v = flag_of(argv);
    // Ahead of the comparison, so the field's visibility follows the flag even when the stored
    // flag already has this value.
    if (object *field = jbox_get_textfield(O(x))) object_attr_setchar(field, __vell_sym_visible, v);
    if (v == x->common.shownumber) return 0;
    x->common.shownumber = v;
    relayout(x);
    return 0;
}

long velldial_setattr_triangle(velldial *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    const char v = flag_of(argv);
    if (v == x->triangle) return 0;
    x->triangle = v;
    relayout(x);
    return 0;
}

// An obsolete attribute: read and written, it holds nothing.
long velldial_obsolete_get(velldial *, void *, long *argc, atom **argv)
{
    if (argc) *argc = 0;
    if (argv) *argv = nullptr;
    return 0;
}

long velldial_obsolete_set(velldial *, void *, long, atom *)
{
    return 0;
}

// ---- values -------------------------------------------------------------------------

void velldial_bang(velldial *x)
{
    vellutils_output(O(x), C(x), 1);
}

void velldial_float(velldial *x, double f)
{
    // While the host holds the value, the message is dropped whole: no change and no output.
    if (macro_held(x)) return;
    vellutils_apply_then_redraw(O(x), C(x), f);
    vellutils_output(O(x), C(x), 1);
    vellutils_redraw(O(x), C(x));
}

void velldial_int(velldial *x, atom_long n)
{
    velldial_float(x, static_cast<double>(n));
}

// Like velldial_float but without output, so a dial can be updated without feeding a loop in the
// patch.
void velldial_set(velldial *x, double f)
{
    if (macro_held(x)) return;
    vellutils_apply_then_redraw(O(x), C(x), f);
    vellutils_redraw(O(x), C(x));
}

void velldial_init(velldial *x)
{
    velldial_float(x, vellutils_getinitial(O(x)));
}

void velldial_assign(velldial *x, double f)
{
    if (macro_held(x)) return;
    vellutils_apply_assign_then_redraw(O(x), C(x), f);
    vellutils_output(O(x), C(x), 1);
    vellutils_redraw(O(x), C(x));
}

long velldial_getvalueof(velldial *x, long *ac, atom **av)
{
    char alloc = 0;
    if (!ac || !av || atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) return -1;
    atom_setfloat(*av, x->common.value.load());
    return 0;
}

long velldial_setvalueof(velldial *x, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    vellutils_apply_setvalueof_then_redraw(O(x), C(x), atom_getfloat(av));
    vellutils_output(O(x), C(x), 0);
    vellutils_redraw(O(x), C(x));
    return 0;
}

void velldial_getcaretcolor(velldial *, jrgba *colour)
{
    if (colour) *colour = jrgba{1, 0, 0, 1};
}

void velldial_notify(velldial *x, symbol *s, symbol *msg, void *sender, void *data)
{
    vellutils_notify(O(x), C(x), s, msg, sender, data);
    jbox_notify(&x->box, s, msg, sender, data);
}

// ---- painting -----------------------------------------------------------------------

double arc_angle(velldial *x, double t)
{
    return (x->arc_start + (x->arc_end - x->arc_start) * t) * kArcRadians - M_PI / 2;
}

// Half the width of the ring and of the needle.
constexpr double kHalfLine = 1;

// How far a chord of the circles below may lie inside the circle, in pixels at a zoom
// of 1: a small part of a level of antialiasing, so that the edges look as those of
// the toolkit's own arcs, which are laid out at a fixed angle whatever their size.
constexpr double kArcFlatness = 0.02;

// Adds the circle of radius r about (cx, cy) from angle a to angle b (either way) as
// lines, the first one from where the path stands (a new start with `start`), as many
// as keep them within kArcFlatness of the circle: small circles take few.
void add_arc(t_jgraphics *g, double cx, double cy, double r, double a, double b, bool start)
{
    // A chord spanning an angle s lies r(1 - cos(s/2)) inside its circle; solved for s this gives
    // the largest step allowed. For r = 13 it is about 0.111, so the full 300-degree ring takes 48
    // lines. A radius no larger than the flatness could push acos out of range, so a quarter turn
    // is used.
    const double most = r > kArcFlatness ? 2 * std::acos(1 - kArcFlatness / r) : M_PI / 2;
    // At least one line, even for an empty span, because n is a divisor below.
    const int n = std::clamp(static_cast<int>(std::ceil(std::abs(b - a) / std::min(most, M_PI / 2))), 1, 256);
    // Each point is the last one turned by the step about the centre; the last point
    // is placed exactly.
    const double turn_c = std::cos((b - a) / n), turn_s = std::sin((b - a) / n);
    double dx = r * std::cos(a), dy = r * std::sin(a);
    for (int i = 0; i < n; ++i) {
        if (i == 0 && start)
            jgraphics_move_to(g, cx + dx, cy + dy);
        else
            jgraphics_line_to(g, cx + dx, cy + dy);
        const double next_x = dx * turn_c - dy * turn_s;
        dy = dx * turn_s + dy * turn_c;
        dx = next_x;
    }
    jgraphics_line_to(g, cx + r * std::cos(b), cy + r * std::sin(b));
}

// An arc between two positions of the ring; nothing when it is empty or reversed (a
// reversed pair would be taken for nearly a whole turn). It is filled as the band
// between two circles, which is what a stroke of the arc with butt ends covers: the
// toolkit then builds no stroke outline first.
void ring(velldial *x, t_jgraphics *g, double cx, double from, double to)
{
    if (!(to > from)) return;
    const double a = arc_angle(x, from), b = arc_angle(x, to);
    jgraphics_new_path(g);
    add_arc(g, cx, x->center_y, x->radius + kHalfLine, a, b, true);
    // The inner edge runs backwards, from b to a, and joins on with a line, so the outline is one
    // loop without crossing. The max keeps a tiny radius from going negative.
    add_arc(g, cx, x->center_y, std::max(0.0, x->radius - kHalfLine), b, a, false);
    jgraphics_close_path(g);
    jgraphics_fill(g);
}

// The needle from `from` to `to`, filled as what a stroke with round ends covers: half
// circles at both ends joined by the sides.
void needle(t_jgraphics *g, pt from, pt to)
{
    const double along = std::atan2(to.y - from.y, to.x - from.x);
    jgraphics_new_path(g);
    // Round the tip the half circle passes through the needle's own direction; round the start it
    // passes through the opposite one. The second ends on the side where the first began, so
    // closing the path draws the remaining side.
    add_arc(g, to.x, to.y, kHalfLine, along - M_PI / 2, along + M_PI / 2, true);
    add_arc(g, from.x, from.y, kHalfLine, along + M_PI / 2, along + 3 * M_PI / 2, false);
    jgraphics_close_path(g);
    jgraphics_fill(g);
}

double normalised(object *x, long kind)
{
    double v = 0;
    object_parameter_value_get(x, kind, 0, &v);
    // Infinities and NaN become 0 before the clamp, which would let NaN through.
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0;
}

void paint_name(velldial *x, t_jgraphics *g, double w, double h)
{
    if (!x->showname) return;
    if (!x->kept) x->kept = new VellKeptName;
    VellKeptName &k = *x->kept;
    symbol *name = k.font.shortname(O(x), C(x));
    if (!name || !name->name[0]) return;
    t_jfont *font = k.font.font(O(x), C(x));
    if (!font) return;
    switch (x->appearance) {
        case kTiny:
            k.text.draw(g, k.font, font, name->name, 2, 0, w, h - 2, 9, 3, &x->textcolor);
            break;
        case kPanel:
            k.text.draw(g, k.font, font, name->name, 0, 3, w, h, 12, 0, &x->textcolor);
            break;
        default:
            k.text.draw(g, k.font, font, name->name, 0, 0, w, h, 12, 3, &x->textcolor);
            break;
    }
}

void velldial_paint(velldial *x, object *view)
{
    const long dirty = vellutils_getdirty(O(x));
    const bool act = vellutils_is_active(C(x)) != 0;
    // n places the needle and m ends the value arc; the two are fetched as different kinds and
    // need not be equal.
    const double n = normalised(O(x), 1), m = normalised(O(x), 0);
    if (x->common.text_dirty) {
        vellutils_generic_updatetextfield(O(x));
        x->common.text_dirty = 0;
    }
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    const double w = r.width, h = r.height;
    const double cx = center_x(x, w);
    if (x->appearance == kPanel) {
        jgraphics_set_source_jrgba(g, &x->panelcolor);
        // The rounded shape and the plain one overlap from 10 to 15.5, which gives a title strip
        // with round upper corners and a square lower edge at 30.
        jgraphics_rectangle_rounded(g, 0.5, 0.5, w - 1, 15, 10, 10);
        jgraphics_rectangle(g, 0.5, 10, w - 1, 20);
        jgraphics_fill(g);
        jgraphics_set_source_jrgba(g, &x->bordercolor);
        jgraphics_set_line_width(g, 1);
        jgraphics_rectangle_rounded(g, 0.5, 0.5, w - 1, h - 1, 10, 10);
        jgraphics_stroke(g);
    }
    // The gap between value arc and background, as a fraction of the ring: 0.035 of 300 degrees is
    // 10.5 degrees.
    const double e = x->appearance == kLarge ? 0.0216 : x->appearance == kTiny ? 0.05 : 0.035;
    jrgba *background = act ? &x->activefgdialcolor : &x->fgdialcolor;
    jrgba *arc = act ? &x->activedialcolor : &x->dialcolor;
    if (!x->triangle) {
        // Over the last tenth the gap shrinks to nothing, so the background does not vanish early:
        // m = 0.95 leaves half of e and m = 1 leaves 0.
        const double gap = m >= 0.9 ? e * ((0.9 - m) * 10.000000000000002 + 1) : e;
        jgraphics_set_source_jrgba(g, background);
        ring(x, g, cx, std::min(m + gap, 1.0), 1);
        jgraphics_set_source_jrgba(g, arc);
        ring(x, g, cx, 0, m);
    } else {
        jgraphics_set_source_jrgba(g, background);
        // The value arc now spans from the middle to the value, with background on both sides. In
        // this half the gap shrinks towards 0 over the first tenth: n = 0.05 gives half of e.
        if (n < 0.5) {
            const double gap = n > 0.09999999999999998 ? e : 10.000000000000002 * e * n;
            ring(x, g, cx, 0, m - gap);
            ring(x, g, cx, 0.5, 1);
        } else {
            const double gap = n >= 0.9 ? e * ((0.9 - n) * 10.000000000000002 + 1) : e;
            // With m at or below the middle there is no value arc to the right, and the gap is cut
            // on the left of the middle as well.
            ring(x, g, cx, 0, m <= 0.5 ? 0.5 - gap : 0.5);
            ring(x, g, cx, std::max(0.5, m) + gap, 1);
        }
        jgraphics_set_source_jrgba(g, arc);
        if (m < 0.5)
            ring(x, g, cx, m, 0.5);
        else
            ring(x, g, cx, 0.5, m);
        // The triangle at the middle, pointing at the centre.
        const pt tip = triangle_tip(x, cx);
        const double mid = (x->arc_start + x->arc_end) / 2;
        const double s = x->appearance == kTiny ? 5 : 8;
        // Two sides 45 degrees either way of the middle angle, making a right angle at the tip.
        // With mid = 0 and s = 8 the corners lie 5.7 above it and 5.7 to either side; for Tiny
        // they lie straight above and straight left.
        const double d1 = (-45 - mid) * kPointRadians, d2 = (45 - mid) * kPointRadians;
        // An exact comparison: at the initial value the triangle takes its own colour, or
        // fgdialcolor when inactive; otherwise it matches the arc.
        const bool initial = x->common.value.load() == vellutils_getinitial(O(x));
        jgraphics_set_source_jrgba(g, initial ? (act ? &x->tricolor : &x->fgdialcolor) : arc);
        jgraphics_move_to(g, tip.x, tip.y);
        jgraphics_line_to(g, tip.x - std::sin(d1) * s, tip.y - std::cos(d1) * s);
        jgraphics_line_to(g, tip.x - std::sin(d2) * s, tip.y - std::cos(d2) * s);
        jgraphics_close_path(g);
        jgraphics_fill(g);
    }
    // The needle.
    velldial_angles angles{x->arc_start, x->arc_end};
    pt end{};
    velldial_angle2pt(&end, &angles, cx, x->center_y, x->radius, n);
    pt start{cx, x->center_y};
    if (x->appearance == kLarge) velldial_angle2pt(&start, &angles, cx, x->center_y, x->radius * 0.216, n);
    jgraphics_set_source_jrgba(g, act ? &x->activeneedlecolor : &x->needlecolor);
    needle(g, start, end);
    paint_name(x, g, w, h);
    vellutils_common_paintautomation(C(x), g);
    rect local{0, 0, w, h};
    vellutils_common_dirty(g, &local, dirty);
}

// Runs after the text field has been drawn, so the learning overlay and focus corners end up on
// top of it; velldial_new asks for the call through paintoverchildren.
void velldial_paintoverchildren(velldial *x, object *view)
{
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    rect local{0, 0, r.width, r.height};
    vellutils_common_paintlearning(O(x), C(x), g, &local);
    if (x->appearance == kPanel) {
        rect ticks{r.width / 2 - 22, x->triangle ? 31.0 : 36.0, 44, x->triangle ? 43.0 : 38.0};
        vellutils_focus_corner(C(x), g, &ticks);
    } else {
        vellutils_focus_corner(C(x), g, &local);
    }
}

// ---- mouse --------------------------------------------------------------------------

void velldial_mousedown(velldial *x, object *view, double px, double py, long)
{
    x->drag_accum = 0;
    if (!vellutils_common_can_change_state(O(x), C(x))) {
        jbox_set_mousedragdelta(O(x), 0);
        return;
    }
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    const double cx = center_x(x, r.width);
    pt p{px, py};
    // Ring and text are tested before the triangle, so a point in both starts a drag and resets
    // nothing.
    if (velldial_is_in_circle(cx, x->center_y, x->radius, px, py) || velldial_is_in_text(O(x), &r, &p)) {
        jbox_set_mousedragdelta(O(x), 1);
        return;
    }
    jbox_set_mousedragdelta(O(x), 0);
    if (velldial_is_in_triangle(O(x), px, py, cx)) {
        vellutils_apply_then_redraw(O(x), C(x), vellutils_getinitial(O(x)));
        vellutils_output(O(x), C(x), 0);
        vellutils_redraw(O(x), C(x));
    }
}

void velldial_mousedragdelta(velldial *x, object *, double, double dy, long modifiers)
{
    if (!vellutils_common_can_change_state(O(x), C(x))) return;
    // A step of 0 means continuous turning; otherwise s is the number of steps across the whole
    // range, as the 1 / s below implies.
    const double s = vellutils_get_temp_step_for_mousing(O(x), C(x), modifiers, dy);
    const double n = normalised(O(x), 1);
    double next = n;
    if (s == 0) {
        // Upward movement has a negative dy, hence the negative factors. They are 1/127 and, with
        // shift, 1/1270, so 127 pixels cover the whole range, or 1270 for fine turning.
        next = n + dy * ((modifiers & VELL_MOD_SHIFT) ? -0.0007874015748031496 : -0.007874015748031496);
    } else {
        // Collects movement until it amounts to 5 pixels, then makes one step and starts again,
        // however large the move: with s = 4, n changes by 0.25. Moves in opposite directions
        // cancel out. Returning early keeps the sum for the next event.
        x->drag_accum += dy;
        if (std::fabs(x->drag_accum) < 5) return;
        x->drag_accum = 0;
        next = dy > 0 ? n - 1 / s : n + 1 / s;
    }
    next = std::isnan(next) ? 0 : std::clamp(next, 0.0, 1.0);
    // At an end of the range nothing changes, so no repeated output is sent.
    if (next == n) return;
    vellutils_apply_distance_then_redraw(O(x), C(x), next);
    vellutils_output(O(x), C(x), 0);
    vellutils_redraw(O(x), C(x));
}

// ---- life cycle ---------------------------------------------------------------------

void read_flag(dictionary *d, const char *key, char *field, char low, char high)
{
    atom_long v = 0;
    if (dictionary_getlong(d, gensym(key), &v) != RUV_ERR_NONE) return;
    *field = static_cast<char>(std::clamp<atom_long>(v, low, high));
}

void *velldial_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<velldial *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->sizing = 1;
    if (jbox_new(&x->box, 0x194f, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.inner_object = O(x);
    object_parameter_init(O(x), PARAM_TYPE_FLOAT);
    vellutils_common_new(O(x), C(x), 1);
    x->common.active = 1;
    x->showname = 1;
    vellutils_palette_color("focus_frame", &x->common.focusbordercolor);
    const struct {
        jrgba *field;
        const char *entry;
    } colours[] = {{&x->textcolor, "control_fg"},          {&x->tricolor, "dial_triangle"},
                   {&x->activeneedlecolor, "dial_needle"}, {&x->needlecolor, "dial_needle_zombie"},
                   {&x->activedialcolor, "value_arc"},     {&x->dialcolor, "value_arc_zombie"},
                   {&x->activefgdialcolor, "dial_fg"},     {&x->fgdialcolor, "dial_fg_zombie"},
                   {&x->bordercolor, "surface_frame"},     {&x->panelcolor, "macro_title"}};
    for (const auto &c : colours) vellutils_palette_color(c.entry, c.field);
    // Styles out of range clamp; missing keys keep the defaults.
    read_flag(d, "appearance", &x->appearance, kVertical, kLarge);
    read_flag(d, "showname", &x->showname, 0, 1);
    read_flag(d, "shownumber", &x->common.shownumber, 0, 1);
    read_flag(d, "triangle", &x->triangle, 0, 1);
    x->sizing = 0;
    if (object *field = jbox_get_textfield(O(x))) {
        // The field neither activates nor edits on a click, so a press on the text can start a
        // drag in velldial_mousedown.
        textfield_set_noactivate(field, 1);
        textfield_set_editonclick(field, 0);
        textfield_set_textmargins(field, 0, 4, 4, 4);
        textfield_set_textcolor(field, &x->textcolor);
        textfield_set_wordwrap(field, 0);
        textfield_set_useellipsis(field, 0);
        textfield_set_wantsreturn(field, 0);
        textfield_set_wantstab(field, 0);
        textfield_set_autoscroll(field, 1);
        object_attr_setchar(field, __vell_sym_dontsave, 1);
        object_attr_setchar(field, __vell_sym_visible, 1);
    }
    // A widget is always a parameter: the dictionary's own setting (the class
    // default of 0 among them) must not switch it off again.
    object_attr_setlong(x, __vell_sym_parameter_enable, 1);
    dictionary_appendlong(d, __vell_sym_parameter_enable, 1);
    object_parameter_dictionary_process(O(x), d);
    vellutils_init(O(x), C(x));
    x->box.paintoverchildren = 1;
    // Set again now that the dictionary has been processed, so the field follows the shownumber
    // the dial ended up with.
    if (object *field = jbox_get_textfield(O(x)))
        object_attr_setchar(field, __vell_sym_visible, x->common.shownumber);
    rect r{};
    jbox_get_patching_rect(O(x), &r);
    x->sizing = 1;
    // Run for the geometry and the margins; the corrected size goes into the local r and the box
    // is not resized.
    velldial_calculate_spacing(x, &r);
    x->sizing = 0;
    jbox_ready(&x->box);
    jbox_redraw(&x->box);
    return x;
}

void velldial_free(velldial *x)
{
    delete x->kept;
    x->kept = nullptr;
    vellutils_common_free(O(x), C(x));
    jbox_free(&x->box);
    object_parameter_free(O(x));
}

void add_style_flag(ruvclass *c, const char *name, long offset, method set, const char *label,
                    const char *deflt)
{
    if (object *a = attr_offset_new(name, gensym("char"), 0, nullptr, set, offset)) class_addattr(c, a);
    class_attr_addattr_parse(c, name, "category", gensym("symbol"), 0, "Appearance");
    class_attr_addattr_parse(c, name, "save", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, name, "paint", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, name, "style", gensym("symbol"), 0, "onoff");
    class_attr_addattr_format(c, name, "label", gensym("symbol"), 0, "s", gensym(label));
    class_attr_addattr_parse(c, name, "default", gensym("char"), 0, deflt);
}

}  // namespace

void velldial_initclass(void)
{
    if (g_class) return;
    ruvclass *c = class_new("vell.dial", vell_method(velldial_new), vell_method(velldial_free),
                            sizeof(velldial), nullptr, atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x40800);

    class_addmethod(c, vell_method(velldial_bang), "bang", 0);
    class_addmethod(c, vell_method(velldial_bang), "outputvalue", 0);
    class_addmethod(c, vell_method(velldial_int), "int", atomtype_long, 0);
    class_addmethod(c, vell_method(velldial_float), "float", atomtype_float, 0);
    class_addmethod(c, vell_method(velldial_set), "set", atomtype_float, 0);
    class_addmethod(c, vell_method(velldial_init), "init", 0);
    class_addmethod(c, vell_method(velldial_assign), "assign", atomtype_float, 0);
    class_addmethod(c, vell_method(velldial_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldial_paintoverchildren), "paintoverchildren", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldial_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldial_oksize), "oksize", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldial_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldial_mousedragdelta), "mousedragdelta", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldial_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldial_setvalueof), "setvalueof", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldial_getcaretcolor), "getcaretcolor", atomtype_cant, 0);

    vellutils_class_addcommon(c, offsetof(velldial, common));
    // The inner quotes keep the name's spaces within one symbol when the text is parsed.
    class_attr_addattr_parse(c, "fontname", "default", gensym("symbol"), 0, "\"Varnbek Sans Medium\"");
    class_attr_addattr_parse(c, "fontsize", "default", gensym("float64"), 0, "9.5");
    class_attr_addattr_parse(c, "fontface", "default", gensym("long"), 0, "0");

    if (object *a = attr_offset_new("appearance", gensym("char"), 0, nullptr,
                                    vell_method(velldial_setattr_appearance), offsetof(velldial, appearance)))
        class_addattr(c, a);
    class_attr_addattr_parse(c, "appearance", "category", gensym("symbol"), 0, "Appearance");
    class_attr_addattr_parse(c, "appearance", "save", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "appearance", "paint", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "appearance", "style", gensym("symbol"), 0, "enumindex");
    // The position in this list is the stored number, so the order has to follow the Style values.
    class_attr_addattr_parse(c, "appearance", "enumvals", gensym("atom"), 0, "Vertical Tiny Panel Large");
    class_attr_addattr_parse(c, "appearance", "label", gensym("symbol"), 0, "\"Display Style\"");
    class_attr_addattr_parse(c, "appearance", "default", gensym("char"), 0, "0");
    add_style_flag(c, "showname", offsetof(velldial, showname), vell_method(velldial_setattr_showname),
                   "Display Parameter Name", "1");
    add_style_flag(c, "shownumber", offsetof(velldial, common) + offsetof(vellutils_common, shownumber),
                   vell_method(velldial_setattr_shownumber), "Display Parameter Value", "1");
    add_style_flag(c, "triangle", offsetof(velldial, triangle), vell_method(velldial_setattr_triangle),
                   "Display Triangle", "0");

    const struct {
        const char *name;
        long offset;
        const char *entry;
        const char *label;
    } colours[] = {
        {"textcolor", offsetof(velldial, textcolor), "control_fg", "Text Color"},
        {"tricolor", offsetof(velldial, tricolor), "dial_triangle", "Triangle Color Default"},
        {"activeneedlecolor", offsetof(velldial, activeneedlecolor), "dial_needle", "Needle Color (Active)"},
        {"needlecolor", offsetof(velldial, needlecolor), "dial_needle_zombie", "Needle Color (Inactive)"},
        {"activedialcolor", offsetof(velldial, activedialcolor), "value_arc", "Dial Color (Active)"},
        {"dialcolor", offsetof(velldial, dialcolor), "value_arc_zombie", "Dial Color (Inactive)"},
        {"activefgdialcolor", offsetof(velldial, activefgdialcolor), "dial_fg",
         "Foreground Dial Color (Active)"},
        {"fgdialcolor", offsetof(velldial, fgdialcolor), "dial_fg_zombie",
         "Foreground Dial Color (Inactive)"},
        {"bordercolor", offsetof(velldial, bordercolor), "surface_frame", "Border Color"},
        {"panelcolor", offsetof(velldial, panelcolor), "macro_title", "Panel Color"},
        {"focusbordercolor", offsetof(velldial, common) + offsetof(vellutils_common, focusbordercolor),
         "focus_frame", "Border Color (Focus)"},
    };
    for (const auto &k : colours) vellutils_class_addcolor(c, k.name, k.offset, k.entry, k.label);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 41 47");
    // Has no field behind it: the accessors store nothing, so a patch that still sets the name is
    // accepted and the value dropped.
    if (object *a = attribute_new("tribordercolor", gensym("atom"), 0, vell_method(velldial_obsolete_get),
                                  vell_method(velldial_obsolete_set)))
        class_addattr(c, a);
    class_attr_addattr_parse(c, "tribordercolor", "obsolete", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "tribordercolor", "invisible", gensym("long"), 0, "1");

    class_register(gensym("box"), c);
    atom a;
    atom_setlong(&a, 0);
    class_parameter_setinfo(c, 15, 1, &a);
    // Info 7 is the parameter maximum, so a new dial reaches up to 127 unless its own settings say
    // otherwise. With a minimum of 0, a drag of one pixel without shift is then one unit.
    atom_setfloat(&a, 127);
    class_parameter_setinfo(c, 7, 1, &a);
    atom_setlong(&a, 1);
    class_parameter_setinfo(c, 2, 1, &a);
    g_class = c;
}

static_assert(offsetof(velldial, common) == sizeof(jbox), "the common record follows the box base record");
