// The scene-graph layer seen from the 3D-object base: every call is a weak reference,
// so that a program of this folder alone links and finds no scene graph.
#include "orvane_ob3d_scene.h"

#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "orvane_ob3d_draw_internal.h"
#include "ruv/symbol.h"

#pragma weak tzl_gl_scenegraph_getscenegraph
#pragma weak tzl_gl_scenegraph_getscenegraph_if_exists
#pragma weak tzl_gl_scenegraph_get_current
#pragma weak tzl_gl_scenegraph_set_current
#pragma weak tzl_gl_scenegraph_get_state
#pragma weak tzl_gl_scenegraph_get_owner
#pragma weak tzl_gl_scenegraph_get_owner_kind
#pragma weak tzl_gl_scenegraph_get_current_camera
#pragma weak tzl_gl_scenegraph_set_current_camera
#pragma weak tzl_gl_scenegraph_first_active_camera
#pragma weak tzl_gl_scenegraph_get_root
#pragma weak tzl_gl_scenegraph_get_dim
#pragma weak tzl_gl_scenegraph_setup_rendering
#pragma weak tzl_gl_scenegraph_has_rendering_lights
#pragma weak tzl_gl_scenegraph_setup_lights
#pragma weak tzl_gl_scenegraph_enable_lights
#pragma weak tzl_gl_scenegraph_disable_lights
#pragma weak tzl_gl_scenegraph_checkscenegraphmap
#pragma weak tzl_gl_scenegraph_get_name
#pragma weak tzl_gl_scenegraph_client_funall

namespace ob3d_scene {

namespace {
// Null and the symbol compared here both count as no name, so neither lookup passes them on. The
// test compares addresses, not text.
bool named(symbol *name)
{
    return name && name != OB3D_SYM("");
}
}  // namespace

// An unresolved weak function has a null address, so the address itself is tested before the call;
// without that test a program lacking the scene-graph layer would call through null.
void *lookup(symbol *name)
{
    return named(name) && tzl_gl_scenegraph_getscenegraph ? tzl_gl_scenegraph_getscenegraph(name) : nullptr;
}

// For callers that only ask a question: the point projection uses this form, so a query for an
// unknown drawto name makes no scene graph.
void *lookup_existing(symbol *name)
{
    return named(name) && tzl_gl_scenegraph_getscenegraph_if_exists
               ? tzl_gl_scenegraph_getscenegraph_if_exists(name)
               : nullptr;
}

void *current()
{
    return tzl_gl_scenegraph_get_current ? tzl_gl_scenegraph_get_current() : nullptr;
}

// Null is passed on as it is, unlike in set_current_camera, which does nothing without a scene
// graph.
void set_current(void *scenegraph)
{
    if (tzl_gl_scenegraph_set_current) tzl_gl_scenegraph_set_current(scenegraph);
}

// Null covers both a missing scene graph and a missing layer, so view_of needs to test just the
// one pointer.
tzl_gl_state *state(void *scenegraph)
{
    return scenegraph && tzl_gl_scenegraph_get_state ? tzl_gl_scenegraph_get_state(scenegraph) : nullptr;
}

void *owner(void *scenegraph)
{
    return scenegraph && tzl_gl_scenegraph_get_owner ? tzl_gl_scenegraph_get_owner(scenegraph) : nullptr;
}

// 0 is also the answer when there is no scene graph or no layer.
long owner_kind(void *scenegraph)
{
    return scenegraph && tzl_gl_scenegraph_get_owner_kind ? tzl_gl_scenegraph_get_owner_kind(scenegraph) : 0;
}

void *current_camera(void *scenegraph)
{
    return scenegraph && tzl_gl_scenegraph_get_current_camera
               ? tzl_gl_scenegraph_get_current_camera(scenegraph)
               : nullptr;
}

// A null camera is still handed on; only a null scene graph stops the call.
void set_current_camera(void *scenegraph, void *camera)
{
    if (scenegraph && tzl_gl_scenegraph_set_current_camera)
        tzl_gl_scenegraph_set_current_camera(scenegraph, camera);
}

void *first_active_camera(void *scenegraph)
{
    return scenegraph && tzl_gl_scenegraph_first_active_camera
               ? tzl_gl_scenegraph_first_active_camera(scenegraph)
               : nullptr;
}

void *root(void *scenegraph)
{
    return scenegraph && tzl_gl_scenegraph_get_root ? tzl_gl_scenegraph_get_root(scenegraph) : nullptr;
}

// Both sizes are cleared first, so they are set on every path and must not be null. view_of takes
// a size of 0 as unknown and falls back to the drawable's dest_dim.
void dim(void *scenegraph, long *width, long *height)
{
    *width = *height = 0;
    if (scenegraph && tzl_gl_scenegraph_get_dim) tzl_gl_scenegraph_get_dim(scenegraph, width, height);
}

long setup_rendering(void *scenegraph)
{
    return scenegraph && tzl_gl_scenegraph_setup_rendering ? tzl_gl_scenegraph_setup_rendering(scenegraph)
                                                           : 0;
}

// The four light calls answer 0 when there is nothing to reach, so a caller needs no separate test
// for the layer.
long has_rendering_lights(void *scenegraph)
{
    return scenegraph && tzl_gl_scenegraph_has_rendering_lights
               ? tzl_gl_scenegraph_has_rendering_lights(scenegraph)
               : 0;
}

long setup_lights(void *scenegraph)
{
    return scenegraph && tzl_gl_scenegraph_setup_lights ? tzl_gl_scenegraph_setup_lights(scenegraph) : 0;
}

long enable_lights(void *scenegraph)
{
    return scenegraph && tzl_gl_scenegraph_enable_lights ? tzl_gl_scenegraph_enable_lights(scenegraph) : 0;
}

long disable_lights(void *scenegraph)
{
    return scenegraph && tzl_gl_scenegraph_disable_lights ? tzl_gl_scenegraph_disable_lights(scenegraph) : 0;
}

// Two weak calls in a row, and a null from either ends in the symbol that named() refuses. The
// result can therefore go straight into lookup, which then answers null.
symbol *implicit_context_of(void *patcher)
{
    void *found = patcher && tzl_gl_scenegraph_checkscenegraphmap
                      ? tzl_gl_scenegraph_checkscenegraphmap(patcher)
                      : nullptr;
    symbol *name = found && tzl_gl_scenegraph_get_name ? tzl_gl_scenegraph_get_name(found) : nullptr;
    return name ? name : OB3D_SYM("");
}

// The walk_clients template passes the address of its callable as arg, which need not outlive the
// walk. Without the layer fn is not called at all.
void walk_clients_fn(void *scenegraph, ClientFn fn, void *arg)
{
    if (scenegraph && tzl_gl_scenegraph_client_funall) tzl_gl_scenegraph_client_funall(scenegraph, fn, arg);
}

}  // namespace ob3d_scene
