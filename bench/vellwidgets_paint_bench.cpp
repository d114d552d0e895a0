// Cost of the widget bundle's own work per value and per repaint, without a window:
// each widget of the on-screen benchmarks (a toggle, a number box in Slider style, a
// slider, a dial, a tab) is sent a new value and painted into an image surface as a
// view paints it, as many times as the benchmark runs. Prints the time per value and
// per paint; under callgrind it gives the instructions of each without the canvas
// and the window system around them.
#include <benchmark/benchmark.h>

#include <cmath>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built bundles"
#endif

#include "bench/support/standin_view.h"

namespace {

// A stand-in view: locked, painting into the context it holds.
using View = ruvbench::StandinView;

ruvclass *view_class()
{
    return ruvbench::standin_view_class("vellwidgets_bench_view");
}

object *patcher()
{
    static object *p = [] {
        jpatcher_api_init();
        jnewobj_initclass();
        path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0);
        for (const char *name : {"vell.toggle", "vell.numbox", "vell.slider", "vell.dial", "vell.tab"})
            nametab_add(gensym(name), gensym("vellwidgets"), nullptr, 0);
        return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    }();
    return p;
}

struct Widget {
    const char *cls;
    const char *rect;
    const char *extra;
    const char *selector;  // what a value is sent as
    long cycle;            // values go round 0 .. cycle - 1
};

const Widget kToggle{"vell.toggle", "0 0 15 15", "", "int", 2};
const Widget kNumbox{"vell.numbox", "0 0 44 15", "@appearance 2", "float", 128};
const Widget kSlider{"vell.slider", "0 0 39 95", "", "float", 128};
const Widget kDial{"vell.dial", "0 0 41 47", "", "float", 128};
const Widget kTab{"vell.tab", "0 0 100 20", "", "int", 3};

// Sends each iteration's value and, with `paint`, paints the box afterwards, as the
// canvas does after the redraw the value asked for.
void run(benchmark::State &state, const Widget &w, bool paint)
{
    object *box = newobject_sprintf(patcher(), "@ruvclass %s @patching_rect %s %s", w.cls, w.rect, w.extra);
    if (!box) {
        state.SkipWithError("box not made");
        return;
    }
    rect r{};
    jbox_get_patching_rect(box, &r);
    t_jsurface *surface =
        jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, static_cast<long>(std::ceil(r.width)),
                                       static_cast<long>(std::ceil(r.height)));
    t_jgraphics *g = jgraphics_create(surface);
    auto *view = static_cast<View *>(object_alloc(view_class()));
    view->locked = 1;
    view->jgraphics = reinterpret_cast<object *>(g);
    symbol *selector = gensym(w.selector), *s_paint = gensym("paint"), *s_over = gensym("paintoverchildren");
    const bool as_int = w.selector[0] == 'i';
    long i = 0;
    for (auto _ : state) {
        atom a;
        if (as_int)
            atom_setlong(&a, i % w.cycle);
        else
            atom_setfloat(&a, static_cast<double>(i % w.cycle));
        ++i;
        typedmess(box, selector, 1, &a);
        if (!paint) continue;
        jgraphics_set_source_rgba(g, 1, 1, 1, 1);
        jgraphics_paint(g);
        object_method(box, s_paint, view);
        object_method(box, s_over, view);
    }
    state.counters["per_item"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    object_free(view);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
    object_free(box);
}

void BM_ToggleValueThenPaint(benchmark::State &s)
{
    run(s, kToggle, true);
}
void BM_NumberBoxValueThenPaint(benchmark::State &s)
{
    run(s, kNumbox, true);
}
void BM_SliderValueThenPaint(benchmark::State &s)
{
    run(s, kSlider, true);
}
void BM_DialValueThenPaint(benchmark::State &s)
{
    run(s, kDial, true);
}
void BM_TabValueThenPaint(benchmark::State &s)
{
    run(s, kTab, true);
}
void BM_DialValueOnly(benchmark::State &s)
{
    run(s, kDial, false);
}
void BM_TabValueOnly(benchmark::State &s)
{
    run(s, kTab, false);
}

}  // namespace

BENCHMARK(BM_ToggleValueThenPaint);
BENCHMARK(BM_NumberBoxValueThenPaint);
BENCHMARK(BM_SliderValueThenPaint);
BENCHMARK(BM_DialValueThenPaint);
BENCHMARK(BM_TabValueThenPaint);
BENCHMARK(BM_DialValueOnly);
BENCHMARK(BM_TabValueOnly);
