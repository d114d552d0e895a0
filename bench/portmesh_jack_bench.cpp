// The system MIDI driver over JACK. A peer client sends 10,000 3-byte messages a
// second into a port the driver mirrors (two seconds, on a dummy server of its own at
// 48 kHz and 256 frames): "lost" counts messages that never reached the MIDI system's
// packet ring, "p99_ms" and "max_ms" the delay from each message's frame time to the
// moment it appeared in the ring; the goal is none lost and a p99 of at most one
// period plus 1 ms ("limit_ms"). sendbytes: one complete 3-byte message sent through
// the driver to a destination port (goal: at most 5 us).
#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bundles/drivers/portmesh/service.h"
#include "ruv/internals.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysmidi.h"

// Starts a private JACK server, connects a peer client to it, and measures MIDI traffic in both
// directions between that peer and the MIDI system. The shared setup is built on first use and
// torn down by an exit handler; both benchmarks skip themselves if it did not complete. For the
// load test, the peer's process callback writes numbered messages and notes when each was sent,
// while the benchmark thread polls the packet ring, decodes the numbers and works out the delays.
// The send test goes the other way, pausing the timer at intervals so that queued messages can
// leave.
extern char **environ;

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000, kPeriod = 256, kPerSecond = 10000, kSeconds = 2;
// 20,000 messages. Their numbers travel in 18 bits (4 of channel, 7 and 7 of data), so this must
// not exceed 262,144.
constexpr int kMessages = kPerSecond * kSeconds;

// Installed as JACK's error and info handler, so that failed connection attempts during startup
// print nothing.
void quiet(const char *) {}

// These are globals because an atexit handler takes no arguments. A pid above 0 means there is a
// server to stop.
pid_t g_server = 0;
fs::path g_search;

// The error code overload keeps a failed removal from throwing, since an exception leaving an exit
// handler ends the program. waitpid reaps the server, so that no zombie is left.
void stop_server()
{
    if (!g_search.empty()) {
        std::error_code ec;
        fs::remove_all(g_search, ec);
    }
    if (g_server > 0) {
        kill(g_server, SIGTERM);
        waitpid(g_server, nullptr, 0);
        g_server = 0;
    }
}

