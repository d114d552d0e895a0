// The iso-surface: its tables (listed entries, and every case's triangles closing over
// the cube's faces with one orientation), single cubes marched at listed cells, a
// sphere's positions, normals and colours, tetrahedra, attributes, fields of fewer
// dimensions and of no numbers, the lattice kept across threshold changes, matrix output
// of the surface alone; and frames drawn into a matrix on the private X server.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "console_capture.h"
#include "orvane_drawables_gui_support.h"
#include "orvane_drawables_test_support.h"
#include "tzl_gliso.h"

using namespace drawtest;

namespace {

// A float32 field registered under a name: value f(i, j, k) at cell (i, j, k).
struct Field {
    // Field owns the matrix: it is created and registered in the constructor and freed in the
    // destructor. Copying is deleted so that it is not freed twice.
    void *matrix;
    symbol *name;
    // Works for one to three dimensions; f is called once per cell, and the index of a missing
    // dimension is 0.
    Field(const char *text, std::vector<long> dim, const std::function<float(long, long, long)> &f)
        : name(gensym(text))
    {
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        info.type = gensym("float32");
        info.planecount = 1;
        info.dimcount = (long)dim.size();
        for (size_t a = 0; a < dim.size(); ++a) info.dim[a] = dim[a];
        matrix = tzl_object_new(gensym("tzl_matrix"), &info);
        // The object under test is given a name, not a pointer, so the matrix has to be registered
        // before field() sends it.
        tzl_object_register(matrix, name);
        char *data = nullptr;
        // The info is read back because the offsets below need the byte strides, which are not set
        // above.
        tzl_object_method(matrix, gensym("getinfo"), &info);
        tzl_object_method(matrix, gensym("getdata"), &data);
        // A missing dimension counts as one cell, so one loop nest serves every shape: {16} gives
        // dy = dz = 1 and 16 calls f(i, 0, 0).
        const long dz = dim.size() > 2 ? dim[2] : 1, dy = dim.size() > 1 ? dim[1] : 1;
        for (long k = 0; k < dz; ++k)
            for (long j = 0; j < dy; ++j)
                for (long i = 0; i < dim[0]; ++i) {
                    // The offset is in bytes, hence the char pointer. Strides past the field's own
                    // dimensions are left out of the sum, not read.
                    const long offset = i * info.dimstride[0] + (dim.size() > 1 ? j * info.dimstride[1] : 0) +
                                        (dim.size() > 2 ? k * info.dimstride[2] : 0);
                    *reinterpret_cast<float *>(data + offset) = f(i, j, k);
                }
    }
    ~Field() { tzl_object_free(matrix); }
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;
};

struct Iso : Made<t_tzl_gl_isosurf> {
    explicit Iso(const char *dest = "") : Made("tzl_gl_isosurf", tzl_gl_isosurf_init, dest) {}
    void field(const Field &f) { send("tzl_matrix", {sym(f.name->name)}); }
    // Despite the attribute's name this is a number of vertices, three per triangle: case 0x03 has
    // two triangles and counts 6.
    long count() { return tzl_attr_getlong(x, S("trianglecount")); }
    // Vertices lie in one column, row i for vertex i. Planes 0 to 2 are the position, 3 and 4 the
    // texture coordinates, 5 to 7 the normal, 8 to 11 the colour.
    const float *vertex(long i) { return vertex_at(x->chunk, 0, i); }
};

// Corner n's place in the unit cube, the reference the tables are checked against. Corners 0 to 3
// go round one face and n + 4 lies opposite n along the third axis; the bits of a case index
// follow this order.
const float kOffsets[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                              {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

long triangles_of(long index)
{
    // A row lists edge numbers, three per triangle, and ends at a negative entry; {1, 8, 3, 9, 8,
    // 1} gives 6 / 3 = 2. The bound is tested first so that a row without an end is not read past
    // 16.
    long n = 0;
    while (n < 16 && tzl_gl_isosurf_tri_connects[index][n] >= 0) ++n;
    return n / 3;
}

TEST(IsoTables, ListedEntries)
{
    // Bit e is set when edge e is crossed: 0x109 has bits 0, 3 and 8, the edges in row 1 below,
    // and 0x30a has bits 1, 3, 8 and 9, those of row 3.
    const int edge_bits[5] = {0x0, 0x109, 0x203, 0x30a, 0x406};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tzl_gl_isosurf_cube_edgebits[i], edge_bits[i]) << i;
    const std::vector<int> rows[5] = {{}, {0, 8, 3}, {0, 1, 9}, {1, 8, 3, 9, 8, 1}, {1, 2, 10}};
    for (int i = 0; i < 5; ++i) {
        std::vector<int> row;
        for (int k = 0; k < 16 && tzl_gl_isosurf_tri_connects[i][k] >= 0; ++k)
            row.push_back(tzl_gl_isosurf_tri_connects[i][k]);
        EXPECT_EQ(row, rows[i]) << i;
    }
    EXPECT_EQ(triangles_of(255), 0);
    // With every other corner below, corners n and n + 4 are on the same side, so the four edges
    // between the two layers are not crossed and the other eight are.
    EXPECT_EQ(tzl_gl_isosurf_cube_edgebits[0x55], 0xff);
    EXPECT_EQ(triangles_of(0x55), 4) << "corners 0, 2, 4, 6 below";
    EXPECT_EQ(triangles_of(0xaa), 4) << "corners 1, 3, 5, 7 below";
    // Bits 0, 2 and 3: the three tetrahedron edges that meet at corner 0, the one corner below.
    EXPECT_EQ(tzl_gl_isosurf_tetra_edgebits[1], 0x0d);
    // The tetrahedra's edge masks follow from their edges as the cube's do.
    for (int i = 0; i < 16; ++i) {
        // An edge is crossed when its two corners differ in the case index, so cases 0 and 15 give
        // an empty mask.
        int mask = 0;
        for (int e = 0; e < 6; ++e)
            if (((i >> tzl_gl_isosurf_tetra_connects[e][0]) & 1) !=
                ((i >> tzl_gl_isosurf_tetra_connects[e][1]) & 1))
                mask |= 1 << e;
        EXPECT_EQ(tzl_gl_isosurf_tetra_edgebits[i], mask) << i;
    }
    // A direction is the end corner minus the start corner, so swapping an edge's two corners in
    // the table would flip its sign.
    for (int e = 0; e < 12; ++e)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(tzl_gl_isosurf_cube_dirs[e][k], kOffsets[tzl_gl_isosurf_cube_connects[e][1]][k] -
                                                          kOffsets[tzl_gl_isosurf_cube_connects[e][0]][k]);
}

// Every case: the edges its triangles use are its mask's, the triangles meet edge to
// edge inside the cube and end on its faces, and all face the same way (the side of the
// corners below).
TEST(IsoTables, EveryCaseClosesOverTheFacesFacingOneWay)
{
    // The cube faces an edge lies on, as (axis, side) pairs. Its ends differ in one axis and agree
    // in the other two, so there are two: the edge from corner 0 to corner 1 gives (1, 0) and (2,
    // 0).
    auto faces = [](int e) {
        const float *a = kOffsets[tzl_gl_isosurf_cube_connects[e][0]],
                    *b = kOffsets[tzl_gl_isosurf_cube_connects[e][1]];
        std::set<std::pair<int, float>> f;
        for (int k = 0; k < 3; ++k)
            if (a[k] == b[k]) f.insert({k, a[k]});
        return f;
    };
    // Collected over all the cases, so that two cases facing opposite ways are caught as well as
    // two triangles of one case.
    std::set<int> orientations;
    for (int i = 0; i < 256; ++i) {
        const int *row = tzl_gl_isosurf_tri_connects[i];
        int used = 0;
        // Triangle sides keyed by (from, to) in winding order. Neighbours wound alike run along
        // their common side in opposite directions, so a closed side appears once each way.
        std::map<std::pair<int, int>, int> segments;
        for (int t = 0; t < 15 && row[t] >= 0; t += 3) {
            const int tri[3] = {row[t], row[t + 1], row[t + 2]};
            // Vertices are put at the edge middles; the test needs the side a triangle faces, not
            // its exact place.
            float mid[3][3], dot = 0;
            for (int v = 0; v < 3; ++v) {
                used |= 1 << tri[v];
                for (int k = 0; k < 3; ++k)
                    mid[v][k] = (kOffsets[tzl_gl_isosurf_cube_connects[tri[v]][0]][k] +
                                 kOffsets[tzl_gl_isosurf_cube_connects[tri[v]][1]][k]) /
                                2;
                ++segments[{tri[v], tri[(v + 1) % 3]}];
            }
            float u[3], w[3];
            for (int k = 0; k < 3; ++k) u[k] = mid[1][k] - mid[0][k], w[k] = mid[2][k] - mid[0][k];
            // The cross product of two sides: the triangle's normal as its winding gives it.
            const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                u[0] * w[1] - u[1] * w[0]};
            // Sums the normal against the step from the above corner to the below corner on each
            // of the three crossed edges; a positive sum means the triangle faces the corners
            // below.
            for (int v = 0; v < 3; ++v) {
                int a = tzl_gl_isosurf_cube_connects[tri[v]][0], b = tzl_gl_isosurf_cube_connects[tri[v]][1];
                if (!((i >> a) & 1)) std::swap(a, b);  // a below
                for (int k = 0; k < 3; ++k) dot += n[k] * (kOffsets[a][k] - kOffsets[b][k]);
            }
            // Zero would leave the side undecided, and dot > 0 would then count it as facing away.
            ASSERT_NE(dot, 0) << i;
            orientations.insert(dot > 0);
        }
        // The mask has to be exact: a missing bit would leave a vertex that a triangle needs
        // unmarked, and an extra one would mark an edge no triangle uses.
        EXPECT_EQ(used, tzl_gl_isosurf_cube_edgebits[i]) << i;
        for (const auto &[segment, n] : segments) {
            // The same side twice in one direction would mean two triangles that overlap or are
            // wound against each other.
            EXPECT_EQ(n, 1) << i;
            if (segments.count({segment.second, segment.first})) continue;
            // A side without its reverse is the surface's border and may lie only on a cube face,
            // where the next cube can continue it; its two edges must then share a face. The sets
            // are sorted, as set_intersection requires.
            std::set<std::pair<int, float>> shared, a = faces(segment.first), b = faces(segment.second);
            std::set_intersection(a.begin(), a.end(), b.begin(), b.end(),
                                  std::inserter(shared, shared.end()));
            EXPECT_FALSE(shared.empty()) << i << ": an open segment inside the cube";
        }
    }
    EXPECT_EQ(orientations.size(), 1u);
}

// One cube over a 2 x 2 x 2 field of 0 (below) and 2 (above) at isolevel 1: every edge
// vertex lies at its edge's middle.
struct CubeCase {
    const char *what;
    int below;  // the corner case: bit i for corner i below
};
// The last two cases have no crossed edge and must give no triangles; 0x1f sets bits 0 to 4, the
// whole first layer and corner 4.
const CubeCase kCubes[] = {
    {"corner 0", 0x01},     {"corners 0 and 1", 0x03}, {"0, 2, 4, 6", 0x55}, {"1, 3, 5, 7", 0xaa},
    {"five corners", 0x1f}, {"all below", 0xff},       {"none below", 0x00},
};

TEST(Iso, SingleCubesMarchAsTheTableSays)
{
    for (const CubeCase &c : kCubes) {
        Iso s;
        // A single cube, so that its eight corners fall on the eight cells of the field.
        s.send("dim", {num(1), num(1), num(1)});
        // Corner n of the cube lies at (x, y, z) = (offset[2], offset[1], offset[0]).
        Field f("iso_cube", {2, 2, 2}, [&](long i, long j, long k) {
            // The components are taken in reverse: corner 1, at offset {1, 0, 0}, is cell i = 0, j
            // = 0, k = 1.
            for (int n = 0; n < 8; ++n)
                if (kOffsets[n][2] == i && kOffsets[n][1] == j && kOffsets[n][0] == k)
                    return (c.below >> n) & 1 ? 0.f : 2.f;
            return 2.f;
        });
        s.field(f);
        const long triangles = triangles_of(c.below);
        // Asserted, not just expected, because the loop below reads that many vertices.
        ASSERT_EQ(s.count(), 3 * triangles) << c.what;
        const int *row = tzl_gl_isosurf_tri_connects[c.below];
        for (long t = 0; t < triangles; ++t)
            for (int v = 0; v < 3; ++v) {
                // Exchanging the x and z axes mirrors the cube and turns the winding round; taking
                // the last two vertices in the other order turns it back. Row {0, 8, 3} is thus
                // written as edges 0, 3, 8.
                const int e = row[3 * t + (v == 0 ? 0 : v == 1 ? 2 : 1)];  // first, third, second
                const float *p = s.vertex(3 * t + v);
                for (int k = 0; k < 3; ++k) {
                    // The level 1 is halfway from 0 to 2. Index 2 - k reverses the axes as the
                    // field does: the middle between corners 0 and 1 is (0, 0, 0.5).
                    const float mid = (kOffsets[tzl_gl_isosurf_cube_connects[e][0]][2 - k] +
                                       kOffsets[tzl_gl_isosurf_cube_connects[e][1]][2 - k]) /
                                      2;
                    EXPECT_FLOAT_EQ(p[k], mid) << c.what << " vertex " << 3 * t + v << " axis " << k;
                }
                EXPECT_EQ(p[3], p[0]) << "s is x";
                EXPECT_EQ(p[4], p[1]) << "t is y";
                EXPECT_EQ(std::vector<float>(p + 8, p + 12), (std::vector<float>{0, 0, 0, 1}))
                    << "no autocolor";
            }
    }
    // A field wholly below the default level of 1 crosses no edge.
    Iso flat;
    Field zeros("iso_zeros", {4, 4, 4}, [](long, long, long) { return 0.f; });
    flat.field(zeros);
    EXPECT_EQ(flat.count(), 0);
}

float distance(long i, long j, long k, long n)
{
    // The centre lies between cells for an even n. Dividing by n - 1 scales the field to a unit
    // cube, so the level is the sphere's radius: for n = 20 the middle of a face is 9.5 / 19 = 0.5
    // away. n must be above 1.
    const float c = float(n - 1) / 2;
    return std::sqrt((i - c) * (i - c) + (j - c) * (j - c) + (k - c) * (k - c)) / float(n - 1);
}

TEST(Iso, ASphereOfDistancesFacesInwardAndColoursByNormal)
{
    Iso s;
    Field f("iso_sphere", {20, 20, 20}, [](long i, long j, long k) { return distance(i, j, k, 20); });
    tzl_attr_setfloat(s.x, S("isolevel"), 0.3f);
    tzl_attr_setsym(s.x, S("autocolor"), S("normal"));
    s.field(f);
    ASSERT_GT(s.count(), 300);
    EXPECT_EQ(s.count() % 3, 0);
    long most_left = 0, most_right = 0;
    for (long i = 0; i < s.count(); ++i) {
        const float *v = s.vertex(i);
        // Positions run from 0 to 1 across the field, so the sphere's centre is at 0.5 on each
        // axis.
        const float d[3] = {v[0] - 0.5f, v[1] - 0.5f, v[2] - 0.5f};
        const float r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        ASSERT_NEAR(r, 0.3f, 0.08f) << i;
        // The field grows outwards, and the normals point to its lower values; a negative product
        // with the outward direction shows that.
        EXPECT_LT(d[0] * v[5] + d[1] * v[6] + d[2] * v[7], 0) << "inwards at " << i;
        if (v[0] < s.vertex(most_left)[0]) most_left = i;
        if (v[0] > s.vertex(most_right)[0]) most_right = i;
    }
    const float *left = s.vertex(most_left), *right = s.vertex(most_right);
    // The normal here is about (1, 0, 0), inwards from the left. At the right it is about (-1, 0,
    // 0), which shows as half green and blue, not as black.
    EXPECT_GT(left[8], 0.9f) << "red on the negative-x side";
    EXPECT_LT(left[9] + left[10], 0.3f);
    EXPECT_LT(right[8], 0.1f);
    EXPECT_NEAR(right[9], 0.5f, 0.1f) << "half green and blue on the positive-x side";
    EXPECT_NEAR(right[10], 0.5f, 0.1f);

    // Sampled colours are the field's value at the vertex; without normals the normal
    // planes hold 0.
    tzl_attr_setsym(s.x, S("autocolor"), S("sample"));
    // Both attributes act at once: the vertices are read again with no field sent and nothing
    // drawn in between.
    tzl_attr_setlong(s.x, S("autonormals"), 0);
    const float *v = s.vertex(0);
    EXPECT_NEAR(v[8], 0.3f, 0.08f);
    EXPECT_EQ(v[8], v[11]);
    EXPECT_EQ(std::vector<float>(v + 5, v + 8), (std::vector<float>{0, 0, 0}));

    // Tetrahedra give a surface on the same sphere, texture coordinates as positions.
    tzl_attr_setsym(s.x, S("mode"), S("tetra"));
    ASSERT_GT(s.count(), 300);
    // 17 is no multiple of 3, so the samples take in first, second and third vertices of
    // triangles.
    for (long i = 0; i < s.count(); i += 17) {
        const float *t = s.vertex(i);
        EXPECT_EQ(t[3], t[0]);
        EXPECT_EQ(t[4], t[1]);
        EXPECT_NEAR(std::hypot(t[0] - 0.5f, t[1] - 0.5f, t[2] - 0.5f), 0.3f, 0.08f) << i;
    }
    tzl_attr_setsym(s.x, S("mode"), S("spheres"));
    EXPECT_EQ(s.x->chunk, nullptr) << "no room for an unknown mode";
    EXPECT_EQ(tzl_gl_isosurf_evaluate(s.x), TZL_ERR_INVALID_PTR);
}

TEST(Iso, AttributesAndTheLatticeTheyKeep)
{
    Iso s;
    EXPECT_EQ(tzl_attr_getsym(s.x, S("mode")), S("cubes"));
    EXPECT_EQ(tzl_attr_getsym(s.x, S("autocolor")), S("none"));
    EXPECT_FLOAT_EQ(tzl_attr_getfloat(s.x, S("isolevel")), 1.0f);
    EXPECT_FLOAT_EQ(tzl_attr_getfloat(s.x, S("epsilon")), 0.12f);
    // Room for the largest case in every cube: five triangles of three vertices, 15 rows each,
    // 120000 for the default 20 x 20 x 20.
    EXPECT_EQ(info_of(s.x->chunk->vertex_matrix).dim[1], 20 * 20 * 20 * 15);
    // Zeros leave the sizes as they were, and a single value changes the first alone, so 10 x 20 x
    // 20 remains.
    s.send("dim", {num(0), num(0), num(0)});
    s.send("dim", {num(10)});
    long dim[3] = {};
    tzl_attr_getlong_array(s.x, S("dim"), 3, dim);
    EXPECT_EQ(std::vector<long>(dim, dim + 3), (std::vector<long>{10, 20, 20}));
    EXPECT_EQ(s.x->cell_fixed[0], 6553);
    EXPECT_EQ(info_of(s.x->chunk->vertex_matrix).dim[1], 10 * 20 * 20 * 15);
    tzl_attr_setlong(s.x, S("trianglecount"), 5);
    EXPECT_EQ(s.count(), 0) << "read-only";
    {
        Iso huge;
        ConsoleCapture console;
        huge.send("dim", {num(2000), num(2000), num(2000)});
        EXPECT_EQ(
            console.texts(),
            std::vector<std::string>{"tzl.gl.isosurf: no room for the surface of 2000 x 2000 x 2000 cubes"});
        EXPECT_EQ(huge.x->chunk, nullptr);
        // Drawing without a chunk has to return normally, since the object lives on after the
        // failed resize.
        EXPECT_EQ(tzl_gl_isosurf_draw(huge.x), 0);
    }

    Field f("iso_keep", {12, 12, 12}, [](long i, long j, long k) { return distance(i, j, k, 12); });
    tzl_attr_setfloat(s.x, S("isolevel"), 0.3f);
    s.field(f);
    const long at_03 = s.count();
    // A cached normal survives a new threshold: the lattice is marched again, not rebuilt.
    tzl_gl_isosurf_corner *corner = s.x->corners + 7;
    // A mark put into the cached lattice by hand: it lasts until the normals are computed again.
    corner->normal[0] = 9;
    tzl_attr_setfloat(s.x, S("isolevel"), 0.4f);
    EXPECT_NE(s.count(), at_03);
    EXPECT_EQ(corner->normal[0], 9);
    tzl_attr_setfloat(s.x, S("isolevel"), 0.3f);
    EXPECT_EQ(s.count(), at_03);
    tzl_attr_setfloat(s.x, S("epsilon"), 0.05f);
    // Read through the object again, not through the earlier pointer, which a rebuilt lattice need
    // not keep valid.
    EXPECT_EQ(s.x->corners[7].normal[0] == 9, false) << "a new step rebuilds the lattice";

    // A name of nothing is posted and the field stays.
    {
        ConsoleCapture console;
        s.send("tzl_matrix", {sym("iso_no_such_matrix")});
        EXPECT_EQ(console.texts(), std::vector<std::string>{"tzl.gl.isosurf: couldn't get matrix object!"});
    }
    EXPECT_GT(s.count(), 0);
}

TEST(Iso, FieldsOfFewerDimensionsAndWithoutNumbers)
{
    // A 2-D field is one layer repeated along z: the same surface as its 3-D stack.
    auto disc = [](long i, long j, long) { return std::hypot(i - 4.5f, j - 4.5f) / 9; };
    Field flat("iso_flat", {10, 10}, disc);
    Field stack("iso_stack", {10, 10, 4}, disc);
    Iso a, b;
    tzl_attr_setfloat(a.x, S("isolevel"), 0.3f);
    tzl_attr_setfloat(b.x, S("isolevel"), 0.3f);
    a.field(flat);
    b.field(stack);
    ASSERT_GT(a.count(), 0);
    EXPECT_EQ(a.count(), b.count());
    for (long i = 0; i < a.count(); i += 11)
        EXPECT_EQ(std::vector<float>(a.vertex(i), a.vertex(i) + 3),
                  std::vector<float>(b.vertex(i), b.vertex(i) + 3));
    // The level is still 0.3, which this ramp reaches at i = 4.5, between two cells.
    Field line("iso_line", {16}, [](long i, long, long) { return float(i) / 15; });
    a.field(line);
    EXPECT_GT(a.count(), 0) << "a plane across x";

    // Values that are no numbers count as below the level; no vertex is one either.
    Field holes("iso_nan", {6, 6, 6}, [](long i, long j, long k) { return (i + j + k) % 4 ? NAN : 2.f; });
    // Sampling copies field values into the colour planes, so a value that is no number would show
    // there as well as in the positions.
    tzl_attr_setsym(a.x, S("autocolor"), S("sample"));
    a.field(holes);
    ASSERT_GT(a.count(), 0);
    for (long i = 0; i < a.count(); ++i)
        for (int k = 0; k < 12; ++k) ASSERT_TRUE(std::isfinite(a.vertex(i)[k])) << i << " plane " << k;
}

TEST(Iso, MatrixOutputCarriesTheSurfaceAlone)
{
    Iso s;
    Listener listener(s.x);
    Field f("iso_output", {12, 12, 12}, [](long i, long j, long k) { return distance(i, j, k, 12); });
    tzl_attr_setfloat(s.x, S("isolevel"), 0.4f);
    s.field(f);
    tzl_attr_setlong(s.x, S("matrixoutput"), 1);
    EXPECT_EQ(tzl_gl_isosurf_draw(s.x), 0);
    tzl_attr_setfloat(s.x, S("isolevel"), 0.2f);  // fewer triangles than before
    EXPECT_EQ(tzl_gl_isosurf_draw(s.x), 0);
    ASSERT_EQ(listener.heard.size(), 2u);
    // The output is a chunk apart from the working one, whose matrix has room for every cube's
    // largest case.
    ASSERT_NE(s.x->output, nullptr);
    EXPECT_EQ(listener.heard[1], std::string("tzl_matrix ") + s.x->output->vertex_name->name + " triangles");
    const t_tzl_matrix_info info = info_of(s.x->output->vertex_matrix);
    // The level fell from 0.4 to 0.2 and the surface shrank, so the matrix has to shrink with it.
    EXPECT_EQ(info.dim[1], s.count()) << "no rows of the earlier surface";
    EXPECT_EQ(std::vector<float>(vertex_at(s.x->output, 0, 5), vertex_at(s.x->output, 0, 5) + 12),
              std::vector<float>(s.vertex(5), s.vertex(5) + 12));
}

struct GuiIso : RenderedFrames {};

TEST_F(GuiIso, TheSphereDrawsAroundTheOriginAndTheListFollows)
{
    destination("iso_view", 48, 48);
    Iso s("iso_view");
    Field f("iso_drawn", {16, 16, 16}, [](long i, long j, long k) { return distance(i, j, k, 16); });
    tzl_attr_setlong(s.x, S("transform_reset"), 2);  // -1 to 1 across the view
    tzl_attr_setfloat(s.x, S("isolevel"), 0.25f);
    tzl_attr_setlong(s.x, S("displaylist"), 1);
    s.field(f);
    frame();
    picture("isosurf_sphere.png");
    EXPECT_NE(s.x->list, 0u);
    // Radius 0.25 about the origin: 6 pixels about the middle.
    EXPECT_NE(rgb(24, 24), kBlack);
    // 48 pixels span 2 units, 24 to the unit. This point is 4 pixels from the middle, inside the
    // radius of 6; the next, 10 pixels away, is outside.
    EXPECT_NE(rgb(24, 20), kBlack);
    EXPECT_EQ(rgb(24, 14), kBlack);
    EXPECT_EQ(rgb(2, 2), kBlack);
    // A larger threshold is seen in the next frame.
    tzl_attr_setfloat(s.x, S("isolevel"), 0.48f);
    frame();
    picture("isosurf_sphere_larger.png");
    // The radius is now 0.48 x 24, about 11.5 pixels, so the point 10 pixels out is covered while
    // the one 22 pixels out stays black.
    EXPECT_NE(rgb(24, 14), kBlack);
    EXPECT_EQ(rgb(24, 2), kBlack);
    // A new colour is seen in the next frame as well.
    const float red[4] = {1, 0, 0, 1};
    tzl_attr_setfloat_array(s.x, S("color"), 4, red);
    frame();
    // The list was compiled with the former colour, so exact red shows that it was compiled again.
    EXPECT_EQ(rgb(24, 24), kRed);
    tzl_object_method(s.x, S("dest_closing"));
    EXPECT_EQ(s.x->list, 0u);
    // Closing deletes the list and marks it, so the next frame compiles a new one; the surface
    // itself is kept and needs no new field.
    EXPECT_EQ(s.x->list_mark, 1);
    frame();
    EXPECT_NE(s.x->list, 0u);
    EXPECT_NE(rgb(24, 14), kBlack);
}

}  // namespace
