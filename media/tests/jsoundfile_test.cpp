// The sound file "jsoundfile" through its plain-argument messages: files written in
// every format and read back (by the object, by the header reader and once by soxi),
// mixing down, the raw format, the AIFF instrument and marker queries, pulled
// playback with its end callback, and what happens before a file is open or when a
// write fails.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "media/midi/direct_call.h"
#include "media_bytes.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/sndfile.h"
#include "ruv/symbol.h"

using mediatest::Bytes;
using mediatest::Scratch;

namespace {

// These codes go out with the format message and come back from getformat. kUnknown is the answer
// the tests expect for a file that opens and reads but has no code of its own here, such as Ogg
// Vorbis.
constexpr uint32_t kWave = RUV_FOURCC('W', 'A', 'V', 'E');
constexpr uint32_t kAiff = RUV_FOURCC('A', 'I', 'F', 'F');
constexpr uint32_t kFlac = RUV_FOURCC('F', 'L', 'A', 'C');
constexpr uint32_t kRaw = RUV_FOURCC('D', 'A', 'T', 'A');
constexpr uint32_t kUnknown = RUV_FOURCC('?', '?', '?', '?');

void count_callback(object *owner)
{
    // The owner is really the address of a test's int, put there by SoundFile::callback. It is
    // cast back to that type and is not used as an object.
    ++*reinterpret_cast<int *>(owner);
}

// Owns one jsoundfile object and turns each message into a typed call, so the tests read like
// plain C++. Keep an instance where it was made, because its destructor frees the pointer it
// holds. The calls that return a long pass -99 ahead of the message's own arguments; no test
// expects that number, so it stands apart from the real answers 0 and -1.
class SoundFile {
public:
    SoundFile()
    {
        // The class is registered first because the object is then made by its class name.
        // Registration runs again for each SoundFile, so no test depends on another one having run
        // before it.
        jsoundfile_initclass();
        obj_ = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jsoundfile"), 0, nullptr));
    }
    ~SoundFile()
    {
        if (obj_) object_free(obj_);
    }
    object *obj() const { return obj_; }
    // Returns 0 once the file is open and -1 if it is missing, in which case the name is still
    // kept as the target for write. The path is a folder id, or 0 with a full path in the name.
    // The defaults serve the tests that only read and write; Player passes real values for
    // channels and block.
    long open(short path, const std::string &name, int32_t channels = -1, int32_t block = 0)
    {
        return ruv::direct_call<long>(obj_, gensym("open"), -99L, path, name.c_str(), channels, block);
    }
    long query(const char *selector) { return ruv::direct_call<long>(obj_, gensym(selector), -99L); }
    long format(uint32_t code) { return ruv::direct_call<long>(obj_, gensym("format"), -99L, code); }
    long sr(double rate) { return ruv::direct_call<long>(obj_, gensym("sr"), -99L, rate); }
    long write(const std::vector<float> &samples, int32_t channels, int32_t bits, bool isfloat)
    {
        // The message takes a count of frames, not samples: 6 samples in 2 channels are 3 frames.
        // The max keeps the division away from zero when a caller passes no channels.
        return ruv::direct_call<long>(obj_, gensym("writefloats"), -99L, samples.data(),
                                      uint32_t(samples.size() / size_t(std::max(channels, 1))), channels,
                                      bits, char(isfloat));
    }
    std::vector<float> read(uint32_t first, uint32_t frames, int32_t channels)
    {
        // The buffer starts at -7, far outside the samples the tests use, so a value the object
        // left unwritten cannot pass for silence or sound. The result is interleaved: channel c of
        // frame j is at j * channels + c.
        std::vector<float> out(size_t(frames) * size_t(channels), -7.0f);
        ruv::direct_call_void(obj_, gensym("readfloats"), out.data(), first, frames, channels);
        return out;
    }
    // Gives the position of the marker with this id. The tests expect 0 for an id that is not
    // there, so a marker at position 0 would look the same as a missing one.
    long search(long id) { return ruv::direct_call<long>(obj_, gensym("searchmarkers"), -99L, id); }
    void message(const char *selector) { ruv::direct_call_void(obj_, gensym(selector)); }
    void loop(int32_t on) { ruv::direct_call_void(obj_, gensym("loop"), on); }
    // The ratio goes by address, as does the rate in prepare, while loop passes its number by
    // value.
    void speed(double ratio) { ruv::direct_call_void(obj_, gensym("speed"), &ratio); }
    double position()
    {
        // Starting from -1 tells an answer of 0.0 from no answer at all. The position is a
        // fraction of the file and not seconds: the tests expect at least 0.99 after 1000 frames
        // at 44100, which last only about 0.023 s.
        double p = -1;
        ruv::direct_call_void(obj_, gensym("getposition"), &p);
        return p;
    }
    void prepare(uint32_t block, double rate)
    {
        ruv::direct_call_void(obj_, gensym("preparetoplay"), block, &rate);
    }
    std::vector<std::vector<double>> play(uint32_t channels, uint32_t frames)
    {
        // Unlike read, this gives one row per channel. The rows are filled with -7 so that frames
        // left unwritten show up. The pointers stay valid because no row is resized after they are
        // taken.
        std::vector<std::vector<double>> out(channels, std::vector<double>(frames, -7.0));
        std::vector<double *> pointers;
        for (auto &row : out) pointers.push_back(row.data());
        ruv::direct_call_void(obj_, gensym("playsamples"), channels, frames, pointers.data());
        return out;
    }
    void callback(int *counter)
    {
        // The counter's address is passed as the owner, and count_callback gets it back as its
        // argument. The int therefore has to exist for as long as playback can end.
        ruv::direct_call_void(obj_, gensym("setcallback"), reinterpret_cast<object *>(counter),
                              &count_callback);
    }

private:
    object *obj_ = nullptr;
};

// A stereo ramp: left i/frames, right the negative.
std::vector<float> ramp(uint32_t frames, float scale = 0.5f)
{
    std::vector<float> v;
    // With the default scale the last of 64 frames is 0.5 * 63 / 64, about 0.492 on the left and
    // -0.492 on the right. Nothing reaches full scale, so clipping plays no part, and swapped
    // channels show in the sign.
    for (uint32_t i = 0; i < frames; ++i) {
        v.push_back(scale * float(i) / float(frames));
        v.push_back(-scale * float(i) / float(frames));
    }
    return v;
}

TEST(Jsoundfile, OpeningAMissingFileKeepsItForWriting)
{
    Scratch scratch;
    const short folder = ruvtest::folder_id(scratch.dir);
    SoundFile sf;
    EXPECT_EQ(sf.open(folder, "new.wav"), -1);
    EXPECT_EQ(sf.format(kWave), long(kWave));
    // The rate is cut to a whole number, not rounded: 48000.7 gives 48000, and the header is
    // checked for the same value below.
    EXPECT_EQ(sf.sr(48000.7), 48000);
    const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 0.25f, 0.75f, -1.0f};
    EXPECT_EQ(sf.write(samples, 2, 16, false), 0);
    _sndfileinfo info{};
    ASSERT_EQ(soundfile_info(scratch.path("new.wav").c_str(), 0, 0, &info), 0);
    EXPECT_EQ(info.channels, 2);
    // The sample size is in bytes, so 16 bits read as 2. soxi reports bits with -b, and with -s it
    // counts samples per channel, hence 3 and not 6.
    EXPECT_EQ(info.samplesize, 2);
    EXPECT_EQ(info.frames, 3);
    EXPECT_EQ(info.sr, 48000);
    EXPECT_EQ(mediatest::soxi("-t", scratch.path("new.wav")), "wav");
    EXPECT_EQ(mediatest::soxi("-b", scratch.path("new.wav")), "16");
    EXPECT_EQ(mediatest::soxi("-s", scratch.path("new.wav")), "3");

