// The material object "tzl_gl_material": a 3D object that draws nothing, carries the
// shading models, shading parameters, eight texture slots, fog type and heightmap mode
// of a surface, and owns the GLSL shader the material system generates for them and
// for the lights of its destination. The shader is regenerated at the first bind after
// a change, never per frame.
#pragma once

#include <stdint.h>

#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "ruv/core.h"
#include "ruv/dictionary.h"
#include "tzl_glmaterialparam.h"
#include "tzl_glmaterialsystem.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_GL_MATERIAL_API __attribute__((visibility("default")))

#define TZL_GL_MATERIAL_SLOTS 8

typedef struct _tzl_gl_material {
    object ob;
    t_ob3d *ob3d;
    void *shader;  // owned tzl_gl_shader
    symbol *type;
    void *source;  // owned: the last shader description text
    symbol *fog;
    symbol *texture_names[TZL_GL_MATERIAL_SLOTS];
    void *slot_textures[TZL_GL_MATERIAL_SLOTS];  // owned: a texture each, or a cube map
    tzl_gl_material_shader *parameter_holder;    // owned
    tzl_gl_material_param_list *uniforms;        // owned, or null
    long override;
    long activeinput;
    long rebuild;
    long targets;
    tzl_gl_material_generator *generator;  // owned
    long generate;
    float diffuse_size;
    float diffuse_smooth;
    float specular_size;
    float specular_smooth;
    float roughness;
    float darkness;
    float shadow_radius;
    float shadow_eps;
    float shadow_hard;
    symbol *heightmap_mode;
    char vtf_seen;
    void *editor;  // owned text editor window showing `source`, or null
} t_tzl_gl_material;

TZL_GL_MATERIAL_API long tzl_gl_material_init(void);
TZL_GL_MATERIAL_API t_tzl_gl_material *tzl_gl_material_new(symbol *dest_name);
TZL_GL_MATERIAL_API void tzl_gl_material_free(t_tzl_gl_material *x);
TZL_GL_MATERIAL_API long tzl_gl_material_bind(t_tzl_gl_material *x, symbol *s, long argc, atom *argv);
TZL_GL_MATERIAL_API long tzl_gl_material_unbind(t_tzl_gl_material *x, symbol *s, long argc, atom *argv);
TZL_GL_MATERIAL_API long tzl_gl_material_do_generate(t_tzl_gl_material *x);
TZL_GL_MATERIAL_API long tzl_gl_material_rebuild_shader(t_tzl_gl_material *x);
TZL_GL_MATERIAL_API long tzl_gl_material_build_shader(t_tzl_gl_material *x);
TZL_GL_MATERIAL_API long tzl_gl_material_setparam(t_tzl_gl_material *x, symbol *s, long argc, atom *argv);
TZL_GL_MATERIAL_API long tzl_gl_material_generator_do(t_tzl_gl_material *x, symbol *kind, symbol *name,
                                                      long flag);
// The generated shader description text (empty before the first build).
TZL_GL_MATERIAL_API const char *tzl_gl_material_source(t_tzl_gl_material *x);

// Registers the materials' Lua methods (clone, copy_texture) in a Lua state.
struct lua_State;
TZL_GL_MATERIAL_API void tzl_gl_material_lua_register(struct lua_State *L);

// Slot kinds: the kind of an index (the empty symbol outside 0 to 7), the index of a kind
// (-1 for a name that is not one).
TZL_GL_MATERIAL_API symbol *tzl_gl_material_slot_kind(long index);
TZL_GL_MATERIAL_API long tzl_gl_material_slot_index(symbol *kind);

// Descriptions, textures from descriptions, thumbnails and clones. A description is a
// new dictionary the caller owns; with a path stem its textures and thumbnail are also
// written as PNG files beside it.
TZL_GL_MATERIAL_API dictionary *tzl_gl_material_get_description(t_tzl_gl_material *x, symbol *path);
TZL_GL_MATERIAL_API dictionary *tzl_gl_material_write_textures(t_tzl_gl_material *x, symbol *path);
TZL_GL_MATERIAL_API long tzl_gl_material_set_textures(t_tzl_gl_material *x, symbol *path, dictionary *d);
// The classes a thumbnail is drawn with are there: 0, else 'EROR' (asked again next time).
TZL_GL_MATERIAL_API long tzl_gl_material_check_thumbnail_objects(void);
TZL_GL_MATERIAL_API long tzl_gl_material_generate_thumbnail(t_tzl_gl_material *x, void *wrapper);
TZL_GL_MATERIAL_API t_tzl_gl_material *tzl_gl_material_clone(t_tzl_gl_material *x);
TZL_GL_MATERIAL_API long tzl_gl_material_do_clone(t_tzl_gl_material *src, t_tzl_gl_material *dst);
TZL_GL_MATERIAL_API long tzl_gl_material_copy_texture(t_tzl_gl_material *x, symbol *kind, void *matrix);

#ifdef __cplusplus
}
#endif
