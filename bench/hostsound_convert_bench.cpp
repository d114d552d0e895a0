// The system audio driver's I/O conversion: 32 channels of 256 frames from the
// device's floats into the engine's doubles and back (clipped), per block; the goal
// is at most 10 microseconds a block.
#include <benchmark/benchmark.h>

#include <vector>

#include "bundles/drivers/ad_hostsound/hostsound_convert.cpp"

namespace {

constexpr int kChannels = 32, kFrames = 256;

void BM_HostsoundConvertBlock(benchmark::State &state)
{
    std::vector<std::vector<float>> device(kChannels, std::vector<float>(kFrames, 0.25f));
    std::vector<std::vector<double>> engine(kChannels, std::vector<double>(kFrames, 0.0));
    for (auto _ : state) {
        for (int c = 0; c < kChannels; ++c)
            hostsound::from_device(device[c].data(), engine[c].data(), kFrames);
        for (int c = 0; c < kChannels; ++c) engine[c][7] = 3.0;  // something to clip
        for (int c = 0; c < kChannels; ++c) hostsound::to_device(engine[c].data(), device[c].data(), kFrames);
        benchmark::DoNotOptimize(device[0][7]);
        device[0][7] = 0.25f;
    }
    state.counters["blocks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostsoundConvertBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
