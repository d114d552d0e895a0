// The grid shapes' generators compared at listed cells: positions, texture coordinates,
// normals and tangents of each shape, the grids too short to divide along (no NaN
// anywhere), and the shapes that write nothing with two rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "orvane_gridshape_internal.h"
#include "ruv/symbol.h"

namespace {

using gridshape::Shape;

// Holds one grid's storage: 12 floats per vertex and 3 per tangent, row after row with no padding.
// The grid it hands out points into these vectors, so the Buffers must outlive any use of it.
struct Buffers {
    long w, h;
    std::vector<float> vertices, tangents;
    Buffers(long width, long height, float fill = 0)
        : w(width),
          h(height),
          vertices(size_t(width * height * 12), fill),
          tangents(size_t(width * height * 3), fill)
    {
    }
    gridshape::Grid grid()
    {
        // Strides are in bytes, hence the factor 4 for a float: a grid 5 wide has vertex rows of
        // 240 bytes and tangent rows of 60.
        return {reinterpret_cast<char *>(vertices.data()),
                w * 12 * 4,
                reinterpret_cast<char *>(tangents.data()),
                w * 3 * 4,
                w,
                h};
    }
    // Row comes first, then column, as in the cell lists. With w = 5, cell (2, 1) is vertex 11 and
    // starts at float 132.
    const float *at(long i, long j) const { return &vertices[size_t((i * w + j) * 12)]; }
    const float *tangent(long i, long j) const { return &tangents[size_t((i * w + j) * 3)]; }
};

Buffers make(Shape shape, long w, long h, double rad_minor = 0.5)
{
    // The zero fill means that a cell the generator leaves alone reads as zeros and not as
    // garbage.
    Buffers b(w, h);
    // Four different values, so that a swapped channel shows up in the sphere's cell that compares
    // from plane 8.
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1};
    gridshape::generate(shape, b.grid(), rad_minor, colour);
    return b;
}

// One listed cell: row, column, then the expected values of a plane range.
struct Cell {
    long i, j;
    // The compared range runs on from here across plane groups, so this plus the number of wanted
    // values must stay within 12. A start of 8 compares the colour.
    int first;                // first plane compared (0 position, 3 st, 5 normal)
    std::vector<float> want;  // that plane onward
};

// Uses EXPECT, so one run reports every plane that differs, each with its shape, row, column and
// plane.
void expect_cells(const Buffers &b, const std::vector<Cell> &cells, const char *what)
{
    for (const Cell &c : cells)
        for (size_t k = 0; k < c.want.size(); ++k)
            EXPECT_NEAR(b.at(c.i, c.j)[c.first + k], c.want[k], 1e-5)
                << what << " row " << c.i << " column " << c.j << " plane " << c.first + k;
}

// A shape on a grid of the given size with its listed cells.
struct Case {
    const char *what;
    Shape shape;
    long w, h;
    std::vector<Cell> cells;
};

// A failing ASSERT leaves only this helper: the tangents are then not scanned, but the calling
// test goes on to its next grid.
void expect_no_nan(const Buffers &b, const std::string &what)
{
    for (float v : b.vertices) ASSERT_FALSE(std::isnan(v) || std::isinf(v)) << what;
    for (float v : b.tangents) ASSERT_FALSE(std::isnan(v) || std::isinf(v)) << what;
}

TEST(GridShapes, NamesPickShapesAndOthersAreSpheres)
{
    const std::pair<const char *, Shape> names[] = {
        {"torus", Shape::torus},   {"opencube", Shape::opencube}, {"capsule", Shape::capsule},
        {"circle", Shape::circle}, {"blob", Shape::sphere},       {"", Shape::sphere}};
    for (auto [name, shape] : names) EXPECT_EQ(gridshape::shape_of(gensym(name)), shape) << name;
}

