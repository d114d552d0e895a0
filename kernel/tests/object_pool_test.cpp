// Tests of the small-object pool: blocks of every size class are aligned, distinct
// and reused; emptied slabs give their memory back; threads allocating and freeing
// at once (also each other's blocks) never share a block; making the stretch's start
// resident changes no block; objects take their memory from it exactly in the builds
// where it serves them, and unless their class keeps them apart, which a class with
// live objects cannot start to do.
#include "kernel/objects/object_pool.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"

#if RUV_ADDRESS_CHECKED
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr size_t kSlab = size_t{64} << 10;
constexpr size_t kWarm = 8 * kSlab;  // emptied slabs the pool keeps resident

TEST(ObjectPool, BlocksOfEverySizeAreAlignedDistinctAndReused)
{
    struct Case {
        size_t asked;
        bool served;
    };
    const Case cases[] = {{0, false},  {1, true},   {16, true},  {17, true},   {56, true},
                          {120, true}, {304, true}, {512, true}, {513, false}, {4096, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        std::vector<unsigned char *> blocks;
        for (int i = 0; i < 300; i++) {
            auto *p = static_cast<unsigned char *>(object_pool_allocate(c.asked));
            if (!c.served) {
                EXPECT_EQ(p, nullptr);
                break;
            }
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            EXPECT_TRUE(object_pool_owns(p));
            std::memset(p, i & 0xff, c.asked);
            blocks.push_back(p);
        }
        // Neighbours overlap nowhere: each still holds what was written into it.
        for (size_t i = 0; i < blocks.size(); i++)
            for (size_t b = 0; b < c.asked; b++) ASSERT_EQ(blocks[i][b], i & 0xff) << "block " << i;
        if (blocks.empty()) continue;
        unsigned char *first = blocks.front();
        object_pool_release(first);
#if RUV_ADDRESS_CHECKED
        EXPECT_TRUE(__asan_address_is_poisoned(first)) << "a free slot is out of bounds for the checker";
#endif
        EXPECT_EQ(object_pool_allocate(c.asked), first) << "a freed block serves the next ask of its size";
        for (unsigned char *p : blocks) object_pool_release(p);
    }
    int on_stack = 0;
    EXPECT_FALSE(object_pool_owns(&on_stack));
    EXPECT_FALSE(object_pool_owns(nullptr));
}

// Blocks asked of a lane come from slabs of that lane only, so that records of one
// kind made among others of their size still lie side by side; a freed block serves
// the next ask of its lane, not of another; there is no lane outside their range.
TEST(ObjectPool, ALaneKeepsItsBlocksInSlabsOfItsOwn)
{
    std::vector<std::vector<void *>> blocks(OBJECT_POOL_LANES);
    for (int i = 0; i < 300; i++)
        for (long lane = 0; lane < OBJECT_POOL_LANES; lane++) {
            void *p = object_pool_allocate_lane(64, lane);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            blocks[lane].push_back(p);
        }
    auto slab = [](void *p) { return reinterpret_cast<uintptr_t>(p) & ~(uintptr_t{kSlab} - 1); };
    for (long lane = 0; lane < OBJECT_POOL_LANES; lane++)
        for (long other = lane + 1; other < OBJECT_POOL_LANES; other++)
            for (void *p : blocks[lane])
                for (void *q : blocks[other]) ASSERT_NE(slab(p), slab(q)) << "lanes " << lane << " and " << other;
    void *freed = blocks[2].back();
    blocks[2].pop_back();
    object_pool_release(freed);
    void *other = object_pool_allocate_lane(64, 1);
    EXPECT_NE(other, freed);
    blocks[1].push_back(other);
    EXPECT_EQ(object_pool_allocate_lane(64, 2), freed);
    blocks[2].push_back(freed);
    EXPECT_EQ(object_pool_allocate_lane(64, -1), nullptr);
    EXPECT_EQ(object_pool_allocate_lane(64, OBJECT_POOL_LANES), nullptr);
    for (auto &lane : blocks)
        for (void *p : lane) object_pool_release(p);
}

TEST(ObjectPool, EmptiedSlabsGiveTheirMemoryBack)
{
    const size_t before = object_pool_bytes();
    std::vector<void *> blocks;
    constexpr size_t kBlocks = 100000;
    for (size_t i = 0; i < kBlocks; i++) blocks.push_back(object_pool_allocate(96));
    for (void *p : blocks) ASSERT_NE(p, nullptr);
    const size_t full = object_pool_bytes();
    EXPECT_GE(full + kWarm, before + kBlocks * 96);
    EXPECT_LE(full, before + kBlocks * 96 * 102 / 100) << "slabs are filled before new ones are made";
    // Every other block first: no slab empties until its last block goes.
    for (size_t i = 0; i < blocks.size(); i += 2) object_pool_release(blocks[i]);
    EXPECT_EQ(object_pool_bytes(), full);
    for (size_t i = 1; i < blocks.size(); i += 2) object_pool_release(blocks[i]);
    EXPECT_LE(object_pool_bytes(), before + kWarm) << "only a few emptied slabs stay resident";
}

TEST(ObjectPool, ThreadsNeverShareABlock)
{
    const size_t before = object_pool_bytes();
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    struct Block {
        uint64_t *p;
        size_t words;
        uint64_t tag;
    };
    // Each thread hands half of what it makes to its neighbour, which frees it.
    std::vector<std::vector<Block>> handed(kThreads);
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([t, &handed, &wrong] {
            std::mt19937 rng(static_cast<unsigned>(t) * 7919u + 1u);
            std::vector<Block> mine;
            for (int r = 0; r < kRounds; r++) {
                const size_t words = 1 + rng() % (OBJECT_POOL_MAX / 8);
                auto *p = static_cast<uint64_t *>(object_pool_allocate(words * 8));
                if (!p) {
                    wrong[t]++;
                    continue;
                }
                const uint64_t tag = (static_cast<uint64_t>(t) << 32) | static_cast<uint64_t>(r);
                for (size_t w = 0; w < words; w++) p[w] = tag;
                mine.push_back({p, words, tag});
                if (mine.size() > 64 || rng() % 3 == 0) {
                    const size_t i = rng() % mine.size();
                    Block b = mine[i];
                    mine[i] = mine.back();
                    mine.pop_back();
                    for (size_t w = 0; w < b.words; w++)
                        if (b.p[w] != b.tag) wrong[t]++;
                    object_pool_release(b.p);
                }
            }
            for (size_t i = 0; i < mine.size(); i++) {
                for (size_t w = 0; w < mine[i].words; w++)
                    if (mine[i].p[w] != mine[i].tag) wrong[t]++;
                if (i % 2)
                    object_pool_release(mine[i].p);
                else
                    handed[t].push_back(mine[i]);
            }
        });
    }
    for (auto &th : threads) th.join();
    threads.clear();
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([t, &handed, &wrong] {
            for (const Block &b : handed[(t + 1) % kThreads]) {
                for (size_t w = 0; w < b.words; w++)
                    if (b.p[w] != b.tag) wrong[t]++;
                object_pool_release(b.p);
            }
        });
    }
    for (auto &th : threads) th.join();
    for (int t = 0; t < kThreads; t++) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    // What is left is at most the emptied slabs kept warm.
    EXPECT_LE(object_pool_bytes(), before + kWarm);
}

