// The ReWire link: one 64-frame stereo block from the stand-in mixer (a child process
// with the device bundle) through the audio driver's link server, whose process
// function copies a block into the outputs, and back. The mixer times each block;
// "mean_us" and "p99_us" are per block, "ping_us" the mean of a bare semaphore round
// trip between the same two processes, "ratio" mean_us / ping_us. Goals: a ratio of
// at most 2 and a p99 under 300 us (a block lasts 1,333 us at 48 kHz).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <semaphore.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "bundles/drivers/ad_tandem/gubconnector.h"
#include "bundles/tests/rewire_mixer_client.h"
#include "bundles/tests/tandemlink_support.h"
#include "ruv/class.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBlocks = 5000;
constexpr int kFrames = 64;

struct BenchDriver {
    _adobj d;
};

double g_source[kFrames];

long copy_process(_adobj *d)
{
    for (int64_t ch = 0; ch < d->numoutputs; ++ch)
        if (d->outbufs[ch]) std::memcpy(d->outbufs[ch], g_source, sizeof g_source);
    return 0;
}

struct Stats {
    double mean = 0, p99 = 0, max = 0;
};

Stats parse_stats(const std::string &answer)
{
    std::istringstream in(answer);
    std::string word;
    Stats s;
    in >> word >> s.mean >> s.p99 >> s.max;
    return s;
}

void BM_BlockRoundTrip(benchmark::State &state)
{
    if (audioengine_load() != 0 || !tandemtest::driver_bundle()) {
        state.SkipWithError("the audio engine or ad_tandem cannot be loaded");
        return;
    }
    const std::string name = tandemtest::link_name("bench");
    fs::path folder = fs::temp_directory_path() / name;
    fs::create_directories(folder / "GubReWireDevice.bundle");
    fs::copy_file(tandemtest::ad_folder() + "/GubReWireDevice.bundle/GubReWireDevice.so",
                  folder / "GubReWireDevice.bundle" / "GubReWireDevice.so",
                  fs::copy_options::overwrite_existing);
    std::ofstream(folder / "gub_rewire.config") << "name=\"" << name << "\"\nchannels=2\n";

    ruvclass *c = class_new("rewirebench_driver", nullptr, nullptr, sizeof(BenchDriver), nullptr, 0);
    class_register(gensym("nobox"), c);
    auto *driver = static_cast<BenchDriver *>(object_alloc(c));
    driver->d.numoutputs = 2;
    driver->d.bufsize = 8192;
    driver->d.vs = kFrames;
    driver->d.sr = 48000;
    for (int i = 0; i < kFrames; ++i) g_source[i] = i / double(kFrames);
    auto link = std::make_unique<_gubconnector>();
    LINK(gubconnector_openserver)(link.get(), name.c_str(), &driver->d, copy_process);
    link->server->outused[0] = link->server->outused[1] = 1;

    tandemtest::Mixer mixer((folder / "GubReWireDevice.bundle" / "GubReWireDevice.so").string());
    mixer.ask("open 48000");
    for (int i = 0; i < 500 && !LINK(gubconnector_islinked)(link.get()); ++i) {
        mixer.block(kFrames);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::atomic<bool> started{false};
    std::thread starter([&] {
        LINK(gubconnector_startaudio)(link.get());
        started = true;
    });
    for (int i = 0; i < 2000 && !started; ++i) mixer.block(kFrames);
    starter.join();

    // The bare round trip: the mixer posts "a" and waits on "b"; a thread here echoes.
    const std::string ping = "/ruv." + std::to_string(geteuid()) + "." + name + "p";
    sem_unlink((ping + "a").c_str());
    sem_unlink((ping + "b").c_str());
    sem_t *a = sem_open((ping + "a").c_str(), O_CREAT | O_EXCL, 0600, 0);
    sem_t *b = sem_open((ping + "b").c_str(), O_CREAT | O_EXCL, 0600, 0);
    std::thread echo([&] {
        for (int i = 0; i < kBlocks; ++i) {
            while (sem_wait(a) != 0) {
            }
            sem_post(b);
        }
    });

    Stats blocks, bare;
    for (auto _ : state) {
        blocks = parse_stats(mixer.ask("time " + std::to_string(kBlocks) + " " + std::to_string(kFrames)));
        bare = parse_stats(mixer.ask("ping " + name + "p " + std::to_string(kBlocks)));
    }
    echo.join();
    state.counters["mean_us"] = blocks.mean;
    state.counters["p99_us"] = blocks.p99;
    state.counters["max_us"] = blocks.max;
    state.counters["ping_us"] = bare.mean;
    state.counters["ratio"] = bare.mean > 0 ? blocks.mean / bare.mean : 0;

    sem_close(a);
    sem_close(b);
    sem_unlink((ping + "a").c_str());
    sem_unlink((ping + "b").c_str());
    mixer.ask("close");
    mixer.quit();
    LINK(gubconnector_closeserver)(link.get());
    object_free(driver);
    fs::remove_all(folder);
    audioengine_unload();
}
BENCHMARK(BM_BlockRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
