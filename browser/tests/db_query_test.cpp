// The SQL query API on the file database's engine: a database on a temporary file, SQL
// text formatted with values that need escaping, results read every way, date-time
// text, transactions seen from a second connection, read-only and in-memory databases,
// views, and the answers without a database.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/tests/support/db_rows.h"
#include "console_capture.h"
#include "ruv/db.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/systime.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an open, empty database in a scratch folder of its own. The path is kept beside
// the connection so that a test can open the same file a second time.
class DbQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_init();
        folder_ = ruvtest::scratch_folder("ruv-dbquery");
        file_ = (folder_ / "test.db").string();
        ASSERT_EQ(db_open(gensym("test"), file_.c_str(), &db_), 0);
        ASSERT_NE(db_, nullptr);
    }
    void TearDown() override
    {
        // Close before the folder is removed, so that no file in it is still open. db_close takes
        // the address because it also sets the pointer to null.
        db_close(&db_);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    static std::vector<std::vector<std::string>> rows(t_database *db, const char *sql)
    {
        return ruvtest::db_rows(db, sql);
    }

    fs::path folder_;
    std::string file_;
    t_database *db_ = nullptr;
};

TEST_F(DbQuery, ValuesThatNeedEscapingComeBackAsTheyWent)
{
    // The new table starts with a key column named after it: "_things" loses its s and gains
    // "_id", giving the "_thing_id" selected below.
    ASSERT_EQ(db_query_table_new(db_, "_things"), 0);
    ASSERT_EQ(db_query_table_addcolumn(db_, "_things", "_name", "VARCHAR", nullptr), 0);
    // The inserts below name just _name, so each row takes 7 from this default.
    ASSERT_EQ(db_query_table_addcolumn(db_, "_things", "_size", "INTEGER", "DEFAULT 7"), 0);
    // A second time the column exists: silently refused.
    {
        ConsoleCapture console;
        EXPECT_NE(db_query_table_addcolumn(db_, "_things", "_name", "VARCHAR", nullptr), 0);
        EXPECT_TRUE(console.texts().empty());
    }
    // Single quotes, LIKE wildcards, double quotes, a backslash, printf directives and text that
    // looks like SQL. The directives do no harm because the value is passed as an argument and not
    // as the format.
    const std::vector<std::string> values = {"it's",        "50%_off", "a \"quoted\" word",
                                             "back\\slash", "%s %n",   "'; DROP TABLE _things; --"};
    for (const std::string &v : values)
        ASSERT_EQ(
            db_query(db_, nullptr, "INSERT INTO _things (_name) VALUES (%s)", ruvtest::quoted(v).c_str()), 0)
            << v;
    long id = 0;
    db_query_getlastinsertid(db_, &id);
    // Keys count up from 1 in a new table, so after six inserts the last one is 6.
    EXPECT_EQ(id, static_cast<long>(values.size()));

    t_db_result *r = nullptr;
    ASSERT_EQ(db_query(db_, &r, "SELECT _thing_id, _name, _size FROM _things ORDER BY _thing_id"), 0);
    ASSERT_EQ(db_result_numrecords(r), static_cast<long>(values.size()));
    ASSERT_EQ(db_result_numfields(r), 3);
    EXPECT_STREQ(db_result_fieldname(r, 0), "_thing_id");
    EXPECT_STREQ(db_result_fieldname(r, 1), "_name");
    // ORDER BY makes record i the one with key i + 1, so values[i] can be compared by position.
    for (size_t i = 0; i < values.size(); i++) {
        EXPECT_EQ(db_result_string(r, static_cast<long>(i), 1), values[i]);
        EXPECT_EQ(db_result_long(r, static_cast<long>(i), 0), static_cast<long>(i + 1));
        EXPECT_EQ(db_result_long(r, static_cast<long>(i), 2), 7);
    }
    // Records one after the other, then none; again after a reset.
    long seen = 0;
    while (db_result_nextrecord(r)) seen++;
    EXPECT_EQ(seen, static_cast<long>(values.size()));
    // Past the last record the call keeps answering null until the result is reset.
    EXPECT_EQ(db_result_nextrecord(r), nullptr);
    db_result_reset(r);
    char **first = db_result_nextrecord(r);
    ASSERT_NE(first, nullptr);
    // A record is a plain array of strings in the order of the SELECT, so index 1 is _name.
    EXPECT_STREQ(first[1], "it's");
    // A record number out of range gives null.
    EXPECT_EQ(db_result_string(r, 99, 0), nullptr);
    // Clearing drops the records but not the object, which still has to be freed.
    db_result_clear(r);
    EXPECT_EQ(db_result_numrecords(r), 0);
    object_free(r);

    // LIKE with an escape character finds the wildcard characters themselves.
    EXPECT_EQ(rows(db_, "SELECT _name FROM _things WHERE _name LIKE '50\\%\\_off' ESCAPE '\\'"),
              (std::vector<std::vector<std::string>>{{"50%_off"}}));
    // With the percent sign escaped, the pattern is the exact text "50%", which "50%_off" is not.
    // Unescaped, it would match.
    EXPECT_EQ(rows(db_, "SELECT _name FROM _things WHERE _name LIKE '50\\%' ESCAPE '\\'").size(), 0u);
}