    SoundFile back;
    ASSERT_EQ(back.open(folder, "new.wav"), 0);
    EXPECT_EQ(back.query("getformat"), long(kWave));
    EXPECT_EQ(back.query("getlength"), 3);
    EXPECT_EQ(back.query("getchannelcount"), 2);
    EXPECT_EQ(back.query("getsr"), 48000);
    const auto read = back.read(0, 3, 2);
    // One 16-bit step, 1/32768, is allowed for the rounding to integers and back.
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(read[i], samples[i], 1.0 / 32768) << i;
}

TEST(Jsoundfile, WrittenFilesReadBackInEveryFormat)
{
    // One file to write and what must be read back from it. Zero bits stand for 24, as i24.wav
    // shows with a tolerance of 2^-23, one 24-bit step. A WAV asked for as 32-bit integers is
    // stored as floats, so i32.wav expects the float compression type. Files written from floats
    // as floats must match exactly, hence their tolerance of 0.
    struct Row {
        const char *name;
        uint32_t format;
        int32_t bits;
        bool isfloat;
        uint32_t header_type;  // what soundfile_info reads it as (0: not a header it reads)
        uint32_t comptype;
        double tolerance;
    } const rows[] = {
        {"i24.wav", kWave, 0, false, SNDFILE_TYPE_WAVE, SNDFILE_COMP_NONE, 1.0 / 8388608},
        {"f32.wav", kWave, 32, true, SNDFILE_TYPE_WAVE, SNDFILE_COMP_FLOAT32, 0},
        {"i32.wav", kWave, 32, false, SNDFILE_TYPE_WAVE, SNDFILE_COMP_FLOAT32, 1.0 / 8388608},
        {"i16.aif", kAiff, 16, false, SNDFILE_TYPE_AIFF, SNDFILE_COMP_NONE, 1.0 / 32768},
        {"f32.aif", kAiff, 32, true, SNDFILE_TYPE_AIFF, SNDFILE_COMP_FLOAT32, 0},
        {"i16.flac", kFlac, 16, false, 0, 0, 1.0 / 32768},
        {"i32.raw", kRaw, 32, false, 0, 0, 1.0 / 2147483648.0},
    };
    Scratch scratch;
    const short folder = ruvtest::folder_id(scratch.dir);
    const std::vector<float> samples = ramp(64);
    for (const Row &r : rows) {
        SoundFile sf;
        // The result is not checked, because the file does not exist yet: open answers -1 but
        // keeps the name for the write that follows.
        sf.open(folder, r.name);
        sf.format(r.format);
        sf.sr(44100);
        ASSERT_EQ(sf.write(samples, 2, r.bits, r.isfloat), 0) << r.name;
        if (r.header_type) {
            _sndfileinfo info{};
            ASSERT_EQ(soundfile_info(scratch.path(r.name).c_str(), 0, 0, &info), 0) << r.name;
            EXPECT_EQ(info.comptype, r.comptype) << r.name;
            EXPECT_EQ(info.channels, 2) << r.name;
            EXPECT_EQ(info.frames, 64) << r.name;
        }
        SoundFile back;
        ASSERT_EQ(back.open(folder, r.name), 0) << r.name;
        EXPECT_EQ(back.query("getformat"), long(r.format)) << r.name;
        if (r.format == kRaw) {
            // Raw files are read as one channel: the interleaved samples one after the other.
            EXPECT_EQ(back.query("getlength"), 128) << r.name;
            const auto read = back.read(0, 128, 1);
            for (size_t i = 0; i < read.size(); ++i)
                EXPECT_NEAR(read[i], samples[i], 1e-7) << r.name << " " << i;
            // The checks below assume two channels and 64 frames, which a raw file read as one
            // channel of 128 does not have.
            continue;
        }
        EXPECT_EQ(back.query("getlength"), 64) << r.name;
        // Float data is expected where it was asked for, and also for the WAV with 32-bit
        // integers, which is stored as float.
        EXPECT_EQ(back.query("getisfloatdata"), r.isfloat || (r.format == kWave && r.bits == 32)) << r.name;
        const auto read = back.read(0, 64, 2);
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_NEAR(read[i], samples[i], r.tolerance) << r.name << " " << i;
    }
}

