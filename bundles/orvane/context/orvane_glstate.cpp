// The drawing state: two matrix stacks (kernel lists of separately allocated matrices,
// the top last, read without a lock: a state belongs to the main thread's drawing), the lighting matrix, the
// matrix mode, the draw nesting and the textures bound per unit. The arithmetic is the engine's matrix
// service; every product replaces the addressed top T by T · M.
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "platform/tazzle/tazzle_matrix4.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "tzl_glcontext.h"
#include "tzl_glstate.h"

// The scene graph, the drawables and the shaders read the record in place.
static_assert(offsetof(tzl_gl_state, owner) == 0 && offsetof(tzl_gl_state, modelview) == 8 &&
                  offsetof(tzl_gl_state, projection) == 16 && offsetof(tzl_gl_state, lighting_matrix) == 24 &&
                  offsetof(tzl_gl_state, matrix_mode) == 88 && offsetof(tzl_gl_state, draw_depth) == 96 &&
                  offsetof(tzl_gl_state, textures) == 104 && offsetof(tzl_gl_state, texture_count) == 360 &&
                  offsetof(tzl_gl_state, capturing) == 368 &&
                  offsetof(tzl_gl_state, transform_reset) == 376 && offsetof(tzl_gl_state, lighting) == 384 &&
                  offsetof(tzl_gl_state, current_object) == 392,
              "the drawing state's layout");
#ifdef TZL_GL_SKETCH_CORE
// The texture stack pointer is appended after the common fields, so the offsets asserted above
// hold in both builds and only the size grows, from 400 to 408 bytes.
static_assert(offsetof(tzl_gl_state, texture) == 400 && sizeof(tzl_gl_state) == 408,
              "the sketch's drawing state");
symbol *ps_tzl_gl_state_texture = nullptr;
#else
static_assert(sizeof(tzl_gl_state) == 400, "the drawing state's size");
#endif

// Modes are told apart by comparing symbol pointers, so a mode passed in must be the symbol gensym
// returns for the same text. These stay null until the first tzl_gl_state_create.
symbol *ps_tzl_gl_scenegraph_modelview = nullptr;
symbol *ps_tzl_gl_scenegraph_projection = nullptr;

namespace {

// 16 floats of 4 bytes are 64 bytes, which is also the room between lighting_matrix at 24 and
// matrix_mode at 88.
constexpr long kMatrixBytes = 16 * sizeof(float);
// Degrees to radians, in single precision.
constexpr float kDegreesToRadians = 0.017453292f;

void make_mode_symbols()
{
    if (!ps_tzl_gl_scenegraph_modelview) ps_tzl_gl_scenegraph_modelview = gensym("modelview");
    if (!ps_tzl_gl_scenegraph_projection) ps_tzl_gl_scenegraph_projection = gensym("projection");
#ifdef TZL_GL_SKETCH_CORE
    if (!ps_tzl_gl_state_texture) ps_tzl_gl_state_texture = gensym("texture");
#endif
}

// Null when the addressed stack has been popped empty; the operations that change the top turn
// that into TZL_ERR_GENERIC.
float *addressed_top(tzl_gl_state *state)
{
    return tzl_gl_state_matrix_stack_get(tzl_gl_state_stack_for_mode(state, state->matrix_mode));
}

// T := T · M on the addressed top.
long multiply_top(tzl_gl_state *state, const float *m)
{
    float *top = addressed_top(state);
    if (!top) return TZL_ERR_GENERIC;
    // The top is both the output and the left factor, so tzl_mat4_mult has to work with that
    // overlap. The right factor is applied to vertices first, which is the order of the classic GL
    // matrix calls.
    tzl_mat4_mult(top, top, m);
    return 0;
}

// T := T · M, M the identity with its translation or its scale set to v.
long multiply_top_by_identity_with(tzl_gl_state *state, void (*set)(float *, const float *), const float *v)
{
    float m[16];
    // The setter is relied on to fill in only its own elements, so the rest of the matrix has to
    // be the identity beforehand.
    tzl_mat4_identity(m);
    set(m, v);
    return multiply_top(state, m);
}

// Copies the sixteen values, not the pointer, so each stack keeps its own matrix to free. If
// either stack is empty nothing is copied and no error is given.
void copy_top(linklist *to, linklist *from)
{
    float *dst = tzl_gl_state_matrix_stack_get(to);
    const float *src = tzl_gl_state_matrix_stack_get(from);
    if (dst && src) memcpy(dst, src, kMatrixBytes);
}

}  // namespace

