// The Platonic solids: their tables (outward counter-clockwise triangles on the listed
// vertices, texture layouts, edge flags), the shape attribute's numbers, names and
// refusals, matrix output heard by a recording client, and an octahedron drawn by a
// render object into a matrix on the private X server.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "bundles/orvane/entry/tzl_glgateway.h"
#include "console_capture.h"
#include "orvane_drawables_test_support.h"
#include "orvane_plato_tables.h"
#include "pictures.h"

// Checks the vertex tables of the five Platonic solids as plain data, then the object that turns
// them into chunks. The table tests need no object; they index the flat value array by vertex and
// plane. The object tests set the shape attribute, draw, and look at the chunk and at the messages
// a listener hears, so a chunk has to be fetched again after a draw that follows a change of
// shape. The last test renders one solid through a render object and samples the picture.
extern "C" long tzl_gl_plato_init(void);

using namespace drawtest;

namespace {

// What a table is expected to hold. The planes are 5 for position and texture coordinates, or 13
// when normal, colour and an edge flag follow; t_lo and t_hi bound the second texture coordinate.
struct Solid {
    long shape, triangles, planes;
    double radius2;  // squared distance of every vertex from the centre
    double t_lo, t_hi;
};
// Triangle counts come from the faces: the cube has 6 * 2 = 12 and the dodecahedron 12 * 3 = 36,
// each pentagon being cut in three. A squared radius of 3 fits corners at (+-1, +-1, +-1).
const Solid kSolids[] = {
    {1, 4, 5, 3, 0, 0.86603},
    {2, 12, 13, 3, 0.125, 0.875},
    {3, 8, 5, 1, 0.21132, 0.78868},
    {4, 36, 13, 3, 0.18719, 0.81281},
    {5, 20, 5, 1 + 0.61803 * 0.61803, 0.26381, 0.73619},
};

TEST(PlatoTables, TrianglesFaceOutwardOnTheSolidsVertices)
{
    for (const Solid &s : kSolids) {
        SCOPED_TRACE(s.shape);
        const plato::Table &t = plato::table(s.shape);
        ASSERT_EQ(t.planes, s.planes);
        ASSERT_EQ(t.vertices, 3 * s.triangles);
        // Fatal, like the checks before it, because the loops index the array by these sizes.
        ASSERT_EQ((long)t.values.size(), t.vertices * t.planes);
        // The starting values lie outside 0 to 1, so the first vertex replaces both.
        double t_lo = 9, t_hi = -9;
        for (long tri = 0; tri < s.triangles; ++tri) {
            std::array<std::array<double, 3>, 3> p;
            for (long k = 0; k < 3; ++k) {
                // The array is flat, vertex after vertex: corner 1 of the cube's triangle 2 starts
                // at (2 * 3 + 1) * 13 = 91.
                const float *v = &t.values[size_t((tri * 3 + k) * t.planes)];
                p[k] = {v[0], v[1], v[2]};
                EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], s.radius2, 1e-3);
                EXPECT_GE(v[3], -1e-6);
                EXPECT_LE(v[3], 1 + 1e-6);
                t_lo = std::min(t_lo, double(v[4]));
                t_hi = std::max(t_hi, double(v[4]));
            }
            const std::array<double, 3> a = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]},
                                        b = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            // The normal is the cross product of the two edges leaving corner 0, so its direction
            // follows the winding.
            const std::array<double, 3> n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                             a[0] * b[1] - a[1] * b[0]};
            // The sum of the corners is three times the triangle's centre, and it points away from
            // the origin inside the solid. A positive product means counter-clockwise seen from
            // outside; a triangle without area would give 0 and fail too.
            const double outward = n[0] * (p[0][0] + p[1][0] + p[2][0]) +
                                   n[1] * (p[0][1] + p[1][1] + p[2][1]) +
                                   n[2] * (p[0][2] + p[1][2] + p[2][2]);
            EXPECT_GT(outward, 1e-6) << "triangle " << tri;
        }
        if (s.shape != 4) {  // the dodecahedron's cells leave a margin
            EXPECT_NEAR(t_lo, s.t_lo, 1e-4);
            EXPECT_NEAR(t_hi, s.t_hi, 1e-4);
        } else {
            EXPECT_GE(t_lo, s.t_lo - 1e-4);
            EXPECT_LE(t_hi, s.t_hi + 1e-4);
        }
    }
}

