// The sketch object: an offscreen GL drawing surface driven by messages. Its record,
// its offscreen context and the operations the drawing commands, the GL command set
// and the strokes share.
#pragma once

#include <cstdint>

#include "ruv/core.h"
#include "ruv/jgraphics.h"
#include "tzl_glstate.h"

// The offscreen context a sketch draws into: a root context owns a render destination
// drawing into its matrix; a sub-context shares its root's destination and renders
// into an offscreen texture of its own, taken from the root's pool.
struct t_sketch_context {
    void *render_or_texture;  // root: the tzl_gl_render_sketch; sub-context: its texture
    void *text;               // root: the tzl_gl_text_sketch
    void *wrapper;            // the matrix wrapper of the pixel size
    symbol *dest_name;        // the root's matrix name
    long owns_render;
    long ready;
    long flags;  // 2 depth buffer asked for, 16 quality asked for
    long refcount;
    linklist *pool;  // root: released offscreen textures
    t_sketch_context *root;
};

struct t_sketch {
    object ob;
    void *obex;
    t_sketch_context *context;
    void *patcherview;
    long own_context;
    long width, height;
    long default_mode;
    long depthbuffer;
    long fsaa;
    long nofsaa;
    long quality;
    float color[4];
    float pen[3];
    float orient[3];
    long slices[4];
    long shape_prim;
    char material_flag;
    char normals_flag;
    char inside_begin;
    symbol *font_name;
    float font_size;
    symbol *halign;
    symbol *valign;
    int32_t bound_texture_id;
    symbol *bound_texture_name;
    object *stroke;
    t_jgraphics *measure;
    t_jsurface *surface;
    void *texture;
    tzl_gl_state *state;
};

// The default modes.
enum { SKETCH_MODE_2D = 0, SKETCH_MODE_3D = 1, SKETCH_MODE_ORTHO3D = 2 };

// Supersampling: fsaa asked for and not vetoed.
inline bool sketch_supersampled(const t_sketch *x)
{
    return x->fsaa && !x->nofsaa;
}
inline long sketch_pixel_scale(const t_sketch *x)
{
    return sketch_supersampled(x) ? 2 : 1;
}

// ---- contexts (sketch_context.cpp) ----
t_sketch_context *sketch_create_context(long flags, long own, long width, long height);
void sketch_destroy_context(t_sketch_context *c);
void sketch_resize_context(t_sketch_context *c, long flags, long width, long height);
t_sketch_context *sketch_getcontext_sys(void);
void sketch_setcontext_sys(t_sketch_context *c);
// A root context made current becomes the root of the sharing sketches made next.
void sketch_make_root(t_sketch_context *c);
void *sketch_getoffscreentexture(t_sketch_context *c);
void *sketch_render_of(t_sketch_context *c);
void *sketch_text_of(t_sketch_context *c);
void sketch_freeglobject(t_sketch_context *c, void *o);
// Objects of the engine's "tazzle" namespace.
void *sketch_find_registered(symbol *name);
// Sketches alive, and the creation-failed latch.
long &sketch_count(void);
bool &sketch_creation_failed(void);

// ---- the object (sketch_object.cpp) ----
void sketch_setcontext(t_sketch *x);
void sketch_enforcecontext(t_sketch *x);
void sketch_leavecontext(t_sketch *x);
long sketch_ready(const t_sketch *x);
void sketch_apply_default(t_sketch *x, long mode);
void sketch_resize(t_sketch *x);
long sketch_doworldtoscreen(t_sketch *x, const double *world, double *screen);
long sketch_doscreentoworld(t_sketch *x, const double *screen, double *world);
void sketch_build_jgraphics(t_sketch *x);
t_jsurface *sketch_getsurface(t_sketch *x);
void sketch_gl_report_error(const char *label);
void tzl_gl_state_set_transformation(tzl_gl_state *state);
void tzl_gl_state_set_transformationformode(tzl_gl_state *state);
// Makes the sketch's texture object when it has none (bound and unbound once).
void *sketch_texture_object(t_sketch *x);
// Sends an engine object the message with the one atom 0 (texture unit 0).
void sketch_send_unit0(void *o, const char *selector);
// Closes an open glbegin (makes the sketch current).
void sketch_close_begin(t_sketch *x);

// ---- argument readers (sketch_args.cpp) ----
float sketch_arg_float(long argc, atom *argv, long i);
void sketch_arg_vector(long argc, atom *argv, long at, long n, float *out);

// ---- class set-up of each part ----
void sketch_object_setup(ruvclass *c);
void sketch_draw_setup(ruvclass *c);
void sketch_stroke_setup(ruvclass *c);
void sketch_pixels_setup(ruvclass *c);
void sketch_gl_setup(ruvclass *c);
void sketch_stroke_classes_init(void);

// Method casts.
template <typename F>
method sketch_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// An object atom at the head of the list that is a live object, else null; whether
// an object is a sketch (sketch_copy.cpp).
object *sketch_object_arg(long argc, atom *argv);
bool sketch_is_sketch(object *o);

// A part's messages, all of one argument kind.
struct SketchMessage {
    method fn;
    const char *name;
};
void sketch_add_messages(ruvclass *c, const SketchMessage *rows, long count, long type);
template <long N>
void sketch_add_messages(ruvclass *c, const SketchMessage (&rows)[N], long type)
{
    sketch_add_messages(c, rows, N, type);
}
