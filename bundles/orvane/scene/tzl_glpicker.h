// The picker "tzl_gl_picker": reports the drawable under the mouse in its destination
// ("mouse NAME BUTTON" each frame out of its box) and answers "touch" and "touch_ray".
#pragma once

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

// Registers the class (once; later calls answer 0).
__attribute__((visibility("default"))) long tzl_gl_picker_init(void);
// A new picker drawing into the named destination; null on failure.
__attribute__((visibility("default"))) void *tzl_gl_picker_new(symbol *dest_name);

#ifdef __cplusplus
}
#endif
