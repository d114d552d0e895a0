// The SQL that writes the file index: its tables, a folder's rows replaced in one
// transaction, and rows removed. Every value goes into a single-quoted literal.
#include <string>
#include <unordered_map>

#include "browser/db/sql_literal.h"
#include "browser/search/ruvdb_internal.h"
#include "ruv/db.h"
#include "ruv/object.h"

namespace ruv_index {

namespace {

using ruv_db::sql_literal;

// An empty optional becomes the bare word NULL, while a present but empty text becomes a quoted
// empty literal, so the two stay distinct in the table.
std::string value(const std::optional<std::string> &v)
{
    return v ? sql_literal(*v) : std::string("NULL");
}

// The values must stay in the order of the column list, fifteen of each. `_status` is written as
// empty text because the folder listing selects on exactly that; a NULL there would hide the row.
std::string insert_of(const FileRow &r, const std::string &added)
{
    std::string sql =
        "INSERT INTO _things (_kind, _type, _typedesc, _filename, _path, _name, _desc, _meta, _tags, _refs, "
        "_package, _status, _added, _created, _modified) VALUES (";
    sql += sql_literal(r.kind) + ", " + value(r.type) + ", " + value(r.typedesc) + ", " +
           sql_literal(r.filename) + ", " + sql_literal(r.path) + ", " + sql_literal(r.name) + ", " +
           value(r.desc) + ", " + value(r.meta) + ", " + value(r.tags) + ", " + value(r.refs) + ", " +
           value(r.package) + ", '', " + sql_literal(added) + ", " + sql_literal(r.created) + ", " +
           sql_literal(r.modified) + ")";
    return sql;
}

// The rows of a folder's files, or of one of them.
std::string files_of(const std::string &path, const std::string &filename)
{
    // IS NOT also holds for a row whose kind is NULL, where <> would give NULL and pass it over.
    // The text starts at FROM so that the same condition serves both the SELECT and the DELETE.
    std::string sql = " FROM _things WHERE _path = " + sql_literal(path) + " AND _kind IS NOT 'object'";
    if (!filename.empty()) sql += " AND _filename = " + sql_literal(filename);
    return sql;
}

}  // namespace

// The old times must be read before the DELETE, which destroys them. If "a.wav" was added at T1
// and the folder is read again at T2 with a new "b.wav", then "a.wav" keeps T1 and "b.wav" gets
// T2.
long replace_rows(t_database *db, const std::string &path, const std::string &filename,
                  const std::vector<FileRow> &rows, const std::string &now)
{
    if (db_transaction_start(db) != 0) return -1;
    std::unordered_map<std::string, std::string> added;
    t_db_result *r = nullptr;
    if (db_query_direct(db, &r, ("SELECT _filename, _added" + files_of(path, filename)).c_str()) == 0) {
        // Should a file name occur in two rows, emplace keeps the time met first.
        while (char **record = db_result_nextrecord(r))
            if (record[0] && record[1]) added.emplace(record[0], record[1]);
    }
    if (r) object_free(r);
    // With an empty file name this clears all the folder's file rows, so a file gone from the disk
    // drops out simply by not being among the new rows.
    long status = db_query_direct(db, nullptr, ("DELETE" + files_of(path, filename)).c_str());
    for (const FileRow &row : rows) {
        if (status != 0) break;
        auto was = added.find(row.filename);
        status = db_query_direct(db, nullptr, insert_of(row, was != added.end() ? was->second : now).c_str());
    }
    if (db_transaction_end(db) != 0) status = -1;
    return status;
}

// A single statement needs no transaction around it. Removing rows that are not there is no error,
// so a caller that must know whether the file was held has to count first.
long remove_rows(t_database *db, const std::string &path, const std::string &filename)
{
    return db_query_direct(db, nullptr, ("DELETE" + files_of(path, filename)).c_str());
}

}  // namespace ruv_index

namespace ruv_index {

// This runs at each opening of the index. What exists already is left as it is, so a column added
// to a statement here does not reach a table made earlier. The tables come before the indexes that
// name them, and the first failure ends the run.
long create_tables(t_database *db)
{
    static const char *const statements[] = {
        "CREATE TABLE IF NOT EXISTS _things (_id INTEGER PRIMARY KEY NOT NULL, _kind TEXT, _type TEXT, "
        "_typedesc TEXT, _filename TEXT, _path TEXT, _name TEXT, _desc TEXT, _text TEXT, _meta TEXT, _tags "
        "TEXT, "
        "_refs TEXT, _filtertext TEXT, _package TEXT, _icon TEXT, _status TEXT, _added TEXT, _created TEXT, "
        "_modified TEXT, _aliasof TEXT)",
        "CREATE INDEX IF NOT EXISTS _things_by_path ON _things (_path, _filename)",
        "CREATE INDEX IF NOT EXISTS _things_by_kind ON _things (_kind, _name)",
        "CREATE TABLE IF NOT EXISTS _environment (_key TEXT PRIMARY KEY NOT NULL, _value TEXT)",
        "CREATE TABLE IF NOT EXISTS _paths (_id INTEGER PRIMARY KEY NOT NULL, _fullpath TEXT UNIQUE)",
    };
    for (const char *sql : statements)
        if (db_query_direct(db, nullptr, sql) != 0) return -1;
    return 0;
}

}  // namespace ruv_index
