// The calls the passes make into the layers built beside the scene graph; each does
// nothing (or answers no) where the bundle lacks the layer.
#pragma once

#include "bundles/orvane/context/tzl_glstate.h"
#include "bundles/orvane/entry/tzl_glutil.h"
#include "ruv/core.h"

namespace scenegraph_hooks {

// The draw-info record of the capture helpers: the current context and a 3D-object record.
using DrawInfo = tzl_gl_drawinfo;

bool has_drawing_sequence();
void draw_preamble(void *ob3d);
void setup_transformation(void *ob3d, long flags, tzl_gl_state *state, void *camera);
bool can_preamble_transformation();
void preamble_transformation(void *ob3d, long flags, void *scenegraph, void *camera);
void preamble_lighting(void *ob3d, long flags, void *scenegraph);
void draw_axes();
bool can_update_from_anim_node();
void update_from_anim_node(void *ob3d, void *scenegraph, long force);
// The drawables waiting without destination look for one: whether any found one.
bool waiting_drawables_found_context();
void waiting_animators_join();
void node_capture(void *node, void *owner);
// A capture by the object into the named texture, or into the first count of its
// targets: whether it began.
bool begin_capture(void *ob, DrawInfo *di, symbol *name, long count);
void end_capture(DrawInfo *di, symbol *name, long count);
// The readback preference, null when the bundle's start-up is not there.
symbol *readback();

}  // namespace scenegraph_hooks
