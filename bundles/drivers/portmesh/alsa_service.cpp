// The ALSA sequencer endpoint service. One input port of Ruv's client is subscribed
// to every mirrored source (events tell their sender, which gives the link); one
// output port sends to each destination directly. Ruv's own endpoints are ports of
// the client that others subscribe to. System:Announce tells of ports coming and
// going. A reader thread receives; sends are scheduled on a queue in real time.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "bundles/drivers/portmesh/alsa_rules.h"
#include "bundles/drivers/portmesh/service.h"

namespace portmesh {
namespace {

// One endpoint as the sequencer knows it. Output links have an encoder and are used by send();
// input links have none and are looked up by read_loop() to find their port.
struct AlsaLink : Link {
    int aclient = -1, aport = -1;  // the endpoint (or, for Ruv's own, our port)
    bool own = false;
    bool connected = false;
    snd_midi_event_t *encoder = nullptr;
    // Held for a whole send(), because the encoder keeps state between bytes. It is taken before
    // seq_lock_.
    std::mutex senders;
};

// Callers' threads and the reader thread share one sequencer handle, so the methods take seq_lock_
// around their work with the handle and the link map.
class AlsaService final : public Service {
public:
    AlsaService(snd_seq_t *seq, ServiceClient *client) : seq_(seq), owner_(client)
    {
        self_ = snd_seq_client_id(seq_);
        snd_midi_event_new(4096, &decoder_);
        // Turns running status off in the decoder. Events of all sources pass through this one
        // decoder, so two notes in a row with the same status would otherwise lose the second
        // one's status byte.
        snd_midi_event_no_status(decoder_, 1);
    }

