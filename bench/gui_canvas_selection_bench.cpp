// Speed of whole-selection edits on a large unlocked canvas in a window under a private
// X server, at 5,000 and 20,000 "+ 1" boxes with a cord between every second pair:
// selecting everything, undoing a one-pixel arrow-key move of everything, deleting
// everything, and undoing that delete, with the font panel following the view as it
// does in the program; and a repaint of the whole window with everything selected
// (the mean of 30). Each prints the milliseconds of the one edit; the two sizes show
// whether the time grows in step with the boxes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/canvas_window.h"
#include "editor/components/fontpanel.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

constexpr int kWidth = 1200, kHeight = 800;

std::string document_text(long boxes)
{
    std::string text =
        "{\"patcher\": {\"fileversion\": 1, \"locked\": 0, \"rect\": [0, 0, 1200, 800], \"boxes\": [\n";
    for (long i = 0; i < boxes; ++i) {
        char entry[300];
        std::snprintf(entry, sizeof entry,
                      "%s{\"box\": {\"id\": \"obj-%ld\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", "
                      "\"numinlets\": 2, \"numoutlets\": 1, \"patching_rect\": [%ld.0, %ld.0, 40.0, 22.0]}}\n",
                      i ? "," : "", i, 100 + 50 * (i % 100), 100 + 30 * (i / 100));
        text += entry;
    }
    text += "], \"lines\": [\n";
    for (long k = 0; 2 * k + 1 < boxes; ++k) {
        char entry[200];
        std::snprintf(entry, sizeof entry,
                      "%s{\"patchline\": {\"source\": [\"obj-%ld\", 0], \"destination\": [\"obj-%ld\", 0]}}\n",
                      k ? "," : "", 2 * k, 2 * k + 1);
        text += entry;
    }
    text += "]}}\n";
    return text;
}

using clock_type = std::chrono::steady_clock;

void command(object *view, const char *name)
{
    atom cmd, rv;
    atom_setsym(&cmd, gensym(name));
    object_method_typed(view, gensym("command"), 1, &cmd, &rv);
}

enum class Edit { SelectAll, UndoMove, Delete, UndoDelete, Repaint };

// Opens the canvas, brings it to the state before the edit, and times the edit alone
// together with the repaint that follows it.
void run(benchmark::State &state, Edit edit)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run through make bench, which starts a private X server");
        return;
    }
    const long boxes = state.range(0);
    std::unique_ptr<ruvbench::CanvasWindow> o =
        ruvbench::open_canvas_window(document_text(boxes), kWidth, kHeight, true);
    if (!o) {
        state.SkipWithError("the canvas did not open");
        return;
    }
    object_attr_setlong(o->view, gensym("gridsnap"), 0);
    fontpanel_setview(o->view, 1);
    PatcherComponent &canvas = *o->canvas;
    auto settle = [&] {
        ruvbench::paint_now(*o->window);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    };
    if (edit != Edit::SelectAll) command(o->view, "selectall");
    if (edit == Edit::UndoMove) {
        canvas.keyPressedFromContentComponent(juce::KeyPress(juce::KeyPress::rightKey));
        canvas.keyStateChangedFromContentComponent(false);
    }
    if (edit == Edit::UndoDelete) command(o->view, "clr");
    settle();
    double total_ms = 0;
    for (auto _ : state) {
        const auto t0 = clock_type::now();
        switch (edit) {
        case Edit::SelectAll: command(o->view, "selectall"); break;
        case Edit::UndoMove:
        case Edit::UndoDelete: command(o->view, "undo"); break;
        case Edit::Delete: command(o->view, "clr"); break;
        case Edit::Repaint: o->window->repaint(); break;
        }
        settle();
        const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
        total_ms += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms"] = state.iterations() ? total_ms / static_cast<double>(state.iterations()) : 0;
    state.counters["selected"] = static_cast<double>(canvas.boxselectcount());
    state.counters["boxes"] = static_cast<double>(canvas.getBoxComponents().size());
    fontpanel_setview(nullptr, 0);
}

void BM_SelectAll(benchmark::State &state)
{
    run(state, Edit::SelectAll);
}
void BM_UndoMoveOfAll(benchmark::State &state)
{
    run(state, Edit::UndoMove);
}
void BM_DeleteAll(benchmark::State &state)
{
    run(state, Edit::Delete);
}
void BM_UndoDeleteOfAll(benchmark::State &state)
{
    run(state, Edit::UndoDelete);
}

void BM_RepaintWithAllSelected(benchmark::State &state)
{
    run(state, Edit::Repaint);
}

#define RUV_SIZES(name) \
    BENCHMARK(name)->Arg(5000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
RUV_SIZES(BM_SelectAll);
RUV_SIZES(BM_UndoMoveOfAll);
RUV_SIZES(BM_DeleteAll);
RUV_SIZES(BM_UndoDeleteOfAll);
#undef RUV_SIZES
BENCHMARK(BM_RepaintWithAllSelected)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
