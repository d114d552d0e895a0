// Whole frames of a render object into a matrix destination: the scene graph sends its
// drawables "drawimmediate", and what the drawing sequence set (colour, transformation,
// blending) is what lands in the matrix, read back cell by cell and left as a picture.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "pictures.h"
#include "tests/orvane_ob3d_test_drawable.h"

namespace {

using namespace ob3d_test;
using Argb = std::array<int, 4>;
const Argb kRed = {255, 255, 0, 0}, kBlack = {255, 0, 0, 0};

struct GuiOb3dFrame : ::testing::Test {
    RootContext root;
    t_tzl_gl_render *render = nullptr;
    std::unique_ptr<NamedMatrix> matrix;

    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        ASSERT_EQ(tzl_gl_scenegraph_init(), 0);
        ASSERT_EQ(orvane_view_init(), 0);
        ASSERT_EQ(orvane_render_init(), 0);
        test_class(0, "ob3d_square_test", square_draw);
        matrix = std::make_unique<NamedMatrix>("ob3d_frame", 64, 48);
        ASSERT_NE(matrix->matrix, nullptr);
        atom a = sym("ob3d_frame");
        render = static_cast<t_tzl_gl_render *>(tzl_object_new(S("tzl_gl_render"), (void *)1, &a));
        ASSERT_NE(render, nullptr);
        const float black[4] = {0, 0, 0, 1};
        tzl_attr_setfloat_array(render, S("erase_color"), 4, black);
    }
    void TearDown() override
    {
        if (render) tzl_object_free(render);
    }
    void frame()
    {
        g_draws.clear();
        tzl_object_method_typed(render, S("erase"), 0, nullptr, nullptr);
        tzl_object_method_typed(render, S("drawswap"), 0, nullptr, nullptr);
    }
    Argb at(long x, long y)
    {
        const unsigned char *c = matrix->cell(x, y);
        return {c[0], c[1], c[2], c[3]};
    }
    void picture(const std::string &name)
    {
        juce::Image image(juce::Image::ARGB, 64, 48, true);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const Argb c = at(x, y);
                image.setPixelAt(x, y, juce::Colour((juce::uint8)c[1], (juce::uint8)c[2], (juce::uint8)c[3]));
            }
        ruvtest::write_picture(image, name);
    }
};

TEST_F(GuiOb3dFrame, TheDrawablesColourAndTransformLandInTheMatrix)
{
    Drawable d(0, "ob3d_frame", "ob3d_square_test");
    d.set("color", {num(1), num(0), num(0), num(1)});
    // An orthographic view of -1..1 on both axes, the square moved to the right half.
    d.set("transform_reset", {num(2)});
    d.set("position", {num(0.5), num(0), num(0)});
    frame();
    ASSERT_EQ(g_draws.size(), 1u) << "the scene graph drew the drawable once";
    picture("ob3d_frame_square.png");
    // The square covers x 0.25..0.75 of -1..1: cells 40 to 55 of 64.
    EXPECT_EQ(at(47, 24), kRed);
    EXPECT_EQ(at(32, 24), kBlack);
    EXPECT_EQ(at(16, 24), kBlack);
    EXPECT_EQ(at(47, 4), kBlack);
    // The drawing sequence put the state back: the next frame draws the same.
    frame();
    EXPECT_EQ(at(47, 24), kRed);
    EXPECT_EQ(at(32, 24), kBlack);
}

TEST_F(GuiOb3dFrame, BlendingAndLayersMixTheDrawablesInOrder)
{
    Drawable below(0, "ob3d_frame", "ob3d_square_test"), above(0, "ob3d_frame", "ob3d_square_test");
    // Both squares at one depth: the second passes only without the depth test.
    for (Drawable *d : {&below, &above})
        d->set("transform_reset", {num(2)}), d->set("depth_enable", {num(0)});
    below.set("color", {num(1), num(0), num(0), num(1)});
    below.set("layer", {num(0)});
    above.set("color", {num(0), num(0), num(1), num(0.5)});
    above.set("blend_enable", {num(1)});
    above.set("layer", {num(1)});
    frame();
    picture("ob3d_frame_blend.png");
    // Half of the blue over the red, with the default blend of source alpha.
    const Argb mixed = at(32, 24);
    EXPECT_NEAR(mixed[1], 128, 2);
    EXPECT_EQ(mixed[2], 0);
    EXPECT_NEAR(mixed[3], 128, 2);
    EXPECT_EQ(at(4, 24), kBlack);
}

TEST_F(GuiOb3dFrame, TheDrawMessageDrawsOneDrawableInItsRenderObjectsContext)
{
    Drawable d(0, "ob3d_frame", "ob3d_square_test");
    frame();  // the pass gives the drawable its render object
    ASSERT_EQ(d.r()->render_ptr, render);
    d.set("color", {num(0), num(1), num(0), num(1)});
    g_draws.clear();
    EXPECT_EQ(tzl_ob3d_draw(d.x), 0);
    ASSERT_EQ(g_draws.size(), 1u);
    EXPECT_EQ(g_draws[0].at("color"), (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(tzl_gl_scenegraph_get_current(), nullptr) << "the scene graph made current is given back";
    // A drawable with no destination and nowhere to find one draws nothing.
    Drawable lost;
    g_draws.clear();
    EXPECT_EQ(tzl_ob3d_draw(lost.x), TZL_OB3D_ERR_GENERIC);
    EXPECT_TRUE(g_draws.empty());
}

TEST_F(GuiOb3dFrame, ATextureTheDrawableNamesIsBoundForItsDrawingOnly)
{
    // A blue texture of the destination, from a matrix (planes alpha, red, green, blue).
    void *cells = newCharMatrix(4, 4);
    ASSERT_NE(cells, nullptr);
    t_tzl_matrix_info info;
    unsigned char *data = matrixData(cells, &info);
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 4; ++x) {
            unsigned char *c = data + y * info.dimstride[1] + x * info.dimstride[0];
            c[0] = 255, c[1] = 0, c[2] = 0, c[3] = 255;
        }
    auto *texture = static_cast<tzl_gl_texture *>(tzl_object_new(S("tzl_gl_texture"), S("ob3d_frame")));
    ASSERT_NE(texture, nullptr);
    tzl_object_register(texture, S("ob3d_frame_blue"));
    ASSERT_EQ(tzl_gl_texture_load_matrix(texture, cells), 0);

    Drawable textured(0, "ob3d_frame", "ob3d_square_test"), plain(0, "ob3d_frame", "ob3d_square_test");
    for (Drawable *d : {&textured, &plain}) {
        d->set("transform_reset", {num(2)});
        d->set("color", {num(1), num(1), num(1), num(1)});
        d->set("depth_enable", {num(0)});
    }
    textured.set("texture", {sym("ob3d_frame_blue")});
    textured.set("position", {num(-0.5), num(0), num(0)});
    textured.set("layer", {num(0)});
    plain.set("position", {num(0.5), num(0), num(0)});
    plain.set("layer", {num(1)});
    frame();
    picture("ob3d_frame_texture.png");
    EXPECT_EQ(at(16, 24), (Argb{255, 0, 0, 255})) << "the textured square shows the texture";
    EXPECT_EQ(at(47, 24), (Argb{255, 255, 255, 255})) << "the next drawable draws without it";
    tzl_object_free(texture);
    tzl_object_free(cells);
}

}  // namespace
