// Attributes the mesh generates, read back through get_cache: normals from index lists,
// grids and triangle lists, tangents and bitangents, colours from other attributes, and
// the failures each reports.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "orvane_mesh_test_support.h"

using namespace meshtest;

namespace {

// Builds meshes from small matrices, turns on the auto_ switches and compares each generated
// vertex with a value worked out by hand. A switch set after the matrices generates at once, so
// those tests go straight to the cache. Where the switch comes before the matrix, the test calls
// tzl_gl_mesh_rebuild itself. Values are compared exactly, through vec3. kFloor is what a vertex
// holds when an index list gives it no triangle, or when its texture has no area.
const V3 kFloor{1e-5, 1e-5, 1e-5};

// Vertices along one row of a one-row matrix.
void row_of(Matrix &m, const std::vector<V3> &points)
{
    // The first index picks the point and the plane picks its component, so the list needs an
    // entry for every column; vector indexing does not check.
    m.fill([&](long i, long, long p) { return points[size_t(i)][size_t(p)]; });
}

void indices(Matrix &m, const std::vector<long> &list)
{
    // Indices go in as doubles, whatever type the matrix has, and the matrix must be as wide as
    // the list is long.
    m.fill([&](long i, long, long) { return double(list[size_t(i)]); });
}

TEST(MeshNormals, FromAnIndexListOfTriangles)
{
    struct Case {
        const char *what;
        std::vector<long> index;
        std::vector<V3> expected;
    };
    // Edges (1,0,0) and (1,1,0) from vertex 0 cross to (0,0,1); swapping the last two indices
    // turns that to -1. In the second list the triple 0, 2, 9 is dropped whole because 9 is past
    // the five vertices, and 7, 7 is no full triple. Vertex 4 is in no triangle in any case, so it
    // always shows the floor.
    const Case cases[] = {
        {"a square as two triangles",
         {0, 1, 2, 0, 2, 3},
         {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, kFloor}},
        {"indices past the vertices are skipped",
         {0, 1, 2, 0, 2, 9, 7, 7},
         {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, kFloor, kFloor}},
        {"the other winding", {0, 2, 1}, {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, kFloor, kFloor}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Mesh m;
        // A one-row matrix yields no vertices under the default tri_grid, so a mode without a grid
        // is needed to get all five.
        tzl_attr_setsym(m.x, S("draw_mode"), S("triangles"));
        Matrix pos("float32", 3, 5, 1), index("long", 1, long(c.index.size()), 1);
        row_of(pos, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}});
        indices(index, c.index);
        m.send("vertex_matrix", pos);
        m.send("index_matrix", index);
        tzl_attr_setlong(m.x, S("auto_normals"), 1);
        // An assertion, because the loop below reads five vertices.
        ASSERT_EQ(m.cache("normal")->vertex_count, 5);
        for (long v = 0; v < 5; ++v) EXPECT_EQ(m.vec3("normal", v), c.expected[size_t(v)]) << v;
    }
}

// Without an index list or a grid, every three vertices in a row make a triangle. (2,0,0) x
// (0,2,0) is (0,0,4), normalised to (0,0,1); the second triple gives (9,0,0) and so (1,0,0). The
// seventh vertex completes no triple and keeps an exact zero, not the floor an index list leaves.
TEST(MeshNormals, FromConsecutiveTrianglesTheRestStayZero)
{
    for (const char *type : {"float32", "float64"}) {
        SCOPED_TRACE(type);
        Mesh m;
        tzl_attr_setsym(m.x, S("draw_mode"), S("points"));
        tzl_attr_setlong(m.x, S("auto_normals"), 1);
        Matrix pos(type, 3, 7, 1);
        row_of(pos, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}, {0, 3, 0}, {0, 0, 3}, {1, 1, 1}});
        m.send("vertex_matrix", pos);
        ASSERT_EQ(tzl_gl_mesh_rebuild(m.x), 0);
        for (long v : {0L, 1L, 2L}) EXPECT_EQ(m.vec3("normal", v), (V3{0, 0, 1})) << v;
        for (long v : {3L, 4L, 5L}) EXPECT_EQ(m.vec3("normal", v), (V3{1, 0, 0})) << v;
        EXPECT_EQ(m.vec3("normal", 6), (V3{0, 0, 0}));
        // The generated normals take the data type of the positions.
        EXPECT_EQ(m.cache("normal")->data_type, std::string(type) == "float32" ? GL_FLOAT : GL_DOUBLE);
    }
}

