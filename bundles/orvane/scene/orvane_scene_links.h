// The scene-graph functions the cameras, nodes and render targets call, taken weakly:
// a build without the scene graph's implementation links, and they answer as if no
// scene graph existed.
#pragma once

#include "bundles/orvane/render/tzl_glrender.h"
#include "tzl_glscenegraph.h"

extern "C" {
void *tzl_gl_scenegraph_getscenegraph(symbol *name) __attribute__((weak));
void *tzl_gl_scenegraph_getscenegraph_if_exists(symbol *name) __attribute__((weak));
void *tzl_gl_scenegraph_get_root(void *scenegraph) __attribute__((weak));
void *tzl_gl_scenegraph_get_root_fromptr(void *ob) __attribute__((weak));
void *tzl_gl_scenegraph_get_owner(void *scenegraph) __attribute__((weak));
symbol *tzl_gl_scenegraph_get_name(void *scenegraph) __attribute__((weak));
long tzl_gl_scenegraph_init(void) __attribute__((weak));
long tzl_gl_scenegraph_get_owner_kind(void *scenegraph) __attribute__((weak));
void tzl_gl_scenegraph_get_dim(void *scenegraph, long *width, long *height) __attribute__((weak));
tzl_gl_state *tzl_gl_scenegraph_get_state(void *scenegraph) __attribute__((weak));
long tzl_gl_scenegraph_add_camera(void *scenegraph, void *camera) __attribute__((weak));
long tzl_gl_scenegraph_remove_camera(void *scenegraph, void *camera) __attribute__((weak));
long tzl_gl_scenegraph_update_materials(void *scenegraph) __attribute__((weak));
long tzl_gl_scenegraph_capture_clients(void *scenegraph, void *node, symbol *name, long *size)
    __attribute__((weak));
long tzl_gl_scenegraph_draw_clients(void *scenegraph, void *node, symbol *name, long *size) __attribute__((weak));
// The passes and materials of the scene graph's typed lists (orvane_glnode_scene.cpp).
long tzl_gl_scenegraph_pass_count(void *scenegraph) __attribute__((weak));
long tzl_gl_scenegraph_material_count(void *scenegraph) __attribute__((weak));
void *tzl_gl_scenegraph_get_pass(void *scenegraph, long n) __attribute__((weak));
}

namespace scene_links {

inline void *if_exists(symbol *name)
{
    return tzl_gl_scenegraph_getscenegraph_if_exists ? tzl_gl_scenegraph_getscenegraph_if_exists(name) : nullptr;
}

inline void *lookup(symbol *name)
{
    return tzl_gl_scenegraph_getscenegraph ? tzl_gl_scenegraph_getscenegraph(name) : nullptr;
}

inline void *root(void *scenegraph)
{
    return scenegraph && tzl_gl_scenegraph_get_root ? tzl_gl_scenegraph_get_root(scenegraph) : nullptr;
}

// The owner of a scene graph when its kind is the one asked for, else none.
inline void *owner_of_kind(void *scenegraph, long kind)
{
    if (!scenegraph || !tzl_gl_scenegraph_get_owner || !tzl_gl_scenegraph_get_owner_kind) return nullptr;
    return tzl_gl_scenegraph_get_owner_kind(scenegraph) == kind ? tzl_gl_scenegraph_get_owner(scenegraph) : nullptr;
}

inline long count_or_zero(long (*fn)(void *), void *scenegraph)
{
    return fn && scenegraph ? fn(scenegraph) : 0;
}

// The size of the destination at the root of a scene graph's drawto chain: the render
// object's destination when it owns the root, else the root's size. (While a camera of
// the root draws, the root's own size is that camera's viewport, which would make a
// capture size that follows it follow itself.)
inline bool root_destination_size(void *scenegraph, long *w, long *h)
{
    void *r = root(scenegraph);
    if (!r) return false;
    if (auto *render = static_cast<t_tzl_gl_render *>(owner_of_kind(r, TZL_GL_SCENEGRAPH_OWNER_RENDER))) {
        *w = render->dest_dim[0];
        *h = render->dest_dim[1];
        return true;
    }
    if (!tzl_gl_scenegraph_get_dim) return false;
    tzl_gl_scenegraph_get_dim(r, w, h);
    return true;
}

}  // namespace scene_links
