// Speed of window objects under a private X server: a window object made and shown
// until its first paint, and closing 50 clean windows with "closeall".
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/jucewind.h"
#include "app/tests/window_support.h"
#include "kernel/tests/support/gui_display.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

// The recording owner of the window tests.
#include "app/tests/window_support.cpp"

namespace {

// Counts its paints so that the benchmark can tell when the window has really been drawn, not
// merely asked to show.
struct PaintCounter : juce::Component {
    void paint(juce::Graphics &g) override
    {
        g.fillAll(juce::Colours::white);
        ++paints;
    }
    int paints = 0;
};

void BM_WindowMadeAndShownToItsFirstPaint(benchmark::State &state)
{
    ruvtest::prepare_display();
    if (!ruvtest::has_display()) {
        state.SkipWithError("no display: run through make bench, which starts a private X server");
        return;
    }
    for (auto _ : state) {
        RecordingOwner *o = windowtest::new_owner();
        auto *counter = new PaintCounter();
        // The owner arrives with a content component of its own. It is replaced before
        // make_window, so that the paint waited for below is the counter's.
        delete o->content;
        o->content = counter;
        // The clock starts once the owner and component exist, so it covers making the window,
        // "vis" and the event loop up to the first paint.
        const auto start = std::chrono::steady_clock::now();
        object *w = windowtest::make_window(o);
        object_method(w, gensym("vis"));
        while (counter->paints == 0) ruvtest::run_loop(1);
        // The time is recorded before the clean-up, which therefore does not count.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        windowtest::free_owner(o);
        ruvtest::run_loop(5);
    }
    state.SetLabel("ms per window to its first paint");
}
// Manual time makes the library report what SetIterationTime was given. The fixed count means 40
// windows in one run.
BENCHMARK(BM_WindowMadeAndShownToItsFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

// Makes and shows 50 windows per pass, each with its own owner, and times only the "closeall"
// message.
void BM_CloseAllOf50CleanWindows(benchmark::State &state)
{
    ruvtest::prepare_display();
    if (!ruvtest::has_display()) {
        state.SkipWithError("no display: run through make bench, which starts a private X server");
        return;
    }
    for (auto _ : state) {
        std::vector<RecordingOwner *> owners;
        for (int i = 0; i < 50; ++i) {
            owners.push_back(windowtest::new_owner());
            object_method(windowtest::make_window(owners.back()), gensym("vis"));
        }
        // Lets the work left over from showing the windows run before the clock starts, so that it
        // is not charged to the closing.
        ruvtest::run_loop(50);
        // One window is enough to receive the message; the first owner's is taken.
        object *any = owners.front()->wind;
        const auto start = std::chrono::steady_clock::now();
        const long result = (long)(intptr_t)object_method(any, gensym("closeall"));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Zero means the closing went through; other results are reported as an error.
        if (result != 0) state.SkipWithError("closeall was refused");
        for (RecordingOwner *o : owners) windowtest::free_owner(o);
        ruvtest::run_loop(5);
    }
    state.SetLabel("ms per closeall of 50 windows");
}
// Ten passes of 50 windows make 500 windows in a run.
BENCHMARK(BM_CloseAllOf50CleanWindows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
