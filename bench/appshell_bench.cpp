// The application shell's speed: the Ruv program's headless start-up until its main
// loop runs, and until the first console line of an empty document (a process per
// iteration, with a private root; the median of 20 runs), and a message to the
// application object found at the end of its table against one near its start.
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

// From the process start to the first console line, with an empty document named on
// the command line.
void BM_HeadlessStartupToTheFirstConsoleLine(benchmark::State &state)
{
    const std::string root =
        std::filesystem::temp_directory_path() / ("ruv-bench-firstline-" + std::to_string(getpid()));
    std::filesystem::create_directories(root + "/home");
    const std::string document = root + "/empty.ruvpat";
    if (std::FILE *f = std::fopen(document.c_str(), "w")) {
        std::fputs("{\"patcher\": {\"fileversion\": 1, \"boxes\": [], \"lines\": []}}\n", f);
        std::fclose(f);
    }
    for (auto _ : state) state.SetIterationTime(ruvbench::time_program_output(root, {document}, false, ""));
    std::filesystem::remove_all(root);
    state.SetLabel("ms to the first console line");
}
BENCHMARK(BM_HeadlessStartupToTheFirstConsoleLine)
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
