// The program finds the matrix box by its class name: the "init" file names the
// bundle tazzle.rvq that holds it. A document with matrix boxes loads and runs without
// a display; a box with bad arguments says why in the console.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "program_run.h"

namespace {

TEST(TazzleProgram, ADocumentWithAMatrixBoxLoadsTheBundleAndRuns)
{
    const char *home = std::getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const std::filesystem::path out = std::filesystem::path(home) / "out.txt";
    const std::string document = std::string(RUV_FIXTURES_DIR) + "/tzl_matrix_program.ruvpat";
    const ruvtest::DocumentRun run = ruvtest::run_document_until(RUV_PROGRAM, document, "matrix: ", out);
    const std::string &text = run.text;
    EXPECT_TRUE(run.reached) << text;
    EXPECT_EQ(run.status, 0) << text;
    EXPECT_EQ(ruvtest::count_of(text, "matrix: tzl_matrix tazzle_program"), 1u) << text;
    EXPECT_EQ(ruvtest::count_of(text, "tzl.matrix: the cell type must be char, long, float32 or float64, not half"),
              1u)
        << text;
    EXPECT_EQ(ruvtest::count_of(text, "no such object"), 0u) << text;
}

}  // namespace
