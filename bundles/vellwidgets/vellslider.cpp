// "vell.slider": a parameter box drawn as a linear fader, a thin track with a
// triangular thumb, vertical or horizontal, the parameter's short name above the
// track and the value as text in the box's text field. A click on the track jumps
// the value there (unless the slider is relative) and the pointer lands on the thumb
// when the button goes up; drags move it 1/127 of the range per pixel.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "bundles/vellwidgets/vellutils.h"
#include "bundles/vellwidgets/vellutils_kept.h"
#include "bundles/vellwidgets/vellutils_values.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jfont.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// The object record, allocated by object_alloc for the class. The box base comes first, so a
// vellslider pointer doubles as an object pointer, and the common record follows it directly,
// which the static_assert at the end enforces. New fields belong after `common`.
struct vellslider {
    jbox box;
    vellutils_common common;
    // Pixels gathered by a stepped drag since the last step. Mouse down clears it, so a rest of
    // one drag does not count towards the next.
    double drag_total;
    char showname;
    char orientation;
    // Guards vellslider_oksize against being entered again while it runs, and holds it off during
    // construction.
    char in_oksize;
    // The track's two edges across a horizontal slider. The vertical layout does not touch them;
    // there geometry() works out the ends from the box height.
    double track_top;
    double track_bottom;
    // The letter height, written by the vertical layout alone. The same number serves as the room
    // for the name above and for the value below the track.
    double name_height;
    // 1 from a click that set the value until the button goes up; it tells mouse up that the
    // pointer has to be moved.
    int64_t jumped;
    jrgba textcolor;
    jrgba tricolor;
    jrgba trioncolor;
    jrgba tribordercolor;
    jrgba slidercolor;
    jrgba modulationcolor;
    char relative;
    VellKeptName *kept;  // made at the first paint of the name
};

// Set as the last step of vellslider_initclass, so a non-null pointer means a fully registered
// class.
ruvclass *s_vellslider_class = nullptr;

// The code of a notification whose first atom holds the parameter's type, as vellslider_notify
// reads it.
constexpr long kParamType = 1;
// The drawing API's justification flags the text field takes.
constexpr char kBottomCentred = 16 | 4, kBottomLeft = 16 | 1;

object *O(vellslider *x)
{
    return reinterpret_cast<object *>(x);
}

vellutils_common *C(vellslider *x)
{
    return &x->common;
}

bool horizontal(vellslider *x)
{
    return x->orientation != 0;
}

// The parameter's linear position, 0 to 1 (a NaN counts as 0).
double position(vellslider *x)
{
    double v = 0;
    // v starts at 0, so a call that writes nothing gives position 0.
    object_parameter_value_get(O(x), 1, 0, &v);
    // Infinities fail the test as well as NaN: plus infinity gives 0 here, not 1.
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0;
}

// Where track and thumb lie in a box of the view's size.
struct Geometry {
    double W, H;
    double top, bottom, span;  // vertical: the track's extent; horizontal: span only
    double track_x, thumb_x;   // vertical
    double d;                  // the position
    double y0, x0;             // the thumb: vertical y, horizontal offset along the track
};

// Works out the one set of numbers that painting, the jump of the pointer and the double click
// share, so the thumb is hit where it is drawn. The value is read afresh at each call. Fields of
// the other orientation stay 0.
Geometry geometry(vellslider *x, object *view)
{
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    Geometry g{};
    g.W = r.width;
    g.H = r.height;
    g.d = position(x);
    if (horizontal(x)) {
        // Six pixels are kept free at both ends. In a box 112 wide the span is 100, and position
        // 0.25 gives x0 = 25; the painter adds the 6 again, which puts the tip at 31.
        g.span = g.W - 12;
        g.x0 = g.d * g.span;
    } else {
        // With a box height of 95, a name height of 12 and both texts shown, top is 18, bottom 77
        // and span 59.
        g.top = 6 + (x->showname ? x->name_height : 0);
        g.bottom = g.H - 6 - (x->common.shownumber ? x->name_height : 0);
        g.span = g.bottom - g.top;
        // From 25 pixels up the track sits at the middle; a narrower box has it near the left
        // edge, so that the thumb to its right still has room.
        g.track_x = g.W >= 25 ? g.W / 2 : 4;
        g.thumb_x = g.W >= 25 ? g.W / 2 + 1 : 5;
        // y grows downwards, hence 1 - d: with top 18 and span 59, position 0.25 puts the thumb at
        // 18 + 0.75 * 59 = 62.25.
        g.y0 = g.top + (1 - g.d) * g.span;
    }
    return g;
}

