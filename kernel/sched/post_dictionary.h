// The text form of a dictionary that posting one shows, for the console and the
// watchpoints too.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// The dictionary as "key: value" lines, sub-dictionaries indented by three blanks, in
// a new block the caller frees with sysmem_freeptr. 0, or non-zero with *text null.
RUV_API long dictionary_stringify(dictionary *d, char **text);

RUV_END_C