TEST_F(DbQuery, NumbersAndMissingValues)
{
    t_db_result *r = nullptr;
    ASSERT_EQ(db_query(db_, &r, "SELECT '12abc', NULL, 2.5, 'x'"), 0);
    // The number is read from the leading digits, so '12abc' gives 12 and 'x', further down, gives
    // 0. A NULL gives 0 as well; to tell it from a real zero, ask for the string, which is null.
    EXPECT_EQ(db_result_long(r, 0, 0), 12);
    EXPECT_EQ(db_result_long(r, 0, 1), 0);
    EXPECT_EQ(db_result_string(r, 0, 1), nullptr);
    EXPECT_FLOAT_EQ(db_result_float(r, 0, 2), 2.5f);
    EXPECT_FLOAT_EQ(db_result_float(r, 0, 1), 0.f);
    EXPECT_EQ(db_result_long(r, 0, 3), 0);
    object_free(r);
}

TEST_F(DbQuery, KeyColumnDropsOneTrailingS)
{
    const struct {
        const char *table;
        const char *key;
    } cases[] = {{"things", "thing_id"}, {"fish", "fish_id"}, {"glasss", "glass_id"}};
    for (const auto &c : cases) {
        ASSERT_EQ(db_query_table_new(db_, c.table), 0);
        auto got = rows(db_, (std::string("SELECT name FROM pragma_table_info('") + c.table + "')").c_str());
        EXPECT_EQ(got, (std::vector<std::vector<std::string>>{{c.key}})) << c.table;
    }
}

