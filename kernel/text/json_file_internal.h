// Reading JSON files that are read again and again unchanged.
#pragma once

#include "kernel/text/json_reader_internal.h"

// As dictionary_read_passing, for a file read many times over (a patcher file loaded
// by many boxes): while the file on disk stays the one read, its text is not read
// again but parsed again, so that each caller has a document of its own (its text a
// copy of its own too), as if read each time.
RUV_API long dictionary_read_kept_passing(const char *filename, short path, ruv::json::PassedDocument *doc);