// Making the stretch's start resident from another thread while blocks there are
// written and read leaves every block holding what was written into it.
TEST(ObjectPool, WarmingItsStartLeavesWhatTheBlocksHold)
{
    struct Block {
        uint64_t *p;
        size_t words;
        uint64_t tag;
    };
    std::vector<Block> blocks;
    auto make = [&blocks](int round) {
        const size_t words = 1 + static_cast<size_t>(round) % (OBJECT_POOL_MAX / 8);
        auto *p = static_cast<uint64_t *>(object_pool_allocate(words * 8));
        ASSERT_NE(p, nullptr);
        const uint64_t tag = 0x5eed000000000000ULL | static_cast<uint64_t>(round);
        for (size_t w = 0; w < words; w++) p[w] = tag;
        blocks.push_back({p, words, tag});
    };
    for (int r = 0; r < 2000; r++) make(r);
    std::thread warming([] { object_pool_warm(size_t{8} << 20); });
    for (int r = 2000; r < 6000; r++) make(r);
    warming.join();
    object_pool_warm(size_t{8} << 20);
    long wrong = 0;
    for (const Block &b : blocks) {
        for (size_t w = 0; w < b.words; w++)
            if (b.p[w] != b.tag) wrong++;
        object_pool_release(b.p);
    }
    EXPECT_EQ(wrong, 0);
}

