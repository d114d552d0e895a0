// Speed of the document commands under a private X server, each against the direct
// call it wraps, on a 2,500-box document: saving through its window's "save" against
// jpatcher_saveto, and opening it from the Open Recent menu against loading it. The
// two sides alternate within each iteration, so that both see the same load.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/shell/appobject.h"
#include "bench/support/patcher_text.h"
#include "kernel/tests/support/gui_display.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"
#include "ruv/jmenu_enumerate.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/recentfiles.h"
#include "ruv/symbol.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Sets the size of both the file on disk and the document built in memory, so the two benchmarks
// work on the same content.
constexpr long kBoxes = 2500;

double ms_since(clock_type::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// Returns false without a display, before the library is set up, and the caller then skips its
// benchmark. Only success is remembered, so a later call after a failure tries again.
bool start_up()
{
    static bool ready = false;
    if (ready) return true;
    ruvtest::prepare_display();
    if (!ruvtest::has_display()) return false;
    jpatcher_api_init();
    internals_initclass();
    appobject_init();
    loader_setready(1);
    ready = true;
    return true;
}

// The document's file in a folder of its own: its path id and name.
struct DocumentFile {
    fs::path full;
    // 0 means that the file has not been made yet; document_file tests this.
    short path = 0;
    char name[MAX_FILENAME_CHARS] = "";
};

// Writes the file on the first call and hands out the same object from then on, so the save
// dialog, both benchmarks and the lookups agree on one name and path id.
DocumentFile &document_file()
{
    static DocumentFile file;
    if (file.path) return file;
    const fs::path folder = fs::temp_directory_path() / ("ruv-bench-documents-" + std::to_string(getpid()));
    fs::create_directories(folder);
    file.full = folder / "bench2500.ruvpat";
    // The stream is a temporary that closes at the end of the statement, so the whole text is on
    // disk before the path is looked up.
    std::ofstream(file.full) << ruvbench::chain_text(kBoxes, 50);
    path_frompathname(file.full.c_str(), &file.path, file.name);
    return file;
}

// A save dialog that answers at once with the document's own file.
short answer_save(const dialog_request *, char *name, short *path, long *type)
{
    const DocumentFile &f = document_file();
    std::strcpy(name, f.name);
    *path = f.path;
    // The caller may pass null for the type.
    if (type) *type = 0;
    return 0;
}

// Returns null if the patcher has no view yet, which is why the save benchmark shows the document
// and runs the message loop first.
object *window_of(object *patcher)
{
    object *view = jpatcher_get_firstview(patcher);
    object *wind = nullptr;
    if (view) object_method(view, gensym("getwind"), &wind);
    return wind;
}

void BM_SaveThroughTheWindowAgainstSaveto(benchmark::State &state)
{
    if (!start_up()) {
        state.SkipWithError("no display: run through make bench, which starts a private X server");
        return;
    }
    DocumentFile &f = document_file();
    // Built from text rather than loaded from the file, so the document starts without a file
    // name.
    jpatcher *p = ruvbench::patcher_from_text(ruvbench::chain_text(kBoxes, 50));
    if (!p) {
        state.SkipWithError("the document was not made");
        return;
    }
    object_method(p, gensym("vis"));
    ruvtest::run_loop(50);
    object *wind = window_of(reinterpret_cast<object *>(p));
    // Only the save dialog gets an answer. The provider is a local variable, so both ways out of
    // the function from here reset it to null before it goes out of scope.
    dialog_provider provider{nullptr, answer_save, nullptr};
    dialog_setprovider(&provider);
    // The first save of the untitled document goes through the save dialog, which
    // names it; the timed ones write to that file.
    const long first = wind ? (long)(intptr_t)object_method(wind, gensym("save")) : -99;
    // Without a window the result is -99; a save that succeeds returns 0.
    if (!wind || first != 0) {
        state.SkipWithError("the window did not save");
        dialog_setprovider(nullptr);
        object_free(p);
        return;
    }
    double window_ms = 0, saveto_ms = 0;
    for (auto _ : state) {
        auto start = clock_type::now();
        // Saves to the file named by the first save, so no dialog is involved in the timed part.
        const bool saved = (long)(intptr_t)object_method(wind, gensym("save")) == 0;
        window_ms += ms_since(start);
        start = clock_type::now();
        // Writes the same document to the same name and folder as the window's save, so the
        // difference between the two totals is what the window adds.
        const long err = jpatcher_saveto(p, nullptr, f.name, f.path, 0);
        saveto_ms += ms_since(start);
        if (!saved || err != 0) state.SkipWithError("a save failed");
    }
    dialog_setprovider(nullptr);
    object_free(p);
    const double n = static_cast<double>(state.iterations());
    state.counters["window_save_ms"] = window_ms / n;
    state.counters["saveto_ms"] = saveto_ms / n;
    // Compares the totals, which is the same as comparing the averages because both sides ran
    // equally often: 204 ms against 200 ms gives 1.02. A total of zero gives 0 instead of a
    // division by zero.
    state.counters["ratio"] = saveto_ms > 0 ? window_ms / saveto_ms : 0;
    state.SetLabel("2,500 boxes: the window's save against jpatcher_saveto (goal: ratio at most 1.02)");
}
BENCHMARK(BM_SaveThroughTheWindowAgainstSaveto)->Unit(benchmark::kMillisecond)->Iterations(20);

// The recent-files menu as the File menu holds it: its item for the document.
t_jmenuitem *recent_item(t_jmenu *menu)
{
    // The command is created only if it is not registered yet, so later iterations find the one
    // made by the first.
    t_jcommand *c = jcommand_lookup(gensym("openrecent"));
    if (!c)
        c = jcommand_new(gensym("openrecent"), gensym("Open Recent"), nullptr, gensym("ruv"),
                         gensym("listrecent"), nullptr, nullptr, nullptr, JCOMMAND_FLAG_ENUM_SUBMENU, 0,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    // Marks the command's entries in this menu as out of date, so that the submenu is listed again
    // from the current recent files.
    jmenu_command_invalidate(gensym("openrecent"), menu, nullptr);
    // The first call adds the command to the empty menu; later calls find its item already there,
    // so the menu does not grow with the iterations.
    if (linklist_getsize(menu->items) == 0) jmenu_add(menu, c);
    auto *holder = static_cast<t_jmenuitem *>(linklist_getindex(menu->items, 0));
    // Null tells the caller that there is no submenu to choose from.
    if (!holder || !holder->submenu) return nullptr;
    return static_cast<t_jmenuitem *>(linklist_getindex(holder->submenu->items, 0));
}

void BM_OpenRecentAgainstLoading(benchmark::State &state)
{
    if (!start_up()) {
        state.SkipWithError("no display: run through make bench, which starts a private X server");
        return;
    }
    DocumentFile &f = document_file();
    // Leaves the document as the only recent file, so the first item of the submenu is the one to
    // open.
    recent_clear();
    recent_add(f.full.c_str(), 0, 0, 0);
    t_jmenu *menu = jmenu_new(gensym("bench_filemenu"), gensym("File"), gensym(""), nullptr, nullptr, nullptr,
                              nullptr, nullptr, 0, 0, 0, nullptr);
    double recent_ms = 0, load_ms = 0;
    long turn = 0;
    for (auto _ : state) {
        // Fetched again in each iteration and before either clock starts, so building the menu is
        // not counted as part of opening.
        t_jmenuitem *item = recent_item(menu);
        if (!item) {
            state.SkipWithError("Open Recent lists no file");
            break;
        }
        // Each side goes first in every other iteration.
        for (int side = 0; side < 2; ++side) {
            // In turn 0, side 0 is the menu and side 1 the direct load; in turn 1, side 0 is the
            // load and side 1 the menu. Averaged over an even number of turns, neither side gains
            // from going second.
            const bool recent = (side == 0) == (turn % 2 == 0);
            const auto start = clock_type::now();
            object *opened = nullptr;
            if (recent) {
                // Choosing the item returns no document here, so it is looked up afterwards by
                // file name and path id. That lookup counts towards the menu's time.
                jmenu_process((long)item->id, nullptr);
                opened = static_cast<object *>(loader_findtoplevelwindow(f.name, f.path));
            } else {
                opened = static_cast<object *>(fileload(f.name, f.path));
            }
            (recent ? recent_ms : load_ms) += ms_since(start);
            if (!opened) {
                state.SkipWithError(recent ? "Open Recent opened nothing" : "the document did not load");
                break;
            }
            // Closed before the other side runs, so that side does not meet a document that is
            // already open. The message loop then gets a turn outside the measured time.
            object_free(opened);
            ruvtest::run_loop(5);
        }
        ++turn;
    }
    jmenu_free(menu);
    // Takes the benchmark's document off the recent list again.
    recent_clear();
    const double n = static_cast<double>(state.iterations());
    state.counters["openrecent_ms"] = recent_ms / n;
    state.counters["load_ms"] = load_ms / n;
    state.counters["ratio"] = load_ms > 0 ? recent_ms / load_ms : 0;
    state.SetLabel("2,500 boxes: Open Recent against loading the file (goal: ratio at most 1.02)");
}
// With 20 iterations, an even number, each side goes first ten times.
BENCHMARK(BM_OpenRecentAgainstLoading)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