    bool start(const char *name, std::string *why)
    {
        snd_seq_set_client_name(seq_, name);
        // Without SUBS_WRITE other clients cannot subscribe to this port themselves; the service
        // makes its subscriptions in reconnect().
        in_ = snd_seq_create_simple_port(seq_, "Ruv Input Port", SND_SEQ_PORT_CAP_WRITE,
                                         SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        out_ = snd_seq_create_simple_port(seq_, "Ruv Output Port", SND_SEQ_PORT_CAP_READ,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (in_ < 0 || out_ < 0) {
            *why = "couldn't create its ports";
            return false;
        }
        // Without this subscription no port or client events would reach read_loop(), and the
        // owner would not hear of changes.
        snd_seq_connect_from(seq_, in_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        queue_ = snd_seq_alloc_queue(seq_);
        if (queue_ >= 0) {
            snd_seq_start_queue(seq_, queue_, nullptr);
            // The start of the queue is itself a buffered event, so it is flushed before the host
            // time is noted as the queue's zero.
            snd_seq_drain_output(seq_);
            queue_start_ms_ = host_now_ms();
        }
        if (pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
        // Started last, as the loop reads in_, the pipe and the subscriptions set up above.
        reader_ = std::thread([this] { read_loop(); });
        return true;
    }

    // Also runs after a failed start(), when there is no thread to join and the pipe is still -1.
    // The thread is joined before the links, decoder and handle it uses are released.
    ~AlsaService() override
    {
        stopping_.store(true);
        if (wake_[1] >= 0) (void)!write(wake_[1], "x", 1);
        if (reader_.joinable()) reader_.join();
        for (auto &[key, l] : links_) {
            if (l->encoder) snd_midi_event_free(l->encoder);
            delete l;
        }
        if (decoder_) snd_midi_event_free(decoder_);
        snd_seq_close(seq_);
        if (wake_[0] >= 0) close(wake_[0]);
        if (wake_[1] >= 0) close(wake_[1]);
    }

    std::vector<Endpoint> endpoints(bool sources) override
    {
        std::vector<Endpoint> list;
        snd_seq_client_info_t *ci;
        snd_seq_port_info_t *pi;
        snd_seq_client_info_alloca(&ci);
        snd_seq_port_info_alloca(&pi);
        std::lock_guard lock(seq_lock_);
        // Queries give the next number after the one set, so -1 begins with client 0; the ports
        // below begin the same way.
        snd_seq_client_info_set_client(ci, -1);
        while (snd_seq_query_next_client(seq_, ci) >= 0) {
            int client = snd_seq_client_info_get_client(ci);
            std::string cname = snd_seq_client_info_get_name(ci);
            snd_seq_port_info_set_client(pi, client);
            snd_seq_port_info_set_port(pi, -1);
            while (snd_seq_query_next_port(seq_, pi) >= 0) {
                if (!alsa::is_endpoint(client, self_, snd_seq_port_info_get_capability(pi), sources)) continue;
                int port = snd_seq_port_info_get_port(pi);
                Endpoint e;
                e.id = alsa::unique_id(client, port);
                e.name = alsa::display_name(cname, snd_seq_port_info_get_name(pi));
                e.address = std::to_string(client) + ":" + std::to_string(port);
                e.physical = alsa::is_physical(snd_seq_port_info_get_type(pi));
                list.push_back(std::move(e));
            }
        }
        return list;
    }

    // Returns the link even if the subscription fails; it is then unconnected and can be given to
    // reconnect() again.
    Link *connect(const Endpoint &e, bool source, midiportinfo *port) override
    {
        auto *l = new AlsaLink;
        l->port = port;
        l->input = source;
        if (!source) snd_midi_event_new(4096, &l->encoder);
        reconnect(l, e);
        return l;
    }

    bool reconnect(Link *link, const Endpoint &e) override
    {
        auto *l = static_cast<AlsaLink *>(link);
        // Must come before the address changes, since it unsubscribes from the old one.
        disconnect(l);
        std::lock_guard lock(seq_lock_);
        // A new link still has -1 and -1, giving key -257, which no real port has.
        links_.erase(key(l->aclient, l->aport));
        // Undoes unique_id(): 128:3 has id 32771, and 32771 / 256 is 128 with remainder 3.
        l->aclient = static_cast<int>(e.id / 256);
        l->aport = static_cast<int>(e.id % 256);
        links_[key(l->aclient, l->aport)] = l;
        if (l->input) l->connected = snd_seq_connect_from(seq_, in_, l->aclient, l->aport) >= 0;
        else l->connected = true;
        return l->connected;
    }

    void disconnect(Link *link) override
    {
        auto *l = static_cast<AlsaLink *>(link);
        std::lock_guard lock(seq_lock_);
        // Only sources hold a subscription; destinations are addressed event by event, so clearing
        // the flag is enough.
        if (l->connected && l->input) snd_seq_disconnect_from(seq_, in_, l->aclient, l->aport);
        l->connected = false;
    }

    Link *own_endpoint(const char *name, bool input, midiportinfo *port, int64_t *id) override
    {
        std::lock_guard lock(seq_lock_);
        // Directions are seen from outside: Ruv's input is a port others write to, its output one
        // they read from.
        unsigned caps = input ? (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE)
                              : (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
        int p = snd_seq_create_simple_port(seq_, name, caps,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (p < 0) return nullptr;
        auto *l = new AlsaLink;
        l->port = port;
        l->input = input;
        l->own = true;
        l->aclient = self_;
        l->aport = p;
        l->connected = true;
        if (!input) snd_midi_event_new(4096, &l->encoder);
        links_[key(self_, p)] = l;
        if (id) *id = alsa::unique_id(self_, p);
        return l;
    }

    void remove(Link *link) override
    {
        auto *l = static_cast<AlsaLink *>(link);
        std::lock_guard lock(seq_lock_);
        if (l->own) snd_seq_delete_simple_port(seq_, l->aport);
        // The link object is not freed here, so a pointer still held stays valid; send() returns
        // early on it.
        l->connected = false;
    }

    void send(Link *link, const uint8_t *bytes, long n, double host_ms) override
    {
        auto *l = static_cast<AlsaLink *>(link);
        if (!l || l->input || !l->encoder || !l->connected) return;
        std::lock_guard senders(l->senders);
        // Drops any message left half encoded by an earlier call, so each call has to begin with a
        // status byte.
        snd_midi_event_reset_encode(l->encoder);
        long at = 0;
        while (at < n) {
            snd_seq_event_t ev;
            snd_seq_ev_clear(&ev);
            long used = snd_midi_event_encode(l->encoder, bytes + at, n - at, &ev);
            if (used <= 0) break;
            at += used;
            // The bytes were taken in but complete no event yet; the encoder keeps them for the
            // next round.
            if (ev.type == SND_SEQ_EVENT_NONE) continue;
            // Taken per event, so the reader and other senders get their turn during a long send.
            std::lock_guard lock(seq_lock_);
            if (l->own) {
                snd_seq_ev_set_source(&ev, l->aport);
                snd_seq_ev_set_subs(&ev);
            } else {
                snd_seq_ev_set_source(&ev, out_);
                snd_seq_ev_set_dest(&ev, l->aclient, l->aport);
            }
            double ahead = host_ms - host_now_ms();
            // A time of 0, a time already past or a missing queue all mean sending at once.
            if (queue_ >= 0 && host_ms > 0 && ahead > 0) {
                double t = host_ms - queue_start_ms_;
                snd_seq_real_time_t rt;
                // Absolute queue time: with the queue started at 10000 ms, a host time of 12345.5
                // gives 2345.5 ms, so 2 s and 345500000 ns.
                rt.tv_sec = static_cast<unsigned>(t / 1000.0);
                rt.tv_nsec = static_cast<unsigned>((t - rt.tv_sec * 1000.0) * 1e6);
                snd_seq_ev_schedule_real(&ev, queue_, 0, &rt);
            } else {
                snd_seq_ev_set_direct(&ev);
            }
            snd_seq_event_output(seq_, &ev);
            snd_seq_drain_output(seq_);
        }
    }

private:
    static long long key(int client, int port) { return alsa::unique_id(client, port); }

    void read_loop()
    {
        int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
        std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
        snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(count), POLLIN);
        // The extra last slot is the wake pipe; poll() skips a negative descriptor if the pipe
        // could not be made.
        fds[static_cast<size_t>(count)] = {wake_[0], POLLIN, 0};
        unsigned char bytes[4096];
        while (!stopping_.load()) {
            // The timeout has stopping_ looked at about every 200 ms even without the pipe.
            if (poll(fds.data(), fds.size(), 200) <= 0) continue;
            snd_seq_event_t *ev = nullptr;
            for (;;) {
                std::unique_lock lock(seq_lock_);
                int r = snd_seq_event_input(seq_, &ev);
                // The handle is non-blocking, so an empty input ends up here and goes back to
                // poll().
                if (r < 0 || !ev) break;
                switch (ev->type) {
                case SND_SEQ_EVENT_PORT_START:
                case SND_SEQ_EVENT_PORT_EXIT:
                case SND_SEQ_EVENT_PORT_CHANGE:
                case SND_SEQ_EVENT_CLIENT_START:
                case SND_SEQ_EVENT_CLIENT_EXIT:
                    // Unlocked first, so that other threads can use the sequencer while the owner
                    // reacts.
                    lock.unlock();
                    owner_->endpoints_changed();
                    continue;
                default: break;
                }
                midiportinfo *port = nullptr;
                // Events to one of our own destinations name it; others come through
                // the input port from the subscribed source.
                auto it = ev->dest.port != in_ ? links_.find(key(self_, ev->dest.port))
                                               : links_.find(key(ev->source.client, ev->source.port));
                // With no matching input link the port stays null and the event's bytes go
                // nowhere.
                if (it != links_.end() && it->second->input) port = it->second->port;
                long n = alsa::event_bytes(decoder_, ev, bytes, sizeof bytes);
                // From here on only the local byte buffer is used, not the event or the map.
                lock.unlock();
                if (port && n > 0) owner_->received(port, bytes, n, host_now_ms());
                // Events already in the library's buffer do not wake poll(), so they are emptied
                // before waiting again.
                if (snd_seq_event_input_pending(seq_, 0) <= 0) break;
            }
        }
    }

    snd_seq_t *seq_;
    ServiceClient *owner_;
    int self_ = -1, in_ = -1, out_ = -1, queue_ = -1;
    // Host time in milliseconds at which the queue's clock read zero.
    double queue_start_ms_ = 0;
    snd_midi_event_t *decoder_ = nullptr;
    std::recursive_mutex seq_lock_;
    // Keyed by unique_id() of client and port; Ruv's own ports stand under self_.
    std::map<long long, AlsaLink *> links_;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    int wake_[2] = {-1, -1};
};

}  // namespace

std::unique_ptr<Service> open_alsa(const char *client_name, ServiceClient *client, std::string *why)
{
    // Without the sequencer's device the library would only fail later and louder.
    int fd = ::open("/dev/snd/seq", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (why) *why = "/dev/snd/seq does not open";
        return nullptr;
    }
    ::close(fd);
    if (!alsa_library_opens()) {
        if (why) *why = "the ALSA library cannot be loaded";
        return nullptr;
    }
    snd_seq_t *seq = nullptr;
    // Non-blocking matters: read_loop() reads with seq_lock_ held, and a blocking read would hold
    // up every sender.
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
        if (why) *why = "the ALSA sequencer does not open";
        return nullptr;
    }
    auto service = std::make_unique<AlsaService>(seq, client);
    // From its construction the service owns the handle, so returning here closes it through the
    // destructor.
    if (!service->start(client_name, why)) return nullptr;
    return service;
}

}  // namespace portmesh
