// Destinations for the scene's frames under the private X server: registered matrices
// read back cell by cell (row 0 at the picture's top) and left as pictures, and a
// context view drawing offscreen into such a matrix, itself registered under a name of
// its own so that drawables find it as their context view.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/textures/tzl_gltextures.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "pictures.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace scenetest {

using Cell = std::array<int, 4>;  // alpha, red, green, blue

inline void *make_matrix(const char *name, long w, long h)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.dim[0] = w;
    info.dim[1] = h;
    void *matrix = tzl_object_new(gensym("tzl_matrix"), &info);
    if (matrix) tzl_object_register(matrix, gensym(name));
    return matrix;
}

inline Cell matrix_cell(void *matrix, long x, long y)
{
    t_tzl_matrix_info info;
    tzl_object_method(matrix, gensym("getinfo"), &info);
    unsigned char *data = nullptr;
    tzl_object_method(matrix, gensym("getdata"), &data);
    const unsigned char *p = data + y * info.dimstride[1] + x * info.dimstride[0];
    return {p[0], p[1], p[2], p[3]};
}

inline void write_matrix_picture(void *matrix, long width, long height, const std::string &name)
{
    juce::Image image(juce::Image::ARGB, (int)width, (int)height, true);
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) {
            const Cell c = matrix_cell(matrix, x, y);
            image.setPixelAt(
                (int)x, (int)y,
                juce::Colour((juce::uint8)c[1], (juce::uint8)c[2], (juce::uint8)c[3], (juce::uint8)c[0]));
        }
    ruvtest::write_picture(image, name);
}

struct MatrixDestination {
    void *matrix = nullptr;
    tzl_gl_context_view *view = nullptr;
    long width, height;

    MatrixDestination(const char *view_name, long w, long h) : width(w), height(h)
    {
        orvane_textures_init();
        orvane_view_init();
        matrix = make_matrix((std::string(view_name) + "_matrix").c_str(), w, h);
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
    Cell at(long x, long y) const { return matrix_cell(matrix, x, y); }
    void write_picture(const std::string &name) const { write_matrix_picture(matrix, width, height, name); }
};

// The capture size of a camera or node.
inline std::vector<long> dim_of(void *x)
{
    long dim[2] = {0, 0};
    tzl_attr_getlong_array(x, gensym("dim"), 2, dim);
    return {dim[0], dim[1]};
}

// A render object drawing its frames into a matrix destination, erasing to black.
struct RenderedDestination : MatrixDestination {
    t_tzl_gl_render *render = nullptr;

    RenderedDestination(const char *view_name, long w, long h) : MatrixDestination(view_name, w, h)
    {
        orvane_render_init();
        atom a;
        atom_setsym(&a, gensym(view_name));
        render = static_cast<t_tzl_gl_render *>(tzl_object_new(gensym("tzl_gl_render"), (void *)1L, &a));
        const float black[4] = {0, 0, 0, 1};
        if (render) tzl_attr_setfloat_array(render, gensym("erase_color"), 4, black);
    }
    ~RenderedDestination()
    {
        if (render) tzl_object_free(render);
    }
    void frame()
    {
        tzl_object_method_typed(render, gensym("erase"), 0, nullptr, nullptr);
        tzl_object_method_typed(render, gensym("drawswap"), 0, nullptr, nullptr);
    }
};

}  // namespace scenetest
