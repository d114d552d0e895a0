// Frames of a render object into a matrix destination drawn through its scene graph: the
// clients in stable layer order over the whole destination, once per enabled camera after
// its viewport and erase, the layer filter of "drawclients", the render object's set-up
// and draw reaching the scene graph with its size, closing, and the lights' maximum. The
// matrix is read back cell by cell and left as a picture.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console_capture.h"
#include "orvane_glscenegraph_hooks.h"
#include "orvane_scene_frame_fixture.h"
#include "orvane_scene_test_support.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"

using namespace scenetest;
using scenegraph_internal::as_long;
using scenegraph_internal::is_empty;

namespace {

using Log = std::vector<std::string>;

TEST_F(GuiSceneGraph, AFrameDrawsTheClientsInStableLayerOrderOverTheWholeDestination)
{
    make("sg_frame");
    Client a("a", "sg_frame", 1), b("b", "sg_frame"), c("c", "sg_frame");
    a.colour(1, 0, 0), a.rect(0, -1, 1, 1);   // right half, drawn last
    b.colour(0, 1, 0);                        // everything
    c.colour(0, 0, 1), c.rect(-1, -1, 0, 1);  // left half, over b
    frame();
    EXPECT_EQ(log(), (Log{"b", "c", "a"}));
    picture(64, 48, "scenegraph_layers.png");
    for (long y : {2L, 24L, 45L}) {
        EXPECT_EQ(at(4, y), kBlue) << y;
        EXPECT_EQ(at(60, y), kRed) << y;
    }
    // The render object's set-up and draw reached the scene graph with the destination.
    t_tzl_gl_scenegraph *s = graph("sg_frame");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->owner, render);
    EXPECT_EQ(s->owner_kind, TZL_GL_SCENEGRAPH_OWNER_RENDER);
    EXPECT_EQ(s->width, 64);
    EXPECT_EQ(s->height, 48);
    EXPECT_EQ(tzl_gl_scenegraph_get_current(), nullptr);
    EXPECT_EQ(a.record()->render_ptr, render);
    long w = 0, h = 0;
    ob3d_dest_dim_get(a.record(), &w, &h);
    EXPECT_EQ(w * 100 + h, 64 * 100 + 48);

    // Re-sorting after a layer change keeps b before c, frame after frame.
    for (long layer : {2L, 1L, 3L}) {
        tzl_attr_setlong(a.x, S("layer"), layer);
        frame();
        EXPECT_EQ(log(), (Log{"b", "c", "a"})) << layer;
        EXPECT_EQ(at(4, 24), kBlue) << layer;
    }
    tzl_attr_setlong(c.x, S("layer"), -1);
    frame();
    EXPECT_EQ(log(), (Log{"c", "b", "a"}));
    EXPECT_EQ(at(4, 24), kGreen);

    // Clients off, or not drawn automatically, are left out.
    tzl_attr_setlong(b.x, S("enable"), 0);
    tzl_attr_setlong(a.x, S("automatic"), 0);
    frame();
    EXPECT_EQ(log(), (Log{"c"}));
    EXPECT_EQ(at(4, 24), kBlue);
    EXPECT_EQ(at(60, 24), kBlack);
}

