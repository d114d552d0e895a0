// Times the Ruv program's start-up: from the spawn of a process to the line that ends
// its main start-up (the main loop runs next), or to its first output line, after
// which the process is stopped.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char **environ;

namespace ruvbench {

// Seconds from the spawn until the output holds `until` (a whole first line when it
// is empty), 0 when the program could not start. root is the private root
// (-ruvroot), args follow it; with_display keeps DISPLAY (and the X authority) so that
// the program connects to that server, otherwise it runs headless. With `home` given
// the program runs with its own folders (its resources, init files and interface
// file) and that folder as the user's home, as a new user starts it. `at_output` is
// called with the running process once its output holds `until`, before it is stopped.
inline double time_program_output(const std::string &root, std::vector<std::string> args, bool with_display,
                                  const std::string &until, const std::string &home = {},
                                  const std::function<void(pid_t)> &at_output = {})
{
    std::string program = RUV_PROGRAM, rootarg = "-ruvroot=" + root, homevar = "HOME=" + home;
    std::vector<char *> argv{program.data()};
    if (home.empty()) argv.push_back(rootarg.data());
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text;
    if (!home.empty()) env_text.push_back(homevar);
    for (char **e = environ; *e; ++e)
        if ((with_display || std::strncmp(*e, "DISPLAY=", 8) != 0) &&
            (home.empty() || (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_", 4) != 0)))
            env_text.emplace_back(*e);
    std::vector<char *> env;
    for (auto &e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    double seconds = 0;
    if (spawned == 0) {
        std::string text;
        char buffer[4096];
        auto done = [&] {
            return until.empty() ? text.find('\n') != std::string::npos
                                 : text.find(until) != std::string::npos;
        };
        while (!done()) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, (size_t)n);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (at_output && done()) at_output(pid);
        kill(pid, SIGTERM);
        while (read(out[0], buffer, sizeof buffer) > 0) {
        }
        waitpid(pid, nullptr, 0);
    }
    close(out[0]);
    return seconds;
}

// Seconds from the spawn to the end of the main start-up.
inline double time_program_startup(const std::string &root, bool with_display)
{
    return time_program_output(root, {"-trace-startup"}, with_display, "startup: start eventcontext_end");
}

}  // namespace ruvbench
