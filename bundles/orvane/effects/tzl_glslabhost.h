// What the objects wrapping one slab share (the generated-code pass and the
// basis-function generator): the names of the slab shader's user parameters, the
// parameter attributes brought in line with a shader read anew, and the shader's size
// parameter "dim1" following the texture being drawn.
#pragma once

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

// A new table (name -> name) of the parameters of the slab's shader, leaving out "dim1"
// and the input-texture parameters (names beginning with "tin"); empty when the shader
// lists none. The caller frees it with object_free.
hashtab *tzl_gl_slab_host_param_names(void *slab);

// After the slab's shader was read anew: every current parameter gets its attribute on
// the host, brought in line when `cached` (the names of before) holds it, made
// otherwise; cached names now missing lose theirs. A parameter the shader cannot answer
// is reported as the host's "error creating parameter %s". `cached` is left as it is.
void tzl_gl_slab_host_compare_params(void *host, void *slab, hashtab *cached);

// Sets the slab shader's "dim1" to the `dim` of the slab's first input texture, else of
// its output texture; nothing without either.
void tzl_gl_slab_host_set_dim_param(void *slab);

#ifdef __cplusplus
}
#endif
