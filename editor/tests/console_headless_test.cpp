// Ruv run without a display on a document that floods print: every finished line
// reaches standard output as "source: text", the flood beyond the queue's room is
// announced once, and what is still queued at the quit is written before the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

std::string box(int id, const std::string &text, int outlets)
{
    std::ostringstream s;
    s << R"({"box": {"id": "obj-)" << id << R"(", "ruvclass": "newobj", "numinlets": 1, "numoutlets": )"
      << outlets << R"(, "patching_rect": [30.0, )" << 30 * id << R"(.0, 200.0, 22.0], "text": ")" << text
      << R"("}})";
    return s.str();
}

std::string line(int from, int outlet, int to)
{
    std::ostringstream s;
    s << R"({"patchline": {"source": ["obj-)" << from << R"(", )" << outlet << R"(], "destination": ["obj-)"
      << to << R"(", 0]}})";
    return s.str();
}

// loadbang, four triggers of ten bangs each feeding the next, and a print: 10,000 rows.
std::string flood_document()
{
    const std::string ten = "t b b b b b b b b b b";
    std::vector<std::string> boxes = {box(1, "loadbang", 1), box(2, ten, 10), box(3, ten, 10),
                                      box(4, ten, 10),       box(5, ten, 10), box(6, "print flood", 0)};
    std::vector<std::string> lines = {line(1, 0, 2)};
    for (int level = 2; level <= 5; ++level)
        for (int k = 0; k < 10; ++k) lines.push_back(line(level, k, level + 1));
    std::string out =
        R"({"patcher": {"fileversion": 1, "classnamespace": "box", "rect": [0.0, 0.0, 400.0, 400.0], "boxes": [)";
    for (size_t i = 0; i < boxes.size(); ++i) out += (i ? ", " : "") + boxes[i];
    out += R"(], "lines": [)";
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? ", " : "") + lines[i];
    return out + "]}}";
}

struct ProcessRun {
    std::string out, err;
    int status = -1;
};

// Runs Ruv on the document; once standard output holds `ready`, asks it to quit.
ProcessRun run_until(const std::string &document, const std::string &ready)
{
    const char *home = getenv("RUV_TEST_HOME");
    std::string root = std::string("-ruvroot=") + (home ? home : "/tmp");
    std::string program = RUV_PROGRAM, doc = document;
    std::vector<char *> argv = {program.data(), root.data(), doc.data(), nullptr};
    int out[2], err[2];
    ProcessRun run;
    if (pipe(out) != 0 || pipe(err) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    // Headless whatever this program was given: without a display Ruv posts to standard
    // output and opens no window.
    std::vector<char *> env;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
    env.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) return run;
    const auto start = std::chrono::steady_clock::now();
    bool asked = false, outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        poll(fds, 2, 50);
        char buffer[65536];
        if (outOpen && (fds[0].revents & (POLLIN | POLLHUP))) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0)
                run.out.append(buffer, static_cast<size_t>(n));
            else
                outOpen = false;
        }
        if (errOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            const ssize_t n = read(err[0], buffer, sizeof buffer);
            if (n > 0)
                run.err.append(buffer, static_cast<size_t>(n));
            else
                errOpen = false;
        }
        if (!asked && run.out.find(ready) != std::string::npos) {
            kill(pid, SIGTERM);
            asked = true;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
            ADD_FAILURE() << "Ruv did not end";
            kill(pid, SIGKILL);
            break;
        }
    }
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace

TEST(ConsoleHeadless, AFloodOfPrintReachesStandardOutputWithOneNotice)
{
    const char *home = getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const std::string doc = std::string(home) + "/flood.ruvpat";
    std::ofstream(doc) << flood_document();
    const std::string notice =
        "flood: Too many lines (more than 10000) were posted to the Ruv Console at once; output truncated.";
    const ProcessRun run = run_until(doc, notice);
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream in(run.out);
    // Rows that start-up posts (a missing MIDI driver, say) share the queue with the
    // flood's: every row before the notice counts, but for the version banner, which the
    // program writes before its console exists.
    long bangs = 0, notices = 0, before = 0;
    bool bangAfterNotice = false;
    for (std::string l; std::getline(in, l);) {
        if (l == notice) {
            ++notices;
            continue;
        }
        const bool banner = l.rfind("Ruv ", 0) == 0 && l.find(": ") == std::string::npos;
        if (notices == 0 && !banner) ++before;
        if (l == "flood: bang") {
            ++bangs;
            bangAfterNotice = bangAfterNotice || notices > 0;
        }
    }
    EXPECT_GT(bangs, 9900);
    EXPECT_EQ(before, 9999) << "the queue holds one row less than its size";
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(bangAfterNotice) << "the notice follows the rows that fitted";
}
