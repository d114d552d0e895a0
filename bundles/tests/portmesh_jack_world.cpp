// The JACK server, the MIDI system and the peer client of the driver tests.
#include "portmesh_jack_world.h"

#include <gtest/gtest.h>
#include <jack/midiport.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ruv/internals.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/systimer.h"
#include "test_files.h"

extern char **environ;

namespace fs = std::filesystem;

namespace jackworld {
namespace {

pid_t g_server = 0;
std::string g_name;

void quiet(const char *) {}

void stop_server()
{
    if (g_server > 0) {
        kill(g_server, SIGTERM);
        int status = 0;
        waitpid(g_server, &status, 0);
        g_server = 0;
    }
}


bool server_answers()
{
    jack_status_t status{};
    jack_client_t *c =
        jack_client_open("probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                         g_name.c_str());
    if (!c) return false;
    jack_client_close(c);
    return true;
}

// The drivers find the server by its default name, as clients do; while several
// servers start and stop on the machine that may take a moment longer.
bool default_server_answers()
{
    for (int i = 0; i < 500; ++i) {
        jack_status_t status{};
        if (jack_client_t *c = jack_client_open("check", JackNoStartServer, &status)) {
            jack_client_close(c);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the server " << g_name << " does not answer by its default name";
    return false;
}

// The server goes with this program, however it ends.
pid_t spawn_server()
{
    // A generous client timeout: on a busy machine a slow cycle must not cost a client its place.
    const char *argv[] = {"jackd", "-r", "-t", "10000", "-n", g_name.c_str(), "-d", "dummy", "-r", "48000", "-p", "256", nullptr};
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0) return pid > 0 ? pid : 0;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execvp("jackd", const_cast<char **>(argv));
    _exit(127);
}

// A machine runs only a few JACK servers at once: a server that ends at once, for want
// of a place, is started again once another test's server is gone (within a minute).
bool start_server()
{
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    g_name = "ruvtest-" + std::to_string(getpid());
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    std::atexit(stop_server);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        g_server = spawn_server();
        if (g_server <= 0) {
            ADD_FAILURE() << "jackd does not start";
            return false;
        }
        for (;;) {
            if (server_answers()) {
                setenv("JACK_DEFAULT_SERVER", g_name.c_str(), 1);
                return default_server_answers();
            }
            int status = 0;
            if (waitpid(g_server, &status, WNOHANG) == g_server) {
                if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
                    ADD_FAILURE() << "no jackd here (scripts/install-deps installs jackd2)";
                    return false;
                }
                break;  // it gave up
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        g_server = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ADD_FAILURE() << "jackd -n " << g_name << " does not answer";
    return false;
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
    std::lock_guard lock(lock_);
    for (auto it = ports_.begin(); it != ports_.end(); ++it)
        if (it->name == shortname) {
            jack_port_unregister(client_, it->port);
            ports_.erase(it);
            return;
        }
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

int Peer::process(jack_nframes_t frames, void *arg)
{
    auto *self = static_cast<Peer *>(arg);
    std::unique_lock lock(self->lock_, std::try_to_lock);
    if (!lock.owns_lock()) {
        for (Port &p : self->ports_)
            if (p.kind == 1) jack_midi_clear_buffer(jack_port_get_buffer(p.port, frames));
        return 0;
    }
    jack_nframes_t start = jack_last_frame_time(self->client_);
    for (Port &p : self->ports_) {
        void *buffer = jack_port_get_buffer(p.port, frames);
        if (p.kind == 0) {
            for (jack_nframes_t i = 0, n = jack_midi_get_event_count(buffer); i < n; ++i) {
                jack_midi_event_t ev;
                if (jack_midi_event_get(&ev, buffer, i) == 0)
                    self->received_.push_back({p.name, {ev.buffer, ev.buffer + ev.size}, start + ev.time});
            }
        } else if (p.kind == 1) {
            jack_midi_clear_buffer(buffer);
            for (auto it = self->outgoing_.begin(); it != self->outgoing_.end();) {
                if (it->first == p.name) {
                    jack_midi_event_write(buffer, 0, it->second.data(), it->second.size());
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
