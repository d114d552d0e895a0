// The grid shape object: its defaults and attribute setters (clips, equal values, the
// rebuild flag), generation through its messages, matrix output through a recording
// client whatever the grid mode, colours, the sphere's outward normals (in the caches it
// draws from, and lit), and a torus drawn into a matrix destination by a render object
// on the private X server, read back at points.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "bundles/orvane/geometry/tzl_glcache.h"
#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "orvane_drawables_gui_support.h"
#include "orvane_drawables_test_support.h"
#include "pictures.h"
#include "tzl_glgridshape.h"
#include "tzl_glmesh.h"

using namespace drawtest;

namespace {

struct Gridshape {
    t_tzl_gl_gridshape *x;
    explicit Gridshape(const char *dest = nullptr)
    {
        EXPECT_EQ(tzl_gl_gridshape_init(), 0);
        atom a;
        atom_setsym(&a, S(dest ? dest : ""));
        x = static_cast<t_tzl_gl_gridshape *>(
            tzl_object_new(S("tzl_gl_gridshape"), (void *)(dest ? 1L : 0L), &a));
        EXPECT_NE(x, nullptr);
    }
    ~Gridshape() { tzl_object_free(x); }
    void send(const char *msg) { tzl_object_method_typed(x, S(msg), 0, nullptr, nullptr); }
    void set(const char *attr, std::vector<long> values)
    {
        tzl_attr_setlong_array(x, S(attr), (long)values.size(), values.data());
    }
    Gridshape(const Gridshape &) = delete;
    Gridshape &operator=(const Gridshape &) = delete;
};

void expect_vertex(const float *v, std::array<float, 3> p, const char *what)
{
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], p[k], 1e-5) << what << " plane " << k;
}

TEST(GridShape, DefaultsAreATwentyByTwentySphere)
{
    Gridshape g;
    EXPECT_EQ(tzl_attr_getsym(g.x, S("shape")), S("sphere"));
    long dim[2] = {};
    EXPECT_EQ(tzl_attr_getlong_array(g.x, S("dim"), 2, dim), 2);
    EXPECT_EQ(dim[0] * 100 + dim[1], 2020);
    EXPECT_FLOAT_EQ(tzl_attr_getfloat(g.x, S("rad_minor")), 0.5f);
    EXPECT_EQ(tzl_attr_getsym(g.x, S("cache_mode")), S("vertexarray"));
    EXPECT_EQ(tzl_attr_getlong(g.x, S("displaylist")), 0);
    EXPECT_EQ(g.x->rebuild, 1);
    ASSERT_NE(g.x->chunk, nullptr);
    EXPECT_EQ(g.x->chunk->primitive, S("quad_grid"));
    EXPECT_EQ(info_of(g.x->chunk->vertex_matrix).planecount, 12);
    g.send("rebuild");
    EXPECT_EQ(g.x->rebuild, 0);
    expect_vertex(vertex_at(g.x->chunk, 0, 0), {0, 0, 1}, "north pole");
    expect_vertex(vertex_at(g.x->chunk, 11, 19), {0, 0, -1}, "south pole");
    const float *left = vertex_at(g.x->chunk, 0, 9), *right = vertex_at(g.x->chunk, 19, 9);
    expect_vertex(right, {left[0], left[1], left[2]}, "the seam");
    g.send("rebuild_geometry");
    EXPECT_EQ(g.x->rebuild, 1);
}

TEST(GridShape, SettersClipAndMarkTheRebuild)
{
    Gridshape g;
    g.send("rebuild");
    tzl_attr_setsym(g.x, S("shape"), S("plane"));
    EXPECT_EQ(g.x->rebuild, 1);
    g.set("dim", {1, 1});
    long dim[2] = {};
    tzl_attr_getlong_array(g.x, S("dim"), 2, dim);
    EXPECT_EQ(dim[0] * 100 + dim[1], 202) << "clipped to two";
    EXPECT_EQ(info_of(g.x->chunk->vertex_matrix).dim[0], 2);
    g.send("rebuild");
    expect_vertex(vertex_at(g.x->chunk, 0, 0), {1, -1, 0}, "corner 0");
    expect_vertex(vertex_at(g.x->chunk, 1, 0), {-1, -1, 0}, "corner 1");
    expect_vertex(vertex_at(g.x->chunk, 0, 1), {1, 1, 0}, "corner 2");
    expect_vertex(vertex_at(g.x->chunk, 1, 1), {-1, 1, 0}, "corner 3");

    // One value changes the columns only; an unknown shape generates a sphere.
    g.set("dim", {6});
    tzl_attr_getlong_array(g.x, S("dim"), 2, dim);
    EXPECT_EQ(dim[0] * 100 + dim[1], 602);
    tzl_attr_setsym(g.x, S("shape"), S("blob"));
    g.send("rebuild");
    expect_vertex(vertex_at(g.x->chunk, 3, 0), {0, 0, 1}, "a sphere's pole");

    // Equal values, and rad_minor on a cube, leave the flag.
    tzl_attr_setsym(g.x, S("shape"), S("cube"));
    g.send("rebuild");
    tzl_attr_setsym(g.x, S("shape"), S("cube"));
    tzl_attr_setfloat(g.x, S("rad_minor"), 0.25f);
    g.set("dim", {6, 2});
    EXPECT_EQ(g.x->rebuild, 0);
    EXPECT_FLOAT_EQ(g.x->rad_minor, 0.25f);
    tzl_attr_setsym(g.x, S("shape"), S("torus"));
    g.send("rebuild");
    tzl_attr_setfloat(g.x, S("rad_minor"), 0.3f);
    EXPECT_EQ(g.x->rebuild, 1) << "the torus's minor radius regenerates";
}

