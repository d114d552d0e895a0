// The Ruv program with the menu bar under the launcher's private X server: the
// document's window carries the bar above its canvas, and Ctrl key presses typed
// through the X server run the menus' commands: new (an untitled window appears),
// close (the window left in front takes the keys; closing the last window opens the
// console in its place) and quit (the program ends by itself). A quit signal ends it
// in order and promptly, without asking about unsaved changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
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

// The program on a copy of the menus fixture under the test's private home, with the
// interface definitions among its resources, once its window shows.
class ProgramWithMenus {
public:
    ProgramWithMenus()
    {
        const char *home = std::getenv("RUV_TEST_HOME");
        if (!home) return;
        root = home;
        // The program's resources under its root: the interface definitions.
        const fs::path interfaces = root / "share" / "ruv" / "interfaces";
        fs::create_directories(interfaces / "themes");
        fs::copy_file(fs::path(RUV_SOURCE_DIR) / "interfaces/ruvinterface.json",
                      interfaces / "ruvinterface.json", fs::copy_options::overwrite_existing);
        fs::copy_file(fs::path(RUV_SOURCE_DIR) / "interfaces/themes/default.ruvtheme",
                      interfaces / "themes/default.ruvtheme", fs::copy_options::overwrite_existing);
        document = root / "menus_boxes.ruvpat";
        fs::copy_file(fs::path(RUV_FIXTURES_DIR) / "menus_boxes.ruvpat", document,
                      fs::copy_options::overwrite_existing);
        out = root / "ruv.out";
        pid = start_program({RUV_PROGRAM, "-ruvroot=" + root.string(), document.string()}, out);
        if (pid <= 0) return;
        // The window: the document's 300 x 200 at 100, 100 between the editor's
        // toolbars, 34 high above and below, under a bar 24 high.
        const std::regex line(R"((0x[0-9a-f]+) "menus_boxes[^"]*": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
        shown = wait_for([&] {
            if (run_program({"/usr/bin/xwininfo", "-root", "-tree"}, root / "tree.txt", 20000) != 0)
                return false;
            tree = read_text_file(root / "tree.txt");
            return std::regex_search(tree, window, line);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!shown) return;
        // A click on the canvas's empty lower right makes the document's window the
        // one keys go to, also when a window restored from a run before (the console)
        // took the focus; on a loaded machine that window can come up after the click,
        // so the click is made again until the document's window holds the focus.
        const int x = std::stoi(window[4].str()) + std::stoi(window[2].str()) - 20;
        const int y = std::stoi(window[5].str()) + std::stoi(window[3].str()) - 50;
        const std::string document_window = window[1].str();
        for (int click = 0; click < 10; ++click) {
            run_program({"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"},
                        root / "xdotool.out", 20000);
            if (focused(document_window, 1500)) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // Whether the X window given holds the input focus, waited for at most `milliseconds`;
    // `focus` is the window that holds it.
    bool focused(const std::string &window_id, int milliseconds = 15000)
    {
        const unsigned long wanted = std::stoul(window_id, nullptr, 16);
        return wait_for(
            [&] {
                if (run_program({"/usr/bin/xdotool", "getwindowfocus"}, root / "focus.txt", 20000) != 0)
                    return false;
                focus = read_text_file(root / "focus.txt");
                return !focus.empty() && std::stoul(focus) == wanted;
            },
            milliseconds);
    }
    // A program still running when the test ends is killed. One that has ended has been
    // waited for already: its id may be another process's now.
    ~ProgramWithMenus()
    {
        if (pid <= 0 || finish(0) != -1) return;
        kill(pid, SIGKILL);
        finish(5000);
    }
    ProgramWithMenus(const ProgramWithMenus &) = delete;
    ProgramWithMenus &operator=(const ProgramWithMenus &) = delete;

    // Waits at most `milliseconds` for the program to end: its exit status, or -1 while
    // it still runs.
    int finish(int milliseconds)
    {
        const int status = finish_program(pid, milliseconds);
        if (status != -1) pid = -1;
        return status;
    }

    void keys(const char *combination)
    {
        EXPECT_EQ(run_program({"/usr/bin/xdotool", "key", "--delay", "100", combination},
                              root / "xdotool.out", 20000),
                  0)
            << read_text_file(root / "xdotool.out");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    fs::path root, document, out;
    pid_t pid = -1;
    bool shown = false;
    std::string focus;
    std::smatch window;
    std::string tree;
};

TEST(GuiProgramMenuBar, CtrlKeysOpenANewWindowAndQuit)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    ProgramWithMenus program;
    ASSERT_GT(program.pid, 0);
    ASSERT_TRUE(program.shown) << program.tree << read_text_file(program.out);
    const fs::path &root = program.root;
    std::string &tree = program.tree;
    // The document's canvas with the left toolbar beside it.
    EXPECT_EQ(program.window[2].str() + "x" + program.window[3].str(), "334x292");
    EXPECT_EQ(program.window[4].str() + "," + program.window[5].str(), "66,42");
    // The match points into the tree, which later looks overwrite.
    const std::string documentWindow = program.window[1].str();
    auto keys = [&](const char *combination) { program.keys(combination); };
    // A new untitled patcher opens in a window of its own, with the bar.
    keys("ctrl+n");
    EXPECT_TRUE(wait_for([&] {
        if (run_program({"/usr/bin/xwininfo", "-root", "-tree"}, root / "tree.txt", 20000) != 0) return false;
        tree = read_text_file(root / "tree.txt");
        return tree.find("\"Untitled1\"") != std::string::npos;
    })) << tree;

    // The X window that holds the input focus, waited for until it is the one given.
    const std::string &focus = program.focus;
    auto focused = [&](const std::string &window) { return program.focused(window); };
    // No window manager gives the document's window the keys back: it takes them itself
    // as the window in front of it closes, with the pointer on no window of ours.
    EXPECT_EQ(run_program({"/usr/bin/xdotool", "mousemove", "1270", "1010"}, root / "xdotool.out", 20000), 0);
    keys("ctrl+w");
    EXPECT_TRUE(focused(documentWindow)) << "the focus is on " << focus;
    // Closing both windows would leave no menu to open a document or quit from: the
    // console opens in their place, with the keys.
    keys("ctrl+w");
    const std::regex console(R"((0x[0-9a-f]+) "Ruv Console")");
    std::string consoleWindow;
    EXPECT_TRUE(wait_for([&] {
        if (run_program({"/usr/bin/xwininfo", "-root", "-tree"}, root / "tree.txt", 20000) != 0) return false;
        tree = read_text_file(root / "tree.txt");
        std::smatch found;
        if (!std::regex_search(tree, found, console)) return false;
        consoleWindow = found[1].str();
        return tree.find("\"menus_boxes") == std::string::npos &&
               tree.find("\"Untitled1\"") == std::string::npos;
    })) << tree;
    EXPECT_TRUE(!consoleWindow.empty() && focused(consoleWindow)) << "the focus is on " << focus;

    // Nothing was changed, so the quit from the console's menu asks nothing.
    keys("ctrl+q");
    EXPECT_EQ(program.finish(15000), 0) << read_text_file(program.out);
}

// A quit signal (SIGTERM or SIGINT) asks nothing about unsaved changes, which nobody
// might be there to answer: the program ends in order, within a few seconds also on a
// loaded machine (it needs well under one), and the document's file stays as it was.
// That holds also when the user's own quit has already put the save question up. Once
// the program has ended, the test waits for nothing more.
TEST(GuiProgramMenuBar, AQuitSignalEndsTheProgramWithoutAskingAboutChanges)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    constexpr int kEndsWithinMs = 5000;
    constexpr auto kNothingAfter = std::chrono::seconds(2);
    const struct {
        bool question_showing;
        int signal;
    } cases[] = {{false, SIGTERM}, {true, SIGINT}};
    for (const auto [question_showing, signal] : cases) {
        SCOPED_TRACE(question_showing ? "the save question showing, SIGINT" : "no question showing, SIGTERM");
        std::optional<ProgramWithMenus> program(std::in_place);
        ASSERT_GT(program->pid, 0);
        ASSERT_TRUE(program->shown) << program->tree << read_text_file(program->out);
        const std::string before = read_text_file(program->document);
        // Unlocked, every box selected and duplicated: the document has unsaved changes.
        program->keys("ctrl+e");
        program->keys("ctrl+a");
        program->keys("ctrl+d");
        if (question_showing) {
            program->keys("ctrl+q");
            std::string tree;
            const fs::path &root = program->root;
            const bool asked = wait_for([&] {
                if (run_program({"/usr/bin/xwininfo", "-root", "-tree"}, root / "tree.txt", 20000) != 0)
                    return false;
                tree = read_text_file(root / "tree.txt");
                return tree.find("\"Save changes to menus_boxes") != std::string::npos;
            });
            ASSERT_TRUE(asked) << tree << read_text_file(program->out);
        }
        kill(program->pid, signal);
        EXPECT_EQ(program->finish(kEndsWithinMs), 0) << read_text_file(program->out);
        EXPECT_EQ(read_text_file(program->document), before);
        const auto ended = std::chrono::steady_clock::now();
        program.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - ended, kNothingAfter);
    }
}

}  // namespace
