// The GL start-up: the registration of the bundle's GL classes, the symbols its classes
// share, the readback setting of the textures, and the small GL helpers every class uses.
#pragma once

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

// The shared symbols, each held in ps_<name> (ps_setup holds "setup"), in the order
// they are made; "this_is_the_tzl_class3d" is held in ps_TZL_CLASS3D_FINDER. The kernel
// holds "update" (between "set_modelview" and "worldpos") in its own ps_update.
#define TZL_GL_SHARED_SYMBOLS(X)                     \
    X(setup, "setup")                                \
    X(draw, "draw")                                  \
    X(drawto, "drawto")                              \
    X(ob3d_draw, "ob3d_draw")                        \
    X(get_ob3d, "get_ob3d")                          \
    X(ob3d_ui, "ob3d_ui")                            \
    X(tzl_gl_render, "tzl_gl_render")                \
    X(render_ptr, "render_ptr")                      \
    X(get_render_ptr, "get_render_ptr")              \
    X(draw_chunk, "draw_chunk")                      \
    X(get_chunk, "get_chunk")                        \
    X(ignore_textures, "ignore_textures")            \
    X(ignore_normals, "ignore_normals")              \
    X(ignore_colors, "ignore_colors")                \
    X(ignore_edges, "ignore_edges")                  \
    X(getoffset, "getoffset")                        \
    X(getoffsetcount, "getoffsetcount")              \
    X(dest_closing, "dest_closing")                  \
    X(tzl_gl_texture, "tzl_gl_texture")              \
    X(tzl_gl_cubemap, "tzl_gl_cubemap")              \
    X(bind_texture, "bind_texture")                  \
    X(none, "none")                                  \
    X(capturing, "capturing")                        \
    X(shared_context, "shared_context")              \
    X(shader_bound, "shader_bound")                  \
    X(bind, "bind")                                  \
    X(unbind, "unbind")                              \
    X(begin_capture, "begin_capture")                \
    X(end_capture, "end_capture")                    \
    X(capture, "capture")                            \
    X(TZL_CLASS3D_FINDER, "this_is_the_tzl_class3d") \
    X(tzl_gl_shader, "tzl_gl_shader")                \
    X(tzl_gl_material, "tzl_gl_material")            \
    X(tzl_glchunk, "tzl_glchunk")                    \
    X(rebuild_geometry, "rebuild_geometry")          \
    X(set_projection, "set_projection")              \
    X(set_modelview, "set_modelview")                \
    X(worldpos, "worldpos")                          \
    X(worldrot, "worldrot")                          \
    X(worldscale, "worldscale")                      \
    X(add, "add")                                    \
    X(multiply, "multiply")                          \
    X(screen, "screen")                              \
    X(exclusion, "exclusion")                        \
    X(colorblend, "colorblend")                      \
    X(alphablend, "alphablend")                      \
    X(coloradd, "coloradd")                          \
    X(alphaadd, "alphaadd")                          \
    X(nobox, "nobox")                                \
    X(atomarray, "atomarray")                        \
    X(typedmess, "typedmess")                        \
    X(dim, "dim")                                    \
    X(type, "type")                                  \
    X(flip, "flip")                                  \
    X(fsaa, "fsaa")                                  \
    X(set_transform, "set_transform")                \
    X(get_state, "get_state")                        \
    X(matrixoutput, "matrixoutput")                  \
    X(get_geometry, "get_geometry")                  \
    X(boundcalc, "boundcalc")                        \
    X(calcbounds, "calcbounds")                      \
    X(texture, "texture")                            \
    X(ob3d_get_offset, "ob3d_get_offset")            \
    X(target, "target")                              \
    X(worldtransform, "worldtransform")              \
    X(default, "default")                            \
    X(rotate_order, "rotate_order")                  \
    X(camera, "camera")

// Exported from the bundle, for the classes of other bundles.
#define TZL_GL_SHARED_SYMBOL_DECLARE(var, text) extern __attribute__((visibility("default"))) symbol *ps_##var;
TZL_GL_SHARED_SYMBOLS(TZL_GL_SHARED_SYMBOL_DECLARE)
#undef TZL_GL_SHARED_SYMBOL_DECLARE

// How textures capture: "fbo", "rtt" or "ctt".
extern symbol *_tzl_glreadback;

// Registers the GL classes there are, in their order, then makes the shared symbols.
// Runs once: later calls answer what the first did (0, or the status of the first
// registration that failed, which the console names).
long tzl_gl_init(void);
// 1: GL is there.
long tzl_gl_available(void);
// The GL blend factor of an index 0 to 10 (GL_ZERO for any other index).
long tzl_gl_get_blend_mode(long index);
// The planes of a pixel format (4 for a format it does not know).
long tzl_gl_plane_from_format(long format);
// The bytes of one element of a GL data type, as the textures size their buffers
// (4 for any type it does not list).
long tzl_gl_get_datasize_from_datatype(long type);
// Stores `count` double arguments as floats into dst.
void tzl_gl_set_floats(float *dst, long count, ...);

#ifdef __cplusplus
}
#endif
