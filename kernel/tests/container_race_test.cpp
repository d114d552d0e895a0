// Tables and lists written from several threads at once: stores racing to make a
// table's slot list, and threads holding a list's lock in turn. Built into the kernel
// tests, and into the kernel's own program under the thread sanitizer
// (kernel_tsan_tests), which also sees whether each lock orders what it guards.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "ruv/hashtab.h"
#include "ruv/linklist.h"
#include "ruv/object.h"

namespace {

symbol *slot_key(intptr_t k)
{
    return reinterpret_cast<symbol *>(k);
}

// Threads storing into one empty slot at the same moment race to make its list: every
// distinct key must stay, and stores of one key must leave one entry with the value
// of one of them, however the race went.
TEST(HashtabRace, FirstStoresIntoOneSlotFromManyThreads)
{
    constexpr int kThreads = 8;
    constexpr long kSlots = 7;
    struct Case {
        const char *name;
        bool same_key;
    };
    for (const Case &c : {Case{"distinct keys", false}, Case{"one key", true}}) {
        for (int round = 0; round < 50; ++round) {
            hashtab *x = hashtab_new(kSlots);
            ASSERT_EQ(x->slotcount, kSlots);
            std::atomic<int> waiting{kThreads};
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([x, t, &waiting, &c] {
                    waiting.fetch_sub(1);
                    while (waiting.load() > 0) {
                    }
                    hashtab_storelong(x, slot_key(c.same_key ? 3 : 3 + t * kSlots), t + 1);
                });
            for (auto &t : threads) t.join();
            const int expected = c.same_key ? 1 : kThreads;
            EXPECT_EQ(hashtab_getsize(x), expected) << c.name << ", round " << round;
            EXPECT_EQ(linklist_getsize(x->slots[3]), expected) << c.name << ", round " << round;
            for (int t = 0; t < expected; ++t) {
                atom_long v = 0;
                EXPECT_EQ(hashtab_lookuplong(x, slot_key(c.same_key ? 3 : 3 + t * kSlots), &v), RUV_ERR_NONE);
                if (c.same_key)
                    EXPECT_TRUE(v >= 1 && v <= kThreads) << v;
                else
                    EXPECT_EQ(v, t + 1);
            }
            object_free(x);
        }
    }
}

// Threads changing one writable list at once, each appending its values and taking
// every other one out again, so that they often find its lock held: the list must
// end with exactly the values kept, in each thread's order.
TEST(ListLockRace, ChangesFromManyThreadsAllStay)
{
    constexpr int kThreads = 6;
    constexpr intptr_t kPerThread = 2000;
    linklist *x = linklist_new();
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->lock, nullptr);
    linklist_flags(x, ELEMENT_PLAIN);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([x, t] {
            for (intptr_t i = 1; i <= kPerThread; ++i) {
                void *value = reinterpret_cast<void *>(t * kPerThread + i);
                linklist_append(x, value);
                if (i % 2 == 0) linklist_chuckobject(x, value);
            }
        });
    for (auto &th : threads) th.join();
    ASSERT_EQ(linklist_getsize(x), kThreads * kPerThread / 2);
    std::vector<intptr_t> last(kThreads, 0);
    for (long i = 0; i < linklist_getsize(x); ++i) {
        const auto v = reinterpret_cast<intptr_t>(linklist_getindex(x, i)) - 1;
        const auto t = static_cast<size_t>(v / kPerThread);
        ASSERT_LT(t, last.size());
        EXPECT_EQ(v % 2, 0) << "a value taken out is still listed";
        EXPECT_GT(v + 1, last[t]) << "a thread's values out of order";
        last[t] = v + 1;
    }
    object_free(x);
}

}  // namespace
