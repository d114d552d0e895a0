// Per-thread scratch tables: made cleared on a thread's first use, the same table on
// each later call of that thread, one of its own for every thread and every tag.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "kernel/sched/thread_scratch.h"

namespace {

struct Slot {
    const void *key;
    uint64_t value;
};
struct OneTag;
struct OtherTag;
constexpr std::size_t kSlots = 512;

// Whether all the slots of a table are clear.
bool all_clear(const Slot *t)
{
    for (std::size_t i = 0; i < kSlots; ++i)
        if (t[i].key || t[i].value) return false;
    return true;
}

TEST(ThreadScratch, EachThreadAndTagHasItsOwnClearedTable)
{
    Slot *mine = ruv_thread::scratch<OneTag, Slot, kSlots>();
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(all_clear(mine));
    mine[0] = {mine, 7};
    mine[kSlots - 1] = {mine, 9};
    EXPECT_EQ((ruv_thread::scratch<OneTag, Slot, kSlots>()), mine);

    Slot *other_tag = ruv_thread::scratch<OtherTag, Slot, kSlots>();
    EXPECT_NE(other_tag, mine);
    EXPECT_TRUE(all_clear(other_tag));

    Slot *theirs = nullptr;
    bool theirs_clear = false, theirs_kept = false;
    std::thread([&] {
        theirs = ruv_thread::scratch<OneTag, Slot, kSlots>();
        theirs_clear = all_clear(theirs);
        theirs[0] = {theirs, 1};
        theirs_kept = (ruv_thread::scratch<OneTag, Slot, kSlots>()) == theirs;
    }).join();
    EXPECT_NE(theirs, mine);
    EXPECT_TRUE(theirs_clear);
    EXPECT_TRUE(theirs_kept);
    // What the other thread wrote stayed in its own table.
    EXPECT_EQ(mine[0].value, 7u);
    EXPECT_EQ(mine[kSlots - 1].value, 9u);
}

}  // namespace