TEST(PlatoTables, LayoutsAndEdgeFlags)
{
    const plato::Table &tetra = plato::table(1);
    // With five planes the vertices start at 0, 5 and 10, and their texture coordinates sit 3 and
    // 4 further on.
    const float first[6] = {tetra.values[3], tetra.values[4],  tetra.values[8],
                            tetra.values[9], tetra.values[13], tetra.values[14]};
    // Rounding to ten-thousandths gives whole numbers that compare exactly, 0.86603 becoming 8660,
    // and the set makes the order of the corners irrelevant.
    std::set<std::pair<int, int>> corners;
    for (int k = 0; k < 3; ++k)
        corners.insert({int(std::lround(first[2 * k] * 1e4)), int(std::lround(first[2 * k + 1] * 1e4))});
    EXPECT_EQ(corners, (std::set<std::pair<int, int>>{{5000, 8660}, {2500, 4330}, {7500, 4330}}))
        << "the top triangle first";

    // The cube's face x = -1 lies leftmost in the middle row; flags hide each diagonal.
    const plato::Table &cube = plato::table(2);
    for (long face = 0; face < 6; ++face)
        for (long k = 0; k < 6; ++k) {
            const float *v = &cube.values[size_t((face * 6 + k) * 13)];
            // An edge flag belongs to the edge that starts at its vertex. In the two triangles of
            // a face, the edges from corner 1 to 2 and from 4 to 5 are the shared diagonal.
            EXPECT_EQ(v[12], (k == 1 || k == 4) ? 0.0f : 1.0f) << face << " " << k;
            // Normal and colour planes are present but left at zero, which is why the cube's
            // matrix message carries ignore_normals and ignore_colors.
            for (int z = 5; z < 12; ++z) EXPECT_EQ(v[z], 0.0f);
            if (v[0] == -1.0f && face == 0) {
                EXPECT_LE(v[3], 0.25f + 1e-6);
                EXPECT_GE(v[4], 0.375f - 1e-6);
                EXPECT_LE(v[4], 0.625f + 1e-6);
            }
        }
    const plato::Table &dodeca = plato::table(4);
    // Three triangles cover a pentagon. The five 1s are its sides; the four 0s are the two inner
    // cuts, each met once from either side.
    const float flags[9] = {1, 0, 1, 1, 0, 0, 0, 1, 1};
    for (long face = 0; face < 12; ++face)
        for (long k = 0; k < 9; ++k) EXPECT_EQ(dodeca.values[size_t((face * 9 + k) * 13 + 12)], flags[k]);
}

struct Plato {
    void *x;
    Plato()
    {
        EXPECT_EQ(tzl_gl_plato_init(), 0);
        x = tzl_object_new(S("tzl_gl_plato"), (void *)0L, nullptr);
        EXPECT_NE(x, nullptr);
    }
    explicit Plato(const char *dest)
    {
        EXPECT_EQ(tzl_gl_plato_init(), 0);
        atom a;
        atom_setsym(&a, S(dest));
        x = tzl_object_new(S("tzl_gl_plato"), (void *)1L, &a);
    }
    ~Plato() { tzl_object_free(x); }
    // The chunk hangs on the object's ob3d part, and a change of shape replaces it at the next
    // draw.
    tzl_glchunk *chunk() const
    {
        return static_cast<tzl_glchunk *>(static_cast<t_ob3d *>(tzl_ob3d_get(x))->chunk);
    }
    // Each instance frees its object, so copies are ruled out.
    Plato(const Plato &) = delete;
    Plato &operator=(const Plato &) = delete;
};

TEST(Plato, ShapeTakesNumbersAndNames)
{
    Plato p;
    EXPECT_EQ(tzl_attr_getlong(p.x, S("shape")), 1);
    struct Case {
        atom value;
        long shape;
    };
    auto num = [](long v) {
        atom a;
        atom_setlong(&a, v);
        return a;
    };
    auto name = [](const char *s) {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    };
    auto real = [](double v) {
        atom a;
        atom_setfloat(&a, v);
        return a;
    };
    // One object runs through all the cases, so each starts from the shape left by the one before.
    // Numbers are bounded to 1 to 5, 3.7 is cut to 3, and short names such as "octa" work like the
    // long ones.
    const Case cases[] = {{num(7), 5},         {num(-3), 1},
                          {name("cube"), 2},   {name("sphere"), 2},
                          {num(0), 1},         {real(3.7), 3},
                          {name("dodeca"), 4}, {name("icosahedron"), 5},
                          {name("tetra"), 1},  {name("hexahedron"), 2},
                          {name("octa"), 3}};
    for (const Case &c : cases) {
        // A capture per case shows that even out-of-range numbers and unknown names are taken
        // without a message.
        ConsoleCapture console;
        atom a = c.value;
        tzl_object_method_typed(p.x, S("shape"), 1, &a, nullptr);
        EXPECT_EQ(tzl_attr_getlong(p.x, S("shape")), c.shape);
        EXPECT_TRUE(console.texts().empty());
    }
    ConsoleCapture console;
    atom other;
    atom_setobj(&other, p.x);
    tzl_object_method_typed(p.x, S("shape"), 1, &other, nullptr);
    // The refused argument leaves the shape of the last case, the octahedron.
    EXPECT_EQ(tzl_attr_getlong(p.x, S("shape")), 3);
    EXPECT_EQ(console.texts(1),
              std::vector<std::string>{
                  "tzl.gl.plato: shape argument must be the platonic solid's name or number (1-5)."});
}

