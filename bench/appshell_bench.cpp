// The application shell's speed: the Ruv program's headless start-up until its main
// loop runs (a process per iteration, with a private root), and a message to the
// application object found at the end of its table against one near its start.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/symbol.h"

extern char **environ;

namespace {

// Starts Ruv without a display, waits for the line that ends the main start-up (the
// loop runs next) and answers the seconds it took; the process is then stopped.
double one_startup(const std::string &root)
{
    std::string program = RUV_PROGRAM, rootarg = "-ruvroot=" + root, trace = "-trace-startup";
    char *argv[] = {program.data(), rootarg.data(), trace.data(), nullptr};
    std::vector<std::string> env_text;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env_text.emplace_back(*e);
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
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    double seconds = 0;
    if (spawned == 0) {
        std::string text;
        char buffer[4096];
        while (text.find("startup: start eventcontext_end") == std::string::npos) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, (size_t)n);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        kill(pid, SIGTERM);
        while (read(out[0], buffer, sizeof buffer) > 0) {
        }
        waitpid(pid, nullptr, 0);
    }
    close(out[0]);
    return seconds;
}

void BM_HeadlessStartupToTheMainLoop(benchmark::State &state)
{
    const std::string root =
        std::filesystem::temp_directory_path() / ("ruv-bench-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(root + "/home");
    for (auto _ : state) state.SetIterationTime(one_startup(root));
    std::filesystem::remove_all(root);
    state.SetLabel("ms per start-up");
}
BENCHMARK(BM_HeadlessStartupToTheMainLoop)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One float each, both answered without an effect: "interval" (second row) with a
// value out of its range, "db.search" (the last row, a legacy message).
void send_to_application(benchmark::State &state, const char *selector)
{
    object *app = (object *)gensym("ruv")->thing;
    symbol *s = gensym(selector);
    atom a;
    atom_setfloat(&a, 0.5);
    for (auto _ : state) benchmark::DoNotOptimize(typedmess(app, s, 1, &a));
    state.SetItemsProcessed(state.iterations());
}

void BM_MessageNearTheTableStart(benchmark::State &state)
{
    send_to_application(state, "interval");
}
BENCHMARK(BM_MessageNearTheTableStart);

void BM_MessageAtTheTableEnd(benchmark::State &state)
{
    send_to_application(state, "db.search");
}
BENCHMARK(BM_MessageAtTheTableEnd);

}  // namespace
