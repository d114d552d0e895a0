// The Ruv program edited through the X server (the launcher's private one) with
// synthesized mouse and keys: a box dragged in the unlocked window moves, and a
// Ctrl-double-click on a box reaches its object, whose patch prints a line and saves
// itself; the saved document holds the moved box. A screenshot of the window after
// the drag goes to pictures/canvas_editing.png in the build tree.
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

using ruvtest::count_of;
using ruvtest::finish_program;
using ruvtest::read_text_file;
using ruvtest::run_program;
using ruvtest::start_program;
using ruvtest::wait_for;

TEST(GuiProgramEditing, ADraggedBoxMovesAndADoubleClickedBoxsPatchPrintsAndSavesIt)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    const char *home = std::getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const fs::path root(home);
    const fs::path document = root / "drag_and_save.ruvpat";
    fs::copy_file(fs::path(RUV_FIXTURES_DIR) / "view" / "drag_and_save.ruvpat", document,
                  fs::copy_options::overwrite_existing);
    const fs::path out = root / "ruv.out";
    const pid_t ruv = start_program({RUV_PROGRAM, "-ruvroot=" + root.string(), document.string()}, out);
    ASSERT_GT(ruv, 0);

    // The window: its canvas fills it below the menu bar, at the document's 400 x 300.
    const std::regex line(R"((0x[0-9a-f]+) "drag_and_save[^"]*": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    std::smatch found;
    std::string tree;
    ASSERT_TRUE(wait_for([&] {
        if (run_program({"/usr/bin/xwininfo", "-root", "-tree"}, root / "tree.txt") != 0) return false;
        tree = read_text_file(root / "tree.txt");
        return std::regex_search(tree, found, line);
    })) << tree
        << read_text_file(out);
    const std::string window = found[1].str();
    const int left = std::stoi(found[4].str());
    const int top = std::stoi(found[5].str()) + std::stoi(found[3].str()) - 300;
    // The patch has run its load-time bang.
    ASSERT_TRUE(wait_for([&] { return count_of(read_text_file(out), "clicked: bang") == 1; }))
        << read_text_file(out);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    auto at = [&](int x, int y) {
        return std::vector<std::string>{std::to_string(left + x), std::to_string(top + y)};
    };
    auto xdotool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "/usr/bin/xdotool");
        return run_program(args, root / "xdotool.out");
    };
    // Drag "print moved" (200, 20, 80 x 22) by (60, 40).
    std::vector<std::string> drag = {"mousemove"};
    for (const auto &s : at(240, 31)) drag.push_back(s);
    for (const char *s : {"sleep", "0.2", "mousedown", "1", "sleep", "0.1"}) drag.push_back(s);
    for (auto [x, y] : {std::pair{260, 41}, std::pair{280, 61}, std::pair{300, 71}}) {
        drag.push_back("mousemove");
        for (const auto &s : at(x, y)) drag.push_back(s);
        drag.push_back("sleep");
        drag.push_back("0.1");
    }
    drag.push_back("mouseup");
    drag.push_back("1");
    ASSERT_EQ(xdotool(drag), 0) << read_text_file(root / "xdotool.out");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const fs::path pictures = ruvtest::pictures_folder();
    const fs::path picture = pictures / "canvas_editing.png";
    EXPECT_EQ(run_program({"/usr/bin/import", "-window", window, picture.string()}, root / "import.out"), 0)
        << read_text_file(root / "import.out");

    // Ctrl-double-click "loadbang" (20, 20, 60 x 22): its bang prints and writes the patch.
    std::vector<std::string> click = {"mousemove"};
    for (const auto &s : at(50, 31)) click.push_back(s);
    for (const char *s :
         {"sleep", "0.2", "keydown", "ctrl", "click", "--repeat", "2", "--delay", "80", "1", "keyup", "ctrl"})
        click.push_back(s);
    ASSERT_EQ(xdotool(click), 0) << read_text_file(root / "xdotool.out");
    EXPECT_TRUE(wait_for([&] { return count_of(read_text_file(out), "clicked: bang") == 2; }))
        << read_text_file(out);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    kill(ruv, SIGTERM);
    EXPECT_EQ(finish_program(ruv), 0);
    const std::string saved = read_text_file(document);
    // Moved by (60, 40) its bottom edge would lie 2 below the top of "t write b" (80);
    // object snapping, on by default, keeps it the box snap margin of 2 above instead.
    const std::regex moved(
        R"re("id"\s*:\s*"obj-5"[\s\S]*?"patching_rect"\s*:\s*\[\s*260\.0\s*,\s*56\.0\s*,\s*80\.0\s*,\s*22\.0\s*\])re");
    const std::regex placed(
        R"re("patching_rect"\s*:\s*\[\s*260\.0\s*,\s*56\.0\s*,\s*80\.0\s*,\s*22\.0\s*\][\s\S]*?"id"\s*:\s*"obj-5")re");
    EXPECT_TRUE(std::regex_search(saved, moved) || std::regex_search(saved, placed)) << saved;
    EXPECT_EQ(count_of(read_text_file(out), "clicked: bang"), 2u) << read_text_file(out);
}

}  // namespace
