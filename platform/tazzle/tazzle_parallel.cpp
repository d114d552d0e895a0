// The engine's parallel calculation over matrices, in bands of whole rows on a pool of
// worker threads that live as long as the process, and its half-precision conversions.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/tazzle/tazzleapi.h"

namespace {

// Below this many cells a band is not worth a thread.
constexpr long kCellsPerWorker = 16384;

// How long a worker that finished looks for more work before it sleeps.
constexpr std::chrono::microseconds kLinger{200};

// The bands a calculation is cut into. Costly cells are cut finer than the workers are
// many, so that a worker that starts late takes fewer of them.
long bandCount(long rows, long cellsPerRow, bool costly)
{
    const long cores = std::max(1L, static_cast<long>(std::thread::hardware_concurrency()));
    const long bands =
        costly ? 4 * cores : std::min(cores, std::max(1L, rows * cellsPerRow / kCellsPerWorker));
    return std::clamp(bands, 1L, std::max(rows, 1L));
}

// Workers started at the first calculation that needs them, one fewer than the cores
// (the caller takes bands too). One calculation runs on them at a time; another that
// comes meanwhile, or one started from inside a band, runs its bands on its own thread.
class Pool {
public:
    static Pool &instance()
    {
        static Pool pool;
        return pool;
    }

    // Runs task(0) .. task(count - 1), each once; returns when all are done.
    void run(long count, const std::function<void(long)> &task)
    {
        std::unique_lock<std::mutex> batch(batch_, std::defer_lock);
        if (inside_band() || !batch.try_lock()) {
            for (long i = 0; i < count; ++i) task(i);
            return;
        }
        start();
        {
            std::lock_guard<std::mutex> g(lock_);
            task_ = &task;
            count_ = count;
            next_ = finished_ = 0;
            published_.store(++generation_, std::memory_order_release);
        }
        wake_.notify_all();
        work();
        std::unique_lock<std::mutex> g(lock_);
        done_.wait(g, [&] { return finished_ == count_; });
        task_ = nullptr;
    }

    ~Pool()
    {
        {
            std::lock_guard<std::mutex> g(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread &t : threads_) t.join();
    }

private:
    // Whether the calling thread is running a band (the caller of a calculation runs
    // some too).
    static bool &inside_band()
    {
        thread_local bool inside = false;
        return inside;
    }

    void start()
    {
        if (!threads_.empty()) return;
        const long cores = std::max(1L, static_cast<long>(std::thread::hardware_concurrency()));
        for (long i = 1; i < cores; ++i) threads_.emplace_back([this] { serve(); });
    }

    // Takes bands of the current calculation until none is left.
    void work()
    {
        std::unique_lock<std::mutex> g(lock_);
        while (task_ && next_ < count_) {
            const long index = next_++;
            const std::function<void(long)> *task = task_;
            g.unlock();
            inside_band() = true;
            (*task)(index);
            inside_band() = false;
            g.lock();
            if (++finished_ == count_) done_.notify_all();
        }
    }

    void serve()
    {
        uint64_t seen = 0;
        for (;;) {
            // Calculations often come in runs: a worker looks for the next one a moment
            // before it sleeps.
            const auto until = std::chrono::steady_clock::now() + kLinger;
            while (published_.load(std::memory_order_acquire) == seen &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            {
                std::unique_lock<std::mutex> g(lock_);
                wake_.wait(g, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
            }
            work();
        }
    }

    std::mutex batch_, lock_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    const std::function<void(long)> *task_ = nullptr;
    long count_ = 0, next_ = 0, finished_ = 0;
    uint64_t generation_ = 0;
    std::atomic<uint64_t> published_{0};
    bool stop_ = false;
};

}  // namespace

extern "C" {

void tzl_parallel_ndim_simplecalc1(tzl_parallel_ndim_fn fn, void *data, long dimcount, long *dim,
                                   long planecount, t_tzl_matrix_info *info, char *bp, long flags)
{
    if (!fn || !dim || dimcount < 1 || dimcount > TZL_MATRIX_MAX_DIMCOUNT) return;
    const long rows = dimcount > 1 ? dim[1] : 1;
    const long bands = bandCount(rows, dim[0], flags & TZL_PARALLEL_COSTLY_CELLS);
    const long rowStride = info && dimcount > 1 ? info->dimstride[1] : 0;
    auto run = [&](long index, long first, long count) {
        std::vector<long> sizes(dim, dim + dimcount);
        if (dimcount > 1) sizes[1] = count;
        t_tzl_parallel_ndim_worker worker{};
        worker.index = index;
        worker.offset[1] = first;
        fn(data, dimcount, sizes.data(), planecount, info, bp ? bp + first * rowStride : nullptr, &worker);
    };
    if (bands < 2 || dimcount < 2) {
        run(0, 0, rows);
        return;
    }
    const long band = (rows + bands - 1) / bands;
    Pool::instance().run((rows + band - 1) / band,
                         [&](long i) { run(i, i * band, std::min(band, rows - i * band)); });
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
