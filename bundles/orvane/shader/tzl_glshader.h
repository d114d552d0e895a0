// Shaders: the parameter class "tzl_gl_shader_param" (one named input of a program with
// its shape, default, bounds and GL values), the program class "tzl_gl_shader_program"
// (one program text of a shader with its parameters) and the process-wide program
// cache, the shader object "tzl_gl_shader", its program loading and listings, its
// description documents and its GLSL back end.
#pragma once

#include <stdint.h>

#include "ruv/core.h"
#include "ruv/sysmem.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_SHADER_API __attribute__((visibility("default")))

// Results besides 0.
#define TZL_SHADER_EROR 0x45524F52L  // generic failure
#define TZL_SHADER_INVP 0x494E5650L  // missing object or value, or no memory
#define TZL_SHADER_MSTP 0x4D535450L  // no or wrong back end
#define TZL_SHADER_DUVL 0x4455564CL  // program source unavailable
#define TZL_SHADER_HUVL 0x4855564CL  // hardware or extension unavailable
#define TZL_SHADER_INOB 0x494E4F42L  // missing object

// Value kinds of a parameter.
enum { TZL_SHADER_KIND_INT = 0, TZL_SHADER_KIND_BOOL = 1, TZL_SHADER_KIND_FLOAT = 2 };

typedef struct _tzl_gl_shader_param {
    object ob;
    symbol *name;
    symbol *program;
    symbol *state;
    symbol *kind;  // "environment", "local", "attribute", else a uniform
    symbol *transform;
    symbol *type;
    symbol *description;
    long has_lower;
    long has_upper;
    long lower_count;
    float *lower_values;
    long upper_count;
    float *upper_values;
    long texture_unit;
    long element_size;
    long element_count;
    long value_kind;
    long rows;
    long columns;
    long default_count;
    atom *default_atoms;
    long value_count;
    atom *value_atoms;
    long float_count;
    float *float_values;
    long int_count;
    int32_t *int_values;
    long changed;
    long location;
} tzl_gl_shader_param;

TZL_SHADER_API long tzl_gl_shader_param_init(void);
TZL_SHADER_API tzl_gl_shader_param *tzl_gl_shader_param_new(symbol *name);
TZL_SHADER_API void tzl_gl_shader_param_free(tzl_gl_shader_param *x);
TZL_SHADER_API long tzl_gl_shader_param_reset(tzl_gl_shader_param *x);
TZL_SHADER_API long tzl_gl_shader_param_reset_excluding_default(tzl_gl_shader_param *x);
TZL_SHADER_API long tzl_gl_shader_param_destroy(tzl_gl_shader_param *x);
TZL_SHADER_API long tzl_gl_shader_param_destroy_excluding_default(tzl_gl_shader_param *x);
TZL_SHADER_API long tzl_gl_shader_param_setvalueof(tzl_gl_shader_param *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_param_create_default(tzl_gl_shader_param *x, long count);
TZL_SHADER_API long tzl_gl_shader_param_setdefault(tzl_gl_shader_param *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_param_update_default(tzl_gl_shader_param *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_param_restoredefault(tzl_gl_shader_param *x);
TZL_SHADER_API long tzl_gl_shader_param_setmin(tzl_gl_shader_param *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_param_setmax(tzl_gl_shader_param *x, symbol *s, long argc, atom *argv);
TZL_SHADER_API long tzl_gl_shader_programparam_setvalueof(tzl_gl_shader_param *x, symbol *s, long argc,
                                                          atom *argv);
TZL_SHADER_API long tzl_gl_shader_param_create_block(tzl_gl_shader_param *x);
TZL_SHADER_API long tzl_gl_shader_param_destroy_block(tzl_gl_shader_param *x);

// The shape a type name gives (kind, rows, columns); 1 when the name is listed.
long tzl_gl_shader_type_shape(symbol *type, long *kind, long *rows, long *columns);

typedef struct _tzl_gl_shader_program {
    object ob;
    symbol *key;
    symbol *name;
    symbol *source_file;
    long from_object;
    symbol *entry;
    ruv_handle source;
    long source_length;
    char *cached_text;
    long cached_length;
    long instruction_count;
    tzl_gl_shader_param **params;
    long param_count;
    long param_capacity;
    symbol *language;
    symbol *profile;
    symbol *type;
    uint32_t target;
    uint32_t date;
    long vertices_out;
    symbol *input_type;
    symbol *output_type;
    long gl_object;
} tzl_gl_shader_program;

TZL_SHADER_API long tzl_gl_shader_program_init(void);
TZL_SHADER_API tzl_gl_shader_program *tzl_gl_shader_program_new(void);
TZL_SHADER_API void tzl_gl_shader_program_free(tzl_gl_shader_program *x);
TZL_SHADER_API long tzl_gl_shader_program_reset(tzl_gl_shader_program *x);
TZL_SHADER_API long tzl_gl_shader_program_param_init(tzl_gl_shader_program *x, long count, long make);
TZL_SHADER_API long tzl_gl_shader_program_param_resize(tzl_gl_shader_program *x, long count);
TZL_SHADER_API tzl_gl_shader_param *tzl_gl_shader_program_get_param_by_name(tzl_gl_shader_program *x,
                                                                            symbol *name);

// The program cache.
typedef struct _tzl_gl_shader_cache_entry {
    object ob;
    symbol *key;
    symbol *source_file;
    char *text;
    long length;
    uint32_t date;
} tzl_gl_shader_cache_entry;

TZL_SHADER_API long tzl_gl_shader_cache_init(void);
TZL_SHADER_API long tzl_gl_shader_cache_entry_init(void);
TZL_SHADER_API long tzl_gl_shader_cache_lookup(tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_cache_insert(tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_cache_flush(void);
TZL_SHADER_API tzl_gl_shader_cache_entry *tzl_gl_shader_cache_entry_new(tzl_gl_shader_program *program);
TZL_SHADER_API void tzl_gl_shader_cache_entry_free(tzl_gl_shader_cache_entry *entry);
TZL_SHADER_API long tzl_gl_shader_cache_entry_reset(tzl_gl_shader_cache_entry *entry);
TZL_SHADER_API long tzl_gl_shader_cache_entry_create(tzl_gl_shader_cache_entry *entry,
                                                     tzl_gl_shader_program *program);
TZL_SHADER_API long tzl_gl_shader_cache_entry_destroy(tzl_gl_shader_cache_entry *entry);
// The number of entries the cache holds.
long tzl_gl_shader_cache_size(void);

#ifdef __cplusplus
}
#endif
