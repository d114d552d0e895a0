// The scene graph: one per render context name, bound to the name's render symbol
// ("tzl_r3nd3r_" + name), knowing every drawable, camera, light, material, pass, node
// and animator that draws into the name, and running their per-frame set-up and the
// capture and draw passes over its clients when the owner of the context draws.
#pragma once

#include <stdint.h>

#include "bundles/orvane/context/tzl_glcontextname.h"
#include "bundles/orvane/context/tzl_glstate.h"
#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

// Functions of this header are seen from outside the bundle.
#define TZL_GL_SCENEGRAPH_API __attribute__((visibility("default")))

// Owner kinds.
enum : long {
    TZL_GL_SCENEGRAPH_OWNER_OTHER = 0,
    TZL_GL_SCENEGRAPH_OWNER_RENDER = 1,
    TZL_GL_SCENEGRAPH_OWNER_NODE = 2,
};

typedef struct _tzl_gl_scenegraph t_tzl_gl_scenegraph;

// ---- Registry and lookup ------------------------------------------------------------

// Null name: the current scene graph; the empty symbol: none; any other name: the scene
// graph bound to its render symbol, made when absent. A name too long for a render
// symbol is refused with a console error and gives none.
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_getscenegraph(symbol *name);
TZL_GL_SCENEGRAPH_API void *tzl_gl_getscenegraph(symbol *name);
// The scene graph bound to the name's render symbol, or none; never makes one.
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_getscenegraph_if_exists(symbol *name);
// The scene graph bound to the render symbol of the object's 3D-object record.
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_getscenegraph_fromptr(void *ob);
// The root of the drawto chain; a chain that comes back to itself through other scene
// graphs is cut with a console error naming the context, and gives none.
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_get_root(void *scenegraph);
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_get_root_fromptr(void *ob);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_setctxname(void *scenegraph, symbol *name);
TZL_GL_SCENEGRAPH_API void tzl_gl_scenegraph_set_current(void *scenegraph);
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_get_current(void);
TZL_GL_SCENEGRAPH_API tzl_gl_state *tzl_gl_scenegraph_get_state(void *scenegraph);
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_first_active_camera(void *scenegraph);
// Read access to the record's fields for the other layers.
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_get_owner(void *scenegraph);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_get_owner_kind(void *scenegraph);
TZL_GL_SCENEGRAPH_API symbol *tzl_gl_scenegraph_get_name(void *scenegraph);
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_get_current_camera(void *scenegraph);
TZL_GL_SCENEGRAPH_API void tzl_gl_scenegraph_set_current_camera(void *scenegraph, void *camera);
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_get_root_camera(void *scenegraph);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_get_cameras_drawn(void *scenegraph);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_get_capture_phase(void *scenegraph);
TZL_GL_SCENEGRAPH_API void tzl_gl_scenegraph_get_dim(void *scenegraph, long *width, long *height);
// The camera under a pixel of the destination, or none.
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_get_camera_with_coord(void *scenegraph, long x, long y);
// Calls fn for every draw and capture client, under the client-list mutex.
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_client_funall(void *scenegraph, void (*fn)(void *client, void *arg),
                                                           void *arg);
// The implicit context registered for a top-level patcher, or none.
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_checkscenegraphmap(void *patcher);

// ---- Pointer events, rays and the scene description ---------------------------------

// Dispatches a pointer event (the destination's eight pointer atoms) to the UI clients:
// 0, or the generic error code when there is neither a camera under the pointer nor a
// root camera.
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_do_ui(void *scenegraph, atom *pointer);
// The drawable whose axis-aligned box the ray (first point, second point: six floats)
// meets first, in this scene graph and its nodes' scene graphs; none for a ray whose two
// points are equal.
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_raytest_closest(void *scenegraph, const float *ray);
// Every drawable that can have bounds calculates them from now on.
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_setboundcalc(void *scenegraph);
// A new dictionary describing the scene; the atoms are option symbols ("internal",
// "modified_attrs", "all_attrs").
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_getscenedict(void *scenegraph, long argc, atom *argv);

// ---- Joining and leaving (slot: the bound-object slot of a render symbol) -----------

TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_enter(void *ob3d, void **slot);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_leave(void *ob3d, void **slot);
TZL_GL_SCENEGRAPH_API void tzl_gl_scenegraph_dirty(void **slot);
// The scene graph in the slot (named by a node that is being freed) is released.
TZL_GL_SCENEGRAPH_API void tzl_gl_scenegraph_node_release(void **slot);
// Frees the scene graph in the slot when nothing keeps it, clearing the slot.
TZL_GL_SCENEGRAPH_API void tzl_gl_scenegraph_free_if_empty(void **slot);
TZL_GL_SCENEGRAPH_API void tzl_gl_scenegraph_free(void *scenegraph);
// Every client gets the destination size and the owner as render destination.
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_update(void *scenegraph, void *owner);

// ---- Typed lists --------------------------------------------------------------------

TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_add_camera(void *scenegraph, void *camera);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_remove_camera(void *scenegraph, void *camera);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_add_material(void *scenegraph, void *material);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_remove_material(void *scenegraph, void *material);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_add_pass(void *scenegraph, void *pass);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_remove_pass(void *scenegraph, void *pass);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_add_light(void *scenegraph, void *light);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_remove_light(void *scenegraph, void *light);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_light_changed(void *scenegraph, void *light);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_update_materials(void *scenegraph);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_update_passes(void *scenegraph);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_camera_count(void *scenegraph);
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_get_camera(void *scenegraph, long n);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_animator_count(void *scenegraph);

// Lighting, over the lights of the scene graph's lighting reference.
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_nlights(void *scenegraph);
TZL_GL_SCENEGRAPH_API void *tzl_gl_scenegraph_get_light(void *scenegraph, long n);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_has_rendering_lights(void *scenegraph);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_setup_lights(void *scenegraph);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_enable_lights(void *scenegraph);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_disable_lights(void *scenegraph);

// Definition changes announced by the material system.
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_update_light_definition(symbol *type);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_update_material_definition(symbol *type);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_update_volume_definition(symbol *type);

// Registers the class "tzl_gl_scenegraph" (once; later calls answer 0).
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_init(void);

// ---- Drawing passes -----------------------------------------------------------------

// The node entries: a node's sub-scene, captured or drawn in its parent's pass.
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_capture_clients(void *scenegraph, void *node, symbol *name, long *size);
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_draw_clients(void *scenegraph, void *node, symbol *name, long *size);
// The lighting preamble of the lighting reference's owner, applied again.
TZL_GL_SCENEGRAPH_API long tzl_gl_scenegraph_setup_rendering(void *scenegraph);

// The preamble's bounds on values read from the drawables.
#define TZL_GL_MIN_POINT_SIZE 0.001f
#define TZL_GL_MAX_BLEND_INDEX 9
#define TZL_GL_MAX_SHININESS 128.0f

#ifdef __cplusplus
}
#endif
