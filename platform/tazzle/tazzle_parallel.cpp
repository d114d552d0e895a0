// The engine's parallel calculation over matrices, in bands of whole rows on worker
// threads, and its half-precision conversions.
#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/tazzle/tazzleapi.h"

namespace {

// Below this many cells a band is not worth a thread.
constexpr long kCellsPerWorker = 16384;

long workerCount(long rows, long cellsPerRow, bool costly)
{
    const long cores = std::max(1L, static_cast<long>(std::thread::hardware_concurrency()));
    const long byWork = costly ? cores : std::max(1L, rows * cellsPerRow / kCellsPerWorker);
    return std::clamp(std::min(cores, byWork), 1L, std::max(rows, 1L));
}

}  // namespace

extern "C" {

void tzl_parallel_ndim_simplecalc1(tzl_parallel_ndim_fn fn, void *data, long dimcount, long *dim,
                                   long planecount, t_tzl_matrix_info *info, char *bp, long flags)
{
    if (!fn || !dim || dimcount < 1 || dimcount > TZL_MATRIX_MAX_DIMCOUNT) return;
    const long rows = dimcount > 1 ? dim[1] : 1;
    const long workers = workerCount(rows, dim[0], flags & TZL_PARALLEL_COSTLY_CELLS);
    const long rowStride = info && dimcount > 1 ? info->dimstride[1] : 0;
    auto run = [&](long index, long first, long count) {
        std::vector<long> sizes(dim, dim + dimcount);
        if (dimcount > 1) sizes[1] = count;
        t_tzl_parallel_ndim_worker worker{};
        worker.index = index;
        worker.offset[1] = first;
        fn(data, dimcount, sizes.data(), planecount, info, bp ? bp + first * rowStride : nullptr, &worker);
    };
    if (workers < 2 || dimcount < 2) {
        run(0, 0, rows);
        return;
    }
    std::vector<std::thread> threads;
    const long band = (rows + workers - 1) / workers;
    for (long i = 0, first = 0; first < rows; ++i, first += band)
        threads.emplace_back(run, i, first, std::min(band, rows - first));
    for (auto &t : threads) t.join();
}

void tzl_half_init(void) {}

uint16_t tzl_float_to_half(float f)
{
    const _Float16 h = static_cast<_Float16>(f);
    uint16_t bits;
    std::memcpy(&bits, &h, sizeof bits);
    return bits;
}

float tzl_half_to_float(uint16_t bits)
{
    _Float16 h;
    std::memcpy(&h, &bits, sizeof h);
    return static_cast<float>(h);
}

}  // extern "C"
