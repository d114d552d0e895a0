// Speed of reading the shipped interface definition file and building every command
// (and the colours it defines) from it, as the start-up does.
#include <benchmark/benchmark.h>

#include "ruv/jcommand.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

namespace {

void BM_ReadTheShippedInterfaceFile(benchmark::State &state)
{
    short folder = 0;
    if (path_sysnameinpath("interfaces", &folder) != 0 || !folder) {
        state.SkipWithError("no interfaces folder beside the program");
        return;
    }
    jmenu_init();
    for (auto _ : state) {
        if (jmenu_interface_fromfile("ruvinterface.json", folder) != 0)
            state.SkipWithError("the file was not read");
        state.PauseTiming();
        // The next reading makes them anew, as the only start-up does.
        jmenu_shutdown();
        state.ResumeTiming();
    }
    state.SetLabel("ms per reading");
}
BENCHMARK(BM_ReadTheShippedInterfaceFile)->Unit(benchmark::kMillisecond);

}  // namespace
