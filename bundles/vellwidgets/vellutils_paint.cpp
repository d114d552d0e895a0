// What every parameter widget paints alike: the focus frame and border, the focus
// corner ticks, the automation dot, the hatching of a changed value and the mapping
// overlay with its assignment label; the built-in colour table and the box font.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bundles/vellwidgets/vellutils.h"
#include "ruv/dispatch.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"

namespace {

// Draws the decorations parameter widgets share on top of or around their own content, and
// supplies the fallback colours and the box font. The painters read the state kept in the common
// record (focus, learning, automation bits) and return without drawing when it does not call for
// them. Square outlines take the cheapest route that covers the same pixels, chosen by probing the
// context's transform. Most painters work in the box's own coordinates with the origin at its top
// left corner, and set their source colour and line width themselves.
enum : long { kInvisible = 23, kAssignMidi = 28, kAssignKey = 29, kAssignMacro = 30 };

// Used for the assignment label and also as the fallback when a box names no font; the size below
// serves both in the same way.
constexpr const char *kLabelFont = "Varnbek Sans Medium";
constexpr double kLabelFontSize = 9.5;

// Whether the context maps user space to the device by one scale in every direction
// (with any shift or turn): there a stroke's width is the same in both directions.
bool evenly_scaled(t_jgraphics *g)
{
    // Maps the origin and the ends of the two unit axes; subtracting the mapped origin then
    // removes any shift and leaves the axes as vectors.
    double ox = 0, oy = 0, ax = 1, ay = 0, bx = 0, by = 1;
    jgraphics_user_to_device(g, &ox, &oy);
    jgraphics_user_to_device(g, &ax, &ay);
    jgraphics_user_to_device(g, &bx, &by);
    ax -= ox, ay -= oy, bx -= ox, by -= oy;
    const double la = ax * ax + ay * ay, lb = bx * bx + by * by;
    // Compares squared lengths and tests for a right angle, relative to the scale. A scale of 2
    // with a quarter turn gives (0, 2) and (-2, 0): lengths 4 and 4, product 0, so true. A scale
    // of 2 by 1 gives 4 against 1, so false. A collapsed axis fails on la > 0.
    return la > 0 && std::fabs(la - lb) <= 1e-9 * la && std::fabs(ax * bx + ay * by) <= 1e-9 * la;
}

// Whether the points lie on whole device pixels, the context neither turning nor
// mirroring (then the ring between them covers whole pixels only).
bool on_whole_pixels(t_jgraphics *g, double l, double t, double r, double b)
{
    double ox = 0, oy = 0, ax = 1, ay = 0, bx = 0, by = 1;
    jgraphics_user_to_device(g, &ox, &oy);
    jgraphics_user_to_device(g, &ax, &ay);
    jgraphics_user_to_device(g, &bx, &by);
    // The x axis must still point right and the y axis down, with no skew, or the fills by
    // rectangle would not match the ring.
    if (!(ax > ox) || ay != oy || bx != ox || !(by > oy)) return false;
    // The point one unit in is tested too because the ring is one unit thick. At a scale of 1.5
    // with l = 0 it lands on 1.5 and fails; at a scale of 2 it lands on 2 and passes.
    const double xs[] = {l, l + 1, r}, ys[] = {t, t + 1, b};
    for (int i = 0; i < 3; ++i) {
        double x = xs[i], y = ys[i];
        jgraphics_user_to_device(g, &x, &y);
        if (std::fabs(x - std::round(x)) > 1e-6 || std::fabs(y - std::round(y)) > 1e-6) return false;
    }
    return true;
}

// The 1-pixel outline of a rectangle at (x, y, w, h), rounded by r. Square corners
// fill the region such a stroke covers, the ring between the rectangles half a pixel
// outside and inside it (outer one clockwise, inner one the other way round, so that
// either fill rule leaves the hole): the same pixels, without making the outline of a
// stroke at every paint; on whole pixels the ring is four filled rectangles. Rounded
// corners, outlines too small for a hole and contexts scaled unevenly are stroked.
void stroke_rounded(t_jgraphics *g, double x, double y, double w, double h, double r, const jrgba &colour)
{
    jgraphics_set_source_jrgba(g, const_cast<jrgba *>(&colour));
    jgraphics_set_line_width(g, 1);
    // Written as a negated test so that a NaN size also goes to the stroke. The transform is
    // probed last, only for square corners.
    if (r > 0 || !(w >= 1 && h >= 1) || !evenly_scaled(g)) {
        jgraphics_rectangle_rounded(g, x, y, w, h, r, r);
        jgraphics_stroke(g);
        return;
    }
    // The outer edge of the stroke: x = 0.5 and w = 99 give l = 0 and rt = 100, so the ring covers
    // the first and last pixel of a box 100 wide.
    const double l = x - 0.5, t = y - 0.5, rt = x + w + 0.5, b = y + h + 0.5;
    if (on_whole_pixels(g, l, t, rt, b)) {
        // Whole-pixel fills, which take no edge table: top, bottom, then the sides.
        jgraphics_rectangle_fill_fast(g, l, t, rt - l, 1);
        jgraphics_rectangle_fill_fast(g, l, b - 1, rt - l, 1);
        // The sides leave out the top and bottom rows already filled, so a translucent colour is
        // not blended twice in the corners.
        jgraphics_rectangle_fill_fast(g, l, t + 1, 1, b - t - 2);
        jgraphics_rectangle_fill_fast(g, rt - 1, t + 1, 1, b - t - 2);
        return;
    }
    jgraphics_move_to(g, l, t);
    jgraphics_line_to(g, rt, t);
    jgraphics_line_to(g, rt, b);
    jgraphics_line_to(g, l, b);
    jgraphics_close_path(g);
    jgraphics_move_to(g, l + 1, t + 1);
    jgraphics_line_to(g, l + 1, b - 1);
    jgraphics_line_to(g, rt - 1, b - 1);
    jgraphics_line_to(g, rt - 1, t + 1);
    jgraphics_close_path(g);
    jgraphics_fill(g);
}

}  // namespace

