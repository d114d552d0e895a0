// The Ruv program edited through the X server (the launcher's private one) with
// synthesized mouse input: a cord dragged from an outlet of "t write b" to the inlet
// of "print joined" joins them, so that the patch, run by a Ctrl-double-click on its
// loadbang, prints through the new cord and writes itself with it. A screenshot of
// the window with the new cord goes to pictures/canvas_connect.png in the build tree.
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
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

using ruvtest::finish_program;
using ruvtest::read_text_file;
using ruvtest::start_program;
using ruvtest::wait_for;

int run(std::vector<std::string> args, const fs::path &scratch)
{
    const pid_t pid = start_program(std::move(args), scratch);
    return pid < 0 ? -1 : finish_program(pid);
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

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
        const bool shown = pid_ > 0 && wait_for([&] {
                               if (run({"/usr/bin/xwininfo", "-root", "-tree"}, root_ / "tree.txt") != 0)
                                   return false;
                               tree_ = read_text_file(root_ / "tree.txt");
                               return std::regex_search(tree_, found, line);
                           });
        if (!shown) return false;
        window_ = found[1].str();
        left_ = std::stoi(found[4].str());
        top_ = std::stoi(found[5].str()) + std::stoi(found[3].str()) - 300;
        return true;
    }
    std::string output() const { return read_text_file(out_); }
    std::string diagnostics() const { return tree_ + output() + read_text_file(root_ / "xdotool.out"); }
    int xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), "/usr/bin/xdotool");
        return run(args, root_ / "xdotool.out");
    }
    // Presses at the first point, moves through the others and releases at the last.
    int drag(const std::vector<std::pair<int, int>> &path)
    {
        std::vector<std::string> args;
        auto moveTo = [&](std::pair<int, int> p) {
            for (const std::string &s :
                 {std::string("mousemove"), std::to_string(left_ + p.first), std::to_string(top_ + p.second),
                  std::string("sleep"), std::string("0.1")})
                args.push_back(s);
        };
        moveTo(path.front());
        for (const char *s : {"mousedown", "1", "sleep", "0.1"}) args.push_back(s);
        for (size_t k = 1; k < path.size(); ++k) moveTo(path[k]);
        for (const char *s : {"mouseup", "1", "sleep", "0.3"}) args.push_back(s);
        return xdotool(args);
    }
    int ctrlDoubleClick(int x, int y)
    {
        return xdotool({"mousemove", std::to_string(left_ + x), std::to_string(top_ + y), "sleep", "0.2",
                        "keydown", "ctrl", "click", "--repeat", "2", "--delay", "80", "1", "keyup", "ctrl"});
    }
    int screenshot(const fs::path &picture)
    {
        return run({"/usr/bin/import", "-window", window_, picture.string()}, root_ / "import.out");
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
    const fs::path pictures = fs::path(RUV_PROGRAM).parent_path().parent_path() / "pictures";
    fs::create_directories(pictures);
    EXPECT_EQ(ruv.screenshot(pictures / "canvas_connect.png"), 0);

    // The loadbang's bang goes right to left through "t write b": first along the new
    // cord to the print, then to thispatcher, which writes the document.
    ASSERT_EQ(ruv.ctrlDoubleClick(50, 31), 0) << ruv.diagnostics();
    EXPECT_TRUE(wait_for([&] { return count_of(ruv.output(), "joined: bang") == 1; })) << ruv.diagnostics();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(ruv.quit(), 0);

    const std::string saved = read_text_file(document);
    const std::regex cord(
        R"re("source"\s*:\s*\[\s*"obj-2"\s*,\s*1\s*\]\s*,\s*"destination"\s*:\s*\[\s*"obj-3"\s*,\s*0\s*\])re");
    EXPECT_TRUE(std::regex_search(saved, cord)) << saved;
    EXPECT_EQ(count_of(saved, "\"patchline\""), 3u) << saved;
}

}  // namespace
