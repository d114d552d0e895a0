// The launcher that runs every test (ruv-test-env) with a private X server: it neither
// waits on another test's server that holds the display number it tries, nor takes its
// own server for another's while that is slow to start, nor returns before its own
// server is gone, even one stuck on its way out, whose lock file and socket then go too.
// Keys pressed on its server never repeat, however late their release comes.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "program_run.h"
#include "test_files.h"

// Last: the X headers define macros (None, Bool, Status) that other headers use as names.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

std::string lock_file(int number)
{
    return "/tmp/.X" + std::to_string(number) + "-lock";
}

std::string socket_file(int number)
{
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

// A display number from `from` on, outside the range the launcher picks from, that
// no server holds.
int spare_display(int from)
{
    for (int n = from; n < 7000; ++n)
        if (!fs::exists(lock_file(n)) && !fs::exists(socket_file(n))) return n;
    return -1;
}

// The process id in the number's lock file, or -1.
pid_t lock_holder(int number)
{
    pid_t pid = -1;
    std::istringstream(ruvtest::read_text_file(lock_file(number))) >> pid;
    return pid;
}

class TestLauncher : public testing::Test {
protected:
    void SetUp() override { folder_ = ruvtest::scratch_folder("ruv-launcher"); }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // Starts a shell script of these lines, run by the launcher as a test named Gui*
    // (which gets a private X server).
    pid_t launch(const std::string &lines, const std::string &as = "launched")
    {
        // The same file name for every run, in a folder of each run's own: the home is
        // named after the program's file name.
        fs::create_directories(folder_ / as);
        const fs::path script = folder_ / as / "launched.sh";
        std::ofstream(script) << "#!/bin/sh\n" << lines;
        fs::permissions(script, fs::perms::owner_all);
        // A name of its own, since the launcher's private HOME is named after it.
        const std::string name = "GuiLauncher." + folder_.filename().string();
        return ruvtest::start_program({RUV_TEST_ENV, script.string(), "--gtest_filter=" + name},
                                      folder_ / (as + ".out"));
    }
    std::string output(const std::string &as = "launched")
    {
        return ruvtest::read_text_file(folder_ / (as + ".out"));
    }
    // Waits for the launcher as long as a loaded machine may need; should it still run
    // then, it and its children (its server) are killed: -1.
    int finish(pid_t launcher);
    fs::path folder_;
};

// The time allowed the launcher is for a loaded machine.
constexpr int kPatience = 60000;

int TestLauncher::finish(pid_t launcher)
{
    const int status = ruvtest::finish_program(launcher, kPatience);
    if (status >= 0) return status;
    // Killed first, it starts no other server meanwhile.
    const std::string pid = std::to_string(launcher);
    std::istringstream children(ruvtest::read_text_file("/proc/" + pid + "/task/" + pid + "/children"));
    kill(launcher, SIGKILL);
    for (pid_t child; children >> child;) kill(child, SIGKILL);
    ruvtest::finish_program(launcher);
    return -1;
}

}  // namespace

TEST_F(TestLauncher, ItsServerIsGoneWhenItReturnsAlsoOneStuckOnItsWayOut)
{
    const fs::path facts = folder_ / "server.txt";
    // The server's display number and process, then the server stopped: it cannot
    // exit when asked.
    const pid_t launcher = launch("n=${DISPLAY#:}\nread -r pid </tmp/.X$n-lock\necho \"$n $pid\" >" +
                                  facts.string() + "\nkill -STOP \"$pid\"\n");
    ASSERT_GT(launcher, 0);
    const int status = ruvtest::finish_program(launcher, kPatience);
    int number = -1;
    pid_t server = -1;
    std::istringstream(ruvtest::read_text_file(facts)) >> number >> server;
    if (status < 0) {  // the launcher still waits on its server
        if (server > 0) kill(server, SIGKILL);
        ruvtest::finish_program(launcher);
    }
    ASSERT_GT(server, 0) << output();
    EXPECT_EQ(status, 0) << output();
    EXPECT_FALSE(fs::exists(lock_file(number)));
    EXPECT_FALSE(fs::exists(socket_file(number)));
    const std::string cmdline = ruvtest::read_text_file("/proc/" + std::to_string(server) + "/cmdline");
    EXPECT_EQ(cmdline.find("Xvfb"), std::string::npos) << "the server still runs";
}