TEST(Jsoundfile, OneChannelFromStereoIsTheMean)
{
    Scratch scratch;
    const short folder = ruvtest::folder_id(scratch.dir);
    SoundFile sf;
    sf.open(folder, "mix.wav");
    sf.format(kWave);
    sf.sr(44100);
    ASSERT_EQ(sf.write({0.5f, 0.25f, -0.5f, 0.0f, 1.0f, -1.0f}, 2, 32, true), 0);
    SoundFile back;
    ASSERT_EQ(back.open(folder, "mix.wav"), 0);
    // The means are (0.5 + 0.25) / 2 = 0.375, (-0.5 + 0) / 2 = -0.25 and (1 - 1) / 2 = 0. All
    // these numbers are exact in binary and the file holds floats, so the vectors can be compared
    // with equality.
    EXPECT_EQ(back.read(0, 3, 1), (std::vector<float>{0.375f, -0.25f, 0.0f}));
    // More channels than the file has: the last one is copied.
    EXPECT_EQ(back.read(1, 1, 3), (std::vector<float>{-0.5f, 0.0f, 0.0f}));
}

TEST(Jsoundfile, RawFilesAreBigEndianWordsOfOneChannel)
{
    Scratch scratch;
    Bytes words;
    // Word 10 is 0x0A00000A, which read as a fraction of 2^31 is just above 10/128 = 0.078125.
    // Staying below 128 words keeps the sign bit clear, so every sample is zero or positive. The
    // 400 bytes make the 100 frames expected below.
    for (uint32_t i = 0; i < 100; ++i) words.be32(i * 0x01000000u + i);
    scratch.file("words.raw", words.s);
    SoundFile sf;
    ASSERT_EQ(sf.open(ruvtest::folder_id(scratch.dir), "words.raw"), 0);
    EXPECT_EQ(sf.query("getformat"), long(kRaw));
    EXPECT_EQ(sf.query("getlength"), 100);
    EXPECT_EQ(sf.query("getchannelcount"), 1);
    const auto read = sf.read(10, 10, 1);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(read[i], float(double(int32_t((10 + i) * 0x01000000u + 10 + i)) / 2147483648.0)) << i;
    // Past the end: zeros.
    EXPECT_EQ(sf.read(98, 4, 1),
              (std::vector<float>{sf.read(98, 1, 1)[0], sf.read(99, 1, 1)[0], 0.0f, 0.0f}));
    // From the default path any file that no other format reads opens as raw.
    SoundFile any;
    const std::string other = scratch.file("words.bin", words.s);
    EXPECT_EQ(any.open(0, other), 0);
    EXPECT_EQ(any.query("getformat"), long(kRaw));
    EXPECT_EQ(any.query("getlength"), 100);
}

