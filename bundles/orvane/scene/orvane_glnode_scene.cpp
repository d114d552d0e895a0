// What the nodes and render targets read of a scene graph's record: its passes and
// materials, and the draw clients a node imposes its overrides on.
#include "orvane_glnode_scene.h"

#include "orvane_glscenegraph_internal.h"

using scenegraph_internal::sg;

extern "C" {

long tzl_gl_scenegraph_pass_count(void *scenegraph)
{
    t_tzl_gl_scenegraph *s = scenegraph ? sg(scenegraph) : nullptr;
    return s && s->passes ? (long)s->passes->size() : 0;
}

void *tzl_gl_scenegraph_get_pass(void *scenegraph, long n)
{
    t_tzl_gl_scenegraph *s = scenegraph ? sg(scenegraph) : nullptr;
    return s && s->passes && n >= 0 ? s->passes->at((size_t)n) : nullptr;
}

long tzl_gl_scenegraph_material_count(void *scenegraph)
{
    t_tzl_gl_scenegraph *s = scenegraph ? sg(scenegraph) : nullptr;
    return s && s->materials ? (long)s->materials->size() : 0;
}

}  // extern "C"

namespace node_scene {

void each_new_draw_client(void *scenegraph, void (*fn)(void *client, void *arg), void *arg)
{
    t_tzl_gl_scenegraph *s = scenegraph ? sg(scenegraph) : nullptr;
    if (!s || !s->clients) return;
    std::lock_guard<std::recursive_mutex> lock(s->clients->mutex);
    // Drawables that joined since the last pass are what the sort mark stands for.
    if (!s->clients->sort_needed) return;
    s->clients->draw.walk([&](void *client) { fn(client, arg); });
}

}  // namespace node_scene
