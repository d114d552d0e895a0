// The "scrubber" box: the lesson window's position slider, a white dot on a track whose
// value runs from 0 to 1. The pointer sets the value and the box tells its clients each
// press, drag and release; "set" moves the dot without telling anyone, so the window can
// follow the movie without hearing its own changes back.
#include <algorithm>
#include <iterator>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/boxface.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

using ruv::internals::as_method;

// The dot's diameter; its centre never leaves the box.
constexpr double kDot = 7;

struct t_scrubber {
    jbox b;
    double value;
};

ruvclass *g_class = nullptr;

double limited(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

void scrubber_paint(t_scrubber *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->b.ob, view, &g, &r)) return;
    const jrgba white{1, 1, 1, 1};
    jgraphics_set_source_jrgba(g, &white);
    jgraphics_ellipse(g, (r.width - kDot) * x->value, (r.height - kDot) / 2, kDot, kDot);
    jgraphics_fill(g);
}

void follow_pointer(t_scrubber *x, object *view, double px, symbol *message)
{
    const rect r = boxface::local_rect(&x->b.ob, view);
    const double track = r.width - kDot;
    x->value = track > 0 ? limited((px - kDot / 2) / track) : 0;
    object_notify(x, message, nullptr);
    jbox_redraw(&x->b);
}

void scrubber_mousedown(t_scrubber *x, object *view, double px, double, long)
{
    static symbol *const s = gensym("mousedown");
    follow_pointer(x, view, px, s);
}

void scrubber_mousedrag(t_scrubber *x, object *view, double px, double, long)
{
    static symbol *const s = gensym("mousedrag");
    follow_pointer(x, view, px, s);
}

void scrubber_mouseup(t_scrubber *x, object *view, double px, double, long)
{
    static symbol *const s = gensym("mouseup");
    follow_pointer(x, view, px, s);
}

void scrubber_set(t_scrubber *x, double v)
{
    x->value = limited(v);
    jbox_redraw(&x->b);
}

void scrubber_getvalue(t_scrubber *x, double *v)
{
    if (v) *v = x->value;
}

void *scrubber_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_scrubber *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (!boxface::open_box(&x->b, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    x->value = 0;
    boxface::close_box(&x->b, argc, argv);
    return x;
}

void scrubber_free(t_scrubber *x)
{
    jbox_free(&x->b);
}

const boxface::Method kMethods[] = {
    {"paint", as_method(scrubber_paint), atomtype_cant},
    {"mousedown", as_method(scrubber_mousedown), atomtype_cant},
    {"mousedrag", as_method(scrubber_mousedrag), atomtype_cant},
    {"mouseup", as_method(scrubber_mouseup), atomtype_cant},
    {"set", as_method(scrubber_set), atomtype_float},
    {"getvalue", as_method(scrubber_getvalue), atomtype_cant},
};

}  // namespace

void scrubber_initclass(void)
{
    DeferredMaker making(scrubber_initclass);
    if (!making.first() || g_class) return;
    ruvclass *c = boxface::new_class("scrubber", as_method(scrubber_new), as_method(scrubber_free),
                                     sizeof(t_scrubber), 0, kMethods, std::size(kMethods), nullptr, 0);
    if (!c) return;
    boxface::register_class(c, "0. 0. 200. 10.");
    g_class = c;
}
