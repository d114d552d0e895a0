// The SQL query API: the only way into the file database's engine (the "sqlite"
// class). Opening and closing a database, running SQL text (formatted or as it
// stands), tables and columns, transactions, views, reading results, and the engine's
// date-time text ("YYYY-MM-DD hh:mm:ss", local time) to and from the kernel's seconds.
// Status results are 0 for success and -1 for failure. Any thread may call these once
// db_init has run; one database's statements are taken one at a time by the engine.
//
// SQL text built from values: put each value in a single-quoted literal with its
// single quotation marks doubled, never into the format itself.
#pragma once

#include <stdint.h>

#include "ruv/core.h"
#include "ruv/post.h"

RUV_BEGIN_C

typedef object t_database;   // a "sqlite" object, freed by db_close
typedef object t_db_result;  // a "sqlite_result" object, freed by whoever got it (object_free)
typedef object t_db_view;    // a view of a database, given back with db_view_remove
typedef uintptr_t t_ptr_uint;

// Flag of db_open_ext: open the file read-only.
enum { DB_OPEN_FLAGS_READONLY = 1 };

// Fetches the engine's entry points once (later calls do nothing).
RUV_API void db_init(void);

// Frees the database already in *db, then opens the named database on the file (a full
// path), or in memory without one. 0, or -1 with *db null.
RUV_API long db_open(symbol *dbname, const char *fullpath, t_database **db);
RUV_API long db_open_ext(symbol *dbname, const char *fullpath, t_database **db, long flags);
// Frees the database and clears the place. 0.
RUV_API long db_close(t_database **db);

// Formats the text (printf rules, at most 4,095 bytes) and runs it; the rows of its last
// statement that has columns go into a new result when `result` is given. 0, or -1 (also
// without a database, and for an overlong text, which is not run).
RUV_API long db_query(t_database *db, t_db_result **result, const char *sql, ...) RUV_PRINTF(3, 4);
// Runs the text as it stands. 0, or -1 (also without a database).
RUV_API long db_query_direct(t_database *db, t_db_result **result, const char *sql);
// As db_query_direct, but every statement may only read: a text that would write,
// attach, change a setting or open a transaction is refused whole (-1, nothing run).
RUV_API long db_query_readonly(t_database *db, t_db_result **result, const char *sql);
// As db_query, with the engine's reports of failed statements off while it runs.
RUV_API long db_query_silent(t_database *db, t_db_result **result, const char *sql, ...) RUV_PRINTF(3, 4);
// The row id of the last insert. 0.
RUV_API long db_query_getlastinsertid(t_database *db, long *id);
// Makes the table when it does not exist, with an integer key named after it (one
// trailing "s" dropped: "things" has "thing_id").
RUV_API long db_query_table_new(t_database *db, const char *tablename);
// Adds a column (an existing one is left alone, silently); `flags` is an extra column
// clause or null.
RUV_API long db_query_table_addcolumn(t_database *db, const char *tablename, const char *columnname,
                                      const char *columntype, const char *flags);

// Transactions nest; only the outermost start and end reach the file. flush writes
// out what the open transaction holds so far.
RUV_API long db_transaction_start(t_database *db);
RUV_API long db_transaction_end(t_database *db);
RUV_API long db_transaction_flush(t_database *db);

// A view runs its query again each time its result is asked for; the result belongs
// to the view.
RUV_API long db_view_create(t_database *db, const char *sql, t_db_view **view);
RUV_API long db_view_remove(t_database *db, t_db_view **view);
RUV_API long db_view_getresult(t_db_view *view, t_db_result **result);
RUV_API long db_view_setquery(t_db_view *view, const char *query);

// Records one after the other: an array of field texts (null for a NULL value), null
// after the last.
RUV_API char **db_result_nextrecord(t_db_result *result);
RUV_API void db_result_reset(t_db_result *result);
RUV_API void db_result_clear(t_db_result *result);
RUV_API long db_result_numrecords(t_db_result *result);
RUV_API long db_result_numfields(t_db_result *result);
RUV_API const char *db_result_fieldname(t_db_result *result, long fieldindex);
// A value by record and field: its text (null for none), or read as a number (0 for
// none) or as date-time text in seconds (0 for none).
RUV_API const char *db_result_string(t_db_result *result, long recordindex, long fieldindex);
RUV_API long db_result_long(t_db_result *result, long recordindex, long fieldindex);
RUV_API float db_result_float(t_db_result *result, long recordindex, long fieldindex);
RUV_API t_ptr_uint db_result_datetimeinseconds(t_db_result *result, long recordindex, long fieldindex);

// Date-time text to seconds (stored in *date when given, and returned), and seconds to
// text in a buffer of at least 20 bytes (the number of characters written).
RUV_API t_ptr_uint db_util_stringtodate(const char *string, t_ptr_uint *date);
RUV_API long db_util_datetostring(t_ptr_uint date, char *string);

RUV_END_C
