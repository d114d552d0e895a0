// Audio devices for the tests, on a machine without a sound card: ALSA's "default"
// pointed at the null plug-in (any rate, up to 256 channels, no clock) by a private
// ~/.asoundrc, and a private JACK server with the dummy backend (a real clock) whose
// name the process's JACK clients then use.
#pragma once

#include <sys/types.h>

#include <string>

namespace ruvtest {

// Writes ~/.asoundrc of the test run before the process first reads ALSA's settings.
void use_null_alsa_device();

// A JACK server of this test alone: "jackd -d dummy" at the given rate and period,
// made the default server of the process while it runs (JACK_DEFAULT_SERVER). One such
// server runs on the machine at a time (a lock file under /tmp that every test process
// shares, waited for): JACK allows few servers, and clients of the same name collide
// even on different servers (their sockets are named after the client alone).
class JackServer {
public:
    JackServer(int rate = 48000, int period = 256);
    ~JackServer();
    JackServer(const JackServer &) = delete;
    JackServer &operator=(const JackServer &) = delete;

    // True once a client could connect.
    bool running() const { return running_; }
    const std::string &name() const { return name_; }

private:
    std::string name_;
    pid_t pid_ = -1;
    int slot_ = -1;
    bool running_ = false;
};

}  // namespace ruvtest
