// Tests of the open-addressed pointer map behind the per-box tables: finding,
// replacing and removing keys through growth, and removals inside runs of keys that
// share a home slot or wrap past the end of the array.
#include "kernel/containers/pointer_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

namespace {

using Map = ruv_containers::PointerMap<void *, long>;

void *key(uintptr_t k)
{
    return reinterpret_cast<void *>(k * 16);
}

// Every key of the reference is found with its value, and nothing else is.
void expect_same(const Map &m, const std::unordered_map<void *, long> &ref, uintptr_t keys)
{
    ASSERT_EQ(m.size(), ref.size());
    for (uintptr_t k = 1; k <= keys; ++k) {
        auto it = ref.find(key(k));
        const long *found = m.find(key(k));
        if (it == ref.end()) {
            EXPECT_EQ(found, nullptr) << "key " << k;
        } else {
            ASSERT_NE(found, nullptr) << "key " << k;
            EXPECT_EQ(*found, it->second) << "key " << k;
        }
    }
}

TEST(PointerMap, AgreesWithAReferenceMapThroughStoresReplacementsAndRemovals)
{
    // Few keys for many operations: long runs of neighbours, many removals inside
    // them, and the array growing from its first size several times over.
    const struct {
        uintptr_t keys;
        int steps;
    } cases[] = {{12, 2000}, {300, 20000}, {5000, 60000}};
    for (const auto &c : cases) {
        Map m;
        std::unordered_map<void *, long> ref;
        std::mt19937 rng(static_cast<unsigned>(c.keys));
        for (int step = 0; step < c.steps; ++step) {
            void *k = key(1 + rng() % c.keys);
            if (rng() % 3 == 0) {
                EXPECT_EQ(m.erase(k), ref.erase(k) == 1);
            } else {
                ASSERT_TRUE(m.set(k, step));
                ref[k] = step;
            }
        }
        expect_same(m, ref, c.keys);
        for (auto &[k, v] : ref) EXPECT_TRUE(m.erase(k));
        EXPECT_EQ(m.size(), 0u);
        EXPECT_EQ(m.find(key(1)), nullptr);
    }
}

TEST(PointerMap, NullIsNeverAKey)
{
    Map m;
    EXPECT_FALSE(m.set(nullptr, 1));
    EXPECT_EQ(m.find(nullptr), nullptr);
    EXPECT_FALSE(m.erase(nullptr));
    EXPECT_EQ(m.size(), 0u);
}

}  // namespace
