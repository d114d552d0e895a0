// Speed of the piano roll under a private X server, with 10,000 events in its list:
// repainting the note layer of a 1,000 by 600 box that shows 200 of them near the end
// (the walk starts at the first event), against the toolkit drawing the same 200
// rounded rectangles, fills, outlines and handle lines straight into an image; and
// one drag step moving 1,000 selected notes.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <vector>

#include "bundles/notelane/notelane.h"
#include "kernel/tests/support/gui_display.h"
#include "platform/zirerare/zirerare_standins.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/globalsymbol.h"
#include "ruv/jboxlayer.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"

namespace {

constexpr long kEvents = 10000, kInView = 200;
constexpr double kSpacing = 95.4;  // ms: 954 pixels at 50 a second show 200 events
constexpr int kWidth = 1000, kHeight = 600;

symbol *S(const char *s)
{
    return gensym(s);
}

using CloneFn = long (*)(object *, double *, void **, long);

CloneFn clone_fn()
{
    void *handle = dlopen(RUV_BUNDLES_DIR "/notelane.rvq/notelane.so", RTLD_NOW | RTLD_NOLOAD);
    return handle ? reinterpret_cast<CloneFn>(dlsym(handle, "zirerareeventlist_cloneevent")) : nullptr;
}

struct Roll {
    object *patcher = nullptr;
    object *box = nullptr;
    object *list = nullptr;
    bool ok = false;

    explicit Roll(double offset_x)
    {
        ruvtest::prepare_display();
        globalsymbol_initclass();
        zirerare_initclass();
        jpatcher_api_init();
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) != 0) return;
        path_addpath(bundles, 0, 0);
        if (!class_findbyname(S("box"), S("notelane"))) return;
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        char attrs[160];
        std::snprintf(attrs, sizeof attrs,
                      "@ruvclass notelane @patching_rect 0 0 %d %d @name benchroll @offset_x %g", kWidth,
                      kHeight, offset_x);
        box = newobject_sprintf(patcher, "%s", attrs);
        sched_dequeue();
        list = static_cast<object *>(globalsymbol_reference(box, "benchroll", "zirerareeventlist"));
        CloneFn clone = clone_fn();
        if (!box || !list || !clone) return;
        for (long i = 0; i < kEvents; ++i) {
            double ev[8] = {
                static_cast<double>(i) * kSpacing, 60.0 + static_cast<double>(i % 20), 100, 50, 1, 1, 0, 0};
            void *h = nullptr;
            clone(list, ev, &h, 1);
        }
        object_method(box, S("bang"));
        ok = true;
    }
    ~Roll()
    {
        if (box) globalsymbol_dereference(box, "benchroll", "zirerareeventlist");
        if (patcher) object_free(patcher);
        zirerare_freelists();
    }
    void mouse(const char *what, double x, double y, long mods)
    {
        method m = zgetfn(box, S(what));
        if (m)
            reinterpret_cast<void (*)(object *, object *, double, double, long)>(m)(box, nullptr, x, y, mods);
    }
};

const double kOffset = static_cast<double>(kEvents - kInView) * kSpacing / 1000;

void BM_NoteLayerRepaint(benchmark::State &state)
{
    Roll roll(kOffset);
    if (!roll.ok) return state.SkipWithError("no piano roll");
    atom av[2];
    atom_setobj(av, roll.patcher);
    atom_setsym(av + 1, S(""));
    auto *view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kWidth, kHeight);
    t_jgraphics *g = jgraphics_create(surface);
    patcherview_set_jgraphics(view, g);
    object_method(roll.box, S("paint"), view);  // every layer made once
    for (auto _ : state) {
        jbox_invalidate_layer(roll.box, view, S("layer.events"));
        object_method(roll.box, S("paint"), view);
    }
    patcherview_set_jgraphics(view, nullptr);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
    object_free(view);
}

// The anchor: the same 200 notes drawn by the toolkit itself into a layer-sized image.
void BM_NoteLayerToolkitDirect(benchmark::State &state)
{
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    const juce::Colour fill = juce::Colour::fromFloatRGBA(0.6f, 0, 0, 0.1f + 100 * 0.9f / 127);
    const juce::Colour outline = juce::Colour::fromFloatRGBA(0.45f, 0, 0, 0.25f + 100 * 0.75f / 127);
    const float w = 50 * 0.05f;
    for (auto _ : state) {
        image.clear(image.getBounds());
        juce::Graphics g(image);
        for (long i = 0; i < kInView; ++i) {
            const float x = static_cast<float>(i) * static_cast<float>(kSpacing) * 0.05f;
            const float top = static_cast<float>(100 + (i % 20) * 10);
            g.setColour(fill);
            g.fillRoundedRectangle(x, top, w, 7, 4);
            g.setColour(outline);
            g.drawRoundedRectangle(x, top, w, 7, 4, 1);
            const float head = x + w * 25 / 35, tail = x + w - w * 10 / 35;
            g.drawLine(head, top + 7, head, top, 1);
            g.drawLine(tail, top + 7, tail, top, 1);
        }
    }
}

// Each step drags 1,000 selected notes one pixel (about 19 ms) right or back left.
void BM_DragStepThousandSelected(benchmark::State &state)
{
    Roll roll(0);
    if (!roll.ok) return state.SkipWithError("no piano roll");
    // A rubber band over the first 1,000 events, which reaches far past the box's right edge.
    const double last = 45 + static_cast<double>(999) * kSpacing / 1000 * 50 + 1;
    roll.mouse("mousedown", 45, 21, 2);
    roll.mouse("mousedrag", last, 599, 2);
    roll.mouse("mouseup", last, 599, 2);
    // Into the head of a selected note (pitch 61 spans y 451 … 461 of the 600-pixel box).
    const double y = 600 - (61.5 - (128 - 579.0 / 10 - 24)) * 10;
    const double x = 45 + kSpacing / 1000 * 50 + 0.5;
    roll.mouse("mousedown", x, y, 0);
    double at = x;
    for (auto _ : state) {
        at = at == x ? x + 1 : x;
        roll.mouse("mousedrag", at, y, 0);
    }
    roll.mouse("mouseup", at, y, 0);
}

}  // namespace

BENCHMARK(BM_NoteLayerRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoteLayerToolkitDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStepThousandSelected)->Unit(benchmark::kMillisecond);