TEST_F(DbQuery, OverlongTextIsRefusedAndNotRun)
{
    ASSERT_EQ(db_query_table_new(db_, "t"), 0);
    const std::string head = "INSERT INTO t (t_id) VALUES (1) ";
    // 4,095 bytes run; 4,096 do not.
    std::string fits = head + "--" + std::string(4095 - head.size() - 2, 'x');
    // The filler follows "--" and is an SQL comment, so it changes the length of the text and not
    // its effect.
    ASSERT_EQ(fits.size(), 4095u);
    EXPECT_EQ(db_query(db_, nullptr, "%s", fits.c_str()), 0);
    // The text before the filler is 34 bytes long, which brings the total to 4,096. It inserts 2
    // and not 1, and would still be valid SQL if cut short, so a truncated run would show up as a
    // second row.
    std::string over = "INSERT INTO t (t_id) VALUES (2) --" + std::string(4096 - 34, 'x');
    ASSERT_EQ(over.size(), 4096u);
    // The format is a bare "%s", so the limit applies to the finished text and not to the format
    // string.
    EXPECT_EQ(db_query(db_, nullptr, "%s", over.c_str()), -1);
    EXPECT_EQ(db_query_silent(db_, nullptr, "%s", over.c_str()), -1);
    EXPECT_EQ(rows(db_, "SELECT t_id FROM t"), (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_F(DbQuery, FailedStatementsAreReportedUnlessSilent)
{
    ConsoleCapture console;
    EXPECT_EQ(db_query(db_, nullptr, "SELECT * FROM nowhere"), -1);
    // One failure gives one console message, carrying the engine's own words.
    ASSERT_EQ(console.texts().size(), 1u);
    EXPECT_NE(console.texts()[0].find("no such table: nowhere"), std::string::npos) << console.texts()[0];
    console.clear();
    EXPECT_EQ(db_query_silent(db_, nullptr, "SELECT * FROM nowhere"), -1);
    EXPECT_TRUE(console.texts().empty());
    // The silence ends with the query.
    EXPECT_EQ(object_attr_getlong(db_, gensym("log")), 1);
}

TEST_F(DbQuery, DatesGoBothWays)
{
    // Nineteen characters and the terminating zero.
    char text[20];
    // A leap day, with single-digit month, hour and second to show that they are padded to two
    // digits.
    t_datetime when{2024, 2, 29, 23, 5, 9, 0};
    const t_ptr_uint seconds = systime_datetoseconds(&when);
    EXPECT_EQ(db_util_datetostring(seconds, text), 19);
    EXPECT_STREQ(text, "2024-02-29 23:05:09");
    t_ptr_uint back = 0;
    // The seconds come back both as the return value and through the pointer.
    EXPECT_EQ(db_util_stringtodate(text, &back), seconds);
    EXPECT_EQ(back, seconds);

    t_db_result *r = nullptr;
    // The quotes are in the format here, which is enough because a date text contains none of its
    // own.
    ASSERT_EQ(db_query(db_, &r, "SELECT '%s', NULL", text), 0);
    EXPECT_EQ(db_result_datetimeinseconds(r, 0, 0), seconds);
    // A NULL date reads as 0 seconds.
    EXPECT_EQ(db_result_datetimeinseconds(r, 0, 1), 0u);
    object_free(r);
}

TEST_F(DbQuery, TransactionRowsAppearToOthersAtItsEnd)
{
    ASSERT_EQ(db_query_table_new(db_, "t"), 0);
    t_database *other = nullptr;
    // A second connection to the same file sees committed rows alone, which makes it the witness
    // for what follows.
    ASSERT_EQ(db_open(gensym("other"), file_.c_str(), &other), 0);
    ASSERT_EQ(db_transaction_start(db_), 0);
    ASSERT_EQ(db_transaction_start(db_), 0);  // nested: only the outer end commits
    ASSERT_EQ(db_query(db_, nullptr, "INSERT INTO t (t_id) VALUES (1)"), 0);
    // Two starts and one end leave the outer transaction open, so the row is still hidden from the
    // other connection.
    ASSERT_EQ(db_transaction_end(db_), 0);
    EXPECT_TRUE(rows(other, "SELECT t_id FROM t").empty());
    // Commits what has been written so far but leaves a transaction open: row 1 becomes visible
    // now, while row 2, inserted next, stays hidden until the end call.
    ASSERT_EQ(db_transaction_flush(db_), 0);
    EXPECT_EQ(rows(other, "SELECT t_id FROM t").size(), 1u);
    ASSERT_EQ(db_query(db_, nullptr, "INSERT INTO t (t_id) VALUES (2)"), 0);
    EXPECT_EQ(rows(other, "SELECT t_id FROM t").size(), 1u);
    ASSERT_EQ(db_transaction_end(db_), 0);
    EXPECT_EQ(rows(other, "SELECT t_id FROM t").size(), 2u);
    EXPECT_EQ(db_transaction_end(db_), -1);  // none open
    db_close(&other);
    EXPECT_EQ(other, nullptr);
}

TEST_F(DbQuery, ReadOnlyReadsButNeverWrites)
{
    ASSERT_EQ(db_query_table_new(db_, "t"), 0);
    ASSERT_EQ(db_query(db_, nullptr, "INSERT INTO t (t_id) VALUES (5)"), 0);
    t_database *reader = nullptr;
    ASSERT_EQ(db_open_ext(gensym("reader"), file_.c_str(), &reader, DB_OPEN_FLAGS_READONLY), 0);
    EXPECT_EQ(object_attr_getlong(reader, gensym("readonly")), 1);
    EXPECT_EQ(rows(reader, "SELECT t_id FROM t"), (std::vector<std::vector<std::string>>{{"5"}}));
    EXPECT_NE(db_query_silent(reader, nullptr, "INSERT INTO t (t_id) VALUES (6)"), 0);
    // Counted through the writing connection, which still finds its one row.
    EXPECT_EQ(rows(db_, "SELECT t_id FROM t").size(), 1u);
    db_close(&reader);
    // Read-only opening makes no file.
    EXPECT_NE(
        db_open_ext(gensym("reader"), (folder_ / "missing.db").c_str(), &reader, DB_OPEN_FLAGS_READONLY), 0);
    // The pointer was set to null by db_close above, and a failed open leaves it so.
    EXPECT_EQ(reader, nullptr);
    EXPECT_FALSE(fs::exists(folder_ / "missing.db"));
}

TEST_F(DbQuery, WithoutAFileEachDatabaseIsInMemoryAndItsOwn)
{
    t_database *a = nullptr, *b = nullptr;
    ASSERT_EQ(db_open(gensym("a"), nullptr, &a), 0);
    ASSERT_EQ(db_open(gensym("b"), nullptr, &b), 0);
    EXPECT_STREQ(object_attr_getsym(a, gensym("filename"))->name, "");
    ASSERT_EQ(db_query_table_new(a, "t"), 0);
    // The table made in the first database is unknown in the second, so the two share nothing.
    EXPECT_EQ(db_query_silent(b, nullptr, "SELECT * FROM t"), -1);
    // Opening into a place frees what it held.
    ASSERT_EQ(db_open(gensym("a"), nullptr, &a), 0);
    // The table is gone although the name is the same: the second open replaced the old database
    // with an empty one.
    EXPECT_EQ(db_query_silent(a, nullptr, "SELECT * FROM t"), -1);
    db_close(&a);
    db_close(&b);
}

TEST_F(DbQuery, ViewsRunTheirQueryEachTime)
{
    ASSERT_EQ(db_query_table_new(db_, "t"), 0);
    t_db_view *view = nullptr;
    ASSERT_EQ(db_view_create(db_, "SELECT count(*) FROM t", &view), 0);
    t_db_result *r = nullptr;
    ASSERT_EQ(db_view_getresult(view, &r), 0);
    EXPECT_EQ(db_result_long(r, 0, 0), 0);
    ASSERT_EQ(db_query(db_, nullptr, "INSERT INTO t (t_id) VALUES (1)"), 0);
    ASSERT_EQ(db_view_getresult(view, &r), 0);
    // The count went from 0 to 1 with no change to the view, because asking for the result runs
    // the query again.
    EXPECT_EQ(db_result_long(r, 0, 0), 1);
    // The view object stays; the next db_view_getresult uses the new text.
    ASSERT_EQ(db_view_setquery(view, "SELECT 'other'"), 0);
    ASSERT_EQ(db_view_getresult(view, &r), 0);
    EXPECT_STREQ(db_result_string(r, 0, 0), "other");
    // A view needs somewhere to put its result, so a null destination fails.
    EXPECT_EQ(db_view_getresult(view, nullptr), -1);
    EXPECT_EQ(db_view_remove(db_, &view), 0);
    EXPECT_EQ(view, nullptr);
    // An empty query makes a view too; it gives no rows.
    ASSERT_EQ(db_view_create(db_, nullptr, &view), 0);
    ASSERT_EQ(db_view_getresult(view, &r), 0);
    EXPECT_EQ(db_result_numrecords(r), 0);
    db_view_remove(db_, &view);
}

TEST_F(DbQuery, WithoutADatabaseNothingRuns)
{
    // Starts as a bogus non-null pointer so that the check below proves the failed query set it to
    // null. It must not be read or freed before that.
    t_db_result *r = reinterpret_cast<t_db_result *>(1);
    EXPECT_EQ(db_query(nullptr, &r, "SELECT 1"), -1);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(db_query_direct(nullptr, nullptr, "SELECT 1"), -1);
    EXPECT_EQ(db_query_silent(nullptr, nullptr, "SELECT 1"), -1);
    EXPECT_EQ(db_transaction_start(nullptr), -1);
    t_db_view *view = nullptr;
    EXPECT_EQ(db_view_create(nullptr, "SELECT 1", &view), -1);
    EXPECT_EQ(db_view_setquery(nullptr, "SELECT 1"), -1);
    // The result readers accept null and answer as for an empty result: null for records and
    // strings, 0 for counts and numbers.
    EXPECT_EQ(db_result_nextrecord(nullptr), nullptr);
    EXPECT_EQ(db_result_numrecords(nullptr), 0);
    EXPECT_EQ(db_result_string(nullptr, 0, 0), nullptr);
    EXPECT_EQ(db_result_long(nullptr, 0, 0), 0);
}

TEST_F(DbQuery, AFileThatIsNoDatabaseIsRefused)
{
    const fs::path junk = folder_ / "junk.db";
    // A page of one repeated letter lacks the header that an SQLite file begins with. SQLite
    // itself may not notice until the first read, so db_open has to touch the content to fail
    // here.
    ruvtest::write_file(junk, std::string(4096, 'j'));
    t_database *d = nullptr;
    EXPECT_EQ(db_open(gensym("junk"), junk.c_str(), &d), -1);
    EXPECT_EQ(d, nullptr);
}

}  // namespace
