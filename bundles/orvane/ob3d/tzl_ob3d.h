// The 3D-object base of every drawable GL class: the per-class record kept in the
// class's private method `this_is_the_tzl_class3d`, the set-up that gives a class the
// common methods and attributes for its flag word, and the per-instance record with
// its construction, attachment, release, accessors and attribute handlers.
#pragma once

#include <stdint.h>

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

// Functions of this header are seen from outside the bundle.
#define TZL_OB3D_API __attribute__((visibility("default")))

// The flag bits of tzl_ob3d_setup: each leaves a group out (or, for the light group,
// the camera group and the draw-without-begin bit, adds or changes something).
enum : long {
    TZL_OB3D_NO_ROTATION_SCALE = 0x1,
    TZL_OB3D_NO_POLY = 0x2,
    TZL_OB3D_NO_BLEND = 0x4,
    TZL_OB3D_NO_TEXTURE = 0x8,
    TZL_OB3D_NO_MATRIXOUTPUT = 0x10,
    TZL_OB3D_NO_AUTOMATIC = 0x20,
    TZL_OB3D_NO_DEPTH = 0x80,
    TZL_OB3D_NO_ANTIALIAS = 0x100,
    TZL_OB3D_NO_FOG = 0x200,
    TZL_OB3D_NO_LIGHTING_MATERIAL = 0x400,
    TZL_OB3D_HAS_LIGHT = 0x800,
    TZL_OB3D_HAS_CAMERA = 0x1000,
    TZL_OB3D_NO_DEST = 0x2000,
    TZL_OB3D_NO_COLOR = 0x4000,
    TZL_OB3D_NO_TEXTURE_METHOD = 0x8000,
    TZL_OB3D_NO_SHADER = 0x10000,
    TZL_OB3D_DRAW_NO_BEGIN_END = 0x20000,
    TZL_OB3D_NOT_DRAWN = 0x40000,
    TZL_OB3D_NO_BOUNDS = 0x80000,
    TZL_OB3D_OBSOLETE_ANIM = 0x100000,
    TZL_OB3D_IN_DRAW_BEGIN = 0x1000,  // set on the flag word for the length of ob3d_draw_begin
};

#define TZL_OB3D_MAX_NAMES 32

// Results besides 0.
#define TZL_OB3D_ERR_GENERIC 0x45524F52L      // 'EROR'
#define TZL_OB3D_ERR_INVALID_PTR 0x494E5650L  // 'INVP'
#define TZL_OB3D_ERR_OUT_OF_MEM 0x4F4D454DL   // 'OMEM'

// One per 3D class, never freed.
typedef struct _tzl_class3d {
    int64_t offset;  // where an instance keeps the pointer to its record
    int64_t flags;   // the flag word given to tzl_ob3d_setup
} t_tzl_class3d;

