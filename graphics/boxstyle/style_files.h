// Reading the small JSON files of styles and swatches: a file that is missing, is not
// JSON or does not hold a dictionary is no dictionary, and nothing is said about it.
#pragma once

#include "ruv/core.h"

// The dictionary of the file (the caller frees it), or null.
dictionary *style_read_dictionary_quietly(const char *filename, short path);
