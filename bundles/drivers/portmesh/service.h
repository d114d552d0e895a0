// The endpoint service under the system MIDI driver: the ALSA sequencer where it can
// be opened, else a JACK server. The driver sees both through this interface: the
// other programs' and devices' endpoints, a link of its own to each (or an endpoint of
// its own that others see), bytes sent at a host time, and bytes received with theirs.
// Host time is CLOCK_MONOTONIC in milliseconds; 0 means "at once".
#pragma once

#include <stdint.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "ruv/sysmidi.h"

namespace portmesh {

inline double host_now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Reads another clock (read(), any value) at the host time answered: the host clock is
// read before and after it, and the reading whose two host times lie closest together
// is taken, at their midpoint. A thread that the system stops between two clock reads
// would otherwise put the two clocks apart by as long as it was stopped.
template <typename Read>
double host_now_ms_beside(Read read, decltype(read()) &value, int tries = 4)
{
    double best_ms = 0, best_width = 0;
    for (int i = 0; i < tries; ++i) {
        const double before = host_now_ms();
        const auto v = read();
        const double after = host_now_ms();
        if (i == 0 || after - before < best_width) {
            best_width = after - before;
            best_ms = (before + after) / 2;
            value = v;
        }
        // Close enough: two reads with nothing between them.
        if (best_width < 0.005) break;
    }
    return best_ms;
}

// An endpoint of another program or device.
struct Endpoint {
    int64_t id = 0;         // unique while it exists
    std::string name;       // display name
    std::string address;    // what the service connects to
    bool physical = false;  // belongs to a device
};

// The driver's side of one port: what the service made for it.
struct Link {
    virtual ~Link() = default;
    midiportinfo *port = nullptr;
    bool input = false;
};

// What the service calls back. Both may run on the service's own threads.
struct ServiceClient {
    virtual ~ServiceClient() = default;
    // One received packet of the port's link (never empty).
    virtual void received(midiportinfo *port, const uint8_t *bytes, long n, double host_ms) = 0;
    // Received messages of the port's link that a full queue of the service dropped.
    virtual void dropped(midiportinfo *port, long count) = 0;
    // The list of endpoints changed.
    virtual void endpoints_changed() = 0;
};

class Service {
public:
    virtual ~Service() = default;
    // Everything below runs on the main thread, except send().
    // Sources (others' ports that send) or destinations (that receive).
    virtual std::vector<Endpoint> endpoints(bool sources) = 0;
    // A link receiving from a source, or sending to a destination; null on failure.
    virtual Link *connect(const Endpoint &e, bool source, midiportinfo *port) = 0;
    // Points an existing link at another endpoint (a device that came back).
    virtual bool reconnect(Link *link, const Endpoint &e) = 0;
    // Stops receiving or sending through the link; it stays for reconnect().
    virtual void disconnect(Link *link) = 0;
    // An endpoint of Ruv's own others can connect to: a destination (input) or a
    // source (output); its id is written to *id. Null on failure.
    virtual Link *own_endpoint(const char *name, bool input, midiportinfo *port, int64_t *id) = 0;
    // Removes a link made by own_endpoint.
    virtual void remove(Link *link) = 0;
    // Queues a message for the link's endpoint; any thread, one sender per link.
    virtual void send(Link *link, const uint8_t *bytes, long n, double host_ms) = 0;
};

// The services, each null when it cannot be had here; `why` gets a reason.
std::unique_ptr<Service> open_alsa(const char *client_name, ServiceClient *client, std::string *why);
std::unique_ptr<Service> open_jack(const char *client_name, ServiceClient *client, std::string *why);

// Whether the JACK client library, opened on first use, is there (it is opened now).
bool jack_library_opens();
// The same for the ALSA library.
bool alsa_library_opens();

}  // namespace portmesh
