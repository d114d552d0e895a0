// Names made on several threads while other threads look the same names up: every
// name gets one record, whichever thread makes it, and a look-up finds either nothing
// yet or that record, both for names spread over many chains and for names that share
// one chain. Built into the kernel tests, and into the kernel's own program under the
// thread sanitizer (kernel_tsan_tests).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ruv/symbol.h"

namespace {

TEST(SymbolRace, NamesMadeWhileOtherThreadsLookThemUpHaveOneRecordEach)
{
    constexpr int kMakers = 4;
    constexpr int kLookers = 2;
    constexpr int kSpread = 3000;
    constexpr int kShared = 300;
    // Texts longer than 16 characters hash by their first 16: the shared ones all
    // land on one chain.
    const std::string tag = "." + std::to_string(reinterpret_cast<uintptr_t>(&tag));
    std::vector<std::string> names;
    for (int i = 0; i < kSpread; ++i) names.push_back("race" + std::to_string(i) + tag);
    for (int i = 0; i < kShared; ++i) names.push_back("race-one-chain--" + std::to_string(i) + tag);
    const size_t n = names.size();
    for (const std::string &name : names) ASSERT_EQ(lookupsym(name.c_str(), nullptr), nullptr) << name;

    std::vector<std::vector<symbol *>> made(kMakers, std::vector<symbol *>(n));
    std::vector<std::vector<symbol *>> seen(kLookers, std::vector<symbol *>(n));
    std::atomic<int> makers_left{kMakers};
    std::vector<std::thread> threads;
    for (int t = 0; t < kMakers; ++t) {
        threads.emplace_back([&, t] {
            for (size_t j = 0; j < n; ++j) {
                const size_t i = (j + static_cast<size_t>(t) * (n / kMakers)) % n;
                made[static_cast<size_t>(t)][i] = gensym(names[i].c_str());
            }
            makers_left.fetch_sub(1, std::memory_order_release);
        });
    }
    for (int t = 0; t < kLookers; ++t) {
        threads.emplace_back([&, t] {
            // Walks the names backwards, keeping what each look-up found (a later
            // look-up of a name must not lose it again), until a walk begun after the
            // makers were done.
            for (bool last = false; !last;) {
                last = makers_left.load(std::memory_order_acquire) == 0;
                for (size_t j = n; j-- > 0;) {
                    symbol *s = lookupsym(names[j].c_str(), nullptr);
                    symbol *&kept = seen[static_cast<size_t>(t)][j];
                    if (kept) {
                        ASSERT_EQ(s, kept) << names[j];
                    }
                    kept = s;
                }
            }
        });
    }
    for (auto &th : threads) th.join();

    for (size_t i = 0; i < n; ++i) {
        symbol *s = made[0][i];
        ASSERT_NE(s, nullptr);
        ASSERT_STREQ(s->name, names[i].c_str());
        for (int t = 1; t < kMakers; ++t) ASSERT_EQ(made[static_cast<size_t>(t)][i], s) << names[i];
        for (int t = 0; t < kLookers; ++t) ASSERT_EQ(seen[static_cast<size_t>(t)][i], s) << names[i];
        ASSERT_EQ(lookupsym(names[i].c_str(), nullptr), s);
        ASSERT_EQ(gensym(names[i].c_str()), s);
    }
}

}  // namespace