// Every way of laying out a block, against the words the toolkit reads from the same
// file, compared exactly: the integer scaling by 2^-31 through double, interleaving of
// fewer, as many and more channels than the file has (the last copied), and the mean of
// all of them. One object reads them all, in blocks of changing size.
TEST(Jsoundfile, BlocksAreTheFilesWordsScaledAndLaidOutExactly)
{
    Scratch scratch;
    constexpr int kChannels = 3;
    constexpr int kFrames = 5000;
    std::vector<std::vector<int>> columns(kChannels, std::vector<int>(kFrames));
    // The unsigned product wraps modulo 2^32 and spreads the values over the whole range. The
    // shift by 8 puts 24 bits at the top of the word and leaves the low byte zero, so a 24-bit
    // file loses nothing. For channel 2, frame 0, the product is 0x13C6E, setting the bits of
    // 0x101 makes it 0x13D6F, and the shift gives 0x013D6F00.
    for (int c = 0; c < kChannels; ++c)
        for (int j = 0; j < kFrames; ++j)  // odd 24-bit values of both signs, full scale included
            columns[size_t(c)][size_t(j)] =
                int(uint32_t((j * 2654435761u + uint32_t(c) * 40503u) | 0x101u) << 8);
    // The two ends of the 24-bit range take the first frame: the largest value, just under 1.0,
    // and the most negative one, exactly -1.0.
    columns[0][0] = int(0x7fffff00);
    columns[1][0] = int(0x80000000);
    {
        // The writer takes over the stream and deletes it with itself. The inner scope ends both,
        // so the header and data are complete on disk before the file is opened for reading.
        auto *stream = new juce::FileOutputStream(juce::File(scratch.path("three.wav")));
        std::unique_ptr<juce::AudioFormatWriter> writer(
            juce::WavAudioFormat().createWriterFor(stream, 44100, kChannels, 24, {}, 0));
        ASSERT_TRUE(writer);
        const int *rows[kChannels] = {columns[0].data(), columns[1].data(), columns[2].data()};
        ASSERT_TRUE(writer->write(rows, kFrames));
    }
    // The expected sample: the written word divided by 2^31 in double and rounded to float once,
    // or zero for a frame past the end.
    auto sample = [&](int c, uint32_t j) {
        return j < uint32_t(kFrames) ? float(double(columns[size_t(c)][j]) / 2147483648.0) : 0.0f;
    };
    SoundFile sf;
    ASSERT_EQ(sf.open(ruvtest::folder_id(scratch.dir), "three.wav"), 0);
    // The third case starts at 4000 and asks for 4096 frames, so it gets 1000 real frames and then
    // 3096 of zeros, with the fourth channel copied from the third. The case of 4999 frames from 1
    // and the last case both stop exactly at the end of the file.
    struct Case {
        uint32_t first, frames;
        int32_t channels;
    } const cases[] = {{0, 4096, 2}, {7, 100, 3}, {4000, 4096, 4}, {1, 4999, 1}, {3, 2, 2}, {0, 5000, 3}};
    for (const Case &k : cases) {
        const auto read = sf.read(k.first, k.frames, k.channels);
        for (uint32_t j = 0; j < k.frames; ++j) {
            const uint32_t at = k.first + j;
            if (k.channels == 1) {
                // The mean is summed in double from samples already rounded to float, and rounded
                // again after the division. The comparison is exact, so the order of these
                // roundings matters here.
                const double sum = double(sample(0, at)) + double(sample(1, at)) + double(sample(2, at));
                ASSERT_EQ(read[j], float(sum / kChannels)) << k.first << "+" << j;
                continue;
            }
            // For channel 3 the min gives 2, the last channel the file has.
            for (int32_t c = 0; c < k.channels; ++c)
                ASSERT_EQ(read[size_t(j) * size_t(k.channels) + size_t(c)],
                          sample(std::min(c, kChannels - 1), at))
                    << k.first << "+" << j << " channel " << c << " of " << k.channels;
        }
    }

    // Full 32-bit words, where the float rounds: the raw format's one channel.
    Bytes words;
    std::vector<int32_t> expected;
    for (uint32_t i = 0; i < 4100; ++i) {
        const uint32_t w = i * 2654435761u + 0x55u;
        words.be32(w);
        expected.push_back(int32_t(w));
    }
    scratch.file("words.raw", words.s);
    SoundFile raw;
    ASSERT_EQ(raw.open(ruvtest::folder_id(scratch.dir), "words.raw"), 0);
    // Starting at 2 and taking 4098 reaches exactly the end of the 4100 words, which is why the
    // expected index is j + 2. A float keeps 24 significant bits, so most of these words are
    // rounded on the way.
    const auto read = raw.read(2, 4098, 1);
    for (uint32_t j = 0; j < 4098; ++j) ASSERT_EQ(read[j], float(double(expected[j + 2]) / 2147483648.0)) << j;
}

