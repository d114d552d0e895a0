// The node "tzl_gl_node": a drawable that is itself a destination. Drawables whose
// `drawto` is the node's `name` make up its sub-scene, which the node draws inside its
// parent's pass with its own transform on top of the parent's view, or, with `capture`
// set through its render-target interface, renders into one to 32 textures before the
// parent's pass and then runs its passes over.
#pragma once

#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_GL_NODE_API __attribute__((visibility("default")))

// The flag word of the node's 3D-object set-up.
#define TZL_GL_NODE_OB3D_FLAGS 0xA0018L

// Read in place by the scene graph: keep the field order.
typedef struct _tzl_gl_node {
    object ob;
    t_ob3d *ob3d;
    long adapt_pending;  // a change of `dim` is queued
    float scale;         // backing scale factor of the destination's context view
    char world;          // tzl_world
    void *iface;         // the render-target interface; owned
    void *scene_dict;    // owned
    // Not part of the shared layout: set while the node draws or captures its
    // sub-scene, so that a sub-scene that contains the node again is cut there.
    long walking;
    long cycle_reported;  // said once until the node's destination or name changes
} t_tzl_gl_node;

TZL_GL_NODE_API long tzl_gl_node_init(void);
TZL_GL_NODE_API t_tzl_gl_node *tzl_gl_node_new(symbol *dest_name);
TZL_GL_NODE_API void tzl_gl_node_free(t_tzl_gl_node *x);
// The draw in the parent's pass: nothing while capturing.
TZL_GL_NODE_API long tzl_gl_node_draw(t_tzl_gl_node *x);
// The capture of the sub-scene, run by the parent's capture pass.
TZL_GL_NODE_API long tzl_gl_node_capture(void *node, void *owner);

#ifdef __cplusplus
}
#endif