// The per-instance record; the attribute of each field is named beside it.
typedef struct _ob3d {
    void *owner;
    long enable;                // enable
    long dest_dim[2];           // dest_dim
    float world_transform[16];  // the animation node's world transform
    float color[4];             // color, gl_color
    float aux_color[4];         // aux_color
    long poly_mode[2];          // poly_mode
    long cull_face;             // cull_face
    float point_size;           // point_size
    float line_width;           // line_width
    long blend_mode[2];         // blend_mode
    symbol *blend;              // blend
    long blend_enable;          // blend_enable
    long smooth_shading;        // smooth_shading
    long lighting_enable;       // lighting_enable
    long shadow_caster;         // shadow_caster
    long two_sided;             // two_sided
    long tex_map;               // tex_map
    float tex_plane_s[4];       // tex_plane_s
    float tex_plane_t[4];       // tex_plane_t
    float texrotate;            // texrotate
    float texzoom[2];           // texzoom
    float texanchor[2];         // texanchor
    long auto_material;         // auto_material
    float shininess;            // shininess
    float mat_ambient[4];       // mat_ambient
    float mat_diffuse[4];       // mat_diffuse
    float mat_specular[4];      // mat_specular
    float mat_emission[4];      // mat_emission
    long depth_enable;          // depth_enable
    long depth_write;           // depth_write
    void *ui_args[2];           // the arguments of the last do_ob3d_ui
    long axes;                  // axes
    long ortho;                 // ortho
    long antialias;             // antialias
    long fog;                   // fog
    float fog_params[7];        // fog_params: colour, density, start, end
    float camera[3];            // camera
    float lookat[3];            // lookat
    float up[3];                // up
    float lens_angle;           // lens_angle
    float near_clip;            // near_clip
    float far_clip;             // far_clip
    float light_global_ambient[4];
    float light_ambient[4];
    float light_diffuse[4];
    float light_specular[4];
    float light_position[4];
    long viewalign;                       // viewalign
    long matrixoutput;                    // matrixoutput
    long automatic;                       // automatic
    long ui;                              // 1 when the owner's class has "ob3d_ui"
    symbol *shader;                       // shader
    symbol *material;                     // material
    long inherit[8];                      // inherit_poly ... inherit_all
    symbol *capture[TZL_OB3D_MAX_NAMES];  // capture
    long capture_count;
    symbol *texture[TZL_OB3D_MAX_NAMES];  // texture
    long texturecount;                    // texturecount: the texture count seen
    long texture_count;                   // count field of texture
    long layer;                           // layer
    long depth_clear;                     // depth_clear
    long transform_reset;                 // transform_reset
    long boundcalc;                       // boundcalc
    float bounds[6];                      // bounds
    float aabb[6];                        // aabb
    long drawbounds;                      // drawbounds
    long bounds_changed;
    void *render_ptr;                    // the render object that draws this drawable
    void *chunk;                         // the chunk last drawn
    void *own_chunk;                     // owned: the transformed copy for matrix output 2
    symbol *drawto[TZL_OB3D_MAX_NAMES];  // drawto
    long drawto_count;
    symbol *name;                 // name
    symbol *render_sym;           // "tzl_r3nd3r_" + the first destination name
    symbol *node_name;            // anim: the animation node in use
    symbol *requested_node_name;  // the name given to anim
    void *own_node;               // owned
    symbol *animmode;             // animmode
    long rotatexyz_pending;
    symbol *rotate_order;     // rotate_order
    long apply_transform;     // apply_transform: 0 nothing, 1 world, 2 local
    void *outlet;             // matrix outlet of the box wrapper
    void *box;                // the box wrapper
    long dirty;               // the destination changed
    long override;            // override
    void *patcher;            // the patcher the drawable was made in
    long implicit_context;    // implicit_context
    void *internal_material;  // owned
    symbol *matfile;          // matfile
    long shading;             // bits: 1 shader named, 2 material named, 4 internal material in use
    symbol *filterclass;      // filterclass
    char shadow_pass;
    char many_targets;
    float last_modelview[16];
    float last_projection[16];
    char gl_error_primed;
    char projection_pushed;  // the drawing set-up pushed an extra projection to undo at its end
    char tops_saved;         // begin kept the drawing state's matrices below for end to put back
    float saved_projection[16];
    float saved_modelview[16];
    t_tzl_class3d *class3d;
} t_ob3d;

// Class set-up: the class3d record (null when it could not be allocated).
TZL_OB3D_API void *tzl_ob3d_setup(void *c, long ob3d_offset, long flags);
// The class3d record of an object's class, null for an object of no 3D class.
TZL_OB3D_API t_tzl_class3d *tzl_ob3d_class3d(void *x);

