// The object collection through its C entry points: the rules of adding to a list,
// the limit of the "recent" list, keys too long for the registry, one save per turn
// of the main thread into the simple preferences, and restoring saved collections,
// skipping entries that are not of the saved form.
#include "ruv/objectcollection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "patcher/document/objectcollection_internal.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "test_json.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// Reads the names in list order. The loop stops at both the returned count and the 64 slots of the
// buffer, so a count above 64 would never index past it. The collection goes to the getter
// unchecked, so tests expecting an empty list also rely on the getter coping with what the lookup
// gives for a key that was never filled.
std::vector<std::string> list_of(const char *ns, const char *kind, const char *list)
{
    object *c = objectcollection_lookup(S(ns), S(kind));
    std::vector<symbol *> out(64);
    const long n = objectcollection_getlist(c, S(list), 64, out.data());
    std::vector<std::string> texts;
    for (long i = 0; i < n && i < 64; ++i) texts.push_back(out[static_cast<size_t>(i)]->name);
    return texts;
}

// Each text goes to the one key "box|newobj", so tests that need another key call
// objectcollection_addtext themselves.
void add(const char *text, const char *list = "recent")
{
    objectcollection_addtext(S("box"), S("newobj"), S(list), S(text));
}

class ObjectCollection : public ::testing::Test {
protected:
    // The preferences dictionary outlives a test, so the saved entry is deleted as well as the
    // collections in memory; otherwise a restore could bring back the texts of an earlier test.
    // The class initialiser runs before each test and has to bear being called again.
    void SetUp() override
    {
        objectcollection_initclass();
        objectcollection_clearall();
        dictionary *prefs = simpleprefs_dictionary();
        if (dictionary_hasentry(prefs, S("objectcollection")))
            dictionary_deleteentry(prefs, S("objectcollection"));
    }
    void TearDown() override { objectcollection_clearall(); }
};

}  // namespace

TEST_F(ObjectCollection, AddingPutsTheTextFirstOnceAndTheRecentListKeepsTwenty)
{
    // In the second case the list goes from a to b, a, and the second "a" moves to the front
    // instead of being stored twice: a, b. In the third the empty text is not stored at all.
    struct Case {
        std::vector<const char *> adds;
        const char *list;
        std::vector<std::string> expected;
    } cases[] = {
        {{"metro 100", "metro 100"}, "recent", {"metro 100"}},
        {{"a", "b", "a"}, "recent", {"a", "b"}},
        {{"a", "", "b"}, "recent", {"b", "a"}},
        {{"a", "b", "c"}, "favorite", {"c", "b", "a"}},
    };
    for (const Case &c : cases) {
        // The cases share one key and mostly one list, so texts left from the case before would
        // show up in the next.
        objectcollection_clearall();
        for (const char *t : c.adds) add(t, c.list);
        EXPECT_EQ(list_of("box", "newobj", c.list), c.expected) << c.list;
    }

    objectcollection_clearall();
    // t0 to t20 are 21 texts for 20 places, so t0, the first added, is the one to go.
    for (int i = 0; i < 21; ++i) add(("t" + std::to_string(i)).c_str());
    std::vector<std::string> recent = list_of("box", "newobj", "recent");
    ASSERT_EQ(recent.size(), 20u);
    EXPECT_EQ(recent.front(), "t20");
    EXPECT_EQ(recent.back(), "t1") << "the oldest dropped off";
    // t5 is already listed: it leaves its old place and goes first, giving t5, t20 down to t6,
    // then t4 to t1. Applying the limit before removing the old copy would wrongly drop t1.
    add("t5");
    recent = list_of("box", "newobj", "recent");
    ASSERT_EQ(recent.size(), 20u) << "moving an entry to the front drops nothing";
    EXPECT_EQ(recent[0], "t5");
    EXPECT_EQ(recent[1], "t20");
    EXPECT_EQ(recent.back(), "t1");

    objectcollection_clearall();
    // Thirty is above the limit of "recent" yet below the 64 names that list_of can return, so the
    // size read back is the real one.
    for (int i = 0; i < 30; ++i) add(("f" + std::to_string(i)).c_str(), "favorite");
    EXPECT_EQ(list_of("box", "newobj", "favorite").size(), 30u) << "other lists have no limit";
}

