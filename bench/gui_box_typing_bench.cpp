// Speed of retyping an object box in a window of 2,500 boxes joined in a chain, under
// a private X server: the edit opened on a box in the middle of the chain, its text
// replaced, and the edit ended, which makes the box's object anew with the same id,
// puts its two cords back, records the typing step and repaints. Prints milliseconds
// per retype.
#include <benchmark/benchmark.h>

#include <chrono>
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

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

using ruvbench::paint_now;

std::unique_ptr<ruvbench::CanvasWindow> open_canvas()
{
    return ruvbench::open_canvas_window(ruvbench::chain_text(kBoxes, 50), kWidth, kHeight, true);
}

void BM_RetypeAnObjectBoxIn2500(benchmark::State &state)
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
    // A box on screen, with a cord in and a cord out.
    symbol *id = gensym("obj-30");
    double total = 0;
    long step = 0;
    for (auto _ : state) {
        ++step;
        object *box = jpatcher_getboxfromid(o->patcher, id);
        if (!box) {
            state.SkipWithError("the box went away");
            break;
        }
        const auto t0 = clock_type::now();
        // Another class each time: the box is made anew, not told its new arguments.
        o->canvas->beginEditBox(box, step % 2 ? "* 2" : "+ 1");
        BoxComponent *after = o->canvas->endEditBox();
        paint_now(*o->window);
        const double ms = ms_since(t0);
        object *inner = after ? jbox_get_object(after->getBox()) : nullptr;
        if (!inner || object_classname(inner) != gensym(step % 2 ? "*" : "+")) {
            state.SkipWithError("the box did not become its new object");
            break;
        }
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms_per_retype"] =
        total / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.SetLabel("one box of a 2,500-box chain, its object made anew with its two cords");
}
BENCHMARK(BM_RetypeAnObjectBoxIn2500)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
