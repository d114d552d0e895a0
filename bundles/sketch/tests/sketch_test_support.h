// Sketches made by class name as the application's drawing objects make them, and
// their pixels read from the surface "getsurface" hands out.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "test_atoms.h"

namespace sketchtest {

inline symbol *S(const char *s)
{
    return gensym(s);
}

// The name-table lines of the sketch and of the render box, and the built bundles
// along the search path.
inline void find_bundles()
{
    static bool done = false;
    if (done) return;
    done = true;
    path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0);
    nametab_add(S("sketch"), S("sketch"), nullptr, 0);
    nametab_add(S("tzl.gl.render"), S("tazzle"), nullptr, 0);
}

inline object *make_sketch(const std::string &args)
{
    find_bundles();
    std::vector<atom> argv = ruvtest::parse_atoms(args);
    return static_cast<object *>(object_new_typed(S("nobox"), S("sketch"), (long)argv.size(), argv.data()));
}

// A message with its arguments written as text.
inline void send(object *x, const char *selector, const std::string &args = "")
{
    std::vector<atom> argv = ruvtest::parse_atoms(args);
    object_method_typed(x, S(selector), (long)argv.size(), argv.data(), nullptr);
}

// A value message's answer: the floats of its atom array, or its one number.
inline std::vector<double> ask(object *x, const char *selector, const std::string &args = "")
{
    std::vector<atom> argv = ruvtest::parse_atoms(args);
    atom rv;
    atom_setlong(&rv, 0);
    object_method_typed(x, S(selector), (long)argv.size(), argv.data(), &rv);
    std::vector<double> out;
    if (atom_gettype(&rv) == atomtype_obj) {
        auto *list = static_cast<atomarray *>(atom_getobj(&rv));
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(list, &ac, &av);
        for (long i = 0; i < ac; ++i) out.push_back(atom_getfloat(av + i));
        object_free(list);
    } else {
        out.push_back(atom_getfloat(&rv));
    }
    return out;
}

// One pixel of a surface as its bytes blue, green, red, alpha (premultiplied).
using Bytes = std::array<int, 4>;

struct Picture {
    t_jsurface *surface = nullptr;
    long width = 0, height = 0;
    Bytes at(long x, long y) const
    {
        long stride = 0, pixel = 0;
        unsigned char *p =
            jgraphics_image_surface_lockpixels_readonly(surface, 0, 0, width, height, &stride, &pixel);
        Bytes b{-1, -1, -1, -1};
        if (!p) return b;
        for (int i = 0; i < 4; ++i) b[i] = p[y * stride + x * 4 + i];
        jgraphics_image_surface_unlockpixels_readonly(surface, p);
        return b;
    }
};

inline Picture surface_of(object *x)
{
    Picture p;
    p.surface = static_cast<t_jsurface *>(object_method(x, S("getsurface")));
    if (p.surface) {
        p.width = jgraphics_image_surface_get_width(p.surface);
        p.height = jgraphics_image_surface_get_height(p.surface);
    }
    return p;
}

// The surface as pictures/<name>.png.
inline void keep_picture(const Picture &p, const std::string &name)
{
    if (!p.surface) return;
    juce::Image image(juce::Image::ARGB, (int)p.width, (int)p.height, true);
    juce::Image::BitmapData out(image, juce::Image::BitmapData::writeOnly);
    for (long y = 0; y < p.height; ++y)
        for (long x = 0; x < p.width; ++x) {
            const Bytes b = p.at(x, y);
            out.setPixelColour((int)x, (int)y,
                               juce::Colour(juce::PixelARGB((juce::uint8)b[3], (juce::uint8)b[2],
                                                            (juce::uint8)b[1], (juce::uint8)b[0])));
        }
    ruvtest::write_picture(image, name + ".png");
}

inline long attr_long(object *x, const char *name)
{
    return object_attr_getlong(x, S(name));
}

// Frees the sketch at the end of a scope.
struct Sketch {
    object *x = nullptr;
    explicit Sketch(const std::string &args) : x(make_sketch(args)) {}
    ~Sketch()
    {
        if (x) object_free(x);
    }
    Sketch(const Sketch &) = delete;
    Sketch &operator=(const Sketch &) = delete;
    operator object *() const { return x; }
};

}  // namespace sketchtest