// Construction, attachment, lookup and release.
TZL_OB3D_API void *tzl_ob3d_new(void *x, symbol *dest_name);
TZL_OB3D_API long tzl_ob3d_set(void *x, void *ob3d);
TZL_OB3D_API void tzl_ob3d_free(void *x);
TZL_OB3D_API void *tzl_ob3d_get(void *x);
TZL_OB3D_API void *tzl_ob3d_get_ob3d(void *x);
TZL_OB3D_API long tzl_ob3d_get_offset(void *x);
TZL_OB3D_API void *tzl_ob3d_attach(void *x, void *box, void *outlet);
TZL_OB3D_API long tzl_ob3d_set_context(void *x);
TZL_OB3D_API void *tzl_ob3d_get_contextview(void *x);
TZL_OB3D_API void *ob3d_get_scenegraph(void *ob3d);
TZL_OB3D_API long ob3d_is_capturing(void *ob3d);
// The n-th capture name counted from 1; the empty symbol outside 1 to 32.
TZL_OB3D_API symbol *tzl_ob3d_gettarget(void *ob3d, long n);

// Accessors.
TZL_OB3D_API void *ob3d_tzlob_get(void *ob3d);
TZL_OB3D_API void *ob3d_patcher_get(void *ob3d);
TZL_OB3D_API long ob3d_auto_get(void *ob3d);
TZL_OB3D_API long ob3d_enable_get(void *ob3d);
TZL_OB3D_API long ob3d_ui_get(void *ob3d);
TZL_OB3D_API void *ob3d_outlet_get(void *ob3d);
TZL_OB3D_API long ob3d_dirty_get(void *ob3d);
TZL_OB3D_API void ob3d_dirty_set(void *ob3d, long value);
TZL_OB3D_API void ob3d_dest_dim_set(void *ob3d, long width, long height);
TZL_OB3D_API void ob3d_dest_dim_get(void *ob3d, long *width, long *height);
TZL_OB3D_API void ob3d_render_ptr_set(void *ob3d, void *render);
TZL_OB3D_API void *ob3d_render_ptr_get(void *ob3d);
TZL_OB3D_API void ob3d_set_color(void *ob3d, float *color);
TZL_OB3D_API void ob3d_get_color(void *ob3d, float *color);
TZL_OB3D_API long ob3d_texture_count(void *ob3d);

// Private methods.
TZL_OB3D_API long tzl_ob3d_ui(void *x, void *a, void *b);
TZL_OB3D_API long tzl_ob3d_renderer_set(void *x, void *render);
TZL_OB3D_API void *tzl_ob3d_renderer_get(void *x);
TZL_OB3D_API long tzl_ob3d_get_chunk(void *x, void **chunk);
TZL_OB3D_API void *tzl_ob3d_getpatcher(void *x);
TZL_OB3D_API long tzl_ob3d_calcbounds(void *x, void *chunk, void *cache);
TZL_OB3D_API long tzl_ob3d_tzl_gl_texture(void *x, symbol *s, long ac, atom *av);

