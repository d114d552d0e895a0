// The query kind's class, registered by the categories' start-up.
#pragma once

#include "ruv/db.h"

// A query kind's function: runs its query, storing the database result; 0 on success.
typedef long (*querykind_fn)(object *querykind, t_db_result **result);

// Registers "querykind" in the "nobox" namespace (later calls do nothing).
void querykind_initclass();