// The height of an "M" in the box's font, or 0 when there is no font. The font belongs to this
// function, which destroys it after measuring.
double letter_height(vellslider *x)
{
    double w = 0, h = 0;
    if (t_jfont *f = vellutils_box_font(O(x))) {
        jfont_text_measure(f, "M", &w, &h);
        jfont_destroy(f);
    }
    return h;
}

void textcolor_rule(vellslider *x)
{
    // The sum is taken before the comparison, so the text colour is disabled just when neither the
    // name nor the value is shown.
    object_attr_setdisabled(x, __vell_sym_textcolor, x->showname + x->common.shownumber == 0);
}

}  // namespace

// ---- layout -------------------------------------------------------------------------

// The room of the name and the value line; a horizontal slider's height follows from
// them, and with `resize` the box takes it in both views, keeping its widths.
double vellslider_calculate_spacing(vellslider *x, jsize size, long resize)
{
    // Measured at each call, so a changed font takes effect the next time the layout runs.
    const double mh = letter_height(x);
    object *field = jbox_get_textfield(O(x));
    // A vertical slider keeps the height it was given and ignores `resize`; what changes is the
    // stored letter height and the text field's margins and justification.
    if (!horizontal(x)) {
        x->name_height = mh;
        if (field) {
            textfield_set_textmargins(field, 0, 0, 0, 0);
            textfield_set_justification(field, kBottomCentred);
        }
        return size.height;
    }
    // With a letter height of 12 and both texts shown, the track runs from 14 to 16 and the height
    // is 12 + 16 + 2 + 12 = 42. With neither text the track runs from 4 to 6 in a height of 18.
    double h = 18;
    x->track_top = 4;
    if (x->showname) {
        x->track_top = mh + 2;
        h = mh + 16;
    }
    if (x->common.shownumber) h += 2 + mh;
    h = std::round(h);
    x->track_bottom = x->track_top + 2;
    if (field) {
        // The vertical branch sets the margins back to 0, so switching the orientation does not
        // leave these behind.
        textfield_set_textmargins(field, 3, 0, 3, 0);
        textfield_set_justification(field, kBottomLeft);
    }
    // vellslider_oksize passes 0 here because it hands the height back through its own rectangle.
    // The two rectangles are read one after the other, as the widths of the two views can differ.
    if (resize) {
        rect r{};
        jbox_get_patching_rect(O(x), &r);
        jsize patching{r.width, h};
        jbox_set_patching_size(O(x), &patching);
        jbox_get_presentation_rect(O(x), &r);
        jsize presentation{r.width, h};
        jbox_set_presentation_size(O(x), &presentation);
    }
    return h;
}

