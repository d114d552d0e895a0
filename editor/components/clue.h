// The texts of the clue window: the last headline and text written, and whether the
// last one was a user's text. The window that shows them reads them from here.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Stores a headline and a text for the clue window. A negative kind keeps the
// previous kind; otherwise 1 marks a user text and 0 a system text.
RUV_API void jclue_writetext(long kind, const char *headline, const char *text);
// Empties both texts, keeping the kind.
RUV_API void jclue_clear(void);

RUV_END_C

#ifdef __cplusplus
#include <string>
// The last texts written, and the kind.
RUV_API const std::string &jclue_lastheadline();
RUV_API const std::string &jclue_lasttext();
RUV_API bool jclue_lastisusertext();
#endif
