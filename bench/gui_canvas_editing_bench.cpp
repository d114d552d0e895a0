// Speed of editing gestures on a canvas of 2,500 object boxes and 2,500 cords in a
// window under a private X server: one drag step of a 500-box selection (moving the
// boxes, the corner points of the cords between them, drop feedback, and the
// repaint), the same step done by the toolkit alone on 2,500 plain components, and
// one rubber-band step over all the boxes, and one arrow-key nudge of the 500 boxes
// (a whole move with its undo step). Each prints milliseconds per step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/canvas_window.h"
#include "bench/support/patcher_text.h"
#include "kernel/tests/support/gui_display.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// The layout in document_text is worked out for this count: 50 rows of 50 just fill the window.
// Changing it also means changing the window size, the rubber-band coordinates and the labels.
constexpr long kBoxes = 2500;
// Sets both how many boxes are selected and which cords get a corner, so the moved cords with
// corners stay inside the selection.
constexpr long kSelected = 500;
constexpr int kWidth = 1200, kHeight = 900;

// 2,500 "+ 1" boxes in rows of 50, each cord from one box to the next, and one from
// the last back to the first; the cords inside the first 500 boxes have a corner.
std::string document_text()
{
    std::string text =
        "{\"patcher\": {\"fileversion\": 1, \"locked\": 0, \"rect\": [0, 0, 1200, 900], \"boxes\": [\n";
    // Column and row steps are 24 and 18 for boxes of 20 by 12, leaving gaps of 4 and 6. The last
    // box, i = 2499, starts at (49 * 24, 49 * 18) = (1176, 882) and ends at (1196, 894), still
    // inside 1200 by 900.
    auto x = [](long i) { return (i % 50) * 24; };
    auto y = [](long i) { return (i / 50) * 18; };
    for (long i = 0; i < kBoxes; ++i) {
        char entry[300];
        // snprintf cuts off whatever does not fit, and a cut entry would break the JSON, so an
        // attribute added here must still fit in the buffer.
        std::snprintf(
            entry, sizeof entry,
            "%s{\"box\": {\"id\": \"obj-%ld\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", "
            "\"numinlets\": 2, \"numoutlets\": 1, \"patching_rect\": [%ld.0, %ld.0, 20.0, 12.0]}}\n",
            i ? "," : "", i + 1, x(i), y(i));
        text += entry;
    }
    text += "], \"lines\": [\n";
    for (long i = 0; i < kBoxes; ++i) {
        // The remainder closes the ring: for i = 2499 it gives 0, so the last cord ends at obj-1.
        // Cords enter inlet 1, the second of the two inlets each box declares.
        const long to = (i + 1) % kBoxes;
        char entry[240];
        // True for i = 0 to 498, which gives 499 cords with both ends among the first 500 boxes.
        // The cord from obj-500 to obj-501 leaves the selection and stays straight. For i = 0 the
        // corner is (10, 15), under the middle of the box and in the gap before the next row.
        if (i + 1 < kSelected)
            std::snprintf(
                entry, sizeof entry,
                "%s{\"patchline\": {\"source\": [\"obj-%ld\", 0], \"destination\": [\"obj-%ld\", 1], "
                "\"midpoints\": [%ld.0, %ld.0]}}\n",
                i ? "," : "", i + 1, to + 1, x(i) + 10, y(i) + 15);
        else
            std::snprintf(
                entry, sizeof entry,
                "%s{\"patchline\": {\"source\": [\"obj-%ld\", 0], \"destination\": [\"obj-%ld\", 1]}}\n",
                i ? "," : "", i + 1, to + 1);
        text += entry;
    }
    text += "]}}\n";
    return text;
}

using Window = ruvbench::PaintWindow;

using ruvbench::paint_now;

void show(Window &w)
{
    ruvbench::show_until_painted(w, kWidth, kHeight);
}

// The result is null when the window can't be opened, so callers test it before use.
std::unique_ptr<ruvbench::CanvasWindow> open_canvas()
{
    return ruvbench::open_canvas_window(document_text(), kWidth, kHeight, false);
}

using clock_type = std::chrono::steady_clock;