TEST(GridShape, MatrixOutputIsAQuadGridWhateverTheGridMode)
{
    Gridshape g;
    Listener listener(g.x);
    tzl_attr_setlong(g.x, S("matrixoutput"), 1);
    tzl_attr_setlong(g.x, S("gridmode"), 1);
    EXPECT_EQ(tzl_gl_gridshape_draw(g.x), 0);
    ASSERT_EQ(listener.heard.size(), 1u);
    const symbol *name = g.x->chunk->vertex_name;
    ASSERT_TRUE(name && *name->name);
    EXPECT_EQ(listener.heard[0], std::string("tzl_matrix ") + name->name + " quad_grid");
    EXPECT_EQ(tzl_object_findregistered(g.x->chunk->vertex_name), g.x->chunk->vertex_matrix);
    // The next frame goes out under the same name.
    EXPECT_EQ(tzl_gl_gridshape_draw(g.x), 0);
    ASSERT_EQ(listener.heard.size(), 2u);
    EXPECT_EQ(listener.heard[1], listener.heard[0]);

    // Mode 2 outputs a copy of its own, under a name of its own that it keeps.
    tzl_attr_setlong(g.x, S("matrixoutput"), 2);
    EXPECT_EQ(tzl_gl_gridshape_draw(g.x), 0);
    EXPECT_EQ(tzl_gl_gridshape_draw(g.x), 0);
    ASSERT_EQ(listener.heard.size(), 4u);
    EXPECT_NE(listener.heard[2], listener.heard[0]);
    EXPECT_EQ(listener.heard[3], listener.heard[2]);
}

TEST(GridShape, ColourFillsTheColourPlanes)
{
    Gridshape g;
    g.send("rebuild");
    const float first[4] = {0.5f, 0.25f, 1, 0.75f};
    tzl_attr_setfloat_array(g.x, S("color"), 4, first);
    const float part[2] = {0, 1};
    tzl_attr_setfloat_array(g.x, S("color"), 2, part);  // the others stay
    for (long cell : {0L, 57L, 399L}) {
        const float *v = vertex_at(g.x->chunk, cell % 20, cell / 20);
        EXPECT_EQ(std::vector<float>(v + 8, v + 12), (std::vector<float>{0, 1, 1, 0.75f})) << cell;
    }
    float back[4] = {};
    EXPECT_EQ(tzl_attr_getfloat_array(g.x, S("color"), 4, back), 4);
    EXPECT_EQ(back[3], 0.75f);
}

// A render object drawing into a named matrix on the private X server.
struct GuiGridShape : RenderedFrames {};

// The sphere's normals point outward, along each vertex's position (a unit sphere):
// in the chunk and in the caches the mesh draws from.
TEST_F(GuiGridShape, TheSpheresNormalsPointOutward)
{
    ASSERT_EQ(tzl_gl_mesh_init(), 0);
    Gridshape g;
    g.set("dim", {8, 6});
    g.send("rebuild");
    for (long cell : {7L, 12L, 20L, 33L, 41L}) {
        const float *v = vertex_at(g.x->chunk, cell % 8, cell / 8);
        expect_vertex(v + 5, {v[0], v[1], v[2]}, "the chunk's normal");
    }
    auto *position = static_cast<tzl_gl_cache *>(tzl_object_method(g.x, S("get_cache"), S("POSITION")));
    auto *normal = static_cast<tzl_gl_cache *>(tzl_object_method(g.x, S("get_cache"), S("NORMAL")));
    ASSERT_NE(position, nullptr);
    ASSERT_NE(normal, nullptr);
    ASSERT_TRUE(position->data && normal->data);
    ASSERT_EQ(position->data_type, GL_FLOAT);
    ASSERT_EQ(normal->data_type, GL_FLOAT);
    const long count = std::min(position->vertex_count, normal->element_count / 3);
    ASSERT_GT(count, 0);
    const auto *p = static_cast<const float *>(position->data);
    const auto *n = static_cast<const float *>(normal->data);
    const long pstep = position->planes;
    for (long k = 0; k < count; k += 5) {
        const float *at = p + k * pstep, *dir = n + k * 3;
        const float along = at[0] * dir[0] + at[1] * dir[1] + at[2] * dir[2];
        EXPECT_GT(along, 0.9f) << "vertex " << k << " at z " << at[2] << ", normal z " << dir[2];
    }
}

