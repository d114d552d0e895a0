// The allocations a benchmark's timed loop made, per iteration, as a counter of its own
// name ("allocs/frame", "allocs/ray"). Needs alloc_count.h in the same program.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace ruvbench {

inline void per_unit_allocations(benchmark::State &state, uint64_t before, const char *counter)
{
    const uint64_t n = g_allocations.load() - before;
    state.counters[counter] = state.iterations() ? (double)n / (double)state.iterations() : 0;
}

}  // namespace ruvbench
