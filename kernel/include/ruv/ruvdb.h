// Searches of the file database. A query is a dictionary of column -> pattern
// ("_name", "_kind", "_desc", "_tags"; "%" matches any run of characters and a
// character in square brackets stands for itself) with "select" and "distinct"; the
// answer goes into a results dictionary whose "results" holds one dictionary per row
// ("_name", "_kind"). It keeps no files yet: no listener, and removals are not recorded.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// The rows of one query; their number.
RUV_API long ruvdb_search(dictionary *results, dictionary *query);
// The rows any of the queries finds, each once, in the database's order; their number.
RUV_API long ruvdb_search_or(dictionary *results, long count, dictionary **queries);

// The database's listener ("update" when it changed, "free" when it goes); null while
// the database holds no files.
RUV_API object *ruvdb_getlistener(void);
// Tells the database that a file was removed. -1: it keeps no files to forget.
RUV_API long ruvdb_removefile(const char *fullpath);

RUV_END_C