// Lit, the half of the sphere that faces the viewer catches the light (with its normals
// turned inward it would stay black).
TEST_F(GuiGridShape, ALitSphereIsLitOnTheSideFacingTheViewer)
{
    ASSERT_EQ(tzl_gl_mesh_init(), 0);
    destination("gridshape_lit", 64, 64);
    Gridshape g("gridshape_lit");
    tzl_attr_setlong(g.x, S("lighting_enable"), 1);
    frame();
    picture("gridshape_lit_sphere.png");
    EXPECT_GT(rgb(32, 32)[0], 40);
}

TEST_F(GuiGridShape, ATorusDrawsARingWithAHole)
{
    destination("gridshape_torus", 64, 64);
    // Seen orthographically, the frame shows -1 to 1 on each side.
    tzl_attr_setlong(render, S("ortho"), 2);
    Gridshape g("gridshape_torus");
    tzl_attr_setsym(g.x, S("shape"), S("torus"));
    tzl_attr_setfloat(g.x, S("rad_minor"), 0.2f);
    frame();
    picture("gridshape_torus.png");
    ASSERT_NE(tzl_gl_scenegraph_getscenegraph_if_exists(S("gridshape_torus")), nullptr);
    // The ring lies 0.8 to 1.2 from the centre, the frame reaching 1 on each side.
    EXPECT_FALSE(lit(32, 32)) << "the hole";
    EXPECT_FALSE(lit(44, 20)) << "the hole";
    for (auto [x, y] : {std::pair{61L, 32L}, {3L, 32L}, {32L, 61L}, {32L, 3L}, {53L, 53L}, {11L, 11L}})
        EXPECT_TRUE(lit(x, y)) << x << " " << y;
    EXPECT_FALSE(lit(1, 1)) << "outside";
    EXPECT_FALSE(lit(62, 62)) << "outside";
}

// Drawables are seen through the render object's camera: moved away, a sphere looks
// smaller, and in a destination wider than high it stays round.
TEST_F(GuiGridShape, TheSceneIsSeenThroughTheRenderObjectsCamera)
{
    destination("gridshape_camera", 64, 48);
    Gridshape g("gridshape_camera");
    struct Extent {
        long count = 0, left = 64, right = -1, top = 48, bottom = -1;
    };
    auto extent = [&] {
        Extent e;
        for (long y = 0; y < 48; ++y)
            for (long x = 0; x < 64; ++x)
                if (lit(x, y)) {
                    ++e.count;
                    e.left = std::min(e.left, x), e.right = std::max(e.right, x);
                    e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
                }
        return e;
    };
    const float near_eye[3] = {0, 0, 4}, far_eye[3] = {0, 0, 8};
    tzl_attr_setfloat_array(render, S("camera"), 3, near_eye);
    frame();
    const Extent near_view = extent();
    tzl_attr_setfloat_array(render, S("camera"), 3, far_eye);
    frame();
    picture("gridshape_camera_far.png");
    const Extent far_view = extent();
    ASSERT_GT(far_view.count, 0);
    EXPECT_GT(near_view.count, 3 * far_view.count) << "twice as far, a quarter of the area";
    const long width = near_view.right - near_view.left + 1, height = near_view.bottom - near_view.top + 1;
    EXPECT_LE(std::abs(width - height), 2) << width << " x " << height;
    EXPECT_TRUE(lit(32, 24)) << "the centre";
    EXPECT_FALSE(lit(2, 24)) << "the edge";
}

TEST_F(GuiGridShape, TheDisplayListFollowsEveryRegeneration)
{
    destination("gridshape_list", 32, 32);
    // Seen orthographically, the frame shows -1 to 1 on each side.
    tzl_attr_setlong(render, S("ortho"), 2);
    Gridshape g("gridshape_list");
    tzl_attr_setsym(g.x, S("cache_mode"), S("immediate"));
    tzl_attr_setlong(g.x, S("displaylist"), 1);
    tzl_attr_setsym(g.x, S("shape"), S("torus"));
    tzl_attr_setfloat(g.x, S("rad_minor"), 0.2f);
    frame();
    const GLuint list = g.x->list;
    EXPECT_NE(list, 0u);
    EXPECT_FALSE(lit(16, 16)) << "the torus's hole";
    EXPECT_TRUE(lit(30, 16));
    // Regenerated at once by the message: the next frame compiles the plane.
    tzl_attr_setsym(g.x, S("shape"), S("plane"));
    g.send("rebuild");
    frame();
    EXPECT_TRUE(lit(16, 16)) << "the plane, not the torus's old list";
    EXPECT_TRUE(lit(1, 1));
    // The grid mode marks the list for compiling; closing the destination deletes it.
    tzl_attr_setlong(g.x, S("gridmode"), 1);
    EXPECT_EQ(g.x->list_stale, 1);
    tzl_object_method(g.x, S("dest_closing"));
    EXPECT_EQ(g.x->list, 0u);
    EXPECT_EQ(g.x->rebuild, 1);
}

}  // namespace
