// A camera in a real destination under the private X server: it sets the viewport of
// its context view, erases only its own viewport with its erase colour, and its colour
// mask keeps channels out of what follows. The frames are left as pictures.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "bundles/orvane/material/tzl_glmrt.h"
#include "console_capture.h"
#include "orvane_scene_test_new.h"
#include "orvane_scene_test_support.h"
#include "orvane_scene_test_view.h"
#include "ruv/atom.h"
#include "ruv/qelem.h"
#include "tzl_glcamera.h"

using scenetest::Cell;
using scenetest::MatrixDestination;
using scenetest::RenderedDestination;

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
    EXPECT_NE(std::find(texts.begin(), texts.end(), "tzl.gl.camera: error retrieving context view"),
              texts.end());
    dest.show();
    tzl_object_free(cam);
}

// Two cameras of a render object's scene: each pass erases and draws in the camera's
// viewport, the cameras in layer order, a disabled camera not at all.
TEST(GuiGlCamera, EnabledCamerasDrawInLayerOrder)
{
    RenderedDestination dest("camgl_layers", 32, 24);
    ASSERT_NE(dest.render, nullptr);
    t_tzl_gl_camera *left = new_camera("camgl_layers"), *right = new_camera("camgl_layers");
    set_floats(left, "viewport", {0, 0, 0.5f, 1});
    set_floats(left, "erase_color", {1, 0, 0, 1});
    set_floats(right, "viewport", {0.5f, 0, 0.5f, 1});
    set_floats(right, "erase_color", {0, 1, 0, 1});
    dest.frame();
    dest.write_picture("gl_camera_split.png");
    const Cell red{255, 255, 0, 0}, green{255, 0, 255, 0}, blue{255, 0, 0, 255}, black{255, 0, 0, 0};
    EXPECT_EQ(dest.at(0, 0), red);
    EXPECT_EQ(dest.at(15, 23), red);
    EXPECT_EQ(dest.at(16, 0), green);
    EXPECT_EQ(dest.at(31, 23), green);

    // Over one another: the camera of the higher layer erases last.
    set_floats(right, "viewport", {0, 0, 1, 1});
    set_floats(left, "viewport", {0, 0, 1, 1});
    set_floats(right, "erase_color", {0, 0, 1, 1});
    tzl_attr_setlong(left, gensym("layer"), 2);
    tzl_attr_setlong(right, gensym("layer"), 1);
    dest.frame();
    EXPECT_EQ(dest.at(20, 10), red);
    tzl_attr_setlong(right, gensym("layer"), 3);
    dest.frame();
    EXPECT_EQ(dest.at(20, 10), blue);
    tzl_attr_setlong(right, gensym("enable"), 0);
    tzl_attr_setlong(left, gensym("enable"), 0);
    dest.frame();
    EXPECT_EQ(dest.at(20, 10), black) << "no camera enabled: the render object's erase alone";
    tzl_object_free(left);
    tzl_object_free(right);
}

// A render object drawing straight into a matrix of its destination's name: the camera
// finds the render object's own view and draws in its viewport, the left half.
TEST(GuiGlCamera, ItsViewportHoldsInAMatrixTheRenderObjectDrawsInto)
{
    orvane_textures_init();
    orvane_view_init();
    orvane_render_init();
    void *matrix = scenetest::make_matrix("camgl_matrix", 32, 16);
    ASSERT_NE(matrix, nullptr);
    atom a;
    atom_setsym(&a, gensym("camgl_matrix"));
    void *render = tzl_object_new(gensym("tzl_gl_render"), (void *)1L, &a);
    ASSERT_NE(render, nullptr);
    const float black[4] = {0, 0, 0, 1};
    tzl_attr_setfloat_array(render, gensym("erase_color"), 4, black);
    t_tzl_gl_camera *cam = new_camera("camgl_matrix");
    set_floats(cam, "viewport", {0, 0, 0.5f, 1});
    scenetest::Client quad("whole", "camgl_matrix");
    quad.colour(1, 0, 0);
    ConsoleCapture console;
    for (int frame = 0; frame < 2; ++frame) {
        tzl_object_method_typed(render, gensym("erase"), 0, nullptr, nullptr);
        tzl_object_method_typed(render, gensym("drawswap"), 0, nullptr, nullptr);
    }
    scenetest::write_matrix_picture(matrix, 32, 16, "gl_camera_matrix_viewport.png");
    const auto texts = console.texts();
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "tzl.gl.camera: error retrieving context view"),
              texts.end());
    const Cell red{255, 255, 0, 0}, black_cell{255, 0, 0, 0};
    EXPECT_EQ(scenetest::matrix_cell(matrix, 0, 0), red);
    EXPECT_EQ(scenetest::matrix_cell(matrix, 15, 15), red);
    EXPECT_EQ(scenetest::matrix_cell(matrix, 16, 0), black_cell);
    EXPECT_EQ(scenetest::matrix_cell(matrix, 31, 15), black_cell);
    quad.release();
    tzl_object_free(cam);
    tzl_object_free(render);
    tzl_object_free(matrix);
}

TEST(GuiGlCamera, WithoutEraseColourItTakesTheRenderObjects)
{
    RenderedDestination dest("camgl_render_erase", 16, 16);
    const float c[4] = {0.25f, 0.5f, 0.75f, 1};
    tzl_attr_setfloat_array(dest.render, gensym("erase_color"), 4, c);
    t_tzl_gl_camera *cam = new_camera("camgl_render_erase");
    set_floats(cam, "erase_color", {1, 0, 0, 1});
    dest.frame();  // the render object owns its scene graph from its first frame
    tzl_object_method_typed(cam, gensym("erase_color"), 0, nullptr, nullptr);
    float got[4] = {};
    ASSERT_EQ(tzl_attr_getfloat_array(cam, gensym("erase_color"), 4, got), 4);
    EXPECT_EQ(std::vector<float>(got, got + 4), std::vector<float>(c, c + 4));
    EXPECT_EQ(cam->erase_on, 0);
    tzl_object_free(cam);
}

TEST(GuiGlCamera, AdaptationQueuesOneChangeToTheRootSize)
{
    RenderedDestination dest("camgl_adapt", 40, 30);
    t_tzl_gl_camera *cam = new_camera("camgl_adapt");
    tzl_attr_setlong(cam, gensym("capture"), 1);
    tzl_attr_setlong(cam, gensym("adapt"), 0);
    dest.frame();  // the render object takes the destination's size
    tzl_attr_setlong(cam, gensym("adapt"), 1);
    cam->scalefactor = 2;
    EXPECT_EQ(tzl_gl_camera_try_adapt(cam), 0);
    EXPECT_EQ(cam->adapt_pending, 1);
    tzl_gl_camera_try_adapt(cam);
    sched_dequeue();
    EXPECT_EQ(cam->adapt_pending, 0);
    EXPECT_EQ(scenetest::dim_of(cam), (std::vector<long>{80, 60}));
    tzl_attr_setlong_array(cam, gensym("dim"), 2, std::array<long, 2>{7, 7}.data());
    sched_dequeue();
    EXPECT_EQ(scenetest::dim_of(cam), (std::vector<long>{7, 7})) << "the second call queued nothing more";
    tzl_object_free(cam);
}

}  // namespace
