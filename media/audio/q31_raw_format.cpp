// The headerless raw audio format: one channel of big-endian 32-bit integers when
// read (the caller sets the length), 8, 16, 24 or 32 bits per sample when written.
#include "media/audio/q31_raw_format.h"

#include <algorithm>
#include <cstring>

namespace {
// Lets the toolkit's format manager treat a file without a header as audio. The format object
// makes a reader or a writer for the stream it is handed, and no content is checked on the way in.
// The reader starts with a length of 0 and gives silence until its owner sets lengthInSamples from
// the byte count. The writer interleaves the channels, taking the top bits of 32-bit words.
const char *const kFormatName = "Q31 Raw file";
}

Q31RawAudioFormat::Q31RawAudioFormat()
    : juce::AudioFormat(juce::String(kFormatName), juce::StringArray(".data", ".raw"))
{
}

Q31RawAudioFormat::~Q31RawAudioFormat() = default;

juce::Array<int> Q31RawAudioFormat::getPossibleSampleRates()
{
    return {22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
}

juce::Array<int> Q31RawAudioFormat::getPossibleBitDepths()
{
    return {32};
}

bool Q31RawAudioFormat::canDoStereo()
{
    return false;
}

bool Q31RawAudioFormat::canDoMono()
{
    return true;
}

juce::AudioFormatReader *Q31RawAudioFormat::createReaderFor(juce::InputStream *sourceStream, bool)
{
    // Any stream is accepted, so this format must be registered after those that recognise their
    // own data.
    return sourceStream ? new Q31RawAudioFormatReader(sourceStream) : nullptr;
}

juce::AudioFormatWriter *Q31RawAudioFormat::createWriterFor(juce::OutputStream *out, double rate,
                                                            unsigned int channels, int bits,
                                                            const juce::StringPairArray &metadata,
                                                            int quality)
{
    return createWriterForFloat(out, rate, channels, bits, metadata, quality, false);
}

juce::AudioFormatWriter *Q31RawAudioFormat::createWriterForFloat(juce::OutputStream *out, double rate,
                                                                 unsigned int channels, int bits,
                                                                 const juce::StringPairArray &, int,
                                                                 bool isFloat)
{
    // Only whole bytes of 8 to 32 bits can be written.
    if (!out || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return nullptr;
    // The writer owns the stream from here; after the null return above it is still the caller's.
    return new Q31RawAudioFormatWriter(out, rate, channels, unsigned(bits), isFloat);
}

Q31RawAudioFormatReader::Q31RawAudioFormatReader(juce::InputStream *in)
    : juce::AudioFormatReader(in, kFormatName)
{
    numChannels = 1;
    // A nominal rate: nothing in the data tells the real one.
    sampleRate = 44100;
    bitsPerSample = 32;
    usesFloatingPointData = false;
    lengthInSamples = 0;
}

bool Q31RawAudioFormatReader::readSamples(int *const *dest, int numDest, int offset, juce::int64 first,
                                          int count)
{
    const juce::int64 remaining = std::max<juce::int64>(0, lengthInSamples - first);
    if (remaining < count) {
        // The request runs past the end: clear it whole, then read what is there. With length
        // 1000, first 900 and count 256, 256 words are zeroed and count becomes 100.
        for (int c = 0; c < numDest; ++c)
            if (dest[c]) std::memset(dest[c] + offset, 0, sizeof(int) * size_t(count));
        count = int(remaining);
    }
    if (count <= 0 || numDest < 1 || !dest[0]) return true;
    input->setPosition(4 * first);
    int *to = dest[0] + offset;
    const int got = input->read(to, 4 * count);
    // An incomplete last word is dropped and its place zeroed below: 10 bytes give 2 samples.
    const int whole = std::max(got, 0) / 4;
    for (int i = 0; i < whole; ++i) to[i] = int(juce::ByteOrder::bigEndianInt(to + i));
    if (whole < count) std::memset(to + whole, 0, sizeof(int) * size_t(count - whole));
    return true;
}

Q31RawAudioFormatWriter::Q31RawAudioFormatWriter(juce::OutputStream *out, double rate, unsigned int channels,
                                                 unsigned int bits, bool floatSamples)
    : juce::AudioFormatWriter(out, kFormatName, rate, channels, bits), isFloat(floatSamples)
{
    // Fewer than 32 bits cannot hold a float's pattern, so such a writer asks for integers even
    // when floats were requested; split_channels in jsoundfile.cpp follows this flag.
    usesFloatingPointData = floatSamples && bits == 32;
}

bool Q31RawAudioFormatWriter::write(const int **data, int numSamples)
{
    if (!data || numSamples < 0) return false;
    const unsigned int bytes = bitsPerSample / 8;
    const size_t total = size_t(numSamples) * numChannels * bytes;
    // The block may stay larger than asked from an earlier call, so the write below passes total,
    // not the block's size.
    scratch.ensureSize(total, false);
    auto *to = static_cast<unsigned char *>(scratch.getData());
    // The top bits of each sample, most significant byte first; a float's bit pattern
    // is written the same way as an integer.
    for (int i = 0; i < numSamples; ++i)
        for (unsigned int c = 0; c < numChannels; ++c) {
            const auto v = data[c] ? uint32_t(data[c][i]) : 0u;
            // At 24 bits the shifts are 24, 16 and 8: 0x12345678 goes out as 12 34 56.
            for (unsigned int k = 0; k < bytes; ++k) *to++ = uint8_t(v >> (24 - 8 * k));
        }
    return output->write(scratch.getData(), total);
}