TEST_F(GuiSceneGraph, EveryEnabledCameraDrawsTheClientsAfterItsViewportAndErase)
{
    make("sg_cameras");
    Client d("d", "sg_cameras");
    d.colour(1, 0, 0), d.rect(-0.5f, -0.5f, 0.5f, 0.5f);
    TestCamera left("L", 0, 0, 32, 48), right("R", 32, 0, 32, 48), off("O", 0, 0, 64, 48);
    left.erase_colour(0.5f, 0.5f, 0.5f);
    right.erase_colour(1, 1, 1);
    tzl_attr_setlong(off.x, S("enable"), 0);
    t_tzl_gl_scenegraph *s = graph("sg_cameras");
    ASSERT_NE(s, nullptr);
    // Added out of order: the cameras are sorted by layer, then by a fixed identity.
    tzl_attr_setlong(left.x, S("layer"), -1);
    for (void *k : {(void *)right.x, (void *)off.x, (void *)left.x}) tzl_gl_scenegraph_add_camera(s, k);
    frame();
    EXPECT_EQ(log(), (Log{"viewport L", "erase L", "d", "viewport R", "erase R", "d"}));
    EXPECT_EQ(s->cameras_drawn, 2);
    picture(64, 48, "scenegraph_two_cameras.png");
    EXPECT_EQ(at(16, 24), kRed);
    EXPECT_EQ(at(48, 24), kRed);
    EXPECT_EQ(at(1, 1), kGrey);
    EXPECT_EQ(at(62, 46), kWhite);
    EXPECT_EQ(at(2, 24), kGrey);
    EXPECT_EQ(at(34, 24), kWhite);

    // "drawclients" with a layer: only the cameras and clients of that layer.
    Client e("e", "sg_cameras", 2);
    tzl_attr_setlong(right.x, S("layer"), 2);
    log().clear();
    atom two;
    atom_setlong(&two, 2);
    send("drawclients", 1, &two);
    EXPECT_EQ(log(), (Log{"viewport R", "erase R", "e"}));
    for (void *k : {(void *)right.x, (void *)off.x, (void *)left.x}) tzl_gl_scenegraph_remove_camera(s, k);
}

// The drawing sequence each client is drawn through bounds what it hands to GL.
TEST_F(GuiSceneGraph, ThePreambleClampsPointSizeBlendFactorFogDensityAndShininess)
{
    struct Row {
        float point_size;
        long blend_dst;
        float fog_density, shininess;
        float seen_point_size;
        GLint seen_blend_dst;
        float seen_fog_density, seen_shininess;
    };
    const Row rows[] = {
        {3, 7, 0.5f, 50, 3, GL_ONE_MINUS_SRC_ALPHA, 0.5f, 50},
        {0, 10, -2, 300, 0.001f, GL_ONE_MINUS_DST_ALPHA, 0, 128},
        {-4, 99, -0.01f, 128.5f, 0.001f, GL_ONE_MINUS_DST_ALPHA, 0, 128},
    };
    make("sg_clamps");
    Client a("a", "sg_clamps");
    t_ob3d *r = a.record();
    r->blend_enable = r->fog = r->lighting_enable = 1;
    r->auto_material = 0;
    for (const Row &row : rows) {
        r->point_size = row.point_size;
        r->blend_mode[1] = row.blend_dst;
        r->fog_params[4] = row.fog_density;
        r->shininess = row.shininess;
        frame();
        ASSERT_EQ(log(), (Log{"a"}));
        EXPECT_FLOAT_EQ(a.x->seen_point_size, row.seen_point_size) << row.point_size;
        EXPECT_EQ(a.x->seen_blend_dst, row.seen_blend_dst) << row.blend_dst;
        EXPECT_FLOAT_EQ(a.x->seen_fog_density, row.seen_fog_density) << row.fog_density;
        EXPECT_FLOAT_EQ(a.x->seen_shininess, row.seen_shininess) << row.shininess;
    }
}

