// Table view sections and rows without a view: where rows are found, clearing, sorting
// by a column (numeric, textual, the client's own comparison) and type-ahead by the
// search column, which selects through "selected".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "tableview_support.h"

namespace {

using namespace tableviewtest;

symbol *S(const char *s)
{
    return gensym(s);
}

// Gives each test a view with one recording client and two columns. The rows live in the fixture's
// own vector; the view is handed their addresses as row ids, and order() casts those ids back to
// Row.
class TableViewRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = jdataview_new();
        client = client_new();
        jdataview_setclient(view, &client->ob);
        text = jdataview_addcolumn(view, S("text"), nullptr);
        number = jdataview_addcolumn(view, S("number"), nullptr);
        jcolumn_setnumeric(number, 1);
    }
    // Runs before the fixture's members are destroyed, so the rows still exist while the view is
    // freed. The client goes after the view that was given it.
    void TearDown() override
    {
        object_free(view);
        object_free(client);
    }
    // The vector is complete before the first address is taken, because growing it later could
    // move the rows and leave the view with dead ids. A second call drops the earlier rows, so
    // clear the view before it.
    void fill(std::vector<Row> given)
    {
        rows = std::move(given);
        for (Row &r : rows) jdataview_addrow(view, &r);
    }
    // Reads the rows in their present positions, which is how the tests see the effect of a sort
    // or a deletion. A null section means the first one.
    std::vector<std::string> order(void *section = nullptr)
    {
        if (!section) section = jdataview_getnthsection(view, 0);
        std::vector<std::string> out;
        for (long i = 0; i < jdataview_section_getnumrows(view, section); ++i)
            out.push_back(static_cast<Row *>(jdataview_id2row(view, section, i))->text);
        return out;
    }

    jdataview *view = nullptr;
    Client *client = nullptr;
    jcolumn *text = nullptr, *number = nullptr;
    std::vector<Row> rows;
};

TEST_F(TableViewRows, RowsAreFoundInTheFirstSectionThatHoldsThem)
{
    fill({{"a", 1}, {"b", 2}});
    void *second = jdataview_newsection(view, "second", nullptr, nullptr, 1, 1);
    Row c{"c", 3}, d{"d", 4}, e{"e", 5}, stranger{"z", 0};
    void *more[] = {&c, &d, &e};
    jdataview_addrowstosection(view, second, 3, more);
    EXPECT_EQ(jdataview_numsections(view), 2);
    EXPECT_EQ(jdataview_getnumrows(view), 5);
    void *section = nullptr;
    // Ids count within a section: c, d and e sit at 0, 1 and 2 of the second section, so d gives 1
    // although two rows come before it in the first.
    EXPECT_EQ(jdataview_row2id(view, &d, &section), 1);
    EXPECT_EQ(section, second);
    // A row held nowhere gives id 0 and the first section, so that pair alone does not prove the
    // row was found.
    EXPECT_EQ(jdataview_row2id(view, &stranger, &section), 0);
    EXPECT_EQ(section, jdataview_getnthsection(view, 0));
    EXPECT_EQ(jdataview_getnthsection(view, 2), nullptr);
    EXPECT_EQ(jdataview_getnthsection(view, -1), nullptr);
    // Three rows have ids 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(jdataview_id2row(view, second, 3), nullptr);
    EXPECT_EQ(jdataview_section_getname(view, second), S("second"));
    // Without a view there is no row order to hand out.
    long count = -1;
    EXPECT_EQ(jdataview_section_getallrows(view, second, &count), nullptr);
    EXPECT_EQ(jdataview_getallrows(view), nullptr);

    char *flags = nullptr;
    // The call allocates the array, one char per section in section order, and the caller frees it
    // with sysmem_freeptr.
    jdataview_getsectionopenness(view, &flags);
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 1);
    flags[1] = 0;
    jdataview_setsectionopenness(view, flags);
    sysmem_freeptr(flags);
    EXPECT_EQ(jdataview_section_isopen(view, second), 0);

    jdataview_deleterows(view, 1, more);  // not in the first section: nothing goes
    EXPECT_EQ(jdataview_section_getnumrows(view, second), 3);
    // A count of 1 takes only c from the list, and the remaining rows keep their order.
    jdataview_deleterowsfromsection(view, second, 1, more);
    EXPECT_EQ(order(second), (std::vector<std::string>{"d", "e"}));

    // Clearing leaves one section rather than none: it is named "default", open and without a
    // visible header.
    jdataview_clear(view);
    EXPECT_EQ(jdataview_numsections(view), 1);
    EXPECT_EQ(jdataview_getnumrows(view), 0);
    void *first = jdataview_getnthsection(view, 0);
    EXPECT_EQ(jdataview_section_getname(view, first), S("default"));
    EXPECT_EQ(jdataview_section_isopen(view, first), 1);
    EXPECT_EQ(jdataview_section_headervisible(view, first), 0);
}