TEST(MeshNormals, AFlatGridFacesDownInStripOrder)
{
    struct Case {
        const char *type;
        long w, h;
    };
    for (const Case &c :
         {Case{"float32", 4, 3}, Case{"float64", 4, 3}, Case{"float32", 3, 2}, Case{"float64", 2, 5}}) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        Mesh m;
        tzl_attr_setlong(m.x, S("auto_normals"), 1);
        Matrix pos(c.type, 3, c.w, c.h);
        // The uneven spacing must not show in the result. A strip starts at (0,0), goes to the
        // next row and then to the next column: (0,0.25,0) x (0.5,0,0) has z = -0.125, hence the
        // normal of -1.
        pos.fill([](long i, long j, long p) { return p == 0 ? i * 0.5 : p == 1 ? j * 0.25 : 0.0; });
        m.send("vertex_matrix", pos);
        ASSERT_EQ(tzl_gl_mesh_rebuild(m.x), 0);
        const tzl_gl_cache *n = m.cache("normal");
        // Each pair of neighbouring rows makes one strip with two vertices per column: 4 x 3 gives
        // 2 * 4 * 2 = 16.
        ASSERT_EQ(n->vertex_count, 2 * c.w * (c.h - 1));
        for (long v = 0; v < n->vertex_count; ++v) EXPECT_EQ(m.vec3("normal", v), (V3{0, 0, -1})) << v;
    }
}

TEST(MeshNormals, AGridFollowsItsSurface)
{
    // A roof: z rises along the columns, so the facets lean against +x.
    Mesh m;
    tzl_attr_setlong(m.x, S("auto_normals"), 1);
    Matrix pos("float32", 3, 3, 3);
    // Plane 2 repeats the column, so z equals x. In strip order the edges (0,1,0) and (1,0,1)
    // cross to (1,0,-1).
    pos.fill([](long i, long j, long p) { return p == 0 ? double(i) : p == 1 ? double(j) : double(i); });
    m.send("vertex_matrix", pos);
    ASSERT_EQ(tzl_gl_mesh_rebuild(m.x), 0);
    // Rounded to six decimals, 0.707107, since the comparison is exact and the unrounded root
    // would not match.
    const double h = std::round(std::sqrt(0.5) * 1e6) / 1e6;
    EXPECT_EQ(m.vec3("normal", 0), (V3{h, 0, -h}));
    // Vertex 5 is column 2 of the second row, the last of the first strip, so both ends of that
    // strip are checked.
    EXPECT_EQ(m.vec3("normal", 5), (V3{h, 0, -h}));
}

TEST(MeshTangents, FromPositionsAndTextureCoordinates)
{
    struct Case {
        const char *what;
        bool flat_texture;
        V3 tangent, bitangent;
    };
    const Case cases[] = {
        {"texture along the surface", false, {1, 0, 0}, {0, 1, 0}},
        {"no texture area gives the floor", true, kFloor, kFloor},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Mesh m;
        tzl_attr_setsym(m.x, S("draw_mode"), S("tri_strip"));
        Matrix pos("float32", 3, 4, 1), tex("float64", 2, 4, 1);
        const std::vector<V3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        row_of(pos, points);
        // Texture coordinates are half of x and y, so u grows along +x and v along +y, which gives
        // the two expected directions. With 0.5 everywhere the texture edges are zero and give no
        // direction.
        tex.fill(
            [&](long i, long, long p) { return c.flat_texture ? 0.5 : points[size_t(i)][size_t(p)] * 0.5; });
        m.send("vertex_matrix", pos);
        m.send("texcoord_matrix", tex);
        // Both switches come after the texture coordinates, because generating tangents fails
        // without them.
        tzl_attr_setlong(m.x, S("auto_tangents"), 1);
        tzl_attr_setlong(m.x, S("auto_bitangents"), 1);
        for (long v = 0; v < 4; ++v) {
            EXPECT_EQ(m.vec3("tangent", v), c.tangent) << v;
            EXPECT_EQ(m.vec3("BITANGENT", v), c.bitangent) << v;
        }
    }
}

