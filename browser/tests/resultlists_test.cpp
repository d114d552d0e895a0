// The sources of the browser's list boxes: the query kinds made with a query list's
// category name, answered from the file index, and the calendar stream's data model
// over a fixture calendar, which lists each file opened once per group and date.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "browser/search/ruvdb_worker.h"
#include "browser/tests/support/fixture_calendar.h"
#include "browser/tests/support/recording_owner.h"
#include "ruv/calendar.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/ruvdb.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// ---- query kinds of the query list's categories ----------------------------------------------

class QueryKindCategories : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        ruvdb_new();
        ASSERT_NE(ruvdb_getdb(), nullptr);
        folder_ = ruvtest::scratch_folder("ruv-querykind");
        for (const char *f : {"zzql_pack.ruvpat", "zzql_pak.ruvpat", "zzql_spat.ruvpat", "zzql_note.txt"})
            ruvtest::touch(folder_ / f);
        ASSERT_EQ(path_addpath(ruvtest::folder_id(folder_), 0, 0), 0);
        ruvdb_waitforindex();
    }
    void TearDown() override
    {
        path_remove(PATH_LIST_SEARCH, ruvtest::folder_id(folder_), 0);
        std::error_code ec;
        fs::remove_all(folder_, ec);
        ruvdb_waitforindex();
    }
    fs::path folder_;
};

// The query's names of the fixture (those beginning "zzql_"), each with its kind.
std::vector<std::string> fixture_rows(const char *category, long *status)
{
    std::vector<std::string> out;
    auto *q = static_cast<object *>(object_new(S("nobox"), S("querykind"), S(category)));
    EXPECT_NE(q, nullptr) << category;
    if (!q) return out;
    long count = -1;
    symbol **names = nullptr, **kinds = nullptr;
    *status = reinterpret_cast<intptr_t>(object_method(q, S("get"), &count, &names, &kinds));
    for (long i = 0; i < count; ++i)
        if (!std::strncmp(names[i]->name, "zzql_", 5))
            out.push_back(std::string(names[i]->name) + "/" + (kinds ? kinds[i]->name : "?"));
    std::sort(out.begin(), out.end());
    if (names) sysmem_freeptr(names);
    if (kinds) sysmem_freeptr(kinds);
    object_free(q);
    return out;
}

TEST_F(QueryKindCategories, ACategoryNameAloneAnswersGetFromTheIndex)
{
    const struct {
        const char *category;
        std::vector<std::string> rows;
    } cases[] = {
        {"patchers", {"zzql_pack/patcher", "zzql_pak/patcher", "zzql_spat/patcher"}},
        {"clippings", {}},
        {"audio", {}},
        // Categories the index has no kind for are empty, and still answer success.
        {"vell", {}},
        {"pfft abstractions", {}},
    };
    for (const auto &k : cases) {
        long status = -1;
        EXPECT_EQ(fixture_rows(k.category, &status), k.rows) << k.category;
        EXPECT_EQ(status, 0) << k.category;
    }
}

TEST_F(QueryKindCategories, BoxClassesAreTheObjectsCategory)
{
    long status = -1;
    auto *q = static_cast<object *>(object_new(S("nobox"), S("querykind"), S("objects")));
    ASSERT_NE(q, nullptr);
    long count = 0;
    symbol **names = nullptr, **kinds = nullptr;
    status = reinterpret_cast<intptr_t>(object_method(q, S("get"), &count, &names, &kinds));
    EXPECT_EQ(status, 0);
    bool found = false;
    for (long i = 0; i < count; ++i)
        if (names[i] == S("querylist")) found = kinds[i] == S("object");
    EXPECT_TRUE(found) << "the query list's own class is listed among " << count << " objects";
    if (names) sysmem_freeptr(names);
    if (kinds) sysmem_freeptr(kinds);
    object_free(q);
}

// ---- the calendar stream's data model ---------------------------------------------------------

class CalendarStreamModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        calendar_ = ruvtest::fixture_calendar();
        S("##calhack##")->thing = calendar_;
    }
    void TearDown() override
    {
        if (model_) object_free(model_);
        if (owner_) object_free(owner_);
        S("##calhack##")->thing = nullptr;
        object_free(calendar_);
        ruvtest::clear_ranges();
    }
    // A model for an owner standing in for the box, which records the model's "refresh".
    void make_model()
    {
        owner_ = ruvtest::recording_view();
        model_ = static_cast<object *>(object_new(S("nobox"), S("calendarstream_datamodel"), owner_));
        ASSERT_NE(model_, nullptr);
    }
    std::vector<std::string> listed(const char *group)
    {
        std::vector<std::string> out;
        const long n =
            reinterpret_cast<intptr_t>(object_method(model_, S("getnumitemsforcategory"), S(group)));
        for (long i = 0; i < n; ++i) {
            const char *text = nullptr;
            symbol *kind = nullptr;
            object_method(model_, S("getitemincategory"), S(group), reinterpret_cast<void *>(i), &text,
                          &kind);
            out.push_back(text ? text : "(none)");
        }
        return out;
    }
    object *calendar_ = nullptr;
    object *model_ = nullptr;
    object *owner_ = nullptr;
};

TEST_F(CalendarStreamModel, EachFileIsListedOncePerGroupAndTime)
{
    const int64_t now = 1'800'000'000;
    using ruvtest::add_event;
    add_event("today", now, "/tmp/a.ruvpat", "a");
    add_event("today", now, "/tmp/b.ruvpat", "b");
    add_event("3daysago", now - 3 * 86400, "/tmp/a.ruvpat", "a");
    add_event("7daysago", now - 7 * 86400, "/tmp/c.ruvpat", "c");
    add_event("last2weeks", now - 7 * 86400, "/tmp/c.ruvpat", "c");
    add_event("last2weeks", now - 9 * 86400, "/tmp/d.ruvpat", "d");
    make_model();
    const struct {
        const char *group;
        std::vector<std::string> names;
    } cases[] = {
        // Two files opened in the same second are two entries.
        {"today", {"a", "b"}},
        {"yesterday", {}},
        {"3daysago", {"a"}},
        // The day seven days ago lies in two ranges: listed in the earlier only.
        {"7daysago", {"c"}},
        {"last2weeks", {"d"}},
        {"morethan30days", {}},
        // An unknown group is today.
        {"someday", {"a", "b"}},
    };
    for (const auto &k : cases) EXPECT_EQ(listed(k.group), k.names) << k.group;
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(model_, S("getnumcategories"))), 11);
    EXPECT_EQ(object_method(model_, S("getcategoryreference"), reinterpret_cast<void *>(10)),
              S("morethan30days"));
}

TEST_F(CalendarStreamModel, ACalendarChangeRelistsAndRefreshesTheOwner)
{
    static int refreshes;
    refreshes = 0;
    make_model();
    object_addmethod(owner_, reinterpret_cast<method>(+[](object *) { ++refreshes; }), "refresh", 0);
    EXPECT_EQ(listed("today"), std::vector<std::string>{});
    ruvtest::add_event("today", 1'800'000'000, "/tmp/e.ruvpat", "e");
    object_notify(calendar_, S("modified"), nullptr);
    EXPECT_EQ(listed("today"), std::vector<std::string>{"e"});
    EXPECT_EQ(refreshes, 1);
}

TEST_F(CalendarStreamModel, WithoutACalendarEveryGroupIsEmpty)
{
    S("##calhack##")->thing = nullptr;
    ruvtest::add_event("today", 1'800'000'000, "/tmp/f.ruvpat", "f");
    make_model();
    for (const char *g : {"today", "yesterday", "last30days"})
        EXPECT_EQ(listed(g), std::vector<std::string>{}) << g;
}

}  // namespace
