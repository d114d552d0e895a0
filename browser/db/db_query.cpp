// The SQL query API over the engine's entry points. Every engine operation goes
// through a function fetched once by selector name from a throw-away database, view
// and result, so that a call costs one indirect jump and no method lookup.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/sqlite/sqlite_engine.h"
#include "ruv/atom.h"
#include "ruv/db.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Callers open a database with db_open_ext, run text through one of the db_query functions and
// read the result by record and field index. Most of these functions check their arguments, take
// the shared table from entries() and jump through one of its pointers, with a fixed failure value
// when the object or the pointer is null. The first of them to run fills the table. Opening and
// closing a database stay clear of the table, because filling it needs both.
constexpr size_t kQueryBytes = 4096;

using ExecFn = long (*)(t_database *, const char *, t_db_result **);
using DbFn = long (*)(t_database *);
using CreateViewFn = t_db_view *(*)(t_database *, symbol *);
using RemoveViewFn = long (*)(t_database *, t_db_view *);
using ViewResultFn = t_db_result *(*)(t_db_view *, symbol *);
using NextFn = char **(*)(t_db_result *);
using ResultFn = void (*)(t_db_result *);
using CountFn = long (*)(t_db_result *);
using FieldNameFn = const char *(*)(t_db_result *, long);
using ValueFn = const char *(*)(t_db_result *, long, long);

// Filled once, on the first query, and only read afterwards.
struct Entries {
    // A pointer stays null when filling stopped early or its object couldn't be made, so each use
    // tests it first. The pointers from here to removeview take a database.
    ExecFn execute = nullptr;
    ExecFn executereadonly = nullptr;
    DbFn lastinsertid = nullptr;
    DbFn starttransaction = nullptr;
    DbFn endtransaction = nullptr;
    DbFn flush = nullptr;
    CreateViewFn createview = nullptr;
    RemoveViewFn removeview = nullptr;
    // Takes a view, so it is fetched from the temporary view rather than from the database.
    ViewResultFn viewresult = nullptr;
    // This pointer and the ones below take a result.
    NextFn nextrecord = nullptr;
    ResultFn reset = nullptr;
    ResultFn clear = nullptr;
    CountFn numrecords = nullptr;
    CountFn numfields = nullptr;
    FieldNameFn fieldname = nullptr;
    ValueFn value = nullptr;
};

Entries g_entries;
// Threads that arrive during the first fill wait until g_entries is complete. A fill that returns
// early counts as done too: the table then stays null and isn't filled again.
std::once_flag g_filled;

// The cast can't be checked by the compiler, so Fn must match the arguments and return type of the
// engine's method exactly. A pointer fetched from one object serves the other objects of its
// class.
template <typename Fn>
Fn fetch(void *x, const char *selector)
{
    return reinterpret_cast<Fn>(zgetfn(x, gensym(selector)));
}

// Runs inside call_once, so it must not call anything that uses entries(), such as db_query or
// db_view_create: that would enter call_once again on the same flag and hang. This is why it
// creates and removes the view through its own local pointers.
void fill()
{
    sqlite_initclass();
    t_database *db = nullptr;
    // No path is given, so no file is opened for this database.
    if (db_open_ext(gensym("template"), nullptr, &db, 0) != 0) return;
    Entries e;
    e.execute = fetch<ExecFn>(db, "execstring");
    e.executereadonly = fetch<ExecFn>(db, "execreadonly");
    e.lastinsertid = fetch<DbFn>(db, "getlastinsertid");
    e.starttransaction = fetch<DbFn>(db, "starttransaction");
    e.endtransaction = fetch<DbFn>(db, "endtransaction");
    e.flush = fetch<DbFn>(db, "flush");
    e.createview = fetch<CreateViewFn>(db, "createview");
    e.removeview = fetch<RemoveViewFn>(db, "removeview");
    // The view has an empty query; it exists so that the view's method can be looked up.
    t_db_view *view = e.createview ? e.createview(db, gensym("")) : nullptr;
    if (view) e.viewresult = fetch<ViewResultFn>(view, "getresult");
    // A result is made directly by class name, which spares running a query just to get one.
    if (auto *r = static_cast<t_db_result *>(
            object_new_typed(gensym("nobox"), gensym("sqlite_result"), 0, nullptr))) {
        e.nextrecord = fetch<NextFn>(r, "nextrecord");
        e.reset = fetch<ResultFn>(r, "reset");
        e.clear = fetch<ResultFn>(r, "clear");
        e.numrecords = fetch<CountFn>(r, "numrecords");
        e.numfields = fetch<CountFn>(r, "numfields");
        e.fieldname = fetch<FieldNameFn>(r, "fieldnamebyindex");
        e.value = fetch<ValueFn>(r, "valuebyindex");
        object_free(r);
    }
    // The view goes first, while its database is still open.
    if (view && e.removeview) e.removeview(db, view);
    db_close(&db);
    g_entries = e;
}

