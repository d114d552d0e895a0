// The JACK MIDI endpoint service. JACK merges whatever reaches one input port, so
// every mirrored source gets an input port of Ruv's own client, and every destination
// an output port. The process callback never blocks: received events go into one
// lock-free queue that a reader thread empties into the MIDI system, and each output
// link has a lock-free queue of its own that the callback drains, placing each
// message on the frame of its host time.
#include <dirent.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <semaphore.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "bundles/drivers/portmesh/service.h"
#include "ruv/lockfreequeue.h"

namespace portmesh {
namespace {

constexpr long kRecordBytes = 512;
constexpr long kRecordData = kRecordBytes - 16;
constexpr long kMaxLinks = 1024;

struct Record {
    midiportinfo *port;  // received: the port; sent: unused
    int32_t length;
    int32_t spare;
    double time_ms;  // host time (received: the event's frame time)
    uint8_t data[kRecordBytes - 24];
};
static_assert(sizeof(Record) == kRecordBytes);
constexpr long kRecordPayload = sizeof(Record::data);

struct JackLink : Link {
    jack_port_t *own = nullptr;
    std::string peer;                 // full name of the endpoint, empty for Ruv's own
    std::atomic<bool> active{false};  // the process callback serves it
    std::atomic<bool> gone{false};    // removed: the callback skips it, its port is unregistered
    std::atomic<long> dropped{0};     // received events the full queue had no room for
    lockfreequeue *outgoing = nullptr;
    std::mutex senders;  // one sender into the queue at a time; never taken by the callback
    // Process callback only: a message whose frame lies beyond the current period.
    Record pending{};
    bool has_pending = false;
};

class JackService final : public Service {
public:
    JackService(jack_client_t *c, ServiceClient *client) : client_(c), owner_(client)
    {
        incoming_ = lockfreequeue_new(4096, kRecordBytes);
        sem_init(&wake_, 0, 0);
        reader_ = std::thread([this] { read_loop(); });
        jack_set_process_callback(client_, &JackService::process, this);
        jack_set_port_registration_callback(client_, &JackService::registration, this);
        jack_on_shutdown(client_, &JackService::shutdown, this);
    }

    bool activate() { return jack_activate(client_) == 0; }

    ~JackService() override
    {
        jack_deactivate(client_);
        jack_client_close(client_);
        stopping_.store(true);
        sem_post(&wake_);
        reader_.join();
        sem_destroy(&wake_);
        for (long i = 0; i < count_.load(); ++i) {
            JackLink *l = links_[static_cast<size_t>(i)].load();
            if (l && l->outgoing) lockfreequeue_free(l->outgoing);
            delete l;
        }
        lockfreequeue_free(incoming_);
    }

    std::vector<Endpoint> endpoints(bool sources) override
    {
        std::vector<Endpoint> list;
        if (dead_.load()) return list;
        const char **names = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                            sources ? JackPortIsOutput : JackPortIsInput);
        if (!names) return list;
        for (const char **n = names; *n; ++n) {
            jack_port_t *p = jack_port_by_name(client_, *n);
            if (!p || jack_port_is_mine(client_, p)) continue;
            Endpoint e;
            e.id = static_cast<int64_t>(jack_port_uuid(p));
            e.name = *n;
            e.address = *n;
            e.physical = (jack_port_flags(p) & JackPortIsPhysical) != 0;
            list.push_back(std::move(e));
        }
        jack_free(names);
        return list;
    }

    Link *connect(const Endpoint &e, bool source, midiportinfo *port) override
    {
        JackLink *l = make_link(nullptr, source, port);
        if (!l) return nullptr;
        if (!reconnect(l, e)) {
            // The link stays registered (the callback may hold it) for a later reconnect.
        }
        return l;
    }

    bool reconnect(Link *link, const Endpoint &e) override
    {
        auto *l = static_cast<JackLink *>(link);
        l->peer = e.address;
        const char *own = jack_port_name(l->own);
        int r = l->input ? jack_connect(client_, e.address.c_str(), own)
                         : jack_connect(client_, own, e.address.c_str());
        l->active.store(true, std::memory_order_release);
        return r == 0 || r == EEXIST;
    }

    void disconnect(Link *link) override
    {
        auto *l = static_cast<JackLink *>(link);
        if (!l->peer.empty() && !dead_.load()) jack_port_disconnect(client_, l->own);
        l->peer.clear();
    }

    Link *own_endpoint(const char *name, bool input, midiportinfo *port, int64_t *id) override
    {
        JackLink *l = make_link(name, input, port);
        if (!l) return nullptr;
        if (id) *id = static_cast<int64_t>(jack_port_uuid(l->own));
        l->active.store(true, std::memory_order_release);
        return l;
    }

