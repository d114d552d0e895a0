// Speed of the device-host box's perform routine with the engine stand-in's device, two
// channels of 64 frames at 48 kHz, against two memcpy of the same frames per channel
// (into the device's buffer and back out): the box may take at most twice that. The
// perform routine is called as the engine calls it, with nothing else between vectors.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"

namespace {

constexpr long kFrames = 64, kChannels = 2;

using perform_fn = void (*)(object *, object *, double **, long, double **, long, long, long, void *);

struct Host {
    object *patcher = nullptr;
    object *box = nullptr;
    object *x = nullptr;
    perform_fn perform = nullptr;
    std::string folder;

    // Any failure returns early and leaves x or perform null, which the benchmark checks before it
    // runs. x is set last, so a non-null x means that every step before it succeeded.
    Host()
    {
        jpatcher_api_init();
        if (audioengine_load() != 0) return;
        char file[MAX_FILENAME_CHARS];
        short bundles = 0;
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, file) != 0 ||
            external_load("ruv~.rvq", bundles, nullptr) != 0)
            return;
        // RTLD_NOLOAD yields a handle only if the library is already in the process, so
        // external_load has to come first. The routine found is then that of the same loaded copy
        // that made the box, not of a second one.
        void *h = dlopen(RUV_BUNDLES_DIR "/ruv~.rvq/ruv~.so", RTLD_NOW | RTLD_NOLOAD);
        perform = h ? reinterpret_cast<perform_fn>(dlsym(h, "ruvtilde_perform64")) : nullptr;
        // A writable array, because mkdtemp replaces the X characters in place.
        char templ[] = "/tmp/devicehost-bench-XXXXXX";
        if (!mkdtemp(templ)) return;
        // Set only once the directory exists, so the destructor removes nothing that was not made
        // here.
        folder = templ;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before the box below is told to open it.
        std::ofstream(folder + "/dev.ruvpat")
            << "{\"patcher\": {\"fileversion\": 1, \"rect\": [0.0, 0.0, 300.0, 200.0], \"boxes\": ["
               "{\"box\": {\"id\": \"obj-1\", \"ruvclass\": \"newobj\", \"patching_rect\": [20.0, 20.0, "
               "100.0, "
               "22.0], \"text\": \"plugin~ 1 2\"}}, "
               "{\"box\": {\"id\": \"obj-2\", \"ruvclass\": \"newobj\", \"patching_rect\": [20.0, 60.0, "
               "100.0, "
               "22.0], \"text\": \"plugout~ 1 2\"}}], \"lines\": []}}";
        dictionary *d = dictionary_sprintf("@defrect 0. 0. 400. 300. @title bench");
        atom a;
        atom_setobj(&a, d);
        patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
        object_free(d);
        box = newobject_sprintf(
            patcher, "@ruvclass newobj @text \"ruv~ %s/dev.ruvpat\" @patching_rect 10. 10. 120. 22.",
            folder.c_str());
        x = box ? jbox_get_object(box) : nullptr;
        // The device runs: it answers its patcher.
        if (!x || !object_method(x, gensym("subpatcher"), nullptr, nullptr)) x = nullptr;
    }
    ~Host()
    {
        // The patcher goes before the file its box was loaded from. Neither box nor x is freed
        // separately here.
        if (patcher) object_free(patcher);
        if (!folder.empty()) {
            // rmdir removes only an empty directory, so the file must be deleted first.
            std::remove((folder + "/dev.ruvpat").c_str());
            rmdir(folder.c_str());
        }
    }
};

// Built on the first call, not at program start, and kept until exit. The library may enter a
// benchmark function several times to settle its iteration count, and each entry gets the same
// loaded device.
Host &host()
{
    static Host h;
    return h;
}

// ins and outs point into the sample vectors of this same object. Resizing an inner vector would
// leave them dangling, and a copied Frames would still point at the buffers of the original.
struct Frames {
    std::vector<std::vector<double>> in, out, middle;
    std::vector<double *> ins, outs;
    Frames()
        : in(kChannels, std::vector<double>(kFrames, 0.25)),
          out(kChannels, std::vector<double>(kFrames)),
          middle(kChannels, std::vector<double>(kFrames))
    {
        for (long c = 0; c < kChannels; ++c) {
            ins.push_back(in[size_t(c)].data());
            outs.push_back(out[size_t(c)].data());
        }
    }
};

void BM_DeviceHostPerform(benchmark::State &state)
{
    // Fetched before the timing loop, so loading the device is not measured.
    Host &h = host();
    if (!h.x || !h.perform) {
        state.SkipWithError("the device-host box did not load its device");
        return;
    }
    Frames f;
    // As on the engine's thread: the scheduler's time is the audio thread's own.
    systhread_markasaudiothread_begin();
    for (auto _ : state) {
        // One pass is one vector for both channels, 128 samples in and 128 out.
        h.perform(h.x, nullptr, f.ins.data(), kChannels, f.outs.data(), kChannels, kFrames, 0, nullptr);
        benchmark::DoNotOptimize(f.out[0][0]);
        benchmark::ClobberMemory();
    }
    // Undone before returning, so that later benchmarks on this thread do not run marked as audio.
    // The early return above comes before the mark is set, so the two calls stay paired.
    systhread_markasaudiothread_end();
    state.SetItemsProcessed(state.iterations());
    // kIsRate divides the count by the measured time. Real time needs 48000 / 64 = 750 vectors a
    // second, so a rate of 750,000 would mean a thousandth of the time available.
    state.counters["vectors/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TwoMemcpyPerChannel(benchmark::State &state)
{
    Frames f;
    for (auto _ : state) {
        for (long c = 0; c < kChannels; ++c) {
            std::memcpy(f.middle[size_t(c)].data(), f.ins[size_t(c)], kFrames * sizeof(double));
            // Makes the compiler treat the middle buffer as observed; otherwise it could fold the
            // two copies into one straight from input to output.
            benchmark::ClobberMemory();
            // Each copy moves 64 × 8 = 512 bytes, and a pass makes four of them.
            std::memcpy(f.outs[size_t(c)], f.middle[size_t(c)].data(), kFrames * sizeof(double));
        }
        benchmark::DoNotOptimize(f.out[0][0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["vectors/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// 2 channels x 64 frames at 48 kHz: 750 vectors a second of real time.
BENCHMARK(BM_DeviceHostPerform);
BENCHMARK(BM_TwoMemcpyPerChannel);
