// What the image drawables share of their display lists: lists live in the context of
// the drawable's destination. While a frame is drawn that context is current; outside a
// frame it is made current for the work and released again afterwards.
#pragma once

#include <GL/gl.h>

#include "bundles/orvane/context/tzl_glcontext.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"

namespace drawables {

// Runs work with a context current: the current one, else the drawable's destination's.
// False, without running it, when neither can be had.
template <typename Work>
bool in_destination_context(void *drawable, Work work)
{
    tzl_gl_context *before = tzl_gl_get_context();
    const bool ready = before || tzl_ob3d_set_context(drawable) == 0;
    if (ready) work();
    if (!before) tzl_gl_set_context(nullptr);
    return ready;
}

// The old list deleted and a new one compiled from draw; the name stays 0 when GL gives
// none.
template <typename Draw>
void recompile_list(void *drawable, GLuint &list, Draw draw)
{
    in_destination_context(drawable, [&] {
        if (list) glDeleteLists(list, 1);
        list = glGenLists(1);
        if (!list) return;
        glNewList(list, GL_COMPILE);
        draw();
        glEndList();
    });
}

// Deleted in the destination's context; a context that can't be had takes its lists
// with it, and the name is forgotten either way.
inline void delete_list(void *drawable, GLuint &list)
{
    if (list) in_destination_context(drawable, [&] { glDeleteLists(list, 1); });
    list = 0;
}

}  // namespace drawables
