// What the render object's own files share: the scene graph of its destination, the
// message helpers, the methods each file registers, and the services of other layers
// of the bundle that it uses when they are there (each with a way of its own when not).
#pragma once

#include "bundles/orvane/context/tzl_glcontext.h"
#include "bundles/orvane/entry/tzl_glutil.h"
#include "bundles/orvane/render/tzl_glrender.h"
#include "platform/tazzle/tazzleapi.h"

// Services of other layers, declared under names of their own here so that their
// owners' headers stay the ones that declare them.
extern "C" {
long tzl_gl_drawinfo_setup(void *drawable, tzl_gl_drawinfo *di) __attribute__((weak));
void tzl_gl_texcoord2f(tzl_gl_drawinfo *di, float s, float t) __attribute__((weak));
long render_hook_draw_begin(void *ob3d, long full) __asm__("ob3d_draw_begin") __attribute__((weak));
long render_hook_draw_end(void *ob3d, long full) __asm__("ob3d_draw_end") __attribute__((weak));
// World and screen points are three float32 each.
long render_hook_worldtoscreen(void *x, float *world, float *screen) __asm__("tzl_gl_worldtoscreen")
    __attribute__((weak));
long render_hook_screentoworld(void *x, float *screen, float *world) __asm__("tzl_gl_screentoworld")
    __attribute__((weak));
void *render_hook_getscenedict(void *scenegraph, long argc, atom *argv) __asm__("tzl_gl_scenegraph_getscenedict")
    __attribute__((weak));
}

namespace render_internal {

// The scene graph of the destination, once fetched.
void *scenegraph(t_tzl_gl_render *x);

// A message to another engine object whatever kind of method answers it.
void send_atom(void *o, symbol *sel, const atom &a);
void send_long(void *o, symbol *sel, long v);
void send_sym(void *o, symbol *sel, symbol *v);

const char *name_of(symbol *s);
bool is_empty(symbol *s);

inline void *as_ptr(long v)
{
    return reinterpret_cast<void *>((intptr_t)v);
}

// The draw info of the render object in the current context: 0, or 'INVP' without one.
long drawinfo(t_tzl_gl_render *x, tzl_gl_drawinfo *di);
// A texture coordinate on every active texture unit.
void texcoord2f(tzl_gl_drawinfo *di, float s, float t);

// The methods of the drawing and coordinate files, in the class's order.
void *m_getscene_dict(t_tzl_gl_render *x, symbol *s, long argc, atom *argv, atom *rv);
void *m_worldtoscreen(t_tzl_gl_render *x, symbol *s, long argc, atom *argv, atom *rv);
void *m_screentoworld(t_tzl_gl_render *x, symbol *s, long argc, atom *argv, atom *rv);
void *m_draw_pixels(t_tzl_gl_render *x, symbol *s, long argc, atom *argv);

// An atom-list method running a function of the object, which answers for itself.
template <long (*Fn)(t_tzl_gl_render *)>
void *bare_method(t_tzl_gl_render *x, symbol *, long, atom *)
{
    Fn(x);
    return nullptr;
}
template <long (*Fn)(t_tzl_gl_render *, long, atom *)>
void *atoms_method(t_tzl_gl_render *x, symbol *, long argc, atom *argv)
{
    Fn(x, argc, argv);
    return nullptr;
}

// Every primitive message: sets `primitive` to its own name.
void *m_primitive(t_tzl_gl_render *x, symbol *s, long argc, atom *argv);
extern const char *const kPrimitiveMessages[13];

}  // namespace render_internal
