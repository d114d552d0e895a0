// The MIDI world of the driver tests: once per test program, a JACK server of its own
// (the dummy backend, 48 kHz, 256 frames, under a private server name) and the MIDI
// system with the system MIDI driver and the synthesiser driver loaded from a
// "mididrivers" folder, as the program loads them. A peer client plays the other
// programs: it registers MIDI and audio ports, sends events and records what reaches
// it with the frame it arrived on.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ruv/sysmidi.h"

namespace jackworld {

// Starts the server and the MIDI system the first time; false (with a test failure)
// when that cannot be done.
bool ready();
const std::string &server_name();
// Whether the process had a library of that name mapped when the MIDI system had just
// loaded its drivers, before any test played a note (the world stays up for the rest
// of the process), or has one mapped now.
bool mapped_at_setup(const std::string &library);
bool mapped_now(const std::string &library);
// The application name the system MIDI driver names its client and own ports after,
// and the name of one of those ports ("to", "from" and 1 or 2).
const std::string &app_name();
std::string own(const char *direction, int n);

// Runs the main thread's queue until the test answers true or `ms` pass.
bool pump_until(const std::function<bool()> &done, int ms = 5000);

midiportinfo *port(const char *name, bool isinput);

struct Received {
    std::string port;  // short name of the peer's port
    std::vector<unsigned char> bytes;
    jack_nframes_t frame;  // absolute frame time
    // The period it came in: its first frame, and when the server began it on its clock
    // (microseconds of jack_get_time()).
    jack_nframes_t period_frame;
    double period_usecs;
};

class Peer {
public:
    explicit Peer(const std::string &name);
    ~Peer();
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    jack_client_t *client() const { return client_; }
    const std::string &name() const { return name_; }
    // A MIDI port (output: it sends, a source for Ruv); its full name.
    std::string add_midi(const std::string &shortname, bool output);
    void remove_port(const std::string &shortname);
    // An audio input port whose peak is measured.
    std::string add_audio_in(const std::string &shortname);
    // Queues one event for the next period of that output port.
    void send(const std::string &shortname, std::vector<unsigned char> bytes);
    std::vector<Received> received();
    // The server's time (microseconds of jack_get_time()) of the frame the last event
    // sent went out on, as the server maps frames to times.
    jack_time_t last_sent_usecs();
    float peak();
    void clear();
    // Periods the server reported late since the peer opened: an event of a MIDI port
    // is gone with a period its reader missed, so a lost event beside one tells why.
    int xruns() const { return xruns_.load(); }

private:
    static int process(jack_nframes_t frames, void *arg);
    static int xrun(void *arg);
    struct Port {
        std::string name;
        jack_port_t *port;
        int kind;  // 0 MIDI in, 1 MIDI out, 2 audio in
    };
    std::string name_;
    jack_client_t *client_ = nullptr;
    std::mutex lock_;
    std::vector<Port> ports_;
    std::vector<std::pair<std::string, std::vector<unsigned char>>> outgoing_;
    std::vector<Received> received_;
    float peak_ = 0;
    jack_time_t last_sent_usecs_ = 0;
    std::atomic<int> xruns_{0};
};

}  // namespace jackworld