// Attribute handlers: getters fill *ac atoms of *av (allocated when *av is null).
TZL_OB3D_API long tzl_ob3d_attr_offset_get(void *x, void *attr, long *ac, atom **av);
TZL_OB3D_API long tzl_ob3d_attr_offset_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_attr_offset_array_get(void *x, void *attr, long *ac, atom **av);
TZL_OB3D_API long tzl_ob3d_attr_offset_array_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_dest_name_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_layer_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_enable_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_filterclass_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_camera_attr_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_transform_attr_get(void *x, void *attr, long *ac, atom **av);
TZL_OB3D_API long tzl_ob3d_transform_attr_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_rotatexyz_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_attr_color_get(void *x, void *attr, long *ac, atom **av);
TZL_OB3D_API long tzl_ob3d_attr_color_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_attr_gl_color_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_blend_mode_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_blend_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_attr_fog_color_get(void *x, void *attr, long *ac, atom **av);
TZL_OB3D_API long tzl_ob3d_attr_fog_color_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_attr_fog_range_get(void *x, void *attr, long *ac, atom **av);
TZL_OB3D_API long tzl_ob3d_attr_fog_range_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_attr_fog_density_get(void *x, void *attr, long *ac, atom **av);
TZL_OB3D_API long tzl_ob3d_attr_fog_density_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_setattr_matfile(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_texture_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_capture_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_texgenparam_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_shader_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_material_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_name_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_boundcalc_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_bounds_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_anim_node_set(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_aabb_set(void *x, void *attr, long ac, atom *av);

// A count that moves on whenever any drawable's world box (`aabb`) changes: a copy of
// the boxes taken at one count is still theirs while the count stays the same.
TZL_OB3D_API uint64_t tzl_ob3d_aabb_epoch(void);
// The world box of the record becomes box (six floats), the count moving on when it
// changes.
TZL_OB3D_API void ob3d_aabb_store(t_ob3d *r, const float *box);

// The drawables without destination.
TZL_OB3D_API void tzl_gl_ob3d_freelist_append(void *x);
TZL_OB3D_API long tzl_gl_ob3d_freelist_remove(void *x);
TZL_OB3D_API long tzl_gl_ob3d_freelist_contains(void *x);

// The draw messages (the drawing sequence) and the hand-back of an implicit destination.
TZL_OB3D_API long tzl_ob3d_draw(void *x);
TZL_OB3D_API long tzl_ob3d_drawraw(void *x);
TZL_OB3D_API long tzl_ob3d_drawimmediate(void *x);
// drawimmediate for a caller that holds x's record already (the scene graph's walk).
TZL_OB3D_API long tzl_ob3d_drawimmediate_record(void *x, t_ob3d *record);
TZL_OB3D_API long tzl_ob3d_release_implicit(void *x);
// The animation messages, passed to the animation node in use with the record's
// animation mode; and the detach of a node given by name, to be attached again.
TZL_OB3D_API long tzl_ob3d_animate(void *x, symbol *s, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_anim_resettointernal(void *x);
// Points between the world and the screen of the object's destination (three floats each;
// screen x, y in pixels from the top left, z the depth 0..1), always through the drawing
// state of its destination's scene graph; 'EROR' without one or for a point at infinity.
TZL_OB3D_API long tzl_ob3d_world_to_screen(void *x, float *world, float *screen);
TZL_OB3D_API long tzl_ob3d_screen_to_world(void *x, float *screen, float *world);
// The same for the render object and the gateway, made by the scene-graph layer: through
// the drawing state only for a drawable that needs it (view alignment or a reset),
// otherwise through the first active camera (to the screen) or the camera under the point
// (to the world); 0 without camera.
TZL_OB3D_API long tzl_gl_worldtoscreen(void *x, float *world, float *screen);
TZL_OB3D_API long tzl_gl_screentoworld(void *x, float *screen, float *world);
// A camera of a scene graph for a pixel: a negative coordinate gives the first active one.
TZL_OB3D_API void *tzl_ob3d_get_camera_with_coord(void *scenegraph, long x, long y);
// The symbol "<name>_<text>", where a text beginning with "./" and longer than two
// characters loses those two; null for a null text.
TZL_OB3D_API symbol *symbol_from_name_and_string(symbol *s, const char *text);

// Made by the scene-graph and drawing layers where the bundle has them; the set-up and
// the setters reach them when they are there. A slot is the bound-object slot of a
// render symbol.
long tzl_gl_scenegraph_enter(void *ob3d, void **slot) __attribute__((weak));
long tzl_gl_scenegraph_leave(void *ob3d, void **slot) __attribute__((weak));
void tzl_gl_scenegraph_dirty(void **slot) __attribute__((weak));
void tzl_gl_scenegraph_node_release(void **slot) __attribute__((weak));

long tzl_ob3d_chunk_notify(void *x) __attribute__((weak));
long tzl_ob3d_import_material(void *x, symbol *s, long ac, atom *av) __attribute__((weak));
long tzl_ob3d_export_material(void *x, symbol *s, long ac, atom *av) __attribute__((weak));

#ifdef __cplusplus
}
#endif
