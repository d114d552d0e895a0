// The JACK server, the MIDI system and the peer client of the driver tests.
#include "portmesh_jack_world.h"

#include <gtest/gtest.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "audio_devices.h"
#include "ruv/internals.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/systimer.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace jackworld {
namespace {

std::string g_name;
std::string g_maps_at_setup;

std::string maps()
{
    std::ifstream in("/proc/self/maps");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void quiet(const char *) {}

// The program's server, made the first time and ending with the program; through the
// tests' one JACK server coordinator, so that no other test's server starts or stops
// beside it.
bool start_server()
{
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    static ruvtest::JackServer server(48000, 256);
    if (!server.running()) {
        ADD_FAILURE() << server.why();
        return false;
    }
    g_name = server.name();
    return true;
}

bool start_world()
{
    if (!start_server()) return false;
    fs::path search = ruvtest::scratch_folder("mididrvsearch");
    fs::create_directories(search / "mididrivers");
    for (const char *b : {"portmesh.rvq", "dlsbridge.rvq"})
        fs::copy(fs::path(RUV_BUNDLES_DIR) / b, search / "mididrivers" / b, fs::copy_options::recursive);
    if (path_addpath(ruvtest::folder_id(search), 1, 0) != 0) return false;
    internals_initclass();
    // JACK mixes up clients of one name on different servers of the machine opening at
    // the same moment: each test program's driver gets a name of its own.
    gensym("__#appname#__")->thing = reinterpret_cast<object *>(gensym(app_name().c_str()));
    sysmidi_init();
    if (!port(own("to", 1).c_str(), true)) {
        ADD_FAILURE() << "the system MIDI driver made no ports";
        return false;
    }
    // Changes are followed from a second after set-up on.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    pump_until([] { return false; }, 50);
    g_maps_at_setup = maps();
    return true;
}

}  // namespace

bool ready()
{
    static bool ok = start_world();
    if (!ok) ADD_FAILURE() << "no JACK server and MIDI system";
    return ok;
}

const std::string &server_name()
{
    return g_name;
}

bool mapped_at_setup(const std::string &library)
{
    return g_maps_at_setup.find(library) != std::string::npos;
}

bool mapped_now(const std::string &library)
{
    return maps().find(library) != std::string::npos;
}

const std::string &app_name()
{
    static const std::string name = "Ruv" + std::to_string(getpid());
    return name;
}

std::string own(const char *direction, int n)
{
    return std::string(direction) + " " + app_name() + " " + std::to_string(n);
}

bool pump_until(const std::function<bool()> &done, int ms)
{
    // The poll moves logical time to the clock; the tests after this one find the
    // scheduler's time where it was (a scheduler of their own that starts at 0 reads it).
    struct KeepTime {
        double current = systimer_getcurrenttime();
        ~KeepTime()
        {
            systimer_setcurrenttime(current);
            scheduler_settime(scheduler_getglobal(), current);
        }
    } keep;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        sched_dequeue();
        // No timer thread here: the poll runs what is due by the clock now.
        systimer_setcurrenttime(systimer_gettime());
        sched_poll(1);
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

midiportinfo *port(const char *name, bool isinput)
{
    return sysmidi_nametoport(gensym(name), isinput ? 1 : 0);
}

Peer::Peer(const std::string &name) : name_(name)
{
    jack_status_t status{};
    client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
    EXPECT_NE(client_, nullptr) << "peer " << name;
    if (!client_) return;
    jack_set_process_callback(client_, &Peer::process, this);
    jack_set_xrun_callback(client_, &Peer::xrun, this);
    jack_activate(client_);
}

Peer::~Peer()
{
    if (client_) {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
}

std::string Peer::add_midi(const std::string &shortname, bool output)
{
    jack_port_t *p = jack_port_register(client_, shortname.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                        output ? JackPortIsOutput : JackPortIsInput, 0);
    EXPECT_NE(p, nullptr);
    std::lock_guard lock(lock_);
    ports_.push_back({shortname, p, output ? 1 : 0});
    return name_ + ":" + shortname;
}

std::string Peer::add_audio_in(const std::string &shortname)
{
    jack_port_t *p = jack_port_register(client_, shortname.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    EXPECT_NE(p, nullptr);
    std::lock_guard lock(lock_);
    ports_.push_back({shortname, p, 2});
    return name_ + ":" + shortname;
}

void Peer::remove_port(const std::string &shortname)
{
    jack_port_t *gone = nullptr;
    {
        std::lock_guard lock(lock_);
        for (auto it = ports_.begin(); it != ports_.end(); ++it)
            if (it->name == shortname) {
                gone = it->port;
                ports_.erase(it);
                break;
            }
    }
    // Outside the lock: the server may wait for the callback's period to end.
    if (gone) jack_port_unregister(client_, gone);
}

void Peer::send(const std::string &shortname, std::vector<unsigned char> bytes)
{
    std::lock_guard lock(lock_);
    outgoing_.emplace_back(shortname, std::move(bytes));
}

std::vector<Received> Peer::received()
{
    std::lock_guard lock(lock_);
    return received_;
}

jack_time_t Peer::last_sent_usecs()
{
    std::lock_guard lock(lock_);
    return last_sent_usecs_;
}

float Peer::peak()
{
    std::lock_guard lock(lock_);
    return peak_;
}

void Peer::clear()
{
    std::lock_guard lock(lock_);
    received_.clear();
    peak_ = 0;
}

int Peer::xrun(void *arg)
{
    static_cast<Peer *>(arg)->xruns_.fetch_add(1);
    return 0;
}

int Peer::process(jack_nframes_t frames, void *arg)
{
    auto *self = static_cast<Peer *>(arg);
    // The callback waits for the test's thread rather than skip the period: a MIDI input
    // buffer holds only this period's events, and a skipped one loses them. The test
    // holds the lock only to copy or clear a list.
    std::lock_guard lock(self->lock_);
    const jack_nframes_t start = jack_last_frame_time(self->client_);
    // When this period began, as the driver reads it: from the frames since its start
    // (the server's estimate of a frame's time strays while periods begin late).
    const double began = static_cast<double>(jack_get_time()) -
                         jack_frames_since_cycle_start(self->client_) * 1e6 / jack_get_sample_rate(self->client_);
    for (Port &p : self->ports_) {
        void *buffer = jack_port_get_buffer(p.port, frames);
        if (p.kind == 0) {
            for (jack_nframes_t i = 0, n = jack_midi_get_event_count(buffer); i < n; ++i) {
                jack_midi_event_t ev;
                if (jack_midi_event_get(&ev, buffer, i) == 0)
                    self->received_.push_back(
                        {p.name, {ev.buffer, ev.buffer + ev.size}, start + ev.time, start, began});
            }
        } else if (p.kind == 1) {
            jack_midi_clear_buffer(buffer);
            for (auto it = self->outgoing_.begin(); it != self->outgoing_.end();) {
                if (it->first == p.name) {
                    jack_midi_event_write(buffer, 0, it->second.data(), it->second.size());
                    self->last_sent_usecs_ = jack_frames_to_time(self->client_, start);
                    it = self->outgoing_.erase(it);
                } else {
                    ++it;
                }
            }
        } else {
            auto *samples = static_cast<float *>(buffer);
            for (jack_nframes_t i = 0; i < frames; ++i)
                self->peak_ = std::max(self->peak_, std::fabs(samples[i]));
        }
    }
    return 0;
}

}  // namespace jackworld
