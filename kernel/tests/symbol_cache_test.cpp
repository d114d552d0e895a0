// Tests of interning when the same text address comes back with other texts: a
// reused buffer, the local-name context switched on and off, texts beyond the
// 32,767-character cut, and many threads sharing and overwriting recent names.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kernel/tests/support/symbol_context_fixture.h"
#include "ruv/symbol.h"

namespace {

std::string fresh(const std::string &stem)
{
    static int counter = 0;
    return "symcache." + stem + "." + std::to_string(++counter);
}

// The record gensym gives for a text held in its own storage, for comparison.
symbol *reference(const std::string &text)
{
    const std::string copy = text;
    return gensym(copy.c_str());
}

TEST(SymbolCache, ReusedBufferAlwaysGivesTheSymbolOfItsCurrentText)
{
    const std::string a = fresh("a"), b = fresh("b");
    symbol *sa = reference(a);
    symbol *sb = reference(b);
    ASSERT_NE(sa, sb);

    // Texts that are prefixes and extensions of each other, a new one, the empty
    // text and a static name all pass through the same buffer, twice over.
    const std::string unseen = fresh("unseen");
    const std::vector<std::string> texts = {a,  b,     a,      a + "x", a.substr(0, a.size() - 1),
                                            "", "int", unseen, b};
    char buffer[256];
    for (int round = 0; round < 2; ++round) {
        for (const std::string &t : texts) {
            std::memcpy(buffer, t.c_str(), t.size() + 1);
            symbol *s = gensym(buffer);
            ASSERT_NE(s, nullptr);
            EXPECT_STREQ(s->name, t.c_str());
            EXPECT_EQ(s, reference(t)) << t;
        }
    }
    EXPECT_EQ(reference(""), ps_);
    EXPECT_EQ(reference("int"), ps_int);
}

TEST(SymbolCache, LookupThroughAReusedBufferFindsOnlyTheTextItHoldsNow)
{
    const std::string a = fresh("look_a"), b = fresh("look_b"), absent = fresh("look_absent");
    symbol *sa = reference(a);
    symbol *sb = reference(b);
    char buffer[256];
    for (int round = 0; round < 2; ++round) {
        std::memcpy(buffer, a.c_str(), a.size() + 1);
        EXPECT_EQ(lookupsym(buffer, nullptr), sa);
        std::memcpy(buffer, b.c_str(), b.size() + 1);
        EXPECT_EQ(lookupsym(buffer, nullptr), sb);
        std::memcpy(buffer, absent.c_str(), absent.size() + 1);
        EXPECT_EQ(lookupsym(buffer, nullptr), nullptr);
    }
}

using SymbolCacheContext = ruvtest::SymbolContextFixture;

// The same address holds a dashed name while the context goes on and off and
// changes number: each call follows the rule in force at that call.
TEST_F(SymbolCacheContext, DashedNameAtOneAddressFollowsTheContextOfEachCall)
{
    const std::string rest = fresh("dash");
    const std::string dashed = "---" + rest;
    const char *text = dashed.c_str();
    struct Step {
        bool inuse;
        long number;
        std::string interned;
    };
    const Step steps[] = {
        {false, 7, dashed},       {true, 7, "007" + rest}, {true, 7, "007" + rest}, {false, 7, dashed},
        {true, 42, "042" + rest}, {true, 7, "007" + rest}, {false, 42, dashed},
    };
    for (const Step &st : steps) {
        utils_setcontext(st.number);
        utils_usecontext(st.inuse);
        symbol *s = gensym(text);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::string(s->name), st.interned) << "context " << st.inuse << " " << st.number;
    }
}

// A buffer longer than the cut names the symbol of its first 32,767 characters,
// whatever follows them and however often it is asked.
TEST(SymbolCache, LongBufferNamesItsCutTextAndNothingElse)
{
    const std::string tag = fresh("long");
    std::vector<char> buffer(40001, 'q');
    std::memcpy(buffer.data(), tag.c_str(), tag.size());
    buffer[40000] = '\0';
    const std::string cut(buffer.data(), 32767);

    symbol *s = gensym(buffer.data());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->name), cut);
    EXPECT_EQ(gensym(buffer.data()), s);

    buffer[35000] = 'z';  // after the cut: the same symbol
    EXPECT_EQ(gensym(buffer.data()), s);

    buffer[32767] = '\0';  // exactly the cut text
    EXPECT_EQ(gensym(buffer.data()), s);

    buffer[100] = 'z';  // within it: another symbol
    symbol *other = gensym(buffer.data());
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, s);
    EXPECT_EQ(other->name[100], 'z');
    EXPECT_EQ(std::strlen(other->name), 32767u);
    EXPECT_EQ(gensym(cut.c_str()), s);
}

// Threads share literal texts and each rewrites many buffers of its own with names
// in a different order, so recent-name slots are overwritten by other threads all
// the time. Every answer must be the one record of the text in the buffer.
TEST(SymbolCache, ThreadsRewritingBuffersGetTheRecordOfTheirText)
{
    constexpr int kThreads = 8;
    constexpr int kNames = 600;
    constexpr int kBuffers = 64;
    const std::string tag = fresh("threads");
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) names.push_back(std::to_string(i) + "." + tag);
    // Half the names exist before the threads start; the others are made by them.
    std::map<std::string, symbol *> expected;
    for (int i = 0; i < kNames; i += 2)
        expected[names[static_cast<size_t>(i)]] = reference(names[static_cast<size_t>(i)]);

    std::vector<std::vector<symbol *>> seen(kThreads, std::vector<symbol *>(kNames, nullptr));
    std::vector<long> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::string> buffers(kBuffers, std::string(64, '\0'));
            for (int round = 0; round < 20; ++round) {
                for (int j = 0; j < kNames; ++j) {
                    const int i = (j * 7 + t * 31 + round * 13) % kNames;
                    const std::string &name = names[static_cast<size_t>(i)];
                    char *buffer = buffers[static_cast<size_t>((j + round) % kBuffers)].data();
                    std::memcpy(buffer, name.c_str(), name.size() + 1);
                    symbol *s = (j % 3 == 0) ? gensym(name.c_str()) : gensym(buffer);
                    if (!s || std::strcmp(s->name, name.c_str()) != 0) {
                        ++wrong[static_cast<size_t>(t)];
                        continue;
                    }
                    symbol *&mine = seen[static_cast<size_t>(t)][static_cast<size_t>(i)];
                    if (mine && mine != s) ++wrong[static_cast<size_t>(t)];
                    mine = s;
                }
            }
        });
    }
    for (auto &th : threads) th.join();

    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;
    for (int i = 0; i < kNames; ++i) {
        symbol *s = seen[0][static_cast<size_t>(i)];
        ASSERT_NE(s, nullptr);
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(seen[static_cast<size_t>(t)][static_cast<size_t>(i)], s) << i;
        auto it = expected.find(names[static_cast<size_t>(i)]);
        if (it != expected.end()) {
            EXPECT_EQ(s, it->second) << i;
        }
        EXPECT_EQ(reference(names[static_cast<size_t>(i)]), s);
    }
}

}  // namespace
