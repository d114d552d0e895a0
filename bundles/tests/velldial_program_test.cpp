// The program finds the dial by its class name: the "init" file names the bundle that
// holds it and the application's bundles folder is on the search path. A document
// with a dial loads and runs without a display.
#include <gtest/gtest.h>

#include <csignal>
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
    const pid_t pid = ruvtest::start_program({RUV_PROGRAM, document}, out);
    ASSERT_GT(pid, 0);
    const bool ran =
        ruvtest::wait_for([&] { return ruvtest::read_text_file(out).find("dial: ") != std::string::npos; });
    kill(pid, SIGTERM);
    EXPECT_EQ(ruvtest::finish_program(pid), 0);
    const std::string text = ruvtest::read_text_file(out);
    EXPECT_TRUE(ran) << text;
    EXPECT_EQ(ruvtest::count_of(text, "dialn: 0.503937"), 1u) << text;
    EXPECT_EQ(ruvtest::count_of(text, "dial: 64"), 1u) << text;
    EXPECT_EQ(ruvtest::count_of(text, "no such object"), 0u) << text;
}

}  // namespace
