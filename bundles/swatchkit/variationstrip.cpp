// "sw4", the colour variation strip: a row of swatches derived from a base colour by a
// named transform (a ramp towards black or white, a colour-wheel polyad, a contrast
// range). The selected swatch goes out as a list, a colour-info list and a packed
// integer; a shift-click makes a swatch the new base.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "ruv/attr.h"
#include "ruv/outlet.h"
#include "ruv/sysmem.h"
#include "swatchkit.h"

using namespace swatchkit;

namespace {

// Registers the box class sw4 and keeps a base colour, a transform and a selected index in each
// box, working out the swatch colours anew whenever they are needed. Painting, output and
// shift-clicks get them from sw4_calculate, so what is drawn and what is sent agree. Messages, the
// transform attribute and the mouse change the fields, ask for a redraw and, except for
// setcolorinfo, send the result through sw4_out. A change of transform must be followed by
// update_shown, which fits the number of swatches and the selection to it.
ruvclass *s_class = nullptr;

// The transforms gettransforms lists, in order; "default" is known besides them.
constexpr const char *kTransforms[] = {"mix with black", "mix with white", "complementary", "triad",
                                       "tetrad",         "pentad",         "hexad",         "contrast range"};
// Must equal the number of entries in kTransforms, since sw4_gettransforms indexes the array up to
// it.
constexpr long kListed = 8;

}  // namespace

struct t_sw4 {
    jbox b;
    outlet *listout;
    outlet *infoout;
    outlet *intout;
    jrgba base;
    jrgba overlay;
    // The number of swatches asked for; only the two named mixes use it.
    atom_long count;
    // The number of swatches in the strip, at least 1 and set by update_shown. Painting, hit
    // testing and the ramp go by this and not by count.
    atom_long shown;
    double max;
    double min;
    atom_long selected;
    symbol *transform;
    // 1 once drag_start was sent for the current press, so that drag_end goes out only after a
    // start. Cleared on mouse down.
    char gesture;
};

namespace {

// Symbols are interned, one per spelling, so comparing pointers compares names.
bool is(symbol *t, const char *name)
{
    return t == gensym(name);
}

// The polyad's step for the transform, or 0 when it is none.
double polyad_step(symbol *t)
{
    if (is(t, "complementary")) return 1.0 / 2;
    if (is(t, "triad")) return 1.0 / 3;
    if (is(t, "tetrad")) return 1.0 / 4;
    if (is(t, "pentad")) return 1.0 / 5;
    if (is(t, "hexad")) return 1.0 / 6;
    return 0;
}

// "default" is drawn as a ramp towards black, but update_shown does not know it and leaves the
// number of swatches as it was.
bool is_mix(symbol *t)
{
    return is(t, "mix with black") || is(t, "mix with white") || is(t, "default");
}

// Derives shown from the transform, then pulls the selection into 0 to shown - 1. For a polyad the
// count is the inverse of the step, with 0.5 added because the step is not exact in binary: triad
// gives 3.0 + 0.5, cut to 3. A name that matches nothing keeps the previous count.
void update_shown(t_sw4 *x)
{
    symbol *t = x->transform;
    if (is(t, "mix with black") || is(t, "mix with white"))
        x->shown = x->count;
    else if (const double d = polyad_step(t); d > 0)
        x->shown = static_cast<atom_long>(1 / d + 0.5);
    else if (is(t, "contrast range"))
        x->shown = 6;
    if (x->shown < 1) x->shown = 1;
    if (x->selected >= x->shown) x->selected = x->shown - 1;
    if (x->selected < 0) x->selected = 0;
}

}  // namespace

