// Tests of the table of common symbols: one table, filled once, each member the
// interned symbol of its text, in strictly ascending byte order (so the table can be
// searched by name and has no name twice), reachable by bundles through the kernel.
#include "ruv/common_symbols.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ruv/symbol.h"

namespace {

struct Row {
    const char *member;
    const char *text;
    symbol *common_symbols_table::*field;
};

const std::vector<Row> &rows()
{
    static const std::vector<Row> all = {
#define RUV_COMMON_SYMBOL_ROW(member, text) {#member, text, &common_symbols_table::member},
        RUV_COMMON_SYMBOLS(RUV_COMMON_SYMBOL_ROW)
#undef RUV_COMMON_SYMBOL_ROW
    };
    return all;
}

TEST(CommonSymbols, EveryEntryIsTheInternedSymbolOfItsText)
{
    common_symbols_init();
    common_symbols_table *table = common_symbols_gettable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, _common_symbols);
    common_symbols_init();
    EXPECT_EQ(common_symbols_gettable(), table) << "filled once";
    for (const Row &r : rows()) {
        EXPECT_EQ(table->*r.field, gensym(r.text)) << r.member;
        EXPECT_EQ(std::string(r.member), std::string("s_") + r.text) << "member named after its text";
    }
    EXPECT_EQ(CSYM(list), gensym("list"));
    EXPECT_EQ(CSYM(_preset), gensym("_preset"));
    EXPECT_EQ(CSYM(), gensym(""));
}

TEST(CommonSymbols, TextsAreInStrictByteOrder)
{
    const std::vector<Row> &all = rows();
    ASSERT_GT(all.size(), 1u);
    for (size_t i = 1; i < all.size(); i++)
        EXPECT_LT(std::strcmp(all[i - 1].text, all[i].text), 0) << all[i - 1].text << " / " << all[i].text;
    EXPECT_EQ(sizeof(common_symbols_table), all.size() * sizeof(symbol *));
}

// Names other layers compare by identity.
TEST(CommonSymbols, HoldsTheNamesTheLayersCompareByIdentity)
{
    for (const char *needed : {"", "list", "default", "append", "long", "_preset", "float", "modified",
                               "attr_modified", "getname", "active", "settext"}) {
        bool found = false;
        for (const Row &r : rows()) found = found || !std::strcmp(r.text, needed);
        EXPECT_TRUE(found) << needed;
    }
}

}  // namespace
