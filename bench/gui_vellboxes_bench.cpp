// Speed of many toggles and buttons on screen: 500 toggles (15 × 15) of the widget
// bundle in a locked 1600 × 1000 window, each sent 0 or 1 every 10 ms for 5 s from a
// thread other than the main one (where the scheduler sends), then 500 buttons banged
// every 50 ms, beside the anchor of 500 toolkit components that fill and frame a
// rounded square, repainted from a 10 ms timer. Each prints the process's share of
// one core and the fewest repaints of one item a second.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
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
constexpr int kColumns = 50;
constexpr double kSeconds = 5;

// ---- the anchor -------------------------------------------------------------------

struct AnchorSquare : juce::Component {
    bool on = false;
    long paints = 0;
    void paint(juce::Graphics &g) override
    {
        ++paints;
        const auto r = getLocalBounds().toFloat();
        g.setColour(on ? juce::Colour::fromFloatRGBA(1, 0.71f, 0.2f, 1) : juce::Colour::fromFloatRGBA(0.4f, 0.4f, 0.4f, 1));
        g.fillRoundedRectangle(r.reduced(2), 2);
        g.setColour(juce::Colour::fromFloatRGBA(0.1f, 0.1f, 0.1f, 1));
        g.drawRoundedRectangle(r.reduced(1.5f), 2, 1);
    }
};

struct AnchorPanel : juce::Component, juce::Timer {
    std::vector<std::unique_ptr<AnchorSquare>> items;
    long ticks = 0;
    AnchorPanel()
    {
        for (int i = 0; i < kItems; ++i) {
            items.push_back(std::make_unique<AnchorSquare>());
            addAndMakeVisible(*items.back());
            items.back()->setBounds((i % kColumns) * 30, (i / kColumns) * 30, 15, 15);
        }
    }
    void timerCallback() override
    {
        ++ticks;
        for (size_t i = 0; i < items.size(); ++i) {
            items[i]->on = ((ticks + static_cast<long>(i)) & 1) != 0;
            items[i]->repaint();
        }
    }
};

void BM_AnchorToolkitSquares(benchmark::State &state)
{
    ruvbench::run_anchor_panel<AnchorPanel>(state, kSeconds);
}

// ---- the widgets ------------------------------------------------------------------

std::unordered_map<object *, long> g_paints;
std::unordered_map<ruvclass *, method> g_paint_of;

void counting_paint(object *x, object *view)
{
    ++g_paints[x];
    reinterpret_cast<void (*)(object *, object *)>(g_paint_of[object_class(x)])(x, view);
}

// The boxes of the class in a window, each sent what `message` gives for the tick and
// its index every `period` ms from a thread of its own.
void run_widgets(benchmark::State &state, const char *cls, int period,
                 void (*message)(object *, long tick, long index))
{
    path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0);
    nametab_add(gensym(cls), gensym("vellwidgets"), nullptr, 0);
    for (auto _ : state) {
        auto w = ruvbench::open_canvas_window(ruvbench::grid_document({cls, kItems, kColumns, 30, 30, 15, 15, ""}), 1600, 1000, false);
        if (!w) {
            state.SkipWithError("canvas not shown");
            return;
        }
        object_attr_setlong(w->view, gensym("visible"), 1);
        std::vector<object *> boxes = ruvbench::objects_of_class(w->patcher, cls);
        if (boxes.size() != kItems) {
            state.SkipWithError("boxes not made");
            return;
        }
        ruvclass *c = object_class(boxes.front());
        if (!g_paint_of.count(c)) g_paint_of[c] = zgetfn(boxes.front(), gensym("paint"));
        class_addmethod(c, reinterpret_cast<method>(counting_paint), "paint", atomtype_cant, 0);
        g_paints.clear();
        std::atomic<bool> done{false};
        std::thread sender([&] {
            long tick = 0;
            auto next = std::chrono::steady_clock::now();
            while (!done.load()) {
                ++tick;
                for (size_t i = 0; i < boxes.size(); ++i) message(boxes[i], tick, static_cast<long>(i));
                next += std::chrono::milliseconds(period);
                std::this_thread::sleep_until(next);
            }
        });
        const double share = ruvbench::run_loop_measured(kSeconds);
        done = true;
        sender.join();
        class_addmethod(c, g_paint_of[c], "paint", atomtype_cant, 0);
        long fewest = -1;
        for (object *b : boxes) fewest = fewest < 0 ? g_paints[b] : std::min(fewest, g_paints[b]);
        ruvbench::report_share(state, share, fewest, kSeconds);
    }
}

void BM_TogglesSentZeroOrOneEvery10ms(benchmark::State &state)
{
    run_widgets(state, "vell.toggle", 10, [](object *x, long tick, long index) {
        atom a;
        atom_setlong(&a, (tick + index) & 1);
        typedmess(x, gensym("int"), 1, &a);
    });
}

void BM_ButtonsBangedEvery50ms(benchmark::State &state)
{
    run_widgets(state, "vell.button", 50, [](object *x, long, long) { typedmess(x, gensym("bang"), 0, nullptr); });
}

}  // namespace

BENCHMARK(BM_AnchorToolkitSquares)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_TogglesSentZeroOrOneEvery10ms)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ButtonsBangedEvery50ms)->Iterations(1)->Unit(benchmark::kSecond);
