// Tests of the live-object registry while its tables grow and are swept, and while
// its clear pages are given back: objects known to be live must be found by every
// reader at every moment, and freed ones must not, whatever the writers are
// rebuilding meanwhile.
#include "kernel/objects/object_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ruv/class.h"
#include "ruv/object.h"
#include "test_atoms.h"

namespace {

struct Plain {
    object ob;
    long value;
};

void *plain_new()
{
    return nullptr;
}

ruvclass *plain_class()
{
    static int n = 0;
    const std::string name = "object_registry_test_" + std::to_string(++n);
    return class_new(name.c_str(), ruvtest::as_method(plain_new), nullptr, sizeof(Plain), nullptr, 0);
}

// One thread allocates tens of thousands of objects (every shard's table grows
// several times) and frees them again (tombstone sweeps), while readers test
// objects that stay live all along; the writer checks its own objects before and
// after freeing them (nobody else allocates, so a freed address is not reused).
TEST(ObjectRegistry, ReadersNeverMissLiveObjectsWhileTablesGrowAndSweep)
{
    ruvclass *c = plain_class();
    std::vector<object *> stable;
    for (int i = 0; i < 3000; i++) stable.push_back(static_cast<object *>(object_alloc(c)));

    std::atomic<bool> done{false};
    std::atomic<long> missed{0};
    std::atomic<long> resurrected{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; t++) {
        readers.emplace_back([&, t] {
            size_t i = static_cast<size_t>(t) * 577;
            while (!done.load(std::memory_order_acquire)) {
                for (int k = 0; k < 256; k++, i++)
                    if (object_isnogood(stable[i % stable.size()])) missed++;
            }
        });
    }

    std::thread writer([&] {
        for (int round = 0; round < 3; round++) {
            std::vector<object *> batch;
            for (int i = 0; i < 40000; i++) batch.push_back(static_cast<object *>(object_alloc(c)));
            for (object *o : batch)
                if (object_isnogood(o)) missed++;
            for (size_t i = 0; i < batch.size(); i++)
                if (i % 10) object_free(batch[i]);
            for (size_t i = 0; i < batch.size(); i += 10) {
                if (object_isnogood(batch[i])) missed++;
                object_free(batch[i]);
                if (!object_isnogood(batch[i])) resurrected++;
            }
        }
        done.store(true, std::memory_order_release);
    });
    writer.join();
    for (auto &r : readers) r.join();

    EXPECT_EQ(missed.load(), 0);
    EXPECT_EQ(resurrected.load(), 0);
    for (object *o : stable) EXPECT_FALSE(object_isnogood(o));
    for (object *o : stable) object_free(o);
    for (object *o : stable) EXPECT_TRUE(object_isnogood(o));
    class_free(c);
}

ruvclass *sized_class(long size)
{
    static int n = 0;
    const std::string name = "object_registry_sized_" + std::to_string(++n);
    return class_new(name.c_str(), ruvtest::as_method(plain_new), nullptr, size, nullptr, 0);
}

// Large objects come from their own mappings, far from the small ones (other 16 MB
// regions and other 64 GB ones): each is live exactly from allocation to freeing,
// and testing a freed one, whose pages are gone, must not touch its memory. A
// pointer into a live object, aligned or not, is not an object.
TEST(ObjectRegistry, FarApartObjectsAndInteriorPointers)
{
    ruvclass *small = sized_class(sizeof(Plain));
    ruvclass *large = sized_class(4 << 20);
    std::vector<object *> all;
    for (int i = 0; i < 8; i++) {
        all.push_back(static_cast<object *>(object_alloc(small)));
        all.push_back(static_cast<object *>(object_alloc(large)));
    }
    for (object *o : all) {
        ASSERT_NE(o, nullptr);
        EXPECT_FALSE(object_isnogood(o));
        for (size_t offset : {size_t{8}, size_t{16}, size_t{4}})
            EXPECT_TRUE(object_isnogood(reinterpret_cast<char *>(o) + offset)) << offset;
    }
    // The walk over the live objects finds each of them once, and stops at its limit.
    EXPECT_EQ(object_registry_count_instances_of(small, 1000), 8);
    EXPECT_EQ(object_registry_count_instances_of(large, 1000), 8);
    EXPECT_EQ(object_registry_count_instances_of(large, 3), 3);
    for (size_t i = 0; i < all.size(); i += 2) object_free(all[i + 1]);
    for (size_t i = 0; i < all.size(); i += 2) {
        EXPECT_FALSE(object_isnogood(all[i]));
        EXPECT_TRUE(object_isnogood(all[i + 1]));
    }
    EXPECT_EQ(object_registry_count_instances_of(small, 1000), 8);
    EXPECT_EQ(object_registry_count_instances_of(large, 1000), 0);
    for (size_t i = 0; i < all.size(); i += 2) object_free(all[i]);
    for (object *o : all) EXPECT_TRUE(object_isnogood(o));
    EXPECT_TRUE(object_isnogood(reinterpret_cast<void *>(~uintptr_t{0} << 4)));
    class_free(small);
    class_free(large);
}

// Neighbouring objects share the registry's words: objects made one after another
// are handed out round-robin to threads that free them all at once, while every
// thread keeps testing neighbours that stay live. No bit may be lost or kept.
TEST(ObjectRegistry, ConcurrentFreesOfNeighboursKeepEveryOtherBit)
{
    constexpr int kThreads = 6;
    constexpr size_t kObjects = 4000;
    // Every (kThreads + 1)th object stays live throughout.
    auto owner = [](size_t i) { return static_cast<int>(i % (kThreads + 1)); };
    ruvclass *c = plain_class();
    long missed = 0;
    long resurrected = 0;
    for (int round = 0; round < 5; round++) {
        std::vector<object *> objects;
        for (size_t i = 0; i < kObjects; i++) objects.push_back(static_cast<object *>(object_alloc(c)));
        std::atomic<long> lost{0};
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; t++) {
            threads.emplace_back([&, t] {
                ready++;
                while (ready.load() < kThreads) {
                }
                for (size_t i = 0; i < objects.size(); i++) {
                    if (owner(i) == kThreads && object_isnogood(objects[i])) lost++;
                    if (owner(i) != t) continue;
                    if (object_isnogood(objects[i])) lost++;
                    object_free(objects[i]);
                }
            });
        }
        for (auto &th : threads) th.join();
        missed += lost.load();
        for (size_t i = 0; i < objects.size(); i++) {
            if (owner(i) == kThreads) {
                if (object_isnogood(objects[i])) missed++;
                object_free(objects[i]);
            } else if (!object_isnogood(objects[i])) {
                resurrected++;
            }
        }
    }
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(resurrected, 0);
    class_free(c);
}

