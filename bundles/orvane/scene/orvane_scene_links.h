// Small steps the cameras and nodes take through the scene graph's interface.
#pragma once

#include "bundles/orvane/render/tzl_glrender.h"
#include "tzl_glscenegraph.h"

namespace scene_links {

inline void *if_exists(symbol *name)
{
    return tzl_gl_scenegraph_getscenegraph_if_exists(name);
}

inline void *lookup(symbol *name)
{
    return tzl_gl_scenegraph_getscenegraph(name);
}

inline void *root(void *scenegraph)
{
    return scenegraph ? tzl_gl_scenegraph_get_root(scenegraph) : nullptr;
}

// The owner of a scene graph when its kind is the one asked for, else none.
inline void *owner_of_kind(void *scenegraph, long kind)
{
    if (!scenegraph) return nullptr;
    return tzl_gl_scenegraph_get_owner_kind(scenegraph) == kind ? tzl_gl_scenegraph_get_owner(scenegraph)
                                                                : nullptr;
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
    tzl_gl_scenegraph_get_dim(r, w, h);
    return true;
}

}  // namespace scene_links
