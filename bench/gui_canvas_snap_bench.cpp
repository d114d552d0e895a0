// Speed of snapping while a box is dragged on a canvas of 2,500 boxes in a window
// under a private X server: one move step of a box with grid and object snapping on
// (the raw move, the snapping listener's questions to the patcher, the guides and the
// readout), against the toolkit alone finding which of 2,500 plain components lies
// under a point. Each prints milliseconds per step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/paint_window.h"
#include "bench/support/patcher_text.h"
#include "kernel/tests/support/gui_display.h"
#include "patcher/view/canvas_snap.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/attr.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Both benchmarks use these counts: 2,500 boxes at 50 to a row give 50 rows. The point and
// position arithmetic further down relies on that grid, so a change here must be carried into it.
constexpr long kBoxes = 2500;
constexpr long kPerRow = 50;
constexpr int kWidth = 1200, kHeight = 900;

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// On false the state already carries its error, so a caller has only to return.
bool have_display(benchmark::State &state)
{
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("no display: run through make bench, which starts a private X server");
    return false;
}

// Puts the window on the desktop and pumps messages until it has painted once, so that the first
// paint stays out of the timed steps. Pending repaints are forced first, and the loop runs for a
// millisecond only if that brought no paint. After 2,000 rounds it returns even without one.
void show(ruvbench::PaintWindow &w)
{
    w.setBounds(0, 0, kWidth, kHeight);
    w.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    w.setVisible(true);
    auto *mm = juce::MessageManager::getInstance();
    for (int i = 0; i < 2000 && w.paints == 0; ++i) {
        if (auto *peer = w.getPeer()) peer->performAnyPendingRepaintsNow();
        if (w.paints == 0) mm->runDispatchLoopUntil(1);
    }
}

void per_step(benchmark::State &state, double total_ms)
{
    // The divisor is at least 1, so a run that made no step reports its total instead of dividing
    // by zero.
    state.counters["ms_per_step"] =
        total_ms / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// Snapping looks at every box of the patcher, so the dragged box sits among them:
// the middle of the chain, moved back and forth over its neighbours.
void BM_SnappedMoveStepAmong2500Boxes(benchmark::State &state)
{
    if (!have_display(state)) return;
    ruvtest::prepare_display();
    internals_initclass();
    jpatcher_api_init();
    jpatcher *patcher = ruvbench::patcher_from_text(ruvbench::chain_text(kBoxes, kPerRow));
    if (!patcher) {
        state.SkipWithError("the patcher did not load");
        return;
    }
    atom av[2];
    atom_setobj(av, patcher);
    atom_setsym(av + 1, gensym(""));
    auto *view = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, av));
    PatcherComponent *canvas = nullptr;
    // The view hands its canvas back through the pointer, which stays null if the view does not
    // fill it in. That null is what the next test looks for.
    if (view) object_method(view, gensym("patchercomponent"), &canvas);
    if (!canvas) {
        if (view) object_free(view);
        object_free(patcher);
        state.SkipWithError("the canvas did not open");
        return;
    }
    {
        // The window refers to the canvas, so this inner block ends its life before the view and
        // the patcher are freed below.
        ruvbench::PaintWindow window(*canvas);
        show(window);
        object_attr_setlong(view, gensym("gridsnap"), 1);
        object_attr_setlong(view, gensym("snaptoobjects"), 1);
        object *box = jpatcher_getboxfromid(patcher, gensym("obj-1030"));
        BoxComponent *c = box ? canvas->boxComponentFromBox(box) : nullptr;
        if (!c) {
            state.SkipWithError("no box to drag");
        } else {
            atom a;
            atom_setobj(&a, box);
            // The drag is set up in order before any timing: the box is selected, then named as
            // the thing hit, and only then does the move of the selection begin.
            canvas->setSelectedBoxes(1, &a);
            canvas->updateMouseNearParameters(PatcherComponent::HitBox, c, 0);
            canvas->beginMoveSelectedBoxes(true);
            double total = 0;
            long step = 0;
            for (auto _ : state) {
                ++step;
                const auto t0 = clock_type::now();
                // The arguments run from 0 to 41.3 across and 0 to 26.4 down, in fractions of a
                // pixel. Step 1 gives 0.7 and 0.6, step 60 gives 0 and 9.0, and the pair repeats
                // after 180 steps.
                canvas->moveBoxes(static_cast<double>(step % 60) * 0.7, static_cast<double>(step % 45) * 0.6);
                const double ms = ms_since(t0);
                total += ms;
                state.SetIterationTime(ms / 1000.0);
            }
            auto *sizing = canvas->findListener<SizingPatcherComponentListener>();
            // Read while the drag is still open, this is 1 if either guide exists after the last
            // step and 0 otherwise. It says nothing of the earlier steps.
            state.counters["guides"] = sizing && (sizing->getVerticalGuide() || sizing->getHorizontalGuide());
            canvas->endMoveBoxes();
            per_step(state, total);
            state.SetLabel("one box among 2,500, grid and object snapping on");
        }
    }
    object_free(view);
    object_free(patcher);
}
BENCHMARK(BM_SnappedMoveStepAmong2500Boxes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The toolkit alone: which of 2,500 plain components lies under a point.
void BM_HitTestAmong2500PlainComponentsToolkitDirect(benchmark::State &state)
{
    if (!have_display(state)) return;
    ruvtest::prepare_display();
    juce::Component content;
    std::vector<std::unique_ptr<juce::Component>> plain;
    for (long i = 0; i < kBoxes; ++i) {
        plain.push_back(std::make_unique<juce::Component>());
        // Cells are 50 by 30 and components 40 by 22, which leaves gaps of 10 and 8. Component
        // 1,030 lies in column 30 of row 20, at 1500, 600.
        plain.back()->setBounds(static_cast<int>((i % kPerRow) * 50), static_cast<int>((i / kPerRow) * 30),
                                40, 22);
        content.addAndMakeVisible(*plain.back());
    }
    // Declared last, the window is destroyed first, while the content and its children still
    // exist.
    ruvbench::PaintWindow window(content);
    show(window);
    double total = 0;
    long step = 0, found = 0;
    for (auto _ : state) {
        ++step;
        // The moduli are the size of the whole grid, 50 times 50 by 50 times 30. Step 1 asks at
        // 37, 23, which falls in the gap under the first component; step 100 asks at 1200, 800,
        // inside a component's cell area.
        const juce::Point<int> at(static_cast<int>(step * 37 % 2500), static_cast<int>(step * 23 % 1500));
        const auto t0 = clock_type::now();
        juce::Component *hit = content.getComponentAt(at);
        const double ms = ms_since(t0);
        // A point in a gap returns the content itself and one outside the content returns null;
        // neither counts as found.
        found += hit && hit != &content;
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    benchmark::DoNotOptimize(found);
    per_step(state, total);
    state.SetLabel("2,500 plain components");
}
BENCHMARK(BM_HitTestAmong2500PlainComponentsToolkitDirect)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
