// Nodes in frames of a real render object under the private X server: a node draws its
// sub-scene inside its parent's pass, or captures it into one or more textures instead
// and draws nothing there; a drawable joining a node takes the node's imposed colour;
// a sub-scene that holds its own node is cut once with a message. Captured textures are
// read back cell by cell and left as pictures.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "bundles/orvane/material/tzl_glmrt.h"
#include "console_capture.h"
#include "orvane_scene_test_new.h"
#include "orvane_scene_test_support.h"
#include "orvane_scene_test_view.h"
#include "ruv/atom.h"
#include "ruv/qelem.h"
#include "tzl_glcamera.h"
#include "tzl_glnode.h"
#include "tzl_glscenegraph.h"

using scenetest::Cell;
using scenetest::Client;

namespace {

// Cells list alpha first, then red, green and blue, so opaque red is 255, 255, 0, 0 and an
// untouched opaque cell is 255, 0, 0, 0.
const Cell kBlack{255, 0, 0, 0}, kRed{255, 255, 0, 0};

// Each test gets a rendered destination of 32 by 24 cells and puts nodes into it. A Client drawing
// into the node's sub-context then shows up in the destination, read with at(), or in a capture
// texture, read with read_target().
struct GuiGlNodeFrame : ::testing::Test {
    std::unique_ptr<scenetest::RenderedDestination> dest;
    std::string name;

