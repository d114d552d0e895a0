// A fixed heap policy for benchmarks that set the program's paints against the
// toolkit's own in one process.
#pragma once

#include <malloc.h>

namespace ruvbench {

// The allocator raises its trim and map thresholds to the largest mapped block freed so
// far, so whether a buffer of a few megabytes freed at the top of the heap stays mapped
// depends on what happened to be allocated earlier in the process. A stroke whose edge
// table grows to megabytes then either reuses those pages or gives them back and faults
// them in again on every growth, ten times slower for the same work, depending only on
// which benchmarks ran before. Both thresholds are fixed once, before the first
// benchmark, at the values the allocator reaches by itself after freeing one large
// block, so that every measured paint, ours and the toolkit's, runs under one policy.
inline void fix_heap_thresholds()
{
    static const bool done = [] {
        constexpr int kMapThreshold = 32 << 20;
        mallopt(M_MMAP_THRESHOLD, kMapThreshold);
        mallopt(M_TRIM_THRESHOLD, 2 * kMapThreshold);
        return true;
    }();
    (void)done;
}

}  // namespace ruvbench