TEST_F(TestLauncher, AnotherServerOnTheNumberItTriesDoesNotHoldItUp)
{
    // Another server on a free number, made sure of by its lock file: runs of this test
    // side by side can pick the same one.
    const fs::path auth = folder_ / "other.auth";
    std::ofstream(auth).close();
    int number = -1;
    pid_t other = -1;
    for (int tries = 0; tries < 20 && other < 0; ++tries) {
        number = spare_display(5000 + 50 * tries);
        ASSERT_GT(number, 0);
        const std::string display = ":" + std::to_string(number);
        ASSERT_EQ(ruvtest::run_program({"/usr/bin/xauth", "-q", "-f", auth.string(), "add", display, ".",
                                        "0123456789abcdef0123456789abcdef"},
                                       folder_ / "xauth.out"),
                  0);
        other = ruvtest::start_program({"/usr/bin/Xvfb", display, "-nolisten", "tcp", "-auth", auth.string(),
                                        "-screen", "0", "64x64x24"},
                                       folder_ / "other.out");
        ASSERT_GT(other, 0);
        const bool up = ruvtest::wait_for(
            [&] { return lock_holder(number) == other && fs::exists(socket_file(number)); }, kPatience);
        if (!up) {
            kill(other, SIGKILL);
            ruvtest::finish_program(other);
            other = -1;
        }
    }
    ASSERT_GT(other, 0);
    kill(other, SIGSTOP);  // it takes connections but never answers them

    const fs::path shown = folder_ / "display.txt";
    setenv("RUV_TEST_FIRST_DISPLAY", std::to_string(number).c_str(), 1);
    const pid_t launcher = launch("echo \"$DISPLAY\" >" + shown.string() + "\n");
    unsetenv("RUV_TEST_FIRST_DISPLAY");
    ASSERT_GT(launcher, 0);
    const int status = ruvtest::finish_program(launcher, kPatience);
    kill(other, SIGKILL);
    ruvtest::finish_program(other);
    if (status < 0) ruvtest::finish_program(launcher);  // let go by the other server's end
    // Killed, the server leaves its files; once it is gone they can be another's.
    if (lock_holder(number) == other) {
        std::error_code ec;
        fs::remove(socket_file(number), ec);
        fs::remove(lock_file(number), ec);
    }

    EXPECT_EQ(status, 0) << output();
    const std::string got = ruvtest::read_text_file(shown);
    EXPECT_NE(got, ":" + std::to_string(number) + "\n") << "a later number";
    EXPECT_EQ(got.rfind(":", 0), 0u) << got;
}

// Two runs of one name at once (the test list a build asks for while the whole program
// runs, both named _list): the second neither empties the first one's home nor rewrites
// the authority file that the first one's server checks each new connection against.
TEST_F(TestLauncher, ASecondRunOfTheSameNameLeavesTheFirstOnesHomeAndServer)
{
    const std::string go = (folder_ / "go").string();
    const std::string up_file = (folder_ / "first-up").string();
    const std::string home_file = (folder_ / "first-home.txt").string();
    const std::string first_lines =
        "echo \"$HOME\" >" + home_file + "\n" + "echo kept >\"$HOME/own.txt\"\n" + "touch " + up_file + "\n" +
        "while [ ! -e " + go + " ]; do sleep 0.05; done\n" +
        "cat \"$HOME/own.txt\" && xprop -root -len 0 _NET_SUPPORTED >/dev/null &&\n" + "echo connected\n";
    const pid_t first = launch(first_lines, "first");
    ASSERT_GT(first, 0);
    const bool up = ruvtest::wait_for([&] { return fs::exists(up_file); }, kPatience);
    const pid_t second = up ? launch("echo \"$HOME\"\n", "second") : -1;
    const int second_status = second > 0 ? finish(second) : -1;
    std::ofstream(go).close();
    const int first_status = finish(first);
    ASSERT_TRUE(up) << output("first");
    EXPECT_EQ(second_status, 0) << output("second");
    EXPECT_EQ(first_status, 0) << output("first");
    EXPECT_NE(output("first").find("kept\nconnected\n"), std::string::npos) << output("first");
    const std::string first_home = ruvtest::read_text_file(home_file);
    EXPECT_FALSE(first_home.empty());
    EXPECT_NE(output("second"), first_home) << "a home of its own";
}

TEST_F(TestLauncher, ItsServerIsWaitedForWhileItIsStillOnItsWayToStart)
{
    // The launcher's server starts through a stand-in that first shows another
    // command line for a second, as a forked shell does until it runs the server.
    const fs::path bin = folder_ / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "setpriv") << "#!/bin/sh\n"
                                      "if [ $# -gt 0 ]; then RUV_LATER=\"$*\" exec /bin/sh \"$0\"; fi\n"
                                      "sleep 1\n"
                                      "exec /usr/bin/setpriv $RUV_LATER\n";
    fs::permissions(bin / "setpriv", fs::perms::owner_all);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    const fs::path shown = folder_ / "display.txt";
    const pid_t launcher = launch("echo \"$DISPLAY\" >" + shown.string() + "\n");
    setenv("PATH", path.c_str(), 1);
    ASSERT_GT(launcher, 0);
    // Taken for another's, the server was never stopped, and the launcher waited on it
    // for good. (A number another test holds may still make it try the next one.)
    EXPECT_EQ(finish(launcher), 0) << output();
    EXPECT_EQ(ruvtest::read_text_file(shown).rfind(":", 0), 0u) << output();
}

// A key that a test presses and releases gives one press and one release, also when
// the release comes after the repeat delay (on a loaded machine): the launcher's server
// repeats no key.
TEST(GuiTestLauncher, ItsServerRepeatsNoKeys)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XKeyboardState keyboard{};
    XGetKeyboardControl(display, &keyboard);
    XCloseDisplay(display);
    EXPECT_EQ(keyboard.global_auto_repeat, AutoRepeatModeOff);
}
