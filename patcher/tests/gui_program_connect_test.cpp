// The Ruv program edited through the X server (the launcher's private one) with
// synthesized mouse input: a cord dragged from an outlet of "t write b" to the inlet
// of "print joined" joins them, so that the patch, run by a Ctrl-double-click on its
// loadbang, prints through the new cord and writes itself with it. A screenshot of
// the window with the new cord goes to pictures/canvas_connect.png in the build tree.
// A box placed by a double click on empty canvas and typed into is connected the same
// way, beside a connected box retyped in place, which keeps its id and its cords.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gui_display.h"
#include "pictures.h"
#include "program_run.h"
#include "x_input.h"

namespace {

namespace fs = std::filesystem;

using ruvtest::count_of;
using ruvtest::finish_program;
using ruvtest::read_text_file;
using ruvtest::run_program;
using ruvtest::start_program;
using ruvtest::wait_for;

// The program showing a document in its window, and the mouse steps on its canvas
// (canvas coordinates; the window's canvas shows the document's 400 x 300 at zoom 1).
class ProgramOnCanvas {
public:
    ProgramOnCanvas(const fs::path &root, const fs::path &document) : root_(root), out_(root / "ruv.out")
    {
        pid_ = start_program({RUV_PROGRAM, "-ruvroot=" + root.string(), document.string()}, out_);
    }
    ~ProgramOnCanvas()
    {
        if (pid_ > 0) quit();
    }
    // Waits for the window titled by the document's name; false when none shows.
    bool findWindow(const std::string &title)
    {
        const std::regex line("(0x[0-9a-f]+) \"" + title +
                              R"([^"]*": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
        std::smatch found;
        const bool shown =
            pid_ > 0 && wait_for([&] {
                if (run_program({"/usr/bin/xwininfo", "-root", "-tree"}, root_ / "tree.txt") != 0)
                    return false;
                tree_ = read_text_file(root_ / "tree.txt");
                return std::regex_search(tree_, found, line);
            });
        if (!shown) return false;
        window_ = found[1].str();
        // Input sent before the server maps the window goes to whatever is beneath it.
        const bool viewable = wait_for([&] {
            return run_program({"/usr/bin/xwininfo", "-id", window_}, root_ / "window.txt") == 0 &&
                   read_text_file(root_ / "window.txt").find("IsViewable") != std::string::npos;
        });
        if (!viewable) return false;
        left_ = std::stoi(found[4].str());
        top_ = std::stoi(found[5].str()) + std::stoi(found[3].str()) - 300;
        return true;
    }
    std::string output() const { return read_text_file(out_); }
    std::string diagnostics() const { return tree_ + output() + read_text_file(root_ / "xdotool.out"); }
    int xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), "/usr/bin/xdotool");
        return run_program(args, root_ / "xdotool.out");
    }
    // Presses at the first point, moves through the others and releases at the last.
    // The press goes with the move to its point: a port's hint shown after a pause over
    // it would take a press that came later.
    int drag(const std::vector<std::pair<int, int>> &path)
    {
        if (!input_.ok()) return -1;
        input_.pressAt(left_ + path.front().first, top_ + path.front().second);
        std::vector<std::string> args{"sleep", "0.1"};
        auto moveTo = [&](std::pair<int, int> p) {
            for (const std::string &s :
                 {std::string("mousemove"), std::to_string(left_ + p.first), std::to_string(top_ + p.second),
                  std::string("sleep"), std::string("0.1")})
                args.push_back(s);
        };
        for (size_t k = 1; k < path.size(); ++k) moveTo(path[k]);
        for (const char *s : {"mouseup", "1", "sleep", "0.3"}) args.push_back(s);
        return xdotool(args);
    }
    // Clicks through XTEST, whose steps the server stamps together: xdotool sleeps
    // between the clicks of a double click, and a stall there makes two single clicks.
    int click(int x, int y, int clicks, unsigned long heldKey = 0)
    {
        if (!input_.ok()) return -1;
        input_.clicks(left_ + x, top_ + y, clicks, heldKey);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return 0;
    }
    // Types the text, then Return.
    int type(const std::string &text)
    {
        // "type" takes every argument after it as text.
        if (xdotool({"type", "--delay", "40", text}) != 0) return -1;
        return xdotool({"sleep", "0.2", "key", "Return", "sleep", "0.3"});
    }
    int key(const std::string &name) { return xdotool({"key", name, "sleep", "0.3"}); }
    int ctrlDoubleClick(int x, int y) { return click(x, y, 2, ruvtest::kControlL); }
    int screenshot(const fs::path &picture)
    {
        return run_program({"/usr/bin/import", "-window", window_, picture.string()}, root_ / "import.out");
    }
    int quit()
    {
        kill(pid_, SIGTERM);
        const int status = finish_program(pid_);
        pid_ = -1;
        return status;
    }

private:
    fs::path root_, out_;
    ruvtest::XInput input_;
    pid_t pid_ = -1;
    std::string tree_, window_;
    int left_ = 0, top_ = 0;
};

