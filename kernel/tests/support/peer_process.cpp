// The registry of test peers and the starting and reaping of peer processes.
#include "peer_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

// Looks up and runs named peer functions, and starts the running executable again as a separate
// process that takes on one of those roles. RUV_TEST_PEER objects fill one shared table during
// static initialisation. A parent builds a command line whose first argument carries the peer's
// name. The child recognises that argument, finds the function in its own copy of the table and
// hands back the result as its exit status.
extern char **environ;

namespace ruvtest {

namespace {

constexpr const char *kOption = "--ruv-test-peer=";

std::map<std::string, PeerMain> &peers()
{
    // A function-local static is built on first use, so registrations from other source files find
    // a ready table whatever order their static objects are constructed in.
    static std::map<std::string, PeerMain> table;
    return table;
}

}  // namespace

PeerRegistration::PeerRegistration(const char *name, PeerMain fn)
{
    peers()[name] = fn;
}

bool asked_to_run_peer(int argc, char **argv)
{
    return argc >= 2 && std::strncmp(argv[1], kOption, std::strlen(kOption)) == 0;
}

bool run_peer_if_asked(int argc, char **argv, int *status)
{
    if (!asked_to_run_peer(argc, argv)) return false;
    const auto it = peers().find(argv[1] + std::strlen(kOption));
    // An unknown name still counts as handled, with status 127, so the child does not go on to run
    // the tests.
    if (it == peers().end()) {
        *status = 127;
        return true;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    *status = it->second(args);
    return true;
}

PeerProcess::PeerProcess(const std::string &name, const std::vector<std::string> &args, int patience_ms)
    : patience_ms_(patience_ms)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = 0;
    std::vector<std::string> words{self, kOption + name};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, self, nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
}

int PeerProcess::wait()
{
    // Once the child is reaped pid_ is -1, so a later call, the destructor's included, returns the
    // stored status and does not wait again.
    if (pid_ <= 0) return status_;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms_);
    int raw = 0;
    while (waitpid(pid_, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &raw, 0);
            pid_ = -1;
            return status_ = -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    return status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

PeerProcess::~PeerProcess()
{
    wait();
}

}  // namespace ruvtest