void vellutils_outline_rect(t_jgraphics *g, double x, double y, double w, double h, double r,
                            const jrgba &colour)
{
    if (g) stroke_rounded(g, x, y, w, h, r, colour);
}

void vellutils_common_paintborders(vellutils_common *c, t_jgraphics *g, rect *r, jrgba *border, double radius)
{
    if (!c || !g || !r || !border) return;
    // The focus frame takes the outermost pixel and the border the one inside it: for a width of
    // 100 the frame spans 0 to 100 and the border 1 to 99. The border keeps its place whether or
    // not the box has focus.
    if (c->hasfocus) stroke_rounded(g, 0.5, 0.5, r->width - 1, r->height - 1, radius, c->focusbordercolor);
    stroke_rounded(g, 1.5, 1.5, r->width - 3, r->height - 3, radius, *border);
}

void vellutils_focus_corner(vellutils_common *c, t_jgraphics *g, rect *r)
{
    if (!c || !g || !r || !c->hasfocus) return;
    const double x = r->x, y = r->y;
    // Half a unit inside the edges, so that a stroke 1 wide fills the outermost pixel instead of
    // straddling two.
    const double left = x + 0.5, top = y + 0.5, right = x - 0.5 + r->width, bottom = y - 0.5 + r->height;
    jgraphics_set_source_jrgba(g, &c->focusbordercolor);
    // Four separate open paths, one per corner, gathered and stroked in one go. With x = y = 0 the
    // first runs from (0.5, 4.5) through (0.5, 0.5) to (4.5, 0.5).
    jgraphics_move_to(g, left, y + 4.5);
    jgraphics_line_to(g, left, top);
    jgraphics_line_to(g, x + 4.5, top);
    jgraphics_move_to(g, right - 4, top);
    jgraphics_line_to(g, right, top);
    jgraphics_line_to(g, right, y + 4.5);
    jgraphics_move_to(g, right, bottom - 4);
    jgraphics_line_to(g, right, bottom);
    jgraphics_line_to(g, right - 4, bottom);
    jgraphics_move_to(g, x + 4.5, bottom);
    jgraphics_line_to(g, left, bottom);
    jgraphics_line_to(g, left, bottom - 4);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
}

