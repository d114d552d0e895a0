// Speed of the tab box's layout: one layout of 64 proportional tabs (the items read,
// the font made, the 64 texts measured, the rectangles placed), as every paint and
// mouse event makes it, driven by a click that lands between the tabs; beside it the
// toolkit's own measuring of the same 64 texts. The time per layout.
#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built bundles"
#endif

namespace {

constexpr int kTabs = 64;

std::vector<std::string> item_texts()
{
    std::vector<std::string> texts;
    for (int i = 0; i < kTabs; ++i) texts.push_back("tab " + std::to_string(i));
    return texts;
}

object *patcher()
{
    static object *p = [] {
        jpatcher_api_init();
        jnewobj_initclass();
        path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0);
        nametab_add(gensym("vell.tab"), gensym("vellwidgets"), nullptr, 0);
        return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    }();
    return p;
}

void BM_LayoutOf64ProportionalTabs(benchmark::State &state)
{
    object *tab =
        newobject_sprintf(patcher(), "@ruvclass vell.tab @patching_rect 0 0 1600 20 @mode 1 @multiline 0");
    if (!tab) {
        state.SkipWithError("vell.tab was not made");
        return;
    }
    std::vector<atom> items(kTabs);
    const std::vector<std::string> texts = item_texts();
    for (int i = 0; i < kTabs; ++i) atom_setsym(&items[i], gensym(texts[i].c_str()));
    object_attr_setvalueof(tab, gensym("_parameter_range"), kTabs, items.data());
    // A click above the tabs: the layout is made and no tab is chosen.
    using mouse_fn = void (*)(object *, object *, double, double, long);
    auto down = reinterpret_cast<mouse_fn>(zgetfn(tab, gensym("mousedown")));
    if (!down) {
        state.SkipWithError("no mousedown");
        return;
    }
    for (auto _ : state) down(tab, nullptr, 800, 0.5, 0);
    state.counters["per_layout"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    object_free(tab);
}

void BM_ToolkitMeasuresOf64Texts(benchmark::State &state)
{
    const std::vector<std::string> texts = item_texts();
    std::vector<juce::String> strings(texts.begin(), texts.end());
    const juce::Font font(9.5f);
    for (auto _ : state) {
        float sum = 0;
        for (const juce::String &s : strings) sum += font.getStringWidthFloat(s);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_64_measures"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_LayoutOf64ProportionalTabs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolkitMeasuresOf64Texts)->Unit(benchmark::kMicrosecond);
