// Support of the drawables' tests that draw frames: a render object drawing into a named
// 4-plane char matrix on the private X server (a frame drawn, the colour of a pixel,
// origin top-left, whether anything was drawn there, the frame written as a picture),
// images painted, drawables made by class name, atoms of messages.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace drawtest {

using Rgb = std::array<int, 3>;

struct RenderedFrames : ::testing::Test {
    RootContext root;
    void *render = nullptr;
    std::unique_ptr<NamedMatrix> matrix;
    long width = 0, height = 0;

    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        ASSERT_EQ(orvane_view_init(), 0);
        ASSERT_EQ(orvane_render_init(), 0);
    }
    void TearDown() override
    {
        if (render) tzl_object_free(render);
        render = nullptr;
    }
    // The destination matrix and its render object, erasing to black.
    void destination(const char *name, long w, long h)
    {
        width = w;
        height = h;
        matrix = std::make_unique<NamedMatrix>(name, w, h);
        ASSERT_NE(matrix->matrix, nullptr);
        atom a;
        atom_setsym(&a, gensym(name));
        render = tzl_object_new(gensym("tzl_gl_render"), (void *)1, &a);
        ASSERT_NE(render, nullptr);
        const float black[4] = {0, 0, 0, 1};
        tzl_attr_setfloat_array(render, gensym("erase_color"), 4, black);
    }
    void frame()
    {
        tzl_object_method_typed(render, gensym("erase"), 0, nullptr, nullptr);
        tzl_object_method_typed(render, gensym("drawswap"), 0, nullptr, nullptr);
    }
    Rgb rgb(long x, long y)
    {
        const unsigned char *c = matrix->cell(x, y);
        return {c[1], c[2], c[3]};
    }
    // Something bright was drawn at the pixel.
    bool lit(long x, long y)
    {
        const Rgb c = rgb(x, y);
        return c[0] > 100 || c[1] > 100 || c[2] > 100;
    }
    void picture(const std::string &name)
    {
        juce::Image image(juce::Image::ARGB, (int)width, (int)height, true);
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x) {
                const auto c = rgb(x, y);
                image.setPixelAt((int)x, (int)y,
                                 juce::Colour((juce::uint8)c[0], (juce::uint8)c[1], (juce::uint8)c[2]));
            }
        ruvtest::write_picture(image, name);
    }
};

// A drawable made by class name in a destination (the texture classes registered first,
// for those that own one), freed with the holder.
template <typename T>
struct Made {
    T *x;
    Made(const char *classname, long (*init)(void), const char *dest)
    {
        EXPECT_EQ(orvane_textures_init(), 0);
        EXPECT_EQ(init(), 0);
        atom a;
        atom_setsym(&a, gensym(dest));
        x = static_cast<T *>(tzl_object_new(gensym(classname), (void *)1L, &a));
        EXPECT_NE(x, nullptr);
    }
    ~Made() { tzl_object_free(x); }
    Made(const Made &) = delete;
    Made &operator=(const Made &) = delete;
    void send(const char *msg, std::vector<atom> atoms = {})
    {
        tzl_object_method_typed(x, gensym(msg), (long)atoms.size(), atoms.data(), nullptr);
    }
};

inline atom sym(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

inline atom num(long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

// An opaque argb cell of an image matrix.
inline void paint(NamedMatrix &m, long x, long y, Rgb c)
{
    unsigned char *cell = m.cell(x, y);
    cell[0] = 255;
    for (int k = 0; k < 3; ++k) cell[k + 1] = (unsigned char)c[k];
}
}  // namespace drawtest