void vellutils_focus_border(vellutils_common *c, jboxdrawparams *params, jrgba *color)
{
    if (!c || !params) return;
    // Focus wins over the given colour. With no focus and a null `color` the border colour already
    // in `params` stays; the thickness is set in each case.
    if (c->hasfocus)
        params->d_bordercolor = c->focusbordercolor;
    else if (color)
        params->d_bordercolor = *color;
    params->d_borderthickness = 1;
}

void vellutils_common_paintautomation(vellutils_common *c, t_jgraphics *g)
{
    if (!c || !g) return;
    const int64_t s = c->automation_state;
    const char *entry = nullptr;
    // A held macro hides the automation state; the active bit counts only when the automated bit
    // is set too.
    if (s & VELL_MACRO_HELD)
        entry = "macro_assigned";
    else if (s & VELL_AUTOMATED)
        entry = (s & VELL_AUTOMATION_ACTIVE) ? "active_automation" : "inactive_automation";
    if (!entry) return;
    const double px = c->automation_pos[0], py = c->automation_pos[1];
    // The stored position is the corner of the dot's area, not its centre: (10, 10) puts the
    // ellipse at 12 to 16 and its centre at 14.
    jgraphics_ellipse(g, px + 2, py + 2, 4, 4);
    jgraphics_set_source_rgba(g, 0, 0, 0, 0.95);
    jgraphics_set_line_width(g, 2);
    // Keeps the path for the fill below. The fill then covers the inner half of the 2-wide stroke,
    // leaving a dark rim of 1 around the dot.
    jgraphics_stroke_preserve(g);
    jrgba fill{};
    vellutils_palette_color(entry, &fill);
    jgraphics_set_source_jrgba(g, &fill);
    jgraphics_fill(g);
}

void vellutils_common_dirty(t_jgraphics *g, rect *r, long dirty)
{
    if (!g || !r || !dirty) return;
    jgraphics_set_source_rgba(g, 0, 0, 0, 0.15);
    jgraphics_diagonal_line_fill(g, 10, 0, 0, r->width, r->height);
}

