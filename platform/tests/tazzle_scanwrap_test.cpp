// The engine's matrix resampler: wrapping the input's cells nearest-neighbour over the
// output's dimensions, for several plane counts and cell types, and what it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "tazzle_test_matrix.h"

namespace {

using tazzletest::Matrix;
using tazzletest::S;

// Owns a tzl_scanwrap object set up for one output format. The dimensions go in through the typed
// "dim" method, the plane count and cell type as attributes. The matrix later given as output
// takes on this format, so the tests can start from an output of any shape.
struct Wrapper {
    void *w = tzl_object_new(S("tzl_scanwrap"));
    Wrapper(std::vector<long> dims, long planes, const char *type)
    {
        EXPECT_NE(w, nullptr);
        std::vector<atom> a(dims.size());
        for (size_t i = 0; i < dims.size(); ++i) atom_setlong(&a[i], dims[i]);
        tzl_object_method_typed(w, S("dim"), (long)a.size(), a.data(), nullptr);
        tzl_attr_setlong(w, S("planecount"), planes);
        tzl_attr_setsym(w, S("type"), S(type));
    }
    ~Wrapper() { tzl_object_free(w); }
    // The method hands its error code back as a pointer-sized value, so it goes through intptr_t
    // before becoming a long; 0 means the output was written.
    long calc(const Matrix &in, const Matrix &out) const
    {
        return (long)(intptr_t)tzl_object_method(w, S("matrix_calc"), in.m, out.m);
    }
};

TEST(TazzleScanwrap, CellsWrapAroundTheInputsDimensions)
{
    Matrix in("float32", 3, {2, 3});
    // Each value spells its own position: plane 2 of cell (1, 2) holds 221. A wrong result
    // therefore shows which input cell was read.
    for (long y = 0; y < 3; ++y)
        for (long x = 0; x < 2; ++x)
            for (long p = 0; p < 3; ++p) in.cell<float>({x, y})[p] = (float)(100 * p + 10 * y + x);
    // One char cell, unlike the wanted output in type, planes and size, so the calculation has to
    // reshape it.
    Matrix out("char", 1, {1, 1});
    Wrapper w({5, 4}, 3, "float32");
    EXPECT_EQ(tzl_attr_getlong(w.w, S("mode")), 3);
    ASSERT_EQ(w.calc(in, out), 0);
    const t_tzl_matrix_info got = out.info();
    EXPECT_EQ(got.type, S("float32"));
    EXPECT_EQ(got.planecount, 3);
    ASSERT_EQ(got.dimcount, 2);
    EXPECT_EQ(got.dim[0], 5);
    EXPECT_EQ(got.dim[1], 4);
    // The input has 2 columns and 3 rows, so output cell (4, 3) wraps to input cell (0, 0), and
    // its plane 2 must be 200.
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 5; ++x)
            for (long p = 0; p < 3; ++p)
                EXPECT_EQ(out.cell<float>({x, y})[p], (float)(100 * p + 10 * (y % 3) + x % 2))
                    << x << "," << y;
}

TEST(TazzleScanwrap, OneCellFillsEveryCellOfAnyTypeAndPlaneCount)
{
    struct Case {
        const char *type;
        long planes;
    } cases[] = {{"char", 1}, {"char", 4}, {"long", 2}, {"float64", 5}};
    for (const Case &c : cases) {
        Matrix in(c.type, c.planes, {1, 1});
        unsigned char *first = in.cell<unsigned char>({0, 0});
        const long bytes = in.info().dimstride[0];
        // The bytes differ from one another (1, 2, 3, 4 for four char planes), so a copy that is
        // shifted or cut short fails the comparison.
        for (long b = 0; b < bytes; ++b) first[b] = (unsigned char)(b + 1);
        Matrix out(c.type, c.planes, {1});
        Wrapper w({3, 2, 2}, c.planes, c.type);
        ASSERT_EQ(w.calc(in, out), 0) << c.type;
        EXPECT_EQ(out.info().dimcount, 3);
        for (long z = 0; z < 2; ++z)
            for (long y = 0; y < 2; ++y)
                for (long x = 0; x < 3; ++x)
                    EXPECT_EQ(memcmp(out.cell<unsigned char>({x, y, z}), first, (size_t)bytes), 0)
                        << c.type << " " << x << y << z;
    }
}

TEST(TazzleScanwrap, MorePlanesThanTheInputHasStayZeroAndMismatchesAreRefused)
{
    Matrix in("float32", 1, {2});
    in.cell<float>({0})[0] = 7;
    in.cell<float>({1})[0] = 8;
    Matrix out("float32", 1, {1});
    Wrapper w({4}, 3, "float32");
    ASSERT_EQ(w.calc(in, out), 0);
    // Cell 3 wraps to input cell 1 and reads 8 in plane 0; planes 1 and 2 have no input plane
    // behind them and must be zero.
    for (long x = 0; x < 4; ++x) {
        const float *c = out.cell<float>({x});
        EXPECT_EQ(c[0], x % 2 ? 8 : 7);
        EXPECT_EQ(c[1], 0);
        EXPECT_EQ(c[2], 0);
    }
    Wrapper other({4}, 1, "char");
    EXPECT_EQ(other.calc(in, out), TZL_ERR_GENERIC);  // cells of another type
    // Mode 0 is refused, and going back to mode 3 with the same matrices works again, so a refusal
    // does not spoil the wrapper.
    tzl_attr_setlong(w.w, S("mode"), 0);
    EXPECT_EQ(w.calc(in, out), TZL_ERR_GENERIC);
    tzl_attr_setlong(w.w, S("mode"), 3);
    EXPECT_EQ(w.calc(in, out), 0);
    // The wrapper itself stands in for the output: an object, but not a matrix.
    EXPECT_EQ((long)(intptr_t)tzl_object_method(w.w, S("matrix_calc"), in.m, w.w), TZL_ERR_INVALID_PTR);
}

}  // namespace
