// World and screen points of a drawable's destination for the render object and the
// gateway: through the drawing state for a drawable that aligns to the view or resets its
// transform, otherwise through the scene graph's cameras.
#include <stdint.h>

#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"
#include "tzl_glscenegraph.h"

namespace {

// Both directions share this path: the drawable's `drawto` names the scene graph, then either the
// drawing state or one camera converts `in` to `out`.
long project_for(void *x, float *in, float *out, bool to_screen)
{
    static symbol *const drawto = gensym("drawto"), *const to_screen_msg = gensym("world_to_screen"),
                         *const to_world_msg = gensym("screen_to_world");
    auto *r = static_cast<t_ob3d *>(tzl_ob3d_get_ob3d(x));
    // Without a record s stays null, so r can be dereferenced below once s has passed its test.
    void *s = r ? tzl_gl_scenegraph_getscenegraph_if_exists(tzl_attr_getsym(x, drawto)) : nullptr;
    if (!s) return TZL_OB3D_ERR_GENERIC;
    tzl_gl_state *st = tzl_gl_scenegraph_get_state(s);
    if (st && (r->viewalign || r->transform_reset || st->transform_reset))
        return to_screen ? tzl_ob3d_world_to_screen(x, in, out) : tzl_ob3d_screen_to_world(x, in, out);
    // A world point has no pixel yet, so -1, -1 asks for the first active camera. A screen point
    // picks the camera under it, its fractions cut toward zero: (10.9, 20.2) looks up pixel (10,
    // 20).
    void *camera = to_screen ? tzl_ob3d_get_camera_with_coord(s, -1, -1)
                             : tzl_ob3d_get_camera_with_coord(s, (long)in[0], (long)in[1]);
    if (!camera) return 0;
    return (long)(intptr_t)tzl_object_method(camera, to_screen ? to_screen_msg : to_world_msg, in, out);
}

}  // namespace

extern "C" {

void *tzl_ob3d_get_camera_with_coord(void *scenegraph, long x, long y)
{
    static symbol *const has_active = gensym("has_active_camera");
    if (!scenegraph) return nullptr;
    // One negative coordinate is enough to skip the lookup by position.
    if (x < 0 || y < 0) return tzl_gl_scenegraph_first_active_camera(scenegraph);
    void *camera = tzl_object_method(scenegraph, has_active)
                       ? tzl_gl_scenegraph_get_camera_with_coord(scenegraph, x, y)
                       : tzl_gl_scenegraph_get_root_camera(scenegraph);
    // When the lookup finds none, the search restarts from the root scene graph, and the result
    // can still be null.
    return camera ? camera : tzl_gl_scenegraph_first_active_camera(tzl_gl_scenegraph_get_root(scenegraph));
}

long tzl_gl_worldtoscreen(void *x, float *world, float *screen)
{
    // Both pointers are tested first because project_for reads in[0] and in[1] unchecked.
    return world && screen ? project_for(x, world, screen, true) : TZL_OB3D_ERR_INVALID_PTR;
}

long tzl_gl_screentoworld(void *x, float *screen, float *world)
{
    return world && screen ? project_for(x, screen, world, false) : TZL_OB3D_ERR_INVALID_PTR;
}

}  // extern "C"
