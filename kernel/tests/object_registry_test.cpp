// Tests of the live-object registry while its tables grow and are swept: objects
// known to be live must be found by every reader at every moment, and freed ones
// must not, whatever the writers are rebuilding meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ruv/class.h"
#include "ruv/object.h"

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
    return class_new(name.c_str(), reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(plain_new)),
                     nullptr, sizeof(Plain), nullptr, 0);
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

}  // namespace
