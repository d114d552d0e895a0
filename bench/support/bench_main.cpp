// The main of every benchmark program: starts the kernel once, then runs the
// benchmarks the command line selects (Google Benchmark's own options apply).
#include <benchmark/benchmark.h>

#include <cstring>

#include "ruv/startup.h"

// A benchmark that needs a second process defines this: the program started with
// "--ruv-bench-peer=..." as its first argument runs it instead of the benchmarks.
extern "C" int ruv_bench_peer_main(int argc, char **argv) __attribute__((weak));

int main(int argc, char **argv)
{
    ruv_early_startup();
    if (ruv_bench_peer_main && argc > 1 && !std::strncmp(argv[1], "--ruv-bench-peer=", 17)) {
        const int status = ruv_bench_peer_main(argc, argv);
        ruv_shutdown();
        return status;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ruv_shutdown();
    return 0;
}
