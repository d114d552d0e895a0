// Queue speed: schedule_queue values pushed by a second thread and drained by the
// global scheduler's poll (pushes per second), the bare lock-free queue between two
// threads (elements per second), and deferred calls through a pass of the
// low-priority queue (calls per second).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "ruv/defer.h"
#include "ruv/lockfreequeue.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"

namespace {

template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

std::atomic<int64_t> g_received{0};

void receive(void *, void *value)
{
    g_received.fetch_add(1, std::memory_order_relaxed);
    benchmark::DoNotOptimize(value);
}

void poll_now()
{
    double t = clock_returntime() + 1.0;
    sched_takepoll(1, &t);
}

// One producer thread pushes `state.range(0)` values (retrying while the queue is
// full), this thread polls until every value has arrived.
void BM_ScheduleQueuePushAndDrain(benchmark::State &state)
{
    const int64_t values = state.range(0);
    schedulequeue *q = schedule_queue_new(nullptr, as_method(receive));
    int64_t refused = 0;
    for (auto _ : state) {
        g_received = 0;
        std::atomic<int64_t> retries{0};
        std::thread producer([&] {
            int64_t r = 0;
            for (int64_t i = 1; i <= values; ++i)
                while (schedule_queue(q, reinterpret_cast<void *>(i)) != 0) ++r;
            retries = r;
        });
        while (g_received.load(std::memory_order_relaxed) < values) poll_now();
        producer.join();
        refused += retries.load();
    }
    schedule_queue_free(q);
    state.SetItemsProcessed(state.iterations() * values);
    state.counters["refused_per_push"] =
        benchmark::Counter((double)refused / (double)(state.iterations() * values));
}
BENCHMARK(BM_ScheduleQueuePushAndDrain)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LockFreeQueueTwoThreads(benchmark::State &state)
{
    const int64_t values = state.range(0);
    lockfreequeue *q = lockfreequeue_new(32, 8);
    for (auto _ : state) {
        std::thread producer([&] {
            for (int64_t i = 0; i < values; ++i)
                while (lockfreequeue_push(q, &i) != LOCKFREEQUEUE_OK) {
                }
        });
        int64_t got = 0, v = 0;
        while (got < values)
            if (lockfreequeue_pop(q, &v) == LOCKFREEQUEUE_OK) ++got;
        producer.join();
    }
    lockfreequeue_free(q);
    state.SetItemsProcessed(state.iterations() * values);
}
BENCHMARK(BM_LockFreeQueueTwoThreads)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

int64_t g_calls = 0;
void count_call(void *, symbol *, long, atom *)
{
    ++g_calls;
}

// defer_low of 100 calls, then the passes that run them.
void BM_DeferLowThroughTheQueue(benchmark::State &state)
{
    symbol *sel = gensym("bench");
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) defer_low(nullptr, as_method(count_call), sel, 0, nullptr);
        while (sched_queuecount() > 0) sched_dequeue();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_DeferLowThroughTheQueue);

void noop(void *) {}

// Setting an element that is already queued: the coalescing path.
void BM_QelemSetCoalesced(benchmark::State &state)
{
    qelem *q = qelem_new(nullptr, as_method(noop));
    qelem_set(q);
    for (auto _ : state) qelem_set(q);
    qelem_free(q);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QelemSetCoalesced);

}  // namespace
