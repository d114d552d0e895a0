// The Ruv program with the menu bar under the launcher's private X server: the
// document's window carries the bar above its canvas, and Ctrl key presses typed
// through the X server run the menus' commands: new (an untitled window appears),
// close (closing the last window opens the console in its place) and quit (the
// program ends by itself).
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
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

using ruvtest::finish_program;
using ruvtest::read_text_file;
using ruvtest::run_program;
using ruvtest::start_program;
using ruvtest::wait_for;

TEST(GuiProgramMenuBar, CtrlKeysOpenANewWindowAndQuit)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    const char *home = std::getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const fs::path root(home);
    // The program's resources under its root: the interface definitions.
    const fs::path interfaces = root / "share" / "ruv" / "interfaces";
    fs::create_directories(interfaces / "themes");
    fs::copy_file(fs::path(RUV_SOURCE_DIR) / "interfaces/ruvinterface.json", interfaces / "ruvinterface.json",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(RUV_SOURCE_DIR) / "interfaces/themes/default.ruvtheme",
                  interfaces / "themes/default.ruvtheme", fs::copy_options::overwrite_existing);
    const fs::path document = root / "menus_boxes.ruvpat";
    fs::copy_file(fs::path(RUV_FIXTURES_DIR) / "menus_boxes.ruvpat", document,
                  fs::copy_options::overwrite_existing);
    const fs::path out = root / "ruv.out";
    const pid_t ruv = start_program({RUV_PROGRAM, "-ruvroot=" + root.string(), document.string()}, out);
    ASSERT_GT(ruv, 0);

    // The window: the document's 300 x 200 at 100, 100 between the editor's toolbars,
    // 34 high above and below, under a bar 24 high.
    const std::regex line(R"((0x[0-9a-f]+) "menus_boxes[^"]*": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    std::smatch found;
    std::string tree;
    const bool seen = wait_for([&] {
        if (run_program({"/usr/bin/xwininfo", "-root", "-tree"}, root / "tree.txt", 20000) != 0) return false;
        tree = read_text_file(root / "tree.txt");
        return std::regex_search(tree, found, line);
    });
    if (!seen) kill(ruv, SIGTERM);
    ASSERT_TRUE(seen) << tree << read_text_file(out);
    EXPECT_EQ(found[2].str() + "x" + found[3].str(), "300x292");
    EXPECT_EQ(found[4].str() + "," + found[5].str(), "100,42");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    auto keys = [&](const char *combination) {
        EXPECT_EQ(run_program({"/usr/bin/xdotool", "key", "--delay", "100", combination},
                              root / "xdotool.out", 20000),
                  0)
            << read_text_file(root / "xdotool.out");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    // A new untitled patcher opens in a window of its own, with the bar.
    keys("ctrl+n");
    EXPECT_TRUE(wait_for([&] {
        if (run_program({"/usr/bin/xwininfo", "-root", "-tree"}, root / "tree.txt", 20000) != 0) return false;
        tree = read_text_file(root / "tree.txt");
        return tree.find("\"Untitled1\"") != std::string::npos;
    })) << tree;

    // Closing both windows would leave no menu to open a document or quit from: the
    // console opens in their place.
    keys("ctrl+w");
    // No window manager gives the document's window the keys back: a click on its
    // canvas does.
    EXPECT_EQ(run_program({"/usr/bin/xdotool", "mousemove", "250", "200", "click", "1"}, root / "xdotool.out",
                          20000),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keys("ctrl+w");
    EXPECT_TRUE(wait_for([&] {
        if (run_program({"/usr/bin/xwininfo", "-root", "-tree"}, root / "tree.txt", 20000) != 0) return false;
        tree = read_text_file(root / "tree.txt");
        return tree.find("\"Ruv Console\"") != std::string::npos &&
               tree.find("\"menus_boxes") == std::string::npos &&
               tree.find("\"Untitled1\"") == std::string::npos;
    })) << tree;

    // Nothing was changed, so the quit from the console's menu asks nothing.
    keys("ctrl+q");
    int status = finish_program(ruv, 15000);
    if (status == -1) {
        kill(ruv, SIGKILL);
        finish_program(ruv, 5000);
    }
    EXPECT_EQ(status, 0) << read_text_file(out);
}

}  // namespace