// Whether each of the `pages` pages from p on is resident.
std::vector<bool> resident(const void *p, size_t pages)
{
    std::vector<unsigned char> bits(pages);
    if (mincore(const_cast<void *>(p), pages * 4096, bits.data()) != 0) return {};
    std::vector<bool> out;
    for (unsigned char b : bits) out.push_back((b & 1) != 0);
    return out;
}

// A slab whose blocks all lie on its first page costs that page alone; once its blocks
// pass it, the pages just ahead of the last block are resident before anything is
// written there, and the slab's far pages are not.
TEST(ObjectPool, ASlabIsResidentOnlyAsFarAsItsBlocksReach)
{
    if (sysconf(_SC_PAGESIZE) != 4096) GTEST_SKIP() << "pages of another size";
    void *probe = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    const bool can_populate = madvise(probe, 4096, MADV_POPULATE_WRITE) == 0;
    munmap(probe, 4096);
    if (!can_populate) GTEST_SKIP() << "the system cannot make pages resident ahead";
    constexpr size_t kBlock = 512;
    constexpr long kLane = OBJECT_POOL_LANES - 1;
    constexpr size_t kPages = kSlab / 4096;
    std::vector<void *> taken;
    auto take = [&taken] {
        auto *p = static_cast<char *>(object_pool_allocate_lane(kBlock, kLane));
        if (p) taken.push_back(p);
        return p;
    };
    // Blocks are taken until one opens a slab none of whose other pages is resident.
    char *slab = nullptr;
    for (int i = 0; i < 20000 && !slab; i++) {
        char *p = take();
        ASSERT_NE(p, nullptr);
        const auto at = reinterpret_cast<uintptr_t>(p);
        if (at % kSlab >= 4096 || at % kSlab + kBlock > 4096) continue;
        char *start = p - at % kSlab;
        const std::vector<bool> r = resident(start, kPages);
        ASSERT_EQ(r.size(), kPages);
        if (std::count(r.begin() + 1, r.end(), true) == 0) slab = start;
    }
    ASSERT_NE(slab, nullptr) << "no fresh slab";
    // The rest of the first page's blocks: still that page alone.
    char *last = static_cast<char *>(taken.back());
    while (last + 2 * kBlock <= slab + 4096) {
        last = take();
        ASSERT_NE(last, nullptr);
    }
    std::vector<bool> r = resident(slab, kPages);
    EXPECT_TRUE(r[0]);
    EXPECT_EQ(std::count(r.begin() + 1, r.end(), true), 0) << "pages past the blocks made resident";
    // The first block on the second page, before it is written: the page it lies on
    // and the ones just ahead are resident, the slab's far half is not.
    last = take();
    ASSERT_NE(last, nullptr);
    ASSERT_GT(last + kBlock, slab + 4096);
    r = resident(slab, kPages);
    EXPECT_TRUE(r[1] && r[2]) << "the pages ahead of the block are not resident";
    EXPECT_EQ(std::count(r.begin() + kPages / 2, r.end(), true), 0) << "the far pages are resident";
    for (void *p : taken) object_pool_release(p);
}