SWATCH_EXPORT jrgba sw4_calculate(t_sw4 *x, long i)
{
    symbol *t = x->transform;
    const long n = static_cast<long>(x->shown);
    if (is_mix(t)) {
        // One swatch has no ramp: it takes the lowest opacity.
        const double a =
            n > 1 ? x->min + (x->max - x->min) * static_cast<double>(i) / static_cast<double>(n - 1) : x->min;
        const double v = is(t, "mix with white") ? 1 : 0;
        const jrgba o{v, v, v, a};
        return jgraphics_jrgba_overlay(&x->base, &o);
    }
    if (const double d = polyad_step(t); d > 0) {
        if (i == 0) return x->base;
        double h = 0, s = 0, b = 0;
        jgraphics_jrgba_gethsb(&x->base, &h, &s, &b);
        // Hue is a circle from 0 to 1. The offset stays below 1, so taking off 1 once is enough: a
        // triad on hue 0.8 gives 1.133, hence 0.133, for swatch 1 and 1.467, hence 0.467, for
        // swatch 2.
        double hh = h + static_cast<double>(i) * d;
        if (hh > 1) hh -= 1;
        return jgraphics_jrgba_fromhsb(hh, s, b, x->base.alpha);
    }
    if (is(t, "contrast range")) {
        if (i == 0) return x->base;
        // Swatches 1 to 5 ask for contrast amounts of 0.2 to 1.0; swatch 0 is the base itself.
        return jgraphics_jrgba_contrasting(&x->base, 0.2 * static_cast<double>(i));
    }
    return jrgba{1, 1, 1, 1};
}

// Packs red, green and blue into one integer, eight bits each with red highest, and leaves alpha
// out. Fractions are cut, not rounded: 0.5 becomes 127, so mid grey gives 8355711.
SWATCH_EXPORT atom_long sw4_rgba(const jrgba *c)
{
    return static_cast<atom_long>(c->red * 255) * 65536 + static_cast<atom_long>(c->green * 255) * 256 +
           static_cast<atom_long>(c->blue * 255);
}

// Sends the selected swatch as integer, then colour info, then list. The info atoms are the base
// (0-3), the swatch (4-7), the transform (8), the index (9) and the swatch's alpha (10), and
// take_colorinfo reads the same layout back. With withnotify the listeners get a pointer to this
// local array, valid only during the call.
SWATCH_EXPORT void sw4_out(t_sw4 *x, long withnotify)
{
    const jrgba c = sw4_calculate(x, static_cast<long>(x->selected));
    outlet_int(x->intout, sw4_rgba(&c));
    atom info[11];
    jrgba_to_atoms(&x->base, info);
    jrgba_to_atoms(&c, info + 4);
    atom_setsym(info + 8, x->transform);
    atom_setlong(info + 9, x->selected);
    atom_setfloat(info + 10, c.alpha);
    outlet_anything(x->infoout, gensym("colorinfo"), 11, info);
    if (withnotify) notify(x, "coloredited", info);
    atom out[4];
    jrgba_to_atoms(&c, out);
    outlet_list(x->listout, gensym("list"), 4, out);
}

