// Parallel task speed: the cost of one execution of an empty worker with 1 and 8
// workers (median over repetitions) beside a fresh fan-out and join of 8 threads,
// and the speed-up of an evenly shared job of about half a second on one core over
// 2, 4 and 8 workers (reported as the counter "speedup", the goal being at least
// 0.75 x the workers up to the free cores).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "ruv/sysparallel.h"

namespace {

void empty(t_sysparallel_worker *w)
{
    benchmark::DoNotOptimize(w);
}

void BM_ExecuteEmpty(benchmark::State &state)
{
    t_sysparallel_task *t = sysparallel_task_new(nullptr, reinterpret_cast<method>(empty), state.range(0));
    // The pool threads are made by the first execution.
    sysparallel_task_execute(t);
    for (auto _ : state) sysparallel_task_execute(t);
    object_free(t);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExecuteEmpty)->Arg(1)->Arg(8)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime();

void BM_FreshThreadFanOut8(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<std::thread> threads;
        threads.reserve(7);
        for (int i = 0; i < 7; ++i) threads.emplace_back([] { benchmark::ClobberMemory(); });
        benchmark::ClobberMemory();
        for (std::thread &t : threads) t.join();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreshThreadFanOut8)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime();

// About half a second of arithmetic on one core, cut into equal shares.
constexpr long kSteps = 60000000;

struct Job {
    long shares;
    std::vector<double> results;
};

void share(t_sysparallel_worker *w)
{
    auto *job = static_cast<Job *>(w->data);
    const long per = kSteps / job->shares;
    double x = 0.5 + static_cast<double>(w->id);
    for (long i = 0; i < per; ++i) x = std::fma(x, 1.0000001, 1e-9) - 1e-9 * x;
    job->results[static_cast<size_t>(w->id)] = x;
}

double run_job(long workers)
{
    Job job{workers, std::vector<double>(static_cast<size_t>(workers))};
    t_sysparallel_task *t = sysparallel_task_new(&job, reinterpret_cast<method>(share), workers);
    const auto start = std::chrono::steady_clock::now();
    sysparallel_task_execute(t);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(job.results.data());
    object_free(t);
    return seconds;
}

void BM_SharedJob(benchmark::State &state)
{
    const long workers = state.range(0);
    const double one = run_job(1);
    double many = 0;
    for (auto _ : state) many = run_job(workers);
    state.counters["speedup"] = one / many;
    state.counters["goal"] = 0.75 * static_cast<double>(std::min<long>(
                                        workers, static_cast<long>(std::thread::hardware_concurrency())));
}
BENCHMARK(BM_SharedJob)->Arg(2)->Arg(4)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
