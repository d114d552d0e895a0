// One paint of a 140 × 140 saturation-brightness field ("sw3") at line width 1:
// 19,600 cells each converted from hue, saturation and brightness and filled, against
// the toolkit doing the same fills directly with Colour::fromHSV (budget: 8 ms, and
// within 1.5 times the direct loop; the ratios are printed). The field is timed twice:
// painted again as it was, and with a new hue before every paint (as a hue drag
// repaints it), so that every cell is converted again.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

#include "bench/support/standin_view.h"

namespace {

constexpr int kSize = 140;

using View = ruvbench::StandinView;

ruvclass *view_class()
{
    return ruvbench::standin_view_class("swatchkit_bench_view");
}

object *field()
{
    static object *box = [] {
        jpatcher_api_init();
        Dl_info info{};
        dladdr(reinterpret_cast<void *>(&gensym), &info);
        const std::string bundles =
            std::filesystem::path(info.dli_fname).parent_path().string() + "/../bundles";
        char name[MAX_FILENAME_CHARS];
        short path = 0;
        if (path_frompathname(bundles.c_str(), &path, name) == 0) {
            path_addpath(path, 0, 0);
            external_load("swatchkit.rvq", path, nullptr);
        }
        auto *p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        object *b =
            p ? newobject_sprintf(p, "@ruvclass sw3 @patching_rect 0. 0. 140. 140. @linewidth 1") : nullptr;
        object *x = b ? jbox_get_object(b) : nullptr;
        // A class that failed to load leaves a placeholder box in its place.
        return x && object_classname(x) == gensym("sw3") ? x : nullptr;
    }();
    return box;
}

double g_box_ms = 0, g_new_hue_ms = 0, g_direct_ms = 0;

// Paints the field into an image its size, with `change` run before every paint.
template <typename Change>
void paint_field(benchmark::State &state, double &figure, Change change)
{
    object *x = field();
    if (!x) {
        state.SkipWithError("sw3 could not be made");
        return;
    }
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kSize, kSize);
    t_jgraphics *g = jgraphics_create(surface);
    auto *view = static_cast<View *>(object_alloc(view_class()));
    view->jgraphics = reinterpret_cast<object *>(g);
    const auto start = std::chrono::steady_clock::now();
    long n = 0;
    for (auto _ : state) {
        change(x, n);
        object_method(x, gensym("paint"), view);
        ++n;
    }
    figure = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / n;
    state.counters["ms_per_paint"] = figure;
    state.counters["budget_ms"] = 8;
    object_free(view);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
}

void BM_FieldPaint(benchmark::State &state)
{
    paint_field(state, g_box_ms, [](object *, long) {});
}

void BM_FieldPaintNewHue(benchmark::State &state)
{
    paint_field(state, g_new_hue_ms, [](object *x, long n) {
        atom hue;
        atom_setfloat(&hue, (n % 100) / 100.0);
        typedmess(x, gensym("float"), 1, &hue);
    });
}

void BM_DirectFills(benchmark::State &state)
{
    juce::Image image(juce::Image::ARGB, kSize, kSize, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const auto start = std::chrono::steady_clock::now();
    long n = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSize; ++i)
            for (int j = 0; j < kSize; ++j) {
                g.setColour(juce::Colour::fromHSV(0.5f, static_cast<float>(i) / kSize,
                                                  static_cast<float>(j) / kSize, 1.0f));
                g.fillRect(i, j, 1, 1);
            }
        ++n;
    }
    g_direct_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / n;
    state.counters["ms_per_paint"] = g_direct_ms;
    if (g_box_ms > 0 && g_new_hue_ms > 0) {
        state.counters["box_to_direct"] = g_box_ms / g_direct_ms;
        state.counters["new_hue_to_direct"] = g_new_hue_ms / g_direct_ms;
        std::printf(
            "sw3 paint %.3f ms, with a new hue %.3f ms, direct loop %.3f ms: %.2f and %.2f times "
            "(at most 1.5)\n",
            g_box_ms, g_new_hue_ms, g_direct_ms, g_box_ms / g_direct_ms, g_new_hue_ms / g_direct_ms);
    }
}

}  // namespace

BENCHMARK(BM_FieldPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldPaintNewHue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectFills)->Unit(benchmark::kMillisecond);
