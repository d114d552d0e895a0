// Tests of the font map (shown and saved names, exact and generic mappings) and of
// the localised-text tables.
#include <gtest/gtest.h>

#include <string>

#include "ruv/fontmap.h"
#include "ruv/symbol.h"

namespace {

// A name asked for, the name expected back, and the flag that tells a mapping from a name returned
// unchanged.
struct MapCase {
    const char *asked;
    const char *expected;
    long found;
};

TEST(FontMap, ExactMappingsWinOverGenericOnesWhichIgnoreCase)
{
    // The same name is mapped twice, exactly and in capitals as a generic one. Asked with the
    // exact spelling the first wins; "prefstest serif" misses it and falls through to the generic
    // mapping.
    fontmap_add(gensym("prefstest Serif"), gensym("prefstest Exact"));
    fontmap_addgeneric(gensym("PREFSTEST SERIF"), gensym("prefstest Generic"));
    const MapCase cases[] = {
        {"Arial", "Liberation Sans", 1},
        {"Courier", "Liberation Mono", 1},
        {"prefstest Serif", "prefstest Exact", 1},
        {"prefstest serif", "prefstest Generic", 1},
        {"prefstest Unmapped", "prefstest Unmapped", 0},
    };
    for (const MapCase &c : cases) {
        // Neither 0 nor 1, so a flag that the call did not write would show.
        long found = -1;
        EXPECT_EQ(fontmap_getmapping(gensym(c.asked), &found), gensym(c.expected)) << c.asked;
        EXPECT_EQ(found, c.found) << c.asked;
    }
    // Saving has its own map.
    long found = -1;
    // The mapping added above for showing does not count here: the name comes back unchanged with
    // 0 until a saved name is added.
    EXPECT_EQ(fontmap_getsavemapping(gensym("prefstest Serif"), &found), gensym("prefstest Serif"));
    EXPECT_EQ(found, 0);
    fontmap_addsave(gensym("prefstest Serif"), gensym("prefstest Saved"));
    EXPECT_EQ(fontmap_getsavemapping(gensym("prefstest Serif"), &found), gensym("prefstest Saved"));
    // Mapping a name to itself removes the mapping.
    fontmap_add(gensym("prefstest Serif"), gensym("prefstest Serif"));
    // With the exact mapping gone the generic one answers for the same spelling; it was hidden,
    // not replaced.
    EXPECT_EQ(fontmap_getmapping(gensym("prefstest Serif"), &found), gensym("prefstest Generic"));
}

TEST(Localize, TextsComeFromTheTableOrAreTheKeysOwn)
{
    const char *text = nullptr;
    EXPECT_EQ(localize_lookupstring(gensym("things"), gensym("boxes"), &text), 0);
    EXPECT_STREQ(text, "boxes");
    // A missing key and a missing table both give -1, yet the text is still set, to the key
    // itself, so a caller can show it without looking at the result.
    EXPECT_EQ(localize_lookupstring(gensym("things"), gensym("prefstest_unknown"), &text), -1);
    EXPECT_STREQ(text, "prefstest_unknown");
    EXPECT_EQ(localize_lookupstring(gensym("prefstest_no_table"), gensym("box"), &text), -1);
    EXPECT_STREQ(text, "box");
    localize_addstring(gensym("transactions"), gensym("replace"), "ersetzen");
    EXPECT_EQ(localize_lookupstring(gensym("transactions"), gensym("replace"), &text), 0);
    EXPECT_STREQ(text, "ersetzen");
    // The table keeps added texts after the test, so the key is made to answer with its own name
    // again.
    localize_addstring(gensym("transactions"), gensym("replace"), "replace");
}

}  // namespace
