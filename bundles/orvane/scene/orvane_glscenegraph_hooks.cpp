// What the passes call of the layers built beside the scene graph (the drawing sequence,
// the animation node link, the destination search, the animators, the nodes and the
// capture helpers), reached where the bundle has them and skipped where it does not.
// They are declared here alone, apart from those layers' headers.
#include "orvane_glscenegraph_hooks.h"

#include "bundles/orvane/context/tzl_glstate.h"

extern "C" {
long ob3d_draw_preamble(void *ob3d) __attribute__((weak));
long ob3d_setup_transformation(void *ob3d, long flags, tzl_gl_state *state, void *camera)
    __attribute__((weak));
long ob3d_preamble_transformation(void *ob3d, long flags, void *scenegraph, void *camera)
    __attribute__((weak));
long ob3d_preamble_lighting(void *ob3d, long flags, void *scenegraph, void *source, long word, void *material)
    __attribute__((weak));
void ob3d_draw_axes(void) __attribute__((weak));
long ob3d_update_from_anim_node(void *ob3d, void *scenegraph, long force) __attribute__((weak));
long tzl_gl_ob3d_freelist_check(void) __attribute__((weak));
long tzl_gl_scenegraph_check_animators(void) __attribute__((weak));
long tzl_gl_node_capture(void *node, void *owner) __attribute__((weak));
long tzl_gl_drawinfo_setup(void *drawable, tzl_gl_drawinfo *di) __attribute__((weak));
long tzl_gl_begincapture(tzl_gl_drawinfo *di, symbol *name, long count) __attribute__((weak));
long tzl_gl_endcapture(tzl_gl_drawinfo *di, symbol *name, long count) __attribute__((weak));
// How textures capture ("fbo", "rtt" or "ctt"), kept by the bundle's start-up.
extern symbol *_tzl_glreadback __attribute__((weak));
}

namespace scenegraph_hooks {

bool has_drawing_sequence()
{
    return ob3d_draw_preamble != nullptr;
}

void draw_preamble(void *ob3d)
{
    if (ob3d_draw_preamble) ob3d_draw_preamble(ob3d);
}

void setup_transformation(void *ob3d, long flags, tzl_gl_state *state, void *camera)
{
    if (ob3d_setup_transformation) ob3d_setup_transformation(ob3d, flags, state, camera);
}

bool can_preamble_transformation()
{
    return ob3d_preamble_transformation != nullptr;
}

void preamble_transformation(void *ob3d, long flags, void *scenegraph, void *camera)
{
    if (ob3d_preamble_transformation) ob3d_preamble_transformation(ob3d, flags, scenegraph, camera);
}

void preamble_lighting(void *ob3d, long flags, void *scenegraph)
{
    if (ob3d_preamble_lighting) ob3d_preamble_lighting(ob3d, flags, scenegraph, nullptr, 0, nullptr);
}

void draw_axes()
{
    if (ob3d_draw_axes) ob3d_draw_axes();
}

bool can_update_from_anim_node()
{
    return ob3d_update_from_anim_node != nullptr;
}

void update_from_anim_node(void *ob3d, void *scenegraph, long force)
{
    if (ob3d_update_from_anim_node) ob3d_update_from_anim_node(ob3d, scenegraph, force);
}

bool waiting_drawables_found_context()
{
    return tzl_gl_ob3d_freelist_check && tzl_gl_ob3d_freelist_check() != 0;
}

void waiting_animators_join()
{
    if (tzl_gl_scenegraph_check_animators) tzl_gl_scenegraph_check_animators();
}

void node_capture(void *node, void *owner)
{
    if (tzl_gl_node_capture) tzl_gl_node_capture(node, owner);
}

bool begin_capture(void *ob, DrawInfo *di, symbol *name, long count)
{
    if (!tzl_gl_drawinfo_setup || !tzl_gl_begincapture || tzl_gl_drawinfo_setup(ob, di)) return false;
    return tzl_gl_begincapture(di, name, count) == 0;
}

void end_capture(DrawInfo *di, symbol *name, long count)
{
    if (tzl_gl_endcapture) tzl_gl_endcapture(di, name, count);
}

symbol *readback()
{
    return &_tzl_glreadback ? _tzl_glreadback : nullptr;
}

}  // namespace scenegraph_hooks
