// The slider box: a whole number from 0 to size - 1 chosen along the box's longer
// side. Its clients hear when a press begins and ends, so that a window following it
// can group the changes of one drag.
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

// Turns pointer positions and incoming numbers into a step and draws a knob there. The pointer
// handlers find the step under the point and hand it to the shared value-box code, which is given
// the store, read and send functions in kKind. Painting, reading and sending take the value
// through current(), because the stored number may lie beyond the present size. slider_new
// allocates from g_class, so slider_initclass has to run first.
struct t_slider {
    // Stays first: SL casts a t_valuebox pointer straight to t_slider.
    t_valuebox v;
    outlet *out;
    long value;
    long size;
    double thickness;  // of the knob along the track, in percent of half the box's breadth
    long knobshape;
    valuebox_frame frame;
    jrgba knobcolor;
};

ruvclass *g_class = nullptr;

t_slider *SL(t_valuebox *x)
{
    return reinterpret_cast<t_slider *>(x);
}

// The range may shrink after a value was kept: the value is read within it.
long steps(const t_slider *x)
{
    return std::max(1L, x->size);
}

// With 100 stored and size cut to 50 this gives 49; the 100 stays stored and counts again once
// size grows. steps() is at least 1, so the upper bound never falls below 0.
long current(const t_slider *x)
{
    return std::clamp(x->value, 0L, steps(x) - 1);
}

bool slider_store(t_valuebox *v, long ac, atom *av)
{
    if (ac < 1 || !av || (av->type != atomtype_long && av->type != atomtype_float)) return false;
    const double f = atom_getfloat(av);
    if (!std::isfinite(f)) return false;
    t_slider *x = SL(v);
    const double top = static_cast<double>(steps(x) - 1);
    // Clamping as a double before the cast keeps huge numbers from overflowing the long. With size
    // 128, 5.9 stores 5, -3 stores 0 and 1e30 stores 127.
    x->value = static_cast<long>(std::clamp(std::trunc(f), 0.0, top));
    return true;
}

long slider_read(t_valuebox *v, atom *out, long max)
{
    return valuebox_read_long(out, max, current(SL(v)));
}

void slider_send(t_valuebox *v)
{
    outlet_int(SL(v)->out, current(SL(v)));
}

const valuebox_kind kKind = {slider_store, slider_read, slider_send};

void move_to_point(t_slider *x, object *view, double px, double py)
{
    rect r{};
    if (jbox_get_rect_for_view(&x->v.b.ob, view, &r) != RUV_ERR_NONE) return;
    const long step = valuebox_step_at(r, px, py, steps(x));
    // Compared with the clamped value, so a drag that stays within one step changes nothing.
    if (step == current(x)) return;
    valuebox_change_long(&x->v, step);
}

long slider_mousedown(t_slider *x, object *view, double px, double py, long)
{
    // Told before the value moves, so that a client knows of the drag when its first change
    // arrives.
    object_notify(x, gensym("slider_mousedown"), nullptr);
    move_to_point(x, view, px, py);
    return 1;
}

long slider_mousedrag(t_slider *x, object *view, double px, double py, long)
{
    move_to_point(x, view, px, py);
    return 1;
}

long slider_mouseup(t_slider *x, object *, double, double, long)
{
    object_notify(x, gensym("slider_mouseup"), nullptr);
    return 1;
}

void slider_paint(t_slider *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->v.b.ob, view, &g, &r)) return;
    valuebox_paint_frame(g, r, x->frame);
    const bool vertical = valuebox_vertical(r);
    const double length = (vertical ? r.height : r.width) - 4;
    const double cross = vertical ? r.width : r.height;
    // A box 20 wide and 140 tall has length 136, and thickness 50 gives a knob of 20 * 50 / 50 =
    // 20. The inner max keeps the upper bound from falling below 3 in a tiny box.
    const double knob = std::clamp(cross * x->thickness / 50, 3.0, std::max(3.0, length / 2));
    const double at = 2 + valuebox_step_fraction(current(x), steps(x)) * (length - knob);
    jgraphics_set_source_jrgba(g, &x->knobcolor);
    // y counts from the top, so the vertical case subtracts: in that box fraction 0 puts the
    // knob's top at 140 - 2 - 20 = 118, and fraction 1 puts it at 2.
    if (vertical)
        jgraphics_rectangle(g, 2, r.height - at - knob, r.width - 4, knob);
    else
        jgraphics_rectangle(g, at, 2, knob, r.height - 4);
    jgraphics_fill(g);
}

void *slider_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_slider *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->value = 0;
    // The starting values from here on are repeated as attribute defaults in slider_initclass;
    // change both together.
    x->size = 128;
    x->thickness = 50;
    x->knobshape = 0;
    valuebox_frame_init(&x->frame);
    x->knobcolor = {0.3, 0.3, 0.3, 1};
    valuebox_init(&x->v, &kKind);
    if (!(x->out = boxface::open_box_with_outlet(&x->v.b, 0, argc, argv))) return nullptr;
    boxface::close_box(&x->v.b, argc, argv);
    return x;
}

}  // namespace

void slider_initclass(void)
{
    DeferredMaker making(slider_initclass);
    if (!making.first()) return;
    if (g_class) return;
    ruvclass *c = valuebox_class_new("slider", as_method(slider_new), sizeof(t_slider), 0, true);
    if (!c) return;
    class_addmethod(c, as_method(slider_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, as_method(slider_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, as_method(slider_mousedrag), "mousedrag", atomtype_cant, 0);
    class_addmethod(c, as_method(slider_mouseup), "mouseup", atomtype_cant, 0);
    valuebox_addnumber(c, "size", "long", offsetof(t_slider, size), "Range", "128");
    valuebox_addnumber(c, "thickness", "float64", offsetof(t_slider, thickness), "Knob Thickness", "50.");
    valuebox_addnumber(c, "knobshape", "long", offsetof(t_slider, knobshape), "Knob Shape", "0");
    valuebox_addframe(c, offsetof(t_slider, frame));
    valuebox_addcolor(c, "knobcolor", offsetof(t_slider, knobcolor), "Knob Color", "0.3 0.3 0.3 1.");
    boxface::register_class(c, "0. 0. 20. 140.");
    g_class = c;
}
