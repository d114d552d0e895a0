// The multi-pass effect: a chain of full-screen shader steps, read from a pass
// description, run over the scene a node captures. Its effects come from the pass
// folders of the search path and of the packages, offered by name through `fxname`; a
// description can also be loaded through `file`. The shader parameters of every step
// are attributes of the pass, repeated names numbered, and a description may bind one
// attribute to a parameter of several steps.
#pragma once

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_GL_PASS_API __attribute__((visibility("default")))

typedef struct _tzl_gl_pass t_tzl_gl_pass;

TZL_GL_PASS_API long tzl_gl_pass_init(void);
TZL_GL_PASS_API t_tzl_gl_pass *tzl_gl_pass_new(symbol *dest_name);
TZL_GL_PASS_API void tzl_gl_pass_free(t_tzl_gl_pass *x);
// Reads the effect names from the pass folders again (the class does at registration
// and when a pass is made while it knows none).
TZL_GL_PASS_API long tzl_gl_pass_build_typelist(void);
// The effect names known, in the order they were read (a name read twice shows twice).
TZL_GL_PASS_API long tzl_gl_pass_effect_count(void);
TZL_GL_PASS_API symbol *tzl_gl_pass_effect_name(long index);
// The setters of `file` and `fxname`, the filters of `layer` (a child follows one layer
// behind) and `drawto` (passed on to the steps), and the getter and setters of bound
// attributes ("blur_width" spreads its width over the steps).
TZL_GL_PASS_API long tzl_gl_pass_setattr_file(t_tzl_gl_pass *x, void *attr, long argc, atom *argv);
TZL_GL_PASS_API long tzl_gl_pass_setattr_fxname(t_tzl_gl_pass *x, void *attr, long argc, atom *argv);
TZL_GL_PASS_API long tzl_gl_pass_filterattr_layer(t_tzl_gl_pass *x, void *attr, long argc, atom *argv);
TZL_GL_PASS_API long tzl_gl_pass_drawto_filter(t_tzl_gl_pass *x, void *attr, long argc, atom *argv);
TZL_GL_PASS_API long tzl_gl_pass_bindparam_getattr(t_tzl_gl_pass *x, void *attr, long *ac, atom **av);
TZL_GL_PASS_API long tzl_gl_pass_bindparam_setattr(t_tzl_gl_pass *x, void *attr, long ac, atom *av);
TZL_GL_PASS_API long tzl_gl_pass_bindparam_setblur_width(t_tzl_gl_pass *x, void *attr, long ac, atom *av);
TZL_GL_PASS_API long tzl_gl_pass_update(t_tzl_gl_pass *x, void *owner);
TZL_GL_PASS_API long tzl_gl_pass_drawpass(t_tzl_gl_pass *x, void *source, symbol *incoming);

#ifdef __cplusplus
}
#endif