TEST(GuiProgramConnect, ACordDraggedBetweenTwoBoxesCarriesTheirMessagesAndIsSaved)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    const char *home = std::getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const fs::path root(home);
    const fs::path document = root / "connect_and_save.ruvpat";
    fs::copy_file(fs::path(RUV_FIXTURES_DIR) / "view" / "connect_and_save.ruvpat", document,
                  fs::copy_options::overwrite_existing);
    ProgramOnCanvas ruv(root, document);
    ASSERT_TRUE(ruv.findWindow("connect_and_save")) << ruv.diagnostics();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // From outlet 1 of "t write b" (20, 80, 80 x 22; the outlet 11 in from its right
    // edge) down to "print joined" (200, 160),
    // released a little short of its inlet: the nearest inlet takes the cord.
    ASSERT_EQ(ruv.drag({{89, 101}, {110, 115}, {140, 130}, {170, 140}, {200, 148}, {212, 154}}), 0)
        << ruv.diagnostics();
    const fs::path pictures = ruvtest::pictures_folder();
    EXPECT_EQ(ruv.screenshot(pictures / "canvas_connect.png"), 0);

    // The loadbang's bang goes right to left through "t write b": first along the new
    // cord to the print, then to thispatcher, which writes the document.
    ASSERT_EQ(ruv.ctrlDoubleClick(50, 31), 0) << ruv.diagnostics();
    EXPECT_TRUE(wait_for([&] { return count_of(ruv.output(), "joined: bang") == 1; })) << ruv.diagnostics();
    const std::regex cord(
        R"re("source"\s*:\s*\[\s*"obj-2"\s*,\s*1\s*\]\s*,\s*"destination"\s*:\s*\[\s*"obj-3"\s*,\s*0\s*\])re");
    // The document is written after the print, by a rename over the old file.
    EXPECT_TRUE(wait_for([&] { return std::regex_search(read_text_file(document), cord); }))
        << read_text_file(document);
    EXPECT_EQ(ruv.quit(), 0);

    const std::string saved = read_text_file(document);
    EXPECT_EQ(count_of(saved, "\"patchline\""), 3u) << saved;
}

TEST(GuiProgramConnect, ABoxPlacedAndTypedIsConnectedAndSavedBesideARetypedBox)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    const char *home = std::getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const fs::path root(home);
    const fs::path document = root / "type_and_save.ruvpat";
    fs::copy_file(fs::path(RUV_FIXTURES_DIR) / "view" / "type_and_save.ruvpat", document,
                  fs::copy_options::overwrite_existing);
    ProgramOnCanvas ruv(root, document);
    ASSERT_TRUE(ruv.findWindow("type_and_save")) << ruv.diagnostics();
    ASSERT_TRUE(wait_for([&] { return count_of(ruv.output(), "clicked: bang") == 1; })) << ruv.diagnostics();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // A double click on empty canvas places an object box there; its text and Return
    // make a print object.
    ASSERT_EQ(ruv.click(250, 220, 2), 0) << ruv.diagnostics();
    ASSERT_EQ(ruv.type("print hello"), 0) << ruv.diagnostics();
    // A cord from outlet 1 of "t write b" (20, 80, 80 x 22) to the new box's inlet.
    ASSERT_EQ(ruv.drag({{89, 101}, {120, 130}, {180, 170}, {230, 200}, {252, 212}, {258, 215}}), 0)
        << ruv.diagnostics();
    // "print clicked" (150, 140, 90 x 22), selected by a click, opens its text on Return.
    ASSERT_EQ(ruv.click(195, 151, 1), 0) << ruv.diagnostics();
    ASSERT_EQ(ruv.key("Return"), 0) << ruv.diagnostics();
    ASSERT_EQ(ruv.type("print hello"), 0) << ruv.diagnostics();

    // The bang goes through both typed boxes, then to thispatcher, which saves.
    ASSERT_EQ(ruv.ctrlDoubleClick(50, 31), 0) << ruv.diagnostics();
    EXPECT_TRUE(wait_for([&] { return count_of(ruv.output(), "hello: bang") == 2; })) << ruv.diagnostics();
    EXPECT_TRUE(wait_for([&] {
        return count_of(read_text_file(document), "\"text\" : \"print hello\"") == 2;
    })) << read_text_file(document);
    EXPECT_EQ(ruv.quit(), 0);
    EXPECT_EQ(count_of(ruv.output(), "clicked: bang"), 1u) << ruv.output();

    const std::string saved = read_text_file(document);
    EXPECT_EQ(count_of(saved, "\"text\" : \"print hello\""), 2u) << saved;
    EXPECT_EQ(count_of(saved, "print clicked"), 0u) << saved;
    EXPECT_EQ(count_of(saved, "\"patchline\""), 4u) << saved;
    // The retyped box kept its id and its cord; the placed box sits where the double
    // click was and has its own cord from the same outlet.
    const std::regex retyped(
        R"re("id"\s*:\s*"obj-3"[^}]*"text"\s*:\s*"print hello"|"text"\s*:\s*"print hello"[^}]*"id"\s*:\s*"obj-3")re");
    EXPECT_TRUE(std::regex_search(saved, retyped)) << saved;
    std::smatch placed;
    const std::regex placedBox(
        R"re("id"\s*:\s*"(obj-\d+)"[^}]*"patching_rect"\s*:\s*\[\s*250\.0\s*,\s*220\.0\s*,|"patching_rect"\s*:\s*\[\s*250\.0\s*,\s*220\.0\s*,[^}]*"id"\s*:\s*"(obj-\d+)")re");
    ASSERT_TRUE(std::regex_search(saved, placed, placedBox)) << saved;
    const std::string id = placed[1].matched ? placed[1].str() : placed[2].str();
    for (const std::string &to : {std::string("obj-3"), id}) {
        const std::regex cord(
            R"re("source"\s*:\s*\[\s*"obj-2"\s*,\s*1\s*\]\s*,\s*"destination"\s*:\s*\[\s*")re" + to +
            R"re("\s*,\s*0\s*\])re");
        EXPECT_TRUE(std::regex_search(saved, cord)) << to << "\n" << saved;
    }
}

}  // namespace
