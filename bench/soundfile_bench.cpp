// Sound files: the header reader against libsndfile opening and closing the same WAV
// file (per 1,000 reads; the goal is at most twice libsndfile's time), reading a
// 10-minute 16-bit stereo WAV whole as floats 4,096 frames at a time against the
// toolkit's reader doing the same (goal: within 1.5 times), and pulled playback of 64
// frames (goal: under 2% of a core in real time, reported as the counter "core").
#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "media/midi/direct_call.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/sndfile.h"
#include "ruv/symbol.h"

namespace {

// Writes a WAV of one second or ten minutes on demand and reads it through ruv, libsndfile and
// JUCE in loops that do matching work. The path is cached per length, so the writing happens
// before a timing loop starts. Header benchmarks read the short file 1,000 times per iteration,
// the whole-file ones pass once through the long file, and playback pulls one block of 64 frames.
// The ruv calls go through a SoundFile, which keeps one object with its file open across
// iterations.
constexpr int kRate = 44100;

// A 16-bit stereo WAV of `seconds` of a quiet ramp, made once per length.
const std::string &wav_file(int seconds)
{
    // Slot 0 serves one second and slot 1 anything longer, so a run can use only one longer
    // length: after 600, a request for 60 would get the 600-second file.
    static std::string files[2];
    std::string &file = files[seconds > 1 ? 1 : 0];
    if (!file.empty()) return file;
    file =
        (std::filesystem::temp_directory_path() / ("ruv-soundfile-bench-" + std::to_string(seconds) + ".wav"))
            .string();
    juce::WavAudioFormat wav;
    auto *stream = new juce::FileOutputStream(juce::File(file));
    // JUCE opens an existing file for appending, so the stream is moved to the start and cut there
    // before anything is written.
    stream->setPosition(0);
    stream->truncate();
    // The writer takes over the stream and deletes it, which is why the stream is not deleted
    // here.
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream, kRate, 2, 16, {}, 0));
    std::vector<int> samples(4096);
    const int *channels[2] = {samples.data(), samples.data()};
    // Only whole blocks are written, so the length is rounded up: one second needs 11 blocks, or
    // 45,056 frames, and ten minutes 6,460 blocks, or 26,460,160 frames.
    for (int64_t done = 0; done < int64_t(seconds) * kRate; done += 4096) {
        // The writer takes samples on the full 32-bit scale and a 16-bit file keeps the upper
        // half, so a step k is stored as k * 8. The ramp peaks at 999 * 8 = 7,992, about a quarter
        // of full scale.
        for (int i = 0; i < 4096; ++i) samples[size_t(i)] = int(((done + i) % 1000) << 19);
        writer->write(channels, 4096);
    }
    // The writer is destroyed on return, which completes and closes the file before the caller
    // opens it.
    return file;
}

void BM_SoundfileInfoWav(benchmark::State &state)
{
    const std::string &file = wav_file(1);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            _sndfileinfo info{};
            if (soundfile_info(file.c_str(), 0, SNDFILE_TYPE_WAVE, &info) != 0) state.SkipWithError("unread");
            benchmark::DoNotOptimize(info.frames);
        }
    }
    state.SetLabel("per 1,000 headers");
}
BENCHMARK(BM_SoundfileInfoWav)->Unit(benchmark::kMillisecond);

void BM_LibsndfileOpenClose(benchmark::State &state)
{
    const std::string &file = wav_file(1);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // libsndfile wants the structure zeroed before a file is opened for reading, so it is
            // made anew for each open.
            SF_INFO info{};
            SNDFILE *f = sf_open(file.c_str(), SFM_READ, &info);
            if (!f) state.SkipWithError("unopened");
            benchmark::DoNotOptimize(info.frames);
            sf_close(f);
        }
    }
    state.SetLabel("per 1,000 headers (the yardstick)");
}
BENCHMARK(BM_LibsndfileOpenClose)->Unit(benchmark::kMillisecond);