namespace {

// A size that is not a finite number counts as none, which the minimum replaces.
double proposed(double v)
{
    // Rounds up to whole pixels, but forgives a tiny excess: 50.00005 becomes 50, while 50.3
    // becomes 51.
    return std::isfinite(v) ? std::ceil(v - 0.0001) : 0;
}

// Corrects a proposed size in place and brings the layout in line with it. A horizontal slider is
// at least 50 wide and its proposed height is replaced outright; a vertical one is at least 18
// wide and 50 high.
long vellslider_oksize(vellslider *x, void *, rect *r)
{
    if (!r || x->in_oksize) return 0;
    x->in_oksize = 1;
    if (horizontal(x)) {
        const double h = vellslider_calculate_spacing(x, jsize{r->width, r->height}, 0);
        r->width = std::max(proposed(r->width), 50.0);
        r->height = h;
    } else {
        r->width = std::max(proposed(r->width), 18.0);
        r->height = std::max(proposed(r->height), 50.0);
        // The returned height is not needed here; the call is made for the name height and the
        // text field's settings.
        vellslider_calculate_spacing(x, jsize{r->width, r->height}, 0);
    }
    x->in_oksize = 0;
    return 0;
}

// Lays out again after an attribute changed. Just the horizontal slider resizes its box, since its
// height depends on the texts shown; a vertical one divides the height it has.
void spacing_now(vellslider *x)
{
    rect r{};
    jbox_get_patching_rect(O(x), &r);
    vellslider_calculate_spacing(x, jsize{r.width, r.height}, horizontal(x) ? 1 : 0);
}

long vellslider_setattr_showname(vellslider *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    // Stored before the two calls below, because both the layout and the text colour rule read it.
    x->showname = atom_getlong(argv) != 0 ? 1 : 0;
    spacing_now(x);
    textcolor_rule(x);
    return 0;
}

long vellslider_setattr_shownumber(vellslider *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    x->common.shownumber = atom_getlong(argv) != 0 ? 1 : 0;
    spacing_now(x);
    // The value is drawn by the box's text field, so hiding the value means hiding that field.
    if (object *field = jbox_get_textfield(O(x)))
        object_attr_setchar(field, __vell_sym_visible, x->common.shownumber);
    textcolor_rule(x);
    return 0;
}

long vellslider_setattr_orientation(vellslider *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    // Numbers below 1 mean vertical, so 0.9 still does; 1 and above mean horizontal.
    x->orientation = atom_getfloat(argv) < 1 ? 0 : 1;
    spacing_now(x);
    return 0;
}

// ---- values -------------------------------------------------------------------------

void vellslider_bang(vellslider *x)
{
    vellvalues::bang(O(x));
}

void vellslider_float(vellslider *x, double f)
{
    vellvalues::send_value(O(x), f);
}

void vellslider_int(vellslider *x, atom_long n)
{
    vellvalues::send_value(O(x), static_cast<double>(n));
}

void vellslider_assign(vellslider *x, double f)
{
    vellvalues::assign_value(O(x), f);
}

void vellslider_set(vellslider *x, double f)
{
    vellvalues::set_value(O(x), f);
}

void vellslider_init(vellslider *x)
{
    vellvalues::init_value(O(x));
}

long vellslider_getvalueof(vellslider *x, long *ac, atom **av)
{
    return vellvalues::getvalueof(O(x), ac, av);
}

long vellslider_setvalueof(vellslider *x, long ac, atom *av)
{
    return vellvalues::setvalueof(O(x), ac, av);
}

// "Mousing Mode" means nothing to an enum parameter, whose clicks always step.
void relative_rule(vellslider *x, atom_long type)
{
    // Applied once during construction and again when a notification reports a new type, so the
    // attribute's state follows the parameter.
    object_attr_setdisabled(x, __vell_sym_relative, type == PARAM_TYPE_ENUM);
}

// The shared handling comes first, then the slider's own look at a type change, and the box gets
// the notification last, whatever it was about.
void vellslider_notify(vellslider *x, symbol *s, symbol *msg, void *sender, void *data)
{
    vellutils_notify(O(x), C(x), s, msg, sender, data);
    // Zeroed, so that the free below gets a null pointer when no record was decoded.
    param_notify_record decoded{};
    if (object_parameter_notify(O(x), s, msg, sender, data, &decoded) && decoded.code == kParamType &&
        decoded.count > 0 && decoded.atoms)
        relative_rule(x, atom_getlong(decoded.atoms));
    // The decoded atoms belong to this function. They are freed for records of other codes too,
    // and not before relative_rule has had the type from them.
    sysmem_freeptr(decoded.atoms);
    jbox_notify(&x->box, s, msg, sender, data);
}

// ---- painting -----------------------------------------------------------------------

void paint_name(vellslider *x, t_jgraphics *g, double W)
{
    // Created on demand, so a slider whose name is never painted does not carry one;
    // vellslider_free deletes it.
    if (!x->kept) x->kept = new VellKeptName;
    VellKeptName &k = *x->kept;
    symbol *name = k.font.shortname(O(x), C(x));
    if (!name || !name->name[0]) return;
    t_jfont *font = k.font.font(O(x), C(x));
    if (!font) return;
    // The name starts at the top left corner and spans the box width; the layout keeps the track
    // clear of this strip.
    k.text.draw(g, k.font, font, name->name, 0, 0, W, k.height(font, name->name), 36, 3, &x->textcolor);
}

void vellslider_paint(vellslider *x, object *view)
{
    // Taken at the start and handed to vellutils_common_dirty once the drawing is done.
    const long dirty = vellutils_getdirty(O(x));
    // The text field gets its new text here rather than at the moment of the change, so several
    // changes between two paints cost one update. This stands before the test for the drawing
    // context.
    if (x->common.text_dirty) {
        vellutils_generic_updatetextfield(O(x));
        x->common.text_dirty = 0;
    }
    const Geometry k = geometry(x, view);
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    // A fully transparent track colour skips the track; the thumb is drawn all the same.
    const bool track = x->slidercolor.alpha != 0;
    if (!horizontal(x)) {
        if (track) {
            jgraphics_set_source_jrgba(g, &x->slidercolor);
            jgraphics_rectangle_fill_fast(g, k.track_x, k.top, 2, k.span);
        }
        // The automation mark's place follows the thumb. It has to be set before
        // vellutils_common_paintautomation runs further down.
        x->common.automation_pos[0] = k.thumb_x + 3.5;
        x->common.automation_pos[1] = k.y0 - 4;
        // The thumb points left at the track. In a box 39 wide the track covers 19.5 to 21.5 and
        // the tip lies at 22.5, one pixel clear of it, with the 9 pixel high base at 31.5.
        jgraphics_move_to(g, k.thumb_x + 2, k.y0);
        jgraphics_line_to(g, k.thumb_x + 11, k.y0 - 4.5);
        jgraphics_line_to(g, k.thumb_x + 11, k.y0 + 4.5);
    } else {
        if (track) {
            jgraphics_set_source_jrgba(g, &x->slidercolor);
            jgraphics_rectangle_fill_fast(g, 6, x->track_top, k.W - 12, x->track_bottom - x->track_top);
        }
        x->common.automation_pos[0] = k.x0 + 2;
        x->common.automation_pos[1] = x->track_bottom + 2.5;
        // Here the thumb hangs under the track and points up: its tip is one pixel below the
        // track, its base nine pixels further down and 9 wide.
        jgraphics_move_to(g, k.x0 + 6, x->track_bottom + 1);
        jgraphics_line_to(g, k.x0 + 1.5, x->track_bottom + 10);
        jgraphics_line_to(g, k.x0 + 10.5, x->track_bottom + 10);
    }
    jgraphics_close_path(g);
    const bool focus = x->common.hasfocus != 0;
    jgraphics_set_source_jrgba(g, focus ? &x->trioncolor : &x->tricolor);
    // Keeps the triangle's path, which the stroke below needs for the outline.
    jgraphics_fill_preserve(g);
    jgraphics_set_line_width(g, 1);
    // With the focus the outline takes the fill colour, so the separate border colour shows just
    // without it.
    jgraphics_set_source_jrgba(g, focus ? &x->trioncolor : &x->tribordercolor);
    jgraphics_stroke(g);
    if (x->showname) paint_name(x, g, k.W);
    vellutils_common_paintautomation(C(x), g);
    rect local{0, 0, k.W, k.H};
    vellutils_common_dirty(g, &local, dirty);
}

// Drawn above the text field, so that the learning mark and the focus corner are not covered by
// the value's text. vellslider_new switches this call on through the box's paintoverchildren flag.
void vellslider_paintoverchildren(vellslider *x, object *view)
{
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    vellutils_common_paintlearning(O(x), C(x), g, &r);
    rect local{0, 0, r.width, r.height};
    vellutils_focus_corner(C(x), g, &local);
}

}  // namespace

