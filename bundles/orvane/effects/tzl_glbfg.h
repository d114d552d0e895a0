// The basis-function generator: a slab drawing a procedural texture (noise and fractal
// basis functions), its messages and attributes answered through the slab, the user
// parameters of its shader kept as attributes of its own and "dim1" equal to the size
// of the texture drawn. The choice `basis` is acted on by the box layer that hosts it,
// which reads the matching shader into the slab between "cache_params" and
// "compare_params".
#pragma once

#include "ruv/core.h"
#include "tzl_glslabhost.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_GL_BFG_API __attribute__((visibility("default")))

typedef struct _tzl_gl_bfg {
    object ob;
    tzl_gl_slab_host host;  // the slab and the parameter names of the last cache_params
    symbol *basis;
} t_tzl_gl_bfg;

// Registers "tzl_gl_bfg"; the GL class registration leaves it out, so the box layer
// calls it (by name) before it offers "tzl.gl.bfg".
TZL_GL_BFG_API long tzl_gl_bfg_init(void);
TZL_GL_BFG_API t_tzl_gl_bfg *tzl_gl_bfg_new(symbol *dest_name);
TZL_GL_BFG_API void tzl_gl_bfg_free(t_tzl_gl_bfg *x);
// The parameter names of the slab's shader (a new table), the attributes brought in line
// after a shader was read, and "dim1" set from the texture drawn.
TZL_GL_BFG_API hashtab *tzl_gl_bfg_params_to_hashtab(t_tzl_gl_bfg *x);
TZL_GL_BFG_API void tzl_gl_bfg_compare_params(t_tzl_gl_bfg *x);
TZL_GL_BFG_API void tzl_gl_bfg_set_dim_param(t_tzl_gl_bfg *x);

#ifdef __cplusplus
}
#endif