namespace {

// Selects by index, limited at both ends: with five swatches, 9 selects swatch 4 and -2 selects
// swatch 0.
void sw4_int(t_sw4 *x, atom_long k)
{
    x->selected = k <= 0 ? 0 : std::min<atom_long>(k, x->shown - 1);
    sw4_out(x, 0);
    jbox_redraw(&x->b);
}

void sw4_bang(t_sw4 *) {}
void sw4_assist(t_sw4 *, void *, long, long, char *) {}

void sw4_list(t_sw4 *x, symbol *, long argc, atom *argv)
{
    // Parsed into a copy, so a list that can't be read leaves the base untouched. The output
    // follows in either case.
    jrgba c = x->base;
    if (atoms_to_jrgba(argc, argv, &c) == RUV_ERR_NONE) x->base = c;
    jbox_redraw(&x->b);
    sw4_out(x, 0);
}

// Atoms 1-4, 9 and 10 of a colour-info list; false for a list too short.
bool take_colorinfo(t_sw4 *x, long argc, atom *argv)
{
    if (argc < 10 || !argv) return false;
    atoms_to_jrgba(4, argv, &x->base);
    if (atom_gettype(argv + 8) == atomtype_sym) x->transform = atom_getsym(argv + 8);
    // Stored unchecked, then limited by update_shown against the transform just set: index 7 with
    // a triad becomes 2. Swapping the two would let an index past the last swatch through.
    x->selected = atom_getlong(argv + 9);
    update_shown(x);
    jbox_redraw(&x->b);
    return true;
}

void sw4_colorinfo(t_sw4 *x, symbol *, long argc, atom *argv)
{
    if (take_colorinfo(x, argc, argv)) sw4_out(x, 0);
}

// The silent twin of sw4_colorinfo: state and drawing change but nothing is sent, so two linked
// boxes can follow each other without a loop.
void sw4_setcolorinfo(t_sw4 *x, symbol *, long argc, atom *argv)
{
    take_colorinfo(x, argc, argv);
}

void sw4_gettransforms(t_sw4 *, long *count, symbol ***names)
{
    if (!count || !names) return;
    // The array is handed over to the caller and no pointer to it is kept here. When it can't be
    // allocated, both results stay unwritten.
    auto *list = static_cast<symbol **>(sysmem_newptr(kListed * static_cast<long>(sizeof(symbol *))));
    if (!list) return;
    for (long i = 0; i < kListed; ++i) list[i] = gensym(kTransforms[i]);
    *names = list;
    *count = kListed;
}

ruv_err sw4_transform_set(t_sw4 *x, void *, long argc, atom *argv)
{
    // Anything but a symbol keeps the old transform, yet the strip is still refitted, redrawn and
    // sent out.
    if (argc > 0 && argv && atom_gettype(argv) == atomtype_sym) x->transform = atom_getsym(argv);
    update_shown(x);
    jbox_redraw(&x->b);
    sw4_out(x, 0);
    return RUV_ERR_NONE;
}

void sw4_paint(t_sw4 *x, object *view)
{
    t_jgraphics *g = nullptr;
    double w = 0, h = 0;
    if (!face(&x->b, view, &g, &w, &h)) return;
    const long n = static_cast<long>(x->shown);
    if (n <= 0) return;
    const double sw = w / static_cast<double>(n);
    for (long i = 0; i < n; ++i) {
        const jrgba c = sw4_calculate(x, i);
        jgraphics_set_source_jrgba(g, &c);
        jgraphics_rectangle_fill_fast(g, static_cast<double>(i) * sw, 0, sw, h);
        if (i == x->selected) {
            const jrgba mark{0.95, 0.95, 0.95, 1};
            jgraphics_set_source_jrgba(g, &mark);
            jgraphics_set_line_width(g, 1);
            // Inset by one pixel so that the one-pixel line stays within its own swatch and the
            // next fill can't cover it: a swatch 28 wide and 40 high gets a 26 by 38 frame.
            jgraphics_rectangle(g, static_cast<double>(i) * sw + 1, 1, sw - 2, h - 2);
            jgraphics_stroke(g);
        }
    }
}

// Shared by press (phase 0), drag (1) and release (2). The position becomes an index held within
// the strip: x = 100 in a 140 wide box with five swatches gives 3.57, so swatch 3. Without shift,
// output happens only when the index changes, and drag_start waits for the first change.
void mouse(t_sw4 *x, object *view, double px, long modifiers, int phase)
{
    double w = 0, h = 0;
    size_in(&x->b, view, &w, &h);
    const long n = static_cast<long>(x->shown);
    const double at = w > 0 ? static_cast<double>(n) * px / w : 0;
    long k = at > 0 ? static_cast<long>(at) : 0;
    k = std::min(k, n - 1);
    if (!(modifiers & 2)) {
        if (k != x->selected) {
            x->selected = k;
            jbox_redraw(&x->b);
            if (phase == 0 || !x->gesture) {
                notify(x, "drag_start");
                x->gesture = 1;
            }
            sw4_out(x, 0);
        }
        if (phase == 2 && x->gesture) notify(x, "drag_end");
        return;
    }
    if (phase == 0) {
        // The new base is worked out from the old one, before the selection returns to 0. Dragging
        // on with shift held does nothing more, so one press moves the base once.
        x->base = sw4_calculate(x, k);
        x->selected = 0;
        notify(x, "drag_start");
        x->gesture = 1;
        sw4_out(x, 1);
        jbox_redraw(&x->b);
    } else if (phase == 2 && x->gesture) {
        notify(x, "drag_end");
    }
}

void sw4_mousedown(t_sw4 *x, object *view, double px, double, long modifiers)
{
    x->gesture = 0;
    mouse(x, view, px, modifiers, 0);
}
void sw4_mousedrag(t_sw4 *x, object *view, double px, double, long modifiers)
{
    mouse(x, view, px, modifiers, 1);
}
void sw4_mouseup(t_sw4 *x, object *view, double px, double, long modifiers)
{
    mouse(x, view, px, modifiers, 2);
}

long sw4_oksize(t_sw4 *, void *, rect *r)
{
    return oksize(r, 70, 20);
}

void *sw4_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_sw4 *>(object_alloc(s_class));
    if (!x) return nullptr;
    if (!open_box(&x->b, boxflag_drawfirstin | boxflag_drawinlast | boxflag_growboth | boxflag_drawbackground,
                  argc, argv)) {
        object_free(x);
        return nullptr;
    }
    // These starting values come before the attributes are read from the dictionary, which
    // replaces those it holds.
    x->base = jrgba{0.5, 0.5, 0.5, 1};
    x->overlay = jrgba{0, 0, 0, 1};
    x->count = 5;
    x->shown = 5;
    x->max = 0.6;
    x->min = 0.0;
    x->selected = 0;
    x->transform = gensym("mix with black");
    x->gesture = 0;
    // The outlets must exist before attr_dictionary_process, because setting transform there sends
    // output through them.
    x->intout = intout(x);
    x->infoout = outlet_new(x, nullptr);
    x->listout = listout(x);
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void sw4_free(t_sw4 *x)
{
    jbox_free(&x->b);
}

}  // namespace

