// The plug-in wrapper's block processing: "perform" of 64-frame stereo blocks at
// 48 kHz with the test plug-in, against calling the same plug-in's processBlock
// directly, and the allocations the wrapper makes per block (none are allowed on the
// audio thread). Blocks per second; "ratio" is the wrapper's time per block over the
// direct call's.
#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <filesystem>
#include <vector>

#include "bench/support/alloc_count.h"
#include "media/midi/direct_call.h"
#include "ruv/lockfreequeue.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/pluginhost.h"
#include "ruv/symbol.h"

namespace fs = std::filesystem;

namespace {

// Runs the same 64-frame stereo block through the test plug-in in two ways: straight through JUCE,
// and through the wrapper object's "perform" method. Both benchmarks first make sure the plug-in
// lies in the user's VST3 folder, then set 48 kHz and the block size before any audio is
// processed. Each reads the allocation counter just before its loop and again after it, so setup
// stays out of the figure. Throughput is reported separately by each, as blocks per second.
constexpr int kFrames = 64;

// The built test plug-in, copied into ~/.vst3 where the wrapper may load it.
fs::path install_plugin()
{
    // Two levels up from the program: /build/bin/ruv leads to /build/bundles/testing and on from
    // there.
    fs::path built = fs::path(RUV_PROGRAM).parent_path().parent_path() / "bundles" / "testing" /
                     "ruvtestplugin" / "RuvTestPlugin_artefacts";
    fs::path found;
    // The first configuration that exists wins, so a Release build is preferred to a Debug one.
    for (const char *config : {"Release", "Debug", "RelWithDebInfo", "MinSizeRel"})
        if (fs::exists(built / config / "VST3" / "RuvTestPlugin.vst3")) {
            found = built / config / "VST3" / "RuvTestPlugin.vst3";
            break;
        }
    fs::path folder = fs::path(getenv("HOME")) / ".vst3";
    fs::create_directories(folder);
    // A bundle already in the folder is kept as it is. When no build was found nothing is copied
    // and the folder is still returned, so the callers notice only on loading.
    if (!found.empty() && !fs::exists(folder / "RuvTestPlugin.vst3"))
        fs::copy(found, folder / "RuvTestPlugin.vst3", fs::copy_options::recursive);
    return folder;
}

short folder_id(const fs::path &folder)
{
    // The call splits the path into a folder id and a name; only the id is used here.
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    path_frompathname(folder.c_str(), &id, name);
    return id;
}

// The channel pointers refer to the vectors' own storage, so the vectors must stay declared before
// them, and a copied Block would still point into the original. Processing is in place: one call's
// output is the next call's input.
struct Block {
    std::vector<float> left = std::vector<float>(kFrames, 0.5f), right = std::vector<float>(kFrames, 0.5f);
    float *channels[2] = {left.data(), right.data()};
};

void BM_DirectProcessBlock(benchmark::State &state)
{
    fs::path folder = install_plugin();
    juce::AudioPluginFormatManager manager;
    manager.addDefaultFormats();
    juce::OwnedArray<juce::PluginDescription> found;
    manager.getFormat(0)->findAllTypesForFile(found, (folder / "RuvTestPlugin.vst3").string());
    if (found.isEmpty()) {
        state.SkipWithError("the test plug-in is not built");
        return;
    }
    juce::String error;
    auto instance = manager.createPluginInstance(*found[0], 48000, kFrames, error);
    instance->enableAllBuses();
    // JUCE requires this before processBlock, and kFrames is the largest block it may then be
    // given. The buses are enabled first, so that the preparation sees the final layout.
    instance->prepareToPlay(48000, kFrames);
    Block block;
    juce::MidiBuffer midi;
    // Reserving the MIDI storage before the counter is read keeps its growth out of the allocation
    // figure.
    midi.ensureSize(8192);
    uint64_t allocations = ruvbench::g_allocations.load();
    for (auto _ : state) {
        // This buffer only refers to the block's channels and holds no samples of its own.
        juce::AudioBuffer<float> buffer(block.channels, 2, kFrames);
        midi.clear();
        instance->processBlock(buffer, midi);
        benchmark::DoNotOptimize(block.left[0]);
    }
    // 500 allocations over 1000 blocks would show as 0.5. The lower bound of 1 keeps the divisor
    // from being zero.
    state.counters["allocs/block"] = double(ruvbench::g_allocations.load() - allocations) /
                                     double(std::max<int64_t>(1, state.iterations()));
    state.counters["blocks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirectProcessBlock)->Unit(benchmark::kMicrosecond);

void BM_WrapperPerform(benchmark::State &state)
{
    // The class has to be registered before object_new can find it by name.
    jpluginwrapper_initclass();
    fs::path folder = install_plugin();
    object *w = static_cast<object *>(object_new(gensym("nobox"), gensym("jpluginwrapper"), gensym("VST3"),
                                                 "RuvTestPlugin.vst3", long(folder_id(folder)),
                                                 static_cast<object *>(nullptr), "", 0L));
    if (!w) {
        state.SkipWithError("no wrapper");
        return;
    }
    // The same rate and block size as in the direct benchmark, or the two times could not be
    // compared.
    ruv::direct_call_void(w, gensym("setsamplerateandvectorsize"), 48000L, long(kFrames));
    lockfreequeue *in = lockfreequeue_new(64, 4);
    lockfreequeue *out = lockfreequeue_new(64, 4);
    Block block;
    // The method is looked up once, outside the loop, so the timing holds the call alone. The cast
    // drops type checking: the pointer's signature must match that of "perform".
    method perform = object_method_direct_getmethod(w, gensym("perform"));
    auto fn =
        reinterpret_cast<void (*)(object *, float **, long, long, lockfreequeue *, lockfreequeue *)>(perform);
    // One call before the counter is read keeps first-call work out of the figures.
    fn(w, block.channels, 2, kFrames, in, out);
    uint64_t allocations = ruvbench::g_allocations.load();
    for (auto _ : state) {
        fn(w, block.channels, 2, kFrames, in, out);
        benchmark::DoNotOptimize(block.left[0]);
    }
    state.counters["allocs/block"] = double(ruvbench::g_allocations.load() - allocations) /
                                     double(std::max<int64_t>(1, state.iterations()));
    state.counters["blocks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    lockfreequeue_free(in);
    lockfreequeue_free(out);
    object_free(w);
}
BENCHMARK(BM_WrapperPerform)->Unit(benchmark::kMicrosecond);

}  // namespace
