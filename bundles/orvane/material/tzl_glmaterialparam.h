// Parameters of generated material shaders: the parameter object (a uniform's name,
// the alias it has in material or light code, its type, current and default values and,
// for samplers, its texture name and unit), lists of parameters keyed by symbol that
// count their references, and the parameter holder each material keeps its current
// list in.
#pragma once

#include "platform/tazzle/tazzleapi.h"
#include "ruv/core.h"
#include "ruv/dictionary.h"
#include "ruv/hashtab.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_MTL_API __attribute__((visibility("default")))

typedef struct _tzl_gl_material_param {
    object ob;
    symbol *name;
    symbol *alias;
    symbol *type;
    float *values;          // owned, count of them
    float *default_values;  // owned, count of them
    long count;
    symbol *texture;
    long unit;
    long references;
} tzl_gl_material_param;

// A parameter list: a kernel hash table from a symbol to a parameter.
typedef hashtab tzl_gl_material_param_list;

typedef struct _tzl_gl_material_shader {
    object ob;
    tzl_gl_material_param_list *params;  // owned, or null
} tzl_gl_material_shader;

TZL_MTL_API long tzl_gl_material_param_init(void);
TZL_MTL_API long tzl_gl_material_shader_init(void);

TZL_MTL_API tzl_gl_material_param *tzl_gl_material_param_new(symbol *name, symbol *alias, symbol *type);
TZL_MTL_API void tzl_gl_material_param_free(tzl_gl_material_param *x);
TZL_MTL_API long tzl_gl_material_param_is_sampler(tzl_gl_material_param *x);
// Drops one reference; frees the parameter when it held at most one.
TZL_MTL_API void tzl_gl_material_param_release(tzl_gl_material_param *x);

TZL_MTL_API tzl_gl_material_param_list *tzl_gl_material_param_list_new(void);
TZL_MTL_API long tzl_gl_material_param_list_add_alias(tzl_gl_material_param_list *list,
                                                      tzl_gl_material_param *p);
TZL_MTL_API long tzl_gl_material_param_list_add_name(tzl_gl_material_param_list *list,
                                                     tzl_gl_material_param *p);
// Stores under any key, releasing what was stored there.
TZL_MTL_API long tzl_gl_material_param_list_add(tzl_gl_material_param_list *list, symbol *key,
                                                tzl_gl_material_param *p);
TZL_MTL_API tzl_gl_material_param *tzl_gl_material_param_list_get_param(tzl_gl_material_param_list *list,
                                                                        symbol *key);
typedef void (*tzl_gl_material_param_fn)(tzl_gl_material_param *p, void *arg);
TZL_MTL_API void tzl_gl_material_param_list_funall(tzl_gl_material_param_list *list,
                                                   tzl_gl_material_param_fn fn, void *arg);
// Copies the values of every parameter of a into the parameter of the same key in b
// when their types agree (any two "samplerTzl" types agree), with texture and unit.
TZL_MTL_API void tzl_gl_material_param_list_merge(tzl_gl_material_param_list *a,
                                                  tzl_gl_material_param_list *b);
TZL_MTL_API void tzl_gl_material_param_list_free(tzl_gl_material_param_list *list);

TZL_MTL_API tzl_gl_material_shader *tzl_gl_material_shader_new(void);
TZL_MTL_API void tzl_gl_material_shader_free(tzl_gl_material_shader *x);
TZL_MTL_API long tzl_gl_material_shader_get_params(tzl_gl_material_shader *x,
                                                   tzl_gl_material_param_list **place);
TZL_MTL_API long tzl_gl_material_shader_get_param(tzl_gl_material_shader *x, symbol *name, long *count,
                                                  atom **values);
TZL_MTL_API long tzl_gl_material_shader_set_params(tzl_gl_material_shader *x,
                                                   tzl_gl_material_param_list *list);
TZL_MTL_API long tzl_gl_material_shader_set_param(tzl_gl_material_shader *x, symbol *s, long argc,
                                                  atom *argv);
TZL_MTL_API dictionary *tzl_gl_material_shader_get_description(tzl_gl_material_shader *x);

// What the material side has done since the process started: definitions generated,
// shader descriptions made, shaders built, parameter lists and parameters made; and the
// materials alive now.
typedef struct _tzl_gl_material_counters {
    long materials;
    long generations;
    long descriptions;
    long builds;
    long lists;
    long params;
} tzl_gl_material_counters;
TZL_MTL_API tzl_gl_material_counters tzl_gl_material_get_counters(void);

#ifdef __cplusplus
}
// The counters, for the material side's own code to count in.
tzl_gl_material_counters &tzl_gl_material_counting(void);
#endif
