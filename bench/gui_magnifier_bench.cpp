// Speed of the magnifier under a private X server: over a chain of 2,500 boxes shown
// in a window, a pointer move re-centres the lens and the lens repaints (the floating
// view's region at twice its size). Printed as ms per pointer move.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support/canvas_window.h"
#include "bench/support/patcher_text.h"
#include "kernel/tests/support/gui_display.h"
#include "patcher/view/magnifier.h"
#include "ruv/attr.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

void BM_MagnifierPointerMove(benchmark::State &state)
{
    auto shown = ruvbench::open_canvas_window(ruvbench::chain_text(2500, 50), 1200, 900, false);
    if (!shown) {
        state.SkipWithError("no window");
        return;
    }
    object_attr_setsym(shown->view, gensym("toolbarid"), gensym("patchereditor"));
    magnifier_toggle();
    juce::Component *lens = magnifier_component();
    juce::Image image(juce::Image::ARGB, lens->getWidth(), lens->getHeight(), true);
    const juce::Point<int> origin = shown->canvas->getScreenPosition();
    magnifier_update_with_screen_position(origin + juce::Point<int>(300, 300));
    if (!object_attr_getobj(magnifier_get(), gensym("floatingpatcherview"))) {
        state.SkipWithError("the lens found no patcher under the point");
        magnifier_toggle();
        return;
    }
    double total = 0;
    int step = 0;
    for (auto _ : state) {
        const juce::Point<int> at =
            origin + juce::Point<int>(200 + (step * 37) % 800, 200 + (step * 23) % 500);
        ++step;
        const auto start = std::chrono::steady_clock::now();
        magnifier_update_with_screen_position(at);
        {
            juce::Graphics g(image);
            lens->paintEntireComponent(g, true);
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_pointer_move"] = total / (double)state.iterations();
    magnifier_toggle();
}
BENCHMARK(BM_MagnifierPointerMove)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
