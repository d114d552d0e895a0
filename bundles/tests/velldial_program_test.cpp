// The program finds the dial by its class name: the "init" file names the bundle that
// holds it and the application's bundles folder is on the search path. A document
// with a dial loads and runs without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "program_run.h"

#ifndef RUV_PROGRAM
#error "RUV_PROGRAM must name the built program"
#endif
#ifndef RUV_FIXTURES_DIR
#error "RUV_FIXTURES_DIR must name bundles/tests/fixtures"
#endif

namespace {

TEST(VellDialProgram, ADocumentWithADialLoadsTheBundleAndRuns)
{
    const char *home = std::getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const std::filesystem::path out = std::filesystem::path(home) / "out.txt";
    const std::string document = std::string(RUV_FIXTURES_DIR) + "/velldial_program.ruvpat";
    const ruvtest::DocumentRun run = ruvtest::run_document_until(RUV_PROGRAM, document, "dial: ", out);
    const std::string &text = run.text;
    EXPECT_TRUE(run.reached) << text;
    EXPECT_EQ(run.status, 0) << text;
    EXPECT_EQ(ruvtest::count_of(text, "dialn: 0.503937"), 1u) << text;
    EXPECT_EQ(ruvtest::count_of(text, "dial: 64"), 1u) << text;
    EXPECT_EQ(ruvtest::count_of(text, "no such object"), 0u) << text;
}

}  // namespace
