// The tests' own drawable class: made with the engine's C forms and the 3D set-up for
// any flag word (or under a class name of the test's choosing), its "ob3d_draw" writes
// down the GL state it sees; and the GL state read back as a table.
#pragma once

#include <GL/gl.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bundles/orvane/context/tzl_glcontext.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "test_atoms.h"
#include "tzl_ob3d.h"

namespace ob3d_test {

using ruvtest::S;
inline constexpr auto num = ruvtest::afloat;
inline constexpr auto sym = ruvtest::asym;

using GlState = std::map<std::string, std::vector<float>>;

inline std::vector<float> floats(GLenum what, int n)
{
    std::vector<float> v(16, 0.f);
    glGetFloatv(what, v.data());
    v.resize((size_t)n);
    return v;
}

inline std::vector<float> on(GLenum cap)
{
    return {glIsEnabled(cap) ? 1.f : 0.f};
}

// The state a drawable's own drawing would see, read back from GL.
inline GlState gl_state()
{
    GlState s;
    s["poly_mode"] = floats(GL_POLYGON_MODE, 2);
    s["cull"] = on(GL_CULL_FACE);
    s["cull_face"] = floats(GL_CULL_FACE_MODE, 1);
    s["point_size"] = floats(GL_POINT_SIZE, 1);
    s["line_width"] = floats(GL_LINE_WIDTH, 1);
    s["point_smooth"] = on(GL_POINT_SMOOTH);
    s["line_smooth"] = on(GL_LINE_SMOOTH);
    s["depth_test"] = on(GL_DEPTH_TEST);
    s["depth_write"] = floats(GL_DEPTH_WRITEMASK, 1);
    s["fog"] = on(GL_FOG);
    s["fog_density"] = floats(GL_FOG_DENSITY, 1);
    s["fog_range"] = {floats(GL_FOG_START, 1)[0], floats(GL_FOG_END, 1)[0]};
    s["fog_color"] = floats(GL_FOG_COLOR, 4);
    s["color"] = floats(GL_CURRENT_COLOR, 4);
    s["shade_model"] = floats(GL_SHADE_MODEL, 1);
    s["blend"] = on(GL_BLEND);
    s["blend_func"] = {floats(GL_BLEND_SRC, 1)[0], floats(GL_BLEND_DST, 1)[0]};
    s["lighting"] = on(GL_LIGHTING);
    s["light0"] = on(GL_LIGHT0);
    s["normalize"] = on(GL_NORMALIZE);
    float m[4] = {};
    glGetMaterialfv(GL_FRONT, GL_SHININESS, m);
    s["shininess"] = {m[0]};
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, m);
    s["mat_diffuse"] = {m[0], m[1], m[2], m[3]};
    s["texgen_s"] = on(GL_TEXTURE_GEN_S);
    GLint mode = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    s["texgen_mode"] = {(float)mode};
    return s;
}

// ---- The test drawable ----

struct TestDrawable {
    object ob;
    t_ob3d *ob3d;
};

// What every "ob3d_draw" saw, in order.
inline std::vector<GlState> g_draws;

inline long test_draw(TestDrawable *)
{
    g_draws.push_back(tzl_gl_get_context() ? gl_state() : GlState{});
    return 0;
}

inline void *test_new(long argc, atom *argv);
inline void test_free(TestDrawable *x)
{
    tzl_ob3d_free(x);
}

// Classes by flag word; a name given makes a class of that name instead.
// A drawing that also puts a square of half size 0.25 at the origin of the drawable's
// own space, in the GL state the sequence set.
inline long square_draw(TestDrawable *x)
{
    test_draw(x);
    if (tzl_gl_get_context()) glRectf(-0.25f, -0.25f, 0.25f, 0.25f);
    return 0;
}

inline t_tzl_class *test_class(long flags, const char *name = nullptr,
                               long (*draw)(TestDrawable *) = test_draw)
{
    const std::string cls = name ? name : "ob3d_draw_test_" + std::to_string(flags);
    if (t_tzl_class *c = tzl_class_findbyname(gensym(cls.c_str()))) return c;
    t_tzl_class *c =
        tzl_class_new(cls.c_str(), reinterpret_cast<method>(test_new), reinterpret_cast<method>(test_free),
                      (long)sizeof(TestDrawable), (long)TZL_NEW_ATOMS, 0L);
    tzl_class_addmethod(c, reinterpret_cast<method>(draw), "ob3d_draw", (long)TZL_METHOD_PRIVATE, 0L);
    tzl_ob3d_setup(c, (long)offsetof(TestDrawable, ob3d), flags);
    tzl_class_register(c);
    return c;
}

inline void *test_new(long argc, atom *argv)
{
    symbol *cls = S("ob3d_draw_test_0");
    long i = 0;
    if (argc > 0 && atom_gettype(argv) == atomtype_sym && !strncmp(atom_getsym(argv)->name, "class:", 6)) {
        cls = gensym(atom_getsym(argv)->name + 6);
        i = 1;
    }
    auto *x = static_cast<TestDrawable *>(tzl_object_alloc(tzl_class_findbyname(cls)));
    if (x) tzl_ob3d_new(x, argc > i ? atom_getsym(argv + i) : S(""));
    return x;
}

struct Drawable {
    TestDrawable *x = nullptr;
    explicit Drawable(long flags = 0, const char *drawto = "", const char *name = nullptr)
    {
        t_tzl_class *c = test_class(flags, name);
        atom args[2] = {sym(("class:" + std::string(tzl_class_name(c)->name)).c_str()), sym(drawto)};
        x = static_cast<TestDrawable *>(tzl_object_new(tzl_class_name(c), 2L, args));
    }
    ~Drawable()
    {
        if (x) tzl_object_free(x);
    }
    Drawable(const Drawable &) = delete;
    Drawable &operator=(const Drawable &) = delete;
    t_ob3d *r() const { return x->ob3d; }
    void set(const char *attr, std::vector<atom> v)
    {
        tzl_object_method_typed(x, gensym(attr), (long)v.size(), v.data(), nullptr);
    }
    std::string drawto() const { return tzl_attr_getsym(x, S("drawto"))->name; }
};

}  // namespace ob3d_test
