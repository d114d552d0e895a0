// The Ruv program with the console flag of the last quit set: with a display the
// standalone console opens at the end of start-up and the flag survives the quit;
// without one nothing opens and the console's rows still go to standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui_display.h"
#include "pictures.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

using ruvtest::finish_program;
using ruvtest::read_text_file;
using ruvtest::start_program;
using ruvtest::wait_for;

// The private root with the flag set in its preference file.
fs::path root_with_console_flag()
{
    const fs::path root(std::getenv("RUV_TEST_HOME"));
    const fs::path settings = root / "home" / ".config" / "Ruv";
    fs::create_directories(settings);
    std::ofstream(settings / "ruvpreferences.ruvpref") << "{\n\t\"ruvatstartup\" : 1\n}\n";
    return root;
}

const fs::path kDocument = fs::path(RUV_SOURCE_DIR) / "examples" / "hello.ruvpat";

}  // namespace

TEST(GuiConsoleProgram, TheConsoleOpensAtStartUpAndItsFlagOutlivesTheQuit)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    const fs::path root = root_with_console_flag();
    const pid_t ruv =
        start_program({RUV_PROGRAM, "-ruvroot=" + root.string(), kDocument.string()}, root / "ruv.out");
    ASSERT_GT(ruv, 0);
    const std::regex line(R"((0x[0-9a-f]+) "Ruv Console": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    std::smatch found;
    std::string tree;
    const bool seen = wait_for([&] {
        const pid_t x = start_program({"/usr/bin/xwininfo", "-root", "-tree"}, root / "tree.txt");
        if (x < 0 || finish_program(x) != 0) return false;
        tree = read_text_file(root / "tree.txt");
        return std::regex_search(tree, found, line);
    });
    ASSERT_TRUE(seen) << "no console window:\n" << tree << read_text_file(root / "ruv.out");
    EXPECT_EQ(found[2].str() + "x" + found[3].str(), "575x480");

    // A picture of the console with the document's output, once it has painted.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const fs::path pictures = ruvtest::pictures_folder();
    const pid_t grab = start_program(
        {"/usr/bin/import", "-window", found[1].str(), (pictures / "console_window.png").string()},
        root / "import.out");
    ASSERT_GT(grab, 0);
    EXPECT_EQ(finish_program(grab), 0) << read_text_file(root / "import.out");

    kill(ruv, SIGTERM);
    EXPECT_EQ(finish_program(ruv), 0) << read_text_file(root / "ruv.out");
    const std::string prefs = read_text_file(root / "home" / ".config" / "Ruv" / "ruvpreferences.ruvpref");
    EXPECT_TRUE(std::regex_search(prefs, std::regex(R"("ruvatstartup"\s*:\s*1)"))) << prefs;
}

TEST(ConsoleProgram, WithoutADisplayNothingOpensAndRowsGoToStandardOutput)
{
    const fs::path root = root_with_console_flag();
    const pid_t ruv =
        start_program({RUV_PROGRAM, "-ruvroot=" + root.string(), kDocument.string()}, root / "ruv.out");
    ASSERT_GT(ruv, 0);
    const bool printed = wait_for(
        [&] { return read_text_file(root / "ruv.out").find("hello: Hello from Ruv") != std::string::npos; });
    kill(ruv, SIGTERM);
    EXPECT_EQ(finish_program(ruv), 0);
    EXPECT_TRUE(printed) << read_text_file(root / "ruv.out");
}

// Menus live in the windows here, so a start-up that shows no window opens the console;
// one that shows a document leaves it closed.
TEST(GuiConsoleProgram, TheConsoleOpensOnlyWhenTheStartUpShowsNoWindow)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    struct Case {
        const char *name;
        bool withDocument;
    };
    for (const Case &c : {Case{"nothing", false}, Case{"document", true}}) {
        SCOPED_TRACE(c.name);
        const fs::path root = fs::path(std::getenv("RUV_TEST_HOME")) / c.name;
        fs::create_directories(root / "home" / ".config" / "Ruv");
        std::vector<std::string> args{RUV_PROGRAM, "-ruvroot=" + root.string()};
        if (c.withDocument) args.push_back(kDocument.string());
        const pid_t ruv = start_program(args, root / "ruv.out");
        ASSERT_GT(ruv, 0);
        const auto tree = [&] {
            const pid_t x = start_program({"/usr/bin/xwininfo", "-root", "-tree"}, root / "tree.txt");
            if (x < 0 || finish_program(x) != 0) return std::string();
            return read_text_file(root / "tree.txt");
        };
        // The first window the start-up shows: the document's, or the console.
        const char *first = c.withDocument ? "\"hello\"" : "\"Ruv Console\"";
        std::string seen;
        ASSERT_TRUE(wait_for([&] { return (seen = tree()).find(first) != std::string::npos; }))
            << seen << read_text_file(root / "ruv.out");
        if (c.withDocument) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            EXPECT_EQ(tree().find("\"Ruv Console\""), std::string::npos);
        }
        kill(ruv, SIGTERM);
        EXPECT_EQ(finish_program(ruv), 0) << read_text_file(root / "ruv.out");
    }
}
