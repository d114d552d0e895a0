// Speed of scaling boxes: one drag step of the scaling overlay's corner handle over
// 500 selected boxes with 250 cords among them, beside the canvas's own move step of
// the same boxes (arg 0: move, 1: scale, 2: scale the spacing); and 1,000 texts added to the object
// collection in one turn of the main thread, which saves them once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/canvas_window.h"
#include "patcher/document/objectcollection_internal.h"
#include "patcher/view/components/box_scaling_component.h"
#include "ruv/objectcollection.h"
#include "ruv/qelem.h"
#include "ruv/sysmem.h"

namespace {

// The drag benchmark checks its setup against this number: 500 boxes must be selected and the
// overlay must hold 250 cords, or it stops with an error rather than time a smaller job.
constexpr long kBoxes = 500;

// Boxes stand in 20 rows of 25, 40 units apart. The last one, i = 499, lands at x = 24 * 40 + 5 =
// 965 and y = 19 * 40 = 760, inside the 1200 by 900 window. Cords join the boxes in pairs, 1 to 2,
// 3 to 4, up to 499 to 500, so no box has more than one cord.
std::string document()
{
    std::string text = "{\"patcher\": {\"fileversion\": 1, \"rect\": [0, 0, 1200, 900], \"boxes\": [";
    for (long i = 0; i < kBoxes; ++i)
        text += std::string(i ? "," : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i + 1) +
                "\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", \"patching_rect\": [" +
                std::to_string((i % 25) * 40 + 5) + ", " + std::to_string((i / 25) * 40) + ", 28, 22]}}";
    text += "], \"lines\": [";
    for (long i = 0; i < kBoxes / 2; ++i)
        text += std::string(i ? "," : "") + "{\"patchline\": {\"source\": [\"obj-" +
                std::to_string(2 * i + 1) + "\", 0], \"destination\": [\"obj-" + std::to_string(2 * i + 2) +
                "\", 0], \"midpoints\": [10, 10, 20, 20]}}";
    return text + "]}}";
}

// Both positions are in the coordinates of the component passed in. The press point stays fixed
// while the current point moves, so the drag distance is the difference between the two.
juce::MouseEvent drag_event(juce::Component &on, juce::Point<float> down, juce::Point<float> now)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), now, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, &on, &on,
                            juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, true);
}

void BM_DragStep(benchmark::State &state)
{
    // 0: the canvas's move step; 1: a scaling step (sizes and fonts scale); 2: a step
    // of scaling the spacing only.
    const bool scale = state.range(0) != 0;
    // Arguments 0 and 1 both give mode 0, and 2 gives mode 1. The overlay is opened for the move
    // run as well, so the three runs share one setup.
    const int mode = state.range(0) == 2 ? 1 : 0;
    auto w = ruvbench::open_canvas_window(document(), 1200, 900, true);
    if (!w) {
        state.SkipWithError("canvas not shown");
        return;
    }
    w->canvas->selectWithin(true, false, nullptr, false);
    if (w->canvas->getBoxSelection().size() != kBoxes) {
        state.SkipWithError("boxes not selected");
        return;
    }
    w->canvas->handle_scale_menu(mode);
    BoxScalingComponent *overlay = w->canvas->getScalingComponent();
    if (!overlay || overlay->getLines().size() != kBoxes / 2) {
        state.SkipWithError("no overlay over the cords");
        return;
    }
    const juce::Point<float> corner(static_cast<float>(overlay->getWidth() - 6),
                                    static_cast<float>(overlay->getHeight() - 6));
    overlay->mouseDown(drag_event(*overlay, corner, corner));
    long count = 0;
    atom *boxes = nullptr;
    w->canvas->getBoxSelection().getSelectedObjects(&count, &boxes, 0, 0);
    if (!scale) w->canvas->beginMoveBoxes(count, boxes, "Move", true);
    int step = 0;
    for (auto _ : state) {
        // The offset runs from 1 to 40 and starts again at 1 on the 41st step. The scaling drag
        // adds it to the fixed press corner, so steps don't add up over a long run.
        const float d = static_cast<float>(1 + (step++ % 40));
        if (scale)
            overlay->mouseDrag(drag_event(*overlay, corner, corner + juce::Point<float>(d, d)));
        else
            w->canvas->moveBoxes(d, d);
    }
    if (scale)
        overlay->mouseUp(drag_event(*overlay, corner, corner));
    else
        w->canvas->endMoveBoxes();
    // The array is released only after the gesture has ended, because beginMoveBoxes was handed
    // the same pointer.
    if (boxes) sysmem_freeptr(boxes);
}
BENCHMARK(BM_DragStep)->ArgName("scale")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CollectionAddText(benchmark::State &state)
{
    objectcollection_initclass();
    std::vector<symbol *> texts;
    // The text symbols are made before the loop, so building the strings and looking them up is
    // not timed.
    for (int i = 0; i < 1000; ++i) texts.push_back(gensym(("metro " + std::to_string(i)).c_str()));
    long saves = 0;
    for (auto _ : state) {
        for (symbol *t : texts)
            objectcollection_addtext(gensym("box"), gensym("newobj"), gensym("recent"), t);
        state.PauseTiming();
        const long before = objectcollection_savecount();
        // The dequeue calls run with the timer paused and stop at the first save, or after ten
        // tries, which leaves the counter at 0. The counter keeps the value of the last iteration.
        for (int i = 0; i < 10 && objectcollection_savecount() == before; ++i) sched_dequeue();
        saves = objectcollection_savecount() - before;
        state.ResumeTiming();
    }
    state.counters["saves_per_turn"] = static_cast<double>(saves);
}
BENCHMARK(BM_CollectionAddText)->Unit(benchmark::kMillisecond);

}  // namespace
