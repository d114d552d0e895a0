// "vell.numbox": a parameter box that shows its value as text in a one-line field and
// changes it by vertical drags, the arrow keys and typing. Five styles: Default,
// Triangle (a triangle at the right edge resets to the initial value), Slider (a bar
// in proportion to the value), Bipolar (a bar from the middle) and LCD (a dark field,
// coloured text and focus ticks).
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "bundles/vellwidgets/vellutils.h"
#include "bundles/vellwidgets/vellutils_values.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/typedcall.h"

namespace {

// Shows a parameter's value in a box and turns vertical drags into new values, leaving storage and
// output to the shared vellvalues and vellutils code. Class setup registers messages and
// attributes; the constructor then fills in default colours, prepares the text field, applies the
// dictionary and settles the size. Painting, sizing, the triangle's press test and the choice of
// enabled colours all branch on the style byte. A press decides whether drag deltas are wanted,
// and each drag step reads the position, computes the next one, then applies, outputs and redraws.
enum Style : unsigned char { kDefault = 0, kTriangle = 1, kSlider = 2, kBipolar = 3, kLCD = 4, kUnset = 255 };

// The box record has to stay first, because O hands the same address to calls that expect the
// object itself. The common record has to follow directly, which the assertion at the end of the
// file checks.
struct vellnumbox {
    jbox box;
    vellutils_common common;
    // One byte wide, matching the char attribute registered at this offset. It holds kUnset from
    // early in the constructor until a style is applied.
    unsigned char appearance;
    // Vertical pixels gathered towards the next step, used only when the parameter moves in steps.
    // A new press clears it, so the remainder of one drag does not count in the next.
    double drag_accum;
    jrgba textcolor;
    jrgba lcdcolor;
    jrgba lcdbgcolor;
    jrgba inactivelcdcolor;
    jrgba activebgcolor;
    jrgba bordercolor;
    // Fills the bar in both Slider and Bipolar, and only while the box is active.
    jrgba activeslidercolor;
    // The triangle has four colours: the names without a 2 apply while the value equals the
    // initial one, those with a 2 once it differs, and each case has an active and an inactive
    // colour.
    jrgba activetricolor;
    jrgba activetricolor2;
    jrgba tricolor;
    jrgba tricolor2;
};

// Null until class setup has succeeded. The constructor allocates from it, and class setup uses it
// to see that it has already run.
ruvclass *s_vellnumbox_class = nullptr;

// The text field's vertical justification bits: top, bottom, centred.
constexpr long kJustifyTop = 8, kJustifyBottom = 16, kJustifyVCentred = 32;

object *O(vellnumbox *x)
{
    return reinterpret_cast<object *>(x);
}

vellutils_common *C(vellnumbox *x)
{
    return &x->common;
}

// The parameter's position, 0 to 1 (a NaN counts as 0).
double normalised(object *x, long kind)
{
    // Starts at 0 so that the result is defined even if the call below stores nothing.
    double v = 0;
    object_parameter_value_get(x, kind, 0, &v);
    // Infinities become 0 too, because the finite test comes before the clamp: 1.3 gives 1, but
    // plus infinity gives 0. Callers can use the result as a fraction of a width without checking
    // it again.
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0;
}

// Which colours the inspector offers in a style.
void enable_colours(vellnumbox *x)
{
    // The conditions mirror what painting uses, so a new style or a newly drawn colour needs a
    // change in both places.
    const unsigned char s = x->appearance;
    for (symbol *name :
         {__vell_sym_activetricolor, __vell_sym_activetricolor2, __vell_sym_tricolor, __vell_sym_tricolor2})
        object_attr_setdisabled(x, name, s != kTriangle);
    // Slider and Bipolar share one bar colour, so it is disabled only when the style is neither of
    // them.
    object_attr_setdisabled(x, __vell_sym_activeslidercolor, s != kSlider && s != kBipolar);
    // LCD draws corner ticks in its own colours instead of the common border, and its text takes
    // an LCD colour, so these four have no part in that style.
    for (symbol *name : {__vell_sym_activebgcolor, __vell_sym_bordercolor, __vell_sym_focusbordercolor,
                         __vell_sym_textcolor})
        object_attr_setdisabled(x, name, s == kLCD);
    for (symbol *name : {__vell_sym_inactivelcdcolor, __vell_sym_lcdcolor, __vell_sym_lcdbgcolor})
        object_attr_setdisabled(x, name, s != kLCD);
}

// ---- attributes ---------------------------------------------------------------------

long vellnumbox_setattr_appearance(vellnumbox *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    const atom_long v = atom_getlong(argv);
    // Out-of-range numbers are pulled to the nearest style before the narrowing cast: -2 becomes
    // Default and 9 becomes LCD. Casting first would wrap, so that 256 would turn into 0.
    const auto style = static_cast<unsigned char>(v <= 0 ? atom_long(kDefault) : v > 3 ? atom_long(kLCD) : v);
    // Setting the same style again does no work. kUnset equals none of the five styles, so the
    // first setting gets past this test even when it asks for Default.
    if (style == x->appearance) return 0;
    x->appearance = style;
    // Triangle widens the third margin from 3 to 7 to make room for the triangle at the right
    // edge; the other styles return to the margins given in setup_textfield.
    if (object *field = jbox_get_textfield(O(x)))
        textfield_set_textmargins(field, 3, 0.5, style == kTriangle ? 7 : 3, 0.5);
    // Replaces whatever justification was set before, which is why the constructor puts a saved
    // one back after the dictionary has been applied.
    if (style == kLCD) object_attr_setlong(x, __vell_sym_textjustification, 0);
    enable_colours(x);
    jbox_redraw(&x->box);
    return 0;
}

// ---- values -------------------------------------------------------------------------

void vellnumbox_bang(vellnumbox *x)
{
    vellvalues::bang(O(x));
}

void vellnumbox_float(vellnumbox *x, double f)
{
    vellvalues::send_value(O(x), f);
}

void vellnumbox_int(vellnumbox *x, atom_long n)
{
    vellvalues::send_value(O(x), static_cast<double>(n));
}

void vellnumbox_set(vellnumbox *x, double f)
{
    vellvalues::set_value(O(x), f);
}

void vellnumbox_init(vellnumbox *x)
{
    vellvalues::init_value(O(x));
}

void vellnumbox_assign(vellnumbox *x, double f)
{
    vellvalues::assign_value(O(x), f);
}

long vellnumbox_getvalueof(vellnumbox *x, long *ac, atom **av)
{
    return vellvalues::getvalueof(O(x), ac, av);
}

long vellnumbox_setvalueof(vellnumbox *x, long ac, atom *av)
{
    return vellvalues::setvalueof(O(x), ac, av);
}

void vellnumbox_getcaretcolor(vellnumbox *, jrgba *colour)
{
    vellvalues::caretcolor(colour);
}

void vellnumbox_notify(vellnumbox *x, symbol *s, symbol *msg, void *sender, void *data)
{
    vellvalues::notify(O(x), s, msg, sender, data);
}

// Only LCD text changes colour between active and inactive; in the other styles it keeps textcolor
// in both states.
void vellnumbox_gettextdisplaycolor(vellnumbox *x, jrgba *colour)
{
    if (!colour) return;
    if (x->appearance == kLCD)
        *colour = vellutils_is_active(C(x)) ? x->lcdcolor : x->inactivelcdcolor;
    else
        *colour = x->textcolor;
}

// ---- size ---------------------------------------------------------------------------

// One line of the box font: "M" plus 3 in every style but LCD, which keeps a taller
// proposal (at least "M" plus 1); never narrower than "M" plus 6. A size that is not
// a finite positive number counts as none.
long vellnumbox_oksize(vellnumbox *x, void *, rect *r)
{
    // Until the constructor has applied the style, a document's size stands as it is
    // (an LCD box keeps its height); the constructor checks it once the style is known.
    if (!r || x->appearance == kUnset) return 0;
    // Without a font both measures stay 0, which leaves a height of 3 (1 or more in LCD) and a
    // width of at least 6.
    double mw = 0, mh = 0;
    if (t_jfont *f = vellutils_box_font(O(x))) {
        jfont_text_measure(f, "M", &mw, &mh);
        jfont_destroy(f);
    }
    // The small subtraction keeps rounding noise from adding a whole pixel: a measured 12.00005
    // gives 12, not 13, while 11.2 still rounds up to 12.
    const double H = std::ceil(mh - 0.0001);
    const auto proposed = [](double v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
    // With H at 12, the other styles are fixed at 15 whatever was proposed, while an LCD box
    // proposed at 30 stays at 30 and one proposed at 5 becomes 13.
    r->height = x->appearance == kLCD ? std::max(H + 1, proposed(r->height)) : H + 3;
    // The proposal is cleaned before the comparison, since a NaN passed straight to std::max could
    // come out as the width.
    r->width = std::max(proposed(r->width), mw + 6);
    return 0;
}

// ---- painting -----------------------------------------------------------------------

void fill(t_jgraphics *g, jrgba *colour, double x, double y, double w, double h)
{
    jgraphics_set_source_jrgba(g, colour);
    jgraphics_rectangle(g, x, y, w, h);
    jgraphics_fill(g);
}

// Strokes an open path through three points, so a corner mark is two joined lines with the middle
// point as its corner. Colour and line width must be set beforehand.
void tick(t_jgraphics *g, double ax, double ay, double bx, double by, double cx, double cy)
{
    jgraphics_move_to(g, ax, ay);
    jgraphics_line_to(g, bx, by);
    jgraphics_line_to(g, cx, cy);
    jgraphics_stroke(g);
}

void vellnumbox_paint(vellnumbox *x, object *view)
{
    // The text is refreshed here rather than at each value change, so several changes between two
    // paints cost one update. The flag is cleared afterwards to keep the next paint from repeating
    // it.
    if (x->common.text_dirty) {
        vellutils_generic_updatetextfield(O(x));
        x->common.text_dirty = 0;
    }
    const long dirty = vellutils_getdirty(O(x));
    const bool act = vellutils_is_active(C(x)) != 0;
    const double n = normalised(O(x), 0);
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    const double w = r.width, h = r.height;
    const unsigned char style = x->appearance;

    // LCD fills its field in both states and goes within 1 pixel of the edge. The other styles
    // leave 2 pixels and fill only while active, so an inactive box gets no background from this
    // method.
    if (style == kLCD)
        fill(g, &x->lcdbgcolor, 1, 1, w - 2, h - 2);
    else if (act)
        fill(g, &x->activebgcolor, 2, 2, w - 4, h - 4);

    // The bar grows from the left inside the 2-pixel inset: at width 44 and position 0.25 it
    // covers (44 - 4) * 0.25 = 10 pixels, from 2 to 12.
    if (style == kSlider && act && n > 0) {
        fill(g, &x->activeslidercolor, 2, 2, (w - 4) * n, h - 4);
    } else if (style == kBipolar && act) {
        // Below the middle the bar's left edge moves and its right edge stays at w / 2. At width
        // 44 and position 0.25 it starts at 22 - 0.25 * 40 = 12 and is 10 wide. At exactly 0.5
        // neither branch draws.
        if (n < 0.5)
            fill(g, &x->activeslidercolor, w / 2 - (0.5 - n) * (w - 4), 2, (0.5 - n) * (w - 4), h - 4);
        else if (n > 0.5)
            fill(g, &x->activeslidercolor, w / 2, 2, (n - 0.5) * (w - 4), h - 4);
    } else if (style == kTriangle) {
        // An exact comparison of the two values, not of the displayed text, so a difference too
        // small to show still changes the colour.
        const bool initial = x->common.value.load() == vellutils_getinitial(O(x));
        jrgba *colour =
            initial ? (act ? &x->activetricolor : &x->tricolor) : (act ? &x->activetricolor2 : &x->tricolor2);
        jgraphics_set_source_jrgba(g, colour);
        jgraphics_move_to(g, w - 2, h / 2 - 4.5);
        jgraphics_line_to(g, w - 10, h / 2);
        jgraphics_line_to(g, w - 2, h / 2 + 4.5);
        jgraphics_close_path(g);
        jgraphics_fill(g);
    }

    // Painting coordinates start at the box's own corner, so only the size is taken from the view
    // rectangle.
    rect local{0, 0, w, h};
    if (style == kLCD) {
        if (x->common.hasfocus) {
            jgraphics_set_source_jrgba(g, act ? &x->lcdcolor : &x->inactivelcdcolor);
            jgraphics_set_line_width(g, 1);
            // The four ticks run clockwise from the top left. A 1-wide line centred on 1.5 covers
            // exactly the pixel from 1 to 2, which keeps it crisp.
            tick(g, 1.5, 4, 1.5, 1.5, 4, 1.5);
            tick(g, w - 4, 1.5, w - 1.5, 1.5, w - 1.5, 4);
            tick(g, w - 1.5, h - 4, w - 1.5, h - 1.5, w - 4, h - 1.5);
            tick(g, 4, h - 1.5, 1.5, h - 1.5, 1.5, h - 4);
        }
    } else {
        vellutils_common_paintborders(C(x), g, &local, &x->bordercolor, 0);
    }
    vellutils_common_paintautomation(C(x), g);
    vellutils_common_dirty(g, &local, dirty);
}

// Runs because the constructor sets the box's paintoverchildren flag, and lays the learning mark
// over the text field instead of under it.
void vellnumbox_paintoverchildren(vellnumbox *x, object *view)
{
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    rect local{0, 0, r.width, r.height};
    vellutils_common_paintlearning(O(x), C(x), g, &local);
}

// ---- mouse --------------------------------------------------------------------------

void vellnumbox_mousedown(vellnumbox *x, object *view, double px, double py, long)
{
    x->drag_accum = 0;
    // A box that may not change asks for no drag deltas. The drag method repeats the test, as the
    // state can change while the button is held.
    if (!vellutils_common_can_change_state(O(x), C(x))) {
        jbox_set_mousedragdelta(O(x), 0);
        return;
    }
    if (x->appearance == kTriangle) {
        rect r{};
        jbox_get_rect_for_view(O(x), view, &r);
        // The target is a little taller than the drawn triangle, 6.5 pixels either side of the
        // middle against 4.5. In a box of 44 by 15 it takes presses right of 34 and from 1 to 14
        // down.
        if (px > r.width - 10 && py >= r.height / 2 - 6.5 && py <= r.height / 2 + 6.5) {
            // A press on the triangle is a complete action: deltas are turned off so that moving
            // the mouse afterwards does not drag the value away from its initial setting.
            jbox_set_mousedragdelta(O(x), 0);
            vellutils_apply_then_redraw(O(x), C(x), vellutils_getinitial(O(x)));
            vellutils_output(O(x), C(x), 0);
            vellutils_redraw(O(x), C(x));
            return;
        }
    }
    jbox_set_mousedragdelta(O(x), 1);
}

// Vertical drags: 1/127 of the range per pixel (1/1270 with shift), or one step per
// 5 pixels; up increases. A value the parameter refused is tried again even when the
// position did not move.
void vellnumbox_mousedragdelta(vellnumbox *x, object *, double, double dy, long modifiers)
{
    if (!vellutils_common_can_change_state(O(x), C(x))) return;
    const double s = vellutils_get_temp_step_for_mousing(O(x), C(x), modifiers, dy);
    // The position is read anew for each delta, so the drag continues from what the parameter
    // really holds, including any limiting or rounding it applied.
    const double n = normalised(O(x), 1);
    double next = n;
    // A step count of 0 means continuous movement. The factors are negative because y grows
    // downwards: moving up 10 pixels gives dy = -10 and adds 10/127, about 0.079, or a tenth of
    // that with shift.
    if (s == 0) {
        next = n + dy * ((modifiers & VELL_MOD_SHIFT) ? -0.0007874015748031496 : -0.007874015748031496);
    } else {
        x->drag_accum += dy;
        // Small movements add up, so deltas of 2, 2 and 2 give one step on the third. Moving back
        // and forth cancels out.
        if (std::fabs(x->drag_accum) < 5) return;
        // The whole sum is dropped, not just 5 pixels of it, so one event gives at most one step:
        // a single delta of 12 moves the value once.
        x->drag_accum = 0;
        // The sign of the last delta is enough here: the sum was below 5 in size before it, so the
        // delta that crossed the limit points the same way as the sum. With s = 10 a step is 0.1.
        next = dy > 0 ? n - 1 / s : n + 1 / s;
    }
    next = std::isnan(next) ? 0 : std::clamp(next, 0.0, 1.0);
    if (next == n && x->common.set_status == 0) return;
    // Applying comes before output so that the new value is the one sent out; the triangle reset
    // keeps the same order.
    vellutils_apply_distance_then_redraw(O(x), C(x), next);
    vellutils_output(O(x), C(x), 0);
    vellutils_redraw(O(x), C(x));
}

// ---- life cycle ---------------------------------------------------------------------

void setup_textfield(vellnumbox *x)
{
    object *field = jbox_get_textfield(O(x));
    if (!field) return;
    textfield_set_noactivate(field, 1);
    // A plain click has to stay free for dragging, so it does not open the text for editing.
    textfield_set_editonclick(field, 0);
    textfield_set_textmargins(field, 3, 0.5, 3, 0.5);
    textfield_set_wordwrap(field, 0);
    textfield_set_useellipsis(field, 0);
    textfield_set_wantsreturn(field, 0);
    textfield_set_wantstab(field, 0);
    textfield_set_autoscroll(field, 1);
    const long j = textfield_get_justification(field);
    // Only the vertical bits are replaced and the horizontal ones survive: 9 (top plus 1) becomes
    // 1 and then 33.
    textfield_set_justification(field,
                                static_cast<char>((j & ~(kJustifyTop | kJustifyBottom)) | kJustifyVCentred));
    object_attr_setchar(field, __vell_sym_dontsave, 1);
    object_attr_setchar(field, __vell_sym_visible, 1);
}

void *vellnumbox_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<vellnumbox *>(object_alloc(s_vellnumbox_class));
    if (!x) return nullptr;
    // Set before the box is created, so that a size check made during creation sees that the style
    // is not known yet.
    x->appearance = kUnset;
    if (jbox_new(&x->box, 0x1194f, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.inner_object = O(x);
    object_parameter_init(O(x), PARAM_TYPE_FLOAT);
    vellutils_common_new(O(x), C(x), 1);
    x->common.active = 1;
    vellutils_palette_color("focus_frame", &x->common.focusbordercolor);
    const struct {
        jrgba *field;
        const char *entry;
    } colours[] = {{&x->textcolor, "control_fg"},
                   {&x->inactivelcdcolor, "lcd_control_fg_zombie"},
                   {&x->lcdcolor, "lcd_control_fg"},
                   {&x->activebgcolor, "control_text_bg"},
                   {&x->bordercolor, "contrast_frame"},
                   {&x->lcdbgcolor, "lcd_bg"},
                   {&x->activeslidercolor, "value_bar"},
                   {&x->activetricolor, "control_bg"},
                   {&x->activetricolor2, "numbox_triangle"},
                   {&x->tricolor, "control_zombie"},
                   {&x->tricolor2, "control_bg"}};
    // The palette colours go in before the dictionary is processed, so that saved colours override
    // them and missing ones keep a usable default.
    for (const auto &c : colours) vellutils_palette_color(c.entry, c.field);
    setup_textfield(x);
    x->common.automation_pos[0] = x->common.automation_pos[1] = 0;
    // A widget is always a parameter: the dictionary's own setting must not switch it
    // off again.
    object_attr_setlong(x, __vell_sym_parameter_enable, 1);
    dictionary_appendlong(d, __vell_sym_parameter_enable, 1);
    // The LCD style sets its own justification while the dictionary is applied; the
    // saved justification is the one the box keeps.
    atom_long justification = 0;
    // Read before processing, and the result is remembered separately, because a saved 0 must be
    // told apart from no saved value.
    const bool has_justification =
        dictionary_getlong(d, __vell_sym_textjustification, &justification) == RUV_ERR_NONE;
    object_parameter_dictionary_process(O(x), d);
    // Still unset means the dictionary named no style. Going through the setter, instead of
    // storing the byte, also sets the margins and the enabled colours.
    if (x->appearance == kUnset) {
        atom a;
        atom_setlong(&a, kDefault);
        vellnumbox_setattr_appearance(x, nullptr, 1, &a);
    }
    if (has_justification) object_attr_setlong(x, __vell_sym_textjustification, justification);
    rect r{};
    // Writing the rectangle back unchanged is what sends it through the size check, now that the
    // style and font are in place.
    jbox_get_patching_rect(O(x), &r);
    jbox_set_patching_rect(O(x), &r);
    if (x->box.presentation) {
        jbox_get_presentation_rect(O(x), &r);
        jbox_set_presentation_rect(O(x), &r);
    }
    vellutils_init(O(x), C(x));
    x->box.paintoverchildren = 1;
    // Comes after the style, size and common record are complete, so the box is announced only
    // once it can be painted and used.
    jbox_ready(&x->box);
    jbox_redraw(&x->box);
    return x;
}

void vellnumbox_free(vellnumbox *x)
{
    vellutils_common_free(O(x), C(x));
    jbox_free(&x->box);
    object_parameter_free(O(x));
}

}  // namespace

// Builds the class once; a second call returns at the guard. The class pointer is stored at the
// very end, so it stays null if class creation fails.
void vellnumbox_initclass(void)
{
    if (s_vellnumbox_class) return;
    ruvclass *c = class_new("vell.numbox", vell_method(vellnumbox_new), vell_method(vellnumbox_free),
                            sizeof(vellnumbox), nullptr, atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x240800);

    class_addmethod(c, vell_method(vellnumbox_bang), "bang", 0);
    class_addmethod(c, vell_method(vellnumbox_bang), "outputvalue", 0);
    class_addmethod(c, vell_method(vellnumbox_int), "int", atomtype_long, 0);
    class_addmethod(c, vell_method(vellnumbox_float), "float", atomtype_float, 0);
    class_addmethod(c, vell_method(vellnumbox_assign), "assign", atomtype_float, 0);
    class_addmethod(c, vell_method(vellnumbox_set), "set", atomtype_float, 0);
    class_addmethod(c, vell_method(vellnumbox_init), "init", 0);
    class_addmethod(c, vell_method(vellnumbox_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellnumbox_setvalueof), "setvalueof", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellnumbox_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellnumbox_getcaretcolor), "getcaretcolor", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellnumbox_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellnumbox_paintoverchildren), "paintoverchildren", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellnumbox_oksize), "oksize", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellnumbox_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellnumbox_mousedragdelta), "mousedragdelta", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellnumbox_gettextdisplaycolor), "gettextdisplaycolor", atomtype_cant, 0);

    // The shared code finds its record inside the object through this offset, so it has to follow
    // any change to the struct's layout.
    vellutils_class_addcommon(c, offsetof(vellnumbox, common));
    class_attr_addattr_parse(c, "fontname", "default", gensym("symbol"), 0, "\"Varnbek Sans Medium\"");
    class_attr_addattr_parse(c, "fontsize", "default", gensym("float64"), 0, "9.5");
    class_attr_addattr_parse(c, "fontface", "default", gensym("long"), 0, "0");

    if (object *a =
            attr_offset_new("appearance", gensym("char"), 0, nullptr,
                            vell_method(vellnumbox_setattr_appearance), offsetof(vellnumbox, appearance)))
        class_addattr(c, a);
    class_attr_addattr_parse(c, "appearance", "save", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "appearance", "paint", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "appearance", "label", gensym("symbol"), 0, "\"Display Style\"");
    // The menu stores the position of the chosen name, so the names below must keep the order of
    // Style: LCD is fifth and gives 4. Reordering them would change the look of saved boxes.
    class_attr_addattr_parse(c, "appearance", "style", gensym("symbol"), 0, "enumindex");
    class_attr_addattr_parse(c, "appearance", "enumvals", gensym("atom"), 0,
                             "Default Triangle Slider Bipolar LCD");
    class_attr_addattr_parse(c, "appearance", "category", gensym("symbol"), 0, "Appearance");
    class_attr_addattr_parse(c, "appearance", "default", gensym("char"), 0, "0");

    // The palette entries repeat those in the constructor's table; change both together, or a new
    // box and its attribute defaults will disagree.
    const struct {
        const char *name;
        long offset;
        const char *entry;
        const char *label;
    } colours[] = {
        {"textcolor", offsetof(vellnumbox, textcolor), "control_fg", "Text Color (Active)"},
        {"inactivelcdcolor", offsetof(vellnumbox, inactivelcdcolor), "lcd_control_fg_zombie",
         "LCD Color (Inactive)"},
        {"lcdcolor", offsetof(vellnumbox, lcdcolor), "lcd_control_fg", "LCD Color"},
        {"activebgcolor", offsetof(vellnumbox, activebgcolor), "control_text_bg",
         "Background Color (Active)"},
        {"bordercolor", offsetof(vellnumbox, bordercolor), "contrast_frame", "Border Color"},
        {"lcdbgcolor", offsetof(vellnumbox, lcdbgcolor), "lcd_bg", "LCD Background Color"},
        {"focusbordercolor", offsetof(vellnumbox, common) + offsetof(vellutils_common, focusbordercolor),
         "focus_frame", "Border Color (Focus)"},
        {"activeslidercolor", offsetof(vellnumbox, activeslidercolor), "value_bar", "Slider Color"},
        {"activetricolor", offsetof(vellnumbox, activetricolor), "control_bg",
         "Triangle Color Default (Active)"},
        {"activetricolor2", offsetof(vellnumbox, activetricolor2), "numbox_triangle",
         "Triangle Color (Active)"},
        {"tricolor", offsetof(vellnumbox, tricolor), "control_zombie", "Triangle Color Default (Inactive)"},
        {"tricolor2", offsetof(vellnumbox, tricolor2), "control_bg", "Triangle Color (Inactive)"},
    };
    for (const auto &k : colours) vellutils_class_addcolor(c, k.name, k.offset, k.entry, k.label);
    class_attr_addattr_parse(c, "textjustification", "default", gensym("char"), 0, "1");
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 44. 15.");

    class_register(gensym("box"), c);
    atom a;
    atom_setlong(&a, 0);
    class_parameter_setinfo(c, 15, 1, &a);
    atom_setfloat(&a, 127);
    class_parameter_setinfo(c, 7, 1, &a);
    atom_setlong(&a, 1);
    class_parameter_setinfo(c, 2, 1, &a);
    s_vellnumbox_class = c;
}

// Fails the build if a field or padding comes between the two records.
static_assert(offsetof(vellnumbox, common) == sizeof(jbox), "the common record follows the box base record");
