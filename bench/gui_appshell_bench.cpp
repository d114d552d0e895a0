// The Ruv program's start-up with a display: until its main loop runs, connected to
// the private X server this benchmark runs under (a process per iteration).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/program_startup.h"

namespace {

void BM_StartupWithADisplayToTheMainLoop(benchmark::State &state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run through make bench, which starts a private X server");
        return;
    }
    const std::string root =
        std::filesystem::temp_directory_path() / ("ruv-bench-gui-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(root + "/home");
    for (auto _ : state) state.SetIterationTime(ruvbench::time_program_startup(root, true));
    std::filesystem::remove_all(root);
    state.SetLabel("ms per start-up");
}
BENCHMARK(BM_StartupWithADisplayToTheMainLoop)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
