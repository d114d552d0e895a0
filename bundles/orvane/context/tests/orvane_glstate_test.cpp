// The drawing state: a new state, the products that replace the addressed top T by
// T · M, the stacks under push, pop and parenting, the draw nesting and the texture
// bookkeeping. No GL is needed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ruv/linklist.h"
#include "ruv/symbol.h"
#include "tzl_glcontext.h"
#include "tzl_glstate.h"

namespace {

using Matrix = std::vector<float>;

// Matrices here are stored column by column, so a translation sits in elements 12 to 14.
const Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Copies the sixteen floats, so the result outlives later changes to the stack. A null pointer,
// which an emptied stack gives, becomes an empty vector that equals no real matrix.
Matrix of(const float *m)
{
    return m ? Matrix(m, m + 16) : Matrix{};
}

void expectNear(const Matrix &actual, const Matrix &expected, const std::string &what)
{
    // A matrix taken from an empty stack has no elements, so the size is checked before the loop
    // indexes it. The assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(actual.size(), 16u) << what;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << ", element " << i;
}

// Owns one drawing state for the length of a scope. The owner member has to stay declared before
// s, because members are initialised in that order and its address is handed to the create call.
struct State {
    int owner = 0;
    tzl_gl_state *s = tzl_gl_state_create(&owner);
    ~State() { tzl_gl_state_destroy(s); }
    Matrix modelview() const { return of(tzl_gl_state_modelview_matrix(s)); }
    Matrix projection() const { return of(tzl_gl_state_projection_matrix(s)); }
    long depth(linklist *stack) const { return linklist_getsize(stack); }
};

}  // namespace

TEST(GlDrawingState, ANewStateHasOneIdentityPerStackAndNothingBound)
{
    State st;
    ASSERT_NE(st.s, nullptr);
    EXPECT_EQ(st.s->owner, &st.owner);
    // A new state's lighting pointer starts out as its owner, which is why later tests compare it
    // with &st.owner.
    EXPECT_EQ(st.s->lighting, &st.owner);
    EXPECT_EQ(st.s->matrix_mode, gensym("modelview"));
    EXPECT_EQ(ps_tzl_gl_scenegraph_modelview, gensym("modelview"));
    EXPECT_EQ(ps_tzl_gl_scenegraph_projection, gensym("projection"));
    EXPECT_EQ(st.depth(st.s->modelview), 1);
    EXPECT_EQ(st.depth(st.s->projection), 1);
    EXPECT_EQ(st.modelview(), kIdentity);
    EXPECT_EQ(st.projection(), kIdentity);
    EXPECT_EQ(of(tzl_gl_state_lighting_matrix(st.s)), kIdentity);
    // The getter returns the state's own array and not a matrix on a stack, so it can still be
    // read when the modelview stack is empty.
    EXPECT_EQ(tzl_gl_state_lighting_matrix(st.s), st.s->lighting_matrix);
    EXPECT_EQ(st.s->draw_depth, 0);
    EXPECT_EQ(st.s->texture_count, 0);
    for (void *texture : st.s->textures) EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(st.s->capturing, 0);
    EXPECT_EQ(st.s->transform_reset, 0);
    EXPECT_EQ(st.s->current_object, nullptr);
}

