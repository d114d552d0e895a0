// Searches of the file database. A query is a dictionary of column -> pattern
// ("_name", "_kind", "_desc", "_tags"; "%" matches any run of characters and a
// character in square brackets stands for itself) with "select" and "distinct"; the
// answer goes into a results dictionary whose "results" holds one dictionary per row
// ("_name", "_kind").
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// The rows of one query; their number.
RUV_API long ruvdb_search(dictionary *results, dictionary *query);
// The rows any of the queries finds, each once, in the database's order; their number.
RUV_API long ruvdb_search_or(dictionary *results, long count, dictionary **queries);

RUV_END_C
