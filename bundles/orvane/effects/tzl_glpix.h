// The generated-code pass: a slab whose shader comes from the code-generation
// interface, with the shader's user parameters kept as attributes of the pass as the
// generated code changes. The slab's attributes and messages are the pass's too.
#pragma once

#include "ruv/core.h"
#include "tzl_glslab.h"
#include "tzl_glyaz.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_GL_PIX_API __attribute__((visibility("default")))

typedef struct _tzl_gl_pix {
    object ob;
    tzl_yaz_interface *interface;  // owned
    t_tzl_gl_slab *slab;           // owned
    hashtab *cached_params;        // owned: the parameter names of the last cache_params
} t_tzl_gl_pix;

TZL_GL_PIX_API long tzl_gl_pix_init(void);
TZL_GL_PIX_API t_tzl_gl_pix *tzl_gl_pix_new(symbol *dest_name);
TZL_GL_PIX_API void tzl_gl_pix_free(t_tzl_gl_pix *x);

#ifdef __cplusplus
}
#endif
