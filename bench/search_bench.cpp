// The file browser's search over 100,000 indexed files: a three-letter word searched
// through the search module (reading, normalising, building the SELECT, running it and
// making the row dictionaries) against the same SELECT run through sqlite3 directly,
// reading every column of every row. Reported in milliseconds per search.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "browser/search/unibrowser_search_query.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/unibrowser_search.h"

namespace {

// Builds one database file on first use and times three routes over it: the search module filling
// a dictionary, the module's SELECT through db_query_direct, and the same text through a second,
// read-only sqlite3 connection. The fixture is a function static, so the first benchmark to ask
// for it pays for the build ahead of its timing loop and later ones reuse the open database. The
// statement text is taken from the module itself, so a change in how it builds the SELECT also
// reaches the two direct routes.
constexpr long kRows = 100000;
// The fixture spells this word out again in its file names. None of kWords or kKinds contains it,
// so changing it here alone would leave the search without its planted matches.
constexpr const char *kWord = "osc";

const char *const kWords[] = {"kick", "snare", "pad",   "drone", "tone",
                              "lfo",  "mixer", "delay", "verb",  "grain"};
const char *const kKinds[] = {"audiofile", "patcher", "moviefile", "imagefile", "textfile", "object"};

std::string file_path()
{
    // The name is fixed, so the fixture and the second connection arrive at the same file.
    return (std::filesystem::temp_directory_path() / "ruv-search-bench.db").string();
}

// The fixture (plain names, no quotation marks to double): one row in 200 holds the word, as most searches of
// a large library find few files.
t_database *fixture()
{
    static t_database *db = [] {
        unibrowser_search_initclass();
        db_init();
        // A file left by an earlier run has to go first: CREATE TABLE would fail on the existing
        // table and the inserts would add to its old rows.
        std::filesystem::remove(file_path());
        t_database *d = nullptr;
        db_open(gensym("searchbench"), file_path().c_str(), &d);
        db_query_direct(
            d, nullptr,
            "CREATE TABLE _things (_id INTEGER PRIMARY KEY, _kind, _type, _typedesc, _filename, _path, "
            "_name, _desc, _text, _meta, _tags, _refs, _filtertext, _package, _icon, _status, _added, "
            "_created, _modified, _aliasof)");
        // One transaction holds all the inserts; without it SQLite would commit 100,000 times.
        db_transaction_start(d);
        for (long i = 0; i < kRows; ++i) {
            // Row 400 becomes osc400 and row 401 becomes snare401. With 100,000 rows, 500 hold the
            // word.
            const std::string stem = std::string(i % 200 == 0 ? "osc" : kWords[i % 10]) + std::to_string(i);
            // Columns not listed here stay NULL, and SQLite numbers _id itself because it is the
            // integer primary key.
            const std::string sql =
                "INSERT INTO _things (_kind, _type, _filename, _path, _name, _desc, _tags, _status, _added, "
                "_created, _modified) VALUES ('" +
                std::string(kKinds[i % 6]) + "', 'TEXT', " + "'" + stem + ".wav'" + ", '~/Music/" +
                std::to_string(i % 50) + "', " + "'" + stem + "'" + ", 'a file of the library', " +
                "'Drums, loops', '', '2020-01-01 00:00:00', '2020-01-01 00:00:00', '2021-01-01 00:00:00')";
            db_query_direct(d, nullptr, sql.c_str());
        }
        db_transaction_end(d);
        return d;
    }();
    return db;
}

void BM_SearchModule(benchmark::State &state)
{
    t_database *db = fixture();
    long rows = 0;
    for (auto _ : state) {
        // Made and freed inside the loop, so both count in the time and no pass adds to the result
        // of the one before.
        dictionary *result = dictionary_new();
        unibrowser_search_dosearch_in(db, kWord, result);
        long ac = 0;
        atom *av = nullptr;
        dictionary_getatoms(result, gensym("sqlresult"), &ac, &av);
        rows = ac;
        object_free(result);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SearchModule)->Unit(benchmark::kMillisecond);

std::string statement()
{
    std::string sql;
    // The unqualified string is ruv's own object, freed with object_free. It and elements are
    // filled by the builder but not needed here; only sql is returned.
    string *normalised = string_new("");
    dictionary *elements = dictionary_new();
    unibrowser_search_statement(kWord, sql, normalised, elements);
    object_free(elements);
    object_free(normalised);
    return sql;
}

// The statement alone through the engine, without the row dictionaries.
void BM_SameSelectThroughEngine(benchmark::State &state)
{
    t_database *db = fixture();
    const std::string sql = statement();
    for (auto _ : state) {
        t_db_result *rows = nullptr;
        db_query_direct(db, &rows, sql.c_str());
        if (rows) object_free(rows);
    }
}
BENCHMARK(BM_SameSelectThroughEngine)->Unit(benchmark::kMillisecond);

void BM_SameSelectThroughSqlite(benchmark::State &state)
{
    // Called for its effect alone: a read-only open does not create a missing file.
    fixture();
    const std::string sql = statement();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file_path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    long rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        // Reset on each pass, so the counter shows the rows of one search and not a running total.
        rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++rows;
        }
        sqlite3_finalize(st);
    }
    // The close comes after the last finalize, since sqlite3_close refuses a connection that still
    // has open statements.
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SameSelectThroughSqlite)->Unit(benchmark::kMillisecond);

}  // namespace
