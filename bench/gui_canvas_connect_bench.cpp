// Speed of connecting by mouse on a canvas of 2,500 object boxes and 2,499 cords in a
// window under a private X server: one step of a pending cord following the mouse,
// which finds the nearest inlet that can take it among the boxes around the mouse,
// highlights it, and repaints. Prints milliseconds per step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "bench/support/canvas_window.h"
#include "bench/support/patcher_text.h"
#include "kernel/tests/support/gui_display.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

constexpr long kBoxes = 2500;
constexpr int kWidth = 1200, kHeight = 900;

using ruvbench::paint_now;

std::unique_ptr<ruvbench::CanvasWindow> open_canvas()
{
    return ruvbench::open_canvas_window(ruvbench::chain_text(kBoxes, 50), kWidth, kHeight, true);
}

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

void BM_ConnectingDragStepAmong2500Boxes(benchmark::State &state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run through make bench, which starts a private X server");
        return;
    }
    std::unique_ptr<ruvbench::CanvasWindow> o = open_canvas();
    if (!o) {
        state.SkipWithError("the canvas did not open");
        return;
    }
    // From the outlet of a box in the middle of the visible rows (row 10, column 10).
    object *from = nullptr;
    long i = 0;
    for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(o->patcher)); b;
         b = jbox_get_nextobject(b), ++i)
        if (i == 10 * 50 + 10) from = b;
    BoxComponent *box = from ? o->canvas->boxComponentFromBox(from) : nullptr;
    if (!box || !o->canvas->startConnecting(box, 0, true)) {
        state.SkipWithError("no cord could start");
        return;
    }
    paint_now(*o->window);
    ZoomController &zoom = o->canvas->getZoomController();
    double total = 0;
    long step = 0, offered = 0;
    for (auto _ : state) {
        ++step;
        // The mouse circles below the source box, passing over the inlets of the rows
        // beneath it.
        const double a = static_cast<double>(step % 64) * (2 * M_PI / 64);
        int wx = 0, wy = 0;
        zoom.canvasToWorld(520 + 120 * std::cos(a), 400 + 60 * std::sin(a), wx, wy);
        const auto t0 = clock_type::now();
        o->canvas->updatePendingLinesEndpoint({wx, wy});
        paint_now(*o->window);
        const double ms = ms_since(t0);
        if (o->canvas->getNearState() == PatcherComponent::HitInlet) ++offered;
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    const double steps = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["ms_per_step"] = total / steps;
    state.counters["inlet_offered"] = static_cast<double>(offered) / steps;
    state.SetLabel("a pending cord among 2,500 boxes: nearest inlet, highlight and repaint");
}
BENCHMARK(BM_ConnectingDragStepAmong2500Boxes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
