// The file object "obfile" ("nobox"): one file opened by name and read or written by
// messages (bytes, characters, strings, 16- and 32-bit integers, 32- and 64-bit
// floats, lines, whole text), each read answering through the result atom. Its
// settings are attributes: "filename", "access" ("read", "write", "readwrite"),
// "byteorder" ("native", "big", "little"), "linebreak" ("native", "dos", "mac",
// "unix"), "filetype", "typelist", and the computed "foldername", "position", "eof"
// and read-only "isopen".
#pragma once

#include <stdint.h>

#include "ruv/core.h"

RUV_BEGIN_C

// Most types the type list holds; further type arguments are ignored.
#define OBFILE_MAXTYPES 128
// Longest line "readline" reads without a maximum.
#define OBFILE_DEFAULT_LINE 512

// A new file object: filename, access, then types (the first also the file type);
// "@" settings after them. The file is opened at once. Null when memory runs out.
RUV_API void *obfile_new(symbol *selector, long argc, atom *argv);
// Fills codes (room for OBFILE_MAXTYPES) with the type list's four-character codes;
// answers how many.
RUV_API long obfile_typelistconvert(void *x, uint32_t *codes);

// Registers the class (kernel start-up; safe to call again).
RUV_API void obfile_initclass(void);

RUV_END_C
