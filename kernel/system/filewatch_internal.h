// The file watchers' side of the kernel's shutdown.
#pragma once

#include "ruv/core.h"

// Stops the thread that hears of file changes, before the scheduler whose clocks it
// sets is freed.
RUV_API void filewatch_shutdown();
