// The application shell's speed: the Ruv program's headless start-up until its main
// loop runs, until the first console line of an empty document, and until the first
// line a document's patch prints from its load bang (a process per iteration, with a
// private root, and with the program's own folders and a fresh home; the median of 20
// runs), and a message to the application object
// found at the end of its table against one near its start.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/program_startup.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/symbol.h"

namespace {

void BM_HeadlessStartupToTheMainLoop(benchmark::State &state)
{
    const std::string root =
        std::filesystem::temp_directory_path() / ("ruv-bench-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(root + "/home");
    for (auto _ : state) state.SetIterationTime(ruvbench::time_program_startup(root, false));
    std::filesystem::remove_all(root);
    state.SetLabel("ms per start-up");
}
BENCHMARK(BM_HeadlessStartupToTheMainLoop)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Times the program headless on a document, from the process start until its output
// holds `until` (the first whole line when empty), with a private root.
void time_output_of_document(benchmark::State &state, const char *name, const std::string &document,
                             const std::string &until, const char *label)
{
    const std::string root = std::filesystem::temp_directory_path() /
                             ("ruv-bench-" + std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(root + "/home");
    for (auto _ : state)
        state.SetIterationTime(ruvbench::time_program_output(root, {document}, false, until));
    std::filesystem::remove_all(root);
    state.SetLabel(label);
}

// From the process start to the first console line, with an empty document named on
// the command line.
void BM_HeadlessStartupToTheFirstConsoleLine(benchmark::State &state)
{
    const std::string document =
        std::filesystem::temp_directory_path() / ("ruv-bench-empty-" + std::to_string(getpid()) + ".ruvpat");
    if (std::FILE *f = std::fopen(document.c_str(), "w")) {
        std::fputs("{\"patcher\": {\"fileversion\": 1, \"boxes\": [], \"lines\": []}}\n", f);
        std::fclose(f);
    }
    time_output_of_document(state, "firstline", document, "", "ms to the first console line");
    std::filesystem::remove(document);
}
BENCHMARK(BM_HeadlessStartupToTheFirstConsoleLine)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

// From the process start to the line a patch prints when it has loaded: [loadbang]
// into [print loaded].
void BM_HeadlessStartupToTheFirstLineOfAPatch(benchmark::State &state)
{
    time_output_of_document(state, "patchline", RUV_SOURCE_DIR "/app/tests/fixtures/loaded.ruvpat",
                            "loaded: bang\n", "ms to the patch's first line");
}
BENCHMARK(BM_HeadlessStartupToTheFirstLineOfAPatch)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

// The same with the program's own folders (its init files, interface file and
// bundles, as a user's start-up reads them) and a fresh user home: the goal's figure.
void BM_HeadlessStartupToTheFirstLineOfAPatchWithItsFolders(benchmark::State &state)
{
    const std::string home =
        std::filesystem::temp_directory_path() / ("ruv-bench-home-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    for (auto _ : state)
        state.SetIterationTime(ruvbench::time_program_output(
            {}, {RUV_SOURCE_DIR "/app/tests/fixtures/loaded.ruvpat"}, false, "loaded: bang\n", home));
    std::filesystem::remove_all(home);
    state.SetLabel("ms to the patch's first line, own folders");
}
BENCHMARK(BM_HeadlessStartupToTheFirstLineOfAPatchWithItsFolders)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

// One float each, both answered without an effect: "interval" (second row) with a
// value out of its range, "db.search" (the last row, a legacy message).
void send_to_application(benchmark::State &state, const char *selector)
{
    object *app = (object *)gensym("ruv")->thing;
    symbol *s = gensym(selector);
    atom a;
    atom_setfloat(&a, 0.5);
    for (auto _ : state) benchmark::DoNotOptimize(typedmess(app, s, 1, &a));
    state.SetItemsProcessed(state.iterations());
}

void BM_MessageNearTheTableStart(benchmark::State &state)
{
    send_to_application(state, "interval");
}
BENCHMARK(BM_MessageNearTheTableStart);

void BM_MessageAtTheTableEnd(benchmark::State &state)
{
    send_to_application(state, "db.search");
}
BENCHMARK(BM_MessageAtTheTableEnd);

}  // namespace
