// The main of every benchmark program: starts the kernel once, then runs the
// benchmarks the command line selects (Google Benchmark's own options apply).
#include <benchmark/benchmark.h>

#include "ruv/startup.h"

int main(int argc, char **argv)
{
    ruv_early_startup();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ruv_shutdown_kernel();
    return 0;
}
