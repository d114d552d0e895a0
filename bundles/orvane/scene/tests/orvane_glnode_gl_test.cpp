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
#include "bundles/orvane/render/tzl_glrender.h"
#include "console_capture.h"
#include "orvane_scene_test_support.h"
#include "orvane_scene_test_view.h"
#include "orvane_scene_test_new.h"
#include "ruv/atom.h"
#include "tzl_glcamera.h"
#include "tzl_glnode.h"

using scenetest::Cell;
using scenetest::Client;

namespace {

const Cell kBlack{255, 0, 0, 0}, kRed{255, 255, 0, 0};

struct GuiGlNodeFrame : ::testing::Test {
    std::unique_ptr<scenetest::MatrixDestination> dest;
    t_tzl_gl_render *render = nullptr;
    std::string name;

    void SetUp() override
    {
        orvane_textures_init();
        ASSERT_EQ(orvane_view_init(), 0);
        ASSERT_EQ(orvane_render_init(), 0);
        ASSERT_EQ(tzl_gl_mrt_interface_init(), 0);
        ASSERT_EQ(tzl_gl_camera_init(), 0);
        ASSERT_EQ(tzl_gl_node_init(), 0);
        name = std::string("nodegl_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dest = std::make_unique<scenetest::MatrixDestination>(name.c_str(), 32, 24);
        ASSERT_NE(dest->view, nullptr);
        atom a;
        atom_setsym(&a, gensym(name.c_str()));
        render = static_cast<t_tzl_gl_render *>(tzl_object_new(gensym("tzl_gl_render"), (void *)1L, &a));
        ASSERT_NE(render, nullptr);
        const float black[4] = {0, 0, 0, 1};
        tzl_attr_setfloat_array(render, gensym("erase_color"), 4, black);
    }
    void TearDown() override
    {
        if (render) tzl_object_free(render);
        dest.reset();
    }

    t_tzl_gl_node *node(const char *sub, long capture, long w = 16, long h = 8)
    {
        auto *n = scenetest::new_with_destination<t_tzl_gl_node>("tzl_gl_node", name.c_str());
        EXPECT_NE(n, nullptr);
        tzl_attr_setsym(n, gensym("name"), gensym(sub));
        tzl_attr_setlong(n, gensym("adapt"), 0);
        const long dim[2] = {w, h};
        tzl_attr_setlong_array(n, gensym("dim"), 2, dim);
        tzl_attr_setlong(n, gensym("capture"), capture);
        return n;
    }
    void frame()
    {
        tzl_object_method_typed(render, gensym("erase"), 0, nullptr, nullptr);
        tzl_object_method_typed(render, gensym("drawswap"), 0, nullptr, nullptr);
    }
    // The capture texture i of a node, read into a matrix of its size.
    void *read_target(t_tzl_gl_node *n, long i, long w, long h)
    {
        const std::string m = name + "_target" + std::to_string(i);
        void *matrix = scenetest::make_matrix(m.c_str(), w, h);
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
    for (const Case c : {Case{1}, Case{2}}) {
        t_tzl_gl_node *n = node(("nodegl_cap_sub" + std::to_string(c.capture)).c_str(), c.capture);
        Client red("red", ("nodegl_cap_sub" + std::to_string(c.capture)).c_str());
        red.colour(1, 0, 0);
        frame();
        EXPECT_EQ(at(5, 5), kBlack) << "nothing in the parent, capture " << c.capture;
        for (long i = 0; i < c.capture; ++i) {
            void *m = read_target(n, i, 16, 8);
            scenetest::write_matrix_picture(m, 16, 8,
                                            "gl_node_capture" + std::to_string(c.capture) + "_" + std::to_string(i) +
                                                ".png");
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
    tzl_attr_setfloat_array(n, gensym("color"), 4, green);
    EXPECT_EQ(n->ob3d->override & 0x1, 0x1);
    Client later("later", "nodegl_over_sub");
    tzl_gl_camera_init();
    auto *cam = scenetest::new_with_destination<t_tzl_gl_camera>("tzl_gl_camera", "nodegl_over_sub");
    frame();
    EXPECT_EQ(std::vector<float>(later.record()->color, later.record()->color + 4),
              std::vector<float>(green, green + 4));
    EXPECT_NE(cam->ob3d->color[1], 1.0f) << "a camera joining the node keeps its own";
    tzl_object_free(cam);
    tzl_object_free(n);
}

TEST_F(GuiGlNodeFrame, ASubSceneHoldingItsOwnNodeIsCutOnce)
{
    t_tzl_gl_node *n = node("nodegl_cycle_sub", 0);
    atom names[2];
    atom_setsym(names, gensym(name.c_str()));
    atom_setsym(names + 1, gensym("nodegl_cycle_sub"));
    tzl_object_method_typed(n, gensym("drawto"), 2, names, nullptr);
    Client red("red", "nodegl_cycle_sub");
    red.colour(1, 0, 0);
    ConsoleCapture console;
    frame();
    frame();
    const auto texts = console.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "tzl.gl.node: context nodegl_cycle_sub is drawn inside itself; the cycle is cut there"),
              1);
    EXPECT_EQ(at(5, 5), kRed) << "the sub-scene is drawn once all the same";
    tzl_object_free(n);
}

}  // namespace