// A node's sub-scene, drawn through the node entries by an owner drawing into a parent.
TEST_F(GuiSceneGraph, ANodesCameraDrawsOnlyWhileItsParentHasRunAtMostOneCamera)
{
    Client node("node", "node_parent");
    Client d("d", "node_sub"), c("c", "node_sub");
    atom tex = sym_atom("node_sub_tex");
    tzl_object_method_typed(c.x, S("capture"), 1, &tex, nullptr);
    t_tzl_gl_scenegraph *parent = graph("node_parent"), *sub = graph("node_sub");
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(sub, nullptr);
    TestCamera k("k", 0, 0, 32, 32);
    tzl_gl_scenegraph_add_camera(sub, k.x);
    long size[2] = {32, 32};
    void *before = tzl_gl_scenegraph_get_current();

    EXPECT_EQ(tzl_gl_scenegraph_draw_clients(sub, nullptr, S("node_sub"), size), TZL_ERR_GENERIC);
    EXPECT_EQ(tzl_gl_scenegraph_draw_clients(sub, node.x, S("node_sub"), size), 0);
    EXPECT_EQ(log(), (Log{"viewport k", "erase k", "d"}));
    EXPECT_EQ(sub->owner, node.x);
    EXPECT_EQ(tzl_gl_scenegraph_get_current(), before);
    // Inside the parent's second camera pass the node's camera stays out, and nothing
    // else is drawn in its place.
    log().clear();
    parent->cameras_drawn = 2;
    EXPECT_EQ(tzl_gl_scenegraph_draw_clients(sub, node.x, S("node_sub"), size), 0);
    EXPECT_EQ(log(), Log{});
    parent->cameras_drawn = 1;
    // Without an enabled camera the sub-scene is drawn once; its capturing client only
    // in the capture entry.
    tzl_attr_setlong(k.x, S("enable"), 0);
    log().clear();
    EXPECT_EQ(tzl_gl_scenegraph_draw_clients(sub, node.x, S("node_sub"), size), 0);
    EXPECT_EQ(log(), (Log{"d"}));
    log().clear();
    EXPECT_EQ(tzl_gl_scenegraph_capture_clients(sub, node.x, S("node_sub"), size), 0);
    EXPECT_EQ(log(), (Log{"c"}));
    tzl_gl_scenegraph_remove_camera(sub, k.x);
    sub->owner = nullptr;
}

// The set-up of a frame brings the animators up to date, the late ones a second time.
TEST_F(GuiSceneGraph, TheSetupUpdatesTheAnimatorsAndTheLateOnesAgain)
{
    make("sg_animators");
    t_tzl_gl_scenegraph *s = graph("sg_animators");
    ASSERT_NE(s, nullptr);
    auto *late = static_cast<Plain *>(plain_new()), *early = static_cast<Plain *>(plain_new());
    late->priority = 1000, early->priority = 999;
    symbol *place = nullptr;
    frame();  // the scene graph learns its owner
    for (Plain *a : {late, early}) EXPECT_EQ(as_long(tzl_object_method(s, S("add_animator"), a, &place)), 0);
    frame();
    EXPECT_EQ(log(), (Log{"update 999:1", "update 1000:1", "update 999:2", "update 1000:2"}));
    tzl_object_method(s, S("remove_animator"), late);
    frame();
    EXPECT_EQ(log(), (Log{"update 999:1", "update 999:2"}));
    tzl_object_method(s, S("remove_animator"), early);
    tzl_object_free(late);
    tzl_object_free(early);
}

// A render object made in a patcher registers its scene graph as that patcher's implicit
// context at the first frame, unless it hides it; closing takes the entry away.
TEST_F(GuiSceneGraph, TheFirstFrameRegistersTheImplicitContextOfThePatcher)
{
    jpatcher_api_init();
    for (long hide : {0L, 1L}) {
        object *patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        void *was = S("#P")->thing;
        S("#P")->thing = patcher;
        make(hide ? "sg_implicit_hidden" : "sg_implicit");
        S("#P")->thing = was;
        tzl_attr_setlong(render, S("hide_implicit"), hide);
        EXPECT_EQ(tzl_gl_scenegraph_checkscenegraphmap(patcher), nullptr);
        frame();
        t_tzl_gl_scenegraph *s = graph(hide ? "sg_implicit_hidden" : "sg_implicit");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(tzl_gl_scenegraph_checkscenegraphmap(patcher), hide ? nullptr : s) << hide;
        EXPECT_EQ(s->implicit_key && !is_empty(s->implicit_key), !hide) << hide;
        Client keep("keep", hide ? "sg_implicit_hidden" : "sg_implicit");
        tzl_object_free(render);
        render = nullptr;
        EXPECT_EQ(tzl_gl_scenegraph_checkscenegraphmap(patcher), nullptr) << hide;
        EXPECT_EQ(s->implicit_key, nullptr) << hide;
        object_free(patcher);
    }
}

