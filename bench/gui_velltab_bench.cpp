// Speed of many tab boxes on screen: 500 tab boxes of the widget bundle (three tabs,
// 100 × 20) in a locked 1600 × 1000 window, each sent a new index every 10 ms for 5 s
// from a thread other than the main one (where the scheduler sends), beside the
// anchor of 500 toolkit components that draw three filled, bordered tabs with text,
// repainted from a 10 ms timer. Each prints the process's share of one core and the
// repaints per item a second.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench/support/anchor_panel.h"
#include "bench/support/canvas_window.h"
#include "bench/support/cpu_share.h"
#include "bench/support/widget_grid.h"
#include "ruv/class.h"
#include "ruv/path.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built bundles"
#endif

namespace {

constexpr int kItems = 500;
constexpr int kColumns = 16;
constexpr int kPitchX = 100;
constexpr int kPitchY = 25;
constexpr double kSeconds = 5;

// ---- the anchor -------------------------------------------------------------------

struct AnchorTabs : juce::Component {
    int selected = 0;
    long paints = 0;
    void paint(juce::Graphics &g) override
    {
        ++paints;
        static const char *const items[] = {"one", "two", "three"};
        const float cell = getWidth() / 3.0f;
        g.setFont(9.5f);
        for (int i = 0; i < 3; ++i) {
            const juce::Rectangle<float> r(i * cell + 2, 2, cell - 3, getHeight() - 3.0f);
            g.setColour(i == selected ? juce::Colour::fromFloatRGBA(1, 0.71f, 0.2f, 1)
                                      : juce::Colour::fromFloatRGBA(0.65f, 0.65f, 0.65f, 1));
            g.fillRect(r);
            g.setColour(juce::Colour::fromFloatRGBA(0.31f, 0.31f, 0.31f, 1));
            g.drawRect(r, 1);
            g.setColour(juce::Colours::black);
            g.drawText(items[i], r, juce::Justification::centred);
        }
    }
};

struct AnchorPanel : juce::Component, juce::Timer {
    std::vector<std::unique_ptr<AnchorTabs>> items;
    long ticks = 0;
    AnchorPanel()
    {
        for (int i = 0; i < kItems; ++i) {
            items.push_back(std::make_unique<AnchorTabs>());
            addAndMakeVisible(*items.back());
            items.back()->setBounds((i % kColumns) * kPitchX, (i / kColumns) * kPitchY, 100, 20);
        }
    }
    void timerCallback() override
    {
        ++ticks;
        for (size_t i = 0; i < items.size(); ++i) {
            items[i]->selected = static_cast<int>((ticks + static_cast<long>(i)) % 3);
            items[i]->repaint();
        }
    }
};

void BM_AnchorToolkitComponents(benchmark::State &state)
{
    ruvbench::run_anchor_panel<AnchorPanel>(state, kSeconds);
}

// ---- the tab boxes --------------------------------------------------------------------

std::unordered_map<object *, long> g_paints;
method g_tab_paint = nullptr;

void counting_paint(object *x, object *view)
{
    ++g_paints[x];
    reinterpret_cast<void (*)(object *, object *)>(g_tab_paint)(x, view);
}

void BM_TabsSentIndexesEvery10ms(benchmark::State &state)
{
    path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0);
    nametab_add(gensym("vell.tab"), gensym("vellwidgets"), nullptr, 0);
    for (auto _ : state) {
        auto w = ruvbench::open_canvas_window(ruvbench::grid_document({"vell.tab", kItems, kColumns, kPitchX, kPitchY, 100, 20, ""}), 1600, 1000, false);
        if (!w) {
            state.SkipWithError("canvas not shown");
            return;
        }
        // Shown in a window of the benchmark's own: the view counts as visible, so that
        // redraw requests reach it as they reach a patcher window's view.
        object_attr_setlong(w->view, gensym("visible"), 1);
        std::vector<object *> tabs = ruvbench::objects_of_class(w->patcher, "vell.tab");
        if (tabs.size() != kItems) {
            state.SkipWithError("tab boxes not made");
            return;
        }
        ruvclass *c = object_class(tabs.front());
        if (!g_tab_paint) g_tab_paint = zgetfn(tabs.front(), gensym("paint"));
        class_addmethod(c, reinterpret_cast<method>(counting_paint), "paint", atomtype_cant, 0);
        g_paints.clear();
        std::atomic<bool> done{false};
        std::thread sender([&] {
            static symbol *const n = gensym("int");
            long tick = 0;
            auto next = std::chrono::steady_clock::now();
            while (!done.load()) {
                ++tick;
                for (size_t i = 0; i < tabs.size(); ++i) {
                    atom a;
                    atom_setlong(&a, (tick + static_cast<long>(i)) % 3);
                    typedmess(tabs[i], n, 1, &a);
                }
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
        const double share = ruvbench::run_loop_measured(kSeconds);
        done = true;
        sender.join();
        class_addmethod(c, g_tab_paint, "paint", atomtype_cant, 0);
        long fewest = -1;
        for (object *d : tabs) fewest = fewest < 0 ? g_paints[d] : std::min(fewest, g_paints[d]);
        ruvbench::report_share(state, share, fewest, kSeconds);
    }
}

}  // namespace

BENCHMARK(BM_AnchorToolkitComponents)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_TabsSentIndexesEvery10ms)->Iterations(1)->Unit(benchmark::kSecond);