void *no_new()
{
    return nullptr;
}

TEST(ObjectPool, ObjectsTakeTheirMemoryFromItWhereItServesThem)
{
    ruvclass *small = class_new("object_pool_test_small", reinterpret_cast<method>(no_new), nullptr,
                                sizeof(object) + 40, nullptr, 0);
    ruvclass *large = class_new("object_pool_test_large", reinterpret_cast<method>(no_new), nullptr,
                                OBJECT_POOL_MAX + 16, nullptr, 0);
    ASSERT_TRUE(small && large);
    auto *x = static_cast<object *>(object_alloc(small));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_pool_owns(x) != 0, object_pool_serves_objects() != 0);
    object_free(x);
    EXPECT_TRUE(object_isnogood(x));
    auto *big = static_cast<object *>(object_alloc(large));
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(object_pool_owns(big)) << "larger objects keep a block of their own";
    object_free(big);
    EXPECT_FALSE(object_pool_kept_apart(small));
    object_pool_keep_apart(small);
    EXPECT_TRUE(object_pool_kept_apart(small));
    EXPECT_FALSE(object_pool_kept_apart(large));
    auto *apart = static_cast<object *>(object_alloc(small));
    ASSERT_NE(apart, nullptr);
    EXPECT_FALSE(object_pool_owns(apart)) << "a class may keep its instances out of the pool";
    object_free(apart);
    dictionary *d = dictionary_new();
    EXPECT_FALSE(object_pool_owns(d)) << "dictionaries, mostly short-lived, stay out of it";
    object_free(d);
}

// Freeing an object of a class kept apart tells its block by the class: a class that
// has objects already, whose blocks came from elsewhere, is refused with a console
// error and its objects are freed as they were made; one whose objects are all gone
// is kept apart.
TEST(ObjectPool, AClassWithLiveObjectsIsNotKeptApart)
{
    const struct {
        const char *name;
        bool live;  // an object of the class is still there when it is asked
        std::vector<std::string> said;
    } cases[] = {
        {"object_pool_test_live",
         true,
         {"object_pool_keep_apart: object_pool_test_live has objects already: not kept apart"}},
        {"object_pool_test_gone", false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ruvclass *k =
            class_new(c.name, reinterpret_cast<method>(no_new), nullptr, sizeof(object) + 24, nullptr, 0);
        ASSERT_NE(k, nullptr);
        auto *before = static_cast<object *>(object_alloc(k));
        ASSERT_NE(before, nullptr);
        if (!c.live) {
            object_free(before);
            before = nullptr;
        }
        ConsoleCapture cap;
        object_pool_keep_apart(k);
        EXPECT_EQ(cap.texts(), c.said);
        EXPECT_EQ(object_pool_kept_apart(k) != 0, !c.live);
        if (before) object_free(before);
        auto *after = static_cast<object *>(object_alloc(k));
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(object_pool_owns(after) != 0, c.live && object_pool_serves_objects());
        object_free(after);
    }
}

// The address checker's runtime, when it is in the process, must see every object's
// memory (a pool slot would hide a read after free, and the leak checker does not scan
// the pool's mapping): whichever compiler built the tree, and whatever it defines.
TEST(ObjectPool, AddressCheckedProcessesKeepObjectsOutOfIt)
{
    const bool checked = dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
    EXPECT_EQ(RUV_ADDRESS_CHECKED != 0, checked);
    if (!checked) return;
    EXPECT_FALSE(object_pool_serves_objects());
    ruvclass *c = class_new("object_pool_test_checked", reinterpret_cast<method>(no_new), nullptr,
                            sizeof(object) + 40, nullptr, 0);
    ASSERT_NE(c, nullptr);
    auto *x = static_cast<object *>(object_alloc(c));
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(object_pool_owns(x));
    object_free(x);
}

}  // namespace
