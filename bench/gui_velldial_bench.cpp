// Speed of many dials on screen: 500 dials of the widget bundle in a locked 1600 × 1000
// window, each sent a "float" every 10 ms for 5 s from a thread other than the main
// one (where the scheduler sends), beside the anchor of 500 toolkit components that
// draw a ring, an arc, a needle, a name and a value, repainted from a 10 ms timer.
// Each prints the process's share of one core and the repaints per item a second.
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
constexpr int kColumns = 25;
constexpr double kSeconds = 5;

// ---- the anchor -------------------------------------------------------------------

struct AnchorDial : juce::Component {
    double value = 0;
    long paints = 0;
    void paint(juce::Graphics &g) override
    {
        ++paints;
        const float cx = getWidth() / 2.0f, cy = 20, r = 12;
        const float start = juce::degreesToRadians(-150.0f), end = juce::degreesToRadians(150.0f);
        const float at = start + (end - start) * static_cast<float>(value);
        juce::Path ring, arc;
        ring.addCentredArc(cx, cy, r, r, 0, at, end, true);
        arc.addCentredArc(cx, cy, r, r, 0, start, at, true);
        g.setColour(juce::Colour::fromFloatRGBA(0.16f, 0.16f, 0.16f, 1));
        g.strokePath(ring, juce::PathStrokeType(2));
        g.setColour(juce::Colour::fromFloatRGBA(0.43f, 0.84f, 1, 1));
        g.strokePath(arc, juce::PathStrokeType(2));
        g.setColour(juce::Colour::fromFloatRGBA(0.16f, 0.16f, 0.16f, 1));
        g.drawLine(cx, cy, cx + std::sin(at) * r, cy - std::cos(at) * r, 2);
        g.setFont(9.5f);
        g.drawText("Dial", 0, 0, getWidth(), 8, juce::Justification::centredTop);
        g.drawText(juce::String(static_cast<int>(value * 127)), 0, getHeight() - 12, getWidth(), 12,
                   juce::Justification::centred);
    }
};

struct AnchorPanel : juce::Component, juce::Timer {
    std::vector<std::unique_ptr<AnchorDial>> items;
    long ticks = 0;
    AnchorPanel()
    {
        for (int i = 0; i < kItems; ++i) {
            items.push_back(std::make_unique<AnchorDial>());
            addAndMakeVisible(*items.back());
            items.back()->setBounds((i % kColumns) * 64, (i / kColumns) * 50, 41, 47);
        }
    }
    void timerCallback() override
    {
        ++ticks;
        for (auto &d : items) {
            d->value = static_cast<double>((ticks + d->getX()) % 128) / 127;
            d->repaint();
        }
    }
};

void BM_AnchorToolkitComponents(benchmark::State &state)
{
    ruvbench::run_anchor_panel<AnchorPanel>(state, kSeconds);
}

// ---- the dials --------------------------------------------------------------------

std::unordered_map<object *, long> g_paints;
method g_dial_paint = nullptr;

void counting_paint(object *x, object *view)
{
    ++g_paints[x];
    reinterpret_cast<void (*)(object *, object *)>(g_dial_paint)(x, view);
}

void BM_DialsSentFloatsEvery10ms(benchmark::State &state)
{
    path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0);
    nametab_add(gensym("vell.dial"), gensym("vellwidgets"), nullptr, 0);
    for (auto _ : state) {
        auto w = ruvbench::open_canvas_window(ruvbench::grid_document({"vell.dial", kItems, kColumns, 64, 50, 41, 47, ""}), 1600, 1000, false);
        if (!w) {
            state.SkipWithError("canvas not shown");
            return;
        }
        // Shown in a window of the benchmark's own: the view counts as visible, so that
        // redraw requests reach it as they reach a patcher window's view.
        object_attr_setlong(w->view, gensym("visible"), 1);
        std::vector<object *> dials = ruvbench::objects_of_class(w->patcher, "vell.dial");
        if (dials.size() != kItems) {
            state.SkipWithError("dials not made");
            return;
        }
        ruvclass *c = object_class(dials.front());
        if (!g_dial_paint) g_dial_paint = zgetfn(dials.front(), gensym("paint"));
        class_addmethod(c, reinterpret_cast<method>(counting_paint), "paint", atomtype_cant, 0);
        g_paints.clear();
        std::atomic<bool> done{false};
        std::thread sender([&] {
            static symbol *const f = gensym("float");
            long tick = 0;
            auto next = std::chrono::steady_clock::now();
            while (!done.load()) {
                ++tick;
                for (size_t i = 0; i < dials.size(); ++i) {
                    atom a;
                    atom_setfloat(&a, static_cast<double>((tick + static_cast<long>(i)) % 128));
                    typedmess(dials[i], f, 1, &a);
                }
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
        const double share = ruvbench::run_loop_measured(kSeconds);
        done = true;
        sender.join();
        class_addmethod(c, g_dial_paint, "paint", atomtype_cant, 0);
        long fewest = -1;
        for (object *d : dials) fewest = fewest < 0 ? g_paints[d] : std::min(fewest, g_paints[d]);
        ruvbench::report_share(state, share, fewest, kSeconds);
    }
}

}  // namespace

BENCHMARK(BM_AnchorToolkitComponents)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DialsSentFloatsEvery10ms)->Iterations(1)->Unit(benchmark::kSecond);
