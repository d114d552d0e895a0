// The toggle box: on or off, drawn as a cross when on. A click or "bang" flips it and
// sends 1 or 0; a number turns it on when it is not zero, and sends 1 or 0.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/uiclasses.h"
#include "objects/ui/valuebox.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// v has to stay first, because T() turns a t_valuebox pointer back into a t_toggle by a plain
// cast.
struct t_toggle {
    t_valuebox v;
    outlet *out;
    long on;
    valuebox_frame frame;
    jrgba checkedcolor;
    jrgba uncheckedcolor;
    double thickness;  // of the cross, in percent of the box
};

ruvclass *g_class = nullptr;

t_toggle *T(t_valuebox *x)
{
    return reinterpret_cast<t_toggle *>(x);
}

// Takes the first atom if it is a number and stores 0 or 1. Anything else, infinities and NaN
// included, returns false and leaves the state alone. Fractions are not truncated, so 0.5 turns
// the toggle on.
bool toggle_store(t_valuebox *v, long ac, atom *av)
{
    if (ac < 1 || !av || (av->type != atomtype_long && av->type != atomtype_float)) return false;
    const double f = atom_getfloat(av);
    if (!std::isfinite(f)) return false;
    T(v)->on = av->type == atomtype_long ? av->value.v_long != 0 : f != 0;
    return true;
}

long toggle_read(t_valuebox *v, atom *out, long max)
{
    return valuebox_read_long(out, max, T(v)->on);
}

void toggle_send(t_valuebox *v)
{
    outlet_int(T(v)->out, T(v)->on);
}

// The entries are matched by position: store, read, send. Every toggle is given the address of
// this table, so it has to last for the whole run.
const valuebox_kind kKind = {toggle_store, toggle_read, toggle_send};

void toggle_flip(t_toggle *x)
{
    // Hands the opposite value to valuebox_change_long instead of writing the member here, so a
    // click and a "bang" take the same route.
    valuebox_change_long(&x->v, !x->on);
}

long toggle_mousedown(t_toggle *x, object *, double, double, long)
{
    toggle_flip(x);
    return 1;
}

void toggle_paint(t_toggle *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->v.b.ob, view, &g, &r)) return;
    valuebox_paint_frame(g, r, x->frame);
    const double side = std::min(r.width, r.height);
    // The shorter side sets the inset for both axes: a box of 24 by 24 gets 4.8, so the strokes
    // run from 4.8 to 19.2.
    const double inset = side * 0.2;
    // The cross is drawn in both states. It disappears when off because the default unchecked
    // colour has an alpha of 0.
    jgraphics_set_source_jrgba(g, x->on ? &x->checkedcolor : &x->uncheckedcolor);
    jgraphics_set_line_width(g, std::max(1.0, side * x->thickness / 100));
    jgraphics_move_to(g, inset, inset);
    jgraphics_line_to(g, r.width - inset, r.height - inset);
    jgraphics_move_to(g, r.width - inset, inset);
    jgraphics_line_to(g, inset, r.height - inset);
    jgraphics_stroke(g);
}

void *toggle_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_toggle *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->on = 0;
    valuebox_frame_init(&x->frame);
    // These starting values repeat the default strings given in toggle_initclass, so change the
    // two together.
    x->checkedcolor = {0.2, 0.2, 0.2, 1};
    x->uncheckedcolor = {0, 0, 0, 0};
    x->thickness = 12;
    valuebox_init(&x->v, &kKind);
    if (!(x->out = boxface::open_box_with_outlet(&x->v.b, 0, argc, argv))) return nullptr;
    boxface::close_box(&x->v.b, argc, argv);
    return x;
}

}  // namespace

void toggle_initclass(void)
{
    DeferredMaker making(toggle_initclass);
    if (!making.first()) return;
    if (g_class) return;
    ruvclass *c = valuebox_class_new("toggle", as_method(toggle_new), sizeof(t_toggle), 0, true);
    if (!c) return;
    class_addmethod(c, as_method(toggle_flip), "bang", 0);
    class_addmethod(c, as_method(toggle_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, as_method(toggle_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, as_method(valuebox_stdargs_square), "stdargs", atomtype_cant, 0);
    valuebox_addframe(c, offsetof(t_toggle, frame));
    valuebox_addcolor(c, "checkedcolor", offsetof(t_toggle, checkedcolor), "Check Color", "0.2 0.2 0.2 1.");
    valuebox_addcolor(c, "uncheckedcolor", offsetof(t_toggle, uncheckedcolor), "Uncheck Color",
                      "0. 0. 0. 0.");
    valuebox_addnumber(c, "thickness", "float64", offsetof(t_toggle, thickness), "Thickness", "12.");
    boxface::register_class(c, "0. 0. 24. 24.");
    // Set once the class is complete, since toggle_new allocates from it.
    g_class = c;
}
