// What the file index's other files and its tests ask of the index itself.
#pragma once

#include "ruv/core.h"

namespace ruv_index {

// Makes the object rows again when the box classes changed in number (main thread).
void refresh_object_rows();

// Returns once the worker has read every folder and file it was told of.
RUV_API void wait_until_idle();

}  // namespace ruv_index
