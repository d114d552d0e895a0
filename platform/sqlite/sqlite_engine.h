// Registers the file database's engine classes in "nobox": "sqlite", "sqlite_result"
// and "sqlite_view". Safe to call again; the SQL query API calls it before making one.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

RUV_API void sqlite_initclass(void);

RUV_END_C
