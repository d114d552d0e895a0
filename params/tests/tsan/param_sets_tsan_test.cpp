// The hub's published parameter sets under the thread sanitizer: a host thread keeps
// scheduling and ticking parameters through the current set while the main thread
// gathers new sets and swaps them in. A reader must never see a set the swap freed,
// nor race with the build of the next one.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "params/param_sets.h"

namespace {

struct Param {
    int64_t listpos = -1;  // read by the host thread, written at each swap
    double value = 0;      // only the host thread writes it
    int ticks = 0;
};

using Set = params::ParamSet<Param>;

int64_t pos_of(Param *p)
{
    return std::atomic_ref<int64_t>(p->listpos).load(std::memory_order_acquire);
}

// The main thread's gather and swap: a whole new set, published, the old one freed
// once no reader holds it.
void gather_and_swap(params::Published<Set> &sets, std::vector<Param> &params, int round)
{
    auto *s = new Set();
    const size_t n = params.size() - static_cast<size_t>(round % 3);
    for (size_t i = 0; i < n; ++i) s->list.push_back(&params[i]);
    s->indexed = s->list;
    s->indexed_count = static_cast<int64_t>(n);
    s->make_touched(n);
    for (size_t i = 0; i < n; ++i) std::atomic_ref<int64_t>(params[i].listpos).store(int64_t(i));
    sets.publish(s);
    sets.reclaim();
}

TEST(ParamSetsTsan, HostTickAgainstMainThreadGatherAndSwap)
{
    std::vector<Param> params(64);
    params::Published<Set> sets;
    gather_and_swap(sets, params, 0);
    std::atomic<bool> stop{false};
    std::atomic<long> ticked{0};

    // The host: automation into the current set, then a tick that drains it.
    std::thread host([&] {
        long round = 0;
        while (!stop.load(std::memory_order_acquire)) {
            params::Published<Set>::Reader set(sets);
            if (!set) continue;
            for (int64_t i = 0; i < set->indexed_count; i += 3) {
                Param *p = set->at(i);
                if (!p) continue;
                const int64_t slot = pos_of(p);
                if (slot >= 0) set->collector()->schedule(static_cast<size_t>(slot), p, (round & 1) != 0);
            }
            set->switch_collector()->drain([&](Param *p, bool) {
                ++p->ticks;
                ticked.fetch_add(1, std::memory_order_relaxed);
            });
            ++round;
        }
    });

    for (int round = 1; round < 2000; ++round) gather_and_swap(sets, params, round);
    // Wait until the host has ticked through the sets at least once more.
    const long seen = ticked.load();
    while (ticked.load() == seen) std::this_thread::yield();
    stop.store(true, std::memory_order_release);
    host.join();
    sets.reclaim();
    EXPECT_EQ(sets.retired(), 0u);
    EXPECT_GT(ticked.load(), 0);
}

TEST(ParamSetsTsan, ScheduledOnceUntilTicked)
{
    Param a, b;
    params::TouchedArray<Param> t(4);
    EXPECT_TRUE(t.schedule(1, &a, true));
    EXPECT_FALSE(t.schedule(1, &a, true));
    EXPECT_FALSE(t.schedule(1, &b, false));
    EXPECT_FALSE(t.schedule(9, &b, false));
    EXPECT_TRUE(t.schedule(2, &b, false));
    EXPECT_EQ(t.count(), 2);
    std::vector<std::pair<Param *, bool>> got;
    t.drain([&](Param *p, bool notify) { got.emplace_back(p, notify); });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, &a);
    EXPECT_TRUE(got[0].second);
    EXPECT_FALSE(got[1].second);
    EXPECT_EQ(t.count(), 0);
}

}  // namespace