void sw4_initclass()
{
    ruvclass *c = new_class("sw4", as_method(sw4_new), as_method(sw4_free), sizeof(t_sw4), boxflag_fixwidth);
    if (!c) return;
    for (const char *t : kTransforms) gensym(t);
    gensym("default");
    gensym("coloredited");
    class_addmethod(c, as_method(sw4_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, as_method(sw4_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(sw4_bang), "bang", 0);
    class_addmethod(c, as_method(sw4_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(sw4_colorinfo), "colorinfo", atomtype_gimme, 0);
    class_addmethod(c, as_method(sw4_setcolorinfo), "setcolorinfo", atomtype_gimme, 0);
    class_addmethod(c, as_method(sw4_gettransforms), "gettransforms", atomtype_cant, 0);
    class_addmethod(c, as_method(sw4_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, as_method(sw4_mousedrag), "mousedrag", atomtype_cant, 0);
    class_addmethod(c, as_method(sw4_mouseup), "mouseup", atomtype_cant, 0);
    class_addmethod(c, as_method(sw4_oksize), "oksize", atomtype_cant, 0);
    class_addmethod(c, as_method(sw4_assist), "assist", atomtype_cant, 0);
    add_attr(c, {"overlay", "float64", 4, offsetof(t_sw4, overlay), "Overlay Color", "0. 0. 0. 1.", true,
                 reinterpret_cast<method>(jgraphics_attr_setrgba)});
    add_attr(c, {"count", "long", 0, offsetof(t_sw4, count), "Vod Swatch Count", "5", true, nullptr});
    // At least 1, with no upper bound. The two opacities below are held to 0 to 1 but not ordered
    // against each other.
    clip_attr(c, "count", 1, 0, false);
    add_attr(c, {"max", "float64", 0, offsetof(t_sw4, max), "Vod Alpha", "0.6", true, nullptr});
    clip_attr(c, "max", 0, 1, true);
    add_attr(c, {"min", "float64", 0, offsetof(t_sw4, min), "Min Alpha", "0.0", true, nullptr});
    clip_attr(c, "min", 0, 1, true);
    add_attr(c, {"transform", "symbol", 0, offsetof(t_sw4, transform), "Transform Method", nullptr, false,
                 as_method(sw4_transform_set)});
    register_class(c, "0. 0. 140. 40.");
    s_class = c;
}
