// The drawing state: the bundle's own copy of the fixed-function transformation state
// that each scene graph owns, kept apart from GL so that matrices can be computed,
// saved and handed between nested scene graphs, cameras, lights and shaders without
// reading them back. Matrices are 16 floats in column order (the translation of an
// affine matrix in elements 12, 13 and 14).
#pragma once

#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_GL_STATE_TEXTURE_UNITS 32

// Read in place by the scene graph, the drawables and the shaders: keep the field order.
typedef struct _tzl_gl_state {
    // The scene graph that made the state.
    void *owner;
    // Matrix stacks: lists of matrices, the top last.
    linklist *modelview;
    linklist *projection;
    float lighting_matrix[16];
    // ps_tzl_gl_scenegraph_modelview addresses the modelview stack, any other symbol
    // the projection stack.
    symbol *matrix_mode;
    // Drawings nested.
    long draw_depth;
    // The texture bound on each unit, and the number of units that count as bound.
    void *textures[TZL_GL_STATE_TEXTURE_UNITS];
    long texture_count;
    // Set while the scene graph captures into textures.
    long capturing;
    // The transform-reset mode in effect.
    long transform_reset;
    // The scene graph whose lighting matrix lighting uses.
    void *lighting;
    // The object being drawn.
    void *current_object;
#ifdef TZL_GL_SKETCH_CORE
    // The sketch's build keeps a third stack, addressed by the mode "texture".
    linklist *texture;
#endif
} tzl_gl_state;

// The matrix modes, "modelview" and "projection". The scene graph's class registration
// makes them; a state made before that makes them itself.
extern symbol *ps_tzl_gl_scenegraph_modelview;
extern symbol *ps_tzl_gl_scenegraph_projection;

// A new state (null when memory runs out): one identity on each stack, the modelview
// mode, lighting by the owner, nothing bound.
tzl_gl_state *tzl_gl_state_create(void *owner);
void tzl_gl_state_destroy(tzl_gl_state *state);

long tzl_gl_state_matrix_mode(tzl_gl_state *state, symbol *mode);
// Push or pop the stack the matrix mode addresses.
long tzl_gl_state_push_matrix(tzl_gl_state *state);
long tzl_gl_state_pop_matrix(tzl_gl_state *state);
// Both stacks, projection first, leaving the modelview mode; tzl_gl_state_pop also
// gives lighting back to the owner.
long tzl_gl_state_push(tzl_gl_state *state);
long tzl_gl_state_push_matrices(tzl_gl_state *state);
long tzl_gl_state_pop(tzl_gl_state *state);
long tzl_gl_state_pop_matrices(tzl_gl_state *state);
// The parent's tops copied over the state's (depths unchanged), and its lighting taken.
long tzl_gl_state_parent(tzl_gl_state *state, tzl_gl_state *parent);
long tzl_gl_state_parent_lighting(tzl_gl_state *state, tzl_gl_state *parent);

// The operations on the addressed top answer 'EROR' when that stack is empty.
long tzl_gl_state_load_matrix(tzl_gl_state *state, const float *m);
long tzl_gl_state_load_identity(tzl_gl_state *state);
// The tops, read and written in place; null for an empty stack.
float *tzl_gl_state_projection_matrix(tzl_gl_state *state);
float *tzl_gl_state_modelview_matrix(tzl_gl_state *state);
#ifdef TZL_GL_SKETCH_CORE
extern symbol *ps_tzl_gl_state_texture;
float *tzl_gl_state_texture_matrix(tzl_gl_state *state);
#endif
// The addressed top T becomes T · M.
long tzl_gl_state_mult_matrix(tzl_gl_state *state, const float *m);
long tzl_gl_state_translate(tzl_gl_state *state, const float *v);
// r: the angle in degrees, then the axis x, y, z (any length but zero).
long tzl_gl_state_rotate(tzl_gl_state *state, const float *r);
long tzl_gl_state_scale(tzl_gl_state *state, const float *v);
long tzl_gl_state_look_at(tzl_gl_state *state, const float *eye, const float *target, const float *up);
long tzl_gl_state_perspective(tzl_gl_state *state, float angle, float aspect, float near, float far);
long tzl_gl_state_ortho(tzl_gl_state *state, float left, float right, float bottom, float top, float near,
                        float far);
long tzl_gl_state_ortho_view(tzl_gl_state *state, float angle, float aspect, float near, float far);

long tzl_gl_state_draw_begin(tzl_gl_state *state);
long tzl_gl_state_draw_end(tzl_gl_state *state);
// Binding records per unit; a unit outside 0 to 31 is refused with 'EROR'.
long tzl_gl_state_bind_texture(tzl_gl_state *state, long unit, void *texture);
long tzl_gl_state_unbind_texture(tzl_gl_state *state, long unit, void *texture);
long tzl_gl_state_set_lighting_matrix(tzl_gl_state *state);
float *tzl_gl_state_lighting_matrix(tzl_gl_state *state);
long tzl_gl_state_capturing(tzl_gl_state *state, long flag);

// Matrix stacks.
linklist *tzl_gl_state_matrix_stack_create(void);
void tzl_gl_state_matrix_stack_destroy(linklist *stack);
long tzl_gl_state_matrix_stack_push(linklist *stack);
// The number of matrices left (the size unchanged when the stack was empty).
long tzl_gl_state_matrix_stack_pop(linklist *stack);
float *tzl_gl_state_matrix_stack_get(linklist *stack);
linklist *tzl_gl_state_stack_for_mode(tzl_gl_state *state, symbol *mode);

// Diagnostics on standard output.
void tzl_gl_state_print_texture_units(tzl_gl_state *state);
void print_mat4(const float *m);

#ifdef __cplusplus
}
#endif
