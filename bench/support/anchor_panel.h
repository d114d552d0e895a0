// The toolkit-direct anchor of the on-screen widget benchmarks: a panel of components,
// each counting its paints in `paints`, held in the panel's `items` and driven by the
// panel's own 10 ms timer, shown in a 1600 x 1000 window while the loop runs for a
// while. It prints what the widgets' runs print: the share of one core, the main
// thread's own share and the fewest repaints of one item a second.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/support/canvas_window.h"
#include "bench/support/cpu_share.h"

namespace ruvbench {

inline void report_share(benchmark::State &state, double share, long fewest, double seconds)
{
    state.counters["cores"] = share;
    state.counters["main_thread_cores"] = main_thread_share();
    state.counters["fewest_repaints_per_s"] = static_cast<double>(fewest) / seconds;
}

template <typename Panel, typename... Args>
void run_anchor_panel(benchmark::State &state, double seconds, const Args &...args)
{
    ruvtest::prepare_display();
    for (auto _ : state) {
        Panel panel(args...);
        PaintWindow window(panel);
        if (!show_until_painted(window, 1600, 1000)) {
            state.SkipWithError("window not shown");
            return;
        }
        for (auto &i : panel.items) i->paints = 0;
        panel.startTimer(10);
        const double share = run_loop_measured(seconds);
        panel.stopTimer();
        long fewest = panel.items.front()->paints;
        for (auto &i : panel.items) fewest = std::min(fewest, i->paints);
        report_share(state, share, fewest, seconds);
    }
}

}  // namespace ruvbench
