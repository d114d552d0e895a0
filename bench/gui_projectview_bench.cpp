// Speed of the project window's tree under a private X server, over a project of 1,000
// items spread over its categories: a whole rebuild of the tree with the paint of its
// first screen (300 by 600), and a keystroke in the search field (the filter gains or
// loses one letter) with the same. The goal for each is under 20 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

#include "editor/components/projectview_component.h"
#include "kernel/tests/support/gui_display.h"
#include "objects/ui/projectview.h"
#include "objects/ui/uiboxes.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/project.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

constexpr int kItems = 1000;

// The items by the suffix that takes them to a category.
constexpr const char *kSuffixes[] = {".ruvpat", ".wav", ".js", ".txt", ".bin"};

// A project without a folder holding the items, and a tree box showing it.
struct Shown {
    project *model = nullptr;
    object *patcher = nullptr;
    object *box = nullptr;
    std::unique_ptr<ProjectViewComponent> tree;
    juce::Image image{juce::Image::ARGB, 300, 600, true};

    Shown()
    {
        ruvtest::prepare_display();
        jpatcher_api_init();
        projectview_initclass();
        project_init();
        model = project_new(gensym("Bench"), 0, 0);
        if (!model) return;
        for (int i = 0; i < kItems; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "item%d%s", i, kSuffixes[i % std::size(kSuffixes)]);
            if (dataspec *spec = project_init_dataspec(model, name, nullptr, 1, 1, 0, 0))
                project_add_dataspec(model, spec);
        }
        patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        box = newobject_sprintf(patcher, "@ruvclass projectview @patching_rect 0 0 300 600");
        object_attr_setobj(box, gensym("model"), reinterpret_cast<object *>(model));
        tree = std::make_unique<ProjectViewComponent>(box, nullptr, nullptr);
        tree->setBounds(0, 0, 300, 600);
    }
    ~Shown()
    {
        tree.reset();
        if (patcher) object_free(patcher);
        if (model) object_free(model);
    }
    bool ready() const { return model && box && tree; }

    // The rebuild and the first screen painted: the milliseconds it took.
    double rebuild()
    {
        const auto start = std::chrono::steady_clock::now();
        tree->regenerateTree();
        {
            juce::Graphics g(image);
            tree->paintEntireComponent(g, true);
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
};

// The tree built once before timing; false (the benchmark skipped) without one.
bool prepared(benchmark::State &state, Shown &shown)
{
    if (!shown.ready()) {
        state.SkipWithError("no project or tree");
        return false;
    }
    shown.rebuild();
    return true;
}

void BM_ProjectTreeRebuild1000(benchmark::State &state)
{
    Shown shown;
    if (!prepared(state, shown)) return;
    double total = 0;
    for (auto _ : state) total += shown.rebuild();
    state.counters["ms_per_rebuild"] = total / static_cast<double>(state.iterations());
    state.counters["rows"] = shown.tree->tree().getNumRowsInTree();
}
BENCHMARK(BM_ProjectTreeRebuild1000)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_ProjectTreeFilterKeystroke1000(benchmark::State &state)
{
    Shown shown;
    if (!prepared(state, shown)) return;
    // Typing a letter and taking it back: "item1" keeps 111 items, "item12" 11.
    const char *filters[] = {"item1", "item12"};
    double total = 0;
    long i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        object_attr_setsym(shown.box, gensym("filtertext"), gensym(filters[i++ % 2]));
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        total += shown.rebuild();
    }
    state.counters["ms_per_keystroke"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ProjectTreeFilterKeystroke1000)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