    void remove(Link *link) override
    {
        auto *l = static_cast<JackLink *>(link);
        if (l->gone.exchange(true)) return;
        l->active.store(false);
        // The callback never looks at a gone link from its next period on; one it is in
        // may still hold the port's buffer, so the port goes once that period is over.
        // The record itself lives as long as the service: the callback's list keeps it.
        const uint64_t period = period_.load();
        if (period & 1) wait_for_period_end(period);
        if (!dead_.load()) jack_port_unregister(client_, l->own);
        l->own = nullptr;
    }

    void send(Link *link, const uint8_t *bytes, long n, double host_ms) override
    {
        auto *l = static_cast<JackLink *>(link);
        if (!l || l->input || n <= 0) return;
        std::lock_guard lock(l->senders);
        // Longer data goes out in pieces, each at the same time.
        for (long at = 0; at < n; at += kRecordPayload) {
            Record r{};
            r.length = static_cast<int32_t>(n - at < kRecordPayload ? n - at : kRecordPayload);
            r.time_ms = host_ms;
            memcpy(r.data, bytes + at, static_cast<size_t>(r.length));
            if (lockfreequeue_push(l->outgoing, &r) != LOCKFREEQUEUE_OK) {
                dropped_out_.fetch_add(1);
                return;
            }
        }
    }

private:
    JackLink *make_link(const char *name, bool input, midiportinfo *port)
    {
        if (dead_.load()) return nullptr;
        long index = count_.load();
        if (index >= kMaxLinks) return nullptr;
        char generated[64];
        if (!name) {
            snprintf(generated, sizeof generated, "%s %ld", input ? "in" : "out", ++serial_);
            name = generated;
        }
        jack_port_t *p = jack_port_register(client_, name, JACK_DEFAULT_MIDI_TYPE,
                                            input ? JackPortIsInput : JackPortIsOutput, 0);
        if (!p) return nullptr;
        auto *l = new JackLink;
        l->own = p;
        l->port = port;
        l->input = input;
        if (!input) l->outgoing = lockfreequeue_new(1024, kRecordBytes);
        links_[static_cast<size_t>(index)].store(l, std::memory_order_release);
        count_.store(index + 1, std::memory_order_release);
        return l;
    }

    static int process(jack_nframes_t frames, void *arg)
    {
        auto *self = static_cast<JackService *>(arg);
        self->period_.fetch_add(1);  // odd while a period runs
        self->run_period(frames);
        self->period_.fetch_add(1);
        return 0;
    }

