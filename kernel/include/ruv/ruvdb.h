// The file database's front end: the application's one index of the files on the
// search path (the table `_things`, with `_environment` and `_paths`), kept in a file
// of the cache folder. It hands the one database object to every caller and thread,
// hears of folders and files joining and leaving the search path (through the path
// layer's hooks), reads the folders on a worker of its own, reports its progress, and
// runs searches given as dictionaries.
//
// A search dictionary maps columns of `_things` ("_name", "_kind", "_status", "_tags",
// "_desc", "_meta") to LIKE patterns ("%" any run of characters, "_" any one, and a
// character in square brackets stands for itself; several patterns must all match),
// with "select" (the columns to answer) and "distinct". The answer goes into a results
// dictionary whose "results" holds one dictionary per row, its columns as symbols.
#pragma once

#include "ruv/core.h"
#include "ruv/db.h"

RUV_BEGIN_C

// Opens (or makes, or rebuilds when it is damaged) the index file and starts reading
// the search path's folders into it. Later calls do nothing.
RUV_API void ruvdb_new(void);
// Stops the reading and closes the index (at shutdown).
RUV_API void ruvdb_free(void);
// The index's one database object; null before ruvdb_new.
RUV_API t_database *ruvdb_getdb(void);
// The full path of the index file (the empty symbol when there is no cache folder).
RUV_API symbol *ruvdb_getpath(void);
// The listener: its clients hear "update" (on the main thread) when the index changed,
// and "free" when it goes; null before ruvdb_new.
RUV_API object *ruvdb_getlistener(void);
// 0 to 100 while folders are being read, -1 otherwise.
RUV_API long ruvdb_getprogress(void);
// 1 once the first full reading of the search path is done, 0 while it runs, -1
// without an index.
RUV_API long ruvdb_getstate(void);
// The folder of further built-in content; none here.
RUV_API symbol *ruvdb_q31repos(void);

// The path layer's notices. A folder's rows are replaced by what it holds now (read on
// the worker); a file's row by its own. 0 when taken.
RUV_API long ruvdb_addfolder(short path);
RUV_API void ruvdb_removefolder(short path);
RUV_API long ruvdb_addfile(const char *fullpath);
RUV_API long ruvdb_removefile(const char *fullpath);

// The rows of one query; their number, or -1 without an index.
RUV_API long ruvdb_search(dictionary *results, dictionary *query);
// The rows any of the queries finds, each once, in the database's order; their number.
RUV_API long ruvdb_search_or(dictionary *results, long count, dictionary **queries);

// The index's form of a path (MAX_PATH_CHARS): relative to the resource folder, the
// home folder or the application folder when it lies there, else absolute.
RUV_API void ruvdb_pathname_conform(const char *source, char *destination);

// Adds to the menu, under the command, one item per file of the folder as the index
// lists it: of the type categories (typelist_make's bits) when given, else meeting the
// SQL condition the function answers as a string object (called with null and the
// folder), in name order; flags JMENU_ENUM_STRIPSUFFIX and JMENU_ENUM_ELLIPSIS shape
// the texts. The table, when given, gets a jenum of each file under its item.
typedef struct _string *(*ruvdb_condition)(void *unused, short path);
RUV_API void ruvdb_enumerate_path(struct _jmenu *menu, struct _jcommand *command, short path, long flags,
                                  ruvdb_condition condition, long categories, hashtab *table);

// Notices the index takes without doing anything with them yet.
RUV_API void ruvdb_config(void);
RUV_API void ruvdb_update_setready(long ready);
RUV_API void ruvdb_setdroponquit(void);
RUV_API void ruvdb_enablenotifications(long on);
RUV_API void ruvdb_user_singleton_add(const char *fullpath);
RUV_API void ruvdb_user_singleton_remove(const char *fullpath);
RUV_API long ruvdb_user_singleton_exists(const char *fullpath);
RUV_API void ruvdb_user_singleton_drop(void);
RUV_API void ruvdb_user_singleton_purge(void);
RUV_API void ruvdb_transaction_start(void);
RUV_API void ruvdb_transaction_end(void);
RUV_API void ruvdb_tag(const char *filename, const char *kind, symbol *tag);
RUV_API long ruvdb_object_typed(object *x, symbol *classname);
RUV_API long ruvdb_search_sprintf(void);
RUV_API void ruvdb_filter(void);
RUV_API long ruvdb_reset(void);

RUV_END_C