// The entry points, fetched on first use.
const Entries &entries()
{
    std::call_once(g_filled, fill);
    return g_entries;
}

// Formats into the buffer; false (after the system-log line) when the text does not fit.
bool format(char (&buffer)[kQueryBytes], const char *sql, va_list args)
{
    if (!sql) return false;
    // vsnprintf returns the length the whole text needs, without the closing zero. A length of
    // 4095 just fits the 4096 bytes; 4096 is refused, so a statement cut short never reaches the
    // engine.
    const int n = std::vsnprintf(buffer, sizeof buffer, sql, args);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) {
        cpost("DB: Query Overrun!\n");
        return false;
    }
    return true;
}

// The result pointer is cleared before any check, so after a failure here the caller doesn't hold
// an old one. The earlier result isn't freed, which stays the caller's job.
long execute(t_database *db, t_db_result **result, const char *sql)
{
    if (result) *result = nullptr;
    const Entries &e = entries();
    if (!db || !e.execute || !sql) return -1;
    return e.execute(db, sql, result);
}

// Formats the text and runs it; silent keeps the engine's reports off meanwhile (its
// "log" put back afterwards, even though a query another thread runs on the same
// database meanwhile is silent too).
long run_formatted(t_database *db, t_db_result **result, bool silent, const char *sql, va_list args)
{
    if (result) *result = nullptr;
    if (!db) return -1;
    char buffer[kQueryBytes];
    if (!format(buffer, sql, args)) return -1;
    if (!silent) return execute(db, result, buffer);
    symbol *log = gensym("log");
    // The earlier value is kept rather than assumed, so a database whose log was already off stays
    // that way.
    const atom_long before = object_attr_getlong(db, log);
    object_attr_setlong(db, log, 0);
    const long status = execute(db, result, buffer);
    object_attr_setlong(db, log, before);
    return status;
}

}  // namespace

// The entry points wait for the first query: fetching them opens a database, which
// makes most of the engine resident in a program that may never ask it anything.
void db_init(void)
{
    sqlite_initclass();
}

long db_open(symbol *dbname, const char *fullpath, t_database **db)
{
    return db_open_ext(dbname, fullpath, db, 0);
}

