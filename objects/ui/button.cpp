// The button box: a click or any message sends "bang", and the button lights for a
// tenth of a second so that a user sees each one.
#include <algorithm>
#include <cstddef>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/uiclasses.h"
#include "objects/ui/valuebox.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// How long the button stays lit, in milliseconds; button_bang passes it to the clock.
constexpr double kLitMs = 100;

// The messages and the click all end in button_bang, which sets `lit`; the clock's button_unlight
// clears it, and button_paint reads it.
struct t_button {
    jbox b;
    outlet *out;
    // Null until button_new has a working box, which button_free allows for.
    ruv_clock *unlight;
    char lit;
    valuebox_frame frame;
    jrgba outlinecolor;
    jrgba blinkcolor;
};

ruvclass *g_class = nullptr;

// Runs from the clock; the redraw is needed because paint alone turns `lit` into something
// visible.
void button_unlight(t_button *x)
{
    x->lit = 0;
    jbox_redraw(&x->b);
}

// The light is set and its end scheduled before the bang goes out, so what the bang sets off
// downstream runs with the button already lit.
void button_bang(t_button *x)
{
    x->lit = 1;
    jbox_redraw(&x->b);
    clock_fdelay(x->unlight, kLitMs);
    outlet_bang(x->out);
}

void button_anything(t_button *x, symbol *, long, atom *)
{
    button_bang(x);
}

// The number is dropped, so 0 bangs just as 1 does.
void button_int(t_button *x, long)
{
    button_bang(x);
}

void button_float(t_button *x, double)
{
    button_bang(x);
}

long button_mousedown(t_button *x, object *, double, double, long)
{
    button_bang(x);
    return 1;
}

void button_paint(t_button *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->b.ob, view, &g, &r)) return;
    valuebox_paint_frame(g, r, x->frame);
    // In a 24 x 24 box the ring is 2.4 wide and the circle 16.8 across, starting 3.6 from the left
    // and top. Below a side of 10 the ring stays 1 wide so that it does not fade out.
    const double side = std::min(r.width, r.height);
    const double ring = std::max(1.0, side * 0.1);
    const double d = side * 0.7;
    const double left = (r.width - d) / 2, top = (r.height - d) / 2;
    // Filled before the outline is stroked, so the ring lies over the edge of the light.
    if (x->lit) {
        jgraphics_set_source_jrgba(g, &x->blinkcolor);
        jgraphics_ellipse(g, left, top, d, d);
        jgraphics_fill(g);
    }
    jgraphics_set_source_jrgba(g, &x->outlinecolor);
    jgraphics_set_line_width(g, ring);
    jgraphics_ellipse(g, left, top, d, d);
    jgraphics_stroke(g);
}

void *button_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_button *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->lit = 0;
    valuebox_frame_init(&x->frame);
    // This close_box applies no defaults from a table, so these two colours are what a new box
    // starts with; keep them equal to the default texts in button_initclass.
    x->outlinecolor = {0.4, 0.4, 0.4, 1};
    x->blinkcolor = {1, 0.8, 0.2, 1};
    // Set before the box is opened: on failure the object is freed there, and button_free must
    // find null, not a stray clock.
    x->unlight = nullptr;
    if (!(x->out = boxface::open_box_with_outlet(&x->b, 0, argc, argv))) return nullptr;
    x->unlight = clock_new(x, as_method(button_unlight));
    boxface::close_box(&x->b, argc, argv);
    return x;
}

void button_free(t_button *x)
{
    if (x->unlight) object_free(x->unlight);
    jbox_free(&x->b);
}

}  // namespace

void button_initclass(void)
{
    DeferredMaker making(button_initclass);
    if (!making.first()) return;
    if (g_class) return;
    ruvclass *c = valuebox_class_new("button", as_method(button_new), sizeof(t_button), 0, false);
    if (!c) return;
    c->freefn = as_method(button_free);  // the box base goes with its clock
    class_addmethod(c, as_method(button_bang), "bang", 0);
    class_addmethod(c, as_method(button_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(button_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(button_anything), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(button_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, as_method(button_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, as_method(button_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, as_method(valuebox_stdargs_square), "stdargs", atomtype_cant, 0);
    valuebox_addframe(c, offsetof(t_button, frame));
    valuebox_addcolor(c, "outlinecolor", offsetof(t_button, outlinecolor), "Outline Color", "0.4 0.4 0.4 1.");
    valuebox_addcolor(c, "blinkcolor", offsetof(t_button, blinkcolor), "Blink Color", "1. 0.8 0.2 1.");
    boxface::register_class(c, "0. 0. 24. 24.");
    g_class = c;
}