// ---- mouse --------------------------------------------------------------------------

// Whether a point lies on the track's band; the vertical track's ends come back.
long vellslider_isinside(vellslider *x, pt *p, rect *r, double *top, double *bottom)
{
    if (!p || !r) return 0;
    const double W = r->width;
    // A horizontal band has no test on x and leaves *top and *bottom alone. With the track from 14
    // to 16 it takes y from 3 to 31, which includes the thumb.
    if (horizontal(x)) return p->y >= x->track_top - 11 && p->y <= x->track_bottom + 15 ? 1 : 0;
    // The same sums as in geometry(); the two have to change together, or clicks would be mapped
    // to another track than the one drawn.
    const double t = 6 + (x->showname ? x->name_height : 0);
    const double b = r->height - 6 - (x->common.shownumber ? x->name_height : 0);
    // Written before the hit tests, because vellslider_mousedown needs the bottom for points that
    // miss the track too.
    if (top) *top = t;
    if (bottom) *bottom = b;
    // A box this narrow counts as track over its whole area, the name and the value included.
    if (W <= 25) return 1;
    // The band reaches further right than left because the thumb sits on the right: in a box 39
    // wide it runs from x 8.5 to 34.5.
    return p->x >= W / 2 - 11 && p->x <= W / 2 + 15 && p->y >= t && p->y <= b ? 1 : 0;
}

