// Speed of many number boxes and sliders on screen, in a locked 1600 × 1000 window:
// 500 number boxes in the Slider style (44 × 15), then 300 vertical sliders (39 × 95),
// each sent a "float" every 10 ms for 5 s from a thread other than the main one
// (where the scheduler sends). Beside each, its anchor: as many toolkit components
// drawing the same background, bar, border and text (the number box) or the same
// track, thumb, name and value (the slider), repainted from a 10 ms timer. Each run
// prints the process's share of one core and the fewest repaints of any item a second.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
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

constexpr double kSeconds = 5;

// Where the items of a kind lie in the window.
using Layout = ruvbench::WidgetGrid;

constexpr Layout kNumboxes{"vell.numbox", 500, 25, 64, 20, 44, 15, ", \"appearance\": 2"};
constexpr Layout kSliders{"vell.slider", 300, 30, 53, 100, 39, 95, ""};

// ---- the anchors ----------------------------------------------------------------------

struct AnchorItem : juce::Component {
    double value = 0;
    long paints = 0;
};

struct AnchorNumbox : AnchorItem {
    void paint(juce::Graphics &g) override
    {
        ++paints;
        const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
        g.setColour(juce::Colour::fromFloatRGBA(0.77f, 0.77f, 0.77f, 1));
        g.fillRect(2.0f, 2.0f, w - 4, h - 4);
        g.setColour(juce::Colour::fromFloatRGBA(0.43f, 0.84f, 1, 1));
        g.fillRect(2.0f, 2.0f, (w - 4) * static_cast<float>(value), h - 4);
        g.setColour(juce::Colour::fromFloatRGBA(0.2f, 0.2f, 0.2f, 1));
        g.drawRect(1.5f, 1.5f, w - 3, h - 3, 1.0f);
        g.setFont(9.5f);
        g.drawText(juce::String(value * 127, 2), 3, 0, getWidth() - 6, getHeight(),
                   juce::Justification::centred);
    }
};

struct AnchorSlider : AnchorItem {
    void paint(juce::Graphics &g) override
    {
        ++paints;
        const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
        const float top = 6 + 10, bottom = h - 6 - 10;
        const float y0 = top + (1 - static_cast<float>(value)) * (bottom - top), tx = w / 2 + 1;
        g.setColour(juce::Colour::fromFloatRGBA(0.16f, 0.16f, 0.16f, 1));
        g.fillRect(w / 2, top, 2.0f, bottom - top);
        juce::Path thumb;
        thumb.addTriangle(tx + 2, y0, tx + 11, y0 - 4.5f, tx + 11, y0 + 4.5f);
        g.setColour(juce::Colour::fromFloatRGBA(0.8f, 0.8f, 0.8f, 1));
        g.fillPath(thumb);
        g.setColour(juce::Colour::fromFloatRGBA(0.2f, 0.2f, 0.2f, 1));
        g.strokePath(thumb, juce::PathStrokeType(1));
        g.setFont(9.5f);
        g.drawText("Slider", 0, 0, getWidth(), 10, juce::Justification::centred);
        g.drawText(juce::String(value * 127, 2), 0, getHeight() - 12, getWidth(), 12,
                   juce::Justification::centredBottom);
    }
};

template <typename Item>
struct AnchorPanel : juce::Component, juce::Timer {
    std::vector<std::unique_ptr<Item>> items;
    long ticks = 0;
    explicit AnchorPanel(const Layout &l)
    {
        for (int i = 0; i < l.count; ++i) {
            items.push_back(std::make_unique<Item>());
            addAndMakeVisible(*items.back());
            items.back()->setBounds((i % l.columns) * l.step_x, (i / l.columns) * l.step_y, l.width,
                                    l.height);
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

void BM_AnchorNumberBoxComponents(benchmark::State &state)
{
    ruvbench::run_anchor_panel<AnchorPanel<AnchorNumbox>>(state, kSeconds, kNumboxes);
}

void BM_AnchorSliderComponents(benchmark::State &state)
{
    ruvbench::run_anchor_panel<AnchorPanel<AnchorSlider>>(state, kSeconds, kSliders);
}

// ---- the widgets ------------------------------------------------------------------------

std::unordered_map<object *, long> g_paints;
std::unordered_map<ruvclass *, method> g_paint_of;

void counting_paint(object *x, object *view)
{
    ++g_paints[x];
    reinterpret_cast<void (*)(object *, object *)>(g_paint_of[object_class(x)])(x, view);
}

void run_widgets(benchmark::State &state, const Layout &l)
{
    path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0);
    nametab_add(gensym(l.ruvclass), gensym("vellwidgets"), nullptr, 0);
    for (auto _ : state) {
        auto w = ruvbench::open_canvas_window(ruvbench::grid_document(l), 1600, 1000, false);
        if (!w) {
            state.SkipWithError("canvas not shown");
            return;
        }
        // Shown in a window of the benchmark's own: the view counts as visible, so that
        // redraw requests reach it as they reach a patcher window's view.
        object_attr_setlong(w->view, gensym("visible"), 1);
        std::vector<object *> items = ruvbench::objects_of_class(w->patcher, l.ruvclass);
        if (items.size() != static_cast<size_t>(l.count)) {
            state.SkipWithError("widgets not made");
            return;
        }
        ruvclass *c = object_class(items.front());
        if (!g_paint_of.count(c)) g_paint_of[c] = zgetfn(items.front(), gensym("paint"));
        class_addmethod(c, reinterpret_cast<method>(counting_paint), "paint", atomtype_cant, 0);
        g_paints.clear();
        std::atomic<bool> done{false};
        std::thread sender([&] {
            static symbol *const f = gensym("float");
            long tick = 0;
            auto next = std::chrono::steady_clock::now();
            while (!done.load()) {
                ++tick;
                for (size_t i = 0; i < items.size(); ++i) {
                    atom a;
                    atom_setfloat(&a, static_cast<double>((tick + static_cast<long>(i)) % 128));
                    typedmess(items[i], f, 1, &a);
                }
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
        const double share = ruvbench::run_loop_measured(kSeconds);
        done = true;
        sender.join();
        class_addmethod(c, g_paint_of[c], "paint", atomtype_cant, 0);
        long fewest = -1;
        for (object *d : items) fewest = fewest < 0 ? g_paints[d] : std::min(fewest, g_paints[d]);
        ruvbench::report_share(state, share, fewest, kSeconds);
    }
}

void BM_NumberBoxesSentFloatsEvery10ms(benchmark::State &state)
{
    run_widgets(state, kNumboxes);
}

void BM_SlidersSentFloatsEvery10ms(benchmark::State &state)
{
    run_widgets(state, kSliders);
}

}  // namespace

BENCHMARK(BM_AnchorNumberBoxComponents)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_NumberBoxesSentFloatsEvery10ms)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_AnchorSliderComponents)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SlidersSentFloatsEvery10ms)->Iterations(1)->Unit(benchmark::kSecond);