TEST(GlDrawingState, ProductsReplaceTheTopByTheTopTimesTheNewMatrix)
{
    const float shift[3] = {1, 2, 3};
    const float axisZ[4] = {90, 0, 0, 2};  // any length of axis: normalised first
    const float stretch[3] = {2, 3, 4};
    const float eye[3] = {0, 0, 5}, origin[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    // Not symmetric, so a transposed product would show. Multiplied onto the identity it must come
    // back unchanged.
    const float given[16] = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1};
    struct Case {
        const char *name;
        std::function<long(tzl_gl_state *)> op;
        Matrix expected;
    };
    // The projection entries can be worked by hand. For the perspective, cot 45° = 1 is divided by
    // the aspect 2 to give 0.5, depth gives (3 + 1) / (1 - 3) = -2 and 2 * 3 * 1 / (1 - 3) = -3.
    // For ortho, x gives 2 / (3 + 1) = 0.5 with offset -(3 - 1) / 4 = -0.5. For ortho_view, a
    // height of 4 at aspect 2 is a width of 8, hence 2 / 8 = 0.25.
    const std::vector<Case> cases = {
        {"translate",
         [&](tzl_gl_state *s) { return tzl_gl_state_translate(s, shift); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
        {"rotate 90 about z",
         [&](tzl_gl_state *s) { return tzl_gl_state_rotate(s, axisZ); },
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"scale",
         [&](tzl_gl_state *s) { return tzl_gl_state_scale(s, stretch); },
         {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}},
        // T · M: the translation comes first, so it is not rotated...
        {"translate then rotate",
         [&](tzl_gl_state *s) {
             tzl_gl_state_translate(s, shift);
             return tzl_gl_state_rotate(s, axisZ);
         },
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
        // ...while after the rotation it is.
        {"rotate then translate",
         [&](tzl_gl_state *s) {
             // The rotation turns the shift (1, 2, 3) into (-2, 1, 3), which is what elements 12
             // to 14 then hold.
             tzl_gl_state_rotate(s, axisZ);
             return tzl_gl_state_translate(s, shift);
         },
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, -2, 1, 3, 1}},
        {"translate then scale",
         [&](tzl_gl_state *s) {
             // The shift stays 1, 2, 3 because the scale is applied to points before it; the
             // opposite order would give 2, 6, 12.
             tzl_gl_state_translate(s, shift);
             return tzl_gl_state_scale(s, stretch);
         },
         {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1}},
        {"mult_matrix", [&](tzl_gl_state *s) { return tzl_gl_state_mult_matrix(s, given); },
         Matrix(given, given + 16)},
        {"look_at",
         [&](tzl_gl_state *s) { return tzl_gl_state_look_at(s, eye, origin, up); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}},
        {"perspective 90, aspect 2, 1 to 3",
         [&](tzl_gl_state *s) { return tzl_gl_state_perspective(s, 90, 2, 1, 3); },
         {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}},
        {"ortho",
         [&](tzl_gl_state *s) { return tzl_gl_state_ortho(s, -1, 3, -2, 2, 1, 5); },
         {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.5f, 0, -0.5f, 0, -1.5f, 1}},
        // At the viewing distance 2 a 90 degree view is 4 units high.
        {"ortho_view 90, aspect 2, 1 to 5",
         [&](tzl_gl_state *s) { return tzl_gl_state_ortho_view(s, 90, 2, 1, 5); },
         {0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, -1.5f, 1}},
        // Degenerate projections would divide by zero: they leave the top as it was.
        {"perspective of aspect 0", [&](tzl_gl_state *s) { return tzl_gl_state_perspective(s, 90, 0, 1, 3); },
         kIdentity},
        {"ortho of no width", [&](tzl_gl_state *s) { return tzl_gl_state_ortho(s, 1, 1, -2, 2, 1, 5); },
         kIdentity},
    };
    for (const Case &c : cases) {
        // A fresh state starts from the identity in modelview mode, so the expected matrix is the
        // product alone.
        State st;
        // The degenerate projections return 0 as well; only the unchanged top shows that they did
        // nothing.
        EXPECT_EQ(c.op(st.s), 0) << c.name;
        expectNear(st.modelview(), c.expected, c.name);
        // Even perspective and ortho multiply the stack the mode addresses, here the modelview, so
        // the projection stack must not move.
        EXPECT_EQ(st.projection(), kIdentity) << c.name;
    }

    // The same angle about the unit axis gives the same matrix.
    State unit;
    const float axisUnit[4] = {90, 0, 0, 1};
    tzl_gl_state_rotate(unit.s, axisUnit);
    // Index 1 is the "rotate 90 about z" entry, so that case has to stay second in the table.
    expectNear(unit.modelview(), cases[1].expected, "rotate about the unit axis");
}

// One state is carried through all the steps, so each block relies on the matrices, mode and
// lighting left by the one before it.
TEST(GlDrawingState, TheModeAddressesAStackAndPushPopAndParentKeepTheirDepths)
{
    const float shift[3] = {1, 2, 3};
    State st;
    // Any mode but modelview addresses the projection stack.
    tzl_gl_state_matrix_mode(st.s, gensym("texture"));
    tzl_gl_state_translate(st.s, shift);
    EXPECT_EQ(st.modelview(), kIdentity);
    EXPECT_EQ(st.projection()[12], 1);
    // Follows the mode too, and clears the shift so that the push below copies an identity
    // projection.
    tzl_gl_state_load_identity(st.s);
    EXPECT_EQ(st.projection(), kIdentity);

    // push (from any mode) works on both stacks and leaves the modelview mode.
    EXPECT_EQ(tzl_gl_state_push(st.s), 0);
    EXPECT_EQ(st.s->matrix_mode, ps_tzl_gl_scenegraph_modelview);
    EXPECT_EQ(st.depth(st.s->modelview), 2);
    EXPECT_EQ(st.depth(st.s->projection), 2);
    tzl_gl_state_translate(st.s, shift);
    int other = 0;
    // Changed after the push, so the pop has a saved lighting pointer to bring back.
    st.s->lighting = &other;
    // The pop is called in projection mode to show that it still undoes the modelview shift and
    // returns to modelview mode.
    tzl_gl_state_matrix_mode(st.s, ps_tzl_gl_scenegraph_projection);
    EXPECT_EQ(tzl_gl_state_pop(st.s), 0);
    EXPECT_EQ(st.modelview(), kIdentity);
    EXPECT_EQ(st.s->matrix_mode, ps_tzl_gl_scenegraph_modelview);
    EXPECT_EQ(st.s->lighting, &st.owner);
    EXPECT_EQ(st.depth(st.s->modelview), 1);

    // pop_matrices leaves the lighting alone.
    tzl_gl_state_push_matrices(st.s);
    st.s->lighting = &other;
    tzl_gl_state_pop_matrices(st.s);
    EXPECT_EQ(st.s->lighting, &other);

    // A pushed top starts as a copy of the one below it.
    tzl_gl_state_translate(st.s, shift);
    tzl_gl_state_push_matrix(st.s);
    EXPECT_EQ(st.modelview()[14], 3);
    tzl_gl_state_pop_matrix(st.s);

    // parent copies the parent's tops without pushing, and takes its lighting.
    State parent;
    const float given[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 7, 8, 9, 1};
    tzl_gl_state_load_matrix(parent.s, given);
    tzl_gl_state_matrix_mode(parent.s, ps_tzl_gl_scenegraph_projection);
    // The shift values serve as scale factors here, giving a projection diagonal of 1, 2, 3 that
    // can't be mistaken for the child's identity.
    tzl_gl_state_scale(parent.s, shift);
    tzl_gl_state_matrix_mode(st.s, ps_tzl_gl_scenegraph_projection);
    EXPECT_EQ(tzl_gl_state_parent(st.s, parent.s), 0);
    EXPECT_EQ(st.modelview(), Matrix(given, given + 16));
    EXPECT_EQ(st.projection(), parent.projection());
    EXPECT_EQ(st.depth(st.s->modelview), 1);
    EXPECT_EQ(st.depth(st.s->projection), 1);
    EXPECT_EQ(st.s->matrix_mode, ps_tzl_gl_scenegraph_modelview);
    EXPECT_EQ(st.s->lighting, &parent.owner);
    // Set back first, since parenting has already taken the parent's lighting and the next call
    // would otherwise have no visible effect.
    st.s->lighting = &st.owner;
    tzl_gl_state_parent_lighting(st.s, parent.s);
    EXPECT_EQ(st.s->lighting, &parent.owner);

    // The lighting matrix is a copy of the modelview top, whatever the mode.
    tzl_gl_state_set_lighting_matrix(st.s);
    EXPECT_EQ(of(tzl_gl_state_lighting_matrix(st.s)), Matrix(given, given + 16));
}

TEST(GlDrawingState, AnEmptiedStackHasNoTopToWorkOn)
{
    State st;
    const float shift[3] = {1, 2, 3};
    // The first pop removes the only matrix; the second finds the stack empty and still returns 0.
    EXPECT_EQ(tzl_gl_state_matrix_stack_pop(st.s->modelview), 0);
    EXPECT_EQ(tzl_gl_state_matrix_stack_pop(st.s->modelview), 0);  // nothing changes
    EXPECT_EQ(tzl_gl_state_modelview_matrix(st.s), nullptr);
    EXPECT_EQ(tzl_gl_state_translate(st.s, shift), TZL_ERR_GENERIC);
    EXPECT_EQ(tzl_gl_state_load_identity(st.s), TZL_ERR_GENERIC);
    // Loading overwrites an existing top and does not push one, so it fails on an empty stack just
    // as the products do.
    EXPECT_EQ(tzl_gl_state_load_matrix(st.s, kIdentity.data()), TZL_ERR_GENERIC);
    EXPECT_EQ(tzl_gl_state_set_lighting_matrix(st.s), TZL_ERR_GENERIC);
    // The failed copy above leaves the lighting matrix at its initial identity.
    EXPECT_EQ(of(tzl_gl_state_lighting_matrix(st.s)), kIdentity);
    // Parenting onto or from an empty stack copies nothing.
    State parent;
    EXPECT_EQ(tzl_gl_state_parent(parent.s, st.s), 0);
    EXPECT_EQ(parent.modelview(), kIdentity);
    // A push onto the empty stack starts again from the identity.
    EXPECT_EQ(tzl_gl_state_push_matrix(st.s), 0);
    EXPECT_EQ(st.modelview(), kIdentity);
    // A missing stack has an error code of its own, distinct from the one for a stack without a
    // top.
    EXPECT_EQ(tzl_gl_state_matrix_stack_push(nullptr), TZL_ERR_INVALID_PTR);
}

TEST(GlDrawingState, DrawNestingAndTextureUnitBookkeeping)
{
    State st;
    // An end without a begin must not take the depth below 0, or the two begins further down would
    // not reach depth 2.
    tzl_gl_state_draw_end(st.s);
    EXPECT_EQ(st.s->draw_depth, 0);
    int a = 0, b = 0;
    struct Case {
        long depth;
        long count_after_unbinding_3;
    };
    // The count is not the number of units in use. Binding units 0 and 3 makes it 4, the highest
    // unit plus one. Unbinding unit 3 then sets it to 0 at depth 0 or 1, and to 2 from depth 2 on,
    // although unit 0 stays bound in every case.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 2}, Case{3, 2}}) {
        State s;
        for (long i = 0; i < c.depth; ++i) tzl_gl_state_draw_begin(s.s);
        EXPECT_EQ(tzl_gl_state_bind_texture(s.s, 0, &a), 0);
        EXPECT_EQ(tzl_gl_state_bind_texture(s.s, 3, &b), 0);
        EXPECT_EQ(s.s->texture_count, 4);
        EXPECT_EQ(s.s->textures[3], &b);
        EXPECT_EQ(tzl_gl_state_unbind_texture(s.s, 3, &b), 0);
        EXPECT_EQ(s.s->textures[3], nullptr);
        EXPECT_EQ(s.s->textures[0], &a);
        EXPECT_EQ(s.s->texture_count, c.count_after_unbinding_3) << "depth " << c.depth;
    }
    // Unbinding unit 0 deep in a drawing leaves no unit counted.
    tzl_gl_state_draw_begin(st.s);
    tzl_gl_state_draw_begin(st.s);
    tzl_gl_state_bind_texture(st.s, 0, &a);
    tzl_gl_state_unbind_texture(st.s, 0, &a);
    EXPECT_EQ(st.s->texture_count, 0);
    tzl_gl_state_draw_end(st.s);
    EXPECT_EQ(st.s->draw_depth, 1);

    // Units outside 0 to 31 are refused and change nothing.
    for (long unit : {-1L, 32L, 1000L}) {
        EXPECT_EQ(tzl_gl_state_bind_texture(st.s, unit, &a), TZL_ERR_GENERIC) << unit;
        EXPECT_EQ(tzl_gl_state_unbind_texture(st.s, unit, &a), TZL_ERR_GENERIC) << unit;
    }
    // The count was 0 before the loop, so a refused unit that had been counted would show here.
    EXPECT_EQ(st.s->texture_count, 0);
    EXPECT_EQ(tzl_gl_state_bind_texture(st.s, 31, &a), 0);
    // Binding the last unit alone counts all 32, even though the units below it are empty.
    EXPECT_EQ(st.s->texture_count, 32);

    // The value is stored as given and not reduced to 0 or 1.
    tzl_gl_state_capturing(st.s, 2);
    EXPECT_EQ(st.s->capturing, 2);
}

TEST(GlDrawingState, PrintsAMatrixRowByRow)
{
    // The values number the elements in storage order, so the first printed row, 1 5 9 13, takes
    // elements 0, 4, 8 and 12. The 16.5 shows that fractions are kept, to four decimals.
    const float m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16.5f};
    // The matrix goes to standard output, so capturing has to begin before the call; reading the
    // text back also ends the capture.
    testing::internal::CaptureStdout();
    print_mat4(m);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "1.0000 5.0000 9.0000 13.0000\n"
              "2.0000 6.0000 10.0000 14.0000\n"
              "3.0000 7.0000 11.0000 15.0000\n"
              "4.0000 8.0000 12.0000 16.5000\n");
}
