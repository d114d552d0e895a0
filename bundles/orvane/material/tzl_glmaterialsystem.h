// The material system: the generator record of each material (shading models, texture
// and option entries, heightmap mode), and the process-wide object that owns the Lua
// state the material templates run in, the registry of light, material and volume
// definitions read from material documents, and the two generation stages: settings to
// a named definition, a definition and a scene's lights to a shader description.
#pragma once

#include <stdint.h>

#include "ruv/core.h"
#include "ruv/dictionary.h"
#include "tzl_glmaterialparam.h"

#ifdef __cplusplus
#include <string>
extern "C" {
#endif

#define TZL_MTLSYS_API __attribute__((visibility("default")))

#define TZL_GL_MATERIAL_GENERATOR_ENTRIES 16

typedef struct _tzl_gl_material_generator_entry {
    symbol *name;
    int32_t flag;
} tzl_gl_material_generator_entry;

// Entries stay sorted by name; once added an entry stays until the record is reset.
typedef struct _tzl_gl_material_generator {
    symbol *name;
    symbol *diffuse;
    symbol *specular;
    tzl_gl_material_generator_entry textures[TZL_GL_MATERIAL_GENERATOR_ENTRIES];
    long texture_count;
    tzl_gl_material_generator_entry options[TZL_GL_MATERIAL_GENERATOR_ENTRIES];
    long option_count;
    symbol *heightmap_mode;
} tzl_gl_material_generator;

TZL_MTLSYS_API tzl_gl_material_generator *tzl_gl_material_generator_create(void);
TZL_MTLSYS_API void tzl_gl_material_generator_destroy(tzl_gl_material_generator *g);
TZL_MTLSYS_API void tzl_gl_material_generator_reset(tzl_gl_material_generator *g);
TZL_MTLSYS_API long tzl_gl_material_generator_set_model(tzl_gl_material_generator *g, symbol *kind,
                                                        symbol *model);
TZL_MTLSYS_API long tzl_gl_material_generator_texture(tzl_gl_material_generator *g, symbol *name, long flag);
TZL_MTLSYS_API long tzl_gl_material_generator_option(tzl_gl_material_generator *g, symbol *name, long flag);
TZL_MTLSYS_API dictionary *tzl_gl_material_generator_get_description(tzl_gl_material_generator *g);

typedef struct _tzl_gl_material_system tzl_gl_material_system;

TZL_MTLSYS_API long tzl_gl_material_system_init(void);
TZL_MTLSYS_API tzl_gl_material_system *tzl_gl_material_system_get(void);
TZL_MTLSYS_API long tzl_gl_material_system_generate(tzl_gl_material_generator *g);
// Fills *text with the shader description of the material for its destination; the
// material receives its parameter lists through "set_params" and "set_uniforms".
TZL_MTLSYS_API long tzl_gl_material_system_get_tzs(void *material, symbol *type, void *text, long units);
TZL_MTLSYS_API long tzl_gl_material_system_read_source(const char *text);
TZL_MTLSYS_API long tzl_gl_material_system_read(symbol *name);

TZL_MTLSYS_API const char *tzl_gl_material_system_get_light_code(symbol *name);
TZL_MTLSYS_API tzl_gl_material_param_list *tzl_gl_material_system_get_light_defaults(symbol *name);
TZL_MTLSYS_API const char *tzl_gl_material_system_get_material_code(symbol *name);
TZL_MTLSYS_API tzl_gl_material_param_list *tzl_gl_material_system_get_material_defaults(symbol *name);
// The texture element texts of a material definition: their count, and one by index.
TZL_MTLSYS_API long tzl_gl_material_system_get_material_texture_count(symbol *name);
TZL_MTLSYS_API symbol *tzl_gl_material_system_get_material_texture(symbol *name, long index);
TZL_MTLSYS_API long tzl_gl_material_system_has_volume(symbol *name);

// The Lua state the templates run in.
struct lua_State;
TZL_MTLSYS_API struct lua_State *tzl_gl_material_system_lua_state(void);

// Whether the Oren-Nayar lookup table was found when the system was made.
TZL_MTLSYS_API long tzl_gl_material_system_uses_oren_nayer_lut(void);

#ifdef __cplusplus
}
// The text a shader description is written into.
typedef std::string tzl_gl_material_text;
#endif
