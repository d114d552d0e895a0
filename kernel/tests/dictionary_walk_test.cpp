// Tests of dictionary_funall_locked, the walk for readers that visit every entry
// under one hold of the dictionary's lock: document order, removed entries left
// out, and consistent views while another thread keeps appending.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

long collect_key(dictionary_entry *e, void *arg)
{
    static_cast<std::vector<std::string> *>(arg)->push_back(e->key->name);
    return 1;  // the walk ignores the answer
}

class DictionaryWalk : public ::testing::TestWithParam<long> {};

TEST_P(DictionaryWalk, VisitsEntriesInOrderWithoutRemovedOnes)
{
    dictionary *d = dictionary_new();
    object_method(d, gensym("readonly"), GetParam());
    for (const char *k : {"zeta", "alpha", "mid", "beta"}) dictionary_appendlong(d, gensym(k), 1);
    dictionary_deleteentry(d, gensym("mid"));
    dictionary_appendlong(d, gensym("alpha"), 2);  // a repeated key keeps its place
    std::vector<std::string> seen;
    dictionary_funall_locked(d, collect_key, &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"zeta", "alpha", "beta"}));
    dictionary_funall_locked(nullptr, collect_key, &seen);
    dictionary_funall_locked(d, nullptr, &seen);
    EXPECT_EQ(seen.size(), 3u);
    object_free(d);
}

INSTANTIATE_TEST_SUITE_P(LockedAndReadOnly, DictionaryWalk, ::testing::Values(0L, 1L));

// A walk sees the keys appended so far, all of them, in order: k0, k1, ... kn.
TEST(DictionaryWalkConcurrent, WalksSeeConsistentPrefixesWhileAWriterAppends)
{
    constexpr int kKeys = 3000;
    std::vector<symbol *> keys;
    for (int i = 0; i < kKeys; i++) keys.push_back(gensym(("walk_k" + std::to_string(i)).c_str()));
    dictionary *d = dictionary_new();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kKeys; i++) dictionary_appendlong(d, keys[static_cast<size_t>(i)], i);
        done.store(true);
    });
    long bad = 0;
    for (bool last = false; !last;) {
        last = done.load();
        std::vector<std::string> seen;
        dictionary_funall_locked(d, collect_key, &seen);
        for (size_t i = 0; i < seen.size(); i++)
            if (seen[i] != keys[i]->name) bad++;
        if (last) {
            EXPECT_EQ(seen.size(), static_cast<size_t>(kKeys));
        }
    }
    writer.join();
    EXPECT_EQ(bad, 0);
    object_free(d);
}

}  // namespace
