// The share of one core the process takes while the main thread's loop runs for a
// while, and the main thread's own: what the on-screen benchmarks of many boxes measure
// beside their anchors.
#pragma once

#include <sys/resource.h>

#include <chrono>

#include <juce_events/juce_events.h>

namespace ruvbench {

// User and system time of the process so far, in seconds.
inline double cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// User and system time of the calling thread so far, in seconds.
inline double thread_cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The share of one core the main thread alone took in the last run_loop_measured:
// what painting and the main thread's own work cost, without threads sending values.
inline double &main_thread_share()
{
    static double share = 0;
    return share;
}

// Runs the main thread's loop for `seconds`; the share of one core it took.
inline double run_loop_measured(double seconds)
{
    const double cpu = cpu_seconds(), own = thread_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    auto *mm = juce::MessageManager::getInstance();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds)
        mm->runDispatchLoopUntil(5);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    main_thread_share() = (thread_cpu_seconds() - own) / wall;
    return (cpu_seconds() - cpu) / wall;
}

}  // namespace ruvbench
