// Meshes drawn by a render object into a matrix on the private X server, read back at
// points: every cache mode, an index list from buffer objects, a display list that
// follows a refill, and a grid shape drawn through its inner mesh.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "orvane_drawables_gui_support.h"
#include "orvane_mesh_test_support.h"
#include "tzl_glgridshape.h"

using namespace drawtest;
using namespace meshtest;

namespace {

// Draws meshes into a named matrix destination and judges the result by single pixels. A test
// opens the destination first, creates a mesh under the same name, sends its matrices, calls
// frame() and only then reads pixels with red, green or lit. Cache fields are read alongside the
// pixels, to show which path drew them and whether cached work was reused. square and colour fill
// matrices of any size from two cells a side upward.
struct GuiMesh : RenderedFrames {
    // A square of w x h vertices from -0.5 to 0.5 in the z = 0 plane.
    static void square(Matrix &m)
    {
        const t_tzl_matrix_info info = info_of(m.m);
        // Column 0 lands on -0.5 and the last on 0.5; with ten columns that is i / 9 - 0.5. A side
        // of one cell would divide zero by zero.
        m.fill([&](long i, long j, long p) {
            return p == 0   ? i / double(info.dim[0] - 1) - 0.5
                   : p == 1 ? j / double(info.dim[1] - 1) - 0.5
                            : 0.0;
        });
    }
    static void colour(Matrix &m, V3 c)
    {
        // A fourth plane is alpha and gets 1; a three-plane matrix never reaches that branch.
        m.fill([&](long, long, long p) { return p < 3 ? c[size_t(p)] : 1.0; });
    }
    // Wide thresholds instead of exact values leave room for small differences in rendering. Blue
    // is not looked at.
    bool red(long x, long y) { return rgb(x, y)[0] > 200 && rgb(x, y)[1] < 50; }
    bool green(long x, long y) { return rgb(x, y)[1] > 200 && rgb(x, y)[0] < 50; }
};

TEST_F(GuiMesh, EveryCacheModeDrawsTheSquare)
{
    destination("mesh_modes", 64, 64);
    struct Case {
        std::vector<const char *> modes;
        long resolved;
    };
    // A new mesh whose mode is never set stays unresolved and must still draw. The last case goes
    // through vertexarray first, because setting auto on a new mesh is no change and would resolve
    // nothing.
    const Case cases[] = {
        {{}, TZL_GL_MESH_MODE_UNRESOLVED},
        {{"vertexarray"}, TZL_GL_MESH_MODE_VERTEXARRAY},
        {{"vertexbuffer"}, TZL_GL_MESH_MODE_VERTEXBUFFER},
        {{"displaylist"}, TZL_GL_MESH_MODE_DISPLAYLIST},
        {{"vertexarray", "auto"}, TZL_GL_MESH_MODE_VERTEXBUFFER},
    };
    for (const Case &c : cases) {
        // The last mode names both the trace and the saved picture, so each case writes a picture
        // of its own.
        const std::string name = c.modes.empty() ? "new" : c.modes.back();
        SCOPED_TRACE(name);
        Mesh m("mesh_modes");
        for (const char *mode : c.modes) tzl_attr_setsym(m.x, S("cache_mode"), S(mode));
        Matrix pos("float32", 3, 10, 10), col("float32", 4, 10, 10);
        square(pos);
        colour(col, {1, 0, 0});
        m.send("vertex_matrix", pos);
        m.send("color_matrix", col);
        frame();
        // The second frame draws again with nothing changed, so what the first one cached is used
        // too.
        frame();
        EXPECT_EQ(m.x->resolved_mode, c.resolved);
        picture("mesh_mode_" + name + ".png");
        EXPECT_TRUE(red(32, 32));
        EXPECT_TRUE(red(20, 44));
        EXPECT_FALSE(lit(4, 4));
        EXPECT_FALSE(lit(60, 32));
        // Ten rows make nine strips.
        EXPECT_EQ(m.cache("vertex")->batch_count, 9);
    }
}

TEST_F(GuiMesh, AnIndexListDrawsFromBufferObjects)
{
    destination("mesh_indexed", 32, 32);
    for (const char *mode : {"vertexbuffer", "vertexarray", "displaylist"}) {
        SCOPED_TRACE(mode);
        Mesh m("mesh_indexed");
        tzl_attr_setsym(m.x, S("cache_mode"), S(mode));
        tzl_attr_setsym(m.x, S("draw_mode"), S("triangles"));
        Matrix pos("float32", 3, 4, 1), col("char", 4, 4, 1), index("long", 1, 6, 1);
        const V3 corners[] = {{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}};
        pos.fill([&](long i, long, long p) { return corners[i][size_t(p)]; });
        // Plane 1 is green and the others, alpha included, are 0; an alpha of 0 must not hide the
        // square.
        col.fill([](long, long, long p) { return p == 1 ? 255 : 0; });
        // Two triangles share the diagonal from corner 0 to corner 2, so six indices draw the
        // square from four vertices.
        const long list[] = {0, 1, 2, 0, 2, 3};
        index.fill([&](long i, long, long) { return double(list[i]); });
        m.send("vertex_matrix", pos);
        m.send("color_matrix", col);
        m.send("index_matrix", index);
        frame();
        EXPECT_TRUE(green(16, 16));
        EXPECT_TRUE(green(10, 22));
        EXPECT_FALSE(lit(2, 2));
    }
}

TEST_F(GuiMesh, AnIndexPastTheVerticesDrawsNothing)
{
    destination("mesh_bad_index", 32, 32);
    Mesh m("mesh_bad_index");
    tzl_attr_setsym(m.x, S("cache_mode"), S("vertexbuffer"));
    tzl_attr_setsym(m.x, S("draw_mode"), S("triangles"));
    Matrix pos("float32", 3, 3, 1), index("long", 1, 3, 1);
    pos.fill([](long i, long, long p) { return p == 2 ? 0.0 : (p == 0 ? i == 1 : i == 2) ? 1.0 : -1.0; });
    // The list is 0, 1, 3 for vertices 0 to 2, one past the end. OpenGL leaves reading past a
    // buffer undefined, so the mesh has to refuse the list before drawing.
    index.fill([](long i, long, long) { return i == 2 ? 3.0 : double(i); });
    m.send("vertex_matrix", pos);
    m.send("index_matrix", index);
    ConsoleCapture console;
    frame();
    EXPECT_EQ(console.texts(1),
              std::vector<std::string>{"tzl.gl.mesh: index list points past the vertices; not drawn."});
    EXPECT_FALSE(lit(16, 16));
}

TEST_F(GuiMesh, TheDisplayListFollowsARefill)
{
    destination("mesh_list", 32, 32);
    Mesh m("mesh_list");
    tzl_attr_setsym(m.x, S("cache_mode"), S("displaylist"));
    Matrix pos("float32", 3, 4, 4), col("float32", 3, 4, 4);
    square(pos);
    colour(col, {1, 0, 0});
    m.send("vertex_matrix", pos);
    m.send("color_matrix", col);
    frame();
    // Kept for comparison with the next frame: the same id means that the compiled list was called
    // again.
    const int64_t list = m.cache("vertex")->list_id;
    EXPECT_GT(list, 0);
    EXPECT_TRUE(red(16, 16));
    frame();
    EXPECT_EQ(m.cache("vertex")->list_id, list) << "called again, not compiled";
    colour(col, {0, 1, 0});
    m.send("color_matrix", col);
    frame();
    EXPECT_TRUE(green(16, 16)) << "the new colours, not the old list";
    // Four points a side lie at -0.5, -1/6, 1/6 and 0.5, so none falls on the centre; a lit centre
    // would have to come from the old strips.
    tzl_attr_setsym(m.x, S("draw_mode"), S("points"));
    frame();
    EXPECT_FALSE(lit(16, 16)) << "points, not the old strips";
    // A display list belongs to its GL context, so it is given up when the destination closes, and
    // the id returns to -1.
    EXPECT_EQ(tzl_gl_mesh_dest_closing(m.x), 0);
    EXPECT_EQ(m.cache("vertex")->list_id, -1);
}

TEST_F(GuiMesh, AGridShapeDrawsThroughItsMesh)
{
    destination("mesh_gridshape", 64, 64);
    // Seen orthographically, the frame shows -1 to 1 on each side.
    tzl_attr_setlong(render, S("ortho"), 2);
    // Both classes are registered before the object is created, since it is made by class name and
    // must come back with its mesh in place.
    ASSERT_EQ(tzl_gl_mesh_init(), 0);
    ASSERT_EQ(tzl_gl_gridshape_init(), 0);
    atom a;
    atom_setsym(&a, S("mesh_gridshape"));
    // The arguments are passed as a count of one and a pointer to the atom, which holds the
    // destination's name.
    auto *g = static_cast<t_tzl_gl_gridshape *>(tzl_object_new(S("tzl_gl_gridshape"), (void *)1L, &a));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->mesh, nullptr);
    tzl_attr_setsym(g, S("shape"), S("torus"));
    tzl_attr_setfloat(g, S("rad_minor"), 0.2f);
    const float blue[4] = {0, 0, 1, 1};
    tzl_attr_setfloat_array(g, S("color"), 4, blue);
    frame();
    picture("mesh_gridshape_torus.png");
    EXPECT_FALSE(lit(32, 32)) << "the hole";
    // On the frame from -1 to 1, pixel 61 of 64 lies near 0.92 and pixel 3 near -0.89, so the ring
    // is met once on each side.
    for (auto [x, y] : {std::pair{61L, 32L}, {3L, 32L}, {32L, 61L}, {32L, 3L}})
        EXPECT_GT(rgb(x, y)[2], 200) << x << " " << y;
    EXPECT_FALSE(lit(1, 1));
    auto *inner = static_cast<t_tzl_gl_mesh *>(g->mesh);
    // Nineteen strips come from a grid of twenty rows.
    EXPECT_EQ(tzl_gl_mesh_get_cache_by_name(inner, S("vertex"))->batch_count, 19);
    EXPECT_EQ(tzl_gl_mesh_get_cache_by_name(inner, S("color"))->valid, 0) << "the grid shape's own colour";
    tzl_object_free(g);
}

}  // namespace
