// The fixture of the tests that draw whole frames: a render object drawing its scene
// graph into a named matrix, erasing to black, read back cell by cell and left as a
// picture.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "orvane_scene_test_support.h"
#include "pictures.h"

namespace scenetest {

using Argb = std::array<int, 4>;
// Alpha comes first, as in the cells that at() reads, so opaque red is {255, 255, 0, 0} and opaque
// blue is {255, 0, 0, 255}.
const Argb kRed = {255, 255, 0, 0}, kGreen = {255, 0, 255, 0}, kBlue = {255, 0, 0, 255};
const Argb kGrey = {255, 128, 128, 128}, kWhite = {255, 255, 255, 255}, kBlack = {255, 0, 0, 0};

// The render object is freed in TearDown, while the matrix and the root context are still alive,
// because members are destroyed only after TearDown has returned.
struct GuiSceneGraph : ::testing::Test {
    RootContext root;
    t_tzl_gl_render *render = nullptr;
    std::unique_ptr<NamedMatrix> matrix;

    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        ASSERT_EQ(orvane_view_init(), 0);
        ASSERT_EQ(orvane_render_init(), 0);
        log().clear();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp and for tests that never called make(), so
        // render can still be null here.
        if (render) tzl_object_free(render);
    }
    // A render object drawing into a matrix of the given size, erasing to black.
    void make(const char *name, long width = 64, long height = 48)
    {
        matrix = std::make_unique<NamedMatrix>(name, width, height);
        ASSERT_NE(matrix->matrix, nullptr);
        atom a = sym_atom(name);
        render = static_cast<t_tzl_gl_render *>(tzl_object_new(S("tzl_gl_render"), (void *)1, &a));
        ASSERT_NE(render, nullptr);
        const float black[4] = {0, 0, 0, 1};
        tzl_attr_setfloat_array(render, S("erase_color"), 4, black);
    }
    void send(const char *msg, long argc = 0, atom *argv = nullptr)
    {
        tzl_object_method_typed(render, S(msg), argc, argv, nullptr);
    }
    void frame()
    {
        // Emptying the log first means that afterwards it holds what this one frame wrote, not the
        // entries of earlier frames.
        log().clear();
        send("erase");
        send("drawswap");
    }
    Argb at(long x, long y)
    {
        const unsigned char *c = matrix->cell(x, y);
        return {c[0], c[1], c[2], c[3]};
    }
    // Looks the graph up without creating it, so a test can also check that a name has none.
    t_tzl_gl_scenegraph *graph(const char *name)
    {
        return static_cast<t_tzl_gl_scenegraph *>(tzl_gl_scenegraph_getscenegraph_if_exists(S(name)));
    }
    void picture(long width, long height, const std::string &name)
    {
        juce::Image image(juce::Image::ARGB, (int)width, (int)height, true);
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x) {
                const Argb c = at(x, y);
                // The cell's alpha is dropped: a cell {0, 255, 0, 0} is written as fully opaque
                // red, so the picture can't show differences in alpha.
                image.setPixelAt((int)x, (int)y,
                                 juce::Colour((juce::uint8)c[1], (juce::uint8)c[2], (juce::uint8)c[3]));
            }
        ruvtest::write_picture(image, name);
    }
};

}  // namespace scenetest
