// The render object's questions about its destination: world and screen coordinates,
// the scene description, and the pixel format a window attribute change asks for.
#include <GL/gl.h>
#include <GL/glu.h>

#include <initializer_list>

#include "bundles/orvane/render/orvane_glrender_internal.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictobj.h"
#include "ruv/registry.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

using namespace render_internal;

namespace {

// The view of the destination as the object's own camera attributes give it, for when
// the scene graph has no conversion of its own: projection, modelview and viewport.
struct Projection {
    double projection[16], modelview[16];
    GLint viewport[4];
};

Projection own_projection(const t_tzl_gl_render *x)
{
    const t_ob3d *r = x->ob3d;
    // A width or height of zero or less counts as 1, which keeps the aspect division finite: 640
    // by 0 gives an aspect of 640.
    const long w = x->dest_dim[0] > 0 ? x->dest_dim[0] : 1, h = x->dest_dim[1] > 0 ? x->dest_dim[1] : 1;
    const float aspect = (float)w / (float)h;
    float p[16], m[16];
    if (r->ortho)
        tzl_mat4_ortho_view(p, r->lens_angle, aspect, r->near_clip, r->far_clip);
    else
        tzl_mat4_perspective(p, r->lens_angle, aspect, r->near_clip, r->far_clip);
    tzl_mat4_look_at(m, r->camera, r->lookat, r->up);
    Projection out{};
    for (int i = 0; i < 16; ++i) out.projection[i] = p[i], out.modelview[i] = m[i];
    out.viewport[2] = (GLint)w;
    out.viewport[3] = (GLint)h;
    return out;
}

long own_worldtoscreen(t_tzl_gl_render *x, const double *world, double *screen)
{
    const Projection v = own_projection(x);
    double sx = 0, sy = 0, sz = 0;
    // gluProject answers 0 when the point cannot be projected; screen is then left untouched and
    // the caller gets an error.
    if (!gluProject(world[0], world[1], world[2], v.modelview, v.projection, v.viewport, &sx, &sy, &sz))
        return TZL_ERR_GENERIC;
    screen[0] = sx;
    // GL counts window y from the bottom edge, screen coordinates here count from the top: in a
    // view 480 high, sy 100 becomes 380.
    screen[1] = v.viewport[3] - sy;
    screen[2] = sz;
    return 0;
}

long own_screentoworld(t_tzl_gl_render *x, const double *screen, double *world)
{
    const Projection v = own_projection(x);
    // The same flip in reverse, since GLU wants y from the bottom. screen[2] is read as a window
    // depth, 0 at the near plane and 1 at the far one. The call fails when the combined matrix has
    // no inverse.
    if (!gluUnProject(screen[0], v.viewport[3] - screen[1], screen[2], v.modelview, v.projection, v.viewport,
                      world, world + 1, world + 2))
        return TZL_ERR_GENERIC;
    return 0;
}

// Through the scene graph's conversion when the bundle has one, else the object's own.
template <typename Hook, typename Own>
long convert(Hook hook, Own own, t_tzl_gl_render *x, const double *from, double *to)
{
    if (!hook) return own(x, from, to);
    // The hooks work in floats, so values are narrowed on the way in and widened on the way out.
    // `to` is written even when the hook reports an error, so go by the return value.
    float in[3] = {(float)from[0], (float)from[1], (float)from[2]}, out[3] = {0, 0, 0};
    const long err = hook(x, in, out);
    for (int i = 0; i < 3; ++i) to[i] = out[i];
    return err;
}

long to_screen(t_tzl_gl_render *x, const double *world, double *screen)
{
    return convert(render_hook_worldtoscreen, own_worldtoscreen, x, world, screen);
}

long to_world(t_tzl_gl_render *x, const double *screen, double *world)
{
    return convert(render_hook_screentoworld, own_screentoworld, x, screen, world);
}

// Up to three numbers of the atoms, the rest as given.
void read_numbers(long argc, const atom *argv, double *out, long max)
{
    // An atom that is not a number is skipped but keeps its place: 1 foo 3 read over zeros gives
    // 1, 0, 3.
    for (long i = 0; i < max && i < argc; ++i)
        if (atom_gettype(argv + i) == atomtype_long || atom_gettype(argv + i) == atomtype_float)
            out[i] = atom_getfloat(argv + i);
}

// The typed answer: the three values as an atom array.
void answer_floats(atom *rv, const double *v)
{
    if (!rv) return;
    atom a[3];
    for (int i = 0; i < 3; ++i) atom_setfloat(a + i, v[i]);
    atom_setobj(rv, atomarray_new(3, a));
}

// Entered with the erase bit, as for converting only.
bool enter_to_convert(t_tzl_gl_render *x)
{
    // Just the erase bit is put back to its earlier state, whether or not entering worked; changes
    // tzl_gl_render_enter makes to other flags are kept. A caller that gets true owes a
    // tzl_gl_render_leave.
    const long kept = x->flags & TZL_GL_RENDER_ERASING;
    x->flags |= TZL_GL_RENDER_ERASING;
    const bool ok = tzl_gl_render_enter(x) == 0;
    x->flags = (x->flags & ~TZL_GL_RENDER_ERASING) | kept;
    return ok;
}

// What the destination object is, for the pixel format.
enum class Dest { Offscreen, Window, Other };

Dest dest_kind(void *dest, void **window)
{
    void *target = dest;
    // A context view is judged by its target. If it names none, the view itself is classified,
    // matches none of the classes below and comes out as Other. `window` is written for
    // Dest::Window alone.
    if (tzl_object_classname(dest) == gensym("tzl_gl_context_view"))
        if (void *t = tzl_object_method(dest, gensym("gettarget"))) target = t;
    symbol *c = tzl_object_classname(target);
    if (c == gensym("tzl_matrix") || c == gensym("tzl_pwindow") || c == gensym("tzl_gl_texture")) return Dest::Offscreen;
    if (c == gensym("tzl_window") || c == gensym("tzl_gl_window")) {
        *window = target;
        return Dest::Window;
    }
    return Dest::Other;
}

void settle_color_bits(tzl_gl_pixelformat &pf)
{
    if (pf.float_color) {
        pf.red_bits = pf.green_bits = pf.blue_bits = pf.alpha_bits = 0;
        return;
    }
    // Channels above 8 bits are cut to 8 and the total is recomputed: 16, 16, 16 with alpha 8
    // becomes 8, 8, 8, 8 and color_bits 32. When none is above 8, the last branch sets all four to
    // 8, so 5, 6, 5, 0 also ends at 32.
    long set = 0;
    for (long *bits : {&pf.red_bits, &pf.green_bits, &pf.blue_bits})
        if (*bits > 8) *bits = 8, ++set;
    if (pf.alpha_bits > 8) {
        pf.alpha_bits = 8;
        pf.color_bits = pf.red_bits + pf.green_bits + pf.blue_bits + 8;
    } else if (set) {
        pf.color_bits = pf.red_bits + pf.green_bits + pf.blue_bits + pf.alpha_bits;
    } else {
        pf.red_bits = pf.green_bits = pf.blue_bits = pf.alpha_bits = 8;
        pf.color_bits = 32;
    }
}

}  // namespace