// The WAV writer puts the metadata keys it knows into the file's iXML chunk and the
// reader takes exactly those back out; a key it does not know stays out of the file.
TEST(Jsoundfile, WavMetadataKeysTheFormatKnowsGoThroughItsXmlChunk)
{
    Scratch scratch;
    juce::StringPairArray written;
    written.set("project", "Lanterns");
    // The ampersand and angle brackets have to be escaped in the XML and restored on reading, or
    // this value would not come back unchanged.
    written.set("notes", "take 2 & <rough>");
    written.set("tempo", "120");
    written.set("contentType", "sfx");
    written.set("unlistedKey", "never written");
    const juce::File file(scratch.path("tagged.wav"));
    {
        // The writer lives only in this scope, so the file is finished before its bytes are
        // loaded. The 64 silent samples merely give it some audio data.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            juce::WavAudioFormat().createWriterFor(new juce::FileOutputStream(file), 48000, 1, 16, written, 0));
        ASSERT_TRUE(writer);
        const int silence[64] = {};
        const int *rows[1] = {silence};
        ASSERT_TRUE(writer->write(rows, 64));
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    // The string is built with an explicit size because the file holds zero bytes, which would
    // otherwise end it early.
    const std::string text(static_cast<const char *>(bytes.getData()), bytes.getSize());
    EXPECT_NE(text.find("iXML"), std::string::npos);
    EXPECT_NE(text.find("<project>Lanterns</project>"), std::string::npos) << text;
    EXPECT_EQ(text.find("unlistedKey"), std::string::npos);

    std::unique_ptr<juce::AudioFormatReader> reader(
        juce::WavAudioFormat().createReaderFor(new juce::FileInputStream(file), true));
    ASSERT_TRUE(reader);
    const juce::StringPairArray &read = reader->metadataValues;
    // The two fallbacks differ on purpose: a key lost on the way reads as "<missing>" and cannot
    // match what was written.
    for (const char *key : {"project", "notes", "tempo", "contentType"})
        EXPECT_EQ(read.getValue(key, "<missing>"), written.getValue(key, "")) << key;
    EXPECT_FALSE(read.containsKey("unlistedKey"));
}

TEST(Jsoundfile, IntegerSamplesAreClippedAndScaled)
{
    Scratch scratch;
    SoundFile sf;
    sf.open(ruvtest::folder_id(scratch.dir), "clip.raw");
    sf.format(kRaw);
    // Samples are limited to -1 to 1 and multiplied by 2147483647, so -1.0 becomes -2147483647 and
    // not the lowest integer. 1.5 is clipped to the top value, 0.5 gives 1073741823.5 and loses
    // its fraction, and a NaN ends up at the lower limit.
    ASSERT_EQ(sf.write({1.5f, -1.0f, 0.5f, std::nanf("")}, 1, 32, false), 0);
    const std::string bytes = ruvtest::read_file(scratch.path("clip.raw"));
    EXPECT_EQ(bytes, Bytes()
                         .be32(2147483647u)
                         .be32(uint32_t(-2147483647))
                         .be32(1073741823u)
                         .be32(uint32_t(-2147483647))
                         .s);
}

TEST(Jsoundfile, OggVorbisOpensWithAnUnknownFormatCode)
{
    Scratch scratch;
    {
        juce::OggVorbisAudioFormat ogg;
        auto *stream = new juce::FileOutputStream(juce::File(scratch.path("tone.ogg")));
        std::unique_ptr<juce::AudioFormatWriter> writer(ogg.createWriterFor(stream, 44100, 1, 16, {}, 0));
        ASSERT_NE(writer, nullptr);
        juce::AudioBuffer<float> tone(1, 4410);
        // A sine of half amplitude that advances 0.1 radian per sample, about 702 Hz, for a tenth
        // of a second. Vorbis is lossy, so only the format code and the channel count are checked
        // afterwards, not the samples.
        for (int i = 0; i < 4410; ++i) tone.setSample(0, i, 0.5f * std::sin(float(i) * 0.1f));
        ASSERT_TRUE(writer->writeFromAudioSampleBuffer(tone, 0, 4410));
    }
    SoundFile sf;
    ASSERT_EQ(sf.open(ruvtest::folder_id(scratch.dir), "tone.ogg"), 0);
    EXPECT_EQ(sf.query("getformat"), long(kUnknown));
    EXPECT_EQ(sf.query("getchannelcount"), 1);
}

std::string aiff_with_instrument()
{
    // The size of 18 covers 2 bytes of channels, 4 of frames, 2 of bits and the 10-byte extended
    // rate. In SSND the 16 bytes are offset and block size, 4 each, and then four 16-bit samples.
    const std::string comm = Bytes().id("COMM").be32(18).be16(1).be32(4).be16(16).rate44100().s;
    const std::string inst = mediatest::inst_chunk(2);
    const std::string mark = mediatest::mark_chunk();
    const std::string ssnd = Bytes().id("SSND").be32(16).be32(0).be32(0).be16(1).be16(2).be16(3).be16(4).s;
    const std::string chunks = comm + inst + mark + ssnd;
    // The FORM size counts the 4 bytes of "AIFF" and all the chunks, but not its own id and size
    // field.
    return Bytes().id("FORM").be32(uint32_t(4 + chunks.size())).id("AIFF").raw(chunks).s;
}

TEST(Jsoundfile, AiffInstrumentAndMarkers)
{
    Scratch scratch;
    scratch.file("inst.aif", aiff_with_instrument());
    SoundFile sf;
    ASSERT_EQ(sf.open(ruvtest::folder_id(scratch.dir), "inst.aif"), 0);
    EXPECT_EQ(sf.query("getformat"), long(kAiff));
    const std::vector<std::pair<const char *, long>> fields = {
        {"getbasepitch", 60},     {"getdetune", -3},         {"getlowpitch", 36},
        {"gethighpitch", 96},     {"getlowvelocity", 1},     {"gethighvelocity", 127},
        {"getgain", -6},          {"getsustainloopmode", 1}, {"getsustainloopstart", 2},
        {"getsustainloopend", 3}, {"getreleaseloopmode", 2}, {"getreleaseloopstart", 4},
        {"getreleaseloopend", 5}};
    for (const auto &[selector, value] : fields) EXPECT_EQ(sf.query(selector), value) << selector;
    EXPECT_EQ(sf.search(1), 100);
    EXPECT_EQ(sf.search(2), 2000);
    EXPECT_EQ(sf.search(9), 0);
    // Another file without them: the fields stay, the markers go.
    const short folder = ruvtest::folder_id(scratch.dir);
    SoundFile writer;
    writer.open(folder, "plain.wav");
    writer.format(kWave);
    writer.sr(44100);
    ASSERT_EQ(writer.write(ramp(4), 2, 16, false), 0);
    ASSERT_EQ(sf.open(folder, "plain.wav"), 0);
    EXPECT_EQ(sf.query("getbasepitch"), 60);
    EXPECT_EQ(sf.search(2), 0);
}

TEST(Jsoundfile, QueriesBeforeAFileIsOpen)
{
    SoundFile sf;
    for (const char *selector :
         {"getsr", "getchannelcount", "getlength", "getbitspersample", "getisfloatdata"})
        EXPECT_EQ(sf.query(selector), 0) << selector;
    // Before any file is opened the format already reads as FLAC, not as zero like the other
    // fields.
    EXPECT_EQ(sf.query("getformat"), long(kFlac));
    EXPECT_EQ(sf.position(), 0.0);
    EXPECT_EQ(sf.search(1), 0);
    // No file to write, and no frames to write: -1 without a message.
    ConsoleCapture capture;
    EXPECT_EQ(sf.write(ramp(4), 2, 16, false), -1);
    EXPECT_EQ(sf.write({}, 2, 16, false), -1);
    EXPECT_TRUE(capture.texts().empty());
    // Without playback everything is silence.
    const auto out = sf.play(2, 8);
    // Zeros, not the -7 that play put there: the object has to write silence into the buffers and
    // not just return.
    EXPECT_EQ(out[0], std::vector<double>(8, 0.0));
    // No result is checked for these three; they must simply come back with no file open.
    sf.message("start");
    sf.speed(2);
    sf.loop(1);
}

TEST(Jsoundfile, AFailedWriteKeepsTheFileThatWasThere)
{
    Scratch scratch;
    const std::string target = scratch.file("keep.raw", "precious");
    SoundFile sf;
    sf.open(ruvtest::folder_id(scratch.dir), "keep.raw");
    sf.format(kRaw);
    ConsoleCapture capture;
    EXPECT_EQ(sf.write(ramp(4), 2, 12, false), -1);  // no writer for 12 bits
    EXPECT_EQ(capture.texts(1), std::vector<std::string>{"jsoundfile_writefloats: bogus format specified"});
    EXPECT_EQ(ruvtest::read_file(target), "precious");
    // Counting the regular files shows that the failed write left nothing besides the target in
    // the folder.
    size_t files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(scratch.dir))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
    capture.clear();
    EXPECT_EQ(sf.write(ramp(4), 2, 0, false), 0);  // 0 bits: 24
    // Four frames of two channels at 3 bytes each are 24 bytes; a raw file has no header to add to
    // that.
    EXPECT_EQ(ruvtest::read_file(target).size(), 4u * 2 * 3);
    EXPECT_TRUE(capture.texts().empty());
}

