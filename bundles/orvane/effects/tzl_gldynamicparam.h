// Attributes of an object that stand for its shaders' user parameters: made at run time,
// one per parameter, holding no value of their own (a read asks the shader, a write sets
// the parameter there), clamped by the parameter's limits, brought in line with a shader
// read anew, reset to the default and removed.
//
// The host answers two private methods with the attribute's name: "palias_to_pname" (the
// shader parameter's name behind it) and "compiler" (the object whose "get_shader" gives
// the shader holding the parameter).
#pragma once

#include "bundles/orvane/shader/tzl_glshader.h"
#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_GL_DYNAMIC_PARAM_API __attribute__((visibility("default")))

// The shader's list answer (an atomarray the caller frees, or null) to a query such as
// "getparamval" for the parameter name, or to one without argument ("getparamlist")
// when name is null.
TZL_GL_DYNAMIC_PARAM_API void *tzl_gl_dynamic_param_ask(void *shader, symbol *query, symbol *name);
TZL_GL_DYNAMIC_PARAM_API void tzl_gl_dynamic_param_addattr(void *host, symbol *alias, long count,
                                                           tzl_gl_shader_param *param);
TZL_GL_DYNAMIC_PARAM_API void tzl_gl_dynamic_param_update_param(void *host, void *compiler, symbol *alias,
                                                                tzl_gl_shader_param *param);
TZL_GL_DYNAMIC_PARAM_API void tzl_gl_dynamic_param_deleteattr(void *host, symbol *alias);
TZL_GL_DYNAMIC_PARAM_API void tzl_gl_dynamic_param_reset_param(void *host, symbol *alias);
TZL_GL_DYNAMIC_PARAM_API long tzl_gl_dynamic_param_getattr_attr(void *host, void *attr, long *ac, atom **av);
TZL_GL_DYNAMIC_PARAM_API long tzl_gl_dynamic_param_setattr_attr(void *host, void *attr, long ac, atom *av);
TZL_GL_DYNAMIC_PARAM_API long tzl_gl_dynamic_param_attr_filter_minmax(void *host, void *attr, long ac,
                                                                      atom *av);
TZL_GL_DYNAMIC_PARAM_API long tzl_gl_dynamic_param_attr_filter_min(void *host, void *attr, long ac, atom *av);
TZL_GL_DYNAMIC_PARAM_API long tzl_gl_dynamic_param_attr_filter_max(void *host, void *attr, long ac, atom *av);
TZL_GL_DYNAMIC_PARAM_API long tzl_gl_dynamic_param_param_getsize(void *compiler, symbol *name);
TZL_GL_DYNAMIC_PARAM_API long tzl_gl_dynamic_param_attr_getsize(void *host, symbol *alias);
TZL_GL_DYNAMIC_PARAM_API long tzl_gl_dynamic_param_attr_uses_min(void *host, symbol *alias);
TZL_GL_DYNAMIC_PARAM_API long tzl_gl_dynamic_param_attr_uses_max(void *host, symbol *alias);

#ifdef __cplusplus
}
#endif
