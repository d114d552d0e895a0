// One stereo block of 64 frames from the mixer's side through the tandem audio driver
// and back, beside a bare semaphore round trip between the same two processes:
//   TandemBlock  this process is the mixer: it drives the device bundle's block entry
//                point; a peer process runs the audio driver, whose engine is a process
//                function that copies a ramp into both outputs. Before each block, the
//                same two processes pass a bare sem_post/sem_wait back and forth, the
//                peer's end under the link thread's scheduling policy.
//                Median and 99th percentile of each in microseconds, and the ratio of the
//                medians (a block lasts 1,333 us at 48 kHz).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <semaphore.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audioengine/ruvaudioapi.h"
#include "platform/rewire/ruvrewire.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/itm.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 64;
constexpr int kRate = 48000;

fs::path build_folder()
{
    return fs::path(RUV_PROGRAM).parent_path().parent_path();
}

std::string semaphore_name(pid_t owner, char which)
{
    return "/ruvbench." + std::to_string(geteuid()) + "." + std::to_string(owner) + which;
}

// ---- the peer: the program's side --------------------------------------------------------

void copy_ramp(_adobj *driver, long n)
{
    for (int64_t ch = 0; ch < driver->numoutputs; ++ch)
        if (double *out = driver->outbufs[ch])
            for (long i = 0; i < n; ++i) out[i] = double(i) / double(n);
}

object g_di2_placeholder{};