TEST_F(ObjectCollection, AKeyOverTheLimitIsRefusedWithOneConsoleError)
{
    ConsoleCapture console;
    // The key is "box", a bar and 252 letters: 3 + 1 + 252 = 256, one over the limit.
    objectcollection_addtext(S("box"), S(std::string(252, 'k').c_str()), S("recent"), S("x"));
    EXPECT_EQ(console.texts(1),
              std::vector<std::string>{
                  "objectcollection: the key of namespace and kind is 256 characters long, over "
                  "the limit of 255"});
    // This key is 3 + 1 + 251 = 255 long and equals the refused key cut by one letter, so a
    // shortened key would be found here.
    EXPECT_TRUE(list_of("box", std::string(251, 'k').c_str(), "recent").empty())
        << "the refused text never lands under a shortened key";
    EXPECT_EQ(console.texts(1).size(), 1u) << "a key of exactly 255 characters is taken";
}

TEST_F(ObjectCollection, TextsAddedInOneTurnAreSavedOnceAndComeBackWhenRestored)
{
    // The count runs on through the whole process, so the test compares with its starting value
    // and not with zero.
    const long before = objectcollection_savecount();
    for (int i = 0; i < 50; ++i) add(("s" + std::to_string(i)).c_str());
    // The bar inside the namespace makes the saved key "my|space|newobj", which can be split in
    // two ways.
    objectcollection_addtext(S("my|space"), S("newobj"), S("recent"), S("q"));
    EXPECT_EQ(objectcollection_savecount(), before) << "nothing is saved inside the turn";
    // Works through the main thread's queue until the save shows. The bound of ten turns makes a
    // save that never comes fail the test instead of hanging it.
    for (int i = 0; i < 10 && objectcollection_savecount() == before; ++i) sched_dequeue();
    EXPECT_EQ(objectcollection_savecount(), before + 1);

    object *saved = nullptr;
    ASSERT_EQ(dictionary_getdictionary(simpleprefs_dictionary(), S("objectcollection"), &saved),
              RUV_ERR_NONE);
    EXPECT_TRUE(dictionary_hasentry(reinterpret_cast<dictionary *>(saved), S("box|newobj")));
    // With the memory emptied first, the texts read below can only have come from the preferences.
    objectcollection_clearall();
    objectcollection_restore();
    std::vector<std::string> recent = list_of("box", "newobj", "recent");
    ASSERT_EQ(recent.size(), 20u);
    EXPECT_EQ(recent.front(), "s49");
    EXPECT_EQ(list_of("my", "space|newobj", "recent"), std::vector<std::string>{"q"})
        << "a key is split at its first bar";
}

TEST_F(ObjectCollection, RestoringSkipsEntriesThatAreNotOfTheSavedForm)
{
    // Each faulty entry breaks the form in its own way, and some faults sit beside a good list in
    // the same collection. The good entry "other|kind" comes last, so restoring has to skip a bad
    // entry and go on instead of stopping there.
    dictionary *bad = ruvtest::dictionary_from_json(R"({
        "box|newobj": {"recent": ["a", "b"], "numbers": ["a", 3], "single": 4},
        "nobar": {"recent": ["x"]},
        "box|notadict": 5,
        "other|kind": {"recent": ["z"]}})");
    ASSERT_NE(bad, nullptr);
    // From here the dictionary is reached through the preferences and is not freed by the test;
    // the next SetUp deletes the entry.
    dictionary_appenddictionary(simpleprefs_dictionary(), S("objectcollection"),
                                reinterpret_cast<object *>(bad));
    objectcollection_restore();
    EXPECT_EQ(list_of("box", "newobj", "recent"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(list_of("box", "newobj", "numbers").empty()) << "a list that is not symbols";
    EXPECT_TRUE(list_of("box", "newobj", "single").empty()) << "a list that is not symbols";
    EXPECT_TRUE(list_of("nobar", "", "recent").empty()) << "a key without a bar";
    EXPECT_EQ(list_of("other", "kind", "recent"), std::vector<std::string>{"z"});
}