TEST_F(TableViewRows, SortingOrdersEverySectionByTheColumn)
{
    // Direction 1 is ascending and 0 descending. "Apple" stays before "apple" both ways, so the
    // two count as equal and ties keep the order in which the rows were added. A column name the
    // view does not have changes nothing.
    struct Case {
        const char *column;
        long direction;
        std::vector<Row> rows;
        std::vector<std::string> expected;
    } cases[] = {
        {"number", 1, {{"3", 3}, {"1", 1}, {"2", 2}}, {"1", "2", "3"}},
        {"number", 0, {{"3", 3}, {"1", 1}, {"2", 2}}, {"3", "2", "1"}},
        {"text", 1, {{"pear", 0}, {"Apple", 0}, {"apple", 0}, {"fig", 0}}, {"Apple", "apple", "fig", "pear"}},
        {"text", 0, {{"pear", 0}, {"Apple", 0}, {"apple", 0}, {"fig", 0}}, {"pear", "fig", "Apple", "apple"}},
        {"nosuch", 1, {{"b", 0}, {"a", 0}}, {"b", "a"}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + (c.direction ? " up" : " down"));
        // The view must let go of the previous case's rows first, since fill() replaces the vector
        // they live in.
        jdataview_clear(view);
        fill(c.rows);
        jdataview_sort(view, S(c.column), c.direction);
        EXPECT_EQ(order(), c.expected);
    }
    EXPECT_EQ(jcolumn_getsortable(text), 1);
    // With sorting switched off for the column, the same request leaves b before a.
    jcolumn_setsortable(text, 0);
    jdataview_clear(view);
    fill({{"b", 0}, {"a", 0}});
    jdataview_sort(view, S("text"), 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"b", "a"}));
}

TEST_F(TableViewRows, TheClientsOwnComparisonSortsAfterSortData)
{
    fill({{"three", 0}, {"a", 0}, {"to", 0}});
    // Drops whatever filling the view recorded, so the lists compared below hold the sort's calls
    // alone.
    take_calls(client);
    jcolumn_setcustomsort(text, S("bylength"));
    // With the override on, the client is told of the sort but the view does not reorder its rows.
    // This client only records "sortdata", so the order stays as filled.
    jcolumn_setoverridesort(text, 1);
    jdataview_sort(view, S("text"), 1);
    EXPECT_EQ(take_calls(client), std::vector<std::string>{"sortdata text 1"});
    EXPECT_EQ(order(), (std::vector<std::string>{"three", "a", "to"}));

    // Without the override, "bylength" decides after "sortdata": lengths 1, 2 and 5 give a, to,
    // three.
    jcolumn_setoverridesort(text, 0);
    jdataview_sort(view, S("text"), 1);
    EXPECT_EQ(take_calls(client), std::vector<std::string>{"sortdata text 1"});
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "to", "three"}));

    // A comparison the client lacks leaves the rows, and nothing is asked.
    jcolumn_setcustomsort(number, S("nosuchcompare"));
    jdataview_sort(view, S("number"), 0);
    EXPECT_EQ(take_calls(client), std::vector<std::string>{});
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "to", "three"}));
}

TEST_F(TableViewRows, TypeAheadSelectsTheBestMatchOfTheSearchColumn)
{
    fill({{"Paste", 0}, {"apple", 0}, {"PAPER", 0}});
    // Ignoring case, the entries sort as apple, PAPER, Paste. "pa" shares two letters with both
    // PAPER and Paste and takes the earlier; "PAS" shares three with Paste; "apx" shares two with
    // apple.
    struct Case {
        const char *typed;
        const char *selected;
    } cases[] = {
        {"pa", "PAPER"},                   // the first of the longest common prefix
        {"PAS", "Paste"}, {"b", "PAPER"},  // where B would go
        {"apx", "apple"}, {"z", "Paste"},  // after every entry: the last one
        {"0", "apple"},                    // before every entry: the first one
    };
    EXPECT_EQ(jdataview_keynavigate(view, "pa"), 0);
    EXPECT_EQ(take_calls(client), std::vector<std::string>{}) << "no search column, no search";
    jdataview_setsearchcolumn(view, text);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        jdataview_keynavigate(view, c.typed);
        std::vector<std::string> calls = take_calls(client);
        ASSERT_FALSE(calls.empty());
        // Only the last call is compared, so cell texts asked for before the selection do not
        // matter.
        EXPECT_EQ(calls.back(), std::string("selected text ") + c.selected);
    }
    // The cache stands until empty text drops it; then rows are asked again.
    Row later{"BANANA", 0};
    jdataview_addrow(view, &later);
    // The new row is not in the cached texts yet, so "ba" lands where "b" did, on PAPER.
    jdataview_keynavigate(view, "ba");
    EXPECT_EQ(take_calls(client).back(), "selected text PAPER");
    jdataview_keynavigate(view, "");
    jdataview_keynavigate(view, "ba");
    EXPECT_EQ(take_calls(client).back(), "selected text BANANA");
}

}  // namespace
