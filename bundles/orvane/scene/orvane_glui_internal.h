// What the pointer dispatch, the ray test, the bound calculation and the scene
// description share: the walk down a scene graph and the scene graphs of its nodes
// under each one's client-list mutex (parent before child), which stops with a console
// error at a scene graph that holds itself through its nodes.
#pragma once

#include "orvane_glscenegraph_internal.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace scenegraph_ui {

using scenegraph_internal::is_empty;
using scenegraph_internal::names;
using scenegraph_internal::sg;

// The scene graphs the walk is inside of, innermost first; kept on the stack.
struct Visit {
    t_tzl_gl_scenegraph *s;
    const Visit *up;
};

// Whether s may be walked below `up`: not when it is one of the scene graphs the walk is
// already inside of, which is said once on the console.
inline bool may_enter(t_tzl_gl_scenegraph *s, const Visit *up)
{
    if (!s || !s->clients) return false;
    for (const Visit *v = up; v; v = v->up)
        if (v->s == s) {
            object_error(nullptr,
                         "tzl_gl_scenegraph: context %s holds itself through its nodes; the walk stops there",
                         scenegraph_internal::name_of(s->context_name));
            return false;
        }
    return true;
}

// The scene graph a node draws into, by its `name` (made when absent), or none.
inline t_tzl_gl_scenegraph *node_scenegraph(void *node)
{
    symbol *n = tzl_attr_getsym(node, names().name);
    return is_empty(n) ? nullptr : sg(tzl_gl_scenegraph_getscenegraph(n));
}

// fn(scene graph) for s and, recursively, for the scene graph of each of its nodes, each
// under its own mutex, the parent's held while its children are walked.
template <typename F>
void walk_locked(t_tzl_gl_scenegraph *s, F &fn, const Visit *up = nullptr)
{
    if (!may_enter(s, up)) return;
    const Visit here{s, up};
    std::lock_guard<std::recursive_mutex> lock(s->clients->mutex);
    fn(s);
    s->clients->nodes.walk([&](void *node) { walk_locked(node_scenegraph(node), fn, &here); });
}

// The drawable of the scene graph (and its nodes' scene graphs) that the ray from
// origin along the unit direction meets first by its axis-aligned box, or none.
void *raytest_closest(t_tzl_gl_scenegraph *s, const float *origin, const float *dir);

// The camera whose ray a UI client of q receives: the one under the pixel in q; else,
// when q belongs to a render object, its root camera (pointed at q's context); else the
// same search one scene graph up q's destination chain. None when q has no owner.
void *ui_camera_for(t_tzl_gl_scenegraph *q, long x, long y);
// The camera computes its `ui_ray` for the pointer atoms as seen in s.
void send_ui_ray(void *camera, t_tzl_gl_scenegraph *s, long count, atom *pointer);

// The private messages of the scene-graph class.
void *m_do_ui(t_tzl_gl_scenegraph *s, atom *pointer, void *second);
void *m_raytest_closest(t_tzl_gl_scenegraph *s, float *ray);

}  // namespace scenegraph_ui