namespace render_internal {

void *m_worldtoscreen(t_tzl_gl_render *x, symbol *, long argc, atom *argv, atom *rv)
{
    double world[3] = {0, 0, 0}, screen[3] = {0, 0, 0};
    read_numbers(argc, argv, world, 3);
    const long err = tzl_gl_render_worldtoscreen(x, world, screen);
    if (err == 0) answer_floats(rv, screen);
    return as_ptr(err);
}

void *m_screentoworld(t_tzl_gl_render *x, symbol *, long argc, atom *argv, atom *rv)
{
    // The depth of -1 means not given: a message with x and y alone takes the depth of the world
    // origin in tzl_gl_render_screentoworld.
    double screen[3] = {0, 0, -1}, world[3] = {0, 0, 0};
    read_numbers(argc, argv, screen, 3);
    const long err = tzl_gl_render_screentoworld(x, screen, world);
    if (err == 0) answer_floats(rv, world);
    return as_ptr(err);
}

void *m_getscene_dict(t_tzl_gl_render *x, symbol *, long argc, atom *argv, atom *rv)
{
    void *d = tzl_gl_render_getscene_dict(x, argc, argv);
    if (!d || !rv) return d;
    atom a[2];
    atom_setsym(a, gensym("dictionary"));
    // The answer carries the name under which tzl_gl_render_getscene_dict registered the
    // dictionary, as the pair dictionary, name.
    atom_setsym(a + 1, dictobj_namefromptr(static_cast<dictionary *>(d)));
    atom_setobj(rv, atomarray_new(2, a));
    return d;
}

}  // namespace render_internal

