// The drawing sequence inside real scene graphs: begin and end leave the drawing state
// and GL as they found them (the matrices the drawable saw in between), a camera's
// override word reaches the preamble, a node's setters write into every drawable of its
// sub-scene down through nested nodes, and a chain of nodes drawing into each other is
// cut with a message.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bundles/orvane/context/tests/orvane_test_context.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "console_capture.h"
#include "ruv/linklist.h"
#include "tests/orvane_ob3d_test_boxes.h"
#include "tests/orvane_ob3d_test_drawable.h"
#include "tzl_ob3d_draw.h"

namespace {

using namespace ob3d_test;
using Matrix = std::vector<float>;

// A render destination whose "setup" always succeeds.
struct FakeRender {
    object ob;
};
long fake_setup(FakeRender *)
{
    return 0;
}
// Fills the constructor slot of the class and makes nothing: fake_render() allocates its instance
// directly, without going through this.
void *fake_new(long, atom *)
{
    return nullptr;
}
// Makes the class and a single instance on first use and hands out that same instance afterwards.
// Callers share it across tests, so they must not free it or leave state on it.
void *fake_render()
{
    static t_tzl_class *c = nullptr;
    if (!c) {
        c = tzl_class_new("ob3d_scene_test_render", reinterpret_cast<method>(fake_new), nullptr,
                          (long)sizeof(FakeRender), (long)TZL_NEW_ATOMS, 0L);
        tzl_class_addmethod(c, reinterpret_cast<method>(fake_setup), "setup", (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_register(c);
    }
    static void *render = tzl_object_alloc(c);
    return render;
}

// Reads a matrix as GL holds it, 16 floats in column order. A GL context must be current.
Matrix gl_matrix(GLenum which)
{
    Matrix m(16);
    glGetFloatv(which, m.data());
    return m;
}

// Builds the expected projection with the engine's own state code, so a comparison tests which
// angle and aspect were chosen and not the arithmetic. Near and far are fixed at 0.001 and 100,
// which the drawing sequence has to use too for the matrices to agree.
Matrix perspective(float angle, float aspect)
{
    tzl_gl_state *st = tzl_gl_state_create(nullptr);
    tzl_gl_state_matrix_mode(st, ps_tzl_gl_scenegraph_projection);
    tzl_gl_state_perspective(st, angle, aspect, 0.001f, 100);
    // The floats are copied out before the state that holds them is destroyed.
    Matrix m(tzl_gl_state_projection_matrix(st), tzl_gl_state_projection_matrix(st) + 16);
    tzl_gl_state_destroy(st);
    return m;
}

// Compares element by element with an absolute tolerance of 1e-4. The size check leaves this
// helper alone when it fails; the calling test carries on.
void expect_near(const Matrix &a, const Matrix &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-4f) << i;
}

struct InScene : ::testing::Test {
    // Runs before each test, so the initialisation has to succeed when repeated in one process.
    void SetUp() override { ASSERT_EQ(tzl_gl_scenegraph_init(), 0); }
};
// The suites that draw run under a private X server.
struct GuiInScene : InScene {};

// The sizes of the two matrix stacks of a drawing state. Taken before begin and after end, they
// show a push without its pop, or a pop too many.
struct Depths {
    long modelview, projection;
    bool operator==(const Depths &o) const { return modelview == o.modelview && projection == o.projection; }
};
Depths depths(tzl_gl_state *st)
{
    return {(long)linklist_getsize(st->modelview), (long)linklist_getsize(st->projection)};
}

// Each case: the attributes, the reset in force of the state, and what the drawable's
// own drawing sees of the projection.
struct BeginCase {
    const char *what;
    std::vector<std::pair<const char *, std::vector<atom>>> attrs;
    // Written straight into the state's transform_reset before begin, as if something around the
    // drawable had already reset the transformation.
    long reset_in_force;
    Matrix projection;  // empty: not compared
};

// Runs begin and end for a fresh drawable per case, looking at GL and the drawing state in between
// and again afterwards. The drawable's own draw method is not called here; only the bracket around
// it is tested.
TEST_F(GuiInScene, BeginAndEndPutTheDrawingStateAndGlBack)
{
    TestContext gl;
    ASSERT_TRUE(gl.current());
    const std::vector<BeginCase> cases = {
        {"plain", {}, 0, {}},
        {"transform_reset 4 is square whatever the aspect",
         {{"transform_reset", {num(4)}}},
         0,
         perspective(45, 1)},
        {"transform_reset 3 follows the aspect", {{"transform_reset", {num(3)}}}, 0, perspective(45, 2)},
        {"local transform under a reset in force", {{"apply_transform", {num(2)}}}, 3, perspective(45, 2)},
        {"inherit_transform pushes nothing", {{"inherit_transform", {num(1)}}}, 0, {}},
        {"polygon and culling", {{"poly_mode", {num(1), num(1)}}, {"cull_face", {num(2)}}}, 0, {}},
    };
    // The drawable lives for one turn of the loop, so attributes set for one case cannot reach the
    // next.
    for (const BeginCase &c : cases) {
        SCOPED_TRACE(c.what);
        Drawable d(0, "ob3d_scene_begin");
        void *s = tzl_gl_scenegraph_getscenegraph_if_exists(S("ob3d_scene_begin"));
        ASSERT_NE(s, nullptr) << "the drawable joined its scene graph";
        tzl_gl_state *st = tzl_gl_scenegraph_get_state(s);
        for (const auto &[name, values] : c.attrs) d.set(name, values);
        // 200 by 100 gives an aspect of 2, the value the cases with reset 3 expect; reset 4 must
        // give 1 for the same size.
        ob3d_dest_dim_set(d.r(), 200, 100);
        // Begin gets a render object whose "setup" returns 0, so it needs no real destination.
        ob3d_render_ptr_set(d.r(), fake_render());
        st->transform_reset = c.reset_in_force;
        // Counted after the attributes and the reset are in place, so the comparison covers begin
        // and end alone.
        const Depths before = depths(st);
        ASSERT_EQ(ob3d_draw_begin(d.r(), 1), 0);
        EXPECT_EQ(st->current_object, d.r());
        if (!c.projection.empty()) expect_near(gl_matrix(GL_PROJECTION_MATRIX), c.projection);
        // GL must hold the same modelview matrix as the drawing state. With inherit[6] set the two
        // are not compared.
        if (!d.r()->inherit[6])
            expect_near(gl_matrix(GL_MODELVIEW_MATRIX),
                        Matrix(tzl_gl_state_modelview_matrix(st), tzl_gl_state_modelview_matrix(st) + 16));
        // End takes the same second argument as its begin: 1 here, 0 in the shading test further
        // down.
        ASSERT_EQ(ob3d_draw_end(d.r(), 1), 0);
        EXPECT_TRUE(depths(st) == before)
            << "modelview " << depths(st).modelview << " projection " << depths(st).projection;
        const GlState after = gl_state();
        // Filled polygons and no culling are GL's initial values. The last case sets poly_mode 1 1
        // and cull_face 2, so it passes only if end undoes both.
        EXPECT_EQ(after.at("poly_mode"), (std::vector<float>{(float)GL_FILL, (float)GL_FILL}));
        EXPECT_EQ(after.at("cull")[0], 0.f);
        // The state belongs to the scene graph and not to the drawable, so the forced reset is
        // taken out again before the next case.
        st->transform_reset = 0;
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The camera holds green and culling, the drawable grey and none. Each bit of the camera's
// override word decides separately whose value is used: with the colour bit alone the result is
// green but culling stays off.
TEST_F(GuiInScene, TheCurrentCamerasOverrideWordReachesThePreamble)
{
    TestContext gl;
    ASSERT_TRUE(gl.current());
    Drawable d(0, "ob3d_scene_camera"), camera(0, "", "tzl_gl_camera");
    void *s = tzl_gl_scenegraph_getscenegraph_if_exists(S("ob3d_scene_camera"));
    ASSERT_NE(s, nullptr);
    d.set("color", {num(0.25), num(0.25), num(0.25), num(1)});
    // Written into the fields directly, past the attribute setters. The override word given by
    // each case then decides whether these values count.
    camera.r()->color[0] = 0, camera.r()->color[1] = 1, camera.r()->color[2] = 0, camera.r()->color[3] = 1;
    camera.r()->cull_face = 1;
    struct Case {
        long word;
        std::vector<float> color;
        float cull;
    } const cases[] = {
        {0, {0.25f, 0.25f, 0.25f, 1}, 0},
        {TZL_OVERRIDE_COLOR, {0, 1, 0, 1}, 0},
        {TZL_OVERRIDE_COLOR | TZL_OVERRIDE_CULL_FACE, {0, 1, 0, 1}, 1},
    };
    tzl_gl_scenegraph_set_current_camera(s, camera.x);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        // The preamble is called on its own, with no end to undo it. Without the push and pop,
        // colour and culling set for one word would still be in GL for the next.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        camera.r()->override = c.word;
        ob3d_draw_preamble(d.r());
        EXPECT_EQ(gl_state().at("color"), c.color);
        EXPECT_EQ(gl_state().at("cull")[0], c.cull);
        glPopAttrib();
    }
    // Taken out before the camera is destroyed at the end of the test, so the scene graph does not
    // keep a pointer to it.
    tzl_gl_scenegraph_set_current_camera(s, nullptr);
}

// Gives the test's node class the setters that pass a value on to the sub-scene. Call it before
// making nodes: a Drawable given this class name would otherwise create the class without them.
// The static keeps the setters from being installed twice.
t_tzl_class *node_class()
{
    static t_tzl_class *c = nullptr;
    if (!c) {
        c = test_class(0, "tzl_gl_node");
        tzl_ob3d_attr_propagate_init(c, reinterpret_cast<method>(tzl_gl_propagate_setattr_ob3d),
                                     reinterpret_cast<method>(tzl_gl_propagate_setattr_array_ob3d));
    }
    return c;
}

std::vector<float> color_of(const Drawable &d)
{
    return std::vector<float>(d.r()->color, d.r()->color + 4);
}

// The name of a node is the destination its sub-scene draws to. That makes a tree: the outer node
// holds `inner`, `a` and the camera, and `inner` holds `b`; `outside` has a destination of its own
// and must stay untouched.
TEST_F(InScene, ANodesSettersWriteIntoItsSubSceneDownThroughNestedNodes)
{
    node_class();
    Drawable node(0, "", "tzl_gl_node");
    tzl_attr_setsym(node.x, S("name"), S("ob3d_scene_outer"));
    Drawable inner(0, "ob3d_scene_outer", "tzl_gl_node");
    tzl_attr_setsym(inner.x, S("name"), S("ob3d_scene_inner"));
    Drawable a(0, "ob3d_scene_outer"), b(0, "ob3d_scene_inner"),
        camera(0, "ob3d_scene_outer", "tzl_gl_camera"), outside(0, "ob3d_scene_elsewhere");
    // Grey is the colour these drawables start with, so finding it later means nothing was
    // written.
    const std::vector<float> red = {1, 0, 0, 1}, grey = {0.5f, 0.5f, 0.5f, 1};

    node.set("color", {num(1), num(0), num(0), num(1)});
    for (const Drawable *d : {&node, &inner, &a, &b}) EXPECT_EQ(color_of(*d), red);
    EXPECT_EQ(color_of(camera), grey) << "a camera keeps its own";
    EXPECT_EQ(color_of(outside), grey);
    EXPECT_EQ(std::vector<float>(a.r()->mat_diffuse, a.r()->mat_diffuse + 4), grey) << "the raw value only";
    // Both nodes note the colour in their override word, the nested one because the value passed
    // through it. A plain drawable takes the value and notes nothing.
    EXPECT_EQ(node.r()->override, TZL_OVERRIDE_COLOR);
    EXPECT_EQ(inner.r()->override, TZL_OVERRIDE_COLOR);
    EXPECT_EQ(a.r()->override, 0);

    // One value for an attribute of two: `b` ends with poly_mode 1 0.
    node.set("poly_mode", {num(1)});
    EXPECT_EQ(b.r()->poly_mode[0], 1);
    EXPECT_EQ(b.r()->poly_mode[1], 0) << "an array given fewer values has the rest zeroed";

    // Setting with no values clears the colour bit on this node alone. The nested node keeps its
    // bit, and the colours already written down the tree are not taken back.
    node.set("color", {});
    EXPECT_EQ(node.r()->override, TZL_OVERRIDE_POLY_MODE);
    EXPECT_EQ(inner.r()->override, TZL_OVERRIDE_COLOR | TZL_OVERRIDE_POLY_MODE);
    EXPECT_EQ(color_of(b), red) << "values stay";
}

// Following owners from scene a leads to `first`, which draws into b, whose owner `second` draws
// into a again. Begin has to notice the circle, report it and still return 0.
TEST_F(GuiInScene, NodesDrawingIntoEachOtherAreCutWithAMessage)
{
    TestContext gl;
    ASSERT_TRUE(gl.current());
    node_class();
    Drawable first(0, "ob3d_scene_loop_b", "tzl_gl_node"), second(0, "ob3d_scene_loop_a", "tzl_gl_node");
    void *a = tzl_gl_scenegraph_getscenegraph(S("ob3d_scene_loop_a"));
    void *b = tzl_gl_scenegraph_getscenegraph(S("ob3d_scene_loop_b"));
    // "prepare" with a node makes it the owner of the scene graph. Together with the two
    // destinations above this closes the circle.
    tzl_object_method(a, S("prepare"), first.x, S("ob3d_scene_loop_a"));
    tzl_object_method(b, S("prepare"), second.x, S("ob3d_scene_loop_b"));
    Drawable d(0, "ob3d_scene_loop_a");
    ob3d_render_ptr_set(d.r(), fake_render());
    // Capturing starts after the set-up, so the texts come from begin and end.
    ConsoleCapture console;
    ASSERT_EQ(ob3d_draw_begin(d.r(), 1), 0) << "the drawable draws without camera";
    ob3d_draw_end(d.r(), 1);
    const std::vector<std::string> texts = console.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "ob3d_draw_begin: the nodes drawing into ob3d_scene_loop_a draw into each other"),
              texts.end());
    // "prepare" with null takes the owners away while both nodes still exist; they are destroyed
    // when the test returns.
    tzl_object_method(a, S("prepare"), nullptr, S("ob3d_scene_loop_a"));
    tzl_object_method(b, S("prepare"), nullptr, S("ob3d_scene_loop_b"));
}

}  // namespace

