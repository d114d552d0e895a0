// Speed of the photo grid under a private X server: a refresh over 5,000 results of a
// controller (50 folders of 100 files), filled one result per pass of the low-priority
// queue. The time per iteration is one whole fill. "longest_pass_ms" is the slowest
// queue pass of the fill (the goal: none over 16 ms); "toolkit_ratio" is the fill's
// time over the toolkit's adding 5,000 empty components directly to a viewport's
// content at the same places, the content growing by a row as they come (the goal: at
// most 1.5); "presized_ratio" is the same over a content made at its final size first.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "browser/views/photogrid.h"
#include "kernel/tests/support/gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace fs = std::filesystem;

namespace {

constexpr int kResults = 5000;
using Clock = std::chrono::steady_clock;

struct Controller {
    object ob;
};

std::vector<dictionary *> g_results;

void results_count(Controller *, atom_long *count)
{
    *count = static_cast<atom_long>(g_results.size());
}

void *getnthresult(Controller *, long index)
{
    return index >= 0 && static_cast<size_t>(index) < g_results.size() ? g_results[static_cast<size_t>(index)]
                                                                       : nullptr;
}

void nothing(Controller *, long) {}

object *new_controller()
{
    ruvclass *c = class_new("photogridbench_controller", nullptr, nullptr, sizeof(Controller), nullptr, 0);
    class_addmethod(c, reinterpret_cast<method>(results_count), "results_count", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(getnthresult), "getnthresult", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(nothing), "results_itemselected", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    return static_cast<object *>(object_alloc(c));
}

// Results as a search over the index finds them: 50 folders of 100 files each.
fs::path make_files()
{
    const fs::path root = fs::temp_directory_path() / ("photogrid_bench_" + std::to_string(::getpid()));
    for (int i = 0; i < kResults; ++i) {
        const fs::path folder = root / ("folder" + std::to_string(i / 100));
        if (i % 100 == 0) fs::create_directories(folder);
        const std::string name = "picture" + std::to_string(i) + ".png";
        std::ofstream(folder / name) << "x";
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("filename"), gensym(name.c_str()));
        dictionary *meta = dictionary_new();
        dictionary_appendsym(meta, gensym("path"), gensym(folder.string().c_str()));
        dictionary_appenddictionary(d, gensym("metadata"), reinterpret_cast<object *>(meta));
        g_results.push_back(d);
    }
    return root;
}

// The toolkit alone: 5,000 empty components added directly to a viewport's content,
// each at its cell, with the content growing by a row as the cells come (growing 1) or
// made at its final size first (growing 0).
double toolkit_seconds(bool growing)
{
    juce::Viewport viewport;
    auto *content = new juce::Component();
    viewport.setViewedComponent(content, true);
    viewport.setSize(300, 300);
    std::vector<std::unique_ptr<juce::Component>> children;
    children.reserve(kResults);
    const auto start = Clock::now();
    if (!growing) content->setSize(300, (kResults + 2) / 3 * 100);
    for (int i = 0; i < kResults; ++i) {
        children.push_back(std::make_unique<juce::Component>());
        content->addAndMakeVisible(children.back().get());
        children.back()->setBounds((i % 3) * 100, (i / 3) * 100, 100, 100);
        if (growing) content->setSize(300, (i / 3 + 1) * 100);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    content->removeAllChildren();
    return seconds;
}

void BM_PhotoGridFillsFiveThousandResults(benchmark::State &state)
{
    if (!ruvtest::has_display()) {
        state.SkipWithError("no display");
        return;
    }
    ruvtest::prepare_display();
    jpatcher_api_init();
    photogrid2_initclass();
    const fs::path folder = make_files();
    object *controller = new_controller();
    gensym("photogridbench_controller")->thing = controller;
    object *patcher =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    object_attr_setlong(patcher, gensym("locked"), 1);
    atom av[2];
    atom_setobj(av, patcher);
    atom_setsym(av + 1, gensym(""));
    object *view = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, av));
    object *box = newobject_sprintf(patcher,
                                    "@ruvclass photogrid @controllername photogridbench_controller "
                                    "@patching_rect 0. 0. 300. 300. @itemsize 100");
    PatcherComponent *canvas = nullptr;
    object_method(view, gensym("patchercomponent"), &canvas);
    BoxComponent *holder = canvas ? canvas->boxComponentFromBox(box) : nullptr;
    auto *grid = holder ? dynamic_cast<PhotoGrid2Component *>(holder->getContainedComponent()) : nullptr;
    if (!grid) {
        state.SkipWithError("no grid component");
        return;
    }
    grid->setSize(300, 300);
    auto *record = reinterpret_cast<t_photogrid *>(box);
    double longest = 0, filled = 0, toolkit = 0, presized = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        object_method(box, gensym("refresh"));
        while (qelem_isset(record->fill)) {
            const auto pass = Clock::now();
            sched_dequeue();
            longest =
                std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - pass).count());
        }
        filled += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        toolkit += toolkit_seconds(true);
        presized += toolkit_seconds(false);
        state.ResumeTiming();
    }
    state.counters["longest_pass_ms"] = longest;
    state.counters["toolkit_ratio"] = toolkit > 0 ? filled / toolkit : 0;
    state.counters["presized_ratio"] = presized > 0 ? filled / presized : 0;
    state.counters["cells"] = grid->content().getNumCells();
    object_free(view);
    object_free(patcher);
    gensym("photogridbench_controller")->thing = nullptr;
    object_free(controller);
    for (dictionary *d : g_results) object_free(d);
    g_results.clear();
    std::error_code ec;
    fs::remove_all(folder, ec);
}

BENCHMARK(BM_PhotoGridFillsFiveThousandResults)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
