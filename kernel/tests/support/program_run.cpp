// Starting, waiting for and reading the output of the programs the tests run.
#include "program_run.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

// Runs external programs with posix_spawn, sends their output to a file and turns the way they
// ended into one integer. start_program gives a process id, which one of the finish_program
// overloads must reap. run_program joins the two steps, while run_document_until watches the
// growing output file between them and ends the program itself.
extern char **environ;

namespace ruvtest {

namespace {

int status_of(int status)
{
    // An exit with 3 gives 3; an end by SIGTERM, signal 15, gives 128 + 15 = 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

pid_t start_program(std::vector<std::string> args, const std::filesystem::path &output)
{
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 has to be opened before it is duplicated onto 2. Sharing one open file, both
    // streams write at a common offset and neither overwrites the other.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

int finish_program(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return status_of(status);
}

int finish_program(pid_t pid, int milliseconds)
{
    int status = 0;
    // The first check comes before any sleep, so even a limit of 0 collects a child that has
    // already ended. On a timeout the child is neither killed nor reaped, and its id stays valid
    // for another call.
    for (int waited = 0; waited <= milliseconds; waited += 50) {
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) return status_of(status);
        // No child of ours by that id (one already waited for, say): nothing to wait for.
        if (got < 0 && errno != EINTR) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

std::string read_text_file(const std::filesystem::path &file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int run_program(std::vector<std::string> args, const std::filesystem::path &output, int milliseconds)
{
    const pid_t pid = start_program(std::move(args), output);
    if (pid < 0) return -1;
    return milliseconds < 0 ? finish_program(pid) : finish_program(pid, milliseconds);
}

DocumentRun run_document_until(const std::string &program, const std::string &document, const std::string &line,
                               const std::filesystem::path &output)
{
    DocumentRun run;
    const pid_t pid = start_program({program, document}, output);
    if (pid < 0) return run;
    run.reached = wait_for([&] { return read_text_file(output).find(line) != std::string::npos; });
    kill(pid, SIGTERM);
    run.status = finish_program(pid);
    // Read again after the process has ended, so that what it wrote while shutting down is
    // included.
    run.text = read_text_file(output);
    return run;
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    if (what.empty()) return 0;
    // Moving on by one character counts overlaps: "aa" is found twice in "aaa", at 0 and 1.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace ruvtest