extern "C" {

long tzl_gl_render_worldtoscreen(t_tzl_gl_render *x, const double *world, double *screen)
{
    if (!x || !world || !screen) return TZL_ERR_INVALID_PTR;
    // Nothing was entered on this return, so there is nothing to leave; past it, leave runs
    // whether or not the conversion worked.
    if (!enter_to_convert(x)) return -1;
    const long err = to_screen(x, world, screen);
    tzl_gl_render_leave(x);
    return err;
}

long tzl_gl_render_screentoworld(t_tzl_gl_render *x, const double *screen, double *world)
{
    if (!x || !screen || !world) return TZL_ERR_INVALID_PTR;
    if (!enter_to_convert(x)) return -1;
    // Without a depth, the depth of the world origin.
    double at[3] = {screen[0], screen[1], screen[2]};
    long err = 0;
    // Any negative depth counts as missing. The origin is projected inside the same enter and
    // leave, and if that fails the conversion is skipped and world stays as it was.
    if (at[2] < 0) {
        const double origin[3] = {0, 0, 0};
        double projected[3] = {0, 0, 0};
        err = to_screen(x, origin, projected);
        at[2] = projected[2];
    }
    if (!err) err = to_world(x, at, world);
    tzl_gl_render_leave(x);
    return err;
}

void *tzl_gl_render_getscene_dict(t_tzl_gl_render *x, long argc, atom *argv)
{
    if (!x || !render_hook_getscenedict) return nullptr;
    void *sg = scenegraph(x);
    void *d = sg ? render_hook_getscenedict(sg, argc, argv) : nullptr;
    if (!d) return nullptr;
    // The previous dictionary is given up once a new one is in hand, so a failed call leaves it in
    // place. A pointer from an earlier call must not be kept across a successful one.
    if (x->scene_dict) {
        dictobj_unregister(static_cast<dictionary *>(x->scene_dict));
        object_free(x->scene_dict);
    }
    symbol *name = symbol_unique();
    x->scene_dict = dictobj_register(static_cast<dictionary *>(d), &name);
    return x->scene_dict;
}

void tzl_gl_render_pixelformat_update(t_tzl_gl_render *x)
{
    if (!x) return;
    void *dest = is_empty(x->drawto) ? nullptr : tzl_object_findregistered(x->drawto);
    // Also set to null when drawto is empty or names nothing registered; the pixel format is then
    // left as it is.
    x->dest_object = dest;
    if (!dest) return;
    settle_color_bits(x->pixelformat);
    void *window = nullptr;
    switch (dest_kind(dest, &window)) {
        case Dest::Offscreen:
            break;
        case Dest::Window:
            tzl_object_method(window, gensym("pixelformat"), &x->pixelformat);
            break;
        case Dest::Other:
            object_error(nullptr,
                         "tzl.gl.render: \"%s\" is something other than a tzl.matrix, tzl.window, tzl.pwindow or "
                         "tzl.gl.texture.",
                         name_of(x->drawto));
            break;
    }
}

}  // extern "C"