extern "C" {

linklist *tzl_gl_state_matrix_stack_create(void)
{
    // Every drawable reads the tops several times a frame; a lock each time would cost
    // more than the arithmetic.
    linklist *stack = linklist_new();
    if (stack) linklist_readonly(stack, 1);
    // A new stack starts with one identity matrix, because push finds no top to copy. If that push
    // fails the list holds no matrix, so dropping the list alone releases everything.
    if (stack && tzl_gl_state_matrix_stack_push(stack) != 0) {
        linklist_chuck(stack);
        return nullptr;
    }
    return stack;
}

// The list does not free the matrices it points to here; popping does. The list is therefore
// emptied first and dropped last. Null is accepted, which lets tzl_gl_state_destroy clean up a
// half-built state.
void tzl_gl_state_matrix_stack_destroy(linklist *stack)
{
    if (!stack) return;
    while (linklist_getsize(stack) > 0) tzl_gl_state_matrix_stack_pop(stack);
    linklist_chuck(stack);
}

// The new top begins as a copy of the old one, so work after a push continues from the same
// transform and a pop brings the old values back. On an empty stack the new top is the identity.
long tzl_gl_state_matrix_stack_push(linklist *stack)
{
    if (!stack) return TZL_ERR_INVALID_PTR;
    auto *m = static_cast<float *>(sysmem_newptr(kMatrixBytes));
    if (!m) return TZL_ERR_OUT_OF_MEMORY;
    if (const float *top = tzl_gl_state_matrix_stack_get(stack))
        memcpy(m, top, kMatrixBytes);
    else
        tzl_mat4_identity(m);
    if (linklist_append(stack, m) < 0) {
        // The list did not take the matrix, so it still belongs to this function and would leak if
        // not freed here.
        sysmem_freeptr(m);
        return TZL_ERR_OUT_OF_MEMORY;
    }
    return 0;
}

// Returns the number of matrices left, so popping a stack of 3 gives 2. The first matrix has no
// special protection: once it is popped, the stack has no top until the next push, which starts
// again from the identity.
long tzl_gl_state_matrix_stack_pop(linklist *stack)
{
    const long size = linklist_getsize(stack);
    if (size <= 0) return size;
    // The pointer is fetched before the element is removed, since afterwards the list no longer
    // leads to the matrix that has to be freed.
    void *top = linklist_getindex(stack, size - 1);
    linklist_chuckindex(stack, size - 1);
    sysmem_freeptr(top);
    return size - 1;
}

// The pointer leads into the stack's own matrix: writing through it changes the top, and it is
// dead once that level is popped. Null stands for a null or empty stack.
float *tzl_gl_state_matrix_stack_get(linklist *stack)
{
    // The top is the list's last element, read in place: the stacks take no lock and are
    // never walked, and every drawable asks for both tops several times a frame.
    const llelem *top = stack && stack->count > 0 ? stack->tail : nullptr;
    return top ? static_cast<float *>(top->thing) : nullptr;
}

linklist *tzl_gl_state_stack_for_mode(tzl_gl_state *state, symbol *mode)
{
#ifdef TZL_GL_SKETCH_CORE
    if (mode == ps_tzl_gl_state_texture) return state->texture;
#endif
    // Every mode other than modelview, and texture in the sketch build, addresses the projection
    // stack. That includes a null or unknown symbol, as tzl_gl_state_matrix_mode stores what it is
    // given unchecked.
    return mode == ps_tzl_gl_scenegraph_modelview ? state->modelview : state->projection;
}

tzl_gl_state *tzl_gl_state_create(void *owner)
{
    // The symbols must exist before matrix_mode is set from one of them below.
    make_mode_symbols();
    // Cleared memory matters for the failure paths: stacks that were not made are null, and
    // tzl_gl_state_destroy passes over them.
    auto *state = static_cast<tzl_gl_state *>(sysmem_newptrclear(sizeof(tzl_gl_state)));
    if (!state) return nullptr;
    state->owner = owner;
    state->modelview = tzl_gl_state_matrix_stack_create();
    state->projection = tzl_gl_state_matrix_stack_create();
#ifdef TZL_GL_SKETCH_CORE
    state->texture = tzl_gl_state_matrix_stack_create();
    if (!state->texture) {
        tzl_gl_state_destroy(state);
        return nullptr;
    }
#endif
    if (!state->modelview || !state->projection) {
        tzl_gl_state_destroy(state);
        return nullptr;
    }
    tzl_mat4_identity(state->lighting_matrix);
    state->matrix_mode = ps_tzl_gl_scenegraph_modelview;
    // Lighting refers to the state's own owner until tzl_gl_state_parent or
    // tzl_gl_state_parent_lighting takes over the parent's; tzl_gl_state_pop sets it back.
    state->lighting = owner;
    return state;
}

void tzl_gl_state_destroy(tzl_gl_state *state)
{
    if (!state) return;
    tzl_gl_state_matrix_stack_destroy(state->modelview);
    tzl_gl_state_matrix_stack_destroy(state->projection);
#ifdef TZL_GL_SKETCH_CORE
    tzl_gl_state_matrix_stack_destroy(state->texture);
#endif
    // The textures and the owner are not released here; the state only holds their pointers.
    sysmem_freeptr(state);
}

long tzl_gl_state_matrix_mode(tzl_gl_state *state, symbol *mode)
{
    state->matrix_mode = mode;
    return 0;
}

long tzl_gl_state_push_matrix(tzl_gl_state *state)
{
    return tzl_gl_state_matrix_stack_push(tzl_gl_state_stack_for_mode(state, state->matrix_mode));
}

long tzl_gl_state_pop_matrix(tzl_gl_state *state)
{
    // The count returned by the stack is dropped, so popping an empty stack also answers 0.
    tzl_gl_state_matrix_stack_pop(tzl_gl_state_stack_for_mode(state, state->matrix_mode));
    return 0;
}

long tzl_gl_state_push_matrices(tzl_gl_state *state)
{
    // Both pushes are tried whatever the first one returns, and an error of the projection stack
    // is reported ahead of one of the modelview stack. The mode ends at modelview whichever was
    // set before.
    const long projection = tzl_gl_state_matrix_stack_push(state->projection);
    const long modelview = tzl_gl_state_matrix_stack_push(state->modelview);
    state->matrix_mode = ps_tzl_gl_scenegraph_modelview;
    return projection ? projection : modelview;
}

long tzl_gl_state_push(tzl_gl_state *state)
{
    return tzl_gl_state_push_matrices(state);
}

long tzl_gl_state_pop_matrices(tzl_gl_state *state)
{
    tzl_gl_state_matrix_stack_pop(state->projection);
    tzl_gl_state_matrix_stack_pop(state->modelview);
    state->matrix_mode = ps_tzl_gl_scenegraph_modelview;
    return 0;
}

long tzl_gl_state_pop(tzl_gl_state *state)
{
    // Undoes tzl_gl_state_push and also gives lighting back to the owner, which the push does not
    // touch.
    tzl_gl_state_pop_matrices(state);
    state->lighting = state->owner;
    return 0;
}

long tzl_gl_state_parent(tzl_gl_state *state, tzl_gl_state *parent)
{
    // The parent's tops overwrite the child's tops as values. Later changes in the parent do not
    // reach the child until this is called again, and the depth of the child's stacks stays the
    // same.
    copy_top(state->projection, parent->projection);
    copy_top(state->modelview, parent->modelview);
    state->matrix_mode = ps_tzl_gl_scenegraph_modelview;
    state->lighting = parent->lighting;
    return 0;
}

long tzl_gl_state_parent_lighting(tzl_gl_state *state, tzl_gl_state *parent)
{
    state->lighting = parent->lighting;
    return 0;
}

long tzl_gl_state_load_matrix(tzl_gl_state *state, const float *m)
{
    float *top = addressed_top(state);
    if (!top) return TZL_ERR_GENERIC;
    // Replaces the top without multiplying; m must hold 16 floats and stays the caller's.
    memcpy(top, m, kMatrixBytes);
    return 0;
}

long tzl_gl_state_load_identity(tzl_gl_state *state)
{
    float *top = addressed_top(state);
    if (!top) return TZL_ERR_GENERIC;
    tzl_mat4_identity(top);
    return 0;
}

float *tzl_gl_state_projection_matrix(tzl_gl_state *state)
{
    return tzl_gl_state_matrix_stack_get(state->projection);
}

float *tzl_gl_state_modelview_matrix(tzl_gl_state *state)
{
    return tzl_gl_state_matrix_stack_get(state->modelview);
}

#ifdef TZL_GL_SKETCH_CORE
float *tzl_gl_state_texture_matrix(tzl_gl_state *state)
{
    return state ? tzl_gl_state_matrix_stack_get(state->texture) : nullptr;
}
#endif

long tzl_gl_state_mult_matrix(tzl_gl_state *state, const float *m)
{
    return multiply_top(state, m);
}

long tzl_gl_state_translate(tzl_gl_state *state, const float *v)
{
    return multiply_top_by_identity_with(state, tzl_mat4_set_translation, v);
}

long tzl_gl_state_rotate(tzl_gl_state *state, const float *r)
{
    float axis[3];
    // r is the angle in degrees followed by the axis x, y, z. For 90, 0, 0, 2 the axis becomes 0,
    // 0, 1 and the angle 90 × 0.017453292, about 1.5708 radians.
    tzl_vec3_normalize(axis, r + 1);
    float m[16];
    tzl_mat4_identity(m);
    tzl_mat4_set_rotation(m, r[0] * kDegreesToRadians, axis);
    return multiply_top(state, m);
}

long tzl_gl_state_scale(tzl_gl_state *state, const float *v)
{
    return multiply_top_by_identity_with(state, tzl_mat4_set_scale, v);
}

long tzl_gl_state_look_at(tzl_gl_state *state, const float *eye, const float *target, const float *up)
{
    float m[16];
    tzl_mat4_look_at(m, eye, target, up);
    return multiply_top(state, m);
}

long tzl_gl_state_perspective(tzl_gl_state *state, float angle, float aspect, float near, float far)
{
    float m[16];
    // The angle is handed on as it came, without the degree conversion that tzl_gl_state_rotate
    // makes.
    tzl_mat4_perspective(m, angle, aspect, near, far);
    return multiply_top(state, m);
}

long tzl_gl_state_ortho(tzl_gl_state *state, float left, float right, float bottom, float top, float near,
                        float far)
{
    float m[16];
    tzl_mat4_ortho(m, left, right, bottom, top, near, far);
    return multiply_top(state, m);
}

long tzl_gl_state_ortho_view(tzl_gl_state *state, float angle, float aspect, float near, float far)
{
    float m[16];
    tzl_mat4_ortho_view(m, angle, aspect, near, far);
    return multiply_top(state, m);
}

long tzl_gl_state_draw_begin(tzl_gl_state *state)
{
    ++state->draw_depth;
    return 0;
}

long tzl_gl_state_draw_end(tzl_gl_state *state)
{
    // Ends without a matching begin stop at 0 instead of going negative: 3 becomes 2, while 1 and
    // 0 both become 0.
    state->draw_depth = state->draw_depth <= 1 ? 0 : state->draw_depth - 1;
    return 0;
}

long tzl_gl_state_bind_texture(tzl_gl_state *state, long unit, void *texture)
{
    if (unit < 0 || unit >= TZL_GL_STATE_TEXTURE_UNITS) return TZL_ERR_GENERIC;
    state->textures[unit] = texture;
    // The count is one past the highest unit bound, so readers can stop there. Binding unit 2 with
    // a count of 1 raises it to 3, and unit 1 may then be an empty slot; binding a lower unit
    // leaves the count alone.
    if (state->texture_count < unit + 1) state->texture_count = unit + 1;
    return 0;
}

long tzl_gl_state_unbind_texture(tzl_gl_state *state, long unit, void *)
{
    if (unit < 0 || unit >= TZL_GL_STATE_TEXTURE_UNITS) return TZL_ERR_GENERIC;
    state->textures[unit] = nullptr;
    if (state->draw_depth <= 1)
        state->texture_count = 0;
    else
        state->texture_count = unit - 1 < 0 ? 0 : unit - 1;
    return 0;
}

long tzl_gl_state_set_lighting_matrix(tzl_gl_state *state)
{
    // Takes a copy of the modelview top as it is now, so later transforms do not move the lighting
    // matrix until this is called again.
    const float *top = tzl_gl_state_modelview_matrix(state);
    if (!top) return TZL_ERR_GENERIC;
    memcpy(state->lighting_matrix, top, kMatrixBytes);
    return 0;
}

float *tzl_gl_state_lighting_matrix(tzl_gl_state *state)
{
    return state->lighting_matrix;
}

long tzl_gl_state_capturing(tzl_gl_state *state, long flag)
{
    state->capturing = flag;
    return 0;
}

void tzl_gl_state_print_texture_units(tzl_gl_state *state)
{
    static symbol *const name = gensym("name");
    // Empty slots below the count are printed as <null>, as is a texture without a name symbol.
    for (long unit = 0; unit < state->texture_count && unit < TZL_GL_STATE_TEXTURE_UNITS; ++unit) {
        void *texture = state->textures[unit];
        symbol *s = texture ? tzl_attr_getsym(texture, name) : nullptr;
        printf("texture: %d %s\n", (int)unit, s ? s->name : "<null>");
    }
}

void print_mat4(const float *m)
{
    // Elements are stored column by column, so row 0 shows m[0], m[4], m[8], m[12], and the
    // translation in m[12] to m[14] appears at the right.
    for (int row = 0; row < 4; ++row)
        printf("%.4f %.4f %.4f %.4f\n", m[row], m[row + 4], m[row + 8], m[row + 12]);
}

}  // extern "C"
