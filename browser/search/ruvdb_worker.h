// What the file index's other files and its tests ask of the index itself.
#pragma once

#include "ruv/core.h"

namespace ruv_index {

// Makes the object rows again when the box classes changed in number (main thread).
void refresh_object_rows();

// Reads one file into the index on the calling thread, at once (main thread): for a
// file the program itself just wrote and needs the row of, which must not wait behind
// a whole reading of the search path. 0 when the file has its row.
long read_file_now(const char *fullpath);

}  // namespace ruv_index

// Returns once the index's worker has read every folder and file it was told of (for
// the tests and benchmarks that look at the index right after telling it something).
extern "C" RUV_API void ruvdb_waitforindex(void);
