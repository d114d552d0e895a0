// A file database of fixture rows for the search tests: the tables `_things` and
// `_environment` in memory, filled from a short list of rows.
#pragma once

#include <string>
#include <vector>

#include "browser/tests/support/db_rows.h"
#include "ruv/db.h"
#include "ruv/symbol.h"

// Builds a small file index that a search can run against, then throws it away. The constructor
// opens the database and creates both tables, and each add turns one FixtureRow into one INSERT,
// so rows must be added before the search that should find them. The destructor closes the
// database, so the pointer from db() is good only while the fixture object lives.
struct FixtureRow {
    const char *filename, *kind, *path, *name, *desc, *tags, *package, *status, *added, *modified;
    const char *refs = "";
    const char *meta = "";
};

class SearchFixtureDb {
public:
    SearchFixtureDb()
    {
        db_init();
        db_open(gensym("searchfixture"), nullptr, &db_);
        db_query_direct(
            db_, nullptr,
            "CREATE TABLE _things (_id INTEGER PRIMARY KEY, _kind, _type, _typedesc, _filename, _path, "
            "_name, _desc, _text, _meta, _tags, _refs, _filtertext, _package, _icon, _status, _added, "
            "_created, _modified, _aliasof)");
        db_query_direct(db_, nullptr, "CREATE TABLE _environment (_key, _value)");
        db_query_direct(db_, nullptr, "INSERT INTO _environment VALUES ('builddate', '2024-01-01 00:00:00')");
    }
    ~SearchFixtureDb() { db_close(&db_); }
    // A copy would hold the same db_ pointer, and the second destructor would close a database
    // already closed.
    SearchFixtureDb(const SearchFixtureDb &) = delete;
    SearchFixtureDb &operator=(const SearchFixtureDb &) = delete;

    void add(const FixtureRow &r)
    {
        const auto sql_literal = [](const char *v) { return ruvtest::quoted(v); };
        // A null package is written as SQL NULL and an empty one as an empty string. _created
        // repeats the value of _added, and the columns left out, such as _filtertext and _aliasof,
        // stay NULL.
        const std::string sql =
            "INSERT INTO _things (_kind, _type, _filename, _path, _name, _desc, _meta, _tags, _refs, "
            "_package, "
            "_status, _added, _created, _modified) VALUES (" +
            sql_literal(r.kind) + ", 'TEXT', " + sql_literal(r.filename) + ", " + sql_literal(r.path) + ", " +
            sql_literal(r.name) + ", " + sql_literal(r.desc) + ", " + sql_literal(r.meta) + ", " +
            sql_literal(r.tags) + ", " + sql_literal(r.refs) + ", " +
            (r.package ? sql_literal(r.package) : std::string("NULL")) + ", " + sql_literal(r.status) + ", " +
            sql_literal(r.added) + ", " + sql_literal(r.added) + ", " + sql_literal(r.modified) + ")";
        db_query_direct(db_, nullptr, sql.c_str());
    }

    t_database *db() const { return db_; }

private:
    t_database *db_ = nullptr;
};
