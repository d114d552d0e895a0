// The query kind's class, registered by the categories' start-up.
#pragma once

#include "ruv/db.h"

// A query kind's function: runs its query, storing the database result; 0 on success.
typedef long (*querykind_fn)(object *querykind, t_db_result **result);

// Registers "querykind" in the "nobox" namespace (later calls do nothing).
void querykind_initclass();

// The query list's categories, in its order; a query kind made with one of these names
// alone answers "get" (count, names and file kinds, each array new for the caller) from
// the file index, empty for the categories the index has no kind of file for.
constexpr long QUERYKIND_CATEGORYCOUNT = 13;
extern RUV_API const char *const querykind_categories[QUERYKIND_CATEGORYCOUNT];
