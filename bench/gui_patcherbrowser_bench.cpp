// Speed of the in-patcher browser under a private X server: from its command in a
// patcher window to its results list showing the first 100 of 1,000 objects of one
// package, through the category owner, the shared model and the file index. The time
// per iteration is the whole of it; the model's 10 ms wait for further typing is
// scheduler time, which the benchmark advances at once and adds to "shown_ms" (the
// goal: under 150 ms).
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <string>

#include "browser/search/ruvdb_worker.h"
#include "browser/views/patcherbrowser.h"
#include "kernel/tests/support/gui_display.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/db.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/qelem.h"
#include "ruv/ruvdb.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 1000;
constexpr double kModelWaitMs = 10;

symbol *S(const char *s)
{
    return gensym(s);
}

void insert_rows()
{
    db_query_direct(ruvdb_getdb(), nullptr, "BEGIN");
    for (int i = 0; i < kRows; ++i) {
        const std::string sql =
            "INSERT INTO _things (_kind, _name, _package, _tags, _status) VALUES ('object', 'benchobject" +
            std::to_string(i) + "', 'Benchpkg', 'Bench Faces', '')";
        db_query_direct(ruvdb_getdb(), nullptr, sql.c_str());
    }
    db_query_direct(ruvdb_getdb(), nullptr, "COMMIT");
}

void run_queue()
{
    double t = 0;
    clock_getftime(&t);
    t += 2 * kModelWaitMs;
    sched_takepoll(1, &t);
    for (int i = 0; i < 100 && sched_queuecount() > 0; ++i) sched_dequeue();
}

long tab_named(t_patcherbrowser *b, const char *label)
{
    long count = 0;
    object_method(b, S("filtertab_count"), &count);
    for (long row = 0; row < count; ++row) {
        char *text = nullptr;
        char mustfree = 0;
        object_method(b, S("filtertab_getitem"), reinterpret_cast<void *>(row), nullptr, &text, nullptr,
                      nullptr, &mustfree);
        if (text && std::string(text) == label) return row;
    }
    return -1;
}

void BM_PatcherBrowserOpensAndShowsItsFirstHundredResults(benchmark::State &state)
{
    if (!ruvtest::has_display()) {
        state.SkipWithError("no display");
        return;
    }
    ruvtest::prepare_display();
    jpatcher_api_init();
    internals_initclass();
    editorboxes_initclass();
    ruvdb_new();
    ruvdb_waitforindex();
    insert_rows();
    object *patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    object *view = jpatcher_vis(reinterpret_cast<jpatcher *>(patcher));
    if (!view) {
        state.SkipWithError("no window");
        return;
    }
    ruvtest::run_loop(100);
    // The owner's own start (its packages and tags) happens once per program.
    atom result;
    object_method_typed(view, S("browser_objects"), 0, nullptr, &result);
    run_queue();
    t_patcherbrowser *first = patcherbrowser_visiblefortarget(view);
    const long tab = first ? tab_named(first, "Benchpkg") : -1;
    object_method_typed(view, S("browser_objects"), 0, nullptr, &result);
    if (tab < 0) {
        state.SkipWithError("no tab of the bench package");
        return;
    }
    double total = 0;
    long shown = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        object_method_typed(view, S("browser_objects"), 0, nullptr, &result);
        t_patcherbrowser *b = patcherbrowser_visiblefortarget(view);
        atom a;
        atom_setlong(&a, tab);
        if (b) object_attr_setvalueof(jbox_get_object(b->filtertabbox), S("selected"), 1, &a);
        run_queue();
        // The list paints what it shows.
        if (b && b->view) {
            juce::Component *canvas = nullptr;
            object_method(b->view, S("patchercomponent"), &canvas);
            if (canvas) canvas->createComponentSnapshot(canvas->getLocalBounds());
        }
        total += std::chrono::duration<double, std::milli>(Clock::now() - start).count() + kModelWaitMs;
        shown = 0;
        if (b) object_method(b, S("results_count"), &shown);
        state.PauseTiming();
        object_method_typed(view, S("browser_objects"), 0, nullptr, &result);  // closes it
        state.ResumeTiming();
    }
    state.counters["shown_ms"] = total / static_cast<double>(state.iterations());
    state.counters["results"] = static_cast<double>(shown);
    object_free(patcher);
    db_query_direct(ruvdb_getdb(), nullptr, "DELETE FROM _things WHERE _package = 'Benchpkg'");
}

BENCHMARK(BM_PatcherBrowserOpensAndShowsItsFirstHundredResults)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
