// The calls the passes make into the layers built beside the scene graph.
#pragma once

#include "bundles/orvane/context/tzl_glstate.h"
#include "bundles/orvane/entry/tzl_glutil.h"
#include "ruv/core.h"

namespace scenegraph_hooks {

// The draw-info record of the capture helpers: the current context and a 3D-object record.
using DrawInfo = tzl_gl_drawinfo;

void draw_preamble(void *ob3d);
void setup_transformation(void *ob3d, long flags, tzl_gl_state *state, void *camera);
void preamble_transformation(void *ob3d, long flags, void *scenegraph, void *camera);
void preamble_lighting(void *ob3d, long flags, void *scenegraph);
void draw_axes();
void update_from_anim_node(void *ob3d, void *scenegraph, long force);
// The drawables waiting without destination look for one: whether any found one.
bool waiting_drawables_found_context();
void waiting_animators_join();
void node_capture(void *node, void *owner);
// A capture by the object into the named texture, or into the first count of its
// targets: whether it began.
bool begin_capture(void *ob, DrawInfo *di, symbol *name, long count);
void end_capture(DrawInfo *di, symbol *name, long count);
// The readback preference ("fbo", "rtt" or "ctt").
symbol *readback();

}  // namespace scenegraph_hooks
