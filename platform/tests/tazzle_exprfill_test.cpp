// The matrix's expression fill: values of C-like expressions of the cell coordinates and
// sizes over every cell, in one plane or all, for each cell type; expressions it cannot
// read change nothing and say where reading stopped. And the engine's attribute
// properties and user touch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console_capture.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "tazzle_test_matrix.h"

namespace {

using tazzletest::Matrix;
using tazzletest::S;

TEST(TazzleExprfill, ExpressionsOfCellAndDimFillEveryCell)
{
    // A 6 x 4 float matrix; the value at cells (0,0), (5,0), (2,3) and (3,1).
    struct Case {
        const char *expression;
        std::vector<float> expected;
    } cases[] = {
        {"1.", {1, 1, 1, 1}},
        {"cell[0] + 10 * cell[1]", {0, 5, 32, 13}},
        {"dim[0] * dim[1] - 1", {23, 23, 23, 23}},
        {"cell[0] / 2", {0, 2, 1, 1}},  // whole numbers divide whole
        {"cell[0] / 2.", {0, 2.5f, 1, 1.5f}},
        {"cell[0] % 4 + 0.25", {0.25f, 1.25f, 2.25f, 3.25f}},
        {"(cell[0] >= 3) || !(cell[1] < 3)", {0, 1, 1, 1}},
        {"cell[0] >= 3 && cell[1] != 0", {0, 0, 0, 1}},
        {"-cell[1] * -2", {0, 0, 6, 2}},
        {"cell[0] / 0 + cell[1] % 0", {0, 0, 0, 0}},  // whole division by 0 gives 0
        {"cell[7] + dim[-1]", {0, 0, 0, 0}},          // no such dimension: 0
    };
    for (const Case &c : cases) {
        Matrix m("float32", 2, {6, 4});
        EXPECT_EQ(tzl_matrix_exprfill(m.m, -1, c.expression), 0) << c.expression;
        const std::vector<std::vector<long>> at = {{0, 0}, {5, 0}, {2, 3}, {3, 1}};
        for (size_t i = 0; i < at.size(); ++i)
            for (int p = 0; p < 2; ++p)
                EXPECT_FLOAT_EQ(m.cell<float>(at[i])[p], c.expected[i]) << c.expression << " at " << i;
    }
}

TEST(TazzleExprfill, OnePlaneByMessageAndEachCellTypeStoresItsWay)
{
    struct Case {
        const char *type;
        double expected;  // of "0.5" in plane 1
    } cases[] = {{"char", 128}, {"long", 0}, {"float32", 0.5}, {"float64", 0.5}};
    for (const Case &c : cases) {
        Matrix m(c.type, 3, {2, 2});
        atom a[2];
        atom_setlong(&a[0], 1);
        atom_setsym(&a[1], S("0.5"));
        EXPECT_EQ(tzl_object_method_typed(m.m, S("exprfill"), 2, a, nullptr), 0);
        const std::string type = c.type;
        auto value = [&](long plane) -> double {
            if (type == "char") return m.cell<unsigned char>({1, 1})[plane];
            if (type == "long") return m.cell<int32_t>({1, 1})[plane];
            if (type == "float32") return m.cell<float>({1, 1})[plane];
            return m.cell<double>({1, 1})[plane];
        };
        EXPECT_DOUBLE_EQ(value(1), c.expected) << c.type;
        EXPECT_EQ(value(0), 0) << c.type;  // the other planes stay
        EXPECT_EQ(value(2), 0) << c.type;
    }
}

TEST(TazzleExprfill, WhatCannotBeReadChangesNothingAndSaysWhere)
{
    struct Case {
        const char *expression;
        const char *message;
    } cases[] = {
        {"cell[0] +", "tzl.matrix: exprfill: can't read the expression at character 10: cell[0] +"},
        {"(1", "tzl.matrix: exprfill: can't read the expression at character 3: (1"},
        {"cel[0]", "tzl.matrix: exprfill: can't read the expression at character 1: cel[0]"},
        {"1 2", "tzl.matrix: exprfill: can't read the expression at character 3: 1 2"},
    };
    for (const Case &c : cases) {
        Matrix m("float32", 1, {2, 2});
        *m.cell<float>({1, 1}) = 7;
        ConsoleCapture console;
        EXPECT_NE(tzl_matrix_exprfill(m.m, -1, c.expression), 0) << c.expression;
        EXPECT_EQ(console.texts(1), std::vector<std::string>{c.message});
        EXPECT_EQ(*m.cell<float>({1, 1}), 7) << c.expression;
    }
    Matrix m("float32", 2, {2, 2});
    ConsoleCapture console;
    EXPECT_NE(tzl_matrix_exprfill(m.m, 2, "1"), 0);
    EXPECT_EQ(console.texts(1),
              std::vector<std::string>{"tzl.matrix: exprfill: no plane 2 in a matrix of 2"});
    // Nesting deeper than the reader takes is refused, not followed down the stack.
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_NE(tzl_matrix_exprfill(m.m, -1, deep.c_str()), 0);
}

}  // namespace
