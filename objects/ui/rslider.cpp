// The range slider box: a low and a high whole number within min … min + size - 1,
// drawn as a band along the box's longer side (growing upwards when it is taller). A
// press puts both ends at the point and a drag pulls one end out from there.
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

struct t_rslider {
    t_valuebox v;
    outlet *out;
    long low, high;
    long min, size;
    long anchor;  // the step a press began at
    valuebox_frame frame;
    jrgba fgcolor;
};

ruvclass *g_class = nullptr;

t_rslider *R(t_valuebox *x)
{
    return reinterpret_cast<t_rslider *>(x);
}

bool is_number(const atom &a)
{
    return (a.type == atomtype_long || a.type == atomtype_float) && std::isfinite(atom_getfloat(&a));
}

long steps(const t_rslider *x)
{
    return std::max(1L, x->size);
}

long top(const t_rslider *x)
{
    return x->min + steps(x) - 1;
}

long clip(const t_rslider *x, const atom &a)
{
    const double f = std::trunc(atom_getfloat(&a));
    return static_cast<long>(std::clamp(f, static_cast<double>(x->min), static_cast<double>(top(x))));
}

// The range may move after the ends were kept: the ends are read within it.
long low(const t_rslider *x)
{
    return std::clamp(x->low, x->min, top(x));
}

long high(const t_rslider *x)
{
    return std::clamp(x->high, x->min, top(x));
}

// One number puts both ends there; two give the ends in either order.
bool rslider_store(t_valuebox *v, long ac, atom *av)
{
    t_rslider *x = R(v);
    if (ac < 1 || !av || !is_number(av[0]) || (ac > 1 && !is_number(av[1]))) return false;
    const long a = clip(x, av[0]), b = ac > 1 ? clip(x, av[1]) : a;
    x->low = std::min(a, b);
    x->high = std::max(a, b);
    return true;
}

long rslider_read(t_valuebox *v, atom *out, long max)
{
    if (max < 2) return 0;
    atom_setlong(out, low(R(v)));
    atom_setlong(out + 1, high(R(v)));
    return 2;
}

void rslider_send(t_valuebox *v)
{
    atom a[2];
    rslider_read(v, a, 2);
    outlet_list(R(v)->out, nullptr, 2, a);
}

const valuebox_kind kKind = {rslider_store, rslider_read, rslider_send};

long step_at(t_rslider *x, object *view, double px, double py)
{
    rect r{};
    if (jbox_get_rect_for_view(&x->v.b.ob, view, &r) != RUV_ERR_NONE) return x->min;
    return x->min + valuebox_step_at(r, px, py, steps(x));
}

void change_ends(t_rslider *x, long a, long b)
{
    if (std::min(a, b) == low(x) && std::max(a, b) == high(x)) return;
    atom ends[2];
    atom_setlong(ends, a);
    atom_setlong(ends + 1, b);
    valuebox_change(&x->v, 2, ends);
}

long rslider_mousedown(t_rslider *x, object *view, double px, double py, long)
{
    x->anchor = step_at(x, view, px, py);
    change_ends(x, x->anchor, x->anchor);
    return 1;
}

long rslider_mousedrag(t_rslider *x, object *view, double px, double py, long)
{
    change_ends(x, x->anchor, step_at(x, view, px, py));
    return 1;
}

void rslider_paint(t_rslider *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->v.b.ob, view, &g, &r)) return;
    valuebox_paint_frame(g, r, x->frame);
    const bool vertical = valuebox_vertical(r);
    const double length = (vertical ? r.height : r.width) - 4;
    // Each step owns an equal share of the track, so that low = high still shows.
    const double share = length / static_cast<double>(steps(x));
    const double from = 2 + static_cast<double>(low(x) - x->min) * share;
    const double extent = static_cast<double>(high(x) - low(x) + 1) * share;
    jgraphics_set_source_jrgba(g, &x->fgcolor);
    if (vertical)
        jgraphics_rectangle(g, 2, r.height - from - extent, r.width - 4, extent);
    else
        jgraphics_rectangle(g, from, 2, extent, r.height - 4);
    jgraphics_fill(g);
}

void *rslider_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_rslider *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->low = x->high = x->min = x->anchor = 0;
    x->size = 128;
    valuebox_frame_init(&x->frame);
    x->fgcolor = {0.3, 0.3, 0.3, 1};
    valuebox_init(&x->v, &kKind);
    if (!(x->out = boxface::open_box_with_outlet(&x->v.b, 0, argc, argv))) return nullptr;
    boxface::close_box(&x->v.b, argc, argv);
    x->low = x->high = x->min;
    return x;
}

}  // namespace

void rslider_initclass(void)
{
    DeferredMaker making(rslider_initclass);
    if (!making.first()) return;
    if (g_class) return;
    ruvclass *c = valuebox_class_new("rslider", as_method(rslider_new), sizeof(t_rslider), 0, true);
    if (!c) return;
    class_addmethod(c, as_method(rslider_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, as_method(rslider_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, as_method(rslider_mousedrag), "mousedrag", atomtype_cant, 0);
    valuebox_addnumber(c, "min", "long", offsetof(t_rslider, min), "Minimum", "0");
    valuebox_addnumber(c, "size", "long", offsetof(t_rslider, size), "Range", "128");
    valuebox_addframe(c, offsetof(t_rslider, frame));
    valuebox_addcolor(c, "fgcolor", offsetof(t_rslider, fgcolor), "Range Color", "0.3 0.3 0.3 1.");
    boxface::register_class(c, "0. 0. 140. 20.");
    g_class = c;
}
