// The Ruv program opening a project document under the launcher's private X server:
// the project's window appears, titled with the project's name at the rectangle its
// document keeps, and shows the tree of its categories with their items. A screenshot
// of the window goes to pictures/project_window.png in the build tree.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "gui_display.h"
#include "pictures.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

using ruvtest::finish_program;
using ruvtest::read_text_file;
using ruvtest::run_program;
using ruvtest::start_program;
using ruvtest::wait_for;

void write(const fs::path &file, const std::string &text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Pixels of the picture in [x0, x1) by [y0, y1) dark enough to be text or an icon.
int dark_pixels(const juce::Image &shot, int x0, int x1, int y0, int y1)
{
    int dark = 0;
    for (int y = y0; y < y1 && y < shot.getHeight(); ++y)
        for (int x = x0; x < x1 && x < shot.getWidth(); ++x)
            dark += shot.getPixelAt(x, y).getBrightness() < 0.4f;
    return dark;
}

TEST(GuiProgramProject, AProjectDocumentOpensItsWindowWithTheTreeOfItsItems)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    const char *home = std::getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const fs::path root(home);
    // The program's resources under its root: the interface definitions, and the init
    // file that says which bundle holds the search field.
    const fs::path resources = root / "share" / "ruv";
    for (const char *file : {"interfaces/ruvinterface.json", "interfaces/obj-qlookup.json",
                             "interfaces/themes/default.ruvtheme", "init/ruv-findwell-objects.txt"}) {
        fs::create_directories((resources / file).parent_path());
        fs::copy_file(fs::path(RUV_SOURCE_DIR) / file, resources / file,
                      fs::copy_options::overwrite_existing);
    }
    const fs::path song = root / "work" / "Tune";
    fs::remove_all(song);
    write(song / "patchers" / "main.ruvpat", "{\"patcher\": {}}");
    write(song / "code" / "x.js", "post(1);");
    write(song / "data" / "notes.txt", "1 2 3");
    write(song / "Tune.ruvproj",
          R"({"name": "Tune", "hideprojectwindow": 0, "viewrect": [120.0, 90.0, 320.0, 420.0], "contents":)"
          R"( {"patchers": {"main.ruvpat": {"kind": "patcher", "local": 1}}, "code": {"x.js": {"kind":)"
          R"( "javascript", "local": 1}}, "data": {"notes.txt": {"kind": "textfile", "local": 1}}}})");
    const pid_t ruv = start_program(
        {RUV_PROGRAM, "-ruvroot=" + root.string(), (song / "Tune.ruvproj").string()}, root / "ruv.out");
    ASSERT_GT(ruv, 0);

    // The project's window, titled with its name, at the rectangle of its document.
    const std::regex line(R"((0x[0-9a-f]+) "Tune": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    std::smatch found;
    std::string windows;
    const bool seen = wait_for([&] {
        if (run_program({"/usr/bin/xwininfo", "-root", "-tree"}, root / "tree.txt", 20000) != 0) return false;
        windows = read_text_file(root / "tree.txt");
        return std::regex_search(windows, found, line);
    });
    ASSERT_TRUE(seen) << "no window titled Tune:\n" << windows << read_text_file(root / "ruv.out");
    // The document's rectangle is the canvas's: the menu bar, 24 high, comes above it.
    EXPECT_EQ(found[2].str() + "x" + found[3].str(), "320x444");

    // The picture, once the window has painted.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const fs::path picture = ruvtest::pictures_folder() / "project_window.png";
    EXPECT_EQ(run_program({"/usr/bin/import", "-window", found[1].str(), picture.string()},
                          root / "import.out", 20000),
              0)
        << read_text_file(root / "import.out");
    const juce::Image shot = juce::ImageFileFormat::loadFrom(juce::File(juce::String(picture.string())));
    ASSERT_TRUE(shot.isValid());
    ASSERT_EQ(shot.getWidth(), 320);
    // The canvas starts under the bar. Its top line: the search field on the right half
    // (its magnifier at the left end), nothing on the left.
    const int top = 24;
    EXPECT_GT(dark_pixels(shot, 162, 190, top + 3, top + 23), 5) << "the search field's magnifier";
    EXPECT_EQ(dark_pixels(shot, 0, 150, top + 3, top + 23), 0);
    // The tree from 26 down: the three categories that hold items, each a header row
    // and its item's row, 24 high, every row with its text; nothing below them.
    const int tree = top + 26, row = 24;
    for (int r = 0; r < 6; ++r)
        EXPECT_GT(dark_pixels(shot, 20, 200, tree + r * row + 4, tree + r * row + 20), 10) << "row " << r;
    EXPECT_EQ(dark_pixels(shot, 0, 320, tree + 6 * row + 4, shot.getHeight()), 0) << "below the rows";
    const juce::Colour header = shot.getPixelAt(250, tree + row / 2);
    for (int r : {2, 4}) EXPECT_EQ(shot.getPixelAt(250, tree + r * row + row / 2), header) << "header " << r;
    EXPECT_NE(shot.getPixelAt(250, tree + row + row / 2), header) << "an item's row";
    EXPECT_NE(shot.getPixelAt(250, tree + 10 * row), header) << "the tree's empty part";

    kill(ruv, SIGTERM);
    EXPECT_EQ(finish_program(ruv), 0) << read_text_file(root / "ruv.out");
}

}  // namespace
