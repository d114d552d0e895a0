// String objects for the kernel's own readers: a string made from a run of text that
// is not zero-terminated.
#pragma once

#include "ruv/string.h"

// A string holding a copy of the len bytes at text, which hold no zero byte
// (capacity len + 1), as string_new makes one of the same text; null when memory is
// short.
string *string_new_text(const char *text, long len);
