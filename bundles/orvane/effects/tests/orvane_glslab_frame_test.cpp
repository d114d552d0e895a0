// A slab drawn on request through the drawing sequence inside its render object's
// context: its input bound to unit 0, the drawing captured into its output, read back
// cell by cell; and the two slabs that blur a light's shadow map.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundles/orvane/scene/tests/orvane_scene_frame_fixture.h"
#include "bundles/orvane/scene/tzl_glcamera.h"
#include "bundles/orvane/scene/tzl_gllight.h"
#include "bundles/orvane/shader/tzl_glshader.h"
#include "orvane_effects_test_shaders.h"
#include "tzl_glslab.h"

using effectstest::kSwap;
using namespace scenetest;

namespace {

struct GuiSlabFrame : GuiSceneGraph {
    void SetUp() override
    {
        GuiSceneGraph::SetUp();
        ASSERT_EQ(tzl_gl_shader_init(), 0);
        ASSERT_EQ(tzl_gl_slab_init(), 0);
    }
};

TEST_F(GuiSlabFrame, TheDrawMessageRunsTheShaderFromInputIntoOutput)
{
    make("slab_frame", 16, 8);
    t_tzl_gl_slab *s = tzl_gl_slab_new(S("slab_frame"));
    ASSERT_NE(s, nullptr);
    tzl_attr_setlong(s, S("rectangle"), 0);
    ASSERT_EQ(tzl_gl_shader_read_buffer(static_cast<tzl_gl_shader *>(s->shader), kSwap), 0);
    NamedMatrix in("slab_frame_in", 16, 8), out("slab_frame_out", 16, 8);
    for (long y = 0; y < 8; ++y)
        for (long x = 0; x < 16; ++x) {
            unsigned char *c = in.cell(x, y);
            c[0] = 255, c[1] = x < 8 ? 255 : 0, c[2] = 0, c[3] = x < 8 ? 0 : 255;
        }
    atom a = sym_atom("slab_frame_in");
    ASSERT_EQ(tzl_object_method_typed(s, S("tzl_matrix"), 1, &a, nullptr), 0);
    frame();  // the slab is not drawn by itself
    EXPECT_EQ(tzl_attr_getlong(s, S("automatic")), 0);
    // The render object's scene graph hands its clients their render destination.
    tzl_gl_scenegraph_update(tzl_gl_scenegraph_getscenegraph_if_exists(S("slab_frame")), render);
    ASSERT_EQ(s->ob3d->render_ptr, render);
    EXPECT_EQ(tzl_ob3d_draw(s), 0);
    atom o = sym_atom("slab_frame_out");
    ASSERT_EQ(tzl_object_method_typed(tzl_object_method(s, S("get_output")), S("tomatrix"), 1, &o, nullptr),
              0);
    const unsigned char *left = out.cell(3, 4), *right = out.cell(12, 4);
    EXPECT_EQ((std::vector<int>{left[0], left[1], left[2], left[3]}), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ((std::vector<int>{right[0], right[1], right[2], right[3]}), (std::vector<int>{255, 255, 0, 0}));
    tzl_object_free(s);
}

}  // namespace

namespace {

TEST_F(GuiSlabFrame, ABlurredShadowMapIsTheSecondBlurSlabsOutput)
{
    ASSERT_EQ(tzl_gl_camera_init(), 0);
    ASSERT_EQ(tzl_gl_light_init(), 0);
    t_tzl_gl_light *l = tzl_gl_light_new(S("slab_light"));
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->blur[1], nullptr);
    symbol *second[1] = {nullptr};
    ASSERT_EQ(tzl_attr_getsym_array(l->blur[1], S("out_name"), 1, second), 1);
    EXPECT_EQ(tzl_attr_getsym(l, S("shadowtexoutname")), second[0]);
    // The blur slabs' outputs follow the shadow quality with the shadow texture.
    tzl_attr_setsym(l, S("shadowquality"), S("med-hi"));
    for (void *t : {l->shadow_texture, tzl_object_method(l->blur[0], S("get_output")),
                    tzl_object_method(l->blur[1], S("get_output"))}) {
        long dim[2] = {0, 0};
        tzl_attr_getlong_array(t, S("dim"), 2, dim);
        EXPECT_EQ(dim[0] * 10000 + dim[1], 2048 * 10000 + 2048);
    }
    tzl_attr_setfloat(l, S("shadowblur"), 0);
    EXPECT_EQ(tzl_attr_getsym(l, S("shadowtexoutname")), tzl_object_findregisteredname(l->shadow_texture));
    tzl_object_free(l);
}

}  // namespace