namespace {

struct Point {
    float v[3];
};

// Uses the state of the drawable's scene graph directly, with no GL context. First come exact
// values under identity matrices, then a round trip under perspective, then a projection that
// cannot be used.
TEST_F(InScene, PointsGoBetweenTheWorldAndTheScreenThroughTheDrawingState)
{
    Drawable d(0, "ob3d_scene_project");
    void *s = tzl_gl_scenegraph_getscenegraph_if_exists(S("ob3d_scene_project"));
    ASSERT_NE(s, nullptr);
    tzl_gl_state *st = tzl_gl_scenegraph_get_state(s);
    ob3d_dest_dim_set(d.r(), 200, 100);
    float screen[3], world[3];
    // The identity view: the centre is the middle of the destination at depth 0.5.
    float origin[3] = {0, 0, 0}, corner[3] = {1, 1, 0};
    EXPECT_EQ(tzl_ob3d_world_to_screen(d.x, origin, screen), 0);
    // With x and y running from -1 to 1, 0 maps to (0 + 1) / 2 of 200 by 100, which is 100 and 50;
    // depth maps the same way to 0.5. These halves are exact in floats, so plain equality holds.
    EXPECT_EQ((std::vector<float>(screen, screen + 3)), (std::vector<float>{100, 50, 0.5f}));
    tzl_ob3d_world_to_screen(d.x, corner, screen);
    EXPECT_EQ((std::vector<float>(screen, screen + 3)), (std::vector<float>{200, 0, 0.5f}))
        << "y from the top";
    // A perspective view moved back: screen and world points come back to each other.
    tzl_gl_state_matrix_mode(st, ps_tzl_gl_scenegraph_projection);
    // Applied to whichever matrix is selected, so the mode has to be set before each of these
    // calls.
    tzl_gl_state_perspective(st, 45, 2, 0.1f, 100);
    tzl_gl_state_matrix_mode(st, ps_tzl_gl_scenegraph_modelview);
    // Moving by -4 puts the points' depths of 0, 1 and -3 at -4, -3 and -7, all in front of the
    // viewer and beyond the near distance of 0.1.
    const float back[3] = {0.5f, -0.25f, -4};
    tzl_gl_state_translate(st, back);
    const Point points[] = {{{0, 0, 0}}, {{0.3f, -0.7f, 1}}, {{-2, 1, -3}}};
    for (const Point &p : points) {
        float in[3] = {p.v[0], p.v[1], p.v[2]};
        ASSERT_EQ(tzl_ob3d_world_to_screen(d.x, in, screen), 0);
        ASSERT_EQ(tzl_ob3d_screen_to_world(d.x, screen, world), 0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(world[i], p.v[i], 1e-3f) << i;
    }
    // A view that sends points to infinity.
    const float flat[16] = {};
    tzl_gl_state_matrix_mode(st, ps_tzl_gl_scenegraph_projection);
    // An all-zero projection makes the fourth coordinate 0 for any point, so there is nothing to
    // divide by, and it has no inverse for the way back.
    tzl_gl_state_load_matrix(st, flat);
    // Filled with 7 so that the zeros checked below must have been written by the failing call.
    screen[0] = screen[1] = screen[2] = 7;
    EXPECT_EQ(tzl_ob3d_world_to_screen(d.x, origin, screen), TZL_OB3D_ERR_GENERIC);
    EXPECT_EQ((std::vector<float>(screen, screen + 3)), (std::vector<float>{0, 0, 0}));
    world[0] = 7;
    EXPECT_EQ(tzl_ob3d_screen_to_world(d.x, screen, world), TZL_OB3D_ERR_GENERIC);
    EXPECT_EQ(world[0], 0);
    // The projection is still the selected matrix here, so it is reset first and the modelview
    // after the switch.
    tzl_gl_state_load_identity(st);
    tzl_gl_state_matrix_mode(st, ps_tzl_gl_scenegraph_modelview);
    tzl_gl_state_load_identity(st);
    // Without a scene graph there is nothing to project with.
    Drawable nowhere;
    EXPECT_EQ(tzl_ob3d_world_to_screen(nowhere.x, origin, screen), TZL_OB3D_ERR_GENERIC);
}

// Name and text are joined with "_". A leading "./" is dropped when something follows it, but a
// text of just "./" is kept whole. A null text gives no symbol, while an empty one gives "model_".
TEST(Ob3dNames, ANameAndATextMakeOneSymbol)
{
    struct Case {
        const char *name, *text, *expected;
    } const cases[] = {
        {"model", "./wood.png", "model_wood.png"},
        {"model", "./", "model_./"},
        {"model", "wood", "model_wood"},
        {"model", "", "model_"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(symbol_from_name_and_string(S(c.name), c.text), S(c.expected)) << c.text;
    EXPECT_EQ(symbol_from_name_and_string(S("model"), nullptr), nullptr);
    const std::string longer(2000, 'x');
    // "model_" and 2000 letters would make 2006 characters; the result is cut to 1023, which
    // leaves 1017 of the letters.
    EXPECT_EQ(strlen(symbol_from_name_and_string(S("model"), longer.c_str())->name), 1023u);
}

}  // namespace

namespace {

// Counts calls across the whole process, so a test sets it to 0 before the step it measures.
long g_setups = 0;
long renderer_setup(TestDrawable *)
{
    ++g_setups;
    return 0;
}

// The drawable sits in a subpatcher and the render box in the patcher above it, so the search has
// to climb. A second patcher without such a box shows the failing result of 0.
TEST_F(InScene, ADrawableWithoutRenderObjectGetsThatOfItsPatchers)
{
    make_box_classes();
    t_tzl_class *c = test_class(0, "ob3d_scene_renderer");
    // Added to the class after test_class() has registered it; instances made below answer "setup"
    // through it.
    tzl_class_addmethod(c, reinterpret_cast<method>(renderer_setup), "setup", (long)TZL_METHOD_PRIVATE, 0L);
    Patch patch;
    TestBox *box = patch.box("tzl.gl.render");
    Drawable render(0, "ob3d_scene_active", "ob3d_scene_renderer");
    // The box layer's lookup returns this pointer, so the test's own drawable plays the render
    // object the box wraps.
    box->inner = render.x;
    object *inner = patch.subpatcher("inner");
    DrawableIn d(inner);
    d.set("drawto", {sym("ob3d_scene_active")});
    // Set back here so that a setup during construction or from setting the destination is not
    // counted.
    g_setups = 0;
    EXPECT_EQ(tzl_gl_ob3d_activate_renderer(d.x), 1);
    EXPECT_EQ(g_setups, 1) << "the render object was set up";
    EXPECT_EQ(d.r()->render_ptr, render.x) << "the scene graph gave its clients the render object";

    Patch empty;
    DrawableIn lonely(empty.p);
    lonely.set("drawto", {sym("ob3d_scene_active")});
    EXPECT_EQ(tzl_gl_ob3d_activate_renderer(lonely.x), 0);
    // The render drawable is destroyed before the patcher because it was declared later. Clearing
    // the pointer keeps the box from offering a freed object while the patcher is torn down.
    box->inner = nullptr;
}

}  // namespace

namespace {

// The name of the node's parent; the empty symbol means it has none.
symbol *anim_of(void *node)
{
    return tzl_attr_getsym(node, S("anim"));
}

// Calls the update by hand, one step at a time. A node with a pending change spends one call on
// that change and is given its parent on the next, which is why the calls below come in pairs.
TEST_F(InScene, TheNodeOfADrawableInASubSceneHangsBelowTheOwnersNode)
{
    node_class();
    Drawable owner(0, "", "tzl_gl_node");
    void *s = tzl_gl_scenegraph_getscenegraph(S("ob3d_scene_parented"));
    tzl_object_method(s, S("prepare"), owner.x, S("ob3d_scene_parented"));
    symbol *owners = tzl_attr_getsym(owner.r()->own_node, S("name"));
    Drawable plain(0, "ob3d_scene_parented"), chained(0, "ob3d_scene_parented"),
        rooted(0, "ob3d_scene_parented");

    // A node without parent is hung below the owner's, once its own change is through.
    ob3d_update_from_anim_node(plain.r(), s, 0);
    EXPECT_EQ(anim_of(plain.r()->own_node), S("")) << "a changed node is only updated";
    ob3d_update_from_anim_node(plain.r(), s, 0);
    EXPECT_EQ(anim_of(plain.r()->own_node), owners);
    ob3d_update_from_anim_node(plain.r(), s, 0);
    EXPECT_EQ(anim_of(plain.r()->own_node), owners) << "accepted from then on";

    // In a chain of plain nodes, the top of the chain is.
    void *top = tzl_object_new(S("tzl_anim_node"));
    // Builds the chain from the drawable's node to `top`. The link inside the chain must survive;
    // `top`, which has no parent, is the one hung below the owner's node.
    tzl_attr_setsym(chained.r()->own_node, S("anim"), tzl_attr_getsym(top, S("name")));
    ob3d_update_from_anim_node(chained.r(), s, 0);
    ob3d_update_from_anim_node(chained.r(), s, 0);
    EXPECT_EQ(anim_of(top), owners);
    EXPECT_EQ(anim_of(chained.r()->own_node), tzl_attr_getsym(top, S("name")));

    // A node of a render object's kind is never re-parented.
    atom cls = sym("tzl_gl_render");
    // The type alone decides this: the node is otherwise like that of `plain`, which did get a
    // parent after the same two calls.
    tzl_object_method_typed(rooted.r()->own_node, S("set_type"), 1, &cls, nullptr);
    ob3d_update_from_anim_node(rooted.r(), s, 0);
    ob3d_update_from_anim_node(rooted.r(), s, 0);
    EXPECT_EQ(anim_of(rooted.r()->own_node), S(""));

    // A parent name of nothing is reported and left alone.
    ConsoleCapture console;
    // Changing the parent makes the node pending again, so the first call handles the change and
    // the second meets the name that leads nowhere.
    tzl_attr_setsym(plain.r()->own_node, S("anim"), S("ob3d_scene_no_parent"));
    ob3d_update_from_anim_node(plain.r(), s, 0);
    ob3d_update_from_anim_node(plain.r(), s, 0);
    EXPECT_EQ(anim_of(plain.r()->own_node), S("ob3d_scene_no_parent"));
    const std::vector<std::string> texts = console.texts();
    EXPECT_NE(
        std::find(texts.begin(), texts.end(), "ob3d.draw.test.0: ob3d_draw_preamble: invalid node pointer"),
        texts.end());
    // The scene graph lets go of the owner before the owner is destroyed at the end of the test.
    tzl_object_method(s, S("prepare"), nullptr, S("ob3d_scene_parented"));
    tzl_object_free(top);
}

}  // namespace

namespace {

// Three destination sizes of result tell who answered: untouched -1 for nobody, 50 for the
// drawable's 100 by 100, and 5 for the camera's 10 by 10. The camera draws to another scene graph,
// so its drawing state is separate from the drawable's.
TEST_F(InScene, TheGatewaysProjectionAsksTheCameraUnlessTheDrawableNeedsTheDrawingState)
{
    Drawable d(0, "ob3d_scene_gateway"), camera(0, "ob3d_scene_gateway_cam", "tzl_gl_camera");
    void *s = tzl_gl_scenegraph_getscenegraph_if_exists(S("ob3d_scene_gateway"));
    ASSERT_NE(s, nullptr);
    ob3d_dest_dim_set(d.r(), 100, 100);
    float world[3] = {0, 0, 0}, screen[3] = {-1, -1, -1};
    // No camera: nothing to ask, and nothing written.
    EXPECT_EQ(tzl_gl_worldtoscreen(d.x, world, screen), 0);
    EXPECT_EQ(screen[0], -1);
    // With view alignment the drawing state projects.
    d.set("viewalign", {num(1)});
    EXPECT_EQ(tzl_gl_worldtoscreen(d.x, world, screen), 0);
    EXPECT_EQ((std::vector<float>(screen, screen + 3)), (std::vector<float>{50, 50, 0.5f}));
    d.set("viewalign", {num(0)});
    // An enabled camera answers: here one projecting through its own destination of 10 x 10.
    ob3d_dest_dim_set(camera.r(), 10, 10);
    tzl_gl_scenegraph_add_camera(s, camera.x);
    EXPECT_EQ(tzl_gl_worldtoscreen(d.x, world, screen), 0);
    EXPECT_EQ((std::vector<float>(screen, screen + 3)), (std::vector<float>{5, 5, 0.5f}));
    // An x of -1 lies outside the camera's 10 by 10 destination, yet the camera is still found.
    EXPECT_EQ(tzl_ob3d_get_camera_with_coord(s, -1, 3), camera.x);
    // Removed while the camera still exists; its destructor runs when the test ends.
    tzl_gl_scenegraph_remove_camera(s, camera.x);
    Drawable nowhere;
    // Without a scene graph the call does fail, unlike the case without a camera above.
    EXPECT_EQ(tzl_gl_worldtoscreen(nowhere.x, world, screen), TZL_OB3D_ERR_GENERIC);
}

}  // namespace

namespace {

// Shading objects of the tests: "bind" and "unbind" are written down with what their
// atoms say of the drawable ("owner" when it came as the one object atom).
struct Shading {
    object ob;
};
// Filled by the bind and unbind handlers in the order they are called; the test empties it for
// each case.
std::vector<std::string> g_shading;
void *g_shading_owner = nullptr;

// Writes one call as text, such as "bind tzl_gl_shader owner". The word "owner" needs exactly one
// atom holding the object in g_shading_owner; anything else is written with its count, such as
// "with 2 atoms", and fails the comparison.
std::string shading_call(const char *message, Shading *x, long argc, atom *argv)
{
    std::string call = std::string(message) + " " + tzl_object_classname(x)->name;
    if (argc == 1 && argv && atom_gettype(argv) == atomtype_obj && atom_getobj(argv) == g_shading_owner)
        call += " owner";
    else
        call += " with " + std::to_string(argc) + " atoms";
    return call;
}
void shading_bind(Shading *x, symbol *, long argc, atom *argv)
{
    g_shading.push_back(shading_call("bind", x, argc, argv));
}
void shading_unbind(Shading *x, symbol *, long argc, atom *argv)
{
    g_shading.push_back(shading_call("unbind", x, argc, argv));
}
void *shading_new(long, atom *)
{
    return nullptr;
}

// Makes an object of the named class, creating the class on first use, and registers it under
// `name` so a drawable can refer to it. Callers get what the registration returns and free it
// themselves.
void *shading_object(const char *cls, const char *name)
{
    t_tzl_class *c = tzl_class_findbyname(S(cls));
    if (!c) {
        c = tzl_class_new(cls, reinterpret_cast<method>(shading_new), nullptr, (long)sizeof(Shading),
                          (long)TZL_NEW_ATOMS, 0L);
        // This method type passes a symbol, a count and atoms, which is the signature of both
        // handlers.
        tzl_class_addmethod(c, reinterpret_cast<method>(shading_bind), "bind", (long)TZL_METHOD_DEFER_LOW, 0L);
        tzl_class_addmethod(c, reinterpret_cast<method>(shading_unbind), "unbind", (long)TZL_METHOD_DEFER_LOW,
                            0L);
        tzl_class_register(c);
    }
    void *o = tzl_object_alloc(c);
    return tzl_object_register(o, S(name));
}

// The class of the named object decides whether it is bound. An object of another class and a name
// with no object both lead to no calls, and begin and end still return 0.
TEST_F(GuiInScene, AShaderOrMaterialNamedByTheDrawableIsBoundAroundItsDrawing)
{
    TestContext gl;
    ASSERT_TRUE(gl.current());
    void *shader = shading_object("tzl_gl_shader", "ob3d_scene_shader");
    void *material = shading_object("tzl_gl_material", "ob3d_scene_material");
    void *impostor = shading_object("ob3d_scene_not_a_shader", "ob3d_scene_impostor");
    struct Case {
        const char *attr, *name;
        std::vector<std::string> calls;
    } const cases[] = {
        {"shader", "ob3d_scene_shader", {"bind tzl_gl_shader owner", "unbind tzl_gl_shader owner"}},
        {"material", "ob3d_scene_material", {"bind tzl_gl_material owner", "unbind tzl_gl_material owner"}},
        {"shader", "ob3d_scene_impostor", {}},
        {"shader", "ob3d_scene_nothing", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.attr) + " " + c.name);
        Drawable d(0, "ob3d_scene_shading");
        ob3d_render_ptr_set(d.r(), fake_render());
        d.set(c.attr, {sym(c.name)});
        g_shading.clear();
        // Set for each case, since each makes a new drawable and the handlers compare against this
        // pointer.
        g_shading_owner = d.x;
        ASSERT_EQ(ob3d_draw_begin(d.r(), 0), 0);
        ASSERT_EQ(ob3d_draw_end(d.r(), 0), 0);
        // Compares the whole list, so a missing unbind, a second bind or the wrong order fails as
        // well.
        EXPECT_EQ(g_shading, c.calls);
    }
    // Freed after the loop, when the drawables that named them are gone.
    for (void *o : {shader, material, impostor}) tzl_object_free(o);
}

}  // namespace
