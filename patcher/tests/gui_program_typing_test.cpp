// The Ruv program edited through the X server (the launcher's private one) with
// synthesized mouse and keys: a double click on empty canvas places an object box
// that "print hello" typed and Return make a print object; a connected box selected
// and retyped keeps its id and its cords, so that the patch, run by a Ctrl-double-click
// on its loadbang, prints through it and writes itself with both typed boxes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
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

TEST(GuiProgramTyping, APlacedBoxAndARetypedBoxBecomeTheirObjectsAndTheSavedPatchHoldsThem)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    const char *home = std::getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const fs::path root(home);
    const fs::path document = root / "type_and_save.ruvpat";
    fs::copy_file(fs::path(RUV_FIXTURES_DIR) / "view" / "type_and_save.ruvpat", document,
                  fs::copy_options::overwrite_existing);
    const fs::path out = root / "ruv.out";
    const pid_t ruv = start_program({RUV_PROGRAM, "-ruvroot=" + root.string(), document.string()}, out);
    ASSERT_GT(ruv, 0);

    const std::regex line(R"((0x[0-9a-f]+) "type_and_save[^"]*": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    std::smatch found;
    std::string tree;
    ASSERT_TRUE(wait_for([&] {
        if (run({"/usr/bin/xwininfo", "-root", "-tree"}, root / "tree.txt") != 0) return false;
        tree = read_text_file(root / "tree.txt");
        return std::regex_search(tree, found, line);
    })) << tree
        << read_text_file(out);
    const int left = std::stoi(found[4].str());
    const int top = std::stoi(found[5].str()) + std::stoi(found[3].str()) - 300;
    ASSERT_TRUE(wait_for([&] { return count_of(read_text_file(out), "clicked: bang") == 1; }))
        << read_text_file(out);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    auto xdotool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "/usr/bin/xdotool");
        return run(args, root / "xdotool.out");
    };
    auto move = [&](int x, int y) {
        return xdotool({"mousemove", std::to_string(left + x), std::to_string(top + y), "sleep", "0.2"});
    };
    auto type = [&](const char *text) {
        // "type" takes every argument after it as text.
        if (xdotool({"type", "--delay", "40", text}) != 0) return -1;
        return xdotool({"sleep", "0.2", "key", "Return", "sleep", "0.3"});
    };

    // A double click on empty canvas, then the new box's text.
    ASSERT_EQ(move(250, 220), 0);
    ASSERT_EQ(xdotool({"click", "--repeat", "2", "--delay", "80", "1", "sleep", "0.3"}), 0)
        << read_text_file(root / "xdotool.out");
    ASSERT_EQ(type("print hello"), 0) << read_text_file(root / "xdotool.out");

    // "print clicked" (150, 140, 90 x 22) selected by a click; Return opens its text.
    ASSERT_EQ(move(195, 151), 0);
    ASSERT_EQ(xdotool({"click", "1", "sleep", "0.3", "key", "Return", "sleep", "0.3"}), 0);
    ASSERT_EQ(type("print hello"), 0) << read_text_file(root / "xdotool.out");

    // Ctrl-double-click "loadbang": its bang prints through the retyped box and saves.
    ASSERT_EQ(move(50, 31), 0);
    ASSERT_EQ(xdotool({"keydown", "ctrl", "click", "--repeat", "2", "--delay", "80", "1", "keyup", "ctrl"}),
              0);
    EXPECT_TRUE(wait_for([&] { return count_of(read_text_file(out), "hello: bang") == 1; }))
        << read_text_file(out);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    kill(ruv, SIGTERM);
    EXPECT_EQ(finish_program(ruv), 0);
    const std::string printed = read_text_file(out);
    EXPECT_EQ(count_of(printed, "clicked: bang"), 1u) << printed;
    EXPECT_EQ(count_of(printed, "hello: bang"), 1u) << printed;
    const std::string saved = read_text_file(document);
    EXPECT_EQ(count_of(saved, "\"text\" : \"print hello\""), 2u) << saved;
    EXPECT_EQ(count_of(saved, "print clicked"), 0u) << saved;
    // The retyped box kept its id and its cord from the trigger.
    const std::regex retyped(
        R"re("id"\s*:\s*"obj-3"[^}]*"text"\s*:\s*"print hello"|"text"\s*:\s*"print hello"[^}]*"id"\s*:\s*"obj-3")re");
    EXPECT_TRUE(std::regex_search(saved, retyped)) << saved;
    const std::regex cord(
        R"re("destination"\s*:\s*\[\s*"obj-3"\s*,\s*0\s*\][\s\S]*?"source"\s*:\s*\[\s*"obj-2"\s*,\s*1\s*\]|"source"\s*:\s*\[\s*"obj-2"\s*,\s*1\s*\][\s\S]*?"destination"\s*:\s*\[\s*"obj-3"\s*,\s*0\s*\])re");
    EXPECT_TRUE(std::regex_search(saved, cord)) << saved;
    // The placed box sits where the double click was.
    const std::regex placed(R"re("patching_rect"\s*:\s*\[\s*250\.0\s*,\s*220\.0\s*,)re");
    EXPECT_TRUE(std::regex_search(saved, placed)) << saved;
}

}  // namespace