// Pages given back while other threads make, test and free objects: an object made
// during a trim, in a page the trim found clear, is live all the same, and so are
// the objects that stayed live through every trim.
TEST(ObjectRegistry, GivingBackClearPagesLosesNoObject)
{
    ruvclass *c = plain_class();
    std::vector<object *> stable;
    for (int i = 0; i < 2000; i++) stable.push_back(static_cast<object *>(object_alloc(c)));
    // A stretch of freed objects leaves clear pages for the trims to find.
    std::vector<object *> gone;
    for (int i = 0; i < 60000; i++) gone.push_back(static_cast<object *>(object_alloc(c)));
    for (object *o : gone) object_free(o);

    std::atomic<bool> done{false};
    std::atomic<long> missed{0};
    long trims = 0;
    std::thread trimmer([&] {
        while (!done.load(std::memory_order_acquire)) {
            object_registry_trim();
            ++trims;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    std::vector<std::thread> makers;
    for (int t = 0; t < 3; t++) {
        makers.emplace_back([&] {
            for (int round = 0; round < 20; round++) {
                std::vector<object *> batch;
                for (int i = 0; i < 2000; i++) batch.push_back(static_cast<object *>(object_alloc(c)));
                for (object *o : batch)
                    if (object_isnogood(o)) missed++;
                for (object *o : batch) object_free(o);
            }
        });
    }
    for (auto &m : makers) m.join();
    done.store(true, std::memory_order_release);
    trimmer.join();
    object_registry_trim();

    EXPECT_GT(trims, 0);
    EXPECT_EQ(missed.load(), 0);
    for (object *o : stable) EXPECT_FALSE(object_isnogood(o));
    for (object *o : stable) object_free(o);
    for (object *o : stable) EXPECT_TRUE(object_isnogood(o));
    class_free(c);
}

}  // namespace