TEST(MeshColours, MapAnotherAttribute)
{
    struct Case {
        const char *mode, *message, *type;
        long planes;
        V3 value, colour;
    };
    // A colour is the value halved plus 0.5, so -1 becomes 0, 0.5 becomes 0.75 and 1 stays 1. The
    // two-plane texture coordinate has no third value, and its blue comes out as 0.5, as for zero.
    const Case cases[] = {
        {"normal", "normal_matrix", "float32", 3, {0, 0, 1}, {0.5, 0.5, 1}},
        {"texcoord", "texcoord_matrix", "float32", 2, {0.2, 0.6, 0}, {0.6, 0.8, 0.5}},
        {"position", "vertex_matrix", "float64", 3, {-1, 0.5, 1}, {0, 0.75, 1}},
        {"tangent", "tangent_matrix", "float32", 3, {1, 0, 0}, {1, 0.5, 0.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        Mesh m;
        tzl_attr_setsym(m.x, S("draw_mode"), S("points"));
        Matrix pos("float32", 3, 3, 1), source(c.type, c.planes, 3, 1);
        source.fill([&](long, long, long p) { return c.value[size_t(p)]; });
        m.send("vertex_matrix", pos);
        // In the position case this is a second vertex_matrix, and the float64 one replaces the
        // float32 one just sent.
        m.send(c.message, source);
        // The source is chosen before the switch, which generates at once and would otherwise use
        // the default, position.
        tzl_attr_setsym(m.x, S("color_mode"), S(c.mode));
        tzl_attr_setlong(m.x, S("auto_colors"), 1);
        const tzl_gl_cache *col = m.cache("color");
        ASSERT_EQ(col->vertex_count, 3);
        EXPECT_EQ(col->planes, 3);
        for (long v = 0; v < 3; ++v) EXPECT_EQ(m.vec3("color", v), c.colour) << v;
    }
}

TEST(MeshColours, AnIndexListPicksTheSourceVertices)
{
    Mesh m;
    tzl_attr_setsym(m.x, S("draw_mode"), S("triangles"));
    tzl_attr_setsym(m.x, S("color_mode"), S("vertex"));
    Matrix pos("float32", 3, 3, 1), index("char", 1, 4, 1);
    row_of(pos, {{-1, -1, -1}, {0, 0, 0}, {1, 1, 1}});
    // Colour k takes its source from entry k: entry 0 names vertex 2, (1,1,1), which stays 1, and
    // entry 2 names vertex 0, which maps -1 to 0. Entry 1 is out of range and leaves the grey of a
    // zero value. The fourth entry goes unused, as there are only three positions.
    indices(index, {2, 200, 0, 1});
    m.send("vertex_matrix", pos);
    m.send("index_matrix", index);
    tzl_attr_setlong(m.x, S("auto_colors"), 1);
    EXPECT_EQ(m.cache("color")->vertex_count, 3) << "as many as both have";
    EXPECT_EQ(m.vec3("color", 0), (V3{1, 1, 1}));
    EXPECT_EQ(m.vec3("color", 1), (V3{0.5, 0.5, 0.5})) << "an index past the source is skipped";
    EXPECT_EQ(m.vec3("color", 2), (V3{0, 0, 0}));
}

TEST(MeshGeneration, FailuresArePostedAndTheRebuildGoesOn)
{
    struct Case {
        const char *what, *position_type, *color_mode;
        const char *auto_attr;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"colours from integer positions",
         "long",
         "position",
         "auto_colors",
         {"tzl.gl.mesh: invalid datatype for color data!", "tzl.gl.mesh: failed to auto generate colors!"}},
        {"colours from edge flags",
         "float32",
         "edgeflag",
         "auto_colors",
         {"tzl.gl.mesh: source data does not exist: edgeflag",
          "tzl.gl.mesh: failed to auto generate colors!"}},
        {"tangents without texture coordinates",
         "float32",
         "position",
         "auto_tangents",
         {"tzl.gl.mesh: failed to auto generate tangents!"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Mesh m;
        Matrix pos(c.position_type, 3, 3, 3);
        m.send("vertex_matrix", pos);
        tzl_attr_setsym(m.x, S("color_mode"), S(c.color_mode));
        // Capturing starts after the matrix and the colour mode are set, so only what the switch
        // posts is compared.
        ConsoleCapture console;
        tzl_attr_setlong(m.x, S(c.auto_attr), 1);
        EXPECT_EQ(console.texts(), c.texts);
        // The flag is cleared although generation failed, and the positions are still poured: 2 *
        // 3 * 2 = 12 strip vertices.
        EXPECT_EQ(m.x->needs_rebuild, 0);
        EXPECT_EQ(m.cache("vertex")->vertex_count, 12);
        EXPECT_EQ(m.cache("color")->valid, 0);
    }
}

}  // namespace