// Capturing clients are drawn in the capture pass, before the draw pass: once per enabled
// camera without its viewport or erase, or once without cameras.
TEST_F(GuiSceneGraph, CapturingClientsAreDrawnInTheCapturePassFirst)
{
    make("sg_capture");
    Client d("d", "sg_capture"), cap("cap", "sg_capture");
    atom tex = sym_atom("sg_capture_tex");
    tzl_object_method_typed(cap.x, S("capture"), 1, &tex, nullptr);
    frame();
    EXPECT_EQ(log(), (Log{"cap", "d"}));
    TestCamera left("L", 0, 0, 32, 48), right("R", 32, 0, 32, 48);
    t_tzl_gl_scenegraph *s = graph("sg_capture");
    ASSERT_NE(s, nullptr);
    for (void *k : {(void *)left.x, (void *)right.x}) tzl_gl_scenegraph_add_camera(s, k);
    frame();
    const bool left_first = left.x < right.x;
    const char *first = left_first ? "L" : "R", *second = left_first ? "R" : "L";
    EXPECT_EQ(log(), (Log{"cap", "cap", std::string("viewport ") + first, std::string("erase ") + first, "d",
                          std::string("viewport ") + second, std::string("erase ") + second, "d"}));
    for (void *k : {(void *)left.x, (void *)right.x}) tzl_gl_scenegraph_remove_camera(s, k);
}

TEST_F(GuiSceneGraph, ClosingTellsTheClientsAndDropsTheOwnerButKeepsTheScenegraph)
{
    make("sg_close");
    Client a("a", "sg_close");
    frame();
    t_tzl_gl_scenegraph *s = graph("sg_close");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->owner, render);
    tzl_object_free(render);
    render = nullptr;
    EXPECT_GE(a.x->heard_closing, 1);
    EXPECT_EQ(a.record()->render_ptr, nullptr);
    EXPECT_EQ(graph("sg_close"), s);
    EXPECT_EQ(s->owner, nullptr);
    EXPECT_EQ(s->owner_kind, 0);
    EXPECT_EQ(ob3d_dirty_get(a.record()), 1);
    // Its last client gone, the scene graph goes.
    a.release();
    EXPECT_EQ(graph("sg_close"), nullptr);
}

TEST_F(GuiSceneGraph, LightsBeyondTheContextsMaximumAreRefused)
{
    t_tzl_gl_scenegraph *s =
        static_cast<t_tzl_gl_scenegraph *>(tzl_gl_scenegraph_getscenegraph(S("sg_lights")));
    ASSERT_NE(s, nullptr);
    GLint max = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &max);
    ASSERT_GT(max, 0);
    std::vector<void *> lights;
    for (GLint i = 0; i <= max; ++i) lights.push_back(plain_new());
    ConsoleCapture cap;
    for (void *l : lights) EXPECT_EQ(tzl_gl_scenegraph_add_light(s, l), 0);
    EXPECT_EQ(cap.texts(),
              (std::vector<std::string>{"the maximum supported lights is " + std::to_string(max)}));
    EXPECT_EQ(tzl_gl_scenegraph_nlights(s), max);
    EXPECT_EQ(tzl_gl_scenegraph_get_light(s, 0), lights[0]);
    EXPECT_EQ(tzl_gl_scenegraph_get_light(s, max), nullptr);
    EXPECT_EQ(tzl_gl_scenegraph_setup_lights(s), max);
    EXPECT_EQ(tzl_gl_scenegraph_remove_light(s, lights[0]), 0);
    EXPECT_EQ(tzl_gl_scenegraph_get_light(s, 0), lights[1]);
    for (void *l : lights) tzl_gl_scenegraph_remove_light(s, l);
    EXPECT_EQ(tzl_gl_scenegraph_nlights(s), 0);
    tzl_gl_scenegraph_free(s);
    for (void *l : lights) tzl_object_free(l);
}

}  // namespace
