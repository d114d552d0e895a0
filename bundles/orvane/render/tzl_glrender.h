// The render object "tzl_gl_render" (box "tzl.gl.render"): it owns one named drawing
// destination, a context view registered under its `drawto` name or a matrix of that
// name drawn into offscreen through a view of its own, and runs the frame there: enter
// the context, erase, let the scene graph of the name draw, leave and swap. It also
// keeps a list of named textures made in its destination, draws geometry matrices and
// geometry chunks itself, and converts between world and screen coordinates.
#pragma once

#include <stdint.h>

#include "bundles/orvane/context/tzl_glcontext.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "bundles/orvane/geometry/tzl_glchunk.h"
#include "ruv/linklist.h"

#ifdef __cplusplus
extern "C" {
#endif

// Bits of the render object's flags word.
enum : long {
    TZL_GL_RENDER_POINT_SPRITES = 0x80,  // point sprites allowed
    TZL_GL_RENDER_CHANGING = 0x40,       // while `drawto` changes
    TZL_GL_RENDER_ERASING = 0x100,       // while entering only to erase or to convert coordinates
};

// The flag word of the render object's 3D-object set-up.
#define TZL_GL_RENDER_OB3D_FLAGS 0x83808L

typedef struct _tzl_gl_render {
    object ob;
    t_ob3d *ob3d;  // its 3D-object record: the first destination name, implicit state, patcher
    long uicache;
    long dest_dim[2];
    float erase_color[4];
    symbol *draw_buffer;
    int32_t draw_buffer_mode;
    symbol *erase_mode;
    long report_missing;
    symbol *render_key;
    void *view;
    void *dest_matrix;
    symbol *drawto;
    void *dest_object;
    tzl_gl_pixelformat pixelformat;
    long quality;  // the pixel-format record has no field of its own for it
    long sync;
    symbol *shared_context;
    long flags;
    linklist *texturelist;
    symbol *current_texture;
    float point_atten[3];
    float point_size;
    float point_fade;
    long point_sprite_mode;
    long verbose;
    symbol *copy_texture;
    symbol *primitive;
    long geom_rows;
    long implicit_update;
    long drawing;
    long high_res;
    char in_setup;
    char needs_update;
    char first_frame;
    char needs_reshape;
    long is_sketch;
    long hide_implicit;
    void *world_node;
    void *scene_dict;
    // The normals the matrix drawing works out, kept from drawing to drawing.
    float *normals;
    long normals_capacity;  // floats
} t_tzl_gl_render;

// Registers the class; -1 when GL is not available.
long tzl_gl_render_init(void);
// The folder's registration: the render class.
long orvane_render_init(void);

// The scene graph of a context name: the object bound to its render symbol
// ("tzl_r3nd3r_" + name), none for the empty symbol or a null name. The scene-graph
// layer, where the bundle has one, answers in its place and makes missing ones.
void *tzl_gl_getscenegraph(symbol *name);

// Answered by the 3D-object layer and the engine's box glue when they exist: the
// implicit destination of a render object (the empty symbol when there is none), and
// the object that GL errors are reported for.
symbol *tzl_ob3d_init_jpatcher_render(void *ob) __attribute__((weak));
void ruv_tzl_ob3d_seterrorob(void *ob) __attribute__((weak));

// Made by the engine from atoms: the destination name, then a non-zero integer to
// leave fetching the scene graph to "make".
t_tzl_gl_render *tzl_gl_render_new(long argc, atom *argv);
void tzl_gl_render_free(t_tzl_gl_render *x);

// The draw cycle: each answers 0 or 'EROR'.
long tzl_gl_render_setup(t_tzl_gl_render *x);
long tzl_gl_render_enter(t_tzl_gl_render *x);
long tzl_gl_render_leave(t_tzl_gl_render *x);
long tzl_gl_render_erase(t_tzl_gl_render *x);
long tzl_gl_render_draw(t_tzl_gl_render *x, long layerfilter, long layer);
long tzl_gl_render_doswap(t_tzl_gl_render *x);
long tzl_gl_render_update(t_tzl_gl_render *x);
void tzl_gl_render_finish(t_tzl_gl_render *x);
long tzl_gl_render_drawto(t_tzl_gl_render *x, symbol *name);

// The texture list.
void *tzl_gl_render_lookuptexture(t_tzl_gl_render *x, symbol *name);
void *tzl_gl_render_newtexture(t_tzl_gl_render *x, symbol *name);
long tzl_gl_render_dobindtexture(t_tzl_gl_render *x, symbol *name, long unit);
long tzl_gl_render_dounbindtexture(t_tzl_gl_render *x, symbol *name, long unit);

// One drawing of a geometry matrix: its vertices, an optional one-dimensional list of
// vertex indices, the planes left out and how the vertices join.
typedef struct _tzl_gl_matrix_cmd {
    void *geometry;
    void *index;  // or null
    long ignore_textures;
    long ignore_normals;
    long ignore_colors;
    long ignore_edges;
    symbol *primitive;
} t_tzl_gl_matrix_cmd;

// The GL primitive of a primitive name (GL_LINES for a name that is none).
long tzl_gl_render_glprim_from_sym(symbol *primitive);
// Draws one command in the current context with the lighting of the 3D-object record
// (the object's own when null): 0, 'INVP' without a current context, 'EROR' after an
// error on the console.
long tzl_gl_render_draw_matrix_cmd(t_tzl_gl_render *x, t_tzl_gl_matrix_cmd *cmd, void *ob3d);
// The old "tzl_matrix" message: a geometry-matrix name, optionally an index-matrix name,
// a primitive and the ignore words; entered and left unless the scene graph draws.
long tzl_gl_render_tzl_matrix(t_tzl_gl_render *x, long argc, atom *argv);
// "tzl_glchunk": the address of a chunk chain, optionally the 3D-object record to draw
// it with; drawn in the context the scene graph's draw has entered.
long tzl_gl_render_glchunk(t_tzl_gl_render *x, long argc, atom *argv);
// The test pattern: seven columns of colour bars over a strip of darker bars and blocks.
long tzl_gl_render_test_pattern(t_tzl_gl_render *x);
// Clears the depth buffer of the destination.
long tzl_gl_render_depth_clear(t_tzl_gl_render *x);
// Sets `primitive` to the name and point-sprite mode on only for "point_sprite".
void tzl_gl_render_set_primitive(t_tzl_gl_render *x, symbol *primitive);
// The old grabs into a texture of the list: "to_texture" copies the colour buffer,
// "depth_grab" the depth buffer.
long tzl_gl_render_to_texture(t_tzl_gl_render *x, long argc, atom *argv);
long tzl_gl_render_depth_grab(t_tzl_gl_render *x, long argc, atom *argv);

// Scales a 3-vector in place.
void vscale(float *v, float factor);

// The destination's pixel format after a window attribute changed: the colour bits
// settled and the format handed to a window destination.
void tzl_gl_render_pixelformat_update(t_tzl_gl_render *x);
// Point sprites on entering and off on leaving, in point-sprite mode when allowed.
void tzl_gl_render_point_sprites_enable(t_tzl_gl_render *x);
void tzl_gl_render_point_sprites_disable(t_tzl_gl_render *x);

// World and screen coordinates of the destination (screen: pixels from the top left,
// depth 0..1): 0, -1 when the context cannot be entered, or the conversion's error.
long tzl_gl_render_worldtoscreen(t_tzl_gl_render *x, const double *world, double *screen);
long tzl_gl_render_screentoworld(t_tzl_gl_render *x, const double *screen, double *world);
// The scene graph's description, kept (and registered under a fresh name) until the
// next one; null without scene graph or description.
void *tzl_gl_render_getscene_dict(t_tzl_gl_render *x, long argc, atom *argv);

// The GL enum of a draw-buffer name: 0 for "default", -1 for a name that is none.
long tzl_gl_render_draw_buffer_mode(symbol *name);

#ifdef __cplusplus
}
#endif
