// The "sqlite" class ("nobox"): one database on a file, or in memory when it is given
// none, on the system's SQLite. Its attributes "@rambased", "@readonly", "@filename"
// and "@db" are read as it is made; "log" 0 keeps it from posting failed statements.
// Its methods run SQL text (also held to reads only), transactions and views for the
// SQL query API.
#include <mutex>
#include <new>

#include "platform/sqlite/sqlite_engine.h"
#include "platform/sqlite/sqlite_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace ruv_sqlite {

namespace {

ruvclass *g_class = nullptr;

// How long a statement waits for another connection to the same file (a scan on a
// worker) to let go of it before it fails.
constexpr int kBusyMilliseconds = 10000;

void report(Database *d, const char *what, const char *sql)
{
    if (d->log) error("sqlite: %s (%.200s)", what, sql ? sql : "");
}

bool open_connection(Database *d)
{
    const bool file = d->filename && d->filename->name[0];
    int flags = SQLITE_OPEN_FULLMUTEX;
    flags |= d->readonly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3 *c = nullptr;
    if (sqlite3_open_v2(file ? d->filename->name : ":memory:", &c, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(c);
        return false;
    }
    sqlite3_busy_timeout(c, kBusyMilliseconds);
    d->state->connection = c;
    if (!file) return true;
    // A file that is not a database (or a damaged one) shows itself at its first read;
    // refusing it here lets whoever opened it set it aside. A writable file keeps a
    // write-ahead log, so that readers on other connections never wait for a writer.
    // Whoever opened it says why it failed: the engine posts nothing here.
    const long log = d->log;
    d->log = 0;
    const bool readable = database_execute(d, "SELECT count(*) FROM sqlite_master", nullptr) == 0 &&
                          (d->readonly || database_execute(d, "PRAGMA journal_mode=WAL", nullptr) == 0);
    d->log = log;
    if (!readable) {
        sqlite3_close(c);
        d->state->connection = nullptr;
        return false;
    }
    return true;
}

void *database_new(symbol *, long argc, atom *argv)
{
    auto *d = static_cast<Database *>(object_alloc(g_class));
    if (!d) return nullptr;
    d->rambased = 0;
    d->readonly = 0;
    d->filename = gensym("");
    d->db = gensym("");
    d->log = 1;
    d->state = new (std::nothrow) State;
    if (d->state) attr_args_process(d, static_cast<short>(argc > 32767 ? 32767 : argc), argv);
    if (!d->state || !open_connection(d)) {
        object_free(d);
        return nullptr;
    }
    return d;
}

void database_free(Database *d)
{
    if (!d->state) return;
    for (View *v : d->state->views) view_detach(v);
    if (d->state->connection) sqlite3_close_v2(d->state->connection);
    delete d->state;
    d->state = nullptr;
}

long execstring(Database *d, const char *sql, Result **out)
{
    if (out) *out = nullptr;
    return database_execute(d, sql, out);
}

// Reads are all a statement of a page may do: anything else is refused as it is
// prepared, so a refused text changes nothing.
int reads_only(void *, int action, const char *, const char *, const char *, const char *)
{
    switch (action) {
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_FUNCTION:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        default:
            return SQLITE_DENY;
    }
}

// As execstring, with every statement of the text held to reads.
long execreadonly(Database *d, const char *sql, Result **out)
{
    if (out) *out = nullptr;
    if (!d || !d->state || !d->state->connection) return -1;
    std::lock_guard guard(d->state->lock);
    sqlite3_set_authorizer(d->state->connection, reads_only, nullptr);
    const long status = database_execute(d, sql, out);
    sqlite3_set_authorizer(d->state->connection, nullptr, nullptr);
    return status;
}

long getlastinsertid(Database *d)
{
    std::lock_guard guard(d->state->lock);
    return static_cast<long>(sqlite3_last_insert_rowid(d->state->connection));
}

// Transactions nest: only the outermost start and end reach the database. A writable
// database takes its write lock at the start, so that a transaction never fails
// half-way because another connection wrote first.
long starttransaction(Database *d)
{
    std::lock_guard guard(d->state->lock);
    if (d->state->depth == 0 && database_execute(d, d->readonly ? "BEGIN" : "BEGIN IMMEDIATE", nullptr) != 0)
        return -1;
    d->state->depth++;
    return 0;
}

long endtransaction(Database *d)
{
    std::lock_guard guard(d->state->lock);
    if (d->state->depth == 0) return -1;
    if (d->state->depth == 1 && database_execute(d, "COMMIT", nullptr) != 0) return -1;
    d->state->depth--;
    return 0;
}

// Writes out what the open transaction holds so far and goes on in a new one.
long flush(Database *d)
{
    std::lock_guard guard(d->state->lock);
    if (d->state->depth == 0) return 0;
    if (database_execute(d, "COMMIT", nullptr) != 0) return -1;
    return database_execute(d, d->readonly ? "BEGIN" : "BEGIN IMMEDIATE", nullptr);
}

View *createview(Database *d, symbol *query)
{
    return view_new(d, query);
}

long removeview(Database *d, View *v)
{
    if (!v) return -1;
    {
        std::lock_guard guard(d->state->lock);
        if (!d->state->views.count(v)) return -1;
    }
    object_free(v);
    return 0;
}

void make_class()
{
    ruvclass *c =
        class_new("sqlite", reinterpret_cast<method>(database_new), reinterpret_cast<method>(database_free),
                  sizeof(Database), nullptr, atomtype_gimme, 0);
    if (!c) return;
    const struct {
        const char *name;
        method fn;
    } methods[] = {
        {"execstring", reinterpret_cast<method>(execstring)},
        {"execreadonly", reinterpret_cast<method>(execreadonly)},
        {"getlastinsertid", reinterpret_cast<method>(getlastinsertid)},
        {"starttransaction", reinterpret_cast<method>(starttransaction)},
        {"endtransaction", reinterpret_cast<method>(endtransaction)},
        {"flush", reinterpret_cast<method>(flush)},
        {"createview", reinterpret_cast<method>(createview)},
        {"removeview", reinterpret_cast<method>(removeview)},
    };
    for (const auto &m : methods) class_addmethod(c, m.fn, m.name, atomtype_cant, 0);
    symbol *lng = gensym("long"), *sym = gensym("symbol");
    class_addattr(c, attr_offset_new("rambased", lng, 0, nullptr, nullptr, offsetof(Database, rambased)));
    class_addattr(c, attr_offset_new("readonly", lng, 0, nullptr, nullptr, offsetof(Database, readonly)));
    class_addattr(c, attr_offset_new("filename", sym, 0, nullptr, nullptr, offsetof(Database, filename)));
    class_addattr(c, attr_offset_new("db", sym, 0, nullptr, nullptr, offsetof(Database, db)));
    class_addattr(c, attr_offset_new("log", lng, 0, nullptr, nullptr, offsetof(Database, log)));
    class_register(gensym("nobox"), c);
    g_class = c;
}

}  // namespace

long database_execute(Database *d, const char *sql, Result **out)
{
    if (out) *out = nullptr;
    if (!d || !d->state || !d->state->connection || !sql) return -1;
    std::lock_guard guard(d->state->lock);
    Result *rows = out ? result_new() : nullptr;
    if (out && !rows) return -1;
    const char *next = sql;
    while (next && *next) {
        sqlite3_stmt *statement = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(d->state->connection, next, -1, &statement, &tail) != SQLITE_OK) {
            report(d, sqlite3_errmsg(d->state->connection), next);
            if (rows) object_free(rows);
            return -1;
        }
        next = tail;
        if (!statement) continue;  // blanks or a comment
        int status;
        if (rows && sqlite3_column_count(statement) > 0) {
            // A later statement with rows answers instead of an earlier one.
            rows->records->clear();
            rows->names->clear();
            rows->cursor = 0;
            status = result_fill(rows, statement);
        } else {
            while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
            }
        }
        if (status != SQLITE_DONE) report(d, sqlite3_errmsg(d->state->connection), sql);
        sqlite3_finalize(statement);
        if (status != SQLITE_DONE) {
            if (rows) object_free(rows);
            return -1;
        }
    }
    if (out) *out = rows;
    return 0;
}

}  // namespace ruv_sqlite

void sqlite_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        ruv_sqlite::result_initclass();
        ruv_sqlite::view_initclass();
        ruv_sqlite::make_class();
    });
}
