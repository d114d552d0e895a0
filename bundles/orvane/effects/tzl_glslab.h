// The slab: one shader run over up to 32 input textures into up to 32 output textures,
// drawing a unit quad (or a grid, or edge lines) under an identity model-view and a unit
// orthographic projection when the drawing sequence draws it, its inputs bound to
// texture units 0, 1, 2 ... and its outputs captured.
#pragma once

#include <stdint.h>

#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_GL_SLAB_API __attribute__((visibility("default")))

#define TZL_GL_SLAB_MAX 32

typedef struct _tzl_gl_slab {
    object ob;
    t_ob3d *ob3d;
    symbol *shape;
    symbol *type;
    long adapt;
    long dim[2];
    long subdiv[2];
    float depth;
    float rect[4];
    long edges[4];
    long wrap[4];
    float texrect[TZL_GL_SLAB_MAX * 4];
    long displaylist;
    long quad_count;
    // The built geometry: 3 floats a vertex, and per coordinate set 2 floats a vertex;
    // vertex_count vertices drawn as `primitive`.
    float *vertices;
    float *coords[TZL_GL_SLAB_MAX];
    long vertex_count;
    long primitive;
    long coord_sets;
    long activeinput;
    long rectangle;
    long inputs;
    long outputs;
    long first_matrix;
    symbol *colormode;
    long matrix_input[TZL_GL_SLAB_MAX];
    void *input_textures[TZL_GL_SLAB_MAX];  // owned
    symbol *input_names[TZL_GL_SLAB_MAX];
    void *output_textures[TZL_GL_SLAB_MAX];  // owned
    void *shader;                            // owned tzl_gl_shader
    double dimscale[2];
    char *pending_text;  // owned; read again at the next draw
} t_tzl_gl_slab;

TZL_GL_SLAB_API long tzl_gl_slab_init(void);
TZL_GL_SLAB_API t_tzl_gl_slab *tzl_gl_slab_new(symbol *dest_name);
TZL_GL_SLAB_API void tzl_gl_slab_free(t_tzl_gl_slab *x);
TZL_GL_SLAB_API long tzl_gl_slab_recalc(t_tzl_gl_slab *x);
TZL_GL_SLAB_API long tzl_gl_slab_make_points(t_tzl_gl_slab *x);
TZL_GL_SLAB_API long tzl_gl_slab_draw(t_tzl_gl_slab *x);
TZL_GL_SLAB_API long tzl_gl_slab_draw_grid(t_tzl_gl_slab *x);
TZL_GL_SLAB_API long tzl_gl_slab_tzl_gl_texture(t_tzl_gl_slab *x, symbol *s, long argc, atom *argv);
TZL_GL_SLAB_API long tzl_gl_slab_tzl_matrix(t_tzl_gl_slab *x, symbol *s, long argc, atom *argv);
TZL_GL_SLAB_API long tzl_gl_slab_compile(t_tzl_gl_slab *x, void *text_object);
TZL_GL_SLAB_API long tzl_gl_slab_drawto_filter(t_tzl_gl_slab *x, void *attr, long argc, atom *argv);

#ifdef __cplusplus
}
#endif
