// The scene graph as the drawing sequence, the destination search and the override
// walks reach it. A program built without the scene-graph layer answers none here.
#pragma once

#include "bundles/orvane/context/tzl_glstate.h"
#include "ruv/core.h"

namespace ob3d_scene {

// The scene graph of a name: made when absent (lookup) or only when it exists.
void *lookup(symbol *name);
void *lookup_existing(symbol *name);
void *current();
void set_current(void *scenegraph);
tzl_gl_state *state(void *scenegraph);
void *owner(void *scenegraph);
long owner_kind(void *scenegraph);
void *current_camera(void *scenegraph);
void set_current_camera(void *scenegraph, void *camera);
void *first_active_camera(void *scenegraph);
// The root of the drawto chain, none for none.
void *root(void *scenegraph);
// The destination size of the current draw; 0 0 for none.
void dim(void *scenegraph, long *width, long *height);
long setup_rendering(void *scenegraph);
// Lights of the scene graph's lighting reference: how many the call reached.
long has_rendering_lights(void *scenegraph);
long setup_lights(void *scenegraph);
long enable_lights(void *scenegraph);
long disable_lights(void *scenegraph);
// The context name a top-level patcher's render object left for its drawables.
symbol *implicit_context_of(void *patcher);

// Every draw and capture client, under the scene graph's client-list lock.
template <typename F>
void walk_clients(void *scenegraph, F &&f);

using ClientFn = void (*)(void *client, void *arg);
void walk_clients_fn(void *scenegraph, ClientFn fn, void *arg);

template <typename F>
void walk_clients(void *scenegraph, F &&f)
{
    walk_clients_fn(
        scenegraph, [](void *client, void *arg) { (*static_cast<F *>(arg))(client); }, &f);
}

}  // namespace ob3d_scene