TEST(Plato, MatrixOutputNamesTheSolidsMatrix)
{
    Plato p;
    Listener listener(p.x);
    tzl_attr_setlong(p.x, S("matrixoutput"), 1);
    tzl_object_method(p.x, S("ob3d_draw"));
    tzl_glchunk *tetra = p.chunk();
    ASSERT_NE(tetra, nullptr);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0], std::string("tzl_matrix ") + tetra->vertex_name->name + " triangles");
    t_tzl_matrix_info info = info_of(tetra->vertex_matrix);
    // Five planes and 4 * 3 = 12 vertices, packed as 5 * 100 + 12.
    EXPECT_EQ(info.planecount * 100 + info.dim[0], 512);
    // The same shape again keeps the chunk; another builds a new one.
    tzl_attr_setlong(p.x, S("shape"), 1);
    tzl_object_method(p.x, S("ob3d_draw"));
    EXPECT_EQ(p.chunk(), tetra);
    tzl_attr_setsym(p.x, S("shape"), S("cube"));
    tzl_object_method(p.x, S("ob3d_draw"));
    tzl_glchunk *cube = p.chunk();
    // The matrix goes out on every draw, also on the second one, where the chunk did not change.
    ASSERT_EQ(listener.heard.size(), 3u);
    EXPECT_EQ(listener.heard[2], std::string("tzl_matrix ") + cube->vertex_name->name +
                                     " triangles ignore_normals ignore_colors");
    info = info_of(cube->vertex_matrix);
    EXPECT_EQ(info.type, S("float32"));
    // Thirteen planes and 12 * 3 = 36 vertices.
    EXPECT_EQ(info.planecount * 100 + info.dim[0], 1336);
    EXPECT_EQ(tzl_object_method(p.x, S("get_geometry")), nullptr);
    // The chunk output runs by name through the gateway as well.
    orvanestatus_gl_function_init();
    using Call = long (*)(symbol *, void *, void *);
    // The gateway finds its function by symbol and takes untyped pointers, so it is cast to the
    // three-argument form used here. Its init has to run first.
    const auto gateway = reinterpret_cast<Call>(&orvanestatus_gl_function);
    EXPECT_EQ(gateway(S("tzl_ob3d_draw_chunk"), tzl_ob3d_get(p.x), cube), 0);
    ASSERT_EQ(listener.heard.size(), 4u);
    EXPECT_EQ(listener.heard[3], listener.heard[2]);
    EXPECT_EQ(gateway(S("tzl_ob3d_draw_chunk"), nullptr, cube), TZL_ERR_INVALID_PTR);
}

TEST(GuiPlato, AnOctahedronDrawsADiamond)
{
    RootContext root;
    ASSERT_NE(root.ctx, nullptr);
    ASSERT_EQ(orvane_view_init(), 0);
    ASSERT_EQ(orvane_render_init(), 0);
    NamedMatrix matrix("plato_octa", 32, 32);
    atom a;
    atom_setsym(&a, S("plato_octa"));
    void *render = tzl_object_new(S("tzl_gl_render"), (void *)1, &a);
    ASSERT_NE(render, nullptr);
    // Seen orthographically, the frame shows -1 to 1 on each side.
    tzl_attr_setlong(render, S("ortho"), 2);
    const float black[4] = {0, 0, 0, 1};
    tzl_attr_setfloat_array(render, S("erase_color"), 4, black);
    {
        Plato p("plato_octa");
        tzl_attr_setlong(p.x, S("shape"), 3);
        tzl_object_method_typed(render, S("erase"), 0, nullptr, nullptr);
        // The erase clears the frame to black first; drawswap then draws the scene and delivers it
        // to the matrix.
        tzl_object_method_typed(render, S("drawswap"), 0, nullptr, nullptr);
        ASSERT_NE(tzl_gl_scenegraph_getscenegraph_if_exists(S("plato_octa")), nullptr);
        juce::Image image(juce::Image::ARGB, 32, 32, true);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const unsigned char *c = matrix.cell(x, y);
                // Cells are stored as ARGB, so the colour begins at byte 1.
                image.setPixelAt(x, y, juce::Colour(c[1], c[2], c[3]));
            }
        ruvtest::write_picture(image, "plato_octahedron.png");
        auto lit = [&](long x, long y) {
            const unsigned char *c = matrix.cell(x, y);
            return c[1] > 100 || c[2] > 100 || c[3] > 100;
        };
        // Seen along z, the octahedron's outline runs through (+-0.707, 0) and (0, +-1).
        EXPECT_TRUE(lit(16, 16));
        EXPECT_TRUE(lit(16, 2));
        EXPECT_TRUE(lit(6, 16));
        EXPECT_FALSE(lit(1, 1));
        EXPECT_FALSE(lit(30, 30));
        EXPECT_FALSE(lit(1, 16)) << "beyond 0.707";
    }
    tzl_object_free(render);
}

}  // namespace
