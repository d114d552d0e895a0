// Reading JSON files that are read again and again unchanged.
#pragma once

#include "ruv/dictionary.h"

// As dictionary_read, for a file read many times over (a patcher file loaded by many
// boxes): while the file on disk stays the one read, its text is not read again but
// parsed again, so that each caller has a dictionary of its own, as if read each time.
RUV_API long dictionary_read_kept(const char *filename, short path, dictionary **d);
