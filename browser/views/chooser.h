// The chooser box: a one-column list of text items that sends the chosen item out,
// fills itself from a folder, a collection or a file kind, and previews its items
// through a linked media player.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Registers "chooser" among the "box" classes and its drag record "chooserdrag"
// among the "nobox" ones, once.
RUV_API void chooser_initclass(void);

RUV_END_C
