// The Ruv program opening a document with a display (the launcher's private X
// server): the document's window appears with the document's title at the rect it
// was saved with, the patch runs as it does without a display, and a screenshot of
// the window, where the object boxes show their text, goes to
// pictures/patcher_window.png in the build tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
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

// The window tree of the X server, one line per window: id, "title", geometry.
std::string window_tree(const fs::path &scratch)
{
    const pid_t pid = start_program({"/usr/bin/xwininfo", "-root", "-tree"}, scratch);
    if (pid < 0 || finish_program(pid) != 0) return {};
    return read_text_file(scratch);
}

TEST(GuiProgramWindow, ADocumentOpensInItsWindowAndRunsAsWithoutADisplay)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    const char *home = std::getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const fs::path root(home);
    const fs::path document = fs::path(RUV_SOURCE_DIR) / "examples" / "hello.ruvpat";
    const pid_t ruv =
        start_program({RUV_PROGRAM, "-ruvroot=" + root.string(), document.string()}, root / "ruv.out");
    ASSERT_GT(ruv, 0);

    // The window of the document, titled after it (its name without the extension): 420 by 400 at 100, 100.
    const std::regex line(R"((0x[0-9a-f]+) "hello": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    std::smatch found;
    std::string tree;
    bool seen = false;
    for (int i = 0; i < 300 && !seen; ++i) {
        tree = window_tree(root / "tree.txt");
        seen = std::regex_search(tree, found, line);
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(seen) << "no window titled hello:\n" << tree << read_text_file(root / "ruv.out");
    EXPECT_EQ(found[2].str() + "x" + found[3].str(), "420x400");
    EXPECT_EQ(found[4].str() + "," + found[5].str(), "100,100");

    // The picture, once the window has painted.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const fs::path pictures = ruvtest::pictures_folder();
    const fs::path picture = pictures / "patcher_window.png";
    const pid_t grab =
        start_program({"/usr/bin/import", "-window", found[1].str(), picture.string()}, root / "import.out");
    ASSERT_GT(grab, 0);
    EXPECT_EQ(finish_program(grab), 0) << read_text_file(root / "import.out");
    EXPECT_TRUE(fs::exists(picture) && fs::file_size(picture) > 0);
    // The first object box ("loadbang" at 30, 30, 60 by 22): its bar across the top,
    // and its light text on its dark background.
    const juce::Image shot = juce::ImageFileFormat::loadFrom(juce::File(juce::String(picture.string())));
    ASSERT_TRUE(shot.isValid());
    EXPECT_NE(shot.getPixelAt(60, 31), shot.getPixelAt(5, 5)) << "the box's top bar on the canvas";
    int dark = 0, light = 0;
    for (int y = 35; y < 48; ++y)
        for (int x = 34; x < 86; ++x) {
            const float b = shot.getPixelAt(x, y).getBrightness();
            dark += b < 0.4f;
            light += b > 0.8f;
        }
    EXPECT_GT(dark, 200) << "the box's background";
    EXPECT_GT(light, 20) << "the box's text";

    kill(ruv, SIGTERM);
    EXPECT_EQ(finish_program(ruv), 0);
    const std::string out = read_text_file(root / "ruv.out");
    EXPECT_NE(out.find("hello: Hello from Ruv"), std::string::npos) << out;
}

}  // namespace
