// Small pointer blocks: every size keeps its own bytes while many blocks live side by
// side, and blocks made on one thread may be freed on another, also after the thread
// that made or freed them has ended.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "ruv/sysmem.h"

namespace {

unsigned char pattern(size_t block, size_t byte)
{
    return static_cast<unsigned char>(block * 31 + byte * 7 + 1);
}

void fill(void *p, long size, size_t block)
{
    auto *b = static_cast<unsigned char *>(p);
    for (long i = 0; i < size; ++i) b[i] = pattern(block, static_cast<size_t>(i));
}

bool intact(void *p, long size, size_t block)
{
    auto *b = static_cast<unsigned char *>(p);
    for (long i = 0; i < size; ++i)
        if (b[i] != pattern(block, static_cast<size_t>(i))) return false;
    return true;
}

// Blocks of sizes 1 to 300 (the small ones and the first larger ones), all alive at once.
std::vector<void *> make_blocks(size_t first_id)
{
    std::vector<void *> blocks;
    for (long size = 1; size <= 300; ++size) {
        void *p = sysmem_newptr(size);
        if (p) fill(p, size, first_id + blocks.size());
        blocks.push_back(p);
    }
    return blocks;
}

void check_and_free(std::vector<void *> &blocks, size_t first_id)
{
    for (size_t i = 0; i < blocks.size(); ++i) {
        const long size = static_cast<long>(i) + 1;
        ASSERT_NE(blocks[i], nullptr) << "size " << size;
        EXPECT_EQ(sysmem_ptrsize(blocks[i]), size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 16, 0u) << "size " << size;
        EXPECT_TRUE(intact(blocks[i], size, first_id + i)) << "size " << size;
        sysmem_freeptr(blocks[i]);
    }
    blocks.clear();
}

}  // namespace

TEST(SysmemSmallBlocks, EverySizeKeepsItsBytesThroughReuse)
{
    // Three rounds, so that the later ones are served from blocks freed before.
    for (size_t round = 0; round < 3; ++round) {
        std::vector<std::vector<void *>> sets;
        for (size_t s = 0; s < 20; ++s) sets.push_back(make_blocks(s * 1000));
        for (size_t s = 0; s < sets.size(); ++s) check_and_free(sets[s], s * 1000);
    }
    // Cleared blocks come back zeroed even when they are reused ones.
    for (long size : {1L, 15L, 16L, 17L, 100L, 255L, 256L, 257L}) {
        void *dirty = sysmem_newptr(size);
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xAB, static_cast<size_t>(size));
        sysmem_freeptr(dirty);
        auto *clear = static_cast<unsigned char *>(sysmem_newptrclear(size));
        ASSERT_NE(clear, nullptr);
        for (long i = 0; i < size; ++i) ASSERT_EQ(clear[i], 0) << "size " << size << " byte " << i;
        sysmem_freeptr(clear);
    }
}

TEST(SysmemSmallBlocks, FreedOnOtherThreadsAndAfterThreadsEnd)
{
    constexpr int kThreads = 6;
    // Made on threads that then end; freed here.
    std::vector<std::vector<void *>> made(kThreads);
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&made, t] {
                // Enough blocks that each thread also hands whole lists on.
                for (int r = 0; r < 8; ++r) {
                    std::vector<void *> b = make_blocks(static_cast<size_t>(t) * 100000 + r * 1000);
                    if (r < 7) {
                        check_and_free(b, static_cast<size_t>(t) * 100000 + r * 1000);
                    } else {
                        made[static_cast<size_t>(t)] = std::move(b);
                    }
                }
            });
        for (std::thread &th : threads) th.join();
    }
    for (int t = 0; t < kThreads; ++t) check_and_free(made[static_cast<size_t>(t)], t * 100000 + 7 * 1000);

    // Made here; freed on threads that then end.
    std::vector<std::vector<void *>> mine;
    for (int t = 0; t < kThreads; ++t) mine.push_back(make_blocks(900000 + static_cast<size_t>(t) * 1000));
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&mine, t] { check_and_free(mine[static_cast<size_t>(t)], 900000 + t * 1000); });
        for (std::thread &th : threads) th.join();
    }

    // Whatever the ended threads left behind serves new blocks that do not overlap.
    std::vector<std::vector<void *>> again;
    for (size_t s = 0; s < 10; ++s) again.push_back(make_blocks(500000 + s * 1000));
    for (size_t s = 0; s < again.size(); ++s) check_and_free(again[s], 500000 + s * 1000);
}
