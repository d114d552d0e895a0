// The drawing sequence of a drawable (begin, preamble, its own "ob3d_draw", end), the
// finding of a destination for drawables that have none, and the override word with
// which nodes and cameras impose attributes on what they draw.
#pragma once

#include "bundles/orvane/context/tzl_glstate.h"
#include "tzl_ob3d.h"

#ifdef __cplusplus
extern "C" {
#endif

// Bits of the override word, one per attribute a node or camera can impose.
enum : long {
    TZL_OVERRIDE_COLOR = 0x1,
    TZL_OVERRIDE_SMOOTH_SHADING = 0x2,
    TZL_OVERRIDE_POLY_MODE = 0x4,
    TZL_OVERRIDE_CULL_FACE = 0x8,
    TZL_OVERRIDE_POINT_SIZE = 0x10,
    TZL_OVERRIDE_LINE_WIDTH = 0x20,
    TZL_OVERRIDE_DEPTH_ENABLE = 0x40,
    TZL_OVERRIDE_DEPTH_CLEAR = 0x80,
    TZL_OVERRIDE_BLEND_MODE = 0x100,
    TZL_OVERRIDE_BLEND_ENABLE = 0x200,
    TZL_OVERRIDE_ANTIALIAS = 0x400,
    TZL_OVERRIDE_TWO_SIDED = 0x800,
    TZL_OVERRIDE_LIGHTING_ENABLE = 0x1000,
    TZL_OVERRIDE_AUTO_MATERIAL = 0x2000,
    TZL_OVERRIDE_SHININESS = 0x4000,
    TZL_OVERRIDE_MAT_AMBIENT = 0x8000,
    TZL_OVERRIDE_MAT_DIFFUSE = 0x10000,
    TZL_OVERRIDE_MAT_SPECULAR = 0x20000,
    TZL_OVERRIDE_MAT_EMISSION = 0x40000,
    TZL_OVERRIDE_AXES = 0x80000,
    TZL_OVERRIDE_FOG_PARAMS = 0x100000,
    TZL_OVERRIDE_FOG_COLOR = 0x200000,
    TZL_OVERRIDE_FOG_DENSITY = 0x400000,
    TZL_OVERRIDE_FOG_RANGE = 0x800000,
    TZL_OVERRIDE_DEPTH_WRITE = 0x1000000,
};

// Slots the caller of tzl_gl_attr_names_from_override gives, all null.
#define TZL_OVERRIDE_NAME_SLOTS 25

// ---- Drawing sequence ----

// Set by nobody in the bundle: non-zero wraps every drawable in glPushAttrib/glPopAttrib.
extern TZL_OB3D_API long _tzl_glattribpush;

TZL_OB3D_API long ob3d_draw_begin(void *ob3d, long full);
TZL_OB3D_API long ob3d_draw_preamble(void *ob3d);
TZL_OB3D_API long ob3d_draw_end(void *ob3d, long full);
TZL_OB3D_API long ob3d_setup_transformation(void *ob3d, long flags, tzl_gl_state *state, void *camera);
TZL_OB3D_API long ob3d_preamble_transformation(void *ob3d, long flags, void *scenegraph, void *camera);
TZL_OB3D_API long ob3d_preamble_lighting(void *ob3d, long flags, void *scenegraph, void *override_source,
                                         long override_word, void *material_ob3d);
TZL_OB3D_API long ob3d_preamble_bounds(void *ob3d);
TZL_OB3D_API void ob3d_draw_axes(void);
// The world transform brought up to date from the animation node in use.
TZL_OB3D_API long ob3d_update_from_anim_node(void *ob3d, void *scenegraph, long force);

// The object GL errors and drawing messages are reported for.
TZL_OB3D_API void ruv_tzl_ob3d_seterrorob(void *ob);
TZL_OB3D_API void *ruv_tzl_ob3d_geterrorob(void);

// ---- Destinations ----

TZL_OB3D_API long tzl_gl_ob3d_freelist_check(void);
TZL_OB3D_API long tzl_gl_ob3d_find_context_name(void *x, long *found);
TZL_OB3D_API symbol *tzl_ob3d_find_context(void *patcher, symbol *classname, void **parent);
TZL_OB3D_API long find_gl_render(void *patcher, symbol *name);
TZL_OB3D_API long tzl_ob3d_patcher_grab(void *patcher, void *node, symbol *name);
TZL_OB3D_API long tzl_ob3d_patcher_has_context(void *patcher, void *node);
TZL_OB3D_API void *tzl_ob3d_init_jpatcher(void *ob3d, void *x);
TZL_OB3D_API symbol *tzl_ob3d_init_jpatcher_render(void *x);
TZL_OB3D_API void *tzl_ob3d_find_render_in_patcher(void *patcher, symbol *classname, void **parent);
TZL_OB3D_API long tzl_gl_ob3d_activate_renderer(void *x);
// Restarts the check's throttle and sets the clock it reads in milliseconds (null: the
// scheduler's system time); for tests.
TZL_OB3D_API void tzl_gl_ob3d_freelist_reset_timing(double (*clock)(void));
// Defines the preference "defaultglcontext" (the application keeps its value).
TZL_OB3D_API void tzl_ob3d_define_preferences(void);

// ---- Override word ----

TZL_OB3D_API long tzl_ob3d_attr_propagate_init(void *c, method setter, method array_setter);
TZL_OB3D_API long tzl_gl_propagate_setattr_ob3d(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_gl_propagate_setattr_array_ob3d(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_gl_propagate_restore_setattr_ob3d(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_gl_propagate_restore_setattr_array_ob3d(void *x, void *attr, long ac, atom *av);
TZL_OB3D_API long tzl_ob3d_set_override_attr(void *x, symbol *attr, long ac);
TZL_OB3D_API long tzl_gl_attr_names_from_override(void *x, symbol **names);
// The bit of an attribute name, 0 for a name outside the word.
TZL_OB3D_API long tzl_ob3d_override_bit(symbol *attr);

#ifdef __cplusplus
}
#endif
