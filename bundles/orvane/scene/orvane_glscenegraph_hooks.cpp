// What the passes call of the layers built beside the scene graph: the drawing sequence,
// the animation node link, the destination search, the animators, the nodes and the
// capture helpers.
#include "orvane_glscenegraph_hooks.h"

#include "bundles/orvane/context/tzl_glstate.h"
#include "bundles/orvane/entry/tzl_glinit.h"
#include "bundles/orvane/ob3d/tzl_ob3d_draw.h"
#include "tzl_glanimator.h"
#include "tzl_glnode.h"

namespace scenegraph_hooks {

void draw_preamble(void *ob3d)
{
    ob3d_draw_preamble(ob3d);
}

void setup_transformation(void *ob3d, long flags, tzl_gl_state *state, void *camera)
{
    ob3d_setup_transformation(ob3d, flags, state, camera);
}

void preamble_transformation(void *ob3d, long flags, void *scenegraph, void *camera)
{
    ob3d_preamble_transformation(ob3d, flags, scenegraph, camera);
}

void preamble_lighting(void *ob3d, long flags, void *scenegraph)
{
    ob3d_preamble_lighting(ob3d, flags, scenegraph, nullptr, 0, nullptr);
}

void draw_axes()
{
    ob3d_draw_axes();
}

void update_from_anim_node(void *ob3d, void *scenegraph, long force)
{
    ob3d_update_from_anim_node(ob3d, scenegraph, force);
}

bool waiting_drawables_found_context()
{
    return tzl_gl_ob3d_freelist_check() != 0;
}

void waiting_animators_join()
{
    tzl_gl_scenegraph_check_animators();
}

void node_capture(void *node, void *owner)
{
    tzl_gl_node_capture(node, owner);
}

bool begin_capture(void *ob, DrawInfo *di, symbol *name, long count)
{
    if (tzl_gl_drawinfo_setup(ob, di)) return false;
    return tzl_gl_begincapture(di, name, count) == 0;
}

void end_capture(DrawInfo *di, symbol *name, long count)
{
    tzl_gl_endcapture(di, name, count);
}

symbol *readback()
{
    return _tzl_glreadback;
}

}  // namespace scenegraph_hooks
