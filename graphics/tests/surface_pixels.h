// Reading the pixels of small surfaces back in tests: colours at points compared within
// a tolerance of a few 8-bit levels (antialiasing and premultiplication round).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/jgraphics/jgraphics_internal.h"

namespace ruvtest {

struct Argb {
    int a, r, g, b;
};

inline Argb pixel_at(t_jsurface *s, int x, int y)
{
    const juce::Colour c = s->image.getPixelAt(x, y);
    return Argb{c.getAlpha(), c.getRed(), c.getGreen(), c.getBlue()};
}

inline testing::AssertionResult pixel_near(t_jsurface *s, int x, int y, Argb want, int tolerance = 2)
{
    const Argb got = pixel_at(s, x, y);
    const bool alpha_ok = std::abs(got.a - want.a) <= tolerance;
    // The colour of a transparent pixel is not defined.
    const bool colour_ok =
        want.a == 0 || (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                        std::abs(got.b - want.b) <= tolerance);
    if (alpha_ok && colour_ok) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is argb(" << got.a << ", "
                                       << got.r << ", " << got.g << ", " << got.b << "), wanted argb("
                                       << want.a << ", " << want.r << ", " << want.g << ", " << want.b << ")";
}

// A cleared ARGB32 surface with a context on it; both freed with the holder.
struct Canvas {
    explicit Canvas(long w = 20, long h = 20)
        : surface(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h)), g(jgraphics_create(surface))
    {
    }
    ~Canvas()
    {
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
    }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    t_jsurface *surface;
    t_jgraphics *g;
};

constexpr Argb kClear{0, 0, 0, 0};
constexpr Argb kBlack{255, 0, 0, 0};
constexpr Argb kWhite{255, 255, 255, 255};
constexpr Argb kRed{255, 255, 0, 0};
constexpr Argb kGreen{255, 0, 255, 0};
constexpr Argb kBlue{255, 0, 0, 255};

}  // namespace ruvtest
