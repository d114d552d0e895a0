// Per-thread scratch tables: made cleared on a thread's first use, the same table on
// each later call of that thread, one of its own for every thread and every tag; and
// the library's own thread-local block, which every new thread clears, kept small.
#include <gtest/gtest.h>
#include <link.h>

#include <cstdint>
#include <cstring>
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

// The size of the thread-local block of the loaded library whose file name ends with
// `name`, or -1 when no such library is loaded.
long thread_block_bytes(const char *name)
{
    struct Search {
        const char *name;
        long bytes;
    } search{name, -1};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            const size_t n = std::strlen(info->dlpi_name), k = std::strlen(s->name);
            if (n < k || std::strcmp(info->dlpi_name + n - k, s->name) != 0) return 0;
            s->bytes = 0;
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_TLS) s->bytes = static_cast<long>(info->dlpi_phdr[i].p_memsz);
            return 1;
        },
        &search);
    return search.bytes;
}

// Each thread the program starts gets the whole block cleared by the thread that
// starts it: a large table belongs in a scratch table, made by the threads that use it.
TEST(ThreadScratch, TheLibrarysThreadLocalBlockStaysWithinTwoPages)
{
    const long bytes = thread_block_bytes("/libruv.so");
    ASSERT_GE(bytes, 0) << "libruv.so is not loaded";
    EXPECT_LE(bytes, 8192);
}

}  // namespace