TEST(GridShapes, ShapesAtListedCells)
{
    // The sine and cosine of pi/4, which the capsule reaches at row 1 of 5 (angle pi * 1/4). Its z
    // then moves half a unit further out, to h + 0.5.
    const float h = 0.70710678f;
    // The cells sit at poles, seams and edges. Column 19 of the 20-wide sphere repeats column 0
    // with s = 1. With minor radius 0.5 the torus spans 1.5 at column 0 to 0.5 at column 2, half a
    // turn on. The cube uses rows 0-1 and 18-19 for its caps and 2-17 for its sides, so row 10 has
    // t = (10 - 2) / 15 = 8/15 and z = 1 - 2 * 8/15. Columns 4 and 5 share a corner, but each has
    // its own side's texture coordinate.
    const Case cases[] = {
        {"sphere",
         Shape::sphere,
         20,
         20,
         {{0, 0, 0, {0, 0, 1, 0, 0, 0, 0, 1}},
          {19, 7, 0, {0, 0, -1}},
          {19, 7, 3, {7.0f / 19, 1}},
          {0, 19, 3, {1, 0}},
          {10, 0, 0, {std::sin(3.14159265f * 10 / 19), 0, std::cos(3.14159265f * 10 / 19)}},
          {10, 19, 0, {std::sin(3.14159265f * 10 / 19), 0, std::cos(3.14159265f * 10 / 19)}},
          {10, 0, 8, {0.25f, 0.5f, 0.75f, 1}}}},
        {"plane",
         Shape::plane,
         2,
         2,
         {{0, 0, 0, {1, -1, 0, 1, 0, 0, 0, 1}},
          {0, 1, 0, {-1, -1, 0, 0, 0}},
          {1, 0, 0, {1, 1, 0, 1, 1}},
          {1, 1, 0, {-1, 1, 0}}}},
        {"torus",
         Shape::torus,
         5,
         5,
         {{0, 0, 0, {1.5f, 0, 0, 0, 0, 1, 0, 0}},
          {0, 2, 0, {0.5f, 0, 0, 0.5f, 0, -1, 0, 0}},
          {0, 1, 0, {1, 0, 0.5f, 0.25f, 0, 0, 0, 1}},
          {1, 0, 0, {0, 1.5f, 0}}}},
        {"capsule",
         Shape::capsule,
         3,
         5,
         {{0, 0, 0, {0, 0, 1.5f}}, {1, 0, 0, {h, 0, h + 0.5f}}, {3, 0, 0, {h, 0, -h - 0.5f}}}},
        {"opencylinder",
         Shape::opencylinder,
         5,
         3,
         {{0, 0, 0, {1, 0, 1, 0, 0, 1, 0, 0}}, {2, 1, 0, {0, 1, -1, 0.25f, 1, 0, 1, 0}}}},
        {"circle",
         Shape::circle,
         5,
         3,
         {{0, 0, 0, {1, 0, 0, 0, 0, 0, 0, 1}}, {0, 1, 0, {0, -1, 0}}, {2, 3, 0, {0, 0, 0, 0.75f, 1}}}},
        {"cylinder",
         Shape::cylinder,
         5,
         5,
         {{0, 2, 0, {0, 0, 1, 0.5f, 0, 0, 0, 1}},
          {1, 0, 0, {1, 0, 1, 0, 0, 1, 0, 0}},
          {3, 1, 0, {0, 1, -1, 0.25f, 1, 0, 1, 0}},
          {4, 0, 0, {0, 0, -1, 0, 1, 0, 0, -1}}}},
        {"cone",
         Shape::cone,
         5,
         4,
         {{0, 0, 0, {0, 0, 0.5f, 0, 0, 0, 0, 0}},
          {0, 3, 0, {0, 0, 0.5f}},
          {2, 0, 0, {1, 0, -0.5f, 0, 1, 1, 0, 0}},
          {3, 1, 0, {0, 0, -0.5f, 0.25f, 0, 0, 0, 1}}}},
        // Sides of five columns: 0-4, 5-9, 10-14, 15-19.
        {"cube",
         Shape::cube,
         20,
         20,
         {{0, 0, 0, {0, 0, 1, 0.5f, 0.5f, 0, 0, 1}},
          {1, 0, 0, {1, -1, 1, 1, 1, 0, 0, 1}},
          {1, 4, 0, {1, 1, 1, 1, 0}},
          {1, 5, 0, {1, 1, 1, 1, 0, 0, 0, 1}},
          {1, 12, 0, {-1, 0, 1, 0, 0.5f}},
          {1, 19, 0, {1, -1, 1, 1, 1}},
          {2, 0, 0, {1, -1, 1, 0, 0, 1, 0, 0}},
          {17, 7, 0, {0, 1, -1, 0.5f, 1, 0, 1, 0}},
          {10, 17, 0, {0, -1, 1 - 16.0f / 15, 0.5f, 8.0f / 15, 0, -1, 0}},
          {18, 10, 0, {-1, 1, -1, 0, 0, 0, 0, -1}},
          {19, 3, 0, {0, 0, -1, 0.5f, 0.5f, 0, 0, -1}}}},
        {"opencube",
         Shape::opencube,
         8,
         3,
         {{0, 0, 0, {1, -1, 1, 0, 0, 1, 0, 0}},
          {2, 1, 0, {1, 1, -1, 1, 1}},
          {1, 6, 0, {-1, -1, 0, 0, 0.5f, 0, -1, 0}}}},
    };
    for (const Case &c : cases) {
        const Buffers b = make(c.shape, c.w, c.h);
        expect_cells(b, c.cells, c.what);
        // The list covers a few cells; this scans every float of both buffers.
        expect_no_nan(b, c.what);
    }
}

