// Audio devices for the tests, on a machine without a sound card: ALSA's "default"
// pointed at the null plug-in (any rate, up to 256 channels, no clock) by a private
// ~/.asoundrc, and a private JACK server with the dummy backend (a real clock) whose
// name the process's JACK clients then use.
#pragma once

#include <string>

namespace ruvtest {

// Writes ~/.asoundrc of the test run before the process first reads ALSA's settings.
void use_null_alsa_device();

// A JACK server of this test alone: "jackd -d dummy" at the given rate and period,
// made the default server of the process while it runs (JACK_DEFAULT_SERVER). Every
// test that needs a JACK server makes it through this class, and one such server runs
// on the machine at a time (a lock file under /tmp that every test process shares,
// waited for): servers starting and stopping side by side share JACK's one registry and
// have been seen to leave a client waiting for an answer forever. A process runs one
// server, which its tests share while they overlap (they must ask for the same rate
// and period). Each step of a server's start and stop is noted on standard error, so
// that the output of a test stopped on its time-out shows the step it reached; no wait
// of either is without a bound.
class JackServer {
public:
    JackServer(int rate = 48000, int period = 256);
    ~JackServer();
    JackServer(const JackServer &) = delete;
    JackServer &operator=(const JackServer &) = delete;

    // True once a client could connect; otherwise why() says what went wrong.
    bool running() const { return running_; }
    const std::string &why() const { return why_; }
    const std::string &name() const { return name_; }

    // Sends the server's process a signal, for a test of a server that crashes
    // (SIGKILL) or stops answering (SIGSTOP). False when the process runs
    // no server, or when another user shares it (it would lose its server too).
    bool send_signal(int number);
    // Whether this process runs a server now (one that its tests share).
    static bool in_use();

private:
    std::string name_;
    std::string why_;
    bool joined_ = false;  // a user of the process's server
    bool running_ = false;
};

// Points the process's JACK clients at a server that does not exist while it lives,
// for a test of what happens without JACK in a process that may run a server.
class NoJackServer {
public:
    NoJackServer();
    ~NoJackServer();
    NoJackServer(const NoJackServer &) = delete;
    NoJackServer &operator=(const NoJackServer &) = delete;

private:
    std::string previous_;
    bool had_ = false;
};

}  // namespace ruvtest