// *db must be null or an open database on entry: whatever it holds is closed first, so an
// uninitialized pointer would be freed. After a failure it is null.
long db_open_ext(symbol *dbname, const char *fullpath, t_database **db, long flags)
{
    if (!db) return -1;
    db_close(db);
    sqlite_initclass();
    // Eight slots are exactly enough: @rambased, @readonly, @filename and @db, each with a value.
    // A new attribute needs a larger array.
    atom args[8];
    long count = 0;
    // Without a path just @db is passed, and the read-only flag has no effect.
    if (fullpath && *fullpath) {
        char conformed[MAX_PATH_CHARS];
        if (path_nameconform(fullpath, conformed, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0 || !conformed[0])
            return -1;
        atom_setsym(&args[count++], gensym("@rambased"));
        atom_setlong(&args[count++], 0);
        if (flags & DB_OPEN_FLAGS_READONLY) {
            atom_setsym(&args[count++], gensym("@readonly"));
            atom_setlong(&args[count++], 1);
        }
        atom_setsym(&args[count++], gensym("@filename"));
        atom_setsym(&args[count++], gensym(conformed));
    }
    atom_setsym(&args[count++], gensym("@db"));
    atom_setsym(&args[count++], dbname ? dbname : gensym(""));
    *db = static_cast<t_database *>(object_new_typed(gensym("nobox"), gensym("sqlite"), count, args));
    return *db ? 0 : -1;
}

// Clearing the caller's pointer makes a second close harmless; a null argument is accepted too.
long db_close(t_database **db)
{
    if (db && *db) {
        object_free(*db);
        *db = nullptr;
    }
    return 0;
}

// The text is a printf format even when no values follow, so a literal percent sign must be
// doubled: LIKE 'a%%' reaches the engine as LIKE 'a%'. Text of 4096 bytes or more gives -1.
long db_query(t_database *db, t_db_result **result, const char *sql, ...)
{
    va_list args;
    va_start(args, sql);
    const long status = run_formatted(db, result, false, sql, args);
    va_end(args);
    return status;
}

// Takes finished text: percent signs need no doubling, and the length limit of db_query doesn't
// apply.
long db_query_direct(t_database *db, t_db_result **result, const char *sql)
{
    return execute(db, result, sql);
}

long db_query_readonly(t_database *db, t_db_result **result, const char *sql)
{
    if (result) *result = nullptr;
    const Entries &e = entries();
    if (!db || !e.executereadonly || !sql) return -1;
    return e.executereadonly(db, sql, result);
}

// Formats like db_query and returns the status in the same way; only the engine's reports are held
// back.
long db_query_silent(t_database *db, t_db_result **result, const char *sql, ...)
{
    va_list args;
    va_start(args, sql);
    const long status = run_formatted(db, result, true, sql, args);
    va_end(args);
    return status;
}

// The return value is 0 in every case; an id of 0 also stands for a null database.
long db_query_getlastinsertid(t_database *db, long *id)
{
    const Entries &e = entries();
    if (id) *id = db && e.lastinsertid ? e.lastinsertid(db) : 0;
    return 0;
}

// The key column is named after the table without one final "s": "samples" gets sample_id, "media"
// gets media_id. An existing table is left as it is.
long db_query_table_new(t_database *db, const char *tablename)
{
    if (!tablename) return -1;
    char key[256];
    // Only the copy used for the key is cut, at 255 characters; the table keeps its full name.
    std::snprintf(key, sizeof key, "%s", tablename);
    const size_t n = std::strlen(key);
    if (n > 0 && key[n - 1] == 's') key[n - 1] = 0;
    return db_query(db, nullptr, "CREATE TABLE IF NOT EXISTS %s ( %s_id INTEGER PRIMARY KEY NOT NULL )",
                    tablename, key);
}

// SQLite has no "if not exists" for adding a column, so asking for one that is already there
// fails. Running silently keeps that out of the log, while the status still tells the caller.
long db_query_table_addcolumn(t_database *db, const char *tablename, const char *columnname,
                              const char *columntype, const char *flags)
{
    if (!tablename || !columnname || !columntype) return -1;
    if (flags)
        return db_query_silent(db, nullptr, "ALTER TABLE %s ADD COLUMN %s %s %s", tablename, columnname,
                               columntype, flags);
    return db_query_silent(db, nullptr, "ALTER TABLE %s ADD COLUMN %s %s", tablename, columnname, columntype);
}

long db_transaction_start(t_database *db)
{
    const Entries &e = entries();
    // -1 stands for a null database or a missing entry point; otherwise the engine's own status
    // comes back.
    return db && e.starttransaction ? e.starttransaction(db) : -1;
}

long db_transaction_end(t_database *db)
{
    const Entries &e = entries();
    return db && e.endtransaction ? e.endtransaction(db) : -1;
}

long db_transaction_flush(t_database *db)
{
    const Entries &e = entries();
    return db && e.flush ? e.flush(db) : -1;
}

// A null sql makes a view with an empty query, which db_view_setquery can set later.
long db_view_create(t_database *db, const char *sql, t_db_view **view)
{
    if (!view) return -1;
    *view = nullptr;
    const Entries &e = entries();
    if (!db || !e.createview) return -1;
    *view = e.createview(db, gensym(sql ? sql : ""));
    return *view ? 0 : -1;
}

// The caller's pointer is cleared in every case, so a repeated call does nothing.
long db_view_remove(t_database *db, t_db_view **view)
{
    if (!view) return 0;
    const Entries &e = entries();
    if (db && *view && e.removeview) e.removeview(db, *view);
    *view = nullptr;
    return 0;
}

// 0 is returned even when there is no result, so callers must test *result and not the status.
long db_view_getresult(t_db_view *view, t_db_result **result)
{
    if (!result) return -1;
    const Entries &e = entries();
    *result = view && e.viewresult ? e.viewresult(view, gensym("getresult")) : nullptr;
    return 0;
}

// Sets an attribute instead of calling an entry point, so it neither needs nor fills the table.
long db_view_setquery(t_db_view *view, const char *query)
{
    if (!view) return -1;
    return object_attr_setsym(view, gensym("query"), gensym(query ? query : ""));
}

char **db_result_nextrecord(t_db_result *result)
{
    const Entries &e = entries();
    return result && e.nextrecord ? e.nextrecord(result) : nullptr;
}

void db_result_reset(t_db_result *result)
{
    const Entries &e = entries();
    if (result && e.reset) e.reset(result);
}

void db_result_clear(t_db_result *result)
{
    const Entries &e = entries();
    if (result && e.clear) e.clear(result);
}

long db_result_numrecords(t_db_result *result)
{
    const Entries &e = entries();
    return result && e.numrecords ? e.numrecords(result) : 0;
}

long db_result_numfields(t_db_result *result)
{
    const Entries &e = entries();
    return result && e.numfields ? e.numfields(result) : 0;
}

const char *db_result_fieldname(t_db_result *result, long fieldindex)
{
    const Entries &e = entries();
    return result && e.fieldname ? e.fieldname(result, fieldindex) : nullptr;
}

// The number and date readers below all get their text here, so a null from this function becomes
// 0 in each of them.
const char *db_result_string(t_db_result *result, long recordindex, long fieldindex)
{
    const Entries &e = entries();
    return result && e.value ? e.value(result, recordindex, fieldindex) : nullptr;
}

// Reads the number at the start of the text: "12abc" gives 12 and "3.7" gives 3. Text without a
// leading number gives 0, the same as a stored 0; callers that must tell them apart need
// db_result_string.
long db_result_long(t_db_result *result, long recordindex, long fieldindex)
{
    long value = 0;
    const char *text = db_result_string(result, recordindex, fieldindex);
    if (!text || std::sscanf(text, "%ld", &value) != 1) return 0;
    return value;
}

// Works like db_result_long, but keeps the fraction, within the precision of a float.
float db_result_float(t_db_result *result, long recordindex, long fieldindex)
{
    float value = 0;
    const char *text = db_result_string(result, recordindex, fieldindex);
    if (!text || std::sscanf(text, "%f", &value) != 1) return 0;
    return value;
}

t_ptr_uint db_result_datetimeinseconds(t_db_result *result, long recordindex, long fieldindex)
{
    const char *text = db_result_string(result, recordindex, fieldindex);
    // Null text is answered here, because db_util_stringtodate would convert a record of all zeros
    // instead of returning 0.
    return text ? db_util_stringtodate(text, nullptr) : 0;
}
