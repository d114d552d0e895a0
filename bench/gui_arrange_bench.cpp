// Speed of the Arrange commands: Align Left on 1,000 selected boxes of a shown canvas
// through the view's command, against the controller's "alignboxes_specific" sent the
// same boxes directly. Each round takes the step back, so both start from the same
// rectangles. The time is that of one command.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/canvas_window.h"
#include "ruv/jpatchercontroller.h"

namespace {

constexpr long kBoxes = 1000;

std::string document()
{
    std::string text = "{\"patcher\": {\"fileversion\": 1, \"rect\": [0, 0, 1200, 900], \"boxes\": [";
    // The boxes fill 25 rows of 40, spaced 30 apart and sized 28 by 22, so none overlap. Index 41
    // becomes obj-42 at left 35, top 30.
    for (long i = 0; i < kBoxes; ++i)
        text += std::string(i ? "," : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i + 1) +
                "\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", \"patching_rect\": [" +
                std::to_string((i % 40) * 30 + 5) + ", " + std::to_string((i / 40) * 30) + ", 28, 22]}}";
    return text + "]}}";
}

void BM_AlignLeft(benchmark::State &state)
{
    // Argument 1 times the view's command, 0 the message to the controller.
    const bool command = state.range(0) != 0;
    auto w = ruvbench::open_canvas_window(document(), 1200, 900, true);
    if (!w) {
        state.SkipWithError("canvas not shown");
        return;
    }
    object_attr_setlong(w->view, gensym("locked"), 0);
    w->canvas->selectWithin(true, false, nullptr, false);
    // A smaller selection would make the command look faster than it is, so the count is checked
    // before anything is timed.
    if (w->canvas->getBoxSelection().size() != kBoxes) {
        state.SkipWithError("boxes not selected");
        return;
    }
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(w->patcher)));
    std::vector<atom> args(2);
    // The message takes the attribute and the alignment first, then one atom per box, 1,002 in
    // all. The atoms only point to the boxes, so the window must outlive the loop.
    atom_setsym(&args[0], gensym("patching_rect"));
    atom_setsym(&args[1], gensym("align_left"));
    for (SelectableComponent *s : w->canvas->getBoxSelection().items()) {
        atom a;
        atom_setobj(&a, s->getObject());
        args.push_back(a);
    }
    for (auto _ : state) {
        if (command) {
            atom rv{};
            object_method_typed(w->view, gensym("align_left"), 0, nullptr, &rv);
        } else {
            atom rv{};
            object_method_typed(c, gensym("alignboxes_specific"), static_cast<long>(args.size()), args.data(), &rv);
        }
        // The undo runs with the timer stopped, so its cost is not counted.
        state.PauseTiming();
        jpatchercontroller_undo(c);
        state.ResumeTiming();
    }
    // The loop has undone its last edit, so one more command is sent, untimed, and must change the
    // serial number of the top undo step. Without this check a command that did nothing would pass
    // as a very fast one.
    const long before = jpatchercontroller_topserialnumber(c);
    atom rv{};
    object_method_typed(command ? w->view : reinterpret_cast<object *>(c),
                        gensym(command ? "align_left" : "alignboxes_specific"),
                        command ? 0 : static_cast<long>(args.size()), command ? nullptr : args.data(), &rv);
    if (jpatchercontroller_topserialnumber(c) == before) state.SkipWithError("the edit left no step");
}
BENCHMARK(BM_AlignLeft)->ArgName("command")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