// Runs the scheduler's queue on this thread, then tests the condition, about every 2 ms. The test
// comes only after a pump, so a limit of 0 ms answers false without trying.
bool pump_until(bool (*done)(void *), void *arg, int ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        sched_dequeue();
        if (done(arg)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The peer: sends message i at frame i * rate / 10,000 of its run and notes the frame.
struct Peer {
    jack_client_t *client = nullptr;
    jack_port_t *out = nullptr, *in = nullptr;
    std::atomic<bool> running{false};
    // The number of the next message, and so also the count already sent; kMessages means the run
    // is finished.
    std::atomic<int> next{0};
    // Frame time at which the run began; 0 stands for not yet set.
    jack_nframes_t first = 0;
    // Sized in full beforehand, so the process callback never allocates.
    std::vector<jack_time_t> sent_at = std::vector<jack_time_t>(kMessages);

    static int process(jack_nframes_t frames, void *arg)
    {
        auto *p = static_cast<Peer *>(arg);
        void *buffer = jack_port_get_buffer(p->out, frames);
        // JACK wants a MIDI output buffer cleared in each cycle before events are written, so this
        // comes ahead of the early return.
        jack_midi_clear_buffer(buffer);
        jack_midi_clear_buffer(jack_port_get_buffer(p->in, frames));
        if (!p->running.load()) return 0;
        jack_nframes_t start = jack_last_frame_time(p->client);
        if (p->first == 0) p->first = start;
        for (int i = p->next.load(); i < kMessages; ++i) {
            // Messages lie 4.8 frames apart, rounded down: message 53 falls at frame 254 and
            // message 54 at 259. The first 256-frame period therefore carries 54 messages, and the
            // next one resumes at number 54.
            jack_nframes_t at = p->first + static_cast<jack_nframes_t>(static_cast<int64_t>(i) * kRate / kPerSecond);
            if (at >= start + frames) break;
            // A message whose frame has already passed goes out at the start of this period.
            // Offsets thus never decrease, as JACK demands, and the noted time is that of the
            // actual frame, not the planned one.
            jack_nframes_t offset = at > start ? at - start : 0;
            // The message's number in the channel and the two data bytes.
            unsigned char m[3] = {static_cast<unsigned char>(0x90 | (i >> 14 & 0x0F)),
                                  static_cast<unsigned char>(i >> 7 & 0x7F), static_cast<unsigned char>(i & 0x7F)};
            jack_midi_event_write(buffer, offset, m, 3);
            p->sent_at[static_cast<size_t>(i)] = jack_frames_to_time(p->client, start + offset);
            p->next.store(i + 1);
        }
        return 0;
    }
};

struct World {
    // Becomes true only at the end of the constructor; each early return leaves it false.
    bool ok = false;
    Peer peer;
    midiportinfo *source = nullptr, *destination = nullptr;

    World()
    {
        jack_set_error_function(quiet);
        jack_set_info_function(quiet);
        // The process id in the name keeps this server apart from the user's own and from other
        // runs.
        std::string name = "ruvbench-" + std::to_string(getpid());
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        std::string rate = std::to_string(kRate), period = std::to_string(kPeriod);
        // Options before "-d dummy" go to the server and those after it to the dummy driver, which
        // is why -r occurs in two roles.
        const char *argv[] = {"jackd", "-r", "-t", "10000", "-n", name.c_str(), "-d", "dummy", "-r", rate.c_str(), "-p", period.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int r = posix_spawnp(&g_server, "jackd", &actions, nullptr, const_cast<char **>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (r != 0) return;
        std::atexit(stop_server);
        // Set before the first client opens, since JACK clients opened without a server name look
        // here for it.
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        // The server needs time to come up: up to 500 tries with 10 ms between them.
        // JackNoStartServer keeps a try from launching a server itself.
        for (int i = 0; i < 500 && !peer.client; ++i) {
            peer.client = jack_client_open("benchpeer", JackNoStartServer, nullptr);
            if (!peer.client) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!peer.client) return;
        peer.out = jack_port_register(peer.client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        peer.in = jack_port_register(peer.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        // The callback must be set while the client is inactive, and it uses both ports, so they
        // are registered first. It keeps a pointer to the peer, which therefore must not move.
        jack_set_process_callback(peer.client, &Peer::process, &peer);
        jack_activate(peer.client);

        fs::path search = fs::temp_directory_path() / ("ruvbench-mididrivers-" + std::to_string(getpid()));
        // Noted before the folder is made, so the exit handler also clears up after a copy that
        // fails halfway.
        g_search = search;
        fs::create_directories(search / "mididrivers");
        fs::copy(fs::path(RUV_BUNDLES_DIR) / "portmesh.rvq", search / "mididrivers" / "portmesh.rvq",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        short id = 0;
        char file[MAX_PATH_CHARS];
        // The folder joins the search path before the MIDI system starts, so that the driver's
        // copy can be found.
        if (path_frompathname(search.c_str(), &id, file) != 0 || path_addpath(id, 1, 0) != 0) return;
        internals_initclass();
        sysmidi_init();
        // Waits up to 3 s for the peer's port to appear. The result is not needed: the lookups
        // below decide.
        pump_until([](void *) { return sysmidi_nametoport(gensym("benchpeer:out"), 1) != nullptr; }, nullptr, 3000);
        source = sysmidi_nametoport(gensym("benchpeer:out"), 1);
        destination = sysmidi_nametoport(gensym("benchpeer:in"), 0);
        ok = source && destination;
    }
};

World &world()
{
    // Built once and shared by both benchmarks, so there is one server per process. A failed setup
    // is not tried again.
    static World w;
    return w;
}

void BM_MirroredSourceLoad(benchmark::State &state)
{
    World &w = world();
    if (!w.ok) {
        state.SkipWithError("no JACK server or no mirrored port");
        return;
    }
    for (auto _ : state) {
        std::vector<double> delays;
        std::vector<bool> seen(kMessages);
        // The counters are reset while running is still false and the callback returns early;
        // setting running last lets it see a fresh run.
        w.peer.next.store(0);
        w.peer.first = 0;
        w.peer.running.store(true);
        // Until everything sent has come, or half a second after the last message went
        // (a busy machine's server may run its periods late), at most 20 seconds.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Equal to give_up means the last message has not gone yet; the half second is then set
        // once and not pushed back on later passes.
        auto after_last = give_up;
        long got = 0;
        while (std::chrono::steady_clock::now() < std::min(give_up, after_last) && got < kMessages) {
            if (w.peer.next.load() >= kMessages && after_last == give_up)
                after_last = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            sysmidi_packetheader h{};
            sysmidi_packetdata d{};
            while (sysmidi_rcvpacket(&h, &d) == 0) {
                // Taken for each packet as it leaves the ring, on the same microsecond clock as
                // the noted send times. The polling pause below is part of the measured delay.
                double now_us = static_cast<double>(jack_get_time());
                // The data is in the block if there is one, otherwise in the inline bytes. A block
                // is this loop's to free, also for packets that are not counted.
                const unsigned char *b = d.block ? d.block : d.bytes;
                if (h.port == w.source && h.length == 3) {
                    // Undoes the peer's packing: bytes 0x91, 28, 31 give 16384 + 3584 + 31 =
                    // 19999. The seen flags count a repeated number once.
                    int i = ((b[0] & 0x0F) << 14) | (b[1] << 7) | b[2];
                    if (i < kMessages && !seen[static_cast<size_t>(i)]) {
                        seen[static_cast<size_t>(i)] = true;
                        ++got;
                        delays.push_back((now_us - static_cast<double>(w.peer.sent_at[static_cast<size_t>(i)])) / 1000.0);
                    }
                }
                if (d.block) sysmem_freeptr(d.block);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        w.peer.running.store(false);
        std::sort(delays.begin(), delays.end());
        state.counters["lost"] = static_cast<double>(kMessages - got);
        // With all 20,000 delays this is index 19800; for any non-empty list the index stays below
        // the size.
        state.counters["p99_ms"] = delays.empty() ? 0 : delays[delays.size() * 99 / 100];
        state.counters["max_ms"] = delays.empty() ? 0 : delays.back();
        // 256 frames at 48 kHz last 5.33 ms, so the limit is 6.33 ms.
        state.counters["limit_ms"] = 1000.0 * kPeriod / kRate + 1.0;
    }
}
BENCHMARK(BM_MirroredSourceLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SendBytes(benchmark::State &state)
{
    World &w = world();
    if (!w.ok) {
        state.SkipWithError("no JACK server or no mirrored port");
        return;
    }
    long n = 0;
    for (auto _ : state) {
        sysmidi_sendbytes(w.destination, 3, 0x90, 0x3C, 0x40);
        // Let the process callback drain the link's queue now and then.
        if (++n % 256 == 0) {
            // 8 ms is longer than one 5.33 ms period, and the wait is kept out of the measured
            // time.
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
            state.ResumeTiming();
        }
    }
}
// The fixed count gives 78 pauses, about 0.6 s of untimed waiting.
BENCHMARK(BM_SendBytes)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
