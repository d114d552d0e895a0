// Instanced drawing, "tzl_gl_multiple": one target drawable drawn once per cell of the
// matrices its glparams name.
#pragma once

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_GL_MULTIPLE_API __attribute__((visibility("default")))

// Registers the class (once; later calls answer 0).
TZL_GL_MULTIPLE_API long tzl_gl_multiple_init(void);
// A new multiple drawing into the named destination; null on failure.
TZL_GL_MULTIPLE_API void *tzl_gl_multiple_new(symbol *dest_name);
TZL_GL_MULTIPLE_API void tzl_gl_multiple_free(void *x);
// The named matrix becomes the input of the glparam at `inlet`: 0, or the generic error
// code when no matrix is registered under the name.
TZL_GL_MULTIPLE_API long tzl_gl_multiple_tzl_matrix(void *x, symbol *s, long argc, atom *argv);

#ifdef __cplusplus
}
#endif