// Gives milliseconds, while SetIterationTime takes seconds; that is why the loops divide by 1000.
double ms_since(clock_type::time_point t)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// SkipWithError only marks the run as failed and does not leave the function, so callers must
// return when this gives false.
bool have_display(benchmark::State &state)
{
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("no display: run through make bench, which starts a private X server");
    return false;
}

void per_step(benchmark::State &state, double total_ms)
{
    // The lower bound of 1 avoids a division by zero when no iteration was counted.
    state.counters["ms_per_step"] =
        total_ms / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// The selection and the start of the move are set up once; each timed step is then one moveBoxes
// call and the paint that follows it. The move is ended after the loop, so its cost is not in the
// figure.
void BM_DragStepOf500SelectedBoxes(benchmark::State &state)
{
    if (!have_display(state)) return;
    std::unique_ptr<ruvbench::CanvasWindow> o = open_canvas();
    if (!o) {
        state.SkipWithError("the canvas did not open");
        return;
    }
    std::vector<atom> boxes(kSelected);
    long i = 0;
    // Takes the first 500 boxes in the patcher's own order. The corners belong to cords among
    // obj-1 to obj-500, so the label holds as long as that order is the document's order.
    for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(o->patcher)); b && i < kSelected;
         b = jbox_get_nextobject(b))
        atom_setobj(&boxes[static_cast<size_t>(i++)], b);
    o->canvas->setSelectedBoxes(kSelected, boxes.data());
    o->canvas->beginMoveSelectedBoxes(true);
    // Painted once before timing, so that the first step does not also pay for drawing the new
    // selection.
    paint_now(*o->window);
    double total = 0;
    long step = 0;
    for (auto _ : state) {
        ++step;
        const auto t0 = clock_type::now();
        // Both offsets change on every step, so no step repeats the one before: step 30 gives (30,
        // 0), step 40 gives (0, 10), and the pairs recur after 120 steps.
        o->canvas->moveBoxes(static_cast<double>(step % 40), static_cast<double>(step % 30));
        paint_now(*o->window);
        const double ms = ms_since(t0);
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    o->canvas->endMoveBoxes();
    per_step(state, total);
    state.SetLabel("500 of 2,500 boxes, 499 cords with a corner among them");
}
BENCHMARK(BM_DragStepOf500SelectedBoxes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One arrow key on the canvas: the 500 selected boxes move by a pixel in one undo
// step, their cords follow, and the window repaints.
void BM_NudgeKeyOf500SelectedBoxes(benchmark::State &state)
{
    if (!have_display(state)) return;
    std::unique_ptr<ruvbench::CanvasWindow> o = open_canvas();
    if (!o) {
        state.SkipWithError("the canvas did not open");
        return;
    }
    // Switched off before the first key, so that snapping to the grid has no part in the measured
    // move.
    object_attr_setlong(o->view, gensym("gridsnap"), 0);
    std::vector<atom> boxes(kSelected);
    long i = 0;
    for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(o->patcher)); b && i < kSelected;
         b = jbox_get_nextobject(b))
        atom_setobj(&boxes[static_cast<size_t>(i++)], b);
    o->canvas->setSelectedBoxes(kSelected, boxes.data());
    paint_now(*o->window);
    double total = 0;
    long step = 0;
    for (auto _ : state) {
        ++step;
        // Odd steps go right and even steps go left, so the boxes don't drift out of the window
        // however many iterations run.
        const juce::KeyPress key(step % 2 ? juce::KeyPress::rightKey : juce::KeyPress::leftKey);
        const auto t0 = clock_type::now();
        const bool handled = o->canvas->keyPressedFromContentComponent(key);
        paint_now(*o->window);
        const double ms = ms_since(t0);
        // A key that was not taken would time little more than a repaint, so the run ends with an
        // error before that time is recorded.
        if (!handled) {
            state.SkipWithError("the canvas did not take the arrow key");
            break;
        }
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    // Reports once, after all the presses, that no key is held down any more.
    o->canvas->keyStateChangedFromContentComponent(false);
    per_step(state, total);
    state.SetLabel("500 of 2,500 boxes, 499 cords with a corner among them");
}
BENCHMARK(BM_NudgeKeyOf500SelectedBoxes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same step by the toolkit alone: 500 of 2,500 plain components moved by setBounds.
void BM_DragStepToolkitDirect(benchmark::State &state)
{
    if (!have_display(state)) return;
    ruvtest::prepare_display();
    struct Plain : juce::Component {
        void paint(juce::Graphics &g) override
        {
            g.setColour(juce::Colours::black);
            g.drawRect(getLocalBounds());
        }
    };
    // Locals are destroyed in reverse order: the window first, then the plain components, then
    // this parent. Keep it declared before the window that shows it.
    juce::Component content;
    std::vector<std::unique_ptr<Plain>> plain;
    for (long i = 0; i < kBoxes; ++i) {
        plain.push_back(std::make_unique<Plain>());
        // Uses the same 24 by 18 steps as the canvas boxes, but at 34 by 26 the neighbours overlap
        // by 10 across and 8 down, so repainting one area touches several components.
        plain.back()->setBounds(static_cast<int>((i % 50) * 24), static_cast<int>((i / 50) * 18), 34, 26);
        content.addAndMakeVisible(*plain.back());
    }
    Window window(content);
    show(window);
    double total = 0;
    long step = 0;
    for (auto _ : state) {
        ++step;
        const auto t0 = clock_type::now();
        // Each place is worked out from the component's home position, not from where it was last.
        // At step 45 the offset is (5, 15), so component 0 goes to (5, 15). The size stays the
        // same, so setBounds only moves it.
        for (long i = 0; i < kSelected; ++i)
            plain[static_cast<size_t>(i)]->setBounds(static_cast<int>((i % 50) * 24 + step % 40),
                                                     static_cast<int>((i / 50) * 18 + step % 30), 34, 26);
        paint_now(window);
        const double ms = ms_since(t0);
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    per_step(state, total);
    state.SetLabel("500 of 2,500 plain components");
}
BENCHMARK(BM_DragStepToolkitDirect)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RubberBandStepOverAllBoxes(benchmark::State &state)
{
    if (!have_display(state)) return;
    std::unique_ptr<ruvbench::CanvasWindow> o = open_canvas();
    if (!o) {
        state.SkipWithError("the canvas did not open");
        return;
    }
    PatcherComponent &canvas = *o->canvas;
    // Turns canvas units into world coordinates through the zoom controller, then into the canvas
    // component's own coordinates, which mouse events use. The event's position also serves as its
    // press position, so the start of the band is given only by the mouseDown call.
    auto event = [&](double cx, double cy, bool dragged) {
        int wx = 0, wy = 0;
        canvas.getZoomController().canvasToWorld(cx, cy, wx, wy);
        const juce::Point<float> pos =
            canvas.getLocalPoint(canvas.getWorldComponent(), juce::Point<int>(wx, wy)).toFloat();
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos,
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0, 0, 0, 0, 0,
                                &canvas, &canvas, now, pos, now, 1, dragged);
    };
    // From outside the top-left corner to the far corner of the boxes and back a little,
    // so that every step spans all 2,500 boxes.
    canvas.mouseDown(event(-5, -5, false));
    // This first drag takes in all the boxes before timing starts, so the steps measure a band
    // that already holds them, not the one-time cost of selecting them.
    canvas.mouseDrag(event(1230, 910, true));
    paint_now(*o->window);
    double total = 0;
    long step = 0;
    for (auto _ : state) {
        ++step;
        const auto t0 = clock_type::now();
        // The corner moves between (1220, 900) and (1239, 909). Even the nearest point lies beyond
        // the last box's end at (1196, 894), so no box drops out of the band.
        canvas.mouseDrag(
            event(1220 + static_cast<double>(step % 20), 900 + static_cast<double>(step % 10), true));
        paint_now(*o->window);
        const double ms = ms_since(t0);
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    canvas.mouseUp(event(1220, 900, false));
    per_step(state, total);
    // Read after the button is released; 2,500 here confirms that the band really took every box.
    state.counters["selected"] = static_cast<double>(canvas.boxselectcount());
    state.SetLabel("2,500 boxes and 2,500 cords inside the band");
}
BENCHMARK(BM_RubberBandStepOverAllBoxes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
