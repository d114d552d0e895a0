// What the three classes of the file database's engine share: the database object
// ("sqlite"), its result objects ("sqlite_result") and its views ("sqlite_view").
#pragma once

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ruv/core.h"

namespace ruv_sqlite {

struct Database;
struct View;

// One record of a result: its field texts, null where the value is NULL. The texts
// live as long as the record (the pointers stay put when records move).
struct Record {
    std::vector<std::unique_ptr<char[]>> cells;
    std::vector<char *> fields;
};

struct Result {
    object ob;
    std::vector<std::string> *names;  // column names
    std::vector<Record> *records;
    long cursor;  // the record nextrecord gives next
};

struct Database {
    object ob;
    // Attributes, read once when the object is made ("log" at any time).
    long rambased;
    long readonly;
    symbol *filename;
    symbol *db;
    long log;
    struct State *state;
};

// What a database keeps besides its attributes. One connection serves every thread:
// statements, the last insert id and the transaction depth are taken under one lock.
struct State {
    sqlite3 *connection = nullptr;
    std::recursive_mutex lock;
    long depth = 0;  // nested starttransaction calls not yet ended
    std::set<View *> views;
};

struct View {
    object ob;
    symbol *query;
    Database *database;  // cleared when the database goes first
    Result *result;      // the last result getresult made; the view owns it
};

void result_initclass();
void view_initclass();

// A new empty result object (null when it cannot be made).
Result *result_new();
// Adds the rows the statement steps through to the result (its column names too, when
// it has none yet). The step's status: SQLITE_DONE when every row was read.
int result_fill(Result *r, sqlite3_stmt *statement);

// Runs the text (one statement or several) on the database; the rows of the last
// statement that has columns go into a new result when `out` is given. 0, or -1 with
// the engine's message posted when the database's "log" is on.
long database_execute(Database *d, const char *sql, Result **out);

View *view_new(Database *d, symbol *query);
void view_detach(View *v);  // the database goes: the view no longer reaches it

}  // namespace ruv_sqlite
