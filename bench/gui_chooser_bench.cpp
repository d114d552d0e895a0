// The chooser box: 10,000 "append" messages to a chooser whose table view is shown,
// until its rows are there (budget 200 ms, and at most 2 refreshes of the view: the
// edits share them), and a scan of a 10,000-file folder at depth 2 against the same
// walk with path_foldernextfile alone (budget 1.5 times; the ratio is printed).
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "browser/views/chooser_internal.h"
#include "editor/tableview/dataviewcomponent.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace fs = std::filesystem;

namespace {

// Serves as the number of appended rows and as the least number of entries the folder scan must
// list.
constexpr long kItems = 10000;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Makes a patcher with one chooser in it. The pointer x is borrowed and stays null if the box
// could not be made, so users test it first; only the patcher is freed here.
struct Chooser {
    object *patcher =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    t_chooser *x = nullptr;
    explicit Chooser(const char *attrs = "")
    {
        object *b = newobject_sprintf(patcher, "@ruvclass chooser @patching_rect 0 0 300 400 %s", attrs);
        x = b ? reinterpret_cast<t_chooser *>(jbox_get_object(b)) : nullptr;
    }
    ~Chooser() { object_free(patcher); }
};

// Runs the message loop until the table view holds n rows; the number of times the
// row count changed on the way, or -1 when the rows never came.
long refreshes_until(jdataview *dv, long n)
{
    // Counting starts from the row count at the call, so earlier changes are missed and a view
    // already at n gives 0. Rows going from 0 to 4,000 to 10,000 count as 2 changes, and several
    // changes within one turn of the loop count as one.
    long seen = jdataview_getnumrows(dv), changes = 0;
    const auto start = Clock::now();
    while (seen != n) {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        const long now = jdataview_getnumrows(dv);
        if (now != seen) ++changes;
        seen = now;
        // The limit of ten seconds is tested after the count is read, so rows that arrive on the
        // very turn that passes it still give -1.
        if (ms_since(start) > 10000) return -1;
    }
    return changes;
}

void BM_AppendWhileShown(benchmark::State &state)
{
    jpatcher_api_init();
    Chooser c;
    if (!c.x) {
        state.SkipWithError("no chooser");
        return;
    }
    // Declared after the chooser, the component goes first at the end of the function, before the
    // data view it was given.
    auto shown = std::make_unique<DataViewComponent>(c.x->dv);
    shown->patchervis(nullptr);
    shown->setSize(300, 400);
    double ms = 0;
    long rounds = 0, most = 0;
    atom a;
    for (auto _ : state) {
        typedmess(&c.x->b.ob, gensym("clear"), 0, nullptr);
        // The emptied view is waited for before the clock starts, so the counter below holds the
        // appends and their display but not the clearing.
        refreshes_until(c.x->dv, 0);
        const auto start = Clock::now();
        for (long i = 0; i < kItems; ++i) {
            atom_setlong(&a, i);
            typedmess(&c.x->b.ob, gensym("append"), 1, &a);
        }
        // The appends above do not run the message loop themselves; it turns here, and the clock
        // keeps going until the view reports all the rows.
        const long refreshes = refreshes_until(c.x->dv, kItems);
        ms += ms_since(start);
        if (refreshes < 0) {
            state.SkipWithError("the rows never appeared");
            break;
        }
        // Keeps the worst round, since the budget limits each round and not their mean.
        most = std::max(most, refreshes);
        ++rounds;
    }
    // Without a finished round there is no mean to form, and the division below would be by zero.
    if (!rounds) return;
    state.counters["ms_per_10000_appends"] = ms / static_cast<double>(rounds);
    state.counters["refreshes"] = static_cast<double>(most);
    std::printf("chooser: 10,000 appends shown in %.2f ms (budget 200 ms), %ld refreshes (budget 2)\n",
                ms / static_cast<double>(rounds), most);
}
// No manual time is set, so the library's own time column also includes the clearing; the counter
// is the figure to hold against the budget.
BENCHMARK(BM_AppendWhileShown)->Unit(benchmark::kMillisecond)->Iterations(5);

// 10 folders of 10 subfolders of 100 files each.
fs::path make_tree()
{
    // mkdtemp writes the unique name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/chooser-bench-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b) {
            const fs::path dir = root / ("f" + std::to_string(a)) / ("g" + std::to_string(b));
            fs::create_directories(dir);
            for (int f = 0; f < 100; ++f) std::ofstream(dir / ("file" + std::to_string(f) + ".txt")) << "x";
        }
    return root;
}

// The plain walk: every entry of the folder and of its subfolders to depth 2.
long walk(const std::string &folder, short path, long level)
{
    void *w = path_openfolder(path);
    if (!w) return 0;
    long count = 0;
    char name[MAX_FILENAME_CHARS];
    long type = 0;
    while (path_foldernextfile(w, &type, name, 0)) {
        ++count;
        if (type == 'fold' && level < 2) {
            const std::string sub = folder + name + "/";
            short subpath = 0;
            char file[MAX_FILENAME_CHARS];
            // A result of 0 means the path was resolved. A subfolder that does not resolve still
            // counts as one entry, without its contents.
            if (path_frompathname(sub.c_str(), &subpath, file) == 0) count += walk(sub, subpath, level + 1);
        }
    }
    path_closefolder(w);
    return count;
}

void BM_FolderScanVersusWalk(benchmark::State &state)
{
    jpatcher_api_init();
    const fs::path root = make_tree();
    // The closing slash is needed because the walk forms subfolder paths by plain joining of
    // folder, name and slash.
    const std::string folder = root.string() + "/";
    Chooser c("@depth 2 @autopopulate 1");
    atom a;
    atom_setsym(&a, gensym(folder.c_str()));
    object_attr_setvalueof(c.x, gensym("prefix"), 1, &a);
    short path = 0;
    char file[MAX_FILENAME_CHARS];
    path_frompathname(folder.c_str(), &path, file);
    double scanMs = 0, walkMs = 0;
    long rounds = 0, items = 0, entries = 0;
    for (auto _ : state) {
        // Each change of a filter refills the list.
        auto start = Clock::now();
        // The value goes 1, 0, 1, 0, 1 over the five rounds, so no round repeats the one before
        // it. The clock stops as the call returns, and the item count is read at once, so the
        // refill must happen within the call to be measured.
        object_attr_setlong(c.x, gensym("showdotfiles"), rounds % 2 ? 0 : 1);
        scanMs += ms_since(start);
        items = linklist_getsize(c.x->items);
        start = Clock::now();
        entries = walk(folder, path, 0);
        walkMs += ms_since(start);
        ++rounds;
    }
    std::error_code ec;
    // The tree is removed before the results are checked, so the early return leaves nothing
    // behind. With an error code passed, a failed removal is not thrown.
    fs::remove_all(root, ec);
    // Equal counts alone would also accept two empty listings, hence the lower bound. The counts
    // compared are those of the last round.
    if (items != entries || items < kItems) {
        state.SkipWithError("the scan and the walk listed different entries");
        return;
    }
    const double ratio = walkMs > 0 ? scanMs / walkMs : 0;
    state.counters["scan_ms"] = scanMs / static_cast<double>(rounds);
    state.counters["walk_ms"] = walkMs / static_cast<double>(rounds);
    state.counters["ratio"] = ratio;
    std::printf(
        "chooser: scan of %ld entries at depth 2 %.2f ms, plain walk %.2f ms, ratio %.2f (budget 1.5)\n",
        items, scanMs / static_cast<double>(rounds), walkMs / static_cast<double>(rounds), ratio);
}
BENCHMARK(BM_FolderScanVersusWalk)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
