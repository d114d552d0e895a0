// The two boxes that drive a table view from a patcher: "jdatatest" and "fcb".
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers "jdatatest" and then "fcb" among the "box" classes (once).
RUV_API void jdatatest_initclass(void);

RUV_END_C