TEST(GridShapes, TangentsAtListedCells)
{
    const float h = 0.70710678f;
    // The expected tangent of row 1, column 0 points along pi/4, although the vertex itself lies
    // at angle 0.
    const Buffers sphere = make(Shape::sphere, 5, 3);
    EXPECT_NEAR(sphere.tangent(1, 0)[0], h, 1e-5);  // sin(pi/2) cos(pi/4)
    EXPECT_NEAR(sphere.tangent(1, 0)[1], h, 1e-5);
    EXPECT_NEAR(sphere.tangent(0, 0)[2], 1, 1e-5);
    // The vertex here is (1.5, 0, 0), so (-y, x, 0) gives (0, 1.5, 0), with the length of the
    // outer radius.
    const Buffers torus = make(Shape::torus, 5, 5);
    EXPECT_NEAR(torus.tangent(0, 0)[0], 0, 1e-5);  // (-y, x, 0), not normalised
    EXPECT_NEAR(torus.tangent(0, 0)[1], 1.5f, 1e-5);
    const Buffers cone = make(Shape::cone, 5, 4);
    EXPECT_NEAR(cone.tangent(0, 0)[0], 0.5f, 1e-5);
    EXPECT_NEAR(cone.tangent(0, 0)[2], 0.70710677f, 1e-6);
    // From (1, 0) at column 0 to (0, -1) at column 1 the step is (-1, -1); divided by its length
    // it is (-h, -h).
    const Buffers circle = make(Shape::circle, 5, 3);
    EXPECT_NEAR(circle.tangent(0, 0)[0], -h, 1e-5);  // towards (0, -1)
    EXPECT_NEAR(circle.tangent(0, 0)[1], -h, 1e-5);
    // The tolerance is tightened to 1e-9 because the usual 1e-5 would also accept a plain 0.
    EXPECT_NEAR(circle.tangent(2, 1)[0], 1e-5f, 1e-9) << "the centre row has no direction";
}

TEST(GridShapes, GridsTooShortToDivideTakeFractionZero)
{
    // A fraction is index / (count - 1), which is 0 / 0 for a side of one row or column; these
    // cells pin the result to the start of the side. In the 5-wide open cube the last side takes
    // the spare column, so column 4 has fraction 1 and closes the loop at (1, -1).
    const Case cases[] = {
        // The single side row of a five-row cube lies at the top.
        {"cube 20 x 5",
         Shape::cube,
         20,
         5,
         {{2, 0, 0, {1, -1, 1, 0, 0, 1, 0, 0}}, {2, 7, 0, {0, 1, 1, 0.5f, 0}}}},
        {"cylinder 5 x 3", Shape::cylinder, 5, 3, {{1, 0, 0, {1, 0, 1, 0, 0}}}},
        // Sides of one column (W = 5: 0, 1, 2, then 3-4) sit at their start.
        {"opencube 5 x 3",
         Shape::opencube,
         5,
         3,
         {{0, 0, 0, {1, -1, 1, 0}},
          {0, 1, 0, {1, 1, 1, 0}},
          {0, 2, 0, {-1, 1, 1, 0}},
          {0, 4, 0, {1, -1, 1, 1}}}},
        {"cube 4 x 6", Shape::cube, 4, 6, {{3, 0, 0, {1, -1}}, {1, 1, 0, {1, 1, 1, 1, 0}}}},
        {"cube 2 x 3", Shape::cube, 2, 3, {{1, 0, 0, {1, 1, -1}}}},
    };
    for (const Case &c : cases) {
        const Buffers b = make(c.shape, c.w, c.h);
        expect_no_nan(b, c.what);
        expect_cells(b, c.cells, c.what);
    }
    // Sweeps 7 widths, 5 heights and 10 shapes, 350 grids, including widths below 4 where a cube
    // cannot give each side a column.
    for (long w : {2L, 3L, 4L, 5L, 6L, 7L, 8L})
        for (long h : {2L, 3L, 4L, 5L, 6L})
            for (Shape s : {Shape::cube, Shape::opencube, Shape::cylinder, Shape::cone, Shape::circle,
                            Shape::sphere, Shape::torus, Shape::plane, Shape::capsule, Shape::opencylinder}) {
                const Buffers b = make(s, w, h);
                expect_no_nan(
                    b, std::to_string(w) + " x " + std::to_string(h) + " shape " + std::to_string(int(s)));
            }
}

// These four shapes need more than two rows, and with fewer they must leave the caller's vertices
// as they were.
TEST(GridShapes, TwoRowsLeaveTheRowShapesAlone)
{
    for (Shape s : {Shape::cube, Shape::opencube, Shape::cylinder, Shape::cone}) {
        // The fill of 7 is a marker: a written vertex would carry the colour 1, so any write
        // shows. Exact comparison is fine because nothing is computed from the marker.
        Buffers b(6, 2, 7.0f);
        const float colour[4] = {1, 1, 1, 1};
        gridshape::generate(s, b.grid(), 0.5, colour);
        for (float v : b.vertices) ASSERT_EQ(v, 7.0f) << int(s);
    }
}

}  // namespace