// ---- playback ---------------------------------------------------------------------------

struct Player {
    // The order of these members matters: sf is destroyed before scratch, so the object lets go of
    // its file while the folder's owner still exists.
    Scratch scratch;
    SoundFile sf;
    explicit Player(uint32_t frames, int32_t block)
    {
        const short folder = ruvtest::folder_id(scratch.dir);
        SoundFile writer;
        writer.open(folder, "play.wav");
        writer.format(kWave);
        writer.sr(44100);
        // Both channels hold 0.5 throughout, so a played frame is recognised wherever it falls and
        // the sum of a whole pass is known.
        std::vector<float> constant(size_t(frames) * 2, 0.5f);
        EXPECT_EQ(writer.write(constant, 2, 32, true), 0);
        // The block size and rate are set before the file is opened for playback with the same
        // block. EXPECT is used in this constructor because ASSERT returns from the function,
        // which a constructor does not allow.
        sf.prepare(uint32_t(block), 44100);
        EXPECT_EQ(sf.open(folder, "play.wav", 2, block), 0);
    }
};

TEST(Jsoundfile, PlaybackEndsWithOneCallback)
{
    Player p(1000, 64);
    int calls = 0;
    p.sf.callback(&calls);
    p.sf.message("start");
    double played = 0;
    // The file lasts 1000 / 64 = 15.6 blocks, so 30 blocks run well past its end and would reveal
    // a repeated callback.
    for (int i = 0; i < 30; ++i) {
        const auto out = p.sf.play(2, 64);
        for (double v : out[0]) played += v;
    }
    EXPECT_EQ(calls, 1);
    // The left channel should add up to 500. The margin of 32 is one block of samples at 0.5,
    // which leaves room for losses at the start and the end.
    EXPECT_NEAR(played, 0.5 * 1000, 0.5 * 64);
    EXPECT_GE(p.sf.position(), 0.99);
    // Resumed at the end it stops again at once, without a second callback.
    p.sf.message("resume");
    p.sf.play(2, 64);
    p.sf.play(2, 64);
    EXPECT_EQ(calls, 1);
    // A stop during playback started with start calls back once as well.
    p.sf.message("start");
    p.sf.play(2, 64);
    EXPECT_EQ(calls, 1);
    p.sf.message("pause");
    // The count is read after one more block, so the test leaves open whether the pause itself or
    // the next block makes the call.
    p.sf.play(2, 64);
    EXPECT_EQ(calls, 2);
}

