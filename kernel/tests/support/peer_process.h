// Peer processes of the tests: a test program runs again as a named peer
// (`<program> --ruv-test-peer=<name> args...`) to play the other side of a
// conversation between two processes. The peer's function runs after the kernel's
// early start-up, on the main thread; its result is the process's exit status.
//
//   RUV_TEST_PEER(echo_server) { ...; return 0; }
//   PeerProcess peer("echo_server", {"7000"});
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ruvtest {

using PeerMain = int (*)(const std::vector<std::string> &args);

struct PeerRegistration {
    PeerRegistration(const char *name, PeerMain fn);
};

// True when argv[1] names a peer ("--ruv-test-peer=NAME").
bool asked_to_run_peer(int argc, char **argv);

// Runs the peer named by argv[1] ("--ruv-test-peer=NAME") with the arguments after
// it; false when argv names no peer (the program runs its tests).
bool run_peer_if_asked(int argc, char **argv, int *status);

// Starts this program as the named peer; the destructor waits for it to end
// (killing it after `patience_ms`).
class PeerProcess {
public:
    PeerProcess(const std::string &name, const std::vector<std::string> &args, int patience_ms = 10000);
    ~PeerProcess();
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    pid_t pid() const { return pid_; }
    // Waits for the end; the exit status, or -1 when it had to be killed.
    int wait();

private:
    pid_t pid_ = -1;
    int patience_ms_;
    int status_ = -1;
};

}  // namespace ruvtest

#define RUV_TEST_PEER(name)                                                               \
    static int name##_peer_main(const std::vector<std::string> &args);                    \
    static ::ruvtest::PeerRegistration name##_peer_registration(#name, name##_peer_main); \
    static int name##_peer_main([[maybe_unused]] const std::vector<std::string> &args)
