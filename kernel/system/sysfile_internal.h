// What the path layer needs of the file-handle record: making a handle over a file
// descriptor it has opened.
#pragma once

#include "ruv/sysfile.h"

namespace ruv::files {

// A file-backed handle over `fd` (which it then owns unless SYSFILE_EXTERNALREF is in
// the flags); null when the record cannot be made (the descriptor is left open).
sysfile *sysfile_fromfd(int fd, long flags);

}  // namespace ruv::files