TEST(Jsoundfile, PlaybackOfMoreFramesThanTheBlockFillsThemAll)
{
    Player p(2000, 64);
    p.sf.message("start");
    // 200 frames are three blocks of 64 and 8 more, so a single call has to go on across block
    // borders and stop inside one. The 37 frames asked for next are less than a block and must
    // continue without a gap.
    const auto out = p.sf.play(2, 200);
    // Past the first moments of the resampler, every frame holds the file's samples.
    for (size_t i = 16; i < 200; ++i) {
        EXPECT_NEAR(out[0][i], 0.5, 1e-3) << i;
        EXPECT_NEAR(out[1][i], 0.5, 1e-3) << i;
    }
    const auto more = p.sf.play(2, 37);
    for (double v : more[0]) EXPECT_NEAR(v, 0.5, 1e-3);
}

TEST(Jsoundfile, SpeedScalesTheRateAndANegativeOneIsIgnored)
{
    // Each run gets a new Player, so neither speed nor position carries over. With set false no
    // speed message is sent at all, which gives the baseline for the other two runs.
    auto advanced = [](double ratio, bool set) {
        Player p(44100, 64);
        if (set) p.sf.speed(ratio);
        p.sf.message("start");
        for (int i = 0; i < 100; ++i) p.sf.play(2, 64);
        return p.sf.position();
    };
    const double normal = advanced(1, false);
    // 100 blocks of 64 are 6400 of 44100 frames, a position of about 0.145. At double speed it
    // comes to about 0.29, still far from the end, so the ratio is not cut short by the file
    // running out.
    EXPECT_GT(normal, 0.1);
    EXPECT_DOUBLE_EQ(advanced(-1, true), normal);
    EXPECT_NEAR(advanced(2, true), 2 * normal, 0.01);
}

}  // namespace