int run_driver(const fs::path &root, pid_t parent)
{
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    if (!dlopen((build_folder() / "lib" / "frameworks" / "libRuvReWire.so").c_str(), RTLD_NOW | RTLD_GLOBAL))
        return 2;
    if (audioengine_load() != 0) return 3;
    itm_initclass();
    short folder = 0;
    char file[MAX_FILENAME_CHARS];
    // Bundles load only from the search path and the program's own folders.
    if (path_frompathname((root / "ad").c_str(), &folder, file) != 0 || path_addpath(folder, 1, 0) != 0 ||
        external_load("ad_tandem.rvq", folder, gensym("ad_tandem")) != 0)
        return 4;
    gensym("#DI2")->thing = &g_di2_placeholder;
    atom one;
    atom_setlong(&one, 1);
    auto *d = static_cast<_adobj *>(object_new_typed(gensym("box"), gensym("ad_tandem"), 1, &one));
    if (!d) return 5;
    d->process = copy_ramp;
    d->vs = kFrames;
    d->outused[0] = d->outused[1] = 1;
    atom on;
    atom_setlong(&on, 1);
    typedmess(static_cast<object *>(gensym("dsp")->thing), gensym("attr_dspstate"), 1, &on);

    // The bare round trip's other end.
    sem_t *ping = sem_open(semaphore_name(parent, 'a').c_str(), 0);
    sem_t *pong = sem_open(semaphore_name(parent, 'b').c_str(), 0);
    if (ping == SEM_FAILED || pong == SEM_FAILED) return 6;
    // It runs with the link thread's policy, so that the two round trips compare.
    using Realtime = int32_t (*)(pthread_t, uint64_t);
    void *bundle = dlopen((root / "ad" / "ad_tandem.rvq" / "ad_tandem.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto realtime = bundle ? reinterpret_cast<Realtime>(dlsym(bundle, "machthread_setrealtime")) : nullptr;
    if (!realtime) return 7;
    std::atomic<bool> quit{false};
    std::thread echo([&] {
        realtime(pthread_self(), 10'000'000);
        while (sem_wait(ping) == 0 && !quit) sem_post(pong);
    });
    // Audio starts once the mixer has linked; until the parent closes this peer's input.
    using Start = void (*)(_adobj *);
    auto start = reinterpret_cast<Start>(zgetfn(d, gensym("start")));
    for (;;) {
        pollfd in{0, POLLIN, 0};
        if (poll(&in, 1, 200) != 0) break;
        start(d);
    }
    quit = true;
    sem_post(ping);
    echo.join();
    object_free(d);
    return 0;
}

// ---- this side: the mixer ----------------------------------------------------------------

struct Device {
    RWDEFOpenDeviceProc open = nullptr;
    RWDEFCloseDeviceProc close = nullptr;
    RWDEFDriveAudioProc drive = nullptr;
};

struct Session {
    fs::path root;
    pid_t peer = -1;
    int to_peer = -1;
    sem_t *ping = SEM_FAILED, *pong = SEM_FAILED;
    Device device;
    std::string why;

    bool make_world()
    {
        char templ[] = "/tmp/tandembench-XXXXXX";
        if (!mkdtemp(templ)) return false;
        root = templ;
        const fs::path ad = build_folder() / "share" / "ruv" / "ad";
        fs::create_directories(root / "ad");
        fs::create_directories(root / "data" / "Propellerhead Software" / "ReWire");
        for (const char *bundle : {"ad_tandem.rvq", "GubReWireDevice.bundle"})
            fs::copy(ad / bundle, root / "ad" / bundle, fs::copy_options::recursive);
        std::ofstream(root / "ad" / "gub_rewire.config") << "name=\"rwb" << getpid() << "\"\nchannels=2\n";
        return true;
    }

    bool start_peer()
    {
        ping = sem_open(semaphore_name(getpid(), 'a').c_str(), O_CREAT | O_EXCL, 0600, 0);
        pong = sem_open(semaphore_name(getpid(), 'b').c_str(), O_CREAT | O_EXCL, 0600, 0);
        if (ping == SEM_FAILED || pong == SEM_FAILED) return false;
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return false;
        self[n] = 0;
        int down[2];
        if (pipe(down) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, down[0], 0);
        posix_spawn_file_actions_addclose(&actions, down[1]);
        // The driver's console goes nowhere.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::string option = "--ruv-bench-peer=driver", where = root.string(),
                    parent = std::to_string(getpid());
        char *argv[] = {self, option.data(), where.data(), parent.data(), nullptr};
        const bool ok = posix_spawn(&peer, self, &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(down[0]);
        to_peer = down[1];
        return ok;
    }

    bool open_device()
    {
        if (!dlopen((build_folder() / "lib" / "frameworks" / "libRuvReWire.so").c_str(),
                    RTLD_NOW | RTLD_GLOBAL))
            return false;
        void *h = dlopen((root / "ad" / "GubReWireDevice.bundle" / "GubReWireDevice.so").c_str(),
                         RTLD_NOW | RTLD_LOCAL);
        if (!h) return false;
        device.open = reinterpret_cast<RWDEFOpenDeviceProc>(dlsym(h, "RWDEFOpenDevice"));
        device.close = reinterpret_cast<RWDEFCloseDeviceProc>(dlsym(h, "RWDEFCloseDevice"));
        device.drive = reinterpret_cast<RWDEFDriveAudioProc>(dlsym(h, "RWDEFDriveAudio"));
        if (!device.open || !device.close || !device.drive) return false;
        ReWireOpenInfo info{int32_t(sizeof(ReWireOpenInfo)), kRate, 8192};
        return device.open(&info) == kReWireOK;
    }

    ~Session()
    {
        if (device.close) device.close();
        if (to_peer >= 0) close(to_peer);
        if (peer > 0) {
            int status = 0;
            const auto until = Clock::now() + std::chrono::seconds(5);
            while (Clock::now() < until && waitpid(peer, &status, WNOHANG) != peer)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (kill(peer, 0) == 0) {
                kill(peer, SIGTERM);
                waitpid(peer, &status, 0);
            }
        }
        if (ping != SEM_FAILED) sem_unlink(semaphore_name(getpid(), 'a').c_str());
        if (pong != SEM_FAILED) sem_unlink(semaphore_name(getpid(), 'b').c_str());
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
        // The link's named objects stay after it closes (each maker removes its old ones
        // before it makes them): this run's go with it.
        const std::string own = "ruv." + std::to_string(geteuid()) + ".rwb" + std::to_string(getpid());
        for (const fs::directory_entry &e : fs::directory_iterator("/dev/shm", ignored)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(own, 0) == 0 || name.rfind("sem." + own, 0) == 0) fs::remove(e.path(), ignored);
        }
    }
};

// One block as a mixer asks for it: two channels, no events.
struct MixerBlock {
    ReWireDriveAudioInputParams in{};
    ReWireDriveAudioOutputParams out{};
    std::vector<ReWireEvent> events = std::vector<ReWireEvent>(64);
    float left[kFrames] = {}, right[kFrames] = {};

    MixerBlock()
    {
        in.structSize = sizeof in;
        in.requestedChannels[0] = 3;
        in.audioBuffers[0] = left;
        in.audioBuffers[1] = right;
        in.framesToRender = kFrames;
        in.tempo = 120000;
        in.signatureNumerator = 4;
        in.signatureDenominator = 4;
        out.structSize = sizeof out;
    }
    void drive(const Device &device)
    {
        in.eventsIn = ReWireEventBuffer{0, 0, nullptr};
        out.eventsOut = ReWireEventBuffer{0, uint32_t(events.size()), events.data()};
        out.servedChannels[0] = 0;
        device.drive(&in, &out);
    }
    // The program's ramp came through on both channels.
    bool carries_audio() const
    {
        return out.servedChannels[0] == 3 && left[kFrames - 1] == float(kFrames - 1) / kFrames &&
               right[kFrames / 2] == 0.5f;
    }
};

void summarise(benchmark::State &state, std::vector<double> &micros, const char *what)
{
    std::sort(micros.begin(), micros.end());
    state.counters[std::string(what) + "_median_us"] = micros[micros.size() / 2];
    state.counters[std::string(what) + "_p99_us"] =
        micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void TandemBlock(benchmark::State &state)
{
    Session s;
    if (!s.make_world() || !s.start_peer() || !s.open_device()) {
        state.SkipWithError("the driver's peer or the device did not start");
        return;
    }
    MixerBlock block;
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (!block.carries_audio() && Clock::now() < until) {
        block.drive(s.device);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!block.carries_audio()) {
        int status = 0;
        const bool ended = waitpid(s.peer, &status, WNOHANG) == s.peer;
        s.peer = ended ? -1 : s.peer;
        const std::string why = ended ? "the driver's peer ended with status " +
                                            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1)
                                      : "the driver did not link and start";
        state.SkipWithError(why.c_str());
        return;
    }
    // The two alternate, so that both meet the same load of the machine.
    std::vector<double> bare, blocks;
    bare.reserve(size_t(state.max_iterations));
    blocks.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        auto start = Clock::now();
        sem_post(s.ping);
        sem_wait(s.pong);
        bare.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        start = Clock::now();
        block.drive(s.device);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        blocks.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    if (!block.carries_audio()) state.SkipWithError("a block came back without the program's audio");
    summarise(state, bare, "bare");
    summarise(state, blocks, "block");
    state.counters["block_over_bare"] = state.counters["block_median_us"] / state.counters["bare_median_us"];
}
BENCHMARK(TandemBlock)->Iterations(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

extern "C" int ruv_bench_peer_main(int argc, char **argv)
{
    if (argc < 4) return 2;
    return run_driver(argv[2], pid_t(std::stol(argv[3])));
}