class SoundFile {
public:
    SoundFile()
    {
        jsoundfile_initclass();
        obj_ = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jsoundfile"), 0, nullptr));
    }
    ~SoundFile() { object_free(obj_); }
    // Returns 0 on success and -1 when the path cannot be split into a folder id and a name. Pass
    // block 0 for reading at chosen positions, or the playback block size for pulled playback.
    long open(const std::string &file, int32_t block)
    {
        char name[MAX_FILENAME_CHARS];
        short path = 0;
        if (path_frompathname(file.c_str(), &path, name) != 0) return -1;
        // The method is found by name, so the compiler cannot check the arguments against it; the
        // casts fix the types that are passed.
        return ruv::direct_call<long>(obj_, gensym("open"), -1L, path, static_cast<const char *>(name),
                                      int32_t(2), block);
    }
    object *obj() const { return obj_; }

private:
    object *obj_ = nullptr;
};

void BM_ReadfloatsTenMinutes(benchmark::State &state)
{
    const std::string &file = wav_file(600);
    SoundFile sf;
    if (sf.open(file, 0) != 0) state.SkipWithError("unopened");
    const auto frames = uint32_t(ruv::direct_call<long>(sf.obj(), gensym("getlength"), 0L));
    // Holds 4,096 frames of two interleaved channels, the largest request the loop makes.
    std::vector<float> out(4096 * 2);
    // Looked up once, so the symbol search stays out of the timing.
    symbol *readfloats = gensym("readfloats");
    for (auto _ : state)
        for (uint32_t at = 0; at < frames; at += 4096)
            ruv::direct_call_void(sf.obj(), readfloats, out.data(), at, std::min<uint32_t>(4096, frames - at),
                                  int32_t(2));
    state.SetLabel("a 10-minute stereo file in blocks of 4,096 frames");
}
BENCHMARK(BM_ReadfloatsTenMinutes)->Unit(benchmark::kMillisecond);

void BM_ToolkitReadTenMinutes(benchmark::State &state)
{
    const std::string &file = wav_file(600);
    juce::WavAudioFormat wav;
    // The reader owns the stream once it is open; the true makes JUCE delete the stream if opening
    // fails.
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(juce::File(file)), true));
    if (!reader) state.SkipWithError("unopened");
    juce::AudioBuffer<float> block(2, 4096);
    // A missing reader gives a length of 0, so the null pointer is not followed.
    const auto frames = reader ? reader->lengthInSamples : 0;
    for (auto _ : state)
        for (juce::int64 at = 0; at < frames; at += 4096)
            reader->read(&block, 0, int(std::min<juce::int64>(4096, frames - at)), at, true, true);
    state.SetLabel("the same through the toolkit's reader (the yardstick)");
}
BENCHMARK(BM_ToolkitReadTenMinutes)->Unit(benchmark::kMillisecond);

void BM_Playsamples64(benchmark::State &state)
{
    const std::string &file = wav_file(600);
    SoundFile sf;
    double rate = kRate;
    // The block size and rate are announced before the open, with the same 64 frames that open and
    // each playsamples call use.
    ruv::direct_call_void(sf.obj(), gensym("preparetoplay"), uint32_t(64), &rate);
    if (sf.open(file, 64) != 0) state.SkipWithError("unopened");
    // The file holds 413,440 blocks of 64 frames and a run may ask for more, so looping keeps
    // sound coming in every iteration.
    ruv::direct_call_void(sf.obj(), gensym("loop"), int32_t(1));
    ruv::direct_call_void(sf.obj(), gensym("start"));
    std::vector<double> left(64), right(64);
    double *outputs[2] = {left.data(), right.data()};
    symbol *playsamples = gensym("playsamples");
    for (auto _ : state) {
        ruv::direct_call_void(sf.obj(), playsamples, uint32_t(2), uint32_t(64), outputs);
        benchmark::DoNotOptimize(left[0]);
    }
    // The share of a core: time per block over the block's duration.
    state.counters["core"] = benchmark::Counter(
        64.0 / kRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // A block lasts 64 / 44,100 s, about 1.45 ms, so 14.5 microseconds of work per block would
    // show as a core value of 0.01.
    state.SetLabel("64 frames of stereo; core = share of one core in real time");
}
BENCHMARK(BM_Playsamples64);

}  // namespace
