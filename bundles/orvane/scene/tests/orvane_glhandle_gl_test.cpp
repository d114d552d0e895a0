// The handle drawn in a frame of a render object: nothing until the mouse is over it,
// then its circles and arrows around its position, scaled by its radius.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "bundles/orvane/material/tzl_glmrt.h"
#include "bundles/orvane/textures/tzl_gltextures.h"
#include "orvane_glui_test_support.h"
#include "orvane_scene_frame_fixture.h"
#include "tzl_glcamera.h"
#include "tzl_glhandle.h"

using namespace scenetest;

namespace {

TEST_F(GuiSceneGraph, TheHandleShowsItselfOnlyWhileTheMouseIsOverIt)
{
    // The render object's own camera, which the pointer's ray comes from.
    orvane_textures_init();
    tzl_gl_mrt_interface_init();
    ASSERT_EQ(tzl_gl_camera_init(), 0);
    make("handle_frame");
    ASSERT_EQ(tzl_gl_handle_init(), 0);
    void *handle = tzl_gl_handle_new(S("handle_frame"));
    ASSERT_NE(handle, nullptr);
    tzl_attr_setlong(handle, S("hover"), 1);
    tzl_attr_setfloat(handle, S("radius"), 0.5);
    frame();  // the render object owns its scene graph: the handle's animator joins
    frame();  // the handle finds its scene graph
    auto lit = [&] {
        long n = 0;
        for (long y = 0; y < 48; ++y)
            for (long x = 0; x < 64; ++x) n += at(x, y) != kBlack;
        return n;
    };
    EXPECT_EQ(lit(), 0);
    // Whether a cell within a cell of (x, y) is lit: lines fall on either side of a centre.
    auto lit_near = [&](long x, long y) {
        for (long dy = -1; dy <= 1; ++dy)
            for (long dx = -1; dx <= 1; ++dx)
                if (at(x + dx, y + dy) != kBlack) return true;
        return false;
    };
    t_tzl_gl_scenegraph *s = graph("handle_frame");
    ASSERT_NE(s, nullptr);
    struct Case {
        long x, y;
        bool shown;
    } cases[] = {{32, 24, true}, {2, 2, false}, {32, 20, true}};
    for (const Case &c : cases) {
        uitest::Pointer p(c.x, c.y, 0);
        EXPECT_EQ(tzl_gl_scenegraph_do_ui(s, p.a), 0);
        frame();
        if (c.shown) {
            picture(64, 48, "handle_hover.png");
            // The centre row and column carry circles seen edge on and the arrows; the
            // corners stay dark, the radius being half a unit.
            EXPECT_TRUE(lit_near(40, 24)) << c.x << "," << c.y;
            EXPECT_TRUE(lit_near(32, 16)) << c.x << "," << c.y;
            EXPECT_EQ(at(2, 2), kBlack);
            EXPECT_EQ(at(61, 45), kBlack);
        } else {
            EXPECT_EQ(lit(), 0) << c.x << "," << c.y;
        }
    }
    tzl_object_free(handle);
}

}  // namespace