    // The classes are registered before the destination is built and before a test makes objects
    // of them. The destination carries the running test's name, so contexts of different tests do
    // not share one.
    void SetUp() override
    {
        ASSERT_EQ(tzl_gl_mrt_interface_init(), 0);
        ASSERT_EQ(tzl_gl_camera_init(), 0);
        ASSERT_EQ(tzl_gl_node_init(), 0);
        name = std::string("nodegl_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dest = std::make_unique<scenetest::RenderedDestination>(name.c_str(), 32, 24);
        ASSERT_NE(dest->view, nullptr);
        ASSERT_NE(dest->render, nullptr);
    }
    // Runs after the test body, so the nodes and clients the test made are already gone when the
    // destination goes.
    void TearDown() override { dest.reset(); }

    // Makes a node in the fixture's destination whose sub-scene is the context named by sub. The
    // caller frees it. A capture of 0 means drawing in the parent's pass; a higher number is the
    // count of textures.
    t_tzl_gl_node *node(const char *sub, long capture, long w = 16, long h = 8)
    {
        auto *n = scenetest::new_with_destination<t_tzl_gl_node>("tzl_gl_node", name.c_str());
        EXPECT_NE(n, nullptr);
        tzl_attr_setsym(n, gensym("name"), gensym(sub));
        // With adapt on, the node would take its size from the root and dim would not stay at w by
        // h; read_target() callers rely on the fixed 16 by 8.
        tzl_attr_setlong(n, gensym("adapt"), 0);
        const long dim[2] = {w, h};
        tzl_attr_setlong_array(n, gensym("dim"), 2, dim);
        tzl_attr_setlong(n, gensym("capture"), capture);
        return n;
    }
    void frame() { dest->frame(); }
    // The capture texture i of a node, read into a matrix of its size.
    void *read_target(t_tzl_gl_node *n, long i, long w, long h)
    {
        // The texture finds its matrix by name, so the name joins the test's own with the target's
        // index. The index counts from 0, unlike the node's "gettarget", which counts from 1. The
        // caller frees the matrix.
        const std::string m = name + "_target" + std::to_string(i);
        void *matrix = scenetest::make_matrix(m.c_str(), w, h);
        // Reading a texture back needs its GL context current; the "leave" below ends that once
        // the copy is done.
        EXPECT_EQ((long)tzl_object_method(dest->view, gensym("make_current")), 0);
        atom a;
        atom_setsym(&a, gensym(m.c_str()));
        tzl_gl_texture *t = static_cast<t_tzl_gl_mrt_interface *>(n->iface)->capture_textures[i];
        EXPECT_EQ(tzl_object_method_typed(t, gensym("tomatrix"), 1, &a, nullptr), 0);
        tzl_object_method(dest->view, gensym("leave"));
        return matrix;
    }
    Cell at(long x, long y) { return dest->at(x, y); }
};

TEST_F(GuiGlNodeFrame, ANodeWithoutCaptureDrawsItsSubSceneInTheParentsPass)
{
    t_tzl_gl_node *n = node("nodegl_plain_sub", 0);
    Client red("red", "nodegl_plain_sub");
    red.colour(1, 0, 0);
    // From -1 to 0 is half of the -1..1 width, so of 32 columns 0 to 15 turn red. Cells 15 and 16
    // below test both sides of that edge.
    red.rect(-1, -1, 0, 1);  // the left half
    frame();
    dest->write_picture("gl_node_plain.png");
    EXPECT_EQ(at(0, 0), kRed);
    EXPECT_EQ(at(15, 23), kRed);
    EXPECT_EQ(at(16, 12), kBlack);
    tzl_object_free(n);
}

TEST_F(GuiGlNodeFrame, ACapturingNodeDrawsOnlyIntoItsTextures)
{
    struct Case {
        long capture;
    };
    // Each capture count gets its own sub-context name, so the second round does not draw into the
    // first round's scene.
    for (const Case c : {Case{1}, Case{2}}) {
        t_tzl_gl_node *n = node(("nodegl_cap_sub" + std::to_string(c.capture)).c_str(), c.capture);
        Client red("red", ("nodegl_cap_sub" + std::to_string(c.capture)).c_str());
        red.colour(1, 0, 0);
        frame();
        // The same red client would colour this cell if the node drew in the parent's pass, as the
        // node without capture does.
        EXPECT_EQ(at(5, 5), kBlack) << "nothing in the parent, capture " << c.capture;
        // One drawing must reach each attached texture, so with a capture of 2 both targets are
        // read. The first and last cells, 0, 0 and 15, 7, show that the whole target is covered.
        for (long i = 0; i < c.capture; ++i) {
            void *m = read_target(n, i, 16, 8);
            scenetest::write_matrix_picture(
                m, 16, 8, "gl_node_capture" + std::to_string(c.capture) + "_" + std::to_string(i) + ".png");
            EXPECT_EQ(scenetest::matrix_cell(m, 0, 0), kRed) << "target " << i << " of " << c.capture;
            EXPECT_EQ(scenetest::matrix_cell(m, 15, 7), kRed) << "target " << i << " of " << c.capture;
            tzl_object_free(m);
        }
        red.release();
        tzl_object_free(n);
    }
}

TEST_F(GuiGlNodeFrame, ADrawableJoiningANodeTakesItsImposedColour)
{
    t_tzl_gl_node *n = node("nodegl_over_sub", 0);
    const float green[4] = {0, 1, 0, 1};
    // Setting the colour also raises bit 0x1 of the override field, which marks the colour as
    // imposed. It is set before the client exists, so the client can get it only from the node.
    tzl_attr_setfloat_array(n, gensym("color"), 4, green);
    EXPECT_EQ(n->ob3d->override & 0x1, 0x1);
    Client later("later", "nodegl_over_sub");
    tzl_gl_camera_init();
    auto *cam = scenetest::new_with_destination<t_tzl_gl_camera>("tzl_gl_camera", "nodegl_over_sub");
    frame();
    EXPECT_EQ(std::vector<float>(later.record()->color, later.record()->color + 4),
              std::vector<float>(green, green + 4));
    // The imposed green has 1.0 in its second component, so any other value there shows that the
    // camera did not take it.
    EXPECT_NE(cam->ob3d->color[1], 1.0f) << "a camera joining the node keeps its own";
    tzl_object_free(cam);
    tzl_object_free(n);
}

TEST_F(GuiGlNodeFrame, ASubSceneHoldingItsOwnNodeIsCutOnce)
{
    t_tzl_gl_node *n = node("nodegl_cycle_sub", 0);
    // The node is drawn to two contexts: the fixture's destination and its own sub-context. A
    // frame thus goes from the root to the node, into the sub-scene, and there meets the same node
    // again.
    atom names[2];
    atom_setsym(names, gensym(name.c_str()));
    atom_setsym(names + 1, gensym("nodegl_cycle_sub"));
    tzl_object_method_typed(n, gensym("drawto"), 2, names, nullptr);
    Client red("red", "nodegl_cycle_sub");
    red.colour(1, 0, 0);
    // Capturing starts before the first frame, and two frames are drawn, so a count of 1 means
    // that the second frame did not repeat the message.
    ConsoleCapture console;
    frame();
    frame();
    const auto texts = console.texts();
    EXPECT_EQ(
        std::count(texts.begin(), texts.end(),
                   "tzl.gl.node: context nodegl_cycle_sub is drawn inside itself; the cycle is cut there"),
        1);
    // Only the inner visit is cut; the outer one still draws the red client.
    EXPECT_EQ(at(5, 5), kRed) << "the sub-scene is drawn once all the same";
    tzl_object_free(n);
}

// Resizing is queued on the scheduler instead of being done while drawing. The frame that notices
// the new size captures nothing, later ones use the old size until the queue runs, and the next
// frame captures at the new size.
TEST_F(GuiGlNodeFrame, CaptureSizeFollowsTheRootOneFrameLateAndThatFrameCapturesNothing)
{
    t_tzl_gl_node *n = node("nodegl_adapt_sub", 1);
    Client red("red", "nodegl_adapt_sub");
    red.colour(1, 0, 0);
    frame();  // the node hears of its destination at its first frame
    n->scale = 2;
    tzl_attr_setlong(n, gensym("adapt"), 1);
    // The log names the clients drawn and is shared, so it is emptied before each step whose
    // drawing is counted.
    scenetest::log().clear();
    frame();
    EXPECT_TRUE(scenetest::log().empty()) << "the frame that queued the change captured nothing";
    EXPECT_EQ(n->adapt_pending, 1);
    frame();
    EXPECT_EQ(scenetest::log(), std::vector<std::string>{"red"}) << "while it is queued: at the old size";
    EXPECT_EQ(n->adapt_pending, 1) << "one change queued at a time";
    scenetest::log().clear();
    // Runs the queued change by hand; no frame so far has altered dim.
    sched_dequeue();
    EXPECT_EQ(n->adapt_pending, 0);
    // The root's 32 by 24 times the scale of 2 gives 64 by 48.
    EXPECT_EQ(scenetest::dim_of(n), (std::vector<long>{64, 48}));
    frame();
    EXPECT_EQ(scenetest::log(), std::vector<std::string>{"red"});
    void *m = read_target(n, 0, 64, 48);
    // This cell lies far outside the old 16 by 8, so red here proves a capture at the new size.
    EXPECT_EQ(scenetest::matrix_cell(m, 63, 47), kRed);
    tzl_object_free(m);
    tzl_object_free(n);
}

TEST_F(GuiGlNodeFrame, MessagesThatReachTheRootOwnerAndTheDestination)
{
    t_tzl_gl_node *n = node("nodegl_msg_sub", 0);
    frame();
    // With the current context cleared first, the one found after "setup" must have been made
    // current by that message.
    tzl_gl_set_context(nullptr);
    EXPECT_EQ((long)tzl_object_method(n, gensym("setup")), 0) << "the render object sets its context up";
    EXPECT_NE(tzl_gl_get_context(), nullptr);
    EXPECT_EQ(tzl_object_method(n, gensym("getcontext")),
              tzl_object_method(dest->view, gensym("getcontext")));
    EXPECT_NE(tzl_object_method(n, gensym("is_valid")), nullptr) << "its destination is valid";
    tzl_object_method(dest->view, gensym("leave"));
    tzl_object_free(n);
}

// A pass of the tests: its layer, and what it was sent.
struct Pass {
    // Stands first so that a pointer to a Pass is also a pointer to its object header.
    object ob;
    long layer;
    symbol *out_name;
    // Borrowed from the test, which must keep the vector alive for as long as the pass can be sent
    // messages.
    std::vector<std::string> *heard;
};

void *pass_clear(Pass *p)
{
    p->heard->push_back("cleardrawflag");
    return nullptr;
}

void *pass_draw(Pass *p, void *node)
{
    // A missing node is logged under a different text, so comparing the log also checks that the
    // node was handed over.
    p->heard->push_back(node ? "drawpass" : "drawpass without node");
    return nullptr;
}

Pass *new_pass(long layer, std::vector<std::string> *heard)
{
    // The class is built and registered on the first call only; later calls reuse it.
    static t_tzl_class *c = [] {
        t_tzl_class *k =
            tzl_class_new("node_test_pass", nullptr, nullptr, (long)sizeof(Pass), (long)TZL_NEW_POINTERS, 0L);
        // Published by offset, layer and out_name can be read by attribute name, without knowledge
        // of this struct.
        tzl_gl_add_offset_attr(k, {"layer", "long", 0, nullptr, nullptr, (long)offsetof(Pass, layer)});
        tzl_gl_add_offset_attr(k,
                               {"out_name", "symbol", 0, nullptr, nullptr, (long)offsetof(Pass, out_name)});
        tzl_class_addmethod(k, reinterpret_cast<method>(pass_clear), "cleardrawflag",
                            (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_addmethod(k, reinterpret_cast<method>(pass_draw), "drawpass", (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_register(k);
        return k;
    }();
    auto *p = static_cast<Pass *>(tzl_object_alloc(c));
    p->layer = layer;
    p->out_name = gensym("");
    p->heard = heard;
    return p;
}

TEST_F(GuiGlNodeFrame, PassesAfterACaptureRunUpToTheFirstOfAnotherLayer)
{
    t_tzl_gl_node *n = node("nodegl_pass_sub", 1);
    Client red("red", "nodegl_pass_sub");
    void *sub = tzl_gl_scenegraph_getscenegraph(gensym("nodegl_pass_sub"));
    std::vector<std::string> heard[4];
    // Passes 0 and 1 share layer 0 and run. Pass 2 is of layer 1 and ends the run, so pass 3 is
    // not reached although its layer is 0 again. The draw flag is cleared on all four.
    const long layers[4] = {0, 0, 1, 0};
    Pass *passes[4];
    for (int i = 0; i < 4; ++i) {
        passes[i] = new_pass(layers[i], &heard[i]);
        passes[i]->out_name = gensym(("nodegl_pass_out" + std::to_string(i)).c_str());
        tzl_gl_scenegraph_add_pass(sub, passes[i]);
    }
    frame();
    const std::vector<std::string> drawn = {"cleardrawflag", "drawpass"}, skipped = {"cleardrawflag"};
    EXPECT_EQ(heard[0], drawn);
    EXPECT_EQ(heard[1], drawn);
    EXPECT_EQ(heard[2], skipped);
    EXPECT_EQ(heard[3], skipped);
    // The final name comes from the last pass in the list, even though that pass was not drawn in
    // this frame.
    EXPECT_EQ(static_cast<symbol *>(tzl_object_method(n, gensym("getfinalpassoutname"))),
              passes[3]->out_name);
    for (Pass *p : passes) {
        // The scene graph holds plain pointers to the passes, so each is taken out before it is
        // freed.
        tzl_gl_scenegraph_remove_pass(sub, p);
        tzl_object_free(p);
    }
    tzl_object_free(n);
}

}  // namespace
