// Runs the Ruv program on a document without a display, as "make run" does here,
// and gives what it wrote to its standard output.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace builtins_test {

// Runs the program on the document without a display, as "make run" does here, and
// stops it (SIGTERM) once its standard output holds `last`, or after 60 s.
inline std::string run_program_until(const std::string &document, const std::string &last)
{
    const char *home = getenv("RUV_TEST_HOME");
    std::vector<std::string> args{RUV_PROGRAM, std::string("-ruvroot=") + (home ? home : "/tmp"), document};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char *> env;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
    env.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, RUV_PROGRAM, &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    if (spawned != 0) {
        close(out[0]);
        return text;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool stopped = false;
    for (;;) {
        pollfd fd{out[0], POLLIN, 0};
        poll(&fd, 1, 50);
        if (fd.revents & (POLLIN | POLLHUP)) {
            char buffer[4096];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        if (!stopped &&
            (text.find(last + "\n") != std::string::npos || std::chrono::steady_clock::now() > deadline)) {
            kill(pid, SIGTERM);
            stopped = true;
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return text;
}

}  // namespace builtins_test