void vellutils_common_paintlearning(object *x, vellutils_common *c, t_jgraphics *g, rect *r)
{
    if (!x || !c || !g || !r || !c->learning) return;
    if (vellutils_getparaminfo_long(x, kInvisible) != 0) return;
    object *patcher = nullptr, *device = nullptr;
    // Goes from the box to its patcher and from there to the device, which knows the mapping
    // colour. A missing link at any step ends the overlay with nothing drawn.
    if (object_obex_lookup(x, __vell_sym_P, &patcher) != 0 || !patcher) return;
    if (object_obex_lookup(patcher, __vell_sym_plugdevice, &device) != 0 || !device) return;
    using learning_fn = void *(*)(object *, jrgba *, long *);
    // The pointer is called directly after an unchecked cast, so `learning_fn` must agree exactly
    // with the method the device registers.
    auto fn = reinterpret_cast<learning_fn>(zgetfn(device, __vell_sym_getlearningcolor));
    if (!fn) return;
    // Preset so that a device that writes nothing leaves kind at 0, which the switch turns into an
    // early return.
    jrgba colour{0, 0, 0, 1};
    long kind = 0;
    fn(device, &colour, &kind);
    long code = 0;
    switch (kind) {
        case 1:
            code = kAssignMidi;
            break;
        case 2:
            // Returns before the tint is drawn, so a held macro suppresses the whole overlay for
            // this kind, not just its label.
            if (c->automation_state & VELL_MACRO_HELD) return;
            code = kAssignKey;
            break;
        case 3:
            code = kAssignMacro;
            break;
        default:
            return;
    }
    symbol *label = vellutils_getparaminfo_sym(x, code);
    const double w = r->width, h = r->height;
    jrgba tint = colour;
    tint.alpha = 0.35;
    jgraphics_set_source_jrgba(g, &tint);
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_fill(g);
    // The tint is already painted at this point: a parameter with no assignment still shows the
    // overlay, only without a label.
    if (!label || !label->name[0]) return;
    t_jfont *font =
        jfont_create(kLabelFont, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, kLabelFontSize);
    if (!font) return;
    // Without a layout the label's plate is still drawn, just with no text on it. No return
    // follows the font's creation, so the destroy at the end is always reached.
    t_jtextlayout *layout = jtextlayout_withbgcolor(g, &tint);
    char text[512];
    snprintf(text, sizeof text, "%s", label->name);
    double lw = 0, lh = 0, mw = 0, mh = 0;
    jfont_text_measure(font, text, &lw, &lh);
    jfont_text_measure(font, "M", &mw, &mh);
    // At least as large as an "M", so a very short label still gets a readable plate: a text 4
    // wide against an "M" of 8 gives W = 9.
    const double W = std::max(lw, mw) + 1, H = std::max(lh, mh) + 1;
    colour.alpha = 1;
    jgraphics_set_source_jrgba(g, &colour);
    // Frame first, then the background one unit inside it. With w = 100 and W = 20 the frame spans
    // 77 to 99 and the background 78 to 98, which leaves an edge of 1 in the full mapping colour.
    jgraphics_rectangle(g, w - 3 - W, 1, W + 2, H - 1);
    jgraphics_fill(g);
    jrgba bg{};
    vellutils_palette_color("assignment_text_bg", &bg);
    jgraphics_set_source_jrgba(g, &bg);
    jgraphics_rectangle(g, w - 2 - W, 2, W, H - 3);
    jgraphics_fill(g);
    if (layout) {
        const jrgba ink{0.2, 0.2, 0.2, 1};
        jtextlayout_set(layout, text, font, w - 3 - W, 1, W + 2, H - 1,
                        JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED, 1);
        jtextlayout_settextcolor(layout, &ink);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    jfont_destroy(font);
}

void vellutils_getjrgba(long index, jrgba *color)
{
    static const double table[23][3] = {{0.666667, 0.698039, 0.717647},
                                        {0.85098, 0.866667, 0.886275},
                                        {0.92549, 0.4, 0.058824},
                                        {0.101961, 0.121569, 0.172549},
                                        {0.755734, 0.78114, 0.828077},
                                        {0.42269, 0.46424, 0.545098},
                                        {0.403922, 0.454902, 0.54902},
                                        {0.27451, 0.32549, 0.4},
                                        {1, 1, 1},
                                        {0.996078, 0.380392, 0},
                                        {0.94902, 0.756863, 0.309804},
                                        {0.815686, 0.847059, 0.886275},
                                        {1, 0, 0},
                                        {0.917647, 0.94902, 0.054902},
                                        {0.572549, 0.615686, 0.658824},
                                        {0.113725, 0.117647, 0.003922},
                                        {0, 0, 0},
                                        {0.815686, 0.847059, 0.886275},
                                        {0.47451, 0.498039, 0.509804},
                                        {0.180392, 0.576471, 0.898039},
                                        {0, 0.854902, 0.278431},
                                        {1, 0.403922, 0},
                                        {1, 1, 1}};
    if (!color) return;
    // Set before the range check: an index outside 0 to 22 gives an opaque colour whose red, green
    // and blue stay as the caller had them.
    color->alpha = 1;
    if (index < 0 || index > 22) return;
    color->red = table[index][0];
    color->green = table[index][1];
    color->blue = table[index][2];
}

t_jfont *vellutils_box_font(object *x)
{
    // The caller owns the returned font and must release it with jfont_destroy, as VellKeptFont
    // does. An empty name and a size of 0 or less each fall back on their own.
    symbol *name = jbox_get_fontname(x);
    const double size = jbox_get_fontsize(x);
    return jfont_create(name && name->name[0] ? name->name : kLabelFont, jbox_get_font_slant(x),
                        jbox_get_font_weight(x), size > 0 ? size : kLabelFontSize);
}
