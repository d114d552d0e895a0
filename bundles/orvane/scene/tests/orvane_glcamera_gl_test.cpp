// A camera in a real destination under the private X server: it sets the viewport of
// its context view, erases only its own viewport with its erase colour, and its colour
// mask keeps channels out of what follows. The frames are left as pictures.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "bundles/orvane/material/tzl_glmrt.h"
#include "console_capture.h"
#include "orvane_scene_test_view.h"
#include "orvane_scene_test_new.h"
#include "ruv/atom.h"
#include "tzl_glcamera.h"

using scenetest::Cell;
using scenetest::MatrixDestination;

namespace {

t_tzl_gl_camera *new_camera(const char *dest)
{
    tzl_gl_mrt_interface_init();
    tzl_gl_camera_init();
    return scenetest::new_with_destination<t_tzl_gl_camera>("tzl_gl_camera", dest);
}

void set_floats(void *x, const char *attr, std::initializer_list<float> v)
{
    tzl_attr_setfloat_array(x, gensym(attr), (long)v.size(), v.begin());
}

void clear_all(float r, float g, float b)
{
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A frame of blue in which the camera sets its viewport and erases.
bool erase_frame(MatrixDestination &dest, t_tzl_gl_camera *cam)
{
    if (!dest.enter()) return false;
    clear_all(0, 0, 1);
    tzl_object_method(cam, gensym("set_viewport"));
    tzl_object_method(cam, gensym("do_erase"));
    glColorMask(1, 1, 1, 1);
    dest.show();
    return true;
}

TEST(GuiGlCamera, ErasesItsOwnViewportWithItsColourAndMask)
{
    MatrixDestination dest("camgl_view", 64, 48);
    t_tzl_gl_camera *cam = new_camera("camgl_view");
    ASSERT_NE(cam, nullptr);
    ob3d_dest_dim_set(cam->ob3d, 64, 48);
    set_floats(cam, "viewport", {0.5f, 0.5f, 0.5f, 0.5f});  // the upper right quarter
    set_floats(cam, "erase_color", {1, 1, 0, 1});

    ASSERT_TRUE(dest.enter());
    clear_all(0, 0, 1);
    tzl_object_method(cam, gensym("set_viewport"));
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 32);
    EXPECT_EQ(vp[1], 24);
    EXPECT_EQ(vp[2], 32);
    EXPECT_EQ(vp[3], 24);
    tzl_object_method(cam, gensym("do_erase"));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "the scissor is given back";
    dest.show();
    dest.write_picture("gl_camera_erase.png");
    const Cell yellow{255, 255, 255, 0}, blue{255, 0, 0, 255};
    // Row 0 is the top: the camera's upper right quarter is rows 0 to 23.
    const struct {
        long x, y;
        Cell cell;
    } table[] = {{32, 0, yellow}, {63, 23, yellow}, {31, 0, blue}, {32, 24, blue}, {0, 47, blue}};
    for (const auto &row : table) EXPECT_EQ(dest.at(row.x, row.y), row.cell) << row.x << "," << row.y;

    // Red masked off: the erase leaves red out; no erase colour: no erase at all.
    const long mask[4] = {0, 1, 1, 1};
    tzl_attr_setlong_array(cam, gensym("colormask"), 4, mask);
    ASSERT_TRUE(erase_frame(dest, cam));
    EXPECT_EQ(dest.at(40, 10), (Cell{255, 0, 255, 0})) << "green alone";
    EXPECT_EQ(dest.at(10, 40), blue);

    tzl_object_method_typed(cam, gensym("erase_color"), 0, nullptr, nullptr);
    ASSERT_TRUE(erase_frame(dest, cam));
    EXPECT_EQ(dest.at(40, 10), blue) << "no erase colour, no erase";
    tzl_object_free(cam);
}

TEST(GuiGlCamera, WithoutContextViewTheViewportIsLeftAndSaidSo)
{
    MatrixDestination dest("camgl_other", 32, 32);
    t_tzl_gl_camera *cam = new_camera("camgl_missing");
    ASSERT_TRUE(dest.enter());
    glViewport(1, 2, 3, 4);
    ConsoleCapture console;
    tzl_object_method(cam, gensym("set_viewport"));
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 3);
    const auto texts = console.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "tzl.gl.camera: error retrieving context view"), texts.end());
    dest.show();
    tzl_object_free(cam);
}

}  // namespace
