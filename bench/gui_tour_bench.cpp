// Speed of a guided tour's stop change under a private X server: the old stop unloaded,
// the new one loaded through the document loader into its holder, and its masks
// measured against a tour window whose top toolbar holds 40 items, up to the start of
// the wipe. Two stops of six masks and a button take turns. The time per iteration is
// one stop change.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/tests/support/gui_display.h"
#include "kernel/tests/support/shipped_interface.h"
#include "patcher/view/tour_holder.h"
#include "ruv/dispatch.h"
#include "ruv/jtoolbar.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/tour.h"

namespace fs = std::filesystem;

namespace {

constexpr long kToolbarItems = 40;

std::string stop(double offset)
{
    std::string boxes;
    const char *commands[] = {"lock", "undo", "redo", "cut", "copy", "paste"};
    for (int i = 0; i < 6; ++i)
        boxes += std::string(R"({"box": {"id": "m)") + std::to_string(i) +
                 R"(", "ruvclass": "tourmask", "command": ")" + commands[i] + R"(", "patching_rect": [)" +
                 std::to_string(offset + 45 * i) + ", 20.0, 40.0, 30.0]}},";
    boxes += R"({"box": {"id": "next", "ruvclass": "tourbutton", "identifier": "next",
                 "patching_rect": [20.0, 80.0, 60.0, 30.0]}})";
    return R"({"patcher": {"fileversion": 1, "rect": [0.0, 0.0, 400.0, 200.0],
        "locked_bgcolor": [0.9, 0.9, 0.9, 1.0], "boxes": [)" +
           boxes + R"(], "lines": []}})";
}

void BM_TourStopChange(benchmark::State &state)
{
    if (!ruvtest::has_display()) {
        state.SkipWithError("no display");
        return;
    }
    ruvtest::prepare_display();
    if (!ruvtest::start_shipped_editor()) {
        state.SkipWithError("no resources folder");
        return;
    }
    tourguide_initclass();
    // The editor's top toolbar, filled up with its own commands again to 40 items.
    t_jtoolbar *top = jtoolbar_lookup(gensym("patchereditor_top"));
    const long shipped = top ? linklist_getsize(top->items) : 0;
    const char *more[] = {"cut", "copy", "paste", "undo", "redo"};
    for (long i = shipped; top && i < kToolbarItems; ++i) jtoolbar_appendcommand(top, gensym(more[i % 5]));

    const fs::path folder = fs::temp_directory_path() / "gui_tour_bench";
    fs::create_directories(folder);
    std::ofstream(folder / "bench.ruvtour")
        << R"({"stops": [{"id": "a", "patcher": "a.ruvpat"}, {"id": "b", "patcher": "b.ruvpat"}]})";
    std::ofstream(folder / "a.ruvpat") << stop(20);
    std::ofstream(folder / "b.ruvpat") << stop(60);
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    path_frompathname(folder.c_str(), &id, name);
    const short previous = path_getdefault();
    path_setdefault(id, 0);

    auto *guide =
        static_cast<object *>(object_new(gensym("box"), gensym("tourguide"), gensym("bench.ruvtour")));
    if (!guide) {
        state.SkipWithError("no tour");
        return;
    }
    typedmess(guide, gensym("bang"), 0, nullptr);
    bool second = true;
    for (auto _ : state) {
        object_method(guide, gensym("tour_doselector"), gensym(second ? "b" : "a"));
        second = !second;
    }
    // Each stop showed its six masks over the toolbar.
    auto *facts = static_cast<TourFacts *>(object_method(guide, gensym("gettourfacts")));
    if (!facts || facts->maskRects.size() != 6) state.SkipWithError("the stops did not show their masks");
    state.counters["toolbaritems"] = top ? static_cast<double>(linklist_getsize(top->items)) : 0;
    if (auto *window = static_cast<object *>(object_method(guide, gensym("gettourwindow"))))
        object_free(window);
    path_setdefault(previous, 0);
    fs::remove_all(folder);
}

BENCHMARK(BM_TourStopChange)->Unit(benchmark::kMillisecond);

}  // namespace
