// A destination for the scene's frames under the private X server: a context view
// drawing offscreen into a registered matrix, itself registered under a name of its
// own so that drawables find it as their context view; cells are read back with row 0
// at the picture's top and the frame can be left as a picture.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "bundles/orvane/textures/tzl_gltextures.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "pictures.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/symbol.h"

namespace scenetest {

using Cell = std::array<int, 4>;  // alpha, red, green, blue

struct MatrixDestination {
    void *matrix = nullptr;
    tzl_gl_context_view *view = nullptr;
    long width, height;

    MatrixDestination(const char *view_name, long w, long h) : width(w), height(h)
    {
        orvane_textures_init();
        orvane_view_init();
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        info.dim[0] = w;
        info.dim[1] = h;
        matrix = tzl_object_new(gensym("tzl_matrix"), &info);
        const std::string matrix_name = std::string(view_name) + "_matrix";
        if (matrix) tzl_object_register(matrix, gensym(matrix_name.c_str()));
        view = static_cast<tzl_gl_context_view *>(tzl_object_new(gensym("tzl_gl_context_view")));
        if (!view || !matrix) return;
        tzl_object_method(view, gensym("attach"), matrix);
        long frame[4] = {0, 0, w, h};
        tzl_object_method(view, gensym("set_frame"), frame);
        tzl_object_register(view, gensym(view_name));
    }
    ~MatrixDestination()
    {
        if (view) tzl_object_free(view);
        if (matrix) tzl_object_free(matrix);
    }
    MatrixDestination(const MatrixDestination &) = delete;
    MatrixDestination &operator=(const MatrixDestination &) = delete;

    bool enter() { return view && tzl_gl_context_view_make_current(view) == 0; }
    void show()
    {
        tzl_gl_context_view_leave(view);
        tzl_gl_context_view_swap(view);
    }

    Cell at(long x, long y) const
    {
        t_tzl_matrix_info info;
        tzl_object_method(matrix, gensym("getinfo"), &info);
        unsigned char *data = nullptr;
        tzl_object_method(matrix, gensym("getdata"), &data);
        const unsigned char *p = data + y * info.dimstride[1] + x * info.dimstride[0];
        return {p[0], p[1], p[2], p[3]};
    }

    void write_picture(const std::string &name) const
    {
        juce::Image image(juce::Image::ARGB, (int)width, (int)height, true);
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x) {
                const Cell c = at(x, y);
                image.setPixelAt((int)x, (int)y,
                                 juce::Colour((juce::uint8)c[1], (juce::uint8)c[2], (juce::uint8)c[3],
                                              (juce::uint8)c[0]));
            }
        ruvtest::write_picture(image, name);
    }
};

}  // namespace scenetest