namespace {

void vellslider_mousedown(vellslider *x, object *view, double px, double py, long)
{
    x->drag_total = 0;
    if (!vellutils_common_can_change_state(O(x), C(x))) {
        // Switches the relative dragging off, so this press does not start a change of value.
        jbox_set_mousedragdelta(O(x), 0);
        return;
    }
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    pt p{px, py};
    double top = 0, bottom = 0;
    if (vellslider_isinside(x, &p, &r, &top, &bottom)) {
        if (x->relative) {
            // A relative slider leaves the value alone on the click and clears the mark, so the
            // pointer stays where it is on mouse up.
            x->jumped = 0;
        } else {
            // Maps the point to 0 to 1 along the track. Vertical, with top 18 and bottom 77, py =
            // 32.75 gives 1 - 14.75 / 59 = 0.75; horizontal, px = 6 gives 0 and px = width - 6
            // gives 1.
            const double n = horizontal(x) ? (px - 6) / (r.width - 12) : 1 - (py - top) / (bottom - top);
            // A track of no length divides by zero; the result is then not finite and counts as 0.
            // The value is applied before it is sent out.
            vellutils_apply_distance_then_redraw(O(x), C(x), std::isfinite(n) ? n : 0);
            vellutils_output(O(x), C(x), 0);
            vellutils_redraw(O(x), C(x));
            x->jumped = 1;
        }
        jbox_set_mousedragdelta(O(x), 1);
        return;
    }
    x->jumped = 0;
    // Below a vertical track lies the value: dragging it moves the value, a click
    // there does not jump.
    jbox_set_mousedragdelta(O(x), !horizontal(x) && py > bottom ? 1 : 0);
}

void vellslider_mousedragdelta(vellslider *x, object *, double dx, double dy, long modifiers)
{
    if (!vellutils_common_can_change_state(O(x), C(x))) return;
    const bool across = horizontal(x);
    const double m = across ? dx : dy;
    const double r = vellutils_get_temp_step_for_mousing(O(x), C(x), modifiers, m);
    // 0 means a smooth drag; another result r means a drag in steps of 1 / r of the range.
    const double cur = position(x);
    double next = cur;
    if (r == 0) {
        // Upward movement has a negative dy, hence the minus for a vertical slider. Ten pixels up
        // add 10 / 127, about 0.079, and a tenth of that with Shift.
        double k = (across ? 1 : -1) / 127.0;
        if (modifiers & VELL_MOD_SHIFT) k /= 10;
        next = cur + k * m;
    } else {
        // Small movements are gathered until they reach 5 pixels and then give one step; what
        // exceeds 5 is dropped. Movements of 4 and 2 pixels make one step, which for r = 4 is
        // 0.25. The direction is that of the latest movement.
        x->drag_total += m;
        if (std::fabs(x->drag_total) < 5) return;
        x->drag_total = 0;
        const bool up = across ? m > 0 : m <= 0;
        next = up ? cur + 1 / r : cur - 1 / r;
    }
    next = std::isnan(next) ? 0 : std::clamp(next, 0.0, 1.0);
    // Dragging on past an end clamps to the value already there, so nothing is sent out again.
    if (next == cur) return;
    vellutils_apply_distance_then_redraw(O(x), C(x), next);
    vellutils_output(O(x), C(x), 0);
    vellutils_redraw(O(x), C(x));
}

// After a jump the pointer is put on the thumb, where the value now is.
void vellslider_mouseup(vellslider *x, object *view, double, double, long)
{
    if (!vellutils_common_can_change_state(O(x), C(x)) || x->jumped != 1) return;
    x->jumped = 0;
    // Computed from the position read back now, not from where the click was, so a value the
    // parameter adjusted still puts the pointer on the thumb.
    const Geometry k = geometry(x, view);
    if (horizontal(x))
        jmouse_setposition_box(view, O(x), 6 + (k.W - 12) * k.d, x->track_bottom + 5.5);
    else
        jmouse_setposition_box(view, O(x), k.W >= 25 ? k.W / 2 + 5.5 : 11, k.y0);
}

void vellslider_mousedoubleclick(vellslider *x, object *view, double px, double py, long)
{
    const Geometry k = geometry(x, view);
    // The area of the painted triangle, in the terms of geometry(). For a narrow vertical box its
    // left edge 7 is the thumb's x of 5 plus the 2 to the tip.
    rect thumb{};
    if (horizontal(x))
        thumb = rect{k.x0 + 1.5, x->track_bottom + 1, 9, 11};
    else
        thumb = rect{k.W < 25 ? 7 : k.W / 2 + 3, k.y0 - 4.5, 11, 9};
    // A double click elsewhere in the box resets nothing.
    if (jgraphics_ptinrect(pt{px, py}, thumb)) vellutils_reset_to_default(O(x), C(x));
}

// ---- life cycle ---------------------------------------------------------------------

void setup_textfield(vellslider *x)
{
    object *field = jbox_get_textfield(O(x));
    if (!field) return;
    // The field serves to show the value: it is not activated and a click does not start editing.
    // Typed returns and tabs are refused as well.
    textfield_set_noactivate(field, 1);
    textfield_set_editonclick(field, 0);
    textfield_set_textmargins(field, 0, 0, 0, 0);
    // The colour has to be in the record by now, which is why vellslider_new fills the palette
    // colours before it calls this.
    textfield_set_textcolor(field, &x->textcolor);
    textfield_set_wordwrap(field, 0);
    textfield_set_useellipsis(field, 0);
    textfield_set_wantsreturn(field, 0);
    textfield_set_wantstab(field, 0);
    textfield_set_autoscroll(field, 1);
    object_attr_setchar(field, __vell_sym_dontsave, 1);
    object_attr_setchar(field, __vell_sym_visible, 1);
}

// Builds the object in a fixed order: box, parameter, shared record, defaults, text field, then
// the saved values from the dictionary, and last the rules and the layout that depend on those
// values. Without a dictionary no object is made.
void *vellslider_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<vellslider *>(object_alloc(s_vellslider_class));
    if (!x) return nullptr;
    // The size checks wait until the box and its field exist.
    x->in_oksize = 1;
    if (jbox_new(&x->box, 6479, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.inner_object = O(x);
    object_parameter_init(O(x), PARAM_TYPE_FLOAT);
    vellutils_common_new(O(x), C(x), 1);
    // Defaults stand before the dictionary is processed, so that saved values can replace them.
    x->common.active = 1;
    x->showname = 1;
    vellutils_palette_color("focus_frame", &x->common.focusbordercolor);
    const struct {
        jrgba *field;
        const char *entry;
    } colours[] = {{&x->textcolor, "control_fg"},     {&x->tricolor, "control_fill_handle"},
                   {&x->trioncolor, "control_fg_on"}, {&x->tribordercolor, "contrast_frame"},
                   {&x->slidercolor, "meter_bg"},     {&x->modulationcolor, "value_arc"}};
    for (const auto &c : colours) vellutils_palette_color(c.entry, c.field);
    setup_textfield(x);
    x->in_oksize = 0;
    object_attr_setlong(x, __vell_sym_parameter_enable, 1);
    // Entered in the dictionary too, before it is processed, so that the processing finds the
    // parameter enabled.
    dictionary_appendlong(d, __vell_sym_parameter_enable, 1);
    object_parameter_dictionary_process(O(x), d);
    vellutils_init(O(x), C(x));
    relative_rule(x, vellutils_gettype(O(x), C(x)));
    textcolor_rule(x);
    // The layout of the size the dictionary gave, whichever setters ran.
    rect r{};
    jbox_get_patching_rect(O(x), &r);
    // Called directly for its effect on the layout fields and the text field; the corrected
    // rectangle itself is dropped. A horizontal slider therefore needs the next line to give its
    // box the computed height.
    vellslider_oksize(x, nullptr, &r);
    if (horizontal(x)) spacing_now(x);
    x->box.paintoverchildren = 1;
    jbox_ready(&x->box);
    jbox_redraw(&x->box);
    return x;
}

void vellslider_free(vellslider *x)
{
    // Goes before the shared record and the box; the parameter is released last.
    delete x->kept;
    x->kept = nullptr;
    vellutils_common_free(O(x), C(x));
    jbox_free(&x->box);
    object_parameter_free(O(x));
}

// Adds one char attribute and describes it. The attribute is added first because the descriptions
// find it by name. The label goes in as a ready symbol, since in the parsed texts a space
// separates atoms. A null `set` means the attribute has no setter of its own.
void add_char_attr(ruvclass *c, const char *name, long offset, method set, const char *category,
                   const char *style, const char *label, const char *deflt)
{
    if (object *a = attr_offset_new(name, gensym("char"), 0, nullptr, set, offset)) class_addattr(c, a);
    class_attr_addattr_parse(c, name, "category", gensym("symbol"), 0, category);
    class_attr_addattr_parse(c, name, "save", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, name, "style", gensym("symbol"), 0, style);
    class_attr_addattr_format(c, name, "label", gensym("symbol"), 0, "s", gensym(label));
    class_attr_addattr_parse(c, name, "default", gensym("char"), 0, deflt);
}

}  // namespace

void vellslider_initclass(void)
{
    // A second call does nothing. After a failed class_new the pointer is still null, so a later
    // call tries again.
    if (s_vellslider_class) return;
    ruvclass *c = class_new("vell.slider", vell_method(vellslider_new), vell_method(vellslider_free),
                            sizeof(vellslider), nullptr, atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x40800);

    class_addmethod(c, vell_method(vellslider_bang), "bang", 0);
    class_addmethod(c, vell_method(vellslider_bang), "outputvalue", 0);
    class_addmethod(c, vell_method(vellslider_int), "int", atomtype_long, 0);
    class_addmethod(c, vell_method(vellslider_float), "float", atomtype_float, 0);
    class_addmethod(c, vell_method(vellslider_assign), "assign", atomtype_float, 0);
    class_addmethod(c, vell_method(vellslider_set), "set", atomtype_float, 0);
    class_addmethod(c, vell_method(vellslider_init), "init", 0);
    class_addmethod(c, vell_method(vellslider_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellslider_paintoverchildren), "paintoverchildren", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellslider_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellslider_oksize), "oksize", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellslider_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellslider_mousedragdelta), "mousedragdelta", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellslider_mouseup), "mouseup", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellslider_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellslider_setvalueof), "setvalueof", atomtype_cant, 0);
    // The shared messages, the parameter's attributes and the record's attributes;
    // the slider's own double click replaces the shared one.
    vellutils_class_addcommon(c, offsetof(vellslider, common));
    // Has to come after vellutils_class_addcommon, or the shared double click would be the one
    // that stays.
    class_addmethod(c, vell_method(vellslider_mousedoubleclick), "mousedoubleclick", atomtype_cant, 0);

    // The inner quotes keep the font name, which contains spaces, together as one symbol when the
    // text is parsed.
    class_attr_addattr_parse(c, "fontname", "default", gensym("symbol"), 0, "\"Varnbek Sans Medium\"");
    class_attr_addattr_parse(c, "fontsize", "default", gensym("float64"), 0, "9.5");
    class_attr_addattr_parse(c, "fontface", "default", gensym("long"), 0, "0");

    // The palette entries repeat those vellslider_new fills the fields from; change both together.
    // The focus colour lives in the shared record, so its offset is the sum of two.
    const struct {
        const char *name;
        long offset;
        const char *entry;
        const char *label;
    } colours[] = {
        {"textcolor", offsetof(vellslider, textcolor), "control_fg", "Text Color"},
        {"tricolor", offsetof(vellslider, tricolor), "control_fill_handle", "Triangle Color (No Focus)"},
        {"trioncolor", offsetof(vellslider, trioncolor), "control_fg_on", "Triangle Color (Focus)"},
        {"tribordercolor", offsetof(vellslider, tribordercolor), "contrast_frame",
         "Triangle Border Color (No Focus)"},
        {"slidercolor", offsetof(vellslider, slidercolor), "meter_bg", "Slider Background color"},
        {"modulationcolor", offsetof(vellslider, modulationcolor), "value_arc", "Modulation Color"},
        {"focusbordercolor", offsetof(vellslider, common) + offsetof(vellutils_common, focusbordercolor),
         "focus_frame", "Border Color (Focus)"},
    };
    for (const auto &k : colours) vellutils_class_addcolor(c, k.name, k.offset, k.entry, k.label);

    add_char_attr(c, "relative", offsetof(vellslider, relative), nullptr, "Value", "enumindex",
                  "Mousing Mode", "0");
    class_attr_addattr_parse(c, "relative", "enumvals", gensym("atom"), 0, "Absolute Relative");
    add_char_attr(c, "showname", offsetof(vellslider, showname), vell_method(vellslider_setattr_showname),
                  "Appearance", "onoff", "Display Parameter Name", "1");
    add_char_attr(c, "shownumber", offsetof(vellslider, common) + offsetof(vellutils_common, shownumber),
                  vell_method(vellslider_setattr_shownumber), "Appearance", "onoff",
                  "Display Parameter Value", "1");
    add_char_attr(c, "orientation", offsetof(vellslider, orientation),
                  vell_method(vellslider_setattr_orientation), "Appearance", "enumindex", "Orientation", "0");
    class_attr_addattr_parse(c, "orientation", "enumvals", gensym("atom"), 0, "Vertical Horizontal");
    // The setters of these three change the layout but ask for no redraw themselves, so the
    // attributes carry the paint flag.
    for (const char *name : {"showname", "shownumber", "orientation"})
        class_attr_addattr_parse(c, name, "paint", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 39 95");

    class_register(gensym("box"), c);
    atom a;
    atom_setlong(&a, 0);
    class_parameter_setinfo(c, 15, 1, &a);
    atom_setlong(&a, 1);
    class_parameter_setinfo(c, 2, 1, &a);
    s_vellslider_class = c;
}

// A field slipped in between the two would shift the shared record; this stops the build instead.
static_assert(offsetof(vellslider, common) == sizeof(jbox), "the common record follows the box base record");