    // Waits until the period counted `period` is over: a server that stopped running
    // periods (halted, or gone) is not waited for longer than a few of them would take.
    void wait_for_period_end(uint64_t period)
    {
        for (int i = 0; i < 1000 && period_.load() == period && !dead_.load(); ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    void run_period(jack_nframes_t frames)
    {
        jack_nframes_t start = jack_last_frame_time(client_);
        // JACK's clock and the host clock, both in microseconds, may differ by an offset.
        jack_time_t jack_now = 0;
        const double offset_ms = host_now_ms_beside([] { return jack_get_time(); }, jack_now);
        const double offset_us = static_cast<double>(jack_now) - offset_ms * 1000.0;
        // Where now lies in this period's frames, and frames per millisecond: a message
        // goes on the frame its time is away from now (JACK's own estimate of the frame
        // of a time strays while periods come late on a busy machine).
        jack_nframes_t since_frames = 0;
        const double now_ms =
            host_now_ms_beside([this] { return jack_frames_since_cycle_start(client_); }, since_frames);
        const double since = static_cast<double>(since_frames);
        const double per_ms = static_cast<double>(jack_get_sample_rate(client_)) / 1000.0;
        bool woke = false;
        long n = count_.load(std::memory_order_acquire);
        for (long i = 0; i < n; ++i) {
            JackLink *l = links_[static_cast<size_t>(i)].load(std::memory_order_acquire);
            if (!l || l->gone.load()) continue;
            void *buffer = jack_port_get_buffer(l->own, frames);
            if (!buffer) continue;
            if (l->input) {
                if (!l->active.load(std::memory_order_acquire)) continue;
                jack_nframes_t events = jack_midi_get_event_count(buffer);
                for (jack_nframes_t e = 0; e < events; ++e) {
                    jack_midi_event_t ev;
                    if (jack_midi_event_get(&ev, buffer, e) != 0 || ev.size == 0) continue;
                    double t_us = static_cast<double>(jack_frames_to_time(client_, start + ev.time));
                    double host_ms = (t_us - offset_us) / 1000.0;
                    for (size_t at = 0; at < ev.size; at += kRecordPayload) {
                        Record r;
                        r.port = l->port;
                        r.length = static_cast<int32_t>(ev.size - at < static_cast<size_t>(kRecordPayload)
                                                            ? ev.size - at
                                                            : static_cast<size_t>(kRecordPayload));
                        r.spare = 0;
                        r.time_ms = host_ms;
                        memcpy(r.data, ev.buffer + at, static_cast<size_t>(r.length));
                        woke = true;
                        if (lockfreequeue_push(incoming_, &r) != LOCKFREEQUEUE_OK) {
                            l->dropped.fetch_add(1, std::memory_order_relaxed);
                            break;  // the rest of this message is of no use
                        }
                    }
                }
            } else {
                jack_midi_clear_buffer(buffer);
                if (!l->active.load(std::memory_order_acquire)) continue;
                jack_nframes_t last = 0;
                for (;;) {
                    if (!l->has_pending) {
                        if (lockfreequeue_pop(l->outgoing, &l->pending) != LOCKFREEQUEUE_OK) break;
                        l->has_pending = true;
                    }
                    long frame = 0;
                    if (l->pending.time_ms > 0)
                        frame = static_cast<long>(since + (l->pending.time_ms - now_ms) * per_ms + 0.5);
                    if (frame >= static_cast<long>(frames)) break;  // a later period's
                    if (frame < static_cast<long>(last)) frame = static_cast<long>(last);
                    if (jack_midi_event_write(buffer, static_cast<jack_nframes_t>(frame), l->pending.data,
                                              static_cast<size_t>(l->pending.length)) != 0)
                        break;  // the buffer is full: the rest waits for the next period
                    last = static_cast<jack_nframes_t>(frame);
                    l->has_pending = false;
                }
            }
        }
        if (woke) sem_post(&wake_);
    }

    void read_loop()
    {
        Record r;
        for (;;) {
            while (lockfreequeue_pop(incoming_, &r) == LOCKFREEQUEUE_OK)
                owner_->received(r.port, r.data, r.length, r.time_ms);
            report_dropped();
            if (stopping_.load()) return;
            timespec until{};
            clock_gettime(CLOCK_REALTIME, &until);
            until.tv_nsec += 100 * 1000 * 1000;
            if (until.tv_nsec >= 1000000000) {
                until.tv_sec += 1;
                until.tv_nsec -= 1000000000;
            }
            sem_timedwait(&wake_, &until);
        }
    }

    // After what the queue held: the messages it had no room for, counted by port.
    void report_dropped()
    {
        for (long i = 0, n = count_.load(std::memory_order_acquire); i < n; ++i) {
            JackLink *l = links_[static_cast<size_t>(i)].load(std::memory_order_acquire);
            if (!l || !l->input || l->gone.load()) continue;
            if (long count = l->dropped.exchange(0, std::memory_order_relaxed); count > 0 && l->port)
                owner_->dropped(l->port, count);
        }
    }

    static void registration(jack_port_id_t, int, void *arg)
    {
        static_cast<JackService *>(arg)->owner_->endpoints_changed();
    }

    static void shutdown(void *arg)
    {
        auto *self = static_cast<JackService *>(arg);
        self->dead_.store(true);
        self->owner_->endpoints_changed();
    }

    jack_client_t *client_;
    ServiceClient *owner_;
    lockfreequeue *incoming_ = nullptr;
    sem_t wake_;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> dead_{false};
    std::array<std::atomic<JackLink *>, kMaxLinks> links_{};
    std::atomic<long> count_{0};
    std::atomic<uint64_t> period_{0};  // two steps per period of the callback
    long serial_ = 0;
    std::atomic<long> dropped_out_{0};
};

void quiet(const char *) {}

// Whether a server the client library would reach may be running: its socket (or, for
// the older server, its folder) lies in the shared-memory folder. With no server a
// client's open still costs milliseconds (the library sets up its metadata store and a
// thread before it finds no socket), which every start-up without a server would pay.
// Where that folder cannot be read the library looks for itself.
bool server_may_run()
{
    const char *named = std::getenv("JACK_DEFAULT_SERVER");
    const std::string socket = std::string("jack_") + (named && *named ? named : "default") + "_",
                      older = "jack-" + std::to_string(getuid());
    DIR *folder = opendir("/dev/shm");
    if (!folder) return true;
    bool found = false;
    while (const dirent *e = readdir(folder)) {
        if (strncmp(e->d_name, socket.c_str(), socket.size()) == 0 || older == e->d_name) {
            found = true;
            break;
        }
    }
    closedir(folder);
    return found;
}

}  // namespace

std::unique_ptr<Service> open_jack(const char *client_name, ServiceClient *client, std::string *why)
{
    // The client library is opened only once a server may answer.
    if (!server_may_run()) {
        if (why) *why = "no JACK server answers";
        return nullptr;
    }
    if (!jack_library_opens()) {
        if (why) *why = "the JACK client library cannot be loaded";
        return nullptr;
    }
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status{};
    jack_client_t *c = jack_client_open(client_name, JackNoStartServer, &status);
    if (!c) {
        if (why) *why = "no JACK server answers";
        return nullptr;
    }
    auto service = std::make_unique<JackService>(c, client);
    if (!service->activate()) {
        if (why) *why = "the JACK client could not be activated";
        return nullptr;
    }
    return service;
}

}  // namespace portmesh
